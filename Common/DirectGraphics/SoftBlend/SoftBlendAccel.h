// Accelerated forms at 3 and 4 bytes per pixel. They compute lanes: the three channels, and at 4
// bytes the fourth byte as a fourth channel (at 3 bytes only three bytes are read and written).
//   Normal     SrcAlpha, NoAlpha: the plain mix. Full: e and f as in the plain form, the output alpha
//              becomes f and f = 0 leaves the pixel; each lane is d + (((((s - d) x e) >> 8) x R) >> 8)
//              clamped to 0..255 with R = 65536 / f, and the plain d + (e x (s - d)) / f for f of 1
//              or 2, whose reciprocal does not fit a 16-bit lane.
//   Add        the plain mix toward min(255, s + d).
//   SignedAdd  d + (((2 x s - 254) x w) >> 8), clamped to 0..255 only at the end (the plain form
//              clamps the blended value before the mix).
//   Multiply   exactly the plain results: bytes 0 to 2, the output's fourth byte kept.
// The rectangle entries run 16 bytes at a time where the processor has SSE2 and finish, or run
// wholly elsewhere, with the per-pixel forms below, which give the same results.
#pragma once

#include <algorithm>

#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"
#include "Common/DirectGraphics/SoftBlend/SoftBlendOps.h"

namespace SoftBlend::Accel {

// Lanes at weight w (0 to 256); kKeepsFourth: the output's fourth byte is left as it was.
struct LNormal : SMixLane<Mode::Normal> {
    static constexpr bool kKeepsFourth = false;
};
struct LAdd : SMixLane<Mode::Add> {
    static constexpr bool kKeepsFourth = false;
};
struct LSignedAdd {
    static constexpr bool kKeepsFourth = false;
    static int Lane(int s, int d, int w) { return std::clamp(d + (((2 * s - 254) * w) >> 8), 0, 255); }
};
struct LMultiply : SMixLane<Mode::Multiply> {
    static constexpr bool kKeepsFourth = true;
};

// 65536 / f for f = 1 to 255 (0 for f = 0, which never divides).
int Reciprocal(int f);

// One lane of Normal with full alpha, f > 0.
inline int NormalFullLane(int s, int d, int e, int f) {
    if (f <= 2) return d + (e * (s - d)) / f;
    return std::clamp(d + (((((s - d) * e) >> 8) * Reciprocal(f)) >> 8), 0, 255);
}

// Per-pixel forms with the plain operators' parameters.
template <class L, int Bpp>
using CAccMix = CLaneOp<L, Bpp == 4 && !L::kKeepsFourth ? 4 : 3>;

template <int Bpp>
struct CAccNormal : CAccMix<LNormal, Bpp> {
    static void Full(BYTE* out, BYTE* outA, const BYTE* src, const BYTE* srcA, const BYTE* dst,
                     const BYTE* dstA, DWORD opacity) {
        const int e = AlphaWeight(opacity, *srcA);
        const int f = (((256 - e) * *dstA) >> 8) + e;
        if (f != 0) {
            for (int i = 0; i < Bpp; ++i)
                out[i] = static_cast<BYTE>(NormalFullLane(src[i], dst[i], e, f));
        }
        *outA = static_cast<BYTE>(f);
    }
};

// Rectangle entries of the accelerated array (L: LNormal, LAdd, LSignedAdd or LMultiply; Bpp 3 or 4).
template <class L, int Bpp>
void BlendRect(const SoftBlendRequest& request);

}  // namespace SoftBlend::Accel
