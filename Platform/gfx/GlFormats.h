// The pixel formats the Direct3D stand-in offers: their Direct3D CPU layout, how OpenGL takes them,
// and per-pixel conversion for the D3DX copies. Internal to Platform/gfx.
#pragma once

#include <GL/glcorearb.h>

#include "Platform/gfx/D3D9.h"

namespace Platform::Gfx {

struct SFormatInfo {
    D3DFORMAT format;
    UINT bytes;
    // Upload and read-back format and type of the CPU layout; 0 for depth formats.
    GLenum glFormat;
    GLenum glType;
    DWORD red, green, blue, alpha;
    // Bits of a pixel that belong to no channel (the X of X8R8G8B8); read back as ones.
    DWORD unused;
    bool depth;
};

// Null for a format that is not offered.
const SFormatInfo* FindFormat(D3DFORMAT format);
inline bool IsColorFormat(D3DFORMAT format) {
    const SFormatInfo* info = FindFormat(format);
    return info && !info->depth;
}

// Row pitch of the CPU copies: whole pixels, rows aligned to 4 bytes.
inline UINT RowPitch(const SFormatInfo& info, UINT width) {
    return (width * info.bytes + 3u) & ~3u;
}

// A pixel as 0xAARRGGBB with alpha 0xFF when the format has none, and back (rounded per channel).
DWORD PixelToArgb(const SFormatInfo& info, const BYTE* pixel);
void ArgbToPixel(const SFormatInfo& info, DWORD argb, BYTE* pixel);

// Sets the unused bits of every pixel of the rows, as a read-back of a format without alpha gives them.
void SetUnusedBits(const SFormatInfo& info, BYTE* rows, UINT pitch, UINT width, UINT height);

}  // namespace Platform::Gfx
