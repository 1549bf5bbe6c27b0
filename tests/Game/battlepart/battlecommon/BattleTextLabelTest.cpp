/*
 * These tests check a battle text label: how much text it keeps, where it draws and how its glyph
 * edge blends. A label must be created before it takes text, either with glyph texture sizes of
 * its own or with a buffer borrowed from outside. The drawing tests render inside a battle scene
 * on a black frame and then scan the pixels, so whatever is not black came from the label.
 */
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/TextFieldKit.h"

namespace {

class BattleTextLabelTest : public ::testing::Test {
protected:
    // Destroyed last, after the fonts and the label, because members go in reverse order of
    // declaration.
    TestSupport::CImageLoadWorld world;
    TestSupport::CTextFonts fonts;
    CBattleTextLabel label;
};

// 256 / 18 columns by 64 / 18 rows of the font size's cells.
TEST_F(BattleTextLabelTest, ALabelKeepsWhatItsGlyphTextureHoldsAtTheFontSize) {
    EXPECT_EQ(label.SetText(u"早すぎる"), E_FAIL) << "before Create";
    const SIZE size{256, 64};
    ASSERT_EQ(label.Create(&world.gfx.Graphics(), nullptr, 1, &size), S_OK);
    // A cell is 18 pixels, so the texture holds 256 / 18 = 14 columns and 64 / 18 = 3 rows, 42
    // glyphs in all. Of these 50 characters the last 8 are cut off, and SetText still succeeds.
    const std::u16string text(50, u'A');
    ASSERT_EQ(label.SetText(text.c_str()), S_OK);
    EXPECT_EQ(std::u16string(label.GetText()), text.substr(0, 42));
    const DWORD red = 0xFF0000;
    // A null text with a colour changes the colour alone.
    ASSERT_EQ(label.SetText(nullptr, &red), S_OK);
    EXPECT_EQ(std::u16string(label.GetText()), text.substr(0, 42)) << "no text keeps the text";
    EXPECT_EQ(label.GetColour(), red);

    CBattleTextLabel unlimited;
    EXPECT_EQ(unlimited.Create(&world.gfx.Graphics(), nullptr), E_FAIL) << "no buffer to borrow";
    CTextFieldCharTextureBuffer shared;
    const UINT side = 256;
    ASSERT_EQ(shared.Create(&world.gfx.Graphics(), 1, &side), S_OK);
    // The same label can be created after its first attempt failed, now that there is a buffer to
    // borrow.
    ASSERT_EQ(unlimited.Create(&world.gfx.Graphics(), &shared), S_OK);
    const std::u16string longer(600, u'A');
    ASSERT_EQ(unlimited.SetText(longer.c_str()), S_OK);
    // With a borrowed buffer the text is cut at the label's own character limit.
    EXPECT_EQ(std::u16string(unlimited.GetText()).size(), BATTLE_LABEL_TEXT_CHARS);
    // The label lets go of the borrowed buffer before the buffer's textures are released.
    unlimited.Release();
    shared.ReleaseTextures();
}

TEST_F(BattleTextLabelTest, ADrawnLabelLightsPixelsFromItsPlaceOnly) {
    const SIZE size{256, 64};
    ASSERT_EQ(label.Create(&world.gfx.Graphics(), nullptr, 1, &size), S_OK);
    TestSupport::CTestFrame frame(world.gfx, RGB(0, 0, 0), false);
    ASSERT_EQ(BeginBattleScene(), S_OK);
    EXPECT_EQ(label.Draw(300, 200, u"AB", 400, 0xFFFFFF), S_OK);
    ASSERT_EQ(EndBattleScene(), S_OK);
    // Drawing with a text also stores it in the label.
    EXPECT_EQ(std::u16string(label.GetText()), u"AB");
    const std::vector<DWORD> pixels = frame.End();
    LONG left = 800, top = 600, right = -1, bottom = -1;
    for (LONG y = 0; y < 600; ++y)
        for (LONG x = 0; x < 800; ++x)
            if (pixels[y * 800 + x] & 0xFFFFFF) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // The box starts inside out, so right stays below left if no pixel was lit.
    ASSERT_GE(right, left) << "something was drawn";
    EXPECT_GE(left, 300);
    EXPECT_GE(top, 200);
    // Two glyphs of 18 pixels plus a margin of 4 must end before x = 340; one row plus 8 must end
    // before y = 226.
    EXPECT_LT(right, 300 + 2 * 18 + 4);
    EXPECT_LT(bottom, 200 + 18 + 8);
}

// The edge is the glyph's copy one pixel down and right, in the edge colour at the edge level:
// where only it lies the picture shows that colour at that alpha over the black background.
TEST_F(BattleTextLabelTest, TheEdgeShowsInItsColourAtItsLevel) {
    struct SCase {
        WORD level;
        DWORD strongestRed;  // of the pixels that only the edge lights
    } const cases[] = {{0, 0}, {128, 128}, {224, 224}, {BATTLE_LABEL_EDGE_LEVEL, 255}};
    const SIZE size{256, 64};
    ASSERT_EQ(label.Create(&world.gfx.Graphics(), nullptr, 1, &size), S_OK);
    EXPECT_EQ(label.GetEdgeColour(), BATTLE_LABEL_EDGE_COLOUR);
    EXPECT_EQ(label.GetEdgeLevel(), BATTLE_LABEL_EDGE_LEVEL);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.level);
        label.SetEdgeColour(0xFF0000FF);  // red, blue-green-red, with a high byte that does not count
        label.SetEdgeLevel(c.level);
        ASSERT_EQ(label.SetText(u"AB"), S_OK);
        TestSupport::CTestFrame frame(world.gfx, RGB(0, 0, 0), false);
        ASSERT_EQ(BeginBattleScene(), S_OK);
        ASSERT_EQ(label.Draw(300, 200, u"AB", 255, 0xFFFFFF), S_OK);
        ASSERT_EQ(EndBattleScene(), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        DWORD strongest = 0;
        bool bodyDrawn = false;
        for (const DWORD p : pixels) {
            if ((p & 0xFFFFFF) == 0xFFFFFF) bodyDrawn = true;
            // Only pixels without green and blue count. The white body has both, even where it is
            // blended, while the red edge over black has neither. Background pixels pass too but
            // add 0, which is the result expected at level 0.
            if (!(p & 0xFFFF)) strongest = std::max<DWORD>(strongest, p >> 16 & 0xFF);
        }
        EXPECT_TRUE(bodyDrawn);
        // Full red at level 128 over black gives about 128; the tolerance of 2 allows for rounding
        // in the blend.
        EXPECT_NEAR(strongest, c.strongestRed, 2);
    }
}

}  // namespace
