/*
 * Tests a batch that turns sprites into six vertices per quad and later draws them together. Much
 * of it runs without a device, because the queued vertices can be read back and compared with
 * worked coordinates. Number and frame layout are checked the same way, and the drawing tests then
 * compare real pixels. Order matters throughout: Create comes before queuing, and the texture and
 * blend mode are set before a quad is added, since its coordinates and colour are worked out at
 * that moment. With auto-clear on, a successful draw empties the batch and forgets its texture.
 */
#include "Common/DirectGraphics/DrawSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::BlendedColor;
using TestSupport::CGfxTestGraphics;
using TestSupport::CTestFrame;
using TestSupport::RgbNear;

// One expected corner: its place on the screen and its texture coordinates.
struct SCorner {
    float x, y, u, v;
};

// The six vertices of quad i against the corners top-left, top-right, bottom-left, top-right,
// bottom-right, bottom-left.
void ExpectQuad(const CGsSprite& sprite, UINT quad, const SCorner (&corners)[4], float tolerance = 0.0f) {
    // Quads lie one after another with six vertices each, so quad 2 begins at vertex 12.
    const SSpriteVertex* v = sprite.GetVertices() + static_cast<size_t>(quad) * 6;
    // Indexes into the corners, which are given as top-left, top-right, bottom-left, bottom-right.
    // The two triangles share the edge between corners 1 and 2.
    const int order[6] = {0, 1, 2, 1, 3, 2};
    for (int i = 0; i < 6; ++i) {
        const SCorner& c = corners[order[i]];
        // The tolerance applies to positions only. Its default of 0 demands exact equality, which
        // holds for whole pixels less a half; turned or scaled quads need a little room.
        EXPECT_NEAR(v[i].x, c.x, tolerance) << "vertex " << i;
        EXPECT_NEAR(v[i].y, c.y, tolerance) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].u, c.u) << "vertex " << i;
        EXPECT_FLOAT_EQ(v[i].v, c.v) << "vertex " << i;
        // The positions are already in screen space, so depth is 0 and rhw is 1, which means no
        // perspective division.
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].diffuse, v[0].diffuse);
    }
}

TEST(SpriteQuadsTest, CornersAreWholePixelsShiftedByHalfAPixel) {
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(4), S_OK);
    const RECT source{0, 0, 64, 32};
    // Without a texture the source coordinates are stored as they are.
    ASSERT_EQ(sprite.Add(10, 20, &source, 255), S_OK);
    // The right edge is 10 + 64 - 0.5 = 73.5 and the bottom is 20 + 32 - 0.5 = 51.5. In Direct3D 9
    // the half pixel lines texels up with pixel centres.
    ExpectQuad(sprite, 0,
               {{9.5f, 19.5f, 0, 0}, {73.5f, 19.5f, 64, 0}, {9.5f, 51.5f, 0, 32}, {73.5f, 51.5f, 64, 32}});
    EXPECT_EQ(sprite.GetVertices()[0].diffuse, 0xFFFFFFFFu);

    // A stretched rectangle; the colour is a COLORREF and the alpha is clamped.
    const RECT part{4, 8, 12, 10};
    ASSERT_EQ(sprite.AddRect(10, 20, 100, 50, &part, RGB(0x12, 0x34, 0x56), 300), S_OK);
    ExpectQuad(sprite, 1,
               {{9.5f, 19.5f, 4, 8}, {109.5f, 19.5f, 12, 8}, {9.5f, 69.5f, 4, 10}, {109.5f, 69.5f, 12, 10}});
    EXPECT_EQ(sprite.GetVertices()[6].diffuse, 0xFF123456u);

    // Fractional origins are taken to whole pixels before the shift.
    ASSERT_EQ(sprite.AddTransformed(10, 20, &source, 0.4f, -0.4f, 1, 1, 0, RGB(255, 255, 255), 128), S_OK);
    // The left edge is floor(10 - 0.4) - 0.5 = 8.5. The negative origin moves the top to 20.4,
    // which floors to 20 and gives 19.5.
    ExpectQuad(sprite, 2,
               {{8.5f, 19.5f, 0, 0}, {72.5f, 19.5f, 64, 0}, {8.5f, 51.5f, 0, 32}, {72.5f, 51.5f, 64, 32}},
               1e-4f);
    EXPECT_EQ(sprite.GetVertices()[12].diffuse, 0x80FFFFFFu);
    EXPECT_EQ(sprite.GetCount(), 3u);
}

TEST(SpriteQuadsTest, ScaleAndRotationTurnAboutTheOriginPoint) {
    // The table keeps the texture coordinates in corner order even where the positions swap sides.
    // That is what makes a negative scale show the image mirrored rather than moved.
    struct SCase {
        const char* name;
        float originX, originY, scaleX, scaleY, angle;
        SCorner corners[4];
    };
    // A 20x10 source queued at (100, 50); the origin point lands on (99.5, 49.5).
    const SCase cases[] = {
        {"mirrored",
         0,
         0,
         -1,
         1,
         0,
         {{99.5f, 49.5f, 0, 0}, {79.5f, 49.5f, 20, 0}, {99.5f, 59.5f, 0, 10}, {79.5f, 59.5f, 20, 10}}},
        {"flipped",
         0,
         0,
         1,
         -1,
         0,
         {{99.5f, 49.5f, 0, 0}, {119.5f, 49.5f, 20, 0}, {99.5f, 39.5f, 0, 10}, {119.5f, 39.5f, 20, 10}}},
        {"doubled about its centre",
         10,
         5,
         2,
         2,
         0,
         {{79.5f, 39.5f, 0, 0}, {119.5f, 39.5f, 20, 0}, {79.5f, 59.5f, 0, 10}, {119.5f, 59.5f, 20, 10}}},
        {"quarter turn",
         10,
         5,
         1,
         1,
         std::numbers::pi_v<float> / 2,
         {{104.5f, 39.5f, 0, 0}, {104.5f, 59.5f, 20, 0}, {94.5f, 39.5f, 0, 10}, {94.5f, 59.5f, 20, 10}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGsSprite sprite;
        ASSERT_EQ(sprite.Create(1), S_OK);
        const RECT source{0, 0, 20, 10};
        // For the quarter turn, the top-left corner lies at (-10, -5) from the origin point.
        // Turning it gives (5, -10), so it ends at (104.5, 39.5): with y pointing down, a positive
        // angle turns clockwise.
        ASSERT_EQ(sprite.AddTransformed(100, 50, &source, c.originX, c.originY, c.scaleX, c.scaleY, c.angle,
                                        RGB(255, 255, 255), 255),
                  S_OK);
        // The cosine of a quarter turn is not exactly 0 in float, hence the tolerance.
        ExpectQuad(sprite, 0, c.corners, 1e-4f);
    }
}

TEST(SpriteQuadsTest, NearZeroScalesQueueNothing) {
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(4), S_OK);
    const RECT source{0, 0, 8, 8};
    const auto add = [&](float sx, float sy) {
        return sprite.AddTransformed(0, 0, &source, 0, 0, sx, sy, 0, RGB(255, 255, 255), 255);
    };
    EXPECT_EQ(add(0.00005f, 1), S_FALSE);
    // One axis near zero is enough to skip the quad, and the sign does not matter. The answer is
    // S_FALSE, which still passes SUCCEEDED, so a caller has to compare the value to notice it.
    EXPECT_EQ(add(1, -0.00005f), S_FALSE);
    EXPECT_EQ(add(0, 0), S_FALSE);
    EXPECT_EQ(sprite.GetCount(), 0u);
    // The limit itself, 0.0001, still counts as a usable scale in either direction.
    EXPECT_EQ(add(0.0001f, -0.0001f), S_OK);
    EXPECT_EQ(sprite.GetCount(), 1u);
    EXPECT_TRUE(IsNonZeroScale(-0.0001f));
    EXPECT_FALSE(IsNonZeroScale(0.0000999f));
}

TEST(SpriteQuadsTest, ATextureScalesTheCoordinatesAndStandsForAMissingSource) {
    // The texture is 128 texels wide and high. With a texture set before queuing, coordinates
    // become fractions of it: 64 / 128 = 0.5 and 32 / 128 = 0.25.
    TestSupport::SSpriteOverTexture kit(2, 128);
    ASSERT_NE(kit.texture, nullptr);
    const RECT source{0, 0, 64, 32};
    ASSERT_EQ(kit.sprite.Add(10, 20, &source, 255), S_OK);
    ExpectQuad(
        kit.sprite, 0,
        {{9.5f, 19.5f, 0, 0}, {73.5f, 19.5f, 0.5f, 0}, {9.5f, 51.5f, 0, 0.25f}, {73.5f, 51.5f, 0.5f, 0.25f}});
    // A null source takes the whole texture, which also sets the size of the quad: its right edge
    // is 128 - 0.5 = 127.5.
    ASSERT_EQ(kit.sprite.Add(0, 0, nullptr, 255), S_OK);
    ExpectQuad(kit.sprite, 1,
               {{-0.5f, -0.5f, 0, 0}, {127.5f, -0.5f, 1, 0}, {-0.5f, 127.5f, 0, 1}, {127.5f, 127.5f, 1, 1}});
}

TEST(SpriteBatchTest, HoldsItsCapacityAndRefusesTheNextQuad) {
    TestSupport::LogCapture log;
    CGsSprite sprite;
    // 1000 is the largest capacity accepted; 1001 is refused below.
    ASSERT_EQ(sprite.Create(1000), S_OK);
    const RECT source{0, 0, 8, 8};
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(sprite.Add(i, 0, &source, 255), S_OK) << i;
    EXPECT_EQ(sprite.AddTransformed(0, 0, &source, 0, 0, 1, 1, 0, 0, 255), E_SPRITE_FULL);
    // AddRect reports a full batch as E_FAIL, unlike the other two, so a caller cannot test for
    // E_SPRITE_FULL alone.
    EXPECT_EQ(sprite.AddRect(0, 0, 8, 8, &source, 0, 255), E_FAIL);
    EXPECT_EQ(sprite.Add(0, 0, &source, 255), E_SPRITE_FULL);
    EXPECT_TRUE(log.HasRecord("error : hr=0x80070103"));
    EXPECT_EQ(sprite.GetCount(), 1000u);
    // Quad 999 was queued at x 999, so its left edge is 998.5.
    EXPECT_EQ(sprite.GetVertices()[999 * 6].x, 998.5f);  // the last one queued is untouched

    // Capacities out of range are refused and change nothing.
    EXPECT_EQ(sprite.Create(1001), E_INVALIDARG);
    EXPECT_EQ(sprite.Create(0), E_INVALIDARG);
    EXPECT_EQ(sprite.GetCapacity(), 1000u);
    EXPECT_EQ(sprite.GetCount(), 1000u);

    ASSERT_EQ(sprite.Clear(), S_OK);
    EXPECT_EQ(sprite.GetCount(), 0u);
    // Clear drops the quads but keeps the capacity, so queuing works again at once. Release, in
    // contrast, takes the capacity to 0, and Create is needed before further use.
    EXPECT_EQ(sprite.Add(0, 0, &source, 255), S_OK);
    ASSERT_EQ(sprite.Release(), S_OK);
    EXPECT_EQ(sprite.GetCapacity(), 0u);
    EXPECT_EQ(sprite.GetCount(), 0u);
}

TEST(SpriteBatchTest, RefusesToQueueBeforeCreateOrWithNothingToShow) {
    TestSupport::LogCapture log;
    CGsSprite sprite;
    const RECT source{0, 0, 8, 8};
    EXPECT_EQ(sprite.AddTransformed(0, 0, &source, 0, 0, 1, 1, 0, 0, 255), E_SPRITE_NOT_READY);
    EXPECT_EQ(sprite.AddRect(0, 0, 8, 8, &source, 0, 255), E_SPRITE_NOT_READY);
    // The batch has not been created either, but the null device is what gets reported.
    EXPECT_EQ(sprite.InrDraw(nullptr, nullptr), E_INVALIDARG);
    ASSERT_EQ(sprite.Create(1), S_OK);
    EXPECT_EQ(sprite.Add(0, 0, nullptr, 255), E_INVALIDARG);  // neither texture nor source
    EXPECT_EQ(sprite.AddRect(0, 0, 8, 8, nullptr, 0, 255), E_INVALIDARG);
    EXPECT_EQ(sprite.GetCount(), 0u);
    EXPECT_TRUE(log.HasRecord("error"));
}

TEST(SpriteBatchTest, BlendModesComeFromTheTableAndABadIndexKeepsTheMode) {
    TestSupport::LogCapture log;
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(1), S_OK);
    EXPECT_EQ(sprite.GetBlendMode(), GS_BLEND_NORMAL);
    ASSERT_EQ(sprite.SetBlendMode(GS_BLEND_MULTI), S_OK);
    // Multi was set first so that a refused index can be seen to leave it alone. A fallback to
    // Normal would be caught by the check below.
    EXPECT_EQ(sprite.SetBlendMode(4), E_NOTIMPL);
    EXPECT_EQ(sprite.SetBlendMode(5), E_NOTIMPL);
    EXPECT_EQ(sprite.SetBlendMode(7), E_INVALIDARG);
    EXPECT_EQ(sprite.GetBlendMode(), GS_BLEND_MULTI);
    // The mode makes the vertex colour: Multi lightens towards white by the inverse alpha.
    const RECT source{0, 0, 8, 8};
    ASSERT_EQ(sprite.AddTransformed(0, 0, &source, 0, 0, 1, 1, 0, RGB(0, 128, 255), 128), S_OK);
    // The inverse alpha is 127. Red 0 becomes 127 (0x7F), green 128 becomes 128 + 127 * 127 / 255
    // = 191 (0xBF), and blue 255 stays. The alpha has gone into the colour, so the vertex itself
    // is opaque.
    EXPECT_EQ(sprite.GetVertices()[0].diffuse, 0xFF7FBFFFu);
    // Create goes back to Normal.
    ASSERT_EQ(sprite.Create(1), S_OK);
    EXPECT_EQ(sprite.GetBlendMode(), GS_BLEND_NORMAL);
}

// ---- Numbers and frames -----------------------------------------------------------------------

// Digits 0-9 at srcX 10 x d, plus at 100, minus at 110 (placed 3 lower), suffix at 120 (placed 2
// to the right, advance 12). Glyphs are 8x12, advance 10.
struct SDigitStrip {
    // Filled as offset x and y, source x and y, width, height and advance. The source x is ten
    // times the part's index, and Glyphs relies on this to tell which part was queued.
    SSpritePart parts[SPRITE_NUMBER_PARTS];
    SDigitStrip() {
        // Covers the digits and both signs, indexes 0 to 11. The suffix follows separately because
        // its offset and advance differ.
        for (INT i = 0; i < 12; ++i)
            parts[i] = {0, 0, i * 10, 0, 8, 12, 10};
        parts[SPRITE_PART_MINUS].offsetY = 3;
        parts[SPRITE_PART_SUFFIX] = {2, 0, 120, 0, 8, 12, 12};
    }
};

struct SGlyph {
    INT part;
    INT x, y;  // left and top relative to the position
    // Lets EXPECT_EQ compare whole vectors of glyphs.
    bool operator==(const SGlyph&) const = default;
};

// GoogleTest finds this by argument lookup and prints readable glyphs on a failure instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const SGlyph& g) {
    return out << "{" << g.part << " at " << g.x << "," << g.y << "}";
}

// Recovers the layout from the first vertex of every quad, its top-left corner. It works only for
// batches without a texture, where u is still the source x: 110 / 10 gives part 11, the minus.
// Adding 0.5 undoes the half-pixel shift, so 199.5 at position 200 becomes 0.
std::vector<SGlyph> Glyphs(const CGsSprite& sprite, INT x, INT y) {
    std::vector<SGlyph> glyphs;
    for (UINT i = 0; i < sprite.GetCount(); ++i) {
        const SSpriteVertex& v = sprite.GetVertices()[i * 6];
        glyphs.push_back(
            {static_cast<INT>(v.u) / 10, static_cast<INT>(v.x + 0.5f) - x, static_cast<INT>(v.y + 0.5f) - y});
    }
    return glyphs;
}

TEST(SpriteNumbersTest, LayOutSignsPaddingSuffixesAndAlignment) {
    struct SCase {
        const char* name;
        LONGLONG value;
        // As the cases show, bit 0x1 aligns right and 0x2 centres, but both together align left.
        // 0x10 shows a plus, also on zero unless 0x20 is added. 0x100 appends the suffix, and with
        // 0x200 as well it is left out of the aligned width.
        DWORD flags;
        // The least number of places, filled with leading zeros. The suffix uses up one of them
        // and the sign does not: -5 with a minimum of 3 gives two zeros, but only one when there
        // is a suffix.
        UINT minimum;
        std::vector<SGlyph> glyphs;
    };
    const SCase cases[] = {
        {"the sign is not counted by the minimum",
         -5,
         0,
         3,
         {{11, 0, 3}, {0, 10, 0}, {0, 20, 0}, {5, 30, 0}}},
        {"the suffix is counted", -5, 0x100, 3, {{11, 0, 3}, {0, 10, 0}, {5, 20, 0}, {12, 32, 0}}},
        {"zero without a plus", 0, 0x30, 0, {{0, 0, 0}}},
        {"zero with a plus", 0, 0x10, 0, {{10, 0, 0}, {0, 10, 0}}},
        {"a positive value with a plus", 7, 0x30, 0, {{10, 0, 0}, {7, 10, 0}}},
        {"right aligned", 123, 0x1, 0, {{1, -29, 0}, {2, -19, 0}, {3, -9, 0}}},
        {"centred", 123, 0x2, 0, {{1, -15, 0}, {2, -5, 0}, {3, 5, 0}}},
        {"right aligned with the suffix", 7, 0x101, 0, {{7, -21, 0}, {12, -9, 0}}},
        {"right aligned, suffix outside", 7, 0x301, 0, {{7, -9, 0}, {12, 3, 0}}},
        {"flags 3 align left", 7, 0x3, 0, {{7, 0, 0}}},
    };
    const SDigitStrip strip;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGsSprite sprite;
        ASSERT_EQ(sprite.Create(30), S_OK);
        // The width is the sum of the advances. 123 is 30 wide, so it starts at 1 - 30 = -29 when
        // right aligned and at -15 when centred. With its suffix, 7 is 10 + 12 = 22 wide and
        // starts at -21; the suffix then lands at -21 + 10 + 2 = -9.
        ASSERT_EQ(SpriteAddNumber(&sprite, 200, 100, RGB(255, 255, 255), 255, strip.parts, c.flags, c.value,
                                  c.minimum),
                  S_OK);
        EXPECT_EQ(Glyphs(sprite, 200, 100), c.glyphs);
    }
}

TEST(SpriteNumbersTest, WideValuesAndMinimumsStayWithinTwentyDigits) {
    const SDigitStrip strip;
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(30), S_OK);
    // The smallest value has no positive counterpart in a LONGLONG, so a plain negation before
    // splitting it into digits would overflow.
    ASSERT_EQ(SpriteAddNumber(&sprite, 0, 0, 0, 255, strip.parts, 0, std::numeric_limits<LONGLONG>::min(), 0),
              S_OK);
    std::string text;
    for (const SGlyph& g : Glyphs(sprite, 0, 0))
        text += g.part == SPRITE_PART_MINUS ? '-' : static_cast<char>('0' + g.part);
    EXPECT_EQ(text, "-9223372036854775808");

    ASSERT_EQ(sprite.Clear(), S_OK);
    // The minimum of 25 is cut to 20 places: 18 zeros, then 4 and 2. Glyph 17 is thus the last
    // zero, at 17 * 10 = 170.
    ASSERT_EQ(SpriteAddNumber(&sprite, 0, 0, 0, 255, strip.parts, 0, 42, 25), S_OK);
    const std::vector<SGlyph> glyphs = Glyphs(sprite, 0, 0);
    ASSERT_EQ(glyphs.size(), 20u);
    EXPECT_EQ(glyphs[17], (SGlyph{0, 170, 0}));
    EXPECT_EQ(glyphs[18], (SGlyph{4, 180, 0}));
    EXPECT_EQ(glyphs[19], (SGlyph{2, 190, 0}));
}

TEST(SpriteNumbersTest, GlyphsScaleAboutThePositionAndAFullBatchStopsTheNumber) {
    TestSupport::LogCapture log;
    const SDigitStrip strip;
    CGsSprite sprite;
    // Room for exactly two glyphs: enough for 12, one too few for 123 further down.
    ASSERT_EQ(sprite.Create(2), S_OK);
    ASSERT_EQ(SpriteAddNumberTransformed(&sprite, 200, 100, 0, 0, 2, 2, 0, 0, 255, strip.parts, 0, 12, 0),
              S_OK);
    // Glyph "2" sits 10 to the right unscaled, so 20 to the right at scale 2.
    EXPECT_FLOAT_EQ(sprite.GetVertices()[0].x, 199.5f);
    // The glyph is 8 wide, so at scale 2 its right edge is 200 + 16 - 0.5 = 215.5.
    EXPECT_FLOAT_EQ(sprite.GetVertices()[1].x, 215.5f);
    EXPECT_FLOAT_EQ(sprite.GetVertices()[6].x, 219.5f);
    EXPECT_FLOAT_EQ(sprite.GetVertices()[7].x, 235.5f);

    ASSERT_EQ(sprite.Clear(), S_OK);
    EXPECT_EQ(SpriteAddNumber(&sprite, 0, 0, 0, 255, strip.parts, 0, 123, 0), E_SPRITE_FULL);
    // A number that does not fit is not taken back: the digits queued before the batch filled up
    // stay in it, so a caller that sees the error may hold part of a number.
    EXPECT_EQ(sprite.GetCount(), 2u);
    EXPECT_TRUE(log.HasRecord("error"));
    EXPECT_EQ(SpriteAddNumber(nullptr, 0, 0, 0, 255, strip.parts, 0, 1, 0), E_INVALIDARG);
    EXPECT_EQ(SpriteAddNumber(&sprite, 0, 0, 0, 255, nullptr, 0, 1, 0), E_INVALIDARG);
}

TEST(SpriteFramesTest, CapsKeepTheirSizeAndTheMiddleStretches) {
    const SSpritePart first{5, 5, 0, 0, 8, 12, 99};  // offsets and advances are not used
    const SSpritePart middle{0, 0, 10, 0, 4, 12, 0};
    const SSpritePart last{0, 0, 20, 0, 6, 7, 0};
    CGsSprite sprite;
    // Room for two frames of three quads: the horizontal one fills quads 0 to 2, the vertical one
    // 3 to 5.
    ASSERT_EQ(sprite.Create(6), S_OK);
    // The middle fills what the caps leave of the total width: it starts at 10 + 8 = 18 and ends
    // at 10 + 100 - 6 = 104, so a 4-wide source is stretched to 86. The parts keep their own
    // heights, so the last is only 7 high.
    ASSERT_EQ(SpriteAddFrame3H(&sprite, 10, 20, 100, RGB(255, 255, 255), 255, first, middle, last), S_OK);
    ExpectQuad(sprite, 0,
               {{9.5f, 19.5f, 0, 0}, {17.5f, 19.5f, 8, 0}, {9.5f, 31.5f, 0, 12}, {17.5f, 31.5f, 8, 12}});
    ExpectQuad(
        sprite, 1,
        {{17.5f, 19.5f, 10, 0}, {103.5f, 19.5f, 14, 0}, {17.5f, 31.5f, 10, 12}, {103.5f, 31.5f, 14, 12}});
    ExpectQuad(
        sprite, 2,
        {{103.5f, 19.5f, 20, 0}, {109.5f, 19.5f, 26, 0}, {103.5f, 26.5f, 20, 7}, {109.5f, 26.5f, 26, 7}});

    // Here the heights share the length of 100: the middle runs from 20 + 12 = 32 to 120 - 7 =
    // 113, and the parts keep their own widths.
    ASSERT_EQ(SpriteAddFrame3V(&sprite, 10, 20, 100, RGB(255, 255, 255), 255, first, middle, last), S_OK);
    ExpectQuad(
        sprite, 4,
        {{9.5f, 31.5f, 10, 0}, {13.5f, 31.5f, 14, 0}, {9.5f, 112.5f, 10, 12}, {13.5f, 112.5f, 14, 12}});
    ExpectQuad(
        sprite, 5,
        {{9.5f, 112.5f, 20, 0}, {15.5f, 112.5f, 26, 0}, {9.5f, 119.5f, 20, 7}, {15.5f, 119.5f, 26, 7}});
}

// ---- Drawing ----------------------------------------------------------------------------------

constexpr DWORD kTexel = 0x00C86428;  // (200, 100, 40)
// A COLORREF for clearing the frame; the same colour in Direct3D order is 0x3C78B4, used for the
// comparisons.
constexpr COLORREF kBackground = RGB(60, 120, 180);

// Leaves the top byte in place, so exact comparisons have to mask it off themselves.
DWORD Pixel(const std::vector<DWORD>& pixels, UINT x, UINT y) {
    return pixels.at(static_cast<size_t>(y) * 800 + x);
}

TEST(SpriteDrawTest, EachBlendModeWritesItsPixels) {
    CGfxTestGraphics gfx;
    CSTexture image;
    // Left half opaque, right half at alpha 128.
    CVTexture* texture = TestSupport::MakeFilledTexture(
        gfx.Graphics(), image, 16, [](UINT x, UINT) { return (x < 8 ? 0xFF000000u : 0x80000000u) | kTexel; });
    ASSERT_NE(texture, nullptr);
    const DWORD background = 0x3C78B4;
    const RECT source{0, 0, 16, 16};
    const DWORD modes[] = {GS_BLEND_NORMAL, GS_BLEND_ADD, GS_BLEND_SUB, GS_BLEND_MULTI, GS_BLEND_ALPHAKEY};
    for (DWORD mode : modes) {
        SCOPED_TRACE(mode);
        CGsSprite sprite;
        ASSERT_EQ(sprite.Create(2), S_OK);
        ASSERT_EQ(sprite.SetBlendMode(mode), S_OK);
        CTestFrame frame(gfx, kBackground);
        // Set before Add, because the null source below takes its size from the texture.
        ASSERT_EQ(sprite.SetTexture(texture), S_OK);
        ASSERT_EQ(sprite.Add(100, 100, nullptr, 255), S_OK);
        ASSERT_EQ(sprite.Draw(&gfx.Graphics(), nullptr), S_OK);
        // Untextured, the vertex colour alone.
        ASSERT_EQ(sprite.AddRect(200, 100, 16, 16, &source, RGB(200, 100, 40), 255), S_OK);
        ASSERT_EQ(sprite.Draw(&gfx.Graphics(), nullptr), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        ASSERT_EQ(pixels.size(), 800u * 600u);

        // The quad starts at x 100, so 103 reads texel 3 in the opaque half and 111 reads texel 11
        // at alpha 128.
        EXPECT_TRUE(RgbNear(Pixel(pixels, 103, 108), BlendedColor(mode, kTexel, 255, background)));
        EXPECT_TRUE(RgbNear(Pixel(pixels, 111, 108), BlendedColor(mode, kTexel, 128, background)));
        EXPECT_TRUE(RgbNear(Pixel(pixels, 208, 108), BlendedColor(mode, kTexel, 255, background)));
        // Exactly the quad: the pixels around it keep the background.
        for (auto [x, y] : {std::pair{99, 108}, {116, 108}, {108, 99}, {108, 116}, {199, 108}, {216, 108}})
            EXPECT_EQ(Pixel(pixels, x, y) & 0xFFFFFF, background) << x << "," << y;
    }
}

TEST(SpriteDrawTest, AnEmptyBatchDrawsNothingAndAutoClearForgetsTheTexture) {
    TestSupport::SSpriteOverTexture kit(2, 16);
    ASSERT_NE(kit.texture, nullptr);
    kit.sprite.SetAutoClear(false);
    EXPECT_EQ(kit.sprite.InrDraw(kit.gfx.Device(), nullptr), S_FALSE);
    EXPECT_EQ(kit.sprite.GetTexture(), kit.texture);
    kit.sprite.SetAutoClear(true);
    // Even a draw with nothing queued forgets the texture when auto-clear is on, so SetTexture has
    // to be called again before the next batch.
    EXPECT_EQ(kit.sprite.InrDraw(kit.gfx.Device(), nullptr), S_FALSE);
    EXPECT_EQ(kit.sprite.GetTexture(), nullptr);
    EXPECT_EQ(kit.sprite.Draw(&kit.gfx.Graphics(), nullptr), S_OK);  // 1 becomes 0

    // A draw with queued quads empties the batch only with auto-clear.
    ASSERT_EQ(kit.sprite.SetTexture(kit.texture), S_OK);
    kit.sprite.SetAutoClear(false);
    ASSERT_EQ(kit.sprite.Add(0, 0, nullptr, 255), S_OK);
    {
        // The frame lives in its own block, so it is finished before the batch is examined and
        // before the next frame opens.
        CTestFrame frame(kit.gfx, 0);
        ASSERT_EQ(kit.sprite.Draw(&kit.gfx.Graphics(), nullptr), S_OK);
    }
    EXPECT_EQ(kit.sprite.GetCount(), 1u);
    EXPECT_EQ(kit.sprite.GetTexture(), kit.texture);
    kit.sprite.SetAutoClear(true);
    {
        CTestFrame frame(kit.gfx, 0);
        // Draws the quad kept from the previous frame; nothing new was queued in between.
        ASSERT_EQ(kit.sprite.Draw(&kit.gfx.Graphics(), nullptr), S_OK);
    }
    EXPECT_EQ(kit.sprite.GetCount(), 0u);
    EXPECT_EQ(kit.sprite.GetTexture(), nullptr);
    EXPECT_EQ(kit.sprite.GetBlendMode(), GS_BLEND_NORMAL);

    TestSupport::LogCapture log;
    EXPECT_EQ(kit.sprite.Draw(nullptr, nullptr), E_INVALIDARG);
    CGsSprite unmade;
    EXPECT_EQ(unmade.Draw(&kit.gfx.Graphics(), nullptr), E_SPRITE_NOT_READY);
    EXPECT_TRUE(log.HasRecord("error : hr=0x80040203"));
}

TEST(SpriteDrawTest, ATemporarilyReleasedTextureKeepsTheBatch) {
    TestSupport::SSpriteOverTexture kit(2, 16);
    ASSERT_NE(kit.texture, nullptr);
    ASSERT_EQ(kit.sprite.Add(0, 0, nullptr, 255), S_OK);
    // The request alone does not release the texture. ProcessTempReleases carries it out, and it
    // must run on the device's thread.
    ASSERT_EQ(kit.texture->RequestTempRelease(), S_OK);
    ASSERT_EQ(kit.gfx->ProcessTempReleases(), S_OK);
    ASSERT_TRUE(kit.texture->IsTempReleased());

    TestSupport::LogCapture log;
    EXPECT_EQ(kit.sprite.Draw(&kit.gfx.Graphics(), nullptr), E_SPRITE_TEXTURE_RELEASED);
    EXPECT_TRUE(log.HasRecord("\" は一時開放中です。"));
    // A refused draw clears neither the quads nor the texture, so the batch is still there to be
    // drawn later.
    EXPECT_EQ(kit.sprite.GetCount(), 1u);
    EXPECT_EQ(kit.sprite.GetTexture(), kit.texture);
}

TEST(SpriteDrawTest, AViewportClipsTheBatchAndStaysSet) {
    CGfxTestGraphics gfx;
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(1), S_OK);
    const RECT source{0, 0, 1, 1};
    const RECT viewport{100, 100, 300, 200};
    CTestFrame frame(gfx, RGB(0, 0, 0));
    ASSERT_EQ(sprite.AddRect(0, 0, 800, 600, &source, RGB(255, 0, 0), 255), S_OK);
    ASSERT_EQ(sprite.Draw(&gfx.Graphics(), &viewport), S_OK);
    D3DVIEWPORT9 set{};
    // Read after Draw has returned, to show that the viewport is not put back. The rectangle's
    // edges become a size: 300 - 100 = 200 wide and 200 - 100 = 100 high. Later drawing in the
    // frame stays clipped until the viewport is changed.
    ASSERT_EQ(gfx.Device()->GetViewport(&set), D3D_OK);
    EXPECT_EQ(set.X, 100u);
    EXPECT_EQ(set.Y, 100u);
    EXPECT_EQ(set.Width, 200u);
    EXPECT_EQ(set.Height, 100u);
    const std::vector<DWORD> pixels = frame.End();
    // Right and bottom are exclusive: (299, 199) is the last pixel drawn, and column 300 and row
    // 200 stay black.
    EXPECT_EQ(Pixel(pixels, 100, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 299, 199) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 99, 150) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(pixels, 300, 150) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(pixels, 150, 200) & 0xFFFFFF, 0u);
}

// ---- Colour helpers ---------------------------------------------------------------------------

TEST(SpriteColoursTest, LerpAndModulatePerChannel) {
    EXPECT_EQ(LerpColor(0xFF000000, 0x00FFFFFF, 0.5f), 0x7F7F7Fu);  // the top byte is dropped
    // The step is cut towards zero before it is added. Red goes from 255 to 0: a quarter of -255
    // is -63.75, cut to -63, which gives 192 (0xC0) and not 191.
    EXPECT_EQ(LerpColor(0x00FF8000, 0x00000080, 0.25f), 0xC06020u);
    EXPECT_EQ(LerpColor(0x123456, 0xABCDEF, 0.0f), 0x123456u);
    // Channels are multiplied and divided by 255: blue is 0x40 * 0x80 / 255 = 32 (0x20), and a
    // channel multiplied by 0xFF is unchanged.
    EXPECT_EQ(ModulateColor(0xFFFF8040, 0x00FFFF80), 0xFF8020u);
    EXPECT_EQ(LerpWord(0, 255, 0.5f), 127);
    // Half of -105 is -52.5, cut to -52, so the result is 255 - 52 = 203.
    EXPECT_EQ(LerpWord(255, 150, 0.5f), 203);
    EXPECT_EQ(LerpWord(0x10000, 0x100FF, 1.0f), 255);  // the low 16 bits only
}

}  // namespace
