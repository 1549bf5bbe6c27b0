/*
 * Runs blend routines taken from tables indexed first by mode and then by bytes per pixel, and
 * checks the pixels and alpha bytes they write. Most tests build small pictures, turn them into a
 * request, call an entry and compare the output with a copy taken beforehand, with another table's
 * result or with values worked out by hand. RunTable hides the different request shapes of
 * rectangles, transformed pictures and fills, while RowOf states which modes are expected to
 * behave alike. The closing tests call the entries on clipped areas of unpadded pictures, so that
 * a stray access leaves the allocation or changes a byte outside the target. Choosing the
 * accelerated arrays is shared state, which the one test that changes it puts back.
 */
#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Common/DirectGraphics/GsHelpers.h"
#include "tests/Common/DirectGraphics/SoftBlend/SoftBlendKit.h"

namespace {

using namespace SoftBlend;
using SoftBlendKit::ERegime;
using SoftBlendKit::SPicture;

// Each 16-bit unit is cut down to one char by the iterator constructor, so the result is faithful
// for ASCII text only. The text must be non-null and end in a zero unit, because its length is
// counted first.
std::string Narrow(LPCWSTR text) {
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

TEST(BlendModeNameTest, NamesTheTwentyModesAndNothingBeyond) {
    const char* names[] = {"Normal",    "Add",        "Multiply",    "Screen",     "SignedAdd",
                           "Copy",      "dissolve",   "Subtract",    "Overlay",    "HardLight",
                           "SoftLight", "VividLight", "LinearLight", "PinLight",   "ColorDodge",
                           "ColorBurn", "Darken",     "Lighten",     "Difference", "Exclusion"};
    for (DWORD mode = 0; mode < 20; ++mode)
        EXPECT_EQ(Narrow(BlendModeName(mode)), names[mode]) << mode;
    // 20 is the first number past the names and 0xFFFFFFFF the largest DWORD, so both ends of the
    // unknown range are probed.
    for (const DWORD mode : {20u, 21u, 0xFFFFFFFFu})
        EXPECT_EQ(Narrow(BlendModeName(mode)), "unknown") << mode;
}

// ---- Running one table's entry over whole pictures ----

enum class ETable { RectPlain, RectAccelerated, XformPlain, XformAccelerated, Fill };
// A table added to ETable must be listed here too, or the loop over kTables will not reach it; it
// also needs a case in Name and in RunTable.
constexpr ETable kTables[] = {ETable::RectPlain, ETable::RectAccelerated, ETable::XformPlain,
                              ETable::XformAccelerated, ETable::Fill};
const char* Name(ETable t) {
    switch (t) {
        case ETable::RectPlain:
            return "rectangle";
        case ETable::RectAccelerated:
            return "accelerated rectangle";
        case ETable::XformPlain:
            return "transformed";
        case ETable::XformAccelerated:
            return "accelerated transformed";
        case ETable::Fill:
            return "fill";
    }
    // Reached only by a value that is none of the enumerators; the empty text keeps the function
    // from ending without a return.
    return "";
}

// Assembles the first pixel with byte 0 lowest: the bytes F1 DE BC at 3 bytes per pixel give
// 0x00BCDEF1. The smaller of bpp and the buffer size bounds the loop, so a picture with no memory
// or with 0 bytes per pixel gives 0. Widening to DWORD before the shift keeps a high fourth byte
// out of the sign bit of an int.
DWORD FirstPixel(const SPicture& p) {
    DWORD colour = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(p.bpp, p.pixels.size()); ++i)
        colour |= DWORD{p.pixels[i]} << (8 * i);
    return colour;
}

// A transformed entry maps the pictures one to one; a fill uses src's first pixel as its colour and
// src's alpha plane as its coverage. Transformed entries know no Full regime: they use SrcAlpha.
void RunTable(ETable table, DWORD mode, const SPicture& src, const SPicture& dst, SPicture& out,
              ERegime regime, DWORD opacity) {
    // The depth comes from out alone, and it picks the entry for the whole call, so src and dst
    // have to be built with the same bpp.
    const DWORD bpp = out.bpp;
    switch (table) {
        case ETable::RectPlain:
        case ETable::RectAccelerated: {
            const RectArray& array = table == ETable::RectPlain ? PlainRectArray() : AcceleratedRectArray();
            array[mode]->entry[bpp](SoftBlendKit::Request(src, dst, out, regime, opacity));
            return;
        }
        case ETable::XformPlain:
        case ETable::XformAccelerated: {
            const XformArray& array =
                table == ETable::XformPlain ? PlainXformArray() : AcceleratedXformArray();
            SoftBlendXformRequest r;
            r.bytesPerPixel = bpp;
            r.sourceWidth = src.width;
            r.sourceHeight = src.height;
            // The source plane is dropped for NoAlpha only, so Full and SrcAlpha lead to the same
            // transformed request. Comparisons with the rectangle tables therefore have to leave
            // Full out.
            r.source = src.Image(regime != ERegime::NoAlpha);
            // The request is given a single pitch, that of out, and no separate one for the
            // destination. Callers must pass dst and out with the same width, depth and padding.
            r.destination = dst.pixels.data();
            r.output = out.pixels.data();
            r.outputPitch = out.pitch;
            r.opacity = opacity;
            std::copy(std::begin(SoftBlendKit::k565), std::end(SoftBlendKit::k565), r.masks);
            const RECT region{0, 0, static_cast<LONG>(out.width), static_cast<LONG>(out.height)};
            // Positions are 16.16 fixed point, so 0x8000 is half a pixel: sampling starts at the
            // centre of source pixel (0, 0). The default step advances one source pixel per output
            // pixel, which puts output x at x + 0.5 and rounds down to source x.
            array[mode]->entry[bpp](r, region, 0x8000, 0x8000, SoftBlendStep{});
            return;
        }
        case ETable::Fill: {
            SoftBlendFillRequest r;
            r.width = out.width;
            r.height = out.height;
            r.bytesPerPixel = bpp;
            // The output and destination planes are attached in the Full regime only. SrcAlpha
            // keeps just the coverage, and NoAlpha drops that as well.
            r.output = out.Target(regime == ERegime::Full);
            r.destination = dst.Image(regime == ERegime::Full);
            r.colour = FirstPixel(src);
            r.coverage = regime == ERegime::NoAlpha ? nullptr : src.alpha.data();
            r.coveragePitch = src.alphaPitch;
            r.opacity = opacity;
            std::copy(std::begin(SoftBlendKit::k565), std::end(SoftBlendKit::k565), r.masks);
            GetFillArray()[mode]->entry[bpp](r);
            return;
        }
    }
}

// The mode whose row a table uses for mode at bpp bytes per pixel.
DWORD RowOf(ETable table, DWORD mode, DWORD bpp) {
    // This is the expectation the table tests compare against, not a lookup in the tables
    // themselves. Modes listed together have no blending of their own and fall back to Normal. If
    // one of them gains its own row, its case must leave this list, or the pairwise check fails.
    switch (mode) {
        case kSoftLight:
        case kLinearLight:
        case kPinLight:
        case kColorDodge:
        case kColorBurn:
        case kUnnamed:
            return kNormal;
        // Fills have no separate Copy row; theirs gives what Normal gives.
        case kCopy:
            return table == ETable::Fill ? kNormal : kCopy;
        // The one answer that depends on depth: at 2 bytes VividLight shares the row of Lighten,
        // while at 3 and 4 bytes it has its own.
        case kVividLight:
            return bpp == 2 ? kLighten : kVividLight;
        default:
            return mode;
    }
}

// Holds both planes of one result, so that two modes count as equal only if their colour bytes and
// their alpha bytes agree.
struct SOutcome {
    std::vector<BYTE> pixels, alpha;
    bool operator==(const SOutcome&) const = default;
};

// Identifies rows by their effect instead of by pointer: the modes run on identical input, and
// their outcomes are then compared in pairs. This finds a mode wired to the wrong row as well as
// two modes that wrongly share one.
TEST(SoftBlendTablesTest, EveryModeReachesItsRowAtEverySize) {
    for (const ETable table : kTables) {
        for (DWORD bpp = 0; bpp <= 4; ++bpp) {
            SCOPED_TRACE(testing::Message() << Name(table) << ", " << bpp << " bytes");
            const SPicture src(6, 3, bpp, 1), dst(6, 3, bpp, 2), untouched(6, 3, bpp, 3);
            const SOutcome before{untouched.pixels, untouched.alpha};
            std::vector<SOutcome> outcomes;
            for (DWORD mode = 0; mode < kModeCount; ++mode) {
                // A fresh copy for each mode, so an outcome depends on that mode alone and not on
                // what an earlier one wrote.
                SPicture out = untouched;
                RunTable(table, mode, src, dst, out, ERegime::Full, 200);
                outcomes.push_back({out.pixels, out.alpha});
                // Below 2 bytes per pixel a single combination writes: Copy at 1 byte in the
                // rectangle and transformed tables. For a fill, Copy means Normal, which does
                // nothing at that depth.
                const bool copiesBytes = bpp == 1 && mode == kCopy && table != ETable::Fill;
                if (bpp >= 2 || copiesBytes) {
                    EXPECT_NE(outcomes.back(), before) << "mode " << mode << " left the output alone";
                } else {
                    EXPECT_EQ(outcomes.back(), before) << "mode " << mode << " wrote at " << bpp << " bytes";
                }
            }
            // With almost no mode writing below 2 bytes, the outcomes there coincide and say
            // nothing about rows.
            if (bpp < 2) continue;
            // Modes share an outcome exactly when they share a row.
            for (DWORD a = 0; a < kModeCount; ++a) {
                for (DWORD b = a + 1; b < kModeCount; ++b) {
                    // The equality is required in both directions. VividLight and Lighten, for
                    // example, must match at 2 bytes and must differ at 3 and 4. The input
                    // therefore has to be varied enough for different rows to give different
                    // bytes.
                    EXPECT_EQ(outcomes[a] == outcomes[b], RowOf(table, a, bpp) == RowOf(table, b, bpp))
                        << "modes " << a << " and " << b;
                }
            }
        }
    }
    // The rule table: four rows, nothing below 2 bytes.
    for (DWORD bpp = 0; bpp <= 4; ++bpp) {
        const SPicture src(6, 3, bpp, 1), dst(6, 3, bpp, 2), untouched(6, 3, bpp, 3);
        // A falling table, 255 for rule value 0 down to 0 for rule value 255, gives pixels with
        // different rule values different weights.
        BYTE weights[256];
        for (int i = 0; i < 256; ++i)
            weights[i] = static_cast<BYTE>(255 - i);
        std::vector<std::vector<BYTE>> outcomes;
        for (DWORD mode = 0; mode < kRuleModeCount; ++mode) {
            SPicture out = untouched;
            // The SrcAlpha regime is used because a rule entry reads its rule values from the
            // source's alpha plane and does nothing when that plane is absent.
            GetRuleArray()[mode]->entry[bpp](SoftBlendKit::Request(src, dst, out, ERegime::SrcAlpha, 256),
                                             weights);
            outcomes.push_back(out.pixels);
            EXPECT_EQ(out.pixels != untouched.pixels, bpp >= 2)
                << "rule mode " << mode << ", " << bpp << " bytes";
        }
        if (bpp < 2) continue;
        for (DWORD a = 0; a < kRuleModeCount; ++a) {
            for (DWORD b = a + 1; b < kRuleModeCount; ++b)
                EXPECT_NE(outcomes[a], outcomes[b]) << a << ", " << b;
        }
    }
}

// Compares addresses, since the accessors return references: the array in use must be the very
// object that the plain or accelerated accessor returns. One switch moves the rectangle and the
// transformed choice together.
TEST(SoftBlendTablesTest, TheArraysInUseStartPlainAndSwitchTogether) {
    // The choice outlives this test, so the destructor goes back to the plain arrays however the
    // body is left. The first two checks likewise count on no earlier code having left the
    // accelerated arrays selected.
    struct SRestore {
        ~SRestore() { UseAcceleratedArrays(false); }
    } restore;
    EXPECT_EQ(&RectArrayInUse(), &PlainRectArray());
    EXPECT_EQ(&XformArrayInUse(), &PlainXformArray());
    UseAcceleratedArrays(true);
    EXPECT_EQ(&RectArrayInUse(), &AcceleratedRectArray());
    EXPECT_EQ(&XformArrayInUse(), &AcceleratedXformArray());
    UseAcceleratedArrays(false);
    EXPECT_EQ(&RectArrayInUse(), &PlainRectArray());
    EXPECT_EQ(&XformArrayInUse(), &PlainXformArray());
}

TEST(SoftBlendTablesTest, EmptyRequestsWriteNothing) {
    for (const ETable table : {ETable::RectPlain, ETable::RectAccelerated, ETable::Fill}) {
        for (DWORD mode = 0; mode < kModeCount; ++mode) {
            for (DWORD bpp = 1; bpp <= 4; ++bpp) {
                // No rows (and no memory at all), or rows without pixels.
                SPicture none(5, 0, bpp, 3), tall(0, 4, bpp, 3);
                const SPicture tallBefore = tall;
                // Nothing is compared for this picture, as it has no bytes; the call passes by
                // returning without touching memory. For a fill, FirstPixel copes with the empty
                // buffer and gives colour 0.
                RunTable(table, mode, none, none, none, ERegime::Full, 128);
                // One picture serves as source, destination and output, so a byte changed through
                // any of the three shows up in the comparison with the copy.
                RunTable(table, mode, tall, tall, tall, ERegime::Full, 128);
                EXPECT_EQ(tall.pixels, tallBefore.pixels) << Name(table) << ", mode " << mode;
                EXPECT_EQ(tall.alpha, tallBefore.alpha) << Name(table) << ", mode " << mode;
            }
        }
    }
}

// Whether the table's entry for mode gives the plain rectangle's outcome (pixels only) in the
// regime: transformed entries copy only bytes 0 to 2 in their shortcuts, fills write their colour.
bool SharesThePlainOutcome(ETable table, DWORD mode, DWORD bpp, ERegime regime, DWORD opacity) {
    // True where an entry may copy instead of blend: for the Copy row, and for the Normal row with
    // no source plane at full opacity. The row is tested and not the mode, so SoftLight, which
    // falls back to Normal, is included.
    const bool shortcut = RowOf(table, mode, bpp) == kCopy || (RowOf(table, mode, bpp) == kNormal &&
                                                               regime == ERegime::NoAlpha && opacity >= 256);
    const bool accelerated = table == ETable::RectAccelerated || table == ETable::XformAccelerated;
    const DWORD row = RowOf(table, mode, bpp);
    // The accelerated Normal, Add and SignedAdd rows at 3 and 4 bytes are not held to the plain
    // result. This again goes by row, so the modes that fall back to Normal are left out with it.
    const bool ownAcceleratedForm =
        accelerated && bpp >= 3 && (row == kNormal || row == kAdd || row == kSignedAdd);
    if (ownAcceleratedForm) return false;
    // The fourth byte exists only at 4 bytes per pixel, so a shortcut at 2 or 3 bytes still
    // matches. The accelerated rectangle stays in because its Copy moves whole pixels as the plain
    // one does; a transformed Copy at 4 bytes gives false.
    return !(shortcut && bpp == 4 && table != ETable::RectAccelerated);
}

TEST(SoftBlendTablesTest, TransformedFillAndAcceleratedRowsMatchThePlainRectangleRows) {
    // Every row of each table, by mode number, gives the plain rectangle's pixels wherever their
    // forms agree; a fill with "Copy" gives Normal's.
    for (const ETable table :
         {ETable::RectAccelerated, ETable::XformPlain, ETable::XformAccelerated, ETable::Fill}) {
        for (DWORD mode = 0; mode < kModeCount; ++mode) {
            for (DWORD bpp = 2; bpp <= 4; ++bpp) {
                for (const ERegime regime : SoftBlendKit::kRegimes) {
                    const bool xform = table == ETable::XformPlain || table == ETable::XformAccelerated;
                    // RunTable sends the same transformed request for Full as for SrcAlpha,
                    // whereas the rectangle request for Full differs, so there is no counterpart
                    // to compare with.
                    if (xform && regime == ERegime::Full) continue;
                    for (const DWORD opacity : {77u, 256u}) {
                        if (!SharesThePlainOutcome(table, mode, bpp, regime, opacity)) continue;
                        SCOPED_TRACE(testing::Message()
                                     << Name(table) << ", mode " << mode << ", " << bpp << " bytes, "
                                     << SoftBlendKit::Name(regime) << ", opacity " << opacity);
                        SPicture src(5, 3, bpp, mode), dst(5, 3, bpp, mode + 1), out(5, 3, bpp, mode + 2);
                        // Only colour bytes are overwritten. The alpha plane of src stays as it
                        // was, and serves the rectangle as source alpha and the fill as coverage,
                        // so both calls weigh a pixel alike.
                        if (table == ETable::Fill) {
                            // A rectangle whose every source pixel is the fill colour.
                            for (DWORD y = 0; y < 3; ++y) {
                                for (DWORD x = 0; x < 5; ++x)
                                    std::copy_n(src.pixels.data(), bpp, src.At(x, y));
                            }
                        }
                        // Both runs must start from the same output contents, so that bytes
                        // neither of them writes, row padding included, compare equal.
                        SPicture expected = out;
                        const DWORD plainMode = table == ETable::Fill && mode == kCopy ? kNormal : mode;
                        RunTable(ETable::RectPlain, plainMode, src, dst, expected, regime, opacity);
                        RunTable(table, mode, src, dst, out, regime, opacity);
                        EXPECT_EQ(out.pixels, expected.pixels);
                        // A transformed request carries no output alpha plane, so it cannot
                        // reproduce what a rectangle entry does to one.
                        if (!xform) {
                            EXPECT_EQ(out.alpha, expected.alpha);
                        }
                    }
                }
            }
        }
    }
}

TEST(SoftBlendRequestsTest, ShortcutsCopyWhatTheyPromise) {
    const SPicture src(4, 2, 4, 1);
    const SPicture dst(4, 2, 4, 2);
    // Normal without a source plane at opacity 256 copies whole pixels and touches no alpha byte.
    {
        SPicture out(4, 2, 4, 3);
        const SPicture before = out;
        SoftBlendRequest r = SoftBlendKit::Request(src, dst, out, ERegime::NoAlpha, 256);
        // Attached by hand because the NoAlpha request is meant to lack planes. With the output
        // and destination planes present and only the source plane missing, the alpha check below
        // can notice a write.
        r.output.alpha = out.alpha.data();
        r.destination.alpha = dst.alpha.data();
        for (const RectArray* array : {&PlainRectArray(), &AcceleratedRectArray()}) {
            (*array)[kNormal]->entry[4](r);
            // 16 is the width of a row in bytes, 4 pixels of 4 bytes; the padding behind it is not
            // compared.
            for (DWORD y = 0; y < 2; ++y)
                EXPECT_TRUE(std::equal(src.pixels.begin() + y * src.pitch,
                                       src.pixels.begin() + y * src.pitch + 16, out.At(0, y)));
            EXPECT_EQ(out.alpha, before.alpha);
        }
    }
    // Copy never reads the destination; it copies the alpha rows only with both planes given.
    for (const bool outputPlane : {false, true}) {
        SPicture out(4, 2, 4, 3);
        const SPicture before = out;
        // An opacity of 13 would nearly hide the source in a blend, so finding exact source bytes
        // afterwards shows that Copy ignores opacity.
        SoftBlendRequest r = SoftBlendKit::Request(src, dst, out, ERegime::SrcAlpha, 13);
        // With the destination emptied, the expected output can come from the source alone.
        r.destination = {};
        if (outputPlane) r.output.alpha = out.alpha.data();
        PlainRectArray()[kCopy]->entry[4](r);
        for (DWORD y = 0; y < 2; ++y) {
            EXPECT_TRUE(std::equal(src.pixels.begin() + y * src.pitch,
                                   src.pixels.begin() + y * src.pitch + 16, out.At(0, y)));
            // When the output plane is missing from the request, the picture's own alpha bytes
            // must still hold their earlier values.
            const BYTE* expectedAlpha =
                outputPlane ? &src.alpha[y * src.alphaPitch] : &before.alpha[y * before.alphaPitch];
            EXPECT_TRUE(std::equal(expectedAlpha, expectedAlpha + 4, out.AlphaAt(0, y)))
                << "with plane " << outputPlane;
        }
    }
    // A transformed Copy, and Normal at opacity 256 without a source plane, keep the fourth byte.
    for (const DWORD mode : {kCopy, kNormal}) {
        for (const ETable table : {ETable::XformPlain, ETable::XformAccelerated}) {
            SPicture out(4, 2, 4, 3);
            const SPicture before = out;
            RunTable(table, mode, src, dst, out, ERegime::NoAlpha, 256);
            for (DWORD y = 0; y < 2; ++y) {
                for (DWORD x = 0; x < 4; ++x) {
                    const BYTE* s = src.pixels.data() + y * src.pitch + x * 4;
                    EXPECT_TRUE(std::equal(s, s + 3, out.At(x, y)));
                    EXPECT_EQ(out.At(x, y)[3], before.pixels[y * before.pitch + x * 4 + 3]);
                }
            }
        }
    }
    // A fill with Normal at opacity 256 without coverage writes the colour: the whole 16-bit value,
    // or bytes 0 to 2.
    for (const DWORD bpp : {2u, 3u, 4u}) {
        SPicture out(3, 2, bpp, 4);
        const SPicture before = out;
        SoftBlendFillRequest r;
        r.width = 3;
        r.height = 2;
        r.bytesPerPixel = bpp;
        r.output = out.Target(true);
        r.destination = dst.Image(true);
        // Four different bytes, lowest first F1, DE, BC, 9A, show which of them arrive. A 2-byte
        // pixel takes F1 DE, a 3-byte pixel F1 DE BC, and a 4-byte pixel the same three, leaving
        // 9A out.
        r.colour = 0x9ABCDEF1;
        r.opacity = 256;
        GetFillArray()[kNormal]->entry[bpp](r);
        for (DWORD y = 0; y < 2; ++y) {
            for (DWORD x = 0; x < 3; ++x) {
                const BYTE* o = out.At(x, y);
                // Only the first bpp entries are compared. The last one is read from the output
                // itself and so matches trivially, which is why the fourth byte gets its own check
                // against the earlier picture.
                const BYTE expected[4] = {0xF1, 0xDE, static_cast<BYTE>(bpp == 2 ? o[2] : 0xBC), o[3]};
                EXPECT_TRUE(std::equal(o, o + bpp, expected)) << bpp << " bytes";
                if (bpp == 4) {
                    EXPECT_EQ(o[3], before.pixels[y * before.pitch + x * 4 + 3]);
                }
            }
        }
        EXPECT_EQ(out.alpha, before.alpha);
    }
}

TEST(SoftBlendRequestsTest, OpacityAboveFullCountsAsFull) {
    const SPicture src(5, 2, 3, 1), dst(5, 2, 3, 2);
    for (const DWORD mode : {kAdd, kNormal, kDissolve, kMultiply}) {
        for (const ERegime regime : SoftBlendKit::kRegimes) {
            // The second picture is initialised from the first before either is used, so the two
            // runs differ in opacity alone.
            SPicture full(5, 2, 3, 3), over = full;
            RunTable(ETable::RectPlain, mode, src, dst, full, regime, 256);
            RunTable(ETable::RectPlain, mode, src, dst, over, regime, 100000);
            EXPECT_EQ(over.pixels, full.pixels) << mode;
        }
    }
}

// Walks small mappings whose sampled positions can be listed by hand. In each case a lambda gives
// the expected source pixel, and the plain and accelerated Copy entries must both agree with it.
TEST(SoftBlendRequestsTest, TransformedSamplesTheNearestSourcePixelInsideTheSource) {
    // 1-byte Copy: the output shows which source pixel each output pixel took; 0 marks none.
    constexpr DWORD kSrcW = 4, kSrcH = 3;
    // Unpadded, so the buffer index is y * 4 + x and the values run from 1 to 12. Zero never
    // occurs in the source and can stand for an unsampled pixel.
    SPicture src(kSrcW, kSrcH, 1, 0, 0);
    for (DWORD i = 0; i < src.pixels.size(); ++i)
        src.pixels[i] = static_cast<BYTE>(i + 1);
    struct SCase {
        const char* what;
        RECT region;
        // The source position of the region's top-left pixel in 16.16 fixed point. In step, the
        // first value moves u per output column and the last moves v per output row.
        LONGLONG u, v;
        SoftBlendStep step;
        // Source (x, y) for output (x, y), or (-1, -1) for none.
        POINT (*sample)(LONG x, LONG y);
    };
    const SCase cases[] = {
        {"one to one",
         {0, 0, 6, 4},
         0x8000,
         0x8000,
         {},
         [](LONG x, LONG y) {
             // The output is 6 by 4 and the source 4 by 3, so columns 4 and 5 and row 3 map
             // outside and must stay 0.
             return POINT{x, y};
         }},
        {"half a pixel left: -0.5 lies outside",
         {0, 0, 6, 4},
         -0x8000,
         0x8000,
         {},
         [](LONG x, LONG y) {
             // Output column 0 sits at -0.5 and rounds down to -1; column 1 sits at 0.5 and takes
             // source column 0.
             return POINT{x - 1, y};
         }},
        {"just below 0",
         {0, 0, 6, 4},
         -1,
         0,
         {},
         [](LONG x, LONG y) {
             // -1 is the smallest step below zero. Rounding towards zero would turn it into source
             // column 0, so this case demands rounding down. Column 1 lands on 0xFFFF, still
             // inside source column 0.
             return POINT{x - 1, y};
         }},
        {"twice the size",
         {0, 0, 6, 4},
         0,
         0,
         {0x8000, 0, 0, 0x8000},
         [](LONG x, LONG y) {
             // Half a source pixel per output pixel: column 5 is at 2.5 and takes source column 2,
             // and row 3 is at 1.5 and takes row 1.
             return POINT{x / 2, y / 2};
         }},
        {"mirrored",
         {0, 0, 6, 4},
         3 * 0x10000 + 0x8000,
         0,
         {-0x10000, 0, 0, 0x10000},
         [](LONG x, LONG y) {
             // Starts at 3.5 and goes back by one per column: column 3 is at 0.5 and takes source
             // column 0, while column 4 is at -0.5 and takes nothing.
             return POINT{3 - x, y};
         }},
        {"turned a quarter",
         {0, 0, 6, 4},
         0,
         0,
         {0, 0x10000, 0x10000, 0},
         [](LONG x, LONG y) {
             // Output columns run along source rows, so columns 3 to 5 find no row in a source of
             // height 3, while all four output rows find a column.
             return POINT{y, x};
         }},
        {"a region inside the output",
         {2, 1, 5, 3},
         0,
         0,
         {},
         [](LONG x, LONG y) {
             // The walk starts at the region's corner and not at the output's, so output (2, 1)
             // takes source (0, 0). The -9 pair marks pixels outside the region, which must keep
             // their initial 0.
             return x >= 2 && x < 5 && y >= 1 && y < 3 ? POINT{x - 2, y - 1} : POINT{-9, -9};
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const XformArray* array : {&PlainXformArray(), &AcceleratedXformArray()}) {
            // The destination is filled with 0xEE, a value the source does not contain, so a byte
            // taken from it by mistake would fail the comparison.
            std::vector<BYTE> out(6 * 4, 0), dst(6 * 4, 0xEE);
            SoftBlendXformRequest r;
            r.bytesPerPixel = 1;
            r.sourceWidth = kSrcW;
            r.sourceHeight = kSrcH;
            r.source = src.Image(true);
            r.destination = dst.data();
            r.output = out.data();
            r.outputPitch = 6;
            (*array)[kCopy]->entry[1](r, c.region, c.u, c.v, c.step);
            for (LONG y = 0; y < 4; ++y) {
                for (LONG x = 0; x < 6; ++x) {
                    const POINT p = c.sample(x, y);
                    // The sizes are converted to LONG because comparing a negative position with
                    // an unsigned size would turn it into a huge number.
                    const bool inside = p.x >= 0 && p.x < LONG{kSrcW} && p.y >= 0 && p.y < LONG{kSrcH};
                    EXPECT_EQ(out[y * 6 + x], inside ? src.pixels[p.y * kSrcW + p.x] : 0) << x << ", " << y;
                }
            }
        }
    }
}

// Blends a single pixel per case, so that the expected colour can be followed by hand from the
// weight, the opacity and the two input colours.
TEST(SoftBlendRequestsTest, RuleWeightsEachPixelByItsTableEntry) {
    struct SCase {
        DWORD mode;
        DWORD bpp;
        DWORD opacity;
        BYTE weight;
        DWORD src, dst, expected;
    };
    // The factor is weight times opacity, used in 256ths after a shift by 8: 255 x 256 = 65280
    // counts as the source, and 1 x 255 = 255 shifts to 0 and leaves the destination. For the
    // 2-byte Add, the lowest channel is 1 + ((31 x 128) >> 8) = 16, the 0x10 at the end of 0x4210.
    const SCase cases[] = {
        {kNormal, 3, 256, 255, 0x102030, 0x405060, 0x102030},  // 65280: the source
        {kNormal, 3, 255, 1, 0x102030, 0x405060, 0x405060},    // 255: the destination
        {kNormal, 3, 256, 0, 0x102030, 0x405060, 0x405060},
        {kNormal, 3, 256, 128, 0xC8C8C8, 0x646464, 0x969696},        // 200 + ((-100 x 128) >> 8)
        {kAdd, 3, 256, 128, 0xC8C8C8, 0x646464, 0xC8C8C8},           // 100 + 100
        {kAdd, 3, 256, 255, 0xFFFFFF, 0x646464, 0xFFFFFF},           // saturates
        {kMultiply, 3, 256, 128, 0xC8C8C8, 0x646464, 0x595959},      // 78 + ((22 x 128) >> 8)
        {kScreen, 3, 256, 128, 0xC8C8C8, 0x646464, 0xA1A1A1},        // 222 + ((-122 x 128) >> 8)
        {kNormal, 4, 256, 128, 0x11C8C8C8, 0x22646464, 0x33969696},  // the output's fourth byte stays
        {kNormal, 2, 256, 128, 0x7FFF, 0x0000, 0x420F},  // S + ... on the whole source value, masked
        {kNormal, 2, 256, 255, 0xFFFF, 0x0000, 0xFFFF},  // the whole source value
        {kAdd, 2, 256, 128, 0x7FFF, 0x0421, 0x4210},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << ", " << c.bpp << " bytes, weight " << int{c.weight});
        BYTE src[4], dst[4], out[4] = {0, 0, 0, 0x33};
        for (int i = 0; i < 4; ++i) {
            src[i] = static_cast<BYTE>(c.src >> (8 * i));
            dst[i] = static_cast<BYTE>(c.dst >> (8 * i));
        }
        BYTE rule = 7;
        BYTE weights[256] = {};
        // Only the entry for the pixel's rule value is non-zero. Reading another entry would give
        // weight 0, which the cases with a visible source share would reveal.
        weights[7] = c.weight;
        SoftBlendRequest r;
        r.width = r.height = 1;
        r.bytesPerPixel = c.bpp;
        r.source = {src, 4, &rule, 1};
        r.destination = {dst, 4, nullptr, 0};
        r.output = {out, 4, nullptr, 0};
        r.opacity = c.opacity;
        std::copy(std::begin(SoftBlendKit::k555), std::end(SoftBlendKit::k555), r.masks);
        GetRuleArray()[c.mode]->entry[c.bpp](r, weights);
        // Keeps just the bytes that belong to the pixel. At 2 and 3 bytes this removes the 0x33 in
        // the fourth byte, while at 4 bytes it stays in and must be unchanged.
        const DWORD mask = c.bpp == 2 ? 0xFFFF : c.bpp == 3 ? 0xFFFFFF : 0xFFFFFFFF;
        EXPECT_EQ(static_cast<DWORD>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24) & mask, c.expected);
        // Without a rule plane or a table nothing happens.
        const BYTE kept[4] = {out[0], out[1], out[2], out[3]};
        // The plane and the table are taken away one at a time, with the other present, so each
        // absence is tested by itself.
        r.source.alpha = nullptr;
        GetRuleArray()[c.mode]->entry[c.bpp](r, weights);
        r.source.alpha = &rule;
        GetRuleArray()[c.mode]->entry[c.bpp](r, nullptr);
        EXPECT_TRUE(std::equal(kept, kept + 4, out));
    }
}

// ---- Requests over clipped rectangles, under the sanitizers ----

// Pictures without padding, so that a byte past either end is outside the allocation.
struct SEdgeScene {
    // The source is smaller than the destination in both directions, so a rectangle that fits the
    // destination may still have to be cut to the source.
    static constexpr LONG kW = 12, kH = 7, kSrcW = 9, kSrcH = 5;
    SPicture src, dst, out;
    explicit SEdgeScene(DWORD bpp)
        : src(kSrcW, kSrcH, bpp, 11, 0), dst(kW, kH, bpp, 12, 0), out(kW, kH, bpp, 13, 0) {}
};

// Every byte of out outside rect equals before's.
void ExpectOnlyInside(const SPicture& out, const SPicture& before, const RECT& rect) {
    // Coordinates are signed here to match RECT, and the right and bottom edges count as outside.
    // A failed ASSERT ends this helper only; the calling test carries on with its next case.
    for (LONG y = 0; y < static_cast<LONG>(out.height); ++y) {
        for (LONG x = 0; x < static_cast<LONG>(out.width); ++x) {
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) continue;
            const std::size_t at = y * out.pitch + x * out.bpp;
            ASSERT_TRUE(std::equal(&out.pixels[at], &out.pixels[at] + out.bpp, &before.pixels[at]))
                << x << ", " << y;
            ASSERT_EQ(out.alpha[y * out.alphaPitch + x], before.alpha[y * before.alphaPitch + x])
                << x << ", " << y;
        }
    }
}

// Clips a wanted rectangle against the destination and then the source, builds requests that point
// straight at the clipped corner, and runs the plain, accelerated, fill and rule entries on them.
// Only the surroundings are checked, not the blended values.
TEST(SoftBlendRequestsTest, StayInsideTheirClippedRectangles) {
    using S = SEdgeScene;
    struct SCase {
        RECT wanted;  // in the destination
        POINT from;   // the source position of its top-left pixel
    };
    const SCase cases[] = {
        {{2, 1, 8, 5}, {1, 0}},   {{-3, 2, 4, 6}, {0, 0}},  {{5, -2, 10, 3}, {2, 0}},
        {{8, 2, 15, 6}, {0, 0}},  {{0, 4, 12, 11}, {3, 1}}, {{-5, -5, 20, 20}, {-2, -1}},
        {{11, 6, 12, 7}, {8, 4}}, {{0, 0, 1, 1}, {0, 0}},   {{4, 2, 9, 6}, {6, 2}},
        {{0, 0, 12, 7}, {0, 0}},  {{20, 3, 25, 5}, {0, 0}}, {{3, 3, 3, 6}, {0, 0}},
    };
    BYTE weights[256];
    for (int i = 0; i < 256; ++i)
        weights[i] = static_cast<BYTE>(i * 7);
    for (const SCase& c : cases) {
        RECT target = c.wanted, cut;
        // ClipRectTo shrinks the rectangle in place, reports in cut how far each edge moved, and
        // returns false when nothing is left, as for the rectangle starting at column 20 or the
        // one of zero width.
        if (!ClipRectTo(&cut, RECT{0, 0, S::kW, S::kH}, target)) continue;
        // Edge movements are signed, so adding them shrinks the source rectangle equally. For {8,
        // 2, 15, 6} from (0, 0), the right edge moves by -3, and the source becomes {0, 0, 4, 4},
        // as wide as the target's remaining 4 columns.
        RECT source{c.from.x + cut.left, c.from.y + cut.top,
                    c.from.x + (c.wanted.right - c.wanted.left) + cut.right,
                    c.from.y + (c.wanted.bottom - c.wanted.top) + cut.bottom};
        if (!ClipRectTo(&cut, RECT{0, 0, S::kSrcW, S::kSrcH}, source)) continue;
        // The cut made by the source goes back to the target, keeping both the same size. {4, 2,
        // 9, 6} from (6, 2) asks for source {6, 2, 11, 6}, loses 2 columns and 1 row, and leaves
        // target {4, 2, 7, 5}.
        target = {target.left + cut.left, target.top + cut.top, target.right + cut.right,
                  target.bottom + cut.bottom};
        for (DWORD bpp = 1; bpp <= 4; ++bpp) {
            SCOPED_TRACE(testing::Message()
                         << "target " << target.left << ", " << target.top << ", " << target.right << ", "
                         << target.bottom << "; " << bpp << " bytes");
            S scene(bpp);
            SoftBlendRequest r;
            r.width = static_cast<DWORD>(target.right - target.left);
            r.height = static_cast<DWORD>(target.bottom - target.top);
            r.bytesPerPixel = bpp;
            // The pointers name the first pixel of the clipped rectangle, while the pitches remain
            // those of the whole picture, so that stepping down a row lands in the same column.
            r.source = {scene.src.At(source.left, source.top), scene.src.pitch,
                        scene.src.AlphaAt(source.left, source.top), scene.src.alphaPitch};
            r.destination = {scene.dst.At(target.left, target.top), scene.dst.pitch,
                             scene.dst.AlphaAt(target.left, target.top), scene.dst.alphaPitch};
            r.output = {scene.out.At(target.left, target.top), scene.out.pitch,
                        scene.out.AlphaAt(target.left, target.top), scene.out.alphaPitch};
            r.opacity = 180;
            std::copy(std::begin(SoftBlendKit::k565), std::end(SoftBlendKit::k565), r.masks);
            SoftBlendFillRequest fill;
            fill.width = r.width;
            fill.height = r.height;
            fill.bytesPerPixel = bpp;
            fill.output = r.output;
            fill.destination = r.destination;
            fill.colour = 0x80402010;
            fill.coverage = r.source.alpha;
            fill.coveragePitch = r.source.alphaPitch;
            fill.opacity = 180;
            std::copy(std::begin(SoftBlendKit::k565), std::end(SoftBlendKit::k565), fill.masks);
            // Taken once for all the calls below, whose writes pile up inside the target. That
            // does no harm, because only bytes outside it are compared.
            const SPicture before = scene.out;
            // Each regime, dropping planes from the full request.
            for (int regime = 0; regime < 3; ++regime) {
                SoftBlendRequest rr = r;
                SoftBlendFillRequest ff = fill;
                // Regime 0 keeps all planes, 1 drops the output's, and 2 drops the source's or the
                // coverage too. Working on copies leaves the full request intact for the next
                // regime and for the rule entries, which need the source plane.
                if (regime >= 1) rr.output.alpha = ff.output.alpha = nullptr;
                if (regime == 2) rr.source.alpha = ff.coverage = nullptr;
                for (DWORD mode = 0; mode < kModeCount; ++mode) {
                    PlainRectArray()[mode]->entry[bpp](rr);
                    AcceleratedRectArray()[mode]->entry[bpp](rr);
                    GetFillArray()[mode]->entry[bpp](ff);
                }
            }
            for (DWORD mode = 0; mode < kRuleModeCount; ++mode)
                GetRuleArray()[mode]->entry[bpp](r, weights);
            ExpectOnlyInside(scene.out, before, target);
        }
    }
}

TEST(SoftBlendRequestsTest, TransformedWalksStayInsideTheRegionAndTheSource) {
    using S = SEdgeScene;
    const RECT regions[] = {{-4, -2, 20, 11}, {3, 2, 9, 6}, {11, 0, 15, 7}, {0, 6, 12, 9}, {5, 5, 5, 7}};
    struct SMapping {
        LONGLONG u, v;
        SoftBlendStep step;
    };
    // Steps are in 16.16: 0xDDB3 is about 0.866 and 0x8000 is 0.5, the cosine and sine of 30
    // degrees. The upside-down walk begins at (8, 4), the last pixel of the 9 by 5 source, and
    // goes backwards. With the huge steps, two columns already exceed 32 bits, so positions must
    // be added up in 64.
    const SMapping mappings[] = {
        {0, 0, {}},
        {-0x8000, -0x8000, {}},                                    // starts just outside
        {0, 0, {0x5555, 0, 0, 0x5555}},                            // three times the size
        {0x10000, 0, {0x28000, 0, 0, 0x28000}},                    // two and a half times smaller
        {4 << 16, -(2 << 16), {0xDDB3, -0x8000, 0x8000, 0xDDB3}},  // turned by 30 degrees
        {8 << 16, 4 << 16, {-0x10000, 0, 0, -0x10000}},            // upside down
        {0, 0, {0x7FFFFFFF, INT32_MIN, INT32_MIN, 0x7FFFFFFF}},    // huge steps
    };
    for (const RECT& wanted : regions) {
        RECT region = wanted;
        // Clips to the output only, in place, and passes no rectangle for the cut because the
        // start position is not adjusted. Staying inside the source is left to the entries, as
        // several mappings leave it on purpose.
        if (!ClipRectTo(nullptr, RECT{0, 0, S::kW, S::kH}, region)) continue;
        for (DWORD bpp = 1; bpp <= 4; ++bpp) {
            S scene(bpp);
            const SPicture before = scene.out;
            for (const SMapping& m : mappings) {
                for (const bool alpha : {true, false}) {
                    SoftBlendXformRequest r;
                    r.bytesPerPixel = bpp;
                    r.sourceWidth = S::kSrcW;
                    r.sourceHeight = S::kSrcH;
                    r.source = scene.src.Image(alpha);
                    // Unlike the rectangle requests, these pointers name the start of the whole
                    // pictures, and the entry finds the region's pixels itself from the
                    // coordinates passed along.
                    r.destination = scene.dst.pixels.data();
                    r.output = scene.out.pixels.data();
                    r.outputPitch = scene.out.pitch;
                    r.opacity = 200;
                    std::copy(std::begin(SoftBlendKit::k565), std::end(SoftBlendKit::k565), r.masks);
                    for (DWORD mode = 0; mode < kModeCount; ++mode) {
                        PlainXformArray()[mode]->entry[bpp](r, region, m.u, m.v, m.step);
                        AcceleratedXformArray()[mode]->entry[bpp](r, region, m.u, m.v, m.step);
                    }
                }
            }
            SCOPED_TRACE(testing::Message()
                         << "region " << region.left << ", " << region.top << ", " << region.right << ", "
                         << region.bottom << "; " << bpp << " bytes");
            ExpectOnlyInside(scene.out, before, region);
        }
    }
}

}  // namespace
