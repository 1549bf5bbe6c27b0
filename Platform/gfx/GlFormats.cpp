/*
 * Converts single pixels between the CPU layouts of one constant table and 0xAARRGGBB values. A
 * caller looks a layout up with FindFormat and passes the entry to the converters, which load the
 * pixel as an integer, scale each channel through its mask and store the result. Apart from the
 * constant table nothing is shared, so the calls may come in any order.
 */
#include "Platform/gfx/GlFormats.h"

#include <cstring>

namespace Platform::Gfx {
namespace {

// The masks apply to the pixel read as one integer, in the order red, green, blue, alpha, unused,
// and must not overlap within an entry.
constexpr SFormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, GL_BGRA, GL_UNSIGNED_BYTE, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0, false},
    {D3DFMT_X8R8G8B8, 4, GL_BGRA, GL_UNSIGNED_BYTE, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0xFF000000, false},
    {D3DFMT_R5G6B5, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0xF800, 0x07E0, 0x001F, 0, 0, false},
    {D3DFMT_X1R5G5B5, 2, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 0x7C00, 0x03E0, 0x001F, 0, 0x8000, false},
    {D3DFMT_A4R4G4B4, 2, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, false},
    {D3DFMT_X4R4G4B4, 2, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 0x0F00, 0x00F0, 0x000F, 0, 0xF000, false},
    {D3DFMT_D16, 2, 0, 0, 0, 0, 0, 0, 0, true},
};

// Copied with memcpy because a pixel pointer need not be aligned for an integer read.
DWORD Load(const SFormatInfo& info, const BYTE* pixel) {
    if (info.bytes == 4) {
        std::uint32_t v;
        std::memcpy(&v, pixel, 4);
        return v;
    }
    std::uint16_t v;
    std::memcpy(&v, pixel, 2);
    return v;
}

void Store(const SFormatInfo& info, DWORD value, BYTE* pixel) {
    if (info.bytes == 4) {
        std::uint32_t v = value;
        std::memcpy(pixel, &v, 4);
    } else {
        std::uint16_t v = static_cast<std::uint16_t>(value);
        std::memcpy(pixel, &v, 2);
    }
}

// Channel of a mask to 8 bits, rounded; a missing channel gives fallback.
DWORD Expand(DWORD pixel, DWORD mask, DWORD fallback) {
    if (!mask) return fallback;
    int low = __builtin_ctz(mask);
    DWORD max = mask >> low;
    // Adding half of max rounds to nearest: red 16 in R5G6B5 has max 31, and (16 * 255 + 15) / 31
    // gives 132.
    return (((pixel & mask) >> low) * 255u + max / 2u) / max;
}

// The way back from Expand: 132 under mask 0xF800 gives (132 * 31 + 127) / 255 = 16, shifted up by
// 11 to 0x8000.
DWORD Reduce(DWORD value8, DWORD mask) {
    if (!mask) return 0;
    int low = __builtin_ctz(mask);
    DWORD max = mask >> low;
    return ((value8 * max + 127u) / 255u) << low;
}

}  // namespace

const SFormatInfo* FindFormat(D3DFORMAT format) {
    for (const SFormatInfo& info : kFormats) {
        if (info.format == format) return &info;
    }
    return nullptr;
}

DWORD PixelToArgb(const SFormatInfo& info, const BYTE* pixel) {
    DWORD p = Load(info, pixel);
    return Expand(p, info.alpha, 255) << 24 | Expand(p, info.red, 0) << 16 | Expand(p, info.green, 0) << 8 |
           Expand(p, info.blue, 0);
}

void ArgbToPixel(const SFormatInfo& info, DWORD argb, BYTE* pixel) {
    // The unused bits go in as ones, so black in X4R4G4B4 is stored as 0xF000.
    DWORD p = Reduce(argb >> 24, info.alpha) | Reduce((argb >> 16) & 0xFF, info.red) |
              Reduce((argb >> 8) & 0xFF, info.green) | Reduce(argb & 0xFF, info.blue) | info.unused;
    Store(info, p, pixel);
}

void SetUnusedBits(const SFormatInfo& info, BYTE* rows, UINT pitch, UINT width, UINT height) {
    if (!info.unused) return;
    for (UINT y = 0; y < height; ++y) {
        BYTE* p = rows + static_cast<size_t>(y) * pitch;
        for (UINT x = 0; x < width; ++x, p += info.bytes)
            Store(info, Load(info, p) | info.unused, p);
    }
}

}  // namespace Platform::Gfx
