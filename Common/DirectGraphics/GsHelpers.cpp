#include "Common/DirectGraphics/GsHelpers.h"

#include <algorithm>

void MaskToShifts(DWORD mask, DWORD bytesPerPixel, BYTE* rightShift, BYTE* leftShift, BYTE* width) {
    // Bits above 31 of the pixel are never set in a 32-bit mask, so the scans stop there.
    const long long bits = static_cast<long long>(bytesPerPixel) * 8;
    long long hi = 0;
    for (long long bit = std::min(bits - 1, 31LL); bit >= 1; --bit) {
        if ((mask >> bit) & 1u) {
            hi = bit;
            break;
        }
    }
    long long lo = bits - 1;
    for (long long bit = 0; bit <= std::min(bits - 2, 31LL); ++bit) {
        if ((mask >> bit) & 1u) {
            lo = bit;
            break;
        }
    }
    const long long span = hi - lo + 1;
    const bool fits = span >= 1 && span <= 8;
    if (rightShift) *rightShift = static_cast<BYTE>(fits ? 8 - span : 0);
    if (leftShift) *leftShift = static_cast<BYTE>(fits ? lo : 0);
    if (width) *width = static_cast<BYTE>(span);
}

bool ClipRectTo(RECT* cuts, const RECT* clip, RECT* rect) {
    const RECT cut{rect->left < clip->left ? clip->left - rect->left : 0,
                   rect->top < clip->top ? clip->top - rect->top : 0,
                   rect->right > clip->right ? clip->right - rect->right : 0,
                   rect->bottom > clip->bottom ? clip->bottom - rect->bottom : 0};
    if (cuts) *cuts = cut;
    rect->left += cut.left;
    rect->top += cut.top;
    rect->right += cut.right;
    rect->bottom += cut.bottom;
    return rect->right - rect->left > 0 && rect->bottom - rect->top > 0;
}
