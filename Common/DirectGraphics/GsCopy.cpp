#include "Common/DirectGraphics/GsCopy.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsHelpers.h"

namespace {

DWORD InrPlace(DWORD value, DWORD mask, DWORD bytes) {
    if (!mask) return 0;
    BYTE right = 0, left = 0;
    MaskToShifts(mask, bytes, &right, &left, nullptr);
    return (value >> right) << left;
}

DWORD InrPack(D3DFORMAT format, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    SPixelFormat layout{};
    if (!GetFormatMasks(format, &layout)) return 0;
    return InrPlace(red, layout.redMask, layout.bytes) | InrPlace(green, layout.greenMask, layout.bytes) |
           InrPlace(blue, layout.blueMask, layout.bytes) | InrPlace(alpha, layout.alphaMask, layout.bytes);
}

}  // namespace

DWORD PackColor(D3DFORMAT format, COLORREF color, BYTE alpha) {
    return InrPack(format, GetRValue(color), GetGValue(color), GetBValue(color), alpha);
}

DWORD PackColorArgb(D3DFORMAT format, DWORD argb) {
    return InrPack(format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}
