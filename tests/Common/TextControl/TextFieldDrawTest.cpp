// Headless screenshots of a text field: Japanese text with an edge and ruby, judged by where pixels
// are lit, not by a stored picture, since font versions differ.
#include <gtest/gtest.h>

#include "Common/TextControl/TextField.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TextFieldKit.h"

namespace {

// The field keeps clear of every side of the 800 x 600 frame, so stray pixels would show on the
// left, right, top or bottom.
constexpr INT kFieldX = 200, kFieldY = 150, kFieldWidth = 300, kFieldHeight = 80;

// One channel of 96 or more is enough, so the pure blue edge counts as well as the white body,
// while faint smoothing on black does not.
bool Lit(DWORD pixel) {
    return ((pixel >> 16) & 0xFF) >= 96 || ((pixel >> 8) & 0xFF) >= 96 || (pixel & 0xFF) >= 96;
}

// A frame read back as rows of 800 pixels. At checks no bounds, so boxes must lie on the screen
// and the pixels must have arrived; the tests assert the size first.
struct SScreen {
    std::vector<DWORD> pixels;
    DWORD At(INT x, INT y) const { return pixels[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; }
    // Pixels of the box (on the screen) for which the test holds.
    int Count(const RECT& box, bool (*test)(DWORD)) const {
        // Right and bottom are exclusive, so a cell of 24 x 24 gives 576 pixels.
        int count = 0;
        for (INT y = box.top; y < box.bottom; ++y)
            for (INT x = box.left; x < box.right; ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }
};

// A character's cell on the screen.
RECT ScreenCell(const CTextCharaImage& image, INT x, INT y) {
    // Character positions are relative to the field, so its origin is added. The width is the
    // advance, which means edge pixels beyond it are not counted.
    return RECT{kFieldX + x, kFieldY + y, kFieldX + x + image.GetAdvance(),
                kFieldY + y + image.GetCellHeight()};
}

class TextFieldDrawTest : public ::testing::Test {
protected:
    // Fatal assertions cannot be used in a constructor, so a failed step here is reported and the
    // test still runs.
    TextFieldDrawTest() {
        CTextField& field = m_kit.field;
        EXPECT_EQ(field.SetSize(kFieldWidth, kFieldHeight), S_OK);
        EXPECT_EQ(field.SetPosition(kFieldX, kFieldY), S_OK);
        EXPECT_EQ(field.SetLayoutFlags(1), S_OK);  // the block centred
        STextFieldStyle style = TestSupport::TextStyle(u"灯守りの夜", TestSupport::kGothicFontId, 24,
                                                       TEXT_FIELD_DEFAULT_PLACEMENT | 1);
        style.charStyle.flags = TEXT_CHAR_EDGE;
        style.charStyle.edgeX = style.charStyle.edgeY = 2;
        style.charStyle.edgeColour = RGB(0, 0, 255);
        EXPECT_EQ(field.AddText(&style), S_OK);
        // Paragraph 0, from character 0, over one character, in mode 1, which centres the ruby on
        // its base.
        STextRubyRequest ruby{0, 0, 1, 1, u"あかり", TestSupport::kGothicFontId, 12, 0, style.charStyle};
        // The copied style brings the text's edge of 2 with it, so the ruby's own is set
        // afterwards.
        ruby.charStyle.edgeX = ruby.charStyle.edgeY = 1;
        EXPECT_EQ(field.AddRuby(&ruby), S_OK);
    }

    SScreen Draw(DWORD count) {
        TestSupport::CTestFrame frame(m_kit.gfx, RGB(0, 0, 0));
        if (count == 0) {
            EXPECT_EQ(DrawTextField(&m_kit.field, 255), S_OK);
        } else {
            EXPECT_EQ(DrawTextFieldRange(&m_kit.field, 0, count, 255), S_OK);
        }
        SScreen screen{frame.End()};
        EXPECT_EQ(screen.pixels.size(), 800u * 600u);
        return screen;
    }

    TestSupport::STextFieldKit m_kit;
};

TEST_F(TextFieldDrawTest, TextWithEdgeAndRubyLightsItsBoxesAndNothingOutsideTheField) {
    const SScreen screen = Draw(0);
    ASSERT_EQ(screen.pixels.size(), 800u * 600u);
    const auto& chars = m_kit.field.GetChars();
    const auto& rubies = m_kit.field.GetRubyChars();
    ASSERT_EQ(chars.size(), 5u);
    ASSERT_EQ(rubies.size(), 3u);
    // One line of 24, centred in the field both ways.
    ASSERT_EQ(m_kit.field.GetLineCount(), 1u);
    const STextLine& line = m_kit.field.GetLines()[0];
    // (80 - 24) / 2 puts the line at 28, which leaves room above it for the ruby inside the field.
    EXPECT_EQ(chars[0]->GetY(), (kFieldHeight - 24) / 2);
    EXPECT_EQ(chars[0]->GetX(), (kFieldWidth - line.width) >> 1);
    for (size_t i = 0; i < chars.size(); ++i) {
        const RECT cell = ScreenCell(*chars[i], chars[i]->GetX(), chars[i]->GetY());
        EXPECT_GT(screen.Count(cell, Lit), 20) << "character " << i;
        if (i > 0) {
            EXPECT_EQ(chars[i]->GetX(), chars[i - 1]->GetX() + chars[i - 1]->GetAdvance());
        }
    }
    // The edge shows around the white body.
    const RECT first = ScreenCell(*chars[0], chars[0]->GetX(), chars[0]->GetY());
    // Screen pixels hold red in bits 16 to 23 and blue in the low byte, the reverse of RGB(). The
    // limit on red keeps the white body out of the count.
    EXPECT_GT(screen.Count(first, [](DWORD p) { return (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 100; }), 10);
    EXPECT_GT(screen.Count(first,
                           [](DWORD p) {
                               return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) > 200;
                           }),
              10);
    // The ruby stands over its base character, within its width and a little more.
    for (const auto& ruby : rubies) {
        ASSERT_EQ(ruby->GetBase(), chars[0].get());
        EXPECT_EQ(ruby->GetY() + ruby->GetBoxHeight(), chars[0]->GetY());
        EXPECT_GT(screen.Count(ScreenCell(*ruby, ruby->GetX(), ruby->GetY()), Lit), 5);
    }
    // Three ruby characters of size 12 take about 36 over a base of 24, so they may overhang on
    // both sides; 4 pixels of slack allow for the font.
    EXPECT_LT(rubies[0]->GetX(), chars[0]->GetX() + 4);
    EXPECT_GT(rubies[2]->GetX() + rubies[2]->GetAdvance(), chars[0]->GetX() + chars[0]->GetAdvance() - 4);
    // Nothing outside the field.
    const RECT field{kFieldX, kFieldY, kFieldX + kFieldWidth, kFieldY + kFieldHeight};
    // Counted first and compared once, so a fault gives one failure and not one for each of the
    // 456,000 pixels outside.
    int outside = 0;
    for (INT y = 0; y < 600; ++y) {
        for (INT x = 0; x < 800; ++x) {
            const bool inside = x >= field.left && x < field.right && y >= field.top && y < field.bottom;
            if (!inside && Lit(screen.At(x, y))) ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(TextFieldDrawTest, TypingDrawsTheFirstCharactersAndTheRubyOverThem) {
    const auto& chars = m_kit.field.GetChars();
    const SScreen one = Draw(1);
    ASSERT_EQ(one.pixels.size(), 800u * 600u);
    EXPECT_GT(one.Count(ScreenCell(*chars[0], chars[0]->GetX(), chars[0]->GetY()), Lit), 20);
    // The third character is a whole cell away, out of reach of the first one's edge of 2 pixels;
    // the second cell could catch some of it.
    EXPECT_EQ(one.Count(ScreenCell(*chars[2], chars[2]->GetX(), chars[2]->GetY()), Lit), 0);
    const auto& ruby = *m_kit.field.GetRubyChars()[1];
    EXPECT_GT(one.Count(ScreenCell(ruby, ruby.GetX(), ruby.GetY()), Lit), 5);
    EXPECT_EQ(chars[0]->GetRubyMark(), 1);
    EXPECT_EQ(chars[1]->GetRubyMark(), 0);
}

}  // namespace
