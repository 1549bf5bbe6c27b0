// The JPEG loader over arbitrary bytes, delivered in blocks: the header, a decode into two
// pixel targets (one fed by a single channel), and the per-pixel decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lib/user/vyk/JpegLoader.h"
#include "fuzz/ImageFuzzInput.h"

namespace {

constexpr DWORD kRgb[4] = {0xFF0000, 0xFF00, 0xFF, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace FuzzImage;
    Quiet();
    SInput in{data, size, 0};
    CJpegLoader loader;
    loader.Init(ReadSome, Rewind, 0, 0, &in);
    if (loader.ReadHeader() != 0) return 0;
    const DWORD width = loader.GetWidth(), height = loader.GetHeight();
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kMaxPixels) return 0;
    const size_t pixels = static_cast<size_t>(width) * height;

    std::vector<DWORD> argb(pixels);
    std::vector<BYTE> rgb(pixels * 3);
    const LONG stride = static_cast<LONG>(width);
    SDecodeTarget targets[2] = {
        MakeDecodeTarget(argb.data(), stride * 4, width, height, DECODE_KIND_PIXELS, 4, kArgb),
        // Bottom-up, every channel from the blue sample.
        MakeDecodeTarget(rgb.data() + (pixels - width) * 3, -stride * 3, width, height, DECODE_KIND_PIXELS, 3,
                         kRgb, 2)};
    loader.DecodeToTargets(targets, 2, nullptr, nullptr);

    size_t seen = 0;
    loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<size_t*>(n); }, &seen);
    return 0;
}
