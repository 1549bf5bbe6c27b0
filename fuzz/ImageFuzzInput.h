// The fuzz input as the image loaders' stream: exact reads for PNG, block reads for JPEG, and
// a rewind to the first byte. The libraries' messages are kept off the output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Lib/user/vyk/PixelConverter.h"
#include "Lib/user/vyk/PngLoader.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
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
        Platform::DiscardDebugOutput();
        return true;
    }();
    (void)quiet;
}

constexpr DWORD kArgb[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Pictures above this many pixels are only read to their header, to keep memory and time bounded:
// a picture's targets are made and cleared before its decode, however short its data.
constexpr DWORD kMaxPixels = 1u << 18;

// A PNG header's size, read without decoding; false for no readable header.
inline bool PngSize(const uint8_t* data, size_t size, DWORD* width, DWORD* height) {
    SInput in{data, size, 0};
    CPngLoader loader;
    loader.Init(ReadExact, Rewind, 0, 0, &in);
    if (loader.ReadHeader() != 0) return false;
    *width = loader.GetWidth();
    *height = loader.GetHeight();
    return true;
}

// Whether a decode may be spent on every image of the vyk container that starts at `start` in
// the file, keyed by the file name its readers open it under: at most maxImages of them, no part
// above kMaxPixels. A container the reader refuses passes, since its readers refuse it before
// decoding. The handle's position is not moved.
inline bool VykWorthDecoding(HANDLE file, ULONGLONG start, DWORD maxImages, const char* keyName = "fuzz.vyk") {
    const std::vector<BYTE> material = VykKeyBlock(keyName);
    CPim004Loader loader;
    if (loader.OpenHandleAt(file, start, material.data(), static_cast<DWORD>(material.size())) != PIM_OK)
        return true;
    const DWORD count = loader.GetImageCount();
    if (count > maxImages) return false;
    for (DWORD i = 0; i < count; ++i) {
        SPim004ImageInfo info{};
        info.size = sizeof info;
        if (loader.GetImageInfo(i, &info) != PIM_OK) continue;
        for (const SPim004PartInfo& part : {info.picture, info.alpha})
            if (static_cast<uint64_t>(part.width) * part.height > kMaxPixels) return false;
    }
    return true;
}

}  // namespace FuzzImage
