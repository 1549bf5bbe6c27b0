// Regions of a captured screen (800 pixels a row, 0xAARRGGBB): how much light text a rectangle
// holds, where the window art is dark.
#pragma once

#include <vector>

#include "Platform/win/WinTypes.h"

namespace TestSupport {

// Pixels whose red and green both pass 0xC0 inside the rectangle.
inline int LitPixels(const std::vector<DWORD>& screen, RECT r) {
    int lit = 0;
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            const DWORD p = screen[y * 800 + x];
            lit += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0;
        }
    }
    return lit;
}

// Pixels inside the rectangle that the predicate (on 0xAARRGGBB) accepts.
template <class Wanted>
int CountPixels(const std::vector<DWORD>& screen, RECT r, Wanted wanted) {
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += wanted(screen[y * 800 + x]) ? 1 : 0;
    return n;
}

// The share of the rectangle's pixels that are not black.
inline double LitShare(const std::vector<DWORD>& screen, RECT r) {
    const int n = CountPixels(screen, r, [](DWORD p) { return (p & 0xFFFFFF) != 0; });
    return static_cast<double>(n) / static_cast<double>((r.right - r.left) * (r.bottom - r.top));
}

}  // namespace TestSupport
