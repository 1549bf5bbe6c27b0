// The PNG loader over arbitrary bytes: the header, a decode into a pixel target beside a
// palette target, a decode into an index target beside a one-channel target, and the
// per-pixel decode.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Lib/user/vyk/PngLoader.h"
#include "Platform/win/DebugOutput.h"

namespace {

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

DWORD Read(void* buffer, DWORD length, DWORD, void* user) {
    auto& in = *static_cast<SInput*>(user);
    if (length > in.size - in.pos) return 10;
    std::memcpy(buffer, in.data + in.pos, length);
    in.pos += length;
    return 0;
}

DWORD Rewind(void* user) {
    static_cast<SInput*>(user)->pos = 0;
    return 0;
}

SDecodeTarget Target(void* bits, DWORD width, DWORD kind, DWORD bytesPerPixel, const DWORD (&mask)[4],
                     LONG channel) {
    SDecodeTarget t{};
    t.size = sizeof t;
    t.bits = static_cast<BYTE*>(bits);
    t.pitch = static_cast<LONG>(width * bytesPerPixel);
    t.kind = kind;
    t.bytesPerPixel = bytesPerPixel;
    std::memcpy(t.mask, mask, sizeof t.mask);
    t.channel = channel;
    return t;
}

constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr DWORD kRgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
constexpr DWORD kMaxPixels = 1u << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Platform::SetDebugOutputSink([](std::u16string_view) {});
        return true;
    }();
    (void)quiet;
    SInput in{data, size, 0};
    CPngLoader loader;
    loader.Init(Read, Rewind, 0, 0, &in);
    if (loader.ReadHeader() != 0) return 0;
    const DWORD width = loader.GetWidth(), height = loader.GetHeight();
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > kMaxPixels) return 0;
    const size_t pixels = static_cast<size_t>(width) * height;

    std::vector<DWORD> argb(pixels), palette(256);
    SDecodeTarget first[2] = {Target(argb.data(), width, DECODE_KIND_PIXELS, 4, kArgb, -1),
                              Target(palette.data(), 1, DECODE_KIND_PALETTE, 4, kArgb, -1)};
    loader.DecodeToTargets(first, 2, nullptr, nullptr);

    std::vector<BYTE> indices(pixels);
    std::vector<WORD> rgb565(pixels);
    SDecodeTarget second[2] = {Target(rgb565.data(), width, DECODE_KIND_PIXELS, 2, kRgb565, 1),
                               Target(indices.data(), width, DECODE_KIND_INDICES, 1, kArgb, -1)};
    loader.DecodeToTargets(second, 2, nullptr, nullptr);

    size_t seen = 0;
    loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<size_t*>(n); }, &seen);
    return 0;
}
