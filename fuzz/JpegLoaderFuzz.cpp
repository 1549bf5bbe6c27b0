// The JPEG loader over arbitrary bytes, delivered in blocks: the header, a decode into two
// pixel targets (one fed by a single channel), and the per-pixel decode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Lib/user/vyk/JpegLoader.h"
#include "Platform/win/DebugOutput.h"

namespace {

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

DWORD Read(void* buffer, DWORD* size, DWORD, void* user) {
    auto& in = *static_cast<SInput*>(user);
    const size_t n = std::min<size_t>(*size, in.size - in.pos);
    if (n) std::memcpy(buffer, in.data + in.pos, n);
    in.pos += n;
    *size = static_cast<DWORD>(n);
    return 0;
}

DWORD Rewind(void* user) {
    static_cast<SInput*>(user)->pos = 0;
    return 0;
}

constexpr DWORD kMaxPixels = 1u << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Platform::SetDebugOutputSink([](std::u16string_view) {});
        return true;
    }();
    (void)quiet;
    SInput in{data, size, 0};
    CJpegLoader loader;
    loader.Init(Read, Rewind, 0, 0, &in);
    if (loader.ReadHeader() != 0) return 0;
    const DWORD width = loader.GetWidth(), height = loader.GetHeight();
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kMaxPixels) return 0;
    const size_t pixels = static_cast<size_t>(width) * height;

    std::vector<DWORD> argb(pixels);
    std::vector<BYTE> rgb(pixels * 3);
    SDecodeTarget targets[2] = {};
    targets[0].size = targets[1].size = sizeof(SDecodeTarget);
    targets[0].bits = reinterpret_cast<BYTE*>(argb.data());
    targets[0].pitch = static_cast<LONG>(width * 4);
    targets[0].kind = DECODE_KIND_PIXELS;
    targets[0].bytesPerPixel = 4;
    targets[0].mask[0] = 0xFF0000;
    targets[0].mask[1] = 0xFF00;
    targets[0].mask[2] = 0xFF;
    targets[0].mask[3] = 0xFF000000;
    targets[0].channel = -1;
    targets[1] = targets[0];
    targets[1].bits = rgb.data() + (pixels - width) * 3;  // bottom-up
    targets[1].pitch = -static_cast<LONG>(width * 3);
    targets[1].bytesPerPixel = 3;
    targets[1].mask[3] = 0;
    targets[1].channel = 2;
    loader.DecodeToTargets(targets, 2, nullptr, nullptr);

    size_t seen = 0;
    loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<size_t*>(n); }, &seen);
    return 0;
}
