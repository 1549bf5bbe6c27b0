/*
 * Checks the lookup tables for speaker categories, input actions and save kinds through their
 * getter functions. Category rows 0 to 15 can be read by index or found by name, and index 16
 * shows what a caller gets past the end. Input actions are keyed by a pair of DWORDs, and an
 * unmatched pair gives a fixed text instead of a failure.
 */
#include "Common/GameRes/SpeakerCategory.h"

#include <gtest/gtest.h>

#include <string_view>

#include "Common/GameRes/GameLabels.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(SpeakerCategoryTest, RowsAndTheirLimits) {
    TestSupport::LogCapture log;
    EXPECT_EQ(std::u16string_view(GetSpeakerCategoryName(0)), u"その他女性");
    EXPECT_EQ(std::u16string_view(GetSpeakerCategoryName(15)), u"カルメリオン");
    EXPECT_EQ(std::u16string_view(GetSpeakerCategoryName(16)), u"unknown");
    EXPECT_EQ(GetSpeakerCategoryColour(3), 0x9BA8FFu);
    EXPECT_EQ(GetSpeakerCategoryColour(16), 0xFFFFFFu);
    EXPECT_TRUE(log.HasRecord("error : speaker category 16"));
    // Index 16 answers 0 to both questions, so it looks the same as row 2, which exists but is
    // neither listed nor voiced.
    const struct {
        DWORD index;
        BYTE listed;
        BYTE voice;
    } flags[] = {{0, 1, 1}, {2, 0, 0}, {15, 1, 1}, {16, 0, 0}};
    for (const auto& c : flags) {
        EXPECT_EQ(IsSpeakerCategoryListed(c.index), c.listed) << c.index;
        EXPECT_EQ(SpeakerCategoryHasVoice(c.index), c.voice) << c.index;
    }
}

TEST(SpeakerCategoryTest, NamesMatchExactly) {
    // Upper-case and full-width spellings of vov give -1, so no folding may be added to the
    // comparison.
    const struct {
        const WCHAR* name;
        int index;
    } cases[] = {{u"未分類", 2}, {u"vov", 4},           {u"VOV", -1}, {u"ｖｏｖ", -1},
                 {u"ﾌｧｿ", -1},   {u"カルメリオン", 15}, {u"", -1},    {nullptr, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindSpeakerCategory(c.name), c.index);
}

TEST(GameLabelsTest, InputActionsMatchBothWordsAndSaveKindsHaveLetters) {
    const struct {
        DWORD low;
        DWORD high;
        std::u16string_view label;
        std::u16string_view help;
    } actions[] = {
        {0x80, 0, u"決定", u"決定します。"},
        {0x80, 1, u"unknown", u"unknown"},
        {0x1, 0, u"左クリック", u""},
        {0x8000, 0, u"バックログ", u"バックログを表示します。"},
        {0x800000, 0, u"クイックロード", u"クイックロードを行います。"},
        {0x20000, 0, u"unknown", u"unknown"},
        {0, 0, u"なし", u""},
    };
    for (const auto& c : actions) {
        EXPECT_EQ(GetInputActionLabel(c.low, c.high), c.label) << std::hex << c.low;
        EXPECT_EQ(GetInputActionHelp(c.low, c.high), c.help) << std::hex << c.low;
    }
    const std::u16string_view letters[] = {u"N", u"H", u"SH", u"Sp", u"Un", u"Un"};
    // The last pass replaces 5 with 0xFFFFFFFF, so the largest DWORD is tried as well as the small
    // values.
    for (DWORD kind = 0; kind < 6; ++kind)
        EXPECT_EQ(GetSaveKindLetter(kind == 5 ? 0xFFFFFFFF : kind), letters[kind]) << kind;
}

}  // namespace
