/*
 * Packs colours into pixel formats and fills, copies and converts pixels on the CPU through locked
 * surfaces. The texture functions fetch level 0 and hand it to the surface functions, which check
 * sizes, lock, and pass raw rows to ConvertPixels or a row filler. Channel layouts come from
 * GetFormatMasks, so a format it refuses can be neither filled nor copied. A screen copy first
 * brings the back buffer into system memory and then follows the ordinary surface path. Locks and
 * level references are held by scope objects, so an early return gives them back.
 */
#include "Common/DirectGraphics/GsCopy.h"

#include <algorithm>
#include <cstring>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/Log.h"
#include "Platform/gfx/D3DX.h"

namespace {

// For the red mask 0xF800 of a 2-byte pixel the shifts are right 3 and left 11: 200 becomes 25 and
// lands as 0xC800.
DWORD InrPlace(DWORD value, DWORD mask, DWORD bytes) {
    // An empty mask yields shifts of 0, which would put the value into the lowest bits of the
    // pixel, over another channel.
    if (!mask) return 0;
    BYTE right = 0, left = 0;
    MaskToShifts(mask, bytes, &right, &left, nullptr);
    return (value >> right) << left;
}

DWORD InrPack(D3DFORMAT format, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    SPixelFormat layout{};
    // 0 is also a valid pixel, so a caller that must tell a refused format apart has to check the
    // format itself, as FillSurfaceRect does.
    if (!GetFormatMasks(format, &layout)) return 0;
    return InrPlace(red, layout.redMask, layout.bytes) | InrPlace(green, layout.greenMask, layout.bytes) |
           InrPlace(blue, layout.blueMask, layout.bytes) | InrPlace(alpha, layout.alphaMask, layout.bytes);
}

}  // namespace

DWORD PackColor(D3DFORMAT format, COLORREF color, BYTE alpha) {
    return InrPack(format, GetRValue(color), GetGValue(color), GetBValue(color), alpha);
}

// Example for R5G6B5: 0xFF8040C0 gives red 16 << 11, green 16 << 5 and blue 24, together 0x8218;
// the alpha is dropped.
DWORD PackColorArgb(D3DFORMAT format, DWORD argb) {
    return InrPack(format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

int FillRows8(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows) {
    // A negative count would turn into a huge size_t in the memset below.
    if (pixels <= 0) return 0;
    for (INT y = 0; y < rows; ++y, row += pitch)
        std::memset(row, static_cast<BYTE>(value), static_cast<size_t>(pixels));
    return 0;
}

int FillRows16(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows) {
    if (pixels <= 0) return 0;
    // Two equal pixels side by side, so that one 4-byte store writes both: 0x1234 becomes
    // 0x12341234.
    const DWORD pair = (value & 0xFFFF) * 0x10001u;
    const WORD single = static_cast<WORD>(value);
    for (INT y = 0; y < rows; ++y, row += pitch) {
        BYTE* at = row;
        // Stops while a whole pair still fits: 5 pixels take pairs at x = 0 and 2, leaving one.
        for (INT x = 0; x + 1 < pixels; x += 2, at += 4)
            std::memcpy(at, &pair, 4);
        // The pair loop has left the pointer on the odd last pixel; a 4-byte store here would run
        // past the row.
        if (pixels & 1) std::memcpy(at, &single, 2);
    }
    return 0;
}

int FillRows32(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows) {
    if (pixels <= 0) return 0;
    for (INT y = 0; y < rows; ++y, row += pitch) {
        // Only the pixels are written; the bytes between the end of a row and the next pitch step
        // stay as they are.
        for (INT x = 0; x < pixels; ++x)
            std::memcpy(row + 4 * x, &value, 4);
    }
    return 0;
}

namespace {

// Puts the bytes together lowest first, so 30 20 10 (hex) reads as 0x102030. Taking just the
// pixel's own bytes keeps a 3-byte format from reading beyond the last pixel of a row.
DWORD InrReadPixel(const BYTE* at, DWORD bytes) {
    DWORD value = 0;
    for (DWORD i = 0; i < bytes && i < 4; ++i)
        value |= static_cast<DWORD>(at[i]) << (8 * i);
    return value;
}

// The inverse of InrReadPixel: lowest byte first, and bits above the pixel's size are dropped.
void InrWritePixel(BYTE* at, DWORD bytes, DWORD value) {
    for (DWORD i = 0; i < bytes && i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

// A channel of a source pixel as 8 bits: scaled from its mask's range; absent: the fallback.
struct SSourceChannel {
    // low is the mask's lowest set bit and max the mask moved down to bit 0, the channel's largest
    // value. A max of 0 marks an absent channel.
    DWORD mask, low, max;
    DWORD fallback;
    // Scaling, unlike a plain shift, takes the largest value to exactly 255: in 5 bits, 31 gives
    // 255 and 16 gives 131 (4080 / 31, rounded down). The test of max also prevents a division by
    // 0.
    DWORD Read(DWORD pixel) const { return max ? ((pixel & mask) >> low) * 255 / max : fallback; }
};

SSourceChannel InrSourceChannel(DWORD mask, DWORD fallback) {
    // Without a set bit the scan below would find no end.
    if (!mask) return {0, 0, 0, fallback};
    DWORD low = 0;
    while (!((mask >> low) & 1))
        ++low;
    return {mask, low, mask >> low, fallback};
}

// Holds a surface's pixels locked for a scope.
class CSurfaceBits {
public:
    // Keeps the plain pointer without a reference, so the surface must outlive this object. Result
    // has to be checked before Bits or Pitch is used.
    CSurfaceBits(IDirect3DSurface9* surface, const RECT* rect, DWORD flags) : m_pSurface(surface) {
        m_Result = surface->LockRect(&m_Locked, rect, flags);
    }
    ~CSurfaceBits() {
        // A failed lock leaves nothing to unlock.
        if (SUCCEEDED(m_Result)) m_pSurface->UnlockRect();
    }
    // A copy would unlock the same surface a second time.
    CSurfaceBits(const CSurfaceBits&) = delete;
    CSurfaceBits& operator=(const CSurfaceBits&) = delete;
    HRESULT Result() const { return m_Result; }
    // With a rectangle given, this is the rectangle's top left pixel, not the surface's.
    BYTE* Bits() const { return static_cast<BYTE*>(m_Locked.pBits); }
    INT Pitch() const { return m_Locked.Pitch; }

private:
    IDirect3DSurface9* m_pSurface;
    D3DLOCKED_RECT m_Locked{};
    HRESULT m_Result;
};

// Level 0 of a texture with one reference, released at the end of the scope.
class CLevelSurface {
public:
    explicit CLevelSurface(IDirect3DTexture9* texture) {
        // GetSurfaceLevel adds a reference for its caller; the destructor gives it back.
        m_Result = texture->GetSurfaceLevel(0, &m_pSurface);
    }
    ~CLevelSurface() {
        if (m_pSurface) m_pSurface->Release();
    }
    CLevelSurface(const CLevelSurface&) = delete;
    CLevelSurface& operator=(const CLevelSurface&) = delete;
    HRESULT Result() const { return m_Result; }
    IDirect3DSurface9* Get() const { return m_pSurface; }

private:
    // Starts null so that the destructor has nothing to release if the level could not be fetched.
    IDirect3DSurface9* m_pSurface = nullptr;
    HRESULT m_Result;
};

}  // namespace

// Takes the cheapest of three ways: whole rows for equal formats, an alpha fix for 32-bit formats
// of one layout, else channel by channel. Source and destination must not overlap, since rows are
// copied with memcpy.
bool ConvertPixels(INT sourcePitch, INT destinationPitch, D3DFORMAT destinationFormat, BYTE* destination,
                   const BYTE* source, D3DFORMAT sourceFormat, DWORD width, DWORD height) {
    SPixelFormat from{}, to{};
    if (!GetFormatMasks(sourceFormat, &from) || !GetFormatMasks(destinationFormat, &to)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Row by row rather than in one block, because the two pitches may differ.
    if (sourceFormat == destinationFormat) {
        for (DWORD y = 0; y < height; ++y) {
            // The offset is taken in signed 64 bits; DWORD times INT would be worked out unsigned
            // in 32 and could wrap.
            std::memcpy(destination + static_cast<LONGLONG>(y) * destinationPitch,
                        source + static_cast<LONGLONG>(y) * sourcePitch,
                        static_cast<size_t>(width) * from.bytes);
        }
        return true;
    }
    // Steps both images by their own pitch and leaves the work within a row to the function passed
    // in; the two converting paths share it.
    const auto rows = [&](auto&& row) {
        for (DWORD y = 0; y < height; ++y) {
            row(source + static_cast<LONGLONG>(y) * sourcePitch,
                destination + static_cast<LONGLONG>(y) * destinationPitch);
        }
    };
    // Between the 32-bit formats of one colour layout only alpha changes: a screen-sized copy costs
    // a pass over the pixels, not a conversion of each channel.
    if (from.bytes == 4 && to.bytes == 4 && from.redMask == 0x00FF0000 && to.redMask == 0x00FF0000 &&
        from.greenMask == 0x0000FF00 && to.greenMask == 0x0000FF00 && from.blueMask == 0x000000FF &&
        to.blueMask == 0x000000FF && (from.alphaMask == 0 || from.alphaMask == 0xFF000000) &&
        (to.alphaMask == 0 || to.alphaMask == 0xFF000000)) {
        // Source alpha survives only where both formats have it; an alpha channel that only the
        // destination has is set to 255. So 0x12345678 becomes 0xFF345678 going from X8R8G8B8 to
        // A8R8G8B8, and 0x00345678 the other way.
        const DWORD keep = 0x00FFFFFF | (from.alphaMask & to.alphaMask);
        const DWORD set = from.alphaMask ? 0 : to.alphaMask;
        rows([&](const BYTE* in, BYTE* out) {
            for (DWORD x = 0; x < width; ++x) {
                DWORD pixel;
                std::memcpy(&pixel, in + 4 * x, 4);
                pixel = (pixel & keep) | set;
                std::memcpy(out + 4 * x, &pixel, 4);
            }
        });
        return true;
    }
    // The fallbacks make a missing colour channel black and missing alpha opaque.
    const SSourceChannel channels[4] = {
        InrSourceChannel(from.redMask, 0), InrSourceChannel(from.greenMask, 0),
        InrSourceChannel(from.blueMask, 0), InrSourceChannel(from.alphaMask, 255)};
    // Each destination channel's shifts, found once for the whole copy.
    struct SPlace {
        DWORD mask;
        BYTE right, left;
    } places[4] = {{to.redMask, 0, 0}, {to.greenMask, 0, 0}, {to.blueMask, 0, 0}, {to.alphaMask, 0, 0}};
    for (SPlace& place : places) {
        // Places without a mask keep shifts of 0 and are skipped in the pixel loop.
        if (place.mask) MaskToShifts(place.mask, to.bytes, &place.right, &place.left, nullptr);
    }
    rows([&](const BYTE* in, BYTE* out) {
        // The pointers advance separately because the two pixel sizes can differ, such as 2 bytes
        // in and 4 out.
        for (DWORD x = 0; x < width; ++x, in += from.bytes, out += to.bytes) {
            const DWORD pixel = InrReadPixel(in, from.bytes);
            DWORD value = 0;
            for (int c = 0; c < 4; ++c) {
                // Each channel passes through 8 bits: red 31 of an R5G6B5 pixel 0xF800 reads as
                // 255 and goes to bits 16 to 23, giving 0x00FF0000 in X8R8G8B8.
                if (places[c].mask) value |= (channels[c].Read(pixel) >> places[c].right) << places[c].left;
            }
            InrWritePixel(out, to.bytes, value);
        }
    });
    return true;
}

HRESULT CopySurfaceRect(IDirect3DSurface9* destination, INT x, INT y, IDirect3DSurface9* source,
                        const RECT* rect) {
    if (!destination || !source) return LogAndPass(SRC_LOC, E_INVALIDARG);
    D3DSURFACE_DESC to{}, from{};
    HRESULT hr = destination->GetDesc(&to);
    if (SUCCEEDED(hr)) hr = source->GetDesc(&from);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    LONGLONG width = from.Width, height = from.Height;
    if (rect) {
        // Subtracted in 64 bits, since edges far apart would overflow a LONG.
        width = LONGLONG{rect->right} - rect->left;
        height = LONGLONG{rect->bottom} - rect->top;
        if (width <= 0 || height <= 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    }
    // Checked before the narrowing below, so the target's right and bottom edges can't wrap to
    // negative numbers.
    if (LONGLONG{x} + width > 0x7FFFFFFF || LONGLONG{y} + height > 0x7FFFFFFF)
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    const RECT target{x, y, static_cast<LONG>(x + width), static_cast<LONG>(y + height)};
    // Declared before the source lock, so it is unlocked last. If the source can't be locked, the
    // destructor still frees this one.
    CSurfaceBits out(destination, &target, 0);
    if (FAILED(out.Result())) return LogDxAndPass(SRC_LOC, out.Result());
    CSurfaceBits in(source, rect, D3DLOCK_READONLY);
    if (FAILED(in.Result())) return LogDxAndPass(SRC_LOC, in.Result());
    // Both pointers already stand at the corners of their rectangles, so no offsets are added
    // here.
    if (!ConvertPixels(in.Pitch(), out.Pitch(), to.Format, out.Bits(), in.Bits(), from.Format,
                       static_cast<DWORD>(width), static_cast<DWORD>(height))) {
        return LogAndPass(SRC_LOC, E_FAIL);
    }
    return S_OK;
}

HRESULT CopyTextureRect(IDirect3DTexture9* destination, INT x, INT y, IDirect3DTexture9* source,
                        const RECT* rect) {
    if (!destination || !source) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CLevelSurface from(source);
    if (FAILED(from.Result())) return LogDxAndPass(SRC_LOC, from.Result());
    // Only the source level is fetched here; CopySurfaceToTexture fetches the destination's.
    return CopySurfaceToTexture(destination, x, y, from.Get(), rect);
}

HRESULT CopySurfaceToTexture(IDirect3DTexture9* destination, INT x, INT y, IDirect3DSurface9* source,
                             const RECT* rect) {
    if (!destination || !source) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CLevelSurface to(destination);
    if (FAILED(to.Result())) return LogDxAndPass(SRC_LOC, to.Result());
    const HRESULT hr = CopySurfaceRect(to.Get(), x, y, source, rect);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CopyScreenToSurface(IDirect3DSurface9* destination, INT x, INT y, IDirect3DDevice9* device,
                            const RECT* rect) {
    if (!destination || !device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    IDirect3DSurface9* backBuffer = nullptr;
    // On success the caller owns a reference to the back buffer. From here on failures travel in
    // hr down to the single Release instead of returning early.
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    D3DSURFACE_DESC desc{};
    CSSurface copy;
    hr = backBuffer->GetDesc(&desc);
    if (SUCCEEDED(hr)) {
        // Same size and format as the back buffer, so the load below neither scales nor converts.
        // System memory is used because a back buffer can't be locked unless the device was set up
        // for it.
        hr = copy.Create(SSurfaceCreateParams{device, desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                              false, true, D3DMULTISAMPLE_NONE});
    }
    if (SUCCEEDED(hr)) {
        hr = D3DXLoadSurfaceFromSurface(copy.GetSurface(), nullptr, nullptr, backBuffer, nullptr, nullptr,
                                        D3DX_FILTER_NONE, 0);
    }
    // The rectangle and the format conversion come in only now, on the lockable copy.
    if (SUCCEEDED(hr)) hr = CopySurfaceRect(destination, x, y, copy.GetSurface(), rect);
    backBuffer->Release();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CopyScreenToTexture(CTexture* destination, INT x, INT y, CGraphics* graphics, const RECT* rect) {
    if (!destination || !graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Has to come first: the copy reads the back buffer, and with multisampling the drawing
    // reaches it only through the resolve.
    HRESULT hr = graphics->ResolveRenderTarget();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The object can exist without a Direct3D texture behind it.
    if (!destination->GetTexture()) return LogAndPass(SRC_LOC, E_FAIL);
    CLevelSurface level(destination->GetTexture());
    if (FAILED(level.Result())) return LogDxAndPass(SRC_LOC, level.Result());
    hr = CopyScreenToSurface(level.Get(), x, y, graphics->m_pDevice, rect);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT FillSurfaceRect(IDirect3DSurface9* surface, COLORREF color, BYTE alpha, const RECT* rect) {
    if (!surface) return LogAndPass(SRC_LOC, E_INVALIDARG);
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    RECT area{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (rect) {
        // On a surface 16 wide, a rectangle from -10 to 20 becomes 0 to 16. One that lies wholly
        // outside ends with right at or below left, which is caught before the lock.
        area = RECT{std::max<LONG>(rect->left, 0), std::max<LONG>(rect->top, 0),
                    std::min<LONG>(rect->right, static_cast<LONG>(desc.Width)),
                    std::min<LONG>(rect->bottom, static_cast<LONG>(desc.Height))};
    }
    SPixelFormat layout{};
    if (!GetFormatMasks(desc.Format, &layout)) return LogAndPass(SRC_LOC, E_FAIL);
    const DWORD pixel = PackColor(desc.Format, color, alpha);
    // The pixel size picks the filler. There is none for 3-byte pixels, so such a surface gives
    // E_FAIL, even for an empty rectangle, because this check comes first.
    int (*fill)(BYTE*, INT, DWORD, INT, INT) = layout.bytes == 1   ? FillRows8
                                               : layout.bytes == 2 ? FillRows16
                                               : layout.bytes == 4 ? FillRows32
                                                                   : nullptr;
    if (!fill) return LogAndPass(SRC_LOC, E_FAIL);
    // A clipped rectangle with nothing left fills nothing.
    if (area.right <= area.left || area.bottom <= area.top) return S_OK;
    // Only the clipped area is locked, so the filler starts at its corner and needs just its width
    // and height.
    CSurfaceBits bits(surface, &area, 0);
    if (FAILED(bits.Result())) return LogDxAndPass(SRC_LOC, bits.Result());
    fill(bits.Bits(), bits.Pitch(), pixel, area.right - area.left, area.bottom - area.top);
    return S_OK;
}

HRESULT FillTextureRect(CTexture* texture, COLORREF color, BYTE alpha, const RECT* rect) {
    // Covers both a null object and one that holds no Direct3D texture yet.
    if (!texture || !texture->GetTexture()) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CLevelSurface level(texture->GetTexture());
    if (FAILED(level.Result())) return LogDxAndPass(SRC_LOC, level.Result());
    const HRESULT hr = FillSurfaceRect(level.Get(), color, alpha, rect);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}
