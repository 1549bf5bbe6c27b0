#include <gtest/gtest.h>

#include <vector>

#include "Common/TextControl/TextCharaImage.h"
#include "Game/StatusWindow/DigitBairitu.h"
#include "Game/StatusWindow/InfoButton.h"
#include "Game/StatusWindow/IntervalTicker.h"
#include "Game/StatusWindow/StatusText.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

// The skill set screen's layers at (759, 1): label, button, icon, glow.
constexpr SSpritePart kLayers[INFO_BUTTON_LAYERS] = {{-69, 11, 924, 649, 82, 22, 0},
                                                     {0, 0, 881, 649, 43, 47, 0},
                                                     {-73, 9, 924, 671, 24, 27, 0},
                                                     {-77, -3, 881, 699, 121, 52, 0}};

class InfoButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(button.Init(kLayers), S_OK);
        button.SetPosition(759, 1);
        button.SetEnabled(true);
    }
    // One frame with the pointer there and the left button held or not.
    void Step(INT x, INT y, bool held) {
        world.Pointer(x, y);
        if (held) world.Hold(INPUT_LEFT_CLICK);
        world.Frame();
        button.Update(16);
    }

    TestSupport::CWindowUiWorld world;
    CInfoButton button;
};

// Pressed and released over the button is one click; pressed over it and released away from it is
// none; the label counts as the button too.
TEST_F(InfoButtonTest, AClickIsAPressAndAReleaseOverTheButton) {
    EXPECT_EQ(CInfoButton().Init(nullptr), E_FAIL);
    Step(780, 20, false);
    EXPECT_EQ(button.GetState(), INFO_BUTTON_HOVERED);
    Step(780, 20, true);
    EXPECT_EQ(button.GetState(), INFO_BUTTON_PRESSED);
    EXPECT_FALSE(button.TakeClicked());
    Step(780, 20, false);
    EXPECT_TRUE(button.TakeClicked());
    EXPECT_FALSE(button.TakeClicked()) << "a click is taken once";
    EXPECT_EQ(button.GetState(), INFO_BUTTON_NONE);

    Step(700, 20, true);  // on the label
    EXPECT_EQ(button.GetState(), INFO_BUTTON_PRESSED);
    Step(600, 300, true);
    EXPECT_EQ(button.GetState(), INFO_BUTTON_PRESSED) << "leaving while pressed keeps the press";
    Step(600, 300, false);
    EXPECT_EQ(button.GetState(), INFO_BUTTON_NONE);
    EXPECT_FALSE(button.TakeClicked()) << "released away from the button";

    button.SetEnabled(false);
    Step(780, 20, true);
    Step(780, 20, false);
    EXPECT_FALSE(button.TakeClicked()) << "a disabled button";
}

// The button's rectangle is open: its border is outside, one pixel in is inside.
TEST_F(InfoButtonTest, ThePointerOnTheBorderIsOutside) {
    const struct {
        INT x, y;
        bool over;
    } rows[] = {{759, 40, false}, {760, 40, true}, {802, 40, false}, {801, 40, true},
                {780, 1, false},  {780, 2, true},  {780, 48, false}, {780, 47, true}};
    for (const auto& row : rows) {
        Step(row.x, row.y, false);
        EXPECT_EQ(button.GetState() != INFO_BUTTON_NONE, row.over) << row.x << ", " << row.y;
        Step(0, 300, false);
    }
}

// A wheel turning every frame gets its sound at most once in 200 ms.
TEST(IntervalTickerTest, ATurningWheelSoundsAtMostOnceAPeriod) {
    CIntervalTicker ticker;
    ticker.Init();
    std::vector<DWORD> ticks;
    for (DWORD now = 16; now <= 2000; now += 16) {
        ticker.Advance(16);
        if (ticker.TakeTicks()) ticks.push_back(now);
    }
    ASSERT_GE(ticks.size(), 8u);
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], INTERVAL_TICKER_PERIOD) << "tick " << i;
    EXPECT_FALSE(ticker.TakeTicks());
}

// 20 is 1.2, 5 is 1.05, -20 is 0.8, 0 is 1.0: the whole part at x, the point 18 on (its part
// puts it lower), the fraction from x + 26 by the digits' advances, the suffix 18 a fraction digit
// after that.
TEST(DigitBairituTest, APercentageIsDrawnAsItsMultiplier) {
    SSpritePart digits[BAIRITU_PARTS] = {};
    for (DWORD n = 0; n < 10; ++n)
        digits[n] = {0, 0, static_cast<INT>(682 + 19 * n), 10, 18, 17, 16};
    digits[BAIRITU_PLUS] = {0, 0, 872, 10, 18, 18, 19};
    digits[BAIRITU_MINUS] = {0, 0, 891, 15, 18, 7, 6};
    digits[12] = {0, 0, 910, 10, 20, 17, 16};
    CDigitBairitu bairitu;
    CGsSprite sprite;
    EXPECT_EQ(bairitu.Draw(&sprite, 0, 0, 0xFFFFFF, 255, 20), E_FAIL) << "before Init";
    ASSERT_EQ(bairitu.Init(digits, {0, 10, 973, 19, 8, 7, 0}, {0, 0, 953, 9, 19, 17, 0}), S_OK);
    constexpr DWORD P = BAIRITU_POINT, S = BAIRITU_SUFFIX;
    const struct {
        LONG value;
        std::vector<DWORD> parts;
        std::vector<INT> xs;
    } rows[] = {{20, {1, P, 2, S}, {100, 118, 126, 144}},
                {5, {1, P, 0, 5, S}, {100, 118, 126, 142, 162}},
                {-20, {0, P, 8, S}, {100, 118, 126, 144}},
                {0, {1, P, 0, S}, {100, 118, 126, 144}}};
    for (const auto& row : rows) {
        SBairituLayout layout;
        bairitu.Layout(100, 50, row.value, &layout);
        std::vector<DWORD> parts;
        std::vector<INT> xs;
        for (DWORD i = 0; i < layout.count; ++i) {
            parts.push_back(layout.places[i].part);
            xs.push_back(layout.places[i].x);
            EXPECT_EQ(layout.places[i].y, 50);
        }
        EXPECT_EQ(parts, row.parts) << row.value;
        EXPECT_EQ(xs, row.xs) << row.value;
    }
}

class StatusTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const UINT side = 256;
        ASSERT_EQ(buffer.Create(&g_Graphics, 1, &side), S_OK);
        ASSERT_EQ(text.Init(&buffer), S_OK);
    }
    void TearDown() override { buffer.ReleaseTextures(); }
    COLORREF ColourOf(size_t index) {
        STextCharStyle style{};
        EXPECT_TRUE(text.Field().GetChars().at(index)->GetStyle(&style));
        return style.colour;
    }

    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    CTextFieldCharTextureBuffer buffer;
    StatusWindow::CStatusText text;
};

// The text stands at base + offset, whichever of the two was set first.
TEST_F(StatusTextTest, TheTextStandsAtBasePlusOffsetInEitherOrder) {
    EXPECT_EQ(text.Field().GetWidth(), 800);
    EXPECT_EQ(text.Field().GetHeight(), 600);
    ASSERT_EQ(text.SetOffset(7, -3), S_OK);
    ASSERT_EQ(text.SetPosition(100, 40), S_OK);
    EXPECT_EQ(text.Field().GetX(), 107);
    EXPECT_EQ(text.Field().GetY(), 37);
    StatusWindow::CStatusText other;
    ASSERT_EQ(other.Init(&buffer), S_OK);
    ASSERT_EQ(other.SetPosition(100, 40), S_OK);
    ASSERT_EQ(other.SetOffset(7, -3), S_OK);
    EXPECT_EQ(other.Field().GetX(), 107);
    EXPECT_EQ(other.Field().GetY(), 37);
}

// A colour changes the characters there are; the next text is white again.
TEST_F(StatusTextTest, ARecolouredTextIsWhiteAgainWithANewText) {
    ASSERT_EQ(text.SetText(u"AB", 8, 2, 0, StatusWindow::STATUS_TEXT_ALIGNMENT), S_OK);
    ASSERT_EQ(text.SetColour(0x317BA2), S_OK);
    EXPECT_EQ(ColourOf(0), 0x317BA2u);
    EXPECT_EQ(ColourOf(1), 0x317BA2u);
    ASSERT_EQ(text.SetText(u"CDE", 8, 2, 0, StatusWindow::STATUS_TEXT_ALIGNMENT), S_OK);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColourOf(i), 0xFFFFFFu) << i;
}

}  // namespace
