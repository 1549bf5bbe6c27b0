/*
 * Checks digit drawing at three levels: the layouts as plain data, the digit tables and widths
 * beneath them, and the pixels that reach a frame. Layouts and widths are compared with positions
 * worked out by hand from glyph advances. The pixel tests draw between the begin and end of a
 * battle scene inside a test frame, then read the finished 800 x 600 picture. In the expected
 * values glyphs 0 to 9 are the digits, 12 the decimal point, 13 the suffix, 14 plus and 15 minus.
 */
#include "Game/battlepart/battleSubTask/DigitSprite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/BattleKit.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ImageLoadKit.h"

namespace {

// Glyph g is 8 + g pixels wide and 12 high and advances 10 + g, so that a wrong glyph's advance
// or width moves every glyph after it.
CDigitSprite VariedDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT];
    for (INT g = 0; g < static_cast<INT>(DIGIT_GLYPH_COUNT); ++g)
        glyphs[g] = {20 * g, 0, 20 * g + 8 + g, 12, 10 + g};
    CDigitSprite sprite;
    EXPECT_EQ(sprite.SetGlyphs(glyphs), S_OK);
    return sprite;
}

// One expected glyph with its top-left position. Scale defaults to 1, so only the scaled rows need
// to give it.
struct SPlace {
    DWORD glyph;
    INT x, y;
    float scale = 1.0f;
};

std::vector<DWORD> GlyphsOf(const SDigitLayout& layout) {
    std::vector<DWORD> glyphs;
    for (DWORD i = 0; i < layout.count; ++i)
        glyphs.push_back(layout.places[i].glyph);
    return glyphs;
}

// Alignment works on the sum of the advances, not on the box widths. For 305 that is 13 + 10 + 15
// = 38, so right-aligned at 100 it starts at 62. Centring takes off half the sum, rounded down: 7
// advances 17, half is 8, and it starts at 92. A sign or suffix counts in the sum: -42 with both
// takes 25 + 14 + 12 + 23 = 74 and starts at 26.
TEST(DigitSpriteTest, LayoutsPlaceEachGlyphAtItsPen) {
    const CDigitSprite s = VariedDigits();
    // Plain scaled numbers keep unscaled advances and grow about each glyph's centre. At scale 2
    // the 1 is 9 x 12 and moves left 4 and up 6, to 96, 44; the 2 has its pen at 111 and moves
    // left 5, to 106. Scaled numbers with a suffix scale the advances instead: 40 at 1.5 takes 21
    // + 15 + 34 = 70 and starts at 130 without a shift. In the centred suffix row only y moves, up
    // by 6.
    const struct {
        const char* what;
        SDigitLayout layout;
        std::vector<SPlace> places;
    } rows[] = {
        {"-250 from its magnitude",
         s.LayoutNumber(100, 50, -250, DIGIT_ALIGN_LEFT),
         {{2, 100, 50}, {5, 112, 50}, {0, 127, 50}}},
        {"0 as one glyph", s.LayoutNumber(100, 50, 0, DIGIT_ALIGN_LEFT), {{0, 100, 50}}},
        {"right-aligned",
         s.LayoutNumber(100, 0, 305, DIGIT_ALIGN_RIGHT),
         {{3, 62, 0}, {0, 75, 0}, {5, 85, 0}}},
        {"centred, half width by shift", s.LayoutNumber(100, 0, 7, DIGIT_ALIGN_CENTRE), {{7, 92, 0}}},
        {"signed, suffix, right",
         s.LayoutSignedNumber(100, 0, -42, true, DIGIT_ALIGN_RIGHT),
         {{15, 26, 0}, {4, 51, 0}, {2, 65, 0}, {13, 77, 0}}},
        {"signed 0 is plus",
         s.LayoutSignedNumber(0, 0, 0, false, DIGIT_ALIGN_LEFT),
         {{14, 0, 0}, {0, 24, 0}}},
        {"signed, centred",
         s.LayoutSignedNumber(100, 0, 5, false, DIGIT_ALIGN_CENTRE),
         {{14, 81, 0}, {5, 105, 0}}},
        {"scale 2 grows each glyph about its centre",
         s.LayoutNumberScaled(100, 50, 12, 2.0f, DIGIT_ALIGN_LEFT),
         {{1, 96, 44, 2.0f}, {2, 106, 44, 2.0f}}},
        {"scale 0.5 centred",
         s.LayoutNumberScaled(100, 50, 3, 0.5f, DIGIT_ALIGN_CENTRE),
         {{3, 97, 53, 0.5f}}},
        {"scaled suffix, right",
         s.LayoutNumberScaledSuffix(200, 10, 40, 1.5f, DIGIT_ALIGN_RIGHT),
         {{4, 130, 10, 1.5f}, {0, 151, 10, 1.5f}, {13, 166, 10, 1.5f}}},
        {"scaled suffix, centred",
         s.LayoutNumberScaledSuffix(200, 10, 1, 2.0f, DIGIT_ALIGN_CENTRE),
         {{1, 166, 4, 2.0f}, {13, 188, 4, 2.0f}}},
        {"0.5 gets a leading 0",
         s.LayoutDecimal(0, 0, 0.5f, false, DIGIT_ALIGN_LEFT),
         {{0, 0, 0}, {12, 10, 0}, {5, 32, 0}}},
        {"-12.34 with its sign, right",
         s.LayoutDecimal(200, 0, -12.34f, true, DIGIT_ALIGN_RIGHT),
         {{15, 117, 0}, {1, 142, 0}, {2, 153, 0}, {12, 165, 0}, {3, 187, 0}}},
        {"not a number is 0.0",
         s.LayoutDecimal(0, 0, NAN, false, DIGIT_ALIGN_LEFT),
         {{0, 0, 0}, {12, 10, 0}, {0, 32, 0}}},
    };
    // Decimals show one digit after the point. The right-aligned -12.34 takes 25 + 11 + 12 + 22 +
    // 13 = 83 for its sign, 12, point and 3, and so starts at 200 - 83 = 117.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The counts have to match before the loop, which indexes the expected places by the
        // layout's count.
        ASSERT_EQ(row.layout.count, row.places.size());
        for (DWORD i = 0; i < row.layout.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(row.layout.places[i].glyph, row.places[i].glyph);
            EXPECT_EQ(row.layout.places[i].x, row.places[i].x);
            EXPECT_EQ(row.layout.places[i].y, row.places[i].y);
            EXPECT_FLOAT_EQ(row.layout.places[i].scale, row.places[i].scale);
        }
    }
}

// The battle's own large digits: 28 pixels apart.
TEST(DigitSpriteTest, ThreeResultDigitsRightAlignedAt753StartAt669) {
    // The boxes are 32 wide but advance only 28, so neighbours overlap by 4. The start follows
    // from the advance: 753 - 3 x 28 = 669, where the box width would give 657.
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    for (INT d = 0; d < 10; ++d)
        glyphs[d] = {36 * d, 360, 36 * d + 32, 402, 28};
    CDigitSprite sprite;
    ASSERT_EQ(sprite.SetGlyphs(glyphs), S_OK);
    const SDigitLayout layout = sprite.LayoutNumber(753, 0, 999, DIGIT_ALIGN_RIGHT);
    ASSERT_EQ(layout.count, 3u);
    EXPECT_EQ(layout.places[0].x, 669);
}

// The extremes keep their digits: the lowest integer is not negated past the range, and a decimal
// past sixteen digits is held at sixteen nines.
TEST(DigitSpriteTest, ExtremeValuesDrawTheirDigits) {
    // Only glyph order matters here, so positions are not compared. In the decimal row the sixteen
    // nines include the one after the point: fifteen stand before glyph 12 and one after it. That
    // row passes false for the sign, so the negative value shows no glyph 15.
    const CDigitSprite s = VariedDigits();
    const struct {
        const char* what;
        SDigitLayout layout;
        std::vector<DWORD> glyphs;
    } rows[] = {
        {"lowest integer", s.LayoutNumber(0, 0, INT_MIN, DIGIT_ALIGN_LEFT), {2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
        {"lowest integer signed",
         s.LayoutSignedNumber(0, 0, INT_MIN, false, DIGIT_ALIGN_LEFT),
         {15, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
        {"highest integer scaled",
         s.LayoutNumberScaled(0, 0, INT_MAX, 1.0f, DIGIT_ALIGN_LEFT),
         {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}},
        {"a decimal past sixteen digits",
         s.LayoutDecimal(0, 0, -1e30f, false, DIGIT_ALIGN_LEFT),
         {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 12, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(GlyphsOf(row.layout), row.glyphs);
    }
}

TEST(DigitSpriteTest, MeasureSumsTheCountedDigitsAndTheAskedGlyphs) {
    // For 250 the advances are 12 + 15 + 10 = 37. Keeping a count of 5 adds two zeros of 10 for
    // 57, and a count of 40 is held at 16, adding thirteen zeros for 167. A kept count of 0 still
    // measures the lowest digit, here a 0 of 10. Glyphs 11, 12 and 13 add 21 + 22 + 23 = 66. At
    // scale 1.5 the 5 advances 22.5, which counts as 22.
    const CDigitSprite s = VariedDigits();
    // The table runs from the lowest digit up, so 250 is stored as 0, 5, 2 and the returned count
    // of 3 leaves out the zeros above.
    BYTE digits[DECIMAL_DIGIT_COUNT];
    ASSERT_EQ(SplitDecimalDigits(250, digits), 3u);
    const struct {
        const char* what;
        INT width;
        INT expected;
    } rows[] = {
        {"no digits: count x scaled glyph 0", s.MeasureNumber(3, nullptr, 1.5f, false, false, false, false),
         45},
        {"significant count", s.MeasureNumber(0, digits, 1.0f, false, false, false, false), 37},
        {"kept count adds the zeros above", s.MeasureNumber(5, digits, 1.0f, true, false, false, false), 57},
        {"kept count 0 measures one digit", s.MeasureNumber(0, digits, 1.0f, true, false, false, false), 10},
        {"kept count above sixteen stops at sixteen",
         s.MeasureNumber(40, digits, 1.0f, true, false, false, false), 167},
        {"glyphs 11, 12 and 13", s.MeasureNumber(0, digits, 1.0f, false, true, true, true), 103},
        {"each advance truncated after scaling", s.MeasureNumber(0, digits, 1.5f, false, false, false, false),
         15 + 22 + 18},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.width, row.expected);
    }
}

TEST(DigitSpriteTest, SplitCountsUpToTheHighestNonZeroDigitAndNoTableIsRefused) {
    BYTE digits[DECIMAL_DIGIT_COUNT];
    EXPECT_EQ(SplitDecimalDigits(0, digits), 0u);
    EXPECT_EQ(SplitDecimalDigits(1000, digits), 4u);
    EXPECT_EQ(digits[3], 1);
    EXPECT_EQ(SplitDecimalDigits(12345678901234567ULL, digits), 16u);  // the lowest sixteen
    // The value has seventeen digits. Its leading 1 does not fit, so the top entry holds the 2
    // that follows it.
    EXPECT_EQ(digits[15], 2);
    CDigitSprite sprite;
    EXPECT_EQ(sprite.SetGlyphs(nullptr), E_INVALIDARG);
}

// Drawn on the program's headless device: each glyph's box lit with the alpha passed, the gaps
// between advances left clear, and the renderer left with that alpha over its former RGB.
TEST(DigitSpriteTest, DrawingPutsEachGlyphWithTheAlphaAndKeepsIt) {
    TestSupport::CImageLoadWorld world;
    CSTexture image;
    CVTexture* texture = TestSupport::MakeSolidTexture(world.gfx.Graphics(), image, 0xFFFFFFFF, 64);
    ASSERT_NE(texture, nullptr);
    // All glyphs share one 8 x 12 box of the solid texture, so the picture shows placement and
    // alpha, not which digit was drawn. An advance of 10 leaves two clear columns after each
    // glyph.
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    for (INT g = 0; g < static_cast<INT>(DIGIT_GLYPH_COUNT); ++g)
        glyphs[g] = {0, 0, 8, 12, 10};
    CDigitSprite sprite;
    ASSERT_EQ(sprite.SetGlyphs(glyphs), S_OK);

    TestSupport::CTestFrame frame(world.gfx, RGB(0, 0, 0), false);
    ASSERT_EQ(BeginBattleScene(), S_OK);
    g_BattleQuadDraw.SetColors(0xFF2040FF, 0xFF2040FF, 0xFF2040FF, 0xFF2040FF);
    // The alpha 0x180 is above 255 on purpose: only its low byte, 0x80, reaches the corner
    // colours, while their RGB stays 2040FF.
    EXPECT_EQ(sprite.DrawNumber(&g_BattleQuadDraw, texture, 100, 100, -250, 0x180, DIGIT_ALIGN_LEFT), S_OK);
    for (DWORD corner = 0; corner < 4; ++corner)
        EXPECT_EQ(g_BattleQuadDraw.GetColor(corner), 0x802040FFu);
    // A missing renderer and a missing texture are each refused with E_FAIL. Neither call may
    // draw, as the pixel checks below expect three glyphs only.
    EXPECT_EQ(sprite.DrawNumber(nullptr, texture, 0, 0, 1, 255, DIGIT_ALIGN_LEFT), E_FAIL);
    EXPECT_EQ(sprite.DrawDecimal(&g_BattleQuadDraw, nullptr, 0, 0, 1.5f, 255, false, DIGIT_ALIGN_LEFT),
              E_FAIL);
    ASSERT_EQ(EndBattleScene(), S_OK);
    TestSupport::ResetBattleQuadDraw();
    const std::vector<DWORD> pixels = frame.End();
    // Pixels are stored row by row, 800 to a row. The top byte is masked off so that only RGB is
    // compared.
    const auto at = [&](int x, int y) { return pixels[y * 800 + x] & 0xFFFFFF; };
    const DWORD half = 0x102080;  // 0x2040FF at alpha 128 over black
    for (const int left : {100, 110, 120}) {
        SCOPED_TRACE(left);
        // The first and last pixels of the 8 x 12 box are sampled, at offsets 0, 0 and 7, 11. The
        // checks after them look one column to the right and one row below, where the picture must
        // still be black.
        EXPECT_TRUE(TestSupport::RgbNear(at(left, 100), half));
        EXPECT_TRUE(TestSupport::RgbNear(at(left + 7, 111), half));
        EXPECT_EQ(at(left + 8, 105), 0u) << "the gap between advances";
        EXPECT_EQ(at(left, 112), 0u);
    }
    EXPECT_EQ(at(130, 105), 0u) << "three glyphs only";
}

// The sample's digit picture holds the result display's glyphs where it cuts them: each digit of
// 1234567890 lights pixels inside its own 32 x 42 box and none between the boxes.
TEST(DigitSpriteTest, TheSampleDigitsLightTheirOwnBoxes) {
    TestSupport::CBattleSampleWorld sample;
    ASSERT_NE(GetBattleTexture(BATTLE_TEXTURE_DIGIT), nullptr);
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    // The advance here is 36, four more than the box width, so there are empty columns between the
    // digits in which stray pixels would show.
    for (INT d = 0; d < 10; ++d)
        glyphs[d] = {36 * d, 360, 36 * d + 32, 402, 36};
    CDigitSprite sprite;
    ASSERT_EQ(sprite.SetGlyphs(glyphs), S_OK);

    TestSupport::CTestFrame frame(sample.world.gfx, RGB(0, 0, 0), false);
    ASSERT_EQ(BeginBattleScene(), S_OK);
    EXPECT_EQ(sprite.DrawNumber(&g_BattleQuadDraw, GetBattleTexture(BATTLE_TEXTURE_DIGIT), 20, 100,
                                1234567890, 255, DIGIT_ALIGN_LEFT),
              S_OK);
    ASSERT_EQ(EndBattleScene(), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // Boxes are counted by place in the number, not by digit: box 0 holds the 1 and box 9 the 0.
    std::vector<int> litPerBox(10, 0);
    int litElsewhere = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (!(pixels[y * 800 + x] & 0xFFFFFF)) continue;
            // Division rounds towards zero, so columns just left of 20 also give box 0; the x >=
            // 20 test keeps them out. For x = 53 the box is 0 with offset 33, which falls in the
            // gap and counts as elsewhere.
            const int box = (x - 20) / 36;
            const bool inside = x >= 20 && box < 10 && x - 20 - 36 * box < 32 && y >= 100 && y < 142;
            // The box index is used only when inside is true, which keeps it within the ten
            // counters.
            ++(inside ? litPerBox[box] : litElsewhere);
        }
    for (int box = 0; box < 10; ++box)
        EXPECT_GT(litPerBox[box], 20) << box;
    EXPECT_EQ(litElsewhere, 0);
}

}  // namespace
