// The PNG loader over arbitrary bytes: the header, a decode into a pixel target beside a
// palette target, a decode into an index target beside a one-channel target, and the
// per-pixel decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lib/user/vyk/PngLoader.h"
#include "fuzz/ImageFuzzInput.h"

namespace {

constexpr DWORD kRgb565[4] = {0xF800, 0x07E0, 0x001F, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace FuzzImage;
    Quiet();
    SInput in{data, size, 0};
    CPngLoader loader;
    loader.Init(ReadExact, Rewind, 0, 0, &in);
    if (loader.ReadHeader() != 0) return 0;
    const DWORD width = loader.GetWidth(), height = loader.GetHeight();
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kMaxPixels) return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    const LONG stride = static_cast<LONG>(width);

    std::vector<DWORD> argb(pixels), palette(256);
    SDecodeTarget first[2] = {
        MakeDecodeTarget(argb.data(), stride * 4, width, height, DECODE_KIND_PIXELS, 4, kArgb),
        MakeDecodeTarget(palette.data(), 4, 256, 1, DECODE_KIND_PALETTE, 4, kArgb)};
    loader.DecodeToTargets(first, 2, nullptr, nullptr);

    std::vector<BYTE> indices(pixels);
    std::vector<WORD> rgb565(pixels);
    SDecodeTarget second[2] = {
        MakeDecodeTarget(rgb565.data(), stride * 2, width, height, DECODE_KIND_PIXELS, 2, kRgb565, 1),
        MakeDecodeTarget(indices.data(), stride, width, height, DECODE_KIND_INDICES, 1, kArgb)};
    loader.DecodeToTargets(second, 2, nullptr, nullptr);

    size_t seen = 0;
    loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<size_t*>(n); }, &seen);
    return 0;
}
