/*
 * Compares the accelerated blend forms with a scalar model of their arithmetic, byte by byte, and
 * with the plain forms where both should agree. ApplyExpected takes a copy of the output picture
 * made before the blend and changes only what the blend should change. Comparing whole buffers
 * then also catches writes to row padding, to alpha planes that were not requested, and to a
 * fourth byte that must be kept. A last group of fixed values pins the rounding of Normal at very
 * small alphas.
 */
#include "Common/DirectGraphics/SoftBlend/SoftBlendAccel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/Common/DirectGraphics/SoftBlend/SoftBlendKit.h"

namespace {

using namespace SoftBlend;
using SoftBlendKit::ERegime;
using SoftBlendKit::SPicture;

// Floor and truncating divisions, written apart from the shifts under test.
int FloorDiv(long long v, long long by) {
    // Rounds toward minus infinity, as an arithmetic right shift does, while C++ division
    // truncates: -2000 by 256 gives -(2255 / 256) = -8, not -7.
    return static_cast<int>(v >= 0 ? v / by : -((-v + by - 1) / by));
}
int Clamp255(int v) {
    return std::clamp(v, 0, 255);
}

// The accelerated results, one lane at a time.
enum class EKind { Normal, Add, SignedAdd, Multiply };
const char* Name(EKind k) {
    return k == EKind::Normal      ? "Normal"
           : k == EKind::Add       ? "Add"
           : k == EKind::SignedAdd ? "SignedAdd"
                                   : "Multiply";
}

// One channel byte of source s over destination d at weight w, where 256 is full weight.
int ExpectedLane(EKind kind, int s, int d, int w) {
    switch (kind) {
        case EKind::Normal:
            return d + FloorDiv((s - d) * w, 256);
        case EKind::Add:
            // The sum saturates before it is mixed: s = 200, d = 100, w = 128 gives 100 +
            // floor(155 x 128 / 256) = 177. Mixing first and clamping afterwards would give 200.
            return d + FloorDiv((std::min(255, s + d) - d) * w, 256);
        case EKind::SignedAdd:
            // 127 is the neutral source value. The clamp comes after the mix, because the offset
            // runs from -254 to 256 and can leave the byte range either way.
            return Clamp255(d + FloorDiv((2 * s - 254) * w, 256));
        case EKind::Multiply:
            // Dividing by 256 makes even white times white come out as 254.
            return d + FloorDiv((s * d / 256 - d) * w, 256);
    }
    return -1;
}

// e is the source's weight and f the resulting alpha. f must not be 0; ApplyExpected skips the
// colour lanes in that case.
int ExpectedNormalFullLane(int s, int d, int e, int f) {
    if (f <= 2) return d + e * (s - d) / f;  // the plain form: truncated
    const int reciprocal = 65536 / f;
    // Both steps round down, so the result can miss the exact quotient and even the byte range.
    // For s = 0, d = 255, e = f = 3 the first step gives -3, the second -256, and the sum of -1
    // must be clamped to 0, or the cast to BYTE would turn it into 255.
    return Clamp255(d + FloorDiv(static_cast<long long>(FloorDiv((s - d) * e, 256)) * reciprocal, 256));
}

// out as the accelerated form leaves it. copiesThreeBytes: the transformed shortcut of Normal.
void ApplyExpected(EKind kind, ERegime regime, DWORD opacity, SPicture& src, SPicture& dst, SPicture& out,
                   bool copiesThreeBytes) {
    // Multiply and the copying shortcut leave the fourth byte of a pixel as the output had it; the
    // other forms mix it like a colour.
    const int lanes = out.bpp == 4 && kind != EKind::Multiply && !copiesThreeBytes ? 4 : 3;
    for (DWORD y = 0; y < out.height; ++y) {
        for (DWORD x = 0; x < out.width; ++x) {
            const BYTE* s = src.At(x, y);
            const BYTE* d = dst.At(x, y);
            BYTE* o = out.At(x, y);
            // Full opacity with alpha 255 gives 255, not 256, so a weight taken from alpha never
            // quite reaches the full source.
            const int alphaWeight = static_cast<int>(opacity * *src.AlphaAt(x, y) / 256);
            // Only Normal reads the destination's alpha and writes the output's. The other kinds
            // treat Full like SrcAlpha.
            if (kind == EKind::Normal && regime == ERegime::Full) {
                const int e = alphaWeight;
                // With e = 100 and a destination alpha of 128 this is 156 x 128 / 256 + 100 = 178.
                // It never exceeds 255, so it fits the alpha byte.
                const int f = (256 - e) * *dst.AlphaAt(x, y) / 256 + e;
                // At f = 0 the colour lanes keep their old value, but the alpha is still set to 0
                // below.
                if (f != 0) {
                    for (int i = 0; i < lanes; ++i)
                        o[i] = static_cast<BYTE>(ExpectedNormalFullLane(s[i], d[i], e, f));
                }
                *out.AlphaAt(x, y) = static_cast<BYTE>(f);
                continue;
            }
            const int w = regime == ERegime::NoAlpha ? static_cast<int>(opacity) : alphaWeight;
            for (int i = 0; i < lanes; ++i)
                o[i] = static_cast<BYTE>(ExpectedLane(kind, s[i], d[i], w));
        }
    }
}

RectEntry AcceleratedEntry(EKind kind, DWORD bpp) {
    // Indexed by EKind, so the order must follow that enum. The entry table in turn is indexed by
    // bytes per pixel.
    static constexpr DWORD kModes[] = {kNormal, kAdd, kSignedAdd, kMultiply};
    return AcceleratedRectArray()[kModes[static_cast<int>(kind)]]->entry[bpp];
}

XformEntry AcceleratedXformEntry(EKind kind, DWORD bpp) {
    static constexpr DWORD kModes[] = {kNormal, kAdd, kSignedAdd, kMultiply};
    return AcceleratedXformArray()[kModes[static_cast<int>(kind)]]->entry[bpp];
}

constexpr EKind kKinds[] = {EKind::Normal, EKind::Add, EKind::SignedAdd, EKind::Multiply};
// Weights around the points where the forms change: none, the smallest, half, one short of full, full.
constexpr DWORD kOpacities[] = {0, 1, 2, 3, 127, 128, 200, 255, 256};
// Widths that end inside, at and past the 16-byte and 16-pixel runs.
constexpr DWORD kWidths[] = {1, 5, 16, 17, 35, 70};

TEST(SoftBlendAccelTest, RectangleFormsGiveTheirStatedResults) {
    for (const EKind kind : kKinds) {
        for (const DWORD bpp : {3u, 4u}) {
            for (const ERegime regime : SoftBlendKit::kRegimes) {
                for (const DWORD width : kWidths) {
                    for (const DWORD opacity : kOpacities) {
                        SCOPED_TRACE(testing::Message()
                                     << Name(kind) << ", " << bpp << " bytes, " << SoftBlendKit::Name(regime)
                                     << ", width " << width << ", opacity " << opacity);
                        // Neighbouring seeds give the three pictures different contents, and a
                        // failing combination repeats exactly.
                        const std::uint32_t seed = width * 1000 + opacity;
                        SPicture src(width, 3, bpp, seed), dst(width, 3, bpp, seed + 1),
                            out(width, 3, bpp, seed + 2);
                        // Copied before the blend runs, so bytes that it must leave alone are
                        // expected at their old values.
                        SPicture expected = out;
                        ApplyExpected(kind, regime, opacity, src, dst, expected, false);
                        AcceleratedEntry(kind, bpp)(SoftBlendKit::Request(src, dst, out, regime, opacity));
                        ASSERT_EQ(out.pixels, expected.pixels);
                        ASSERT_EQ(out.alpha, expected.alpha);
                    }
                }
            }
        }
    }
}

TEST(SoftBlendAccelTest, TransformedFormsGiveTheirStatedResults) {
    // The identity mapping visits every pixel once, through the per-pixel forms.
    for (const EKind kind : kKinds) {
        for (const DWORD bpp : {3u, 4u}) {
            for (const ERegime regime : {ERegime::SrcAlpha, ERegime::NoAlpha}) {
                for (const DWORD opacity : kOpacities) {
                    SCOPED_TRACE(testing::Message() << Name(kind) << ", " << bpp << " bytes, "
                                                    << SoftBlendKit::Name(regime) << ", opacity " << opacity);
                    SPicture src(7, 3, bpp, opacity), dst(7, 3, bpp, opacity + 1),
                        out(7, 3, bpp, opacity + 2);
                    // dst shares out's pitch, as the request lays them out.
                    SPicture expected = out;
                    // At full opacity without alpha the transformed Normal copies just three
                    // bytes, whereas the rectangle form above mixes the fourth as well.
                    const bool shortcut =
                        kind == EKind::Normal && regime == ERegime::NoAlpha && opacity == 256;
                    ApplyExpected(kind, regime, opacity, src, dst, expected, shortcut);
                    SoftBlendXformRequest r;
                    r.bytesPerPixel = bpp;
                    r.sourceWidth = 7;
                    r.sourceHeight = 3;
                    r.source = src.Image(regime == ERegime::SrcAlpha);
                    r.destination = dst.pixels.data();
                    r.output = out.pixels.data();
                    r.outputPitch = out.pitch;
                    r.opacity = opacity;
                    AcceleratedXformEntry(kind, bpp)(r, RECT{0, 0, 7, 3}, 0x8000, 0x8000, SoftBlendStep{});
                    // The request has no output alpha plane, so only the pixels are compared.
                    ASSERT_EQ(out.pixels, expected.pixels);
                }
            }
        }
    }
}

TEST(SoftBlendAccelTest, NormalWithFullAlphaAtTheReciprocalsEdges) {
    // One row of 36 pixels, white over black, all with f = 3 but pixels 16 to 19, which hold f of 0,
    // 1 and 2 (with e = 1 and e = 2): the first 16-pixel run has no small f, the second has them.
    struct SCase {
        BYTE srcA, dstA;
        BYTE lane, outA;
    };
    const SCase cases[] = {
        {3, 0, 170, 3},   // f = 3, R = 21845: (((255 x 3) >> 8) x R) >> 8
        {0, 0, 0x77, 0},  // f = 0: untouched
        {1, 0, 255, 1},   // f = 1: the plain form, the source
        {2, 0, 255, 2},   // f = 2, e = 2: the source
        {1, 2, 127, 2},   // f = 2, e = 1: 255 / 2 truncated
    };
    for (const DWORD bpp : {3u, 4u}) {
        // 36 pixels make two runs of 16 and a rest of four, so the common case is also checked
        // past the last full run.
        SPicture src(36, 1, bpp, 1), dst(36, 1, bpp, 2), out(36, 1, bpp, 3);
        std::fill(src.pixels.begin(), src.pixels.end(), 255);
        std::fill(dst.pixels.begin(), dst.pixels.end(), 0);
        // 0x77 is what the f = 0 pixel must still hold afterwards.
        std::fill(out.pixels.begin(), out.pixels.end(), 0x77);
        for (DWORD x = 0; x < 36; ++x) {
            // Pixels 16 to 19 take cases 1 to 4, and the others take case 0.
            const SCase& c = cases[x < 16 || x > 19 ? 0 : x - 15];
            *src.AlphaAt(x, 0) = c.srcA;
            *dst.AlphaAt(x, 0) = c.dstA;
        }
        AcceleratedEntry(EKind::Normal, bpp)(SoftBlendKit::Request(src, dst, out, ERegime::Full, 256));
        for (DWORD x = 0; x < 36; ++x) {
            const SCase& c = cases[x < 16 || x > 19 ? 0 : x - 15];
            SCOPED_TRACE(testing::Message() << bpp << " bytes, pixel " << x);
            for (DWORD i = 0; i < bpp; ++i)
                EXPECT_EQ(out.At(x, 0)[i], c.lane) << "lane " << i;
            EXPECT_EQ(*out.AlphaAt(x, 0), c.outA);
        }
    }
}

TEST(SoftBlendAccelTest, AgreesWithThePlainFormsWhereTheirResultsMeet) {
    // Multiply everywhere (bytes 0 to 2, the fourth kept); Add, and Normal without full alpha, on
    // bytes 0 to 2, where the accelerated forms differ only in mixing the fourth byte.
    for (const EKind kind : {EKind::Multiply, EKind::Add, EKind::Normal}) {
        for (const DWORD bpp : {3u, 4u}) {
            for (const ERegime regime : SoftBlendKit::kRegimes) {
                // Here the two forms round differently: white over black with e = f = 3 gives 170
                // through the reciprocal but 255 through the plain division.
                if (kind == EKind::Normal && regime == ERegime::Full) continue;
                for (const DWORD opacity : {0u, 77u, 128u, 255u, 256u}) {
                    SCOPED_TRACE(testing::Message() << Name(kind) << ", " << bpp << " bytes, "
                                                    << SoftBlendKit::Name(regime) << ", opacity " << opacity);
                    SPicture src(37, 4, bpp, 5), dst(37, 4, bpp, 6), fast(37, 4, bpp, 7);
                    // Both outputs start with equal bytes, so those that neither form writes
                    // cannot cause a difference.
                    SPicture plain = fast;
                    // SignedAdd is not compared here but keeps its place, so that the enum's
                    // values still select the right mode.
                    static constexpr DWORD kModes[] = {kNormal, kAdd, kSignedAdd, kMultiply};
                    const DWORD mode = kModes[static_cast<int>(kind)];
                    AcceleratedRectArray()[mode]->entry[bpp](
                        SoftBlendKit::Request(src, dst, fast, regime, opacity));
                    PlainRectArray()[mode]->entry[bpp](
                        SoftBlendKit::Request(src, dst, plain, regime, opacity));
                    // These cases must match in the whole buffer, padding included. The rest are
                    // 4-byte Add and Normal, where the fourth byte may differ and only the first
                    // three of each pixel are compared.
                    if (kind == EKind::Multiply || bpp == 3) {
                        ASSERT_EQ(fast.pixels, plain.pixels);
                        continue;
                    }
                    for (DWORD y = 0; y < 4; ++y) {
                        for (DWORD x = 0; x < 37; ++x) {
                            ASSERT_TRUE(std::equal(fast.At(x, y), fast.At(x, y) + 3, plain.At(x, y)))
                                << x << ", " << y;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
