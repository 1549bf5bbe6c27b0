/*
 * Works out channel shifts from pixel masks, joins and clips rectangles, and reads a table counted
 * from 1. The functions are independent and keep no state; results go out through the caller's
 * pointers and references.
 */
#include "Common/DirectGraphics/GsHelpers.h"

#include <algorithm>


// Example: mask 0x07E0 in a 2-byte pixel has its highest bit at 10 and lowest at 5, so width 6,
// right shift 2 and left shift 5.
void MaskToShifts(DWORD mask, DWORD bytesPerPixel, BYTE* rightShift, BYTE* leftShift, BYTE* width) {
    // Bits above 31 of the pixel are never set in a 32-bit mask, so the scans stop there.
    const long long bits = static_cast<long long>(bytesPerPixel) * 8;
    // Stands for a highest bit at 0, which the scan leaves out.
    long long hi = 0;
    for (long long bit = std::min(bits - 1, 31LL); bit >= 1; --bit) {
        if ((mask >> bit) & 1u) {
            hi = bit;
            break;
        }
    }
    // Stands for a lowest bit at the top, also left out of its scan. With an empty mask both
    // defaults remain, and the span comes out negative.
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

RECT& UnionRect(RECT& out, const RECT& a, const RECT& b) {
    // Built apart first, since writing out directly would change a or b when it is one of them.
    const RECT joined{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
    out = joined;
    return out;
}

bool ClipRectTo(RECT* cut, const RECT& clip, RECT& r) {
    // Far-apart edges differ by more than 32 bits can hold: the cuts are taken in 64.
    const LONGLONG cutLeft = r.left < clip.left ? LONGLONG{clip.left} - r.left : 0;
    const LONGLONG cutTop = r.top < clip.top ? LONGLONG{clip.top} - r.top : 0;
    const LONGLONG cutRight = r.right > clip.right ? LONGLONG{clip.right} - r.right : 0;
    const LONGLONG cutBottom = r.bottom > clip.bottom ? LONGLONG{clip.bottom} - r.bottom : 0;
    if (cut) {
        *cut = RECT{static_cast<LONG>(cutLeft), static_cast<LONG>(cutTop), static_cast<LONG>(cutRight),
                    static_cast<LONG>(cutBottom)};
    }
    r.left = static_cast<LONG>(r.left + cutLeft);
    r.top = static_cast<LONG>(r.top + cutTop);
    r.right = static_cast<LONG>(r.right + cutRight);
    r.bottom = static_cast<LONG>(r.bottom + cutBottom);
    // A rectangle from 0 to 5 against a clip from 10 to 20 ends as 10 to 5: negative width, so
    // false.
    return LONGLONG{r.right} - r.left > 0 && LONGLONG{r.bottom} - r.top > 0;
}

int GetTableEntry1Based(int index, const int* table) {
    if (!table || index == 0) return 0;
    return table[index - 1];
}
