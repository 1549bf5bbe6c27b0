#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/TextControl/TextField.h"
#include "tests/support/TextFieldKit.h"

namespace {

using TestSupport::CTextFonts;
using TestSupport::TextStyle;

// Box font at size 8: 'あ' and 'I' have boxes of 8 x 8, 'A' of 4 x 8; at size 16 'あ' is 16 x 16.

struct SRun {
    const char16_t* text;
    WORD size;
};

struct SPlace {
    SHORT x;
    SHORT y;
};

class TextFieldLayoutTest : public ::testing::Test {
protected:
    // A field of the size holding the runs, laid out.
    void Lay(INT width, INT height, std::vector<SRun> runs, DWORD placement = TEXT_FIELD_DEFAULT_PLACEMENT,
             DWORD layoutFlags = 0, INT spacing = 0, const STextIndentEntry* indent = nullptr) {
        ASSERT_EQ(m_Field.SetSize(width, height), S_OK);
        m_Field.SetLayoutFlags(layoutFlags);
        m_Field.SetLineSpacing(spacing);
        for (const SRun& run : runs) {
            const STextFieldStyle style = TextStyle(run.text, TestSupport::kBoxFontId, run.size, placement);
            ASSERT_EQ(m_Field.AddText(&style), S_OK);
        }
        if (indent) {
            ASSERT_EQ(m_Field.SetIndent(indent), S_OK);
        }
        ASSERT_EQ(m_Field.Layout(), S_OK);
    }
    std::vector<SPlace> Places() const {
        std::vector<SPlace> places;
        for (const auto& c : m_Field.GetChars())
            if (c->GetCode() != u'\n') places.push_back({c->GetX(), c->GetY()});
        return places;
    }
    std::vector<DWORD> LineCounts() const {
        std::vector<DWORD> counts;
        for (const STextLine& line : m_Field.GetLines())
            counts.push_back(line.count);
        return counts;
    }
    void ExpectPlaces(const std::vector<SPlace>& expected) const {
        const std::vector<SPlace> places = Places();
        ASSERT_EQ(places.size(), expected.size());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].x, expected[i].x) << "character " << i;
            EXPECT_EQ(places[i].y, expected[i].y) << "character " << i;
        }
    }

    CTextFonts m_Fonts;
    CTextField m_Field;
};

TEST_F(TextFieldLayoutTest, LinesBreakAtTheWidthAndAnOverWideCharacterStandsAlone) {
    // 'A' and 'あ' fill 12 exactly; a 16-wide character in a 12-wide field takes a line of its own.
    Lay(12, 100, {{u"Aあ", 8}, {u"あ", 16}, {u"A", 8}});
    EXPECT_EQ(LineCounts(), (std::vector<DWORD>{2, 1, 1}));
    ExpectPlaces({{0, 0}, {4, 0}, {0, 8}, {0, 24}});
    EXPECT_EQ(m_Field.GetLines()[1].width, 16);
    EXPECT_EQ(m_Field.GetLines()[1].height, 16);
}

TEST_F(TextFieldLayoutTest, AWrappedLineKeepsTheLineStartAndLineEndRules) {
    // Three characters a line. Closing marks and small kana never begin a wrapped line, opening
    // marks never end one; a line of marks only still breaks, and an explicit break stays.
    const struct {
        const char16_t* text;
        std::vector<DWORD> counts;
    } cases[] = {
        {u"あああ。", {2, 2}},
        {u"ああ「あ", {2, 2}},
        {u"あああゃ", {2, 2}},
        {u"あああー", {2, 2}},
        {u"ああ」。", {1, 3}},
        {u"あ「「あ", {1, 3}},
        {u"ああゃ", {3}},
        {u"。。。。", {3, 1}},
        {u"あ\n。あ", {1, 2}},
        {u"ああああ", {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lines of " << c.counts.size() << ", case "
                                        << (&c - cases));
        m_Field.Clear();
        Lay(24, 100, {{c.text, 8}});
        EXPECT_EQ(LineCounts(), c.counts);
    }
}

TEST_F(TextFieldLayoutTest, AlignmentsPlaceEachLine) {
    const STextIndentEntry indent{0, 1};
    const struct {
        const char* name;
        DWORD placement;
        INT width;
        const char16_t* text;
        const STextIndentEntry* indent;
        std::vector<SPlace> places;
    } cases[] = {
        // Continuation lines start where the paragraph's first character ended.
        {"indent", 0x38, 16, u"あああ", &indent, {{0, 0}, {8, 0}, {8, 8}}},
        // The spare space goes into the gaps: the last character ends at the width.
        {"distribute", 0x3B, 40, u"AあA", nullptr, {{0, 0}, {16, 0}, {36, 0}}},
        {"distribute one", 0x3B, 40, u"あ", nullptr, {{0, 0}}},
        // Centre and end measure the extent with the indent in it.
        {"centre with indent", 0x39, 20, u"あああ", &indent, {{2, 0}, {10, 0}, {2, 8}}},
        {"end", 0x3A, 20, u"Aあ", nullptr, {{8, 0}, {12, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Field.Clear();
        Lay(c.width, 100, {{c.text, 8}}, c.placement, 0, 0, c.indent);
        ExpectPlaces(c.places);
    }
}

TEST_F(TextFieldLayoutTest, BlockModesPlaceTheLinesInTheHeight) {
    const struct {
        DWORD mode;
        const char16_t* text;
        std::vector<SHORT> ys;
    } cases[] = {
        {0, u"あ\nあ", {0, 10}},
        {1, u"あ\nあ", {12, 22}},
        {2, u"あ\nあ", {24, 34}},
        {3, u"あ", {16}},
        // Distributed: the first line at the top, the last flush with the bottom, equal gaps.
        {3, u"あ\nあ", {0, 32}},
        {3, u"あ\nあ\nあ", {0, 16, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " lines " << c.ys.size());
        m_Field.Clear();
        Lay(20, 40, {{c.text, 8}}, TEXT_FIELD_DEFAULT_PLACEMENT, c.mode, 2);
        const std::vector<SPlace> places = Places();
        ASSERT_EQ(places.size(), c.ys.size());
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i].y, c.ys[i]) << i;
    }
}

TEST_F(TextFieldLayoutTest, ColumnsRunDownAndAdvanceLeftwards) {
    Lay(100, 20, {{u"あああ", 8}}, TEXT_FIELD_DEFAULT_PLACEMENT, TEXT_FIELD_VERTICAL, 2);
    ASSERT_EQ(LineCounts(), (std::vector<DWORD>{2, 1}));
    // A column's width is its thickness, its height the extent down it.
    EXPECT_EQ(m_Field.GetLines()[0].width, 8);
    EXPECT_EQ(m_Field.GetLines()[0].height, 16);
    ExpectPlaces({{0, 0}, {0, 8}, {-10, 0}});
    EXPECT_EQ(m_Field.GetChars()[0]->GetAdvanceX(), 0);
    EXPECT_EQ(m_Field.GetChars()[0]->GetAdvanceY(), 8);

    // A distributed block runs from the right side to the left one.
    m_Field.Clear();
    Lay(40, 8, {{u"ああ", 8}}, TEXT_FIELD_DEFAULT_PLACEMENT, TEXT_FIELD_VERTICAL | 3);
    ExpectPlaces({{32, 0}, {0, 0}});

    // Ruby stands to the right of its column.
    m_Field.Clear();
    Lay(100, 40, {{u"ああ", 8}}, TEXT_FIELD_DEFAULT_PLACEMENT, TEXT_FIELD_VERTICAL);
    const STextFieldStyle style = TextStyle(u"");
    const STextRubyRequest request{0, 0, 2, 0, u"A", TestSupport::kBoxFontId, 8, 0, style.charStyle};
    ASSERT_EQ(m_Field.AddRuby(&request), S_OK);
    ASSERT_EQ(m_Field.Layout(), S_OK);
    const auto& ruby = *m_Field.GetRubyChars()[0];
    EXPECT_EQ(ruby.GetX(), 9);
    EXPECT_EQ(ruby.GetBase(), m_Field.GetChars()[0].get());
}

TEST_F(TextFieldLayoutTest, RubySpreadsByItsModeAndFollowsItsBaseAcrossABreak) {
    const STextFieldStyle style = TextStyle(u"");
    const struct {
        DWORD mode;
        SHORT x0;
        SHORT x1;
    } cases[] = {{0, 0, 4}, {1, 4, 8}, {2, 8, 12}, {3, 2, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        m_Field.Clear();
        Lay(100, 40, {{u"ああ", 8}});
        const STextRubyRequest request{
            0, 0, 2, c.mode, u"AA", TestSupport::kBoxFontId, 8, 0, style.charStyle};
        ASSERT_EQ(m_Field.AddRuby(&request), S_OK);
        ASSERT_EQ(m_Field.Layout(), S_OK);
        const auto& rubies = m_Field.GetRubyChars();
        ASSERT_EQ(rubies.size(), 2u);
        EXPECT_EQ(rubies[0]->GetX(), c.x0);
        EXPECT_EQ(rubies[1]->GetX(), c.x1);
        EXPECT_EQ(rubies[0]->GetY(), -8);
    }

    // The base wraps after its first character: each ruby character goes with the nearest base
    // character in unwrapped order, onto the next line.
    m_Field.Clear();
    Lay(12, 40, {{u"Aああ", 8}});
    const STextRubyRequest request{0, 1, 2, 0, u"AAAA", TestSupport::kBoxFontId, 8, 0, style.charStyle};
    ASSERT_EQ(m_Field.AddRuby(&request), S_OK);
    ASSERT_EQ(m_Field.Layout(), S_OK);
    const auto& chars = m_Field.GetChars();
    const auto& rubies = m_Field.GetRubyChars();
    ASSERT_EQ(rubies.size(), 4u);
    const struct {
        SHORT x;
        SHORT y;
        size_t base;
    } expected[] = {{4, -8, 1}, {8, -8, 1}, {0, 0, 2}, {4, 0, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rubies[i]->GetX(), expected[i].x) << i;
        EXPECT_EQ(rubies[i]->GetY(), expected[i].y) << i;
        EXPECT_EQ(rubies[i]->GetBase(), chars[expected[i].base].get()) << i;
    }

    // A group past the last paragraph has no base; an empty text places nothing; neither fails.
    const STextRubyRequest past{5, 0, 1, 0, u"A", TestSupport::kBoxFontId, 8, 0, style.charStyle};
    const STextRubyRequest empty{0, 0, 1, 0, u"", TestSupport::kBoxFontId, 8, 0, style.charStyle};
    ASSERT_EQ(m_Field.AddRuby(&past), S_OK);
    ASSERT_EQ(m_Field.AddRuby(&empty), S_OK);
    ASSERT_EQ(m_Field.Layout(), S_OK);
    EXPECT_EQ(rubies.back()->GetBase(), nullptr);
    EXPECT_EQ(rubies.back()->GetX(), 0);
}

}  // namespace
