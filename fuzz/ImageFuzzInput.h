// The fuzz input as the image loaders' stream: exact reads for PNG, block reads for JPEG, and
// a rewind to the first byte. The libraries' messages are kept off the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Lib/user/vyk/PixelConverter.h"
#include "Platform/win/DebugOutput.h"

namespace FuzzImage {

struct SInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

inline DWORD ReadExact(void* buffer, DWORD length, DWORD, void* user) {
    auto& in = *static_cast<SInput*>(user);
    if (length > in.size - in.pos) return PIM_ERR_READ;
    std::memcpy(buffer, in.data + in.pos, length);
    in.pos += length;
    return 0;
}

inline DWORD ReadSome(void* buffer, DWORD* size, DWORD, void* user) {
    auto& in = *static_cast<SInput*>(user);
    const size_t n = std::min<size_t>(*size, in.size - in.pos);
    if (n) std::memcpy(buffer, in.data + in.pos, n);
    in.pos += n;
    *size = static_cast<DWORD>(n);
    return 0;
}

inline DWORD Rewind(void* user) {
    static_cast<SInput*>(user)->pos = 0;
    return 0;
}

inline void Quiet() {
    static const bool quiet = [] {
        Platform::SetDebugOutputSink([](std::u16string_view) {});
        return true;
    }();
    (void)quiet;
}

constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Pictures above this many pixels are only read to their header, to keep memory bounded.
constexpr DWORD kMaxPixels = 1u << 22;

}  // namespace FuzzImage
