/*
 * Blends rectangles of 3- and 4-byte pixels on the CPU, a row at a time. BlendRect clamps the
 * opacity, then picks one of three row walkers from the alpha planes present: one weight for the
 * whole row, a weight per pixel, or Normal composited over destination alpha. Each walker takes
 * 16-byte vectors while enough of the row is left and ends with scalar code that computes the same
 * lanes. Vector and scalar results must stay equal, or a visible seam would appear where a row
 * changes from one to the other. The only shared data is a constant reciprocal table.
 */
#include "Common/DirectGraphics/SoftBlend/SoftBlendAccel.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SoftBlend::Accel {

namespace {

// Entry 0 stays 0. Entries 1 and 2 are 65536 and 32768, too large for a signed 16-bit lane; from 3
// on (21845) they fit.
constexpr std::array<int, 256> kReciprocals = [] {
    std::array<int, 256> table{};
    for (int f = 1; f < 256; ++f)
        table[f] = 65536 / f;
    return table;
}();

// Pixels per chunk where per-pixel weights are spread over the bytes of a chunk.
constexpr DWORD kChunk = 16;

#if defined(__SSE2__)

// (x * w) >> 8 of signed 16-bit lanes, exact whenever the result fits 16 bits: the high half of
// the 32-bit product gives the upper byte, the low half the lower one.
inline __m128i MulShr8(__m128i x, __m128i w) {
    // For x = -3 and w = 100 the product is -300: the high half gives 0xFF00, the low half 0x00FE,
    // together -2, the floor of -300 / 256.
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(x, w), 8), _mm_srli_epi16(_mm_mullo_epi16(x, w), 8));
}

// d + (((b - d) * w) >> 8) for d and b of 0 to 255 and w of 0 to 256, as (d * (256 - w) + b * w) >> 8:
// the same floor, and every term fits an unsigned 16-bit lane.
inline __m128i MixLanes(__m128i d, __m128i b, __m128i w) {
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, rest), _mm_mullo_epi16(b, w)), 8);
}

// 16 bytes of one lane kind; wLo and wHi weight bytes 0 to 7 and 8 to 15.
template <class L>
inline __m128i BlendBytes(__m128i s, __m128i d, __m128i wLo, __m128i wHi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    // This mode needs signed lanes: 2 x s - 254 runs from -254 to 256, so a sum can reach -254 or
    // 511 before the pack saturates it.
    if constexpr (std::is_same_v<L, LSignedAdd>) {
        const __m128i k254 = _mm_set1_epi16(254);
        const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        const __m128i lo = _mm_add_epi16(dLo, MulShr8(_mm_sub_epi16(_mm_add_epi16(sLo, sLo), k254), wLo));
        const __m128i hi = _mm_add_epi16(dHi, MulShr8(_mm_sub_epi16(_mm_add_epi16(sHi, sHi), k254), wHi));
        return _mm_packus_epi16(lo, hi);  // the clamp at the end
    } else {
        __m128i bLo, bHi;
        if constexpr (std::is_same_v<L, LAdd>) {
            // The unsigned saturating byte add is min(255, s + d) without widening first.
            const __m128i b = _mm_adds_epu8(s, d);
            bLo = _mm_unpacklo_epi8(b, zero);
            bHi = _mm_unpackhi_epi8(b, zero);
        } else if constexpr (std::is_same_v<L, LMultiply>) {
            // s x d is at most 65025, which fits an unsigned lane, so the shift must be the
            // logical one.
            bLo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), dLo), 8);
            bHi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), dHi), 8);
        } else {
            bLo = _mm_unpacklo_epi8(s, zero);
            bHi = _mm_unpackhi_epi8(s, zero);
        }
        return _mm_packus_epi16(MixLanes(dLo, bLo, wLo), MixLanes(dHi, bHi, wHi));
    }
}

// Normal with full alpha: e and R per lane.
inline __m128i NormalFullBytes(__m128i s, __m128i d, __m128i eLo, __m128i eHi, __m128i rLo, __m128i rHi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    // With s = 200, d = 100, e = 128 and f = 192, the difference 100 becomes 50, then 50 x 341 >>
    // 8 = 66, giving 166. Because both shifts round down, a negative difference can land one below
    // the truncating division: -100 gives -67 here, not -66.
    const __m128i diffLo = _mm_sub_epi16(_mm_unpacklo_epi8(s, zero), dLo);
    const __m128i diffHi = _mm_sub_epi16(_mm_unpackhi_epi8(s, zero), dHi);
    const __m128i lo = _mm_add_epi16(dLo, MulShr8(MulShr8(diffLo, eLo), rLo));
    const __m128i hi = _mm_add_epi16(dHi, MulShr8(MulShr8(diffHi, eHi), rHi));
    return _mm_packus_epi16(lo, hi);
}

// Unaligned load, since rows may start at any address.
inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Stores r, keeping the fourth byte of each pixel that out held when L keeps it.
template <class L, int Bpp>
inline void Store(BYTE* out, __m128i r) {
    // The fourth byte of a pixel is the top byte of its little-endian 32-bit lane, hence the mask.
    if constexpr (Bpp == 4 && L::kKeepsFourth) {
        const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        r = _mm_or_si128(_mm_andnot_si128(fourth, r), _mm_and_si128(fourth, Load(out)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
}

#endif

// One row without alpha: every byte has the weight w, so the row is one run of bytes.
template <class L, int Bpp>
void RowNoAlpha(BYTE* out, const BYTE* src, const BYTE* dst, DWORD width, DWORD opacity) {
    const std::size_t bytes = std::size_t{width} * Bpp;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi16(static_cast<short>(opacity));
    // At 3 bytes per pixel a vector ends inside a pixel, which is harmless because all bytes share
    // one weight. Ten pixels are 30 bytes: one vector, then 14 single bytes.
    for (; i + 16 <= bytes; i += 16)
        Store<L, Bpp>(out + i, BlendBytes<L>(Load(src + i), Load(dst + i), w, w));
#endif
    for (; i < bytes; ++i) {
        // i leaves the vector loop as a multiple of 16, so i % 4 is still the byte's place in its
        // pixel.
        if (Bpp == 4 && L::kKeepsFourth && i % 4 == 3) continue;
        out[i] = static_cast<BYTE>(L::Lane(src[i], dst[i], static_cast<int>(opacity)));
    }
}

// One row weighted by the source alpha.
template <class L, int Bpp>
void RowSrcAlpha(BYTE* out, const BYTE* src, const BYTE* srcA, const BYTE* dst, DWORD width, DWORD opacity) {
    DWORD x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i op = _mm_set1_epi16(static_cast<short>(opacity));
    if constexpr (Bpp == 4) {
        // 16 pixels a turn: one load of their alphas, each weight spread over its pixel's 4 lanes.
        for (; x + 16 <= width; x += 16) {
            const __m128i alphas = Load(srcA + x);
            // opacity x alpha <= 65280 fits an unsigned lane.
            const __m128i w[2] = {_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(alphas, zero), op), 8),
                                  _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(alphas, zero), op), 8)};
            // Turn q covers pixels 4q to 4q + 3: q >> 1 picks the half holding their weights, q &
            // 1 the upper or lower four. Two unpacks of a value with itself then make four copies
            // of each weight.
            for (int q = 0; q < 4; ++q) {
                const __m128i half = w[q >> 1];
                const __m128i pairs = q & 1 ? _mm_unpackhi_epi16(half, half) : _mm_unpacklo_epi16(half, half);
                const std::size_t at = (std::size_t{x} + 4 * q) * 4;
                Store<L, 4>(out + at,
                            BlendBytes<L>(Load(src + at), Load(dst + at), _mm_unpacklo_epi32(pairs, pairs),
                                          _mm_unpackhi_epi32(pairs, pairs)));
            }
        }
    } else {
        // Sixteen 3-byte pixels fill exactly three vectors, so no pixel is split across chunks.
        // Byte 16, the first of the second vector, is channel 1 of pixel 5 and finds that pixel's
        // weight at weights[16].
        alignas(16) short weights[kChunk * Bpp];
        for (; x + kChunk <= width; x += kChunk) {
            for (DWORD p = 0; p < kChunk; ++p) {
                const short w = static_cast<short>(AlphaWeight(opacity, srcA[x + p]));
                for (int c = 0; c < Bpp; ++c)
                    weights[p * Bpp + c] = w;
            }
            const std::size_t at = std::size_t{x} * Bpp;
            for (int v = 0; v < Bpp; ++v) {
                const __m128i wLo = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + v * 16));
                const __m128i wHi = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + v * 16 + 8));
                Store<L, Bpp>(out + at + v * 16,
                              BlendBytes<L>(Load(src + at + v * 16), Load(dst + at + v * 16), wLo, wHi));
            }
        }
    }
#endif
    // Takes the last pixels of a row, up to 15 after the vector loops.
    for (; x < width; ++x) {
        CAccMix<L, Bpp>::SrcAlpha(out + std::size_t{x} * Bpp, src + std::size_t{x} * Bpp, srcA + x,
                                  dst + std::size_t{x} * Bpp, opacity);
    }
}

// One row of Normal with full alpha. A chunk holding a pixel with f of 0 to 2 runs pixel by pixel.
template <int Bpp>
void RowNormalFull(BYTE* out, BYTE* outA, const BYTE* src, const BYTE* srcA, const BYTE* dst,
                   const BYTE* dstA, DWORD width, DWORD opacity) {
    DWORD x = 0;
#if defined(__SSE2__)
    alignas(16) short e16[kChunk * Bpp];
    alignas(16) short r16[kChunk * Bpp];
    BYTE f8[kChunk];
    for (; x + kChunk <= width; x += kChunk) {
        bool lanes = true;
        for (DWORD p = 0; p < kChunk; ++p) {
            const int e = AlphaWeight(opacity, srcA[x + p]);
            // f never exceeds 255, so it fits both the table index and the output byte: e = 0
            // gives at most the destination alpha, e = 255 gives 255.
            const int f = (((256 - e) * dstA[x + p]) >> 8) + e;
            lanes = lanes && f > 2;
            f8[p] = static_cast<BYTE>(f);
            for (int c = 0; c < Bpp; ++c) {
                e16[p * Bpp + c] = static_cast<short>(e);
                // For f of 1 the cast loses the value and for f of 2 its sign, but such a chunk
                // never reads r16.
                r16[p * Bpp + c] = static_cast<short>(kReciprocals[f]);
            }
        }
        // The per-pixel form also leaves the output colour untouched where f is 0; the vector path
        // would write the destination colour there, which differs when the output is another
        // image.
        if (!lanes) {
            for (DWORD p = x; p < x + kChunk; ++p) {
                CAccNormal<Bpp>::Full(out + std::size_t{p} * Bpp, outA + p, src + std::size_t{p} * Bpp,
                                      srcA + p, dst + std::size_t{p} * Bpp, dstA + p, opacity);
            }
            continue;
        }
        const std::size_t at = std::size_t{x} * Bpp;
        for (int v = 0; v < Bpp; ++v) {
            const auto* e = reinterpret_cast<const __m128i*>(e16 + v * 16);
            const auto* r = reinterpret_cast<const __m128i*>(r16 + v * 16);
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + at + v * 16),
                NormalFullBytes(Load(src + at + v * 16), Load(dst + at + v * 16), _mm_load_si128(e),
                                _mm_load_si128(e + 1), _mm_load_si128(r), _mm_load_si128(r + 1)));
        }
        // The alphas go out only after the whole chunk has read dstA, so the output alpha plane
        // may be the destination's.
        std::memcpy(outA + x, f8, kChunk);
    }
#endif
    for (; x < width; ++x) {
        CAccNormal<Bpp>::Full(out + std::size_t{x} * Bpp, outA + x, src + std::size_t{x} * Bpp, srcA + x,
                              dst + std::size_t{x} * Bpp, dstA + x, opacity);
    }
}

}  // namespace

// Gives the scalar form the same table as the vectors, so both round alike. The mask keeps the
// index inside the table.
int Reciprocal(int f) {
    return kReciprocals[static_cast<std::size_t>(f) & 0xFF];
}

template <class L, int Bpp>
void BlendRect(const SoftBlendRequest& r) {
    // The lane arithmetic relies on this bound: 255 x 256 = 65280 still fits 16 unsigned bits.
    const DWORD opacity = std::min<DWORD>(r.opacity, 256);
    const SoftBlendImage& s = r.source;
    const SoftBlendImage& d = r.destination;
    const SoftBlendTarget& o = r.output;
    // Normal lacking either the destination or the output alpha falls through to the source-alpha
    // walker, which writes no alpha.
    const bool normalFull = std::is_same_v<L, LNormal> && s.alpha && d.alpha && o.alpha;
    for (DWORD y = 0; y < r.height; ++y) {
        // The signed row index lets a negative pitch step backwards; multiplying the unsigned y by
        // it could wrap instead.
        const std::ptrdiff_t row = y;
        BYTE* out = o.pixels + row * o.pitch;
        const BYTE* src = s.pixels + row * s.pitch;
        const BYTE* dst = d.pixels + row * d.pitch;
        if (!s.alpha) {
            RowNoAlpha<L, Bpp>(out, src, dst, r.width, opacity);
        } else if (normalFull) {
            RowNormalFull<Bpp>(out, o.alpha + row * o.alphaPitch, src, s.alpha + row * s.alphaPitch, dst,
                               d.alpha + row * d.alphaPitch, r.width, opacity);
        } else {
            RowSrcAlpha<L, Bpp>(out, src, s.alpha + row * s.alphaPitch, dst, r.width, opacity);
        }
    }
}

// The template body is visible only here, so each mode and size that callers use needs its
// instantiation in this list to link.
template void BlendRect<LNormal, 3>(const SoftBlendRequest&);
template void BlendRect<LNormal, 4>(const SoftBlendRequest&);
template void BlendRect<LAdd, 3>(const SoftBlendRequest&);
template void BlendRect<LAdd, 4>(const SoftBlendRequest&);
template void BlendRect<LSignedAdd, 3>(const SoftBlendRequest&);
template void BlendRect<LSignedAdd, 4>(const SoftBlendRequest&);
template void BlendRect<LMultiply, 3>(const SoftBlendRequest&);
template void BlendRect<LMultiply, 4>(const SoftBlendRequest&);

}  // namespace SoftBlend::Accel
