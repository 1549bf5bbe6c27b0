// Pixel operators of the software layer blender: a source pixel over a destination pixel gives an
// output pixel, in one blend mode, for one pixel size and one alpha regime.
//
// Pixel sizes: 2 bytes, a little-endian 16-bit value whose three channels are given by masks, each
// with its product shift (ProductShift); 3 and 4 bytes, 8-bit channels in bytes 0 to 2. These plain
// operators leave the output's fourth byte as it was. No operator looks at which channel is which.
//
// Regimes, decided once per request by the alpha planes it gives:
//   Full      source, destination and output planes   weight w = (opacity x source alpha) >> 8
//   SrcAlpha  the source plane without one of the two  the same weight
//   NoAlpha   no source plane                          w = opacity (0 to 256)
// Only Normal reads the destination alpha and writes the output alpha; every other mode's Full form
// is its SrcAlpha form. Unless a mode says otherwise the output is the destination moved toward the
// mode's blended value B by w: d + (((B - d) x w) >> 8), so w = 0 keeps the destination's channels
// and w = 256 gives B. At 2 bytes the move is made on the whole 16-bit destination and then masked,
// so bits outside the three masks come out 0.
//
// Opacity is 0 to 256. The output may be the destination (and the output alpha the destination
// alpha): every byte is read before it is written. >> of a negative value rounds toward minus
// infinity; / truncates toward zero.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "Common/DirectGraphics/GsHelpers.h"
#include "Platform/win/WinTypes.h"

namespace SoftBlend {

// Mode numbers; they are also the blend modes that screen objects and their colour filters store.
enum EMode : DWORD {
    kNormal = 0,
    kAdd = 1,
    kMultiply = 2,
    kScreen = 3,
    kSignedAdd = 4,
    kCopy = 5,
    kDissolve = 6,
    kSubtract = 7,
    kOverlay = 8,
    kHardLight = 9,
    kSoftLight = 10,
    kVividLight = 11,
    kLinearLight = 12,
    kPinLight = 13,
    kColorDodge = 14,
    kColorBurn = 15,
    kDarken = 16,
    kLighten = 17,
    kDifference = 18,
    kExclusion = 19,
    kUnnamed = 20,
};
constexpr DWORD kModeCount = 21;

// The shift that scales a product of two values masked by mask back into the mask's position:
// width + lowest bit for masks up to 8 bits wide, else the width (16, 11 and 5 for 565).
inline int ProductShift(DWORD mask) {
    mask &= 0xFFFF;
    // An empty channel computes 0 whatever the shift; keep the shift a valid one.
    if (mask == 0) return 16;
    BYTE left = 0, width = 0;
    MaskToShifts(mask, 2, nullptr, &left, &width);
    return width + left;
}

inline int Load16(const BYTE* p) {
    return p[0] | p[1] << 8;
}
inline void Store16(BYTE* p, int v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

// The weight of the two alpha regimes, 0 to 255.
inline int AlphaWeight(DWORD opacity, BYTE alpha) {
    return static_cast<int>(opacity * alpha) >> 8;
}
inline BYTE Mix8(int d, int b, int w) {
    return static_cast<BYTE>(d + (((b - d) * w) >> 8));
}
// One channel of a 2-byte mix: the move is added to the whole destination value D, then masked.
inline int Mix16(int D, int b, int m, int w) {
    return (D + (((b - (D & m)) * w) >> 8)) & m;
}

// Blended values: B8 of two 8-bit channels; B16 of two channels masked by m (not shifted down) with
// product shift k. Products at 2 bytes are taken in 64 bits: 0xF800 x 0xF800 does not fit 32.
namespace Mode {

struct SBase {
    // Multiply and Screen at 2 bytes skip the mix once the weight is full (opacity x alpha >= 65280,
    // or opacity >= 255 without alpha).
    static constexpr bool kNoMixWhenFull16 = false;
};
struct Normal : SBase {
    static int B8(int s, int) { return s; }
    static int B16(int s, int, int, int) { return s; }
};
struct Add : SBase {
    static int B8(int s, int d) { return std::min(255, s + d); }
    static int B16(int s, int d, int m, int) { return std::min(m, s + d); }
};
struct Multiply : SBase {
    static constexpr bool kNoMixWhenFull16 = true;
    static int B8(int s, int d) { return (s * d) >> 8; }
    static int B16(int s, int d, int m, int k) { return static_cast<int>((LONGLONG{s} * d) >> k) & m; }
};
struct Screen : SBase {
    static constexpr bool kNoMixWhenFull16 = true;
    static int B8(int s, int d) { return 255 - (((255 - s) * (255 - d)) >> 8); }
    static int B16(int s, int d, int m, int k) {
        return m & ~static_cast<int>((LONGLONG{m & ~s} * (m & ~d)) >> k);
    }
};
struct SignedAdd : SBase {
    static int B8(int s, int d) { return std::clamp(d + 2 * s - 254, 0, 255); }
    static int B16(int s, int d, int m, int) { return std::clamp(2 * s + d - m, 0, m); }
};
struct Subtract : SBase {
    static int B8(int s, int d) { return std::max(0, d - s); }
    static int B16(int s, int d, int, int) { return std::max(0, d - s); }
};
// Overlay and HardLight: multiply below the middle of the tested value, screen above it, doubled.
inline int Light8(bool low, int s, int d) {
    return low ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
}
inline int Light16(bool low, int s, int d, int m, int k) {
    return low ? static_cast<int>((LONGLONG{d} * s) >> (k - 1)) & m
               : m & ~static_cast<int>((LONGLONG{m & ~d} * (m & ~s)) >> (k - 1));
}
struct Overlay : SBase {
    static int B8(int s, int d) { return Light8(d < 128, s, d); }
    static int B16(int s, int d, int m, int k) { return Light16(d <= m / 2, s, d, m, k); }
};
struct HardLight : SBase {
    static int B8(int s, int d) { return Light8(s < 128, s, d); }
    static int B16(int s, int d, int m, int k) { return Light16(s <= m / 2, s, d, m, k); }
};
// 8-bit only: the 2-byte tables use Lighten in its place.
struct VividLight : SBase {
    static int B8(int s, int d) {
        if (s > 127) {
            const int span = 2 * (255 - s);
            return d < span ? (d * 256) / span : 255;
        }
        if (d < 255 - 2 * s) return 0;
        const int t = d + 2 * s - 255;
        return s == 0 ? t : std::min(255, (t * 128) / s);
    }
};
struct Darken : SBase {
    static int B8(int s, int d) { return std::min(s, d); }
    static int B16(int s, int d, int, int) { return std::min(s, d); }
};
struct Lighten : SBase {
    static int B8(int s, int d) { return std::max(s, d); }
    static int B16(int s, int d, int, int) { return std::max(s, d); }
};
struct Difference : SBase {
    static int B8(int s, int d) { return std::abs(d - s); }
    static int B16(int s, int d, int, int) { return std::abs(d - s); }
};
struct Exclusion : SBase {
    static int B8(int s, int d) { return std::min(255, std::abs((((128 - s) * (128 - d)) >> 7) - 127)); }
    static int B16(int s, int d, int m, int k) {
        const int h = (m >> 1) & m;
        const LONGLONG r = std::llabs(((LONGLONG{h - s} * (h - d)) >> (k - 1)) - h);
        return r <= m ? static_cast<int>(r) & m : m;
    }
};

}  // namespace Mode

// ---- 3- and 4-byte pixels: bytes 0 to 2 ----

// Lanes: an output byte from a source byte, a destination byte and the weight.
template <class M>
struct SMixLane {
    static int Lane(int s, int d, int w) { return Mix8(d, M::B8(s, d), w); }
};
// dissolve adds the weighted source, saturating; there is no mix after it.
struct SDissolveLane {
    static int Lane(int s, int d, int w) { return std::min(255, d + ((s * w) >> 8)); }
};

// The regimes of a form that computes its first `Lanes` bytes alike.
template <class L, int Lanes>
struct CLaneOp {
    static void Full(BYTE* out, BYTE*, const BYTE* src, const BYTE* srcA, const BYTE* dst, const BYTE*,
                     DWORD opacity) {
        SrcAlpha(out, src, srcA, dst, opacity);
    }
    static void SrcAlpha(BYTE* out, const BYTE* src, const BYTE* srcA, const BYTE* dst, DWORD opacity) {
        Mix(out, src, dst, AlphaWeight(opacity, *srcA));
    }
    static void NoAlpha(BYTE* out, const BYTE* src, const BYTE* dst, DWORD opacity) {
        Mix(out, src, dst, static_cast<int>(opacity));
    }
    static void Mix(BYTE* out, const BYTE* src, const BYTE* dst, int w) {
        for (int i = 0; i < Lanes; ++i)
            out[i] = static_cast<BYTE>(L::Lane(src[i], dst[i], w));
    }
};

template <class M>
using CMix24 = CLaneOp<SMixLane<M>, 3>;
using CDissolve24 = CLaneOp<SDissolveLane, 3>;

// Normal: SrcAlpha and NoAlpha are the plain mix toward the source (w = 256 gives the source
// exactly); Full composites over the destination alpha.
struct CNormal24 : CMix24<Mode::Normal> {
    static void Full(BYTE* out, BYTE* outA, const BYTE* src, const BYTE* srcA, const BYTE* dst,
                     const BYTE* dstA, DWORD opacity) {
        const int e = AlphaWeight(opacity, *srcA);
        const int f = (((256 - e) * *dstA) >> 8) + e;
        if (f != 0) {
            for (int i = 0; i < 3; ++i) {
                const int d = dst[i];
                out[i] = static_cast<BYTE>(d + (e * (src[i] - d)) / f);
            }
        }
        *outA = static_cast<BYTE>(f);
    }
};

// ---- 2-byte pixels ----

// Channels: the result inside mask m (product shift k) from the whole source and destination values.
template <class M>
struct SMixChannel {
    static constexpr bool kNoMixWhenFull = M::kNoMixWhenFull16;
    static int Channel(int S, int D, int m, int k, int w, bool noMix) {
        const int b = M::B16(S & m, D & m, m, k);
        return noMix ? b & m : Mix16(D, b, m, w);
    }
};
struct SDissolveChannel {
    static constexpr bool kNoMixWhenFull = false;
    static int Channel(int S, int D, int m, int, int w, bool) {
        return std::min(m, (D & m) + (m & (((S & m) * w) >> 8)));
    }
};

// The regimes of a form whose output is the OR of its three channels.
template <class C>
struct CChannelOp16 {
    static void Full(BYTE* out, BYTE*, const BYTE* src, const BYTE* srcA, const BYTE* dst, const BYTE*,
                     DWORD m1, DWORD m2, DWORD m3, int k1, int k2, int k3, DWORD opacity) {
        SrcAlpha(out, src, srcA, dst, m1, m2, m3, k1, k2, k3, opacity);
    }
    static void SrcAlpha(BYTE* out, const BYTE* src, const BYTE* srcA, const BYTE* dst, DWORD m1, DWORD m2,
                         DWORD m3, int k1, int k2, int k3, DWORD opacity) {
        const DWORD u = opacity * *srcA;
        Mix(out, src, dst, m1, m2, m3, k1, k2, k3, static_cast<int>(u >> 8), C::kNoMixWhenFull && u >= 65280);
    }
    static void NoAlpha(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int k1,
                        int k2, int k3, DWORD opacity) {
        Mix(out, src, dst, m1, m2, m3, k1, k2, k3, static_cast<int>(opacity),
            C::kNoMixWhenFull && opacity >= 255);
    }
    static void Mix(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int k1, int k2,
                    int k3, int w, bool noMix) {
        const int S = Load16(src), D = Load16(dst);
        Store16(out, C::Channel(S, D, static_cast<int>(m1), k1, w, noMix) |
                         C::Channel(S, D, static_cast<int>(m2), k2, w, noMix) |
                         C::Channel(S, D, static_cast<int>(m3), k3, w, noMix));
    }
};

template <class M>
using CMix16 = CChannelOp16<SMixChannel<M>>;
using CDissolve16 = CChannelOp16<SDissolveChannel>;

// Normal writes the whole source value (bits outside the masks too) once the weight is full.
struct CNormal16 {
    static void Full(BYTE* out, BYTE* outA, const BYTE* src, const BYTE* srcA, const BYTE* dst,
                     const BYTE* dstA, DWORD m1, DWORD m2, DWORD m3, int, int, int, DWORD opacity) {
        const int e = AlphaWeight(opacity, *srcA);
        const int f = (((256 - e) * *dstA) >> 8) + e;
        if (f == e && f != 0) {
            Store16(out, Load16(src));
        } else if (f != 0) {
            const int S = Load16(src), D = Load16(dst);
            int result = 0;
            for (const int m : {static_cast<int>(m1), static_cast<int>(m2), static_cast<int>(m3)}) {
                result |= (D + (((S & m) - (D & m)) * e) / f) & m;
            }
            Store16(out, result);
        }
        *outA = static_cast<BYTE>(f);
    }
    static void SrcAlpha(BYTE* out, const BYTE* src, const BYTE* srcA, const BYTE* dst, DWORD m1, DWORD m2,
                         DWORD m3, int k1, int k2, int k3, DWORD opacity) {
        const int a = AlphaWeight(opacity, *srcA);
        if (a >= 255) {
            Store16(out, Load16(src));
        } else {
            CMix16<Mode::Normal>::Mix(out, src, dst, m1, m2, m3, k1, k2, k3, a, false);
        }
    }
    static void NoAlpha(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int k1,
                        int k2, int k3, DWORD opacity) {
        if (opacity >= 256) {
            Store16(out, Load16(src));
        } else {
            CMix16<Mode::Normal>::Mix(out, src, dst, m1, m2, m3, k1, k2, k3, static_cast<int>(opacity),
                                      false);
        }
    }
};

// ---- Rule-weighted forms: L is the weight-table entry of the pixel's rule byte ----
// 3 and 4 bytes compute bytes 0 to 2; 2 bytes give the OR of the masked channels. keep = 256 minus
// the weight: how far each form moves back toward the destination.

struct CRuleNormal {
    static void Pixel24(BYTE* out, const BYTE* src, const BYTE* dst, DWORD opacity, int L) {
        const DWORD u = opacity * static_cast<DWORD>(L);
        const BYTE* from = u >= 65280 ? src : u <= 255 ? dst : nullptr;
        const int keep = 256 - static_cast<int>(u >> 8);
        for (int i = 0; i < 3; ++i)
            out[i] = from ? from[i] : Mix8(src[i], dst[i], keep);
    }
    static void Pixel16(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int, int,
                        int, DWORD opacity, int L) {
        const DWORD u = opacity * static_cast<DWORD>(L);
        if (u >= 65280 || u <= 255) {
            Store16(out, Load16(u >= 65280 ? src : dst));
            return;
        }
        // The move is added to the whole source value.
        const int keep = 256 - static_cast<int>(u >> 8);
        const int S = Load16(src), D = Load16(dst);
        int result = 0;
        for (const int m : {static_cast<int>(m1), static_cast<int>(m2), static_cast<int>(m3)}) {
            result |= Mix16(S, D & m, m, keep);
        }
        Store16(out, result);
    }
};

struct CRuleAdd {
    static void Pixel24(BYTE* out, const BYTE* src, const BYTE* dst, DWORD opacity, int L) {
        const int a = AlphaWeight(opacity, static_cast<BYTE>(L));
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<BYTE>(SDissolveLane::Lane(src[i], dst[i], a));
    }
    static void Pixel16(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int, int,
                        int, DWORD opacity, int L) {
        const int a = AlphaWeight(opacity, static_cast<BYTE>(L));
        const int S = Load16(src), D = Load16(dst);
        int result = 0;
        for (const int m : {static_cast<int>(m1), static_cast<int>(m2), static_cast<int>(m3)}) {
            result |= std::min(m, ((((S & m) * a) >> 8) & m) + (D & m));
        }
        Store16(out, result);
    }
};

// Multiply and Screen: the blended value moved back toward the destination.
template <class M>
struct CRuleMix {
    static void Pixel24(BYTE* out, const BYTE* src, const BYTE* dst, DWORD opacity, int L) {
        const int keep = 256 - AlphaWeight(opacity, static_cast<BYTE>(L));
        for (int i = 0; i < 3; ++i)
            out[i] = Mix8(M::B8(src[i], dst[i]), dst[i], keep);
    }
    static void Pixel16(BYTE* out, const BYTE* src, const BYTE* dst, DWORD m1, DWORD m2, DWORD m3, int k1,
                        int k2, int k3, DWORD opacity, int L) {
        const int keep = 256 - AlphaWeight(opacity, static_cast<BYTE>(L));
        const int S = Load16(src), D = Load16(dst);
        const auto channel = [&](int m, int k) { return Mix16(M::B16(S & m, D & m, m, k), D & m, m, keep); };
        Store16(out, channel(static_cast<int>(m1), k1) | channel(static_cast<int>(m2), k2) |
                         channel(static_cast<int>(m3), k3));
    }
};

}  // namespace SoftBlend
