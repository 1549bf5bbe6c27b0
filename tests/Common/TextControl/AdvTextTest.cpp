/*
 * Plays messages through CAdvText one update at a time and checks how much of each line is
 * revealed, when typing ends and which start positions are refused. The fixture creates the glyph
 * buffer, then sets up the text with two box style callbacks and room for four lines. Start packs
 * strings into records and passes them to StartText. With a non-zero speed in modes 0 and 2, two
 * updates pass as a start delay before Update begins to reveal characters. A test that reuses
 * m_Text for a fresh message calls Clear first.
 */
#include "Common/TextControl/AdvText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TextControl/TextStyle.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextFieldKit.h"

namespace {

// Records laid end to end, each a u32 length and its bytes.
std::string Records(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) {
        // The length counts bytes, not characters, and no terminator follows the text: "AA"
        // becomes 4 + 2 = 6 bytes.
        const DWORD length = static_cast<DWORD>(record.size());
        bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        bytes += record;
    }
    return bytes;
}

HRESULT BoxStyles(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars, void*) {
    *base = SAdvTextBaseStyle{TestSupport::kBoxFontId, 8, 0, 0, 0xFFFFFF, 0};
    *chars = SAdvTextCharStyle{TestSupport::kBoxFontId, 8, 8, 0, 0, 0, 0, 8, 0, 0xFFFFFF, 0, 5, 1};
    return S_OK;
}

HRESULT BoxCharStyle(STextCharStyle* out, const SAdvTextBaseStyle*, const SAdvTextCharStyle* chars, void*) {
    // The defaults go in first, so that the colour of the character style replaces the default one
    // instead of being overwritten by it.
    const HRESULT hr = InitDefaultCharStyle(out, 0);
    out->colour = chars->colour;
    return hr;
}

class AdvTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const UINT side = 256;
        // The buffer has to exist before Setup receives its address below.
        ASSERT_EQ(m_Buffer.Create(&g_Graphics, 1, &side), S_OK);
        m_Text.SetPosition(10, 20);
        ASSERT_EQ(
            m_Text.Setup(4, 0, nullptr, nullptr, 0, &m_Buffer, BoxStyles, BoxCharStyle, nullptr, nullptr),
            S_OK);
        m_Text.GetField().SetSize(400, 100);
    }
    HRESULT Start(const std::vector<std::string>& records, DWORD speed, DWORD startRecord = 0,
                  DWORD startOffset = 0, const CTextIndentInfoBuffer* indent = nullptr) {
        // Kept in a member because StartText gets a pointer into these bytes, and a local string
        // would be gone on return. The next Start replaces them.
        m_Records = Records(records);
        return m_Text.StartText(1, static_cast<DWORD>(records.size()),
                                reinterpret_cast<const BYTE*>(m_Records.data()), startRecord, startOffset,
                                speed, nullptr, nullptr, nullptr, indent, nullptr);
    }
    HRESULT DrawFrame() {
        // The frame object is destroyed only after the result of Draw is computed, so the drawing
        // falls within its lifetime.
        TestSupport::CTestFrame frame(m_Gfx, RGB(0, 0, 0));
        return m_Text.Draw();
    }
    // Runs the two frames of the start delay.
    void PassStartDelay() {
        for (int i = 0; i < 2; ++i)
            m_Text.Update(1000);
        // Each update passed 1000, many character times at the speeds used here. Zero for both
        // values shows that the delay swallows its time and carries none of it into the typing.
        EXPECT_EQ(m_Text.GetRevealed(), 0u);
        EXPECT_EQ(m_Text.GetTimeLeft(), 0u);
    }

    // Members are destroyed in reverse order, so the text goes before its buffer, and both before
    // the graphics set up on g_Graphics.
    TestSupport::CTextFonts m_Fonts;
    TestSupport::CGfxTestGraphics m_Gfx{TestSupport::SGfxGraphicsOptions{.target = &g_Graphics}};
    CTextFieldCharTextureBuffer m_Buffer;
    CAdvText m_Text;
    std::string m_Records;
};

TEST_F(AdvTextTest, ModeZeroTypesAtItsSpeedAfterTheStartDelayAndCarriesTheRest) {
    ASSERT_EQ(Start({"AAAAAA"}, 50), S_OK);
    EXPECT_TRUE(m_Text.IsTyping());
    EXPECT_EQ(m_Text.GetField().GetX(), 10);
    EXPECT_EQ(m_Text.GetField().GetMessageNumber(), 1u);
    EXPECT_EQ(m_Text.GetAddedChars(), 6u);
    PassStartDelay();
    // At 50 per character, 120 reveals two and leaves 20. The next 30 makes that 50, which is
    // exactly the third character with nothing left.
    m_Text.Update(120);
    EXPECT_EQ(m_Text.GetRevealed(), 2u);
    EXPECT_EQ(m_Text.GetTimeLeft(), 20u);
    m_Text.Update(30);
    EXPECT_EQ(m_Text.GetRevealed(), 3u);
    EXPECT_EQ(m_Text.GetTimeLeft(), 0u);
    EXPECT_EQ(DrawFrame(), S_OK);
}

TEST_F(AdvTextTest, TypingRevealsLineByLineOrAllLinesTogether) {
    // In mode 0 the fourth step moves on to "AA" with one character shown, and one more step is
    // needed after its second character before typing ends. In mode 2 three steps cover "AAA" and
    // the fourth ends the typing with 0xFFFFFFFF as the revealed count.
    const struct {
        BYTE mode;
        // Per step of one character time: current line, revealed, still typing.
        std::vector<std::tuple<DWORD, DWORD, bool>> steps;
    } cases[] = {
        {0, {{0, 1, true}, {0, 2, true}, {0, 3, true}, {1, 1, true}, {1, 2, true}, {1, 2, false}}},
        // Every line shows as many; typing ends once every line is shorter than that.
        {2, {{0, 1, true}, {0, 2, true}, {0, 3, true}, {1, 0xFFFFFFFF, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both cases share m_Text, and the first leaves it complete with its lines in place.
        m_Text.Clear();
        ASSERT_EQ(m_Text.SetTypingMode(c.mode), S_OK);
        ASSERT_EQ(Start({"AAA", "AA"}, 10), S_OK);
        ASSERT_EQ(m_Text.GetLineCount(), 2u);
        PassStartDelay();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            m_Text.Update(10);
            const auto [line, revealed, typing] = c.steps[i];
            EXPECT_EQ(m_Text.GetCurrentLine(), line) << "step " << i + 1;
            EXPECT_EQ(m_Text.GetRevealed(), revealed) << "step " << i + 1;
            EXPECT_EQ(m_Text.IsTyping(), typing) << "step " << i + 1;
        }
        EXPECT_TRUE(m_Text.GetStateFlags() & ADV_TEXT_COMPLETE);
        EXPECT_EQ(m_Text.FinishTyping(), S_FALSE);
        EXPECT_EQ(DrawFrame(), S_OK);
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(m_Text.SetTypingMode(3), E_INVALIDARG);
    EXPECT_EQ(m_Text.SetCharStyleFlags(0x40), E_INVALIDARG);
}

TEST_F(AdvTextTest, SpeedZeroAndModeOneShowEverythingAtOnce) {
    ASSERT_EQ(Start({"AAA", "AA"}, 0), S_OK);
    EXPECT_FALSE(m_Text.IsTyping());
    EXPECT_EQ(m_Text.GetCurrentLine(), 1u);
    // The count belongs to the current line, "AA", and not to all five characters. No Update was
    // needed to get here.
    EXPECT_EQ(m_Text.GetRevealed(), 2u);
    EXPECT_EQ(m_Text.FinishTyping(), S_FALSE);

    // A complete text starts typing again with the next message; mode 1 finishes at the first
    // frame.
    m_Text.Clear();
    ASSERT_EQ(m_Text.SetTypingMode(1), S_OK);
    ASSERT_EQ(Start({"AAA"}, 50), S_OK);
    EXPECT_FALSE(m_Text.GetStateFlags() & ADV_TEXT_COMPLETE);
    EXPECT_TRUE(m_Text.IsTyping());
    // One update of 1 is enough: neither the two delay frames nor the character time of 50 is
    // waited for.
    m_Text.Update(1);
    EXPECT_FALSE(m_Text.IsTyping());
    EXPECT_EQ(m_Text.GetRevealed(), 3u);
}

TEST_F(AdvTextTest, StartPositionsAreCheckedAndTheBuffersStillApplyAtTheEnd) {
    TestSupport::LogCapture log;
    // Record 3 lies past the count of 2. The second call names a valid record, but offset 5 lies
    // past the two characters of "AA", which gives a different error.
    EXPECT_EQ(Start({"AAA", "AA"}, 0, 3), E_INVALIDARG);
    EXPECT_TRUE(log.HasRecord("追加オフセットが範囲外です。"));
    EXPECT_TRUE(log.HasRecord(":line=2, offset=3"));
    EXPECT_EQ(Start({"AAA", "AA"}, 0, 1, 5), E_FAIL);
    EXPECT_TRUE(log.HasRecord(":char=2, offset=5"));
    EXPECT_EQ(m_Text.StartText(1, 0, reinterpret_cast<const BYTE*>("x"), 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              E_INVALIDARG);

    // The text of a start offset starts after the offset's characters; the message's positions
    // then count those characters.
    m_Text.Clear();
    ASSERT_EQ(Start({"AAAA"}, 0, 0, 1), S_OK);
    EXPECT_EQ(m_Text.GetField().GetChars().size(), 3u);

    // A start record at the count adds nothing and still applies the buffers.
    CTextIndentInfoBuffer indent;
    const STextIndentInfo entry{1, 0, 0};
    ASSERT_EQ(indent.Add(&entry), S_OK);
    // Record 1 equals the count of 1, so this is accepted. Without a Clear, the three characters
    // of the previous message stay in the field.
    ASSERT_EQ(Start({"AAAA"}, 0, 1, 0, &indent), S_OK);
    EXPECT_EQ(m_Text.GetField().GetChars().size(), 3u);
    EXPECT_NE(m_Text.GetField().FindIndent(1), nullptr);

    // More lines than Setup allowed.
    m_Text.Clear();
    EXPECT_EQ(Start({"A", "A", "A", "A", "A"}, 0), E_FAIL);
    // This text never went through Setup. m_Records still holds the five records of the refused
    // Start, so the data itself is not the reason for the error.
    CAdvText loose;
    EXPECT_EQ(loose.StartText(1, 1, reinterpret_cast<const BYTE*>(m_Records.data()), 0, 0, 0, nullptr,
                              nullptr, nullptr, nullptr, nullptr),
              MakeHr(0x80040203));
}

}  // namespace
