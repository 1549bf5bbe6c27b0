/*
 * Exercises attribute changes, colour entries and link ranges on text laid out with a box font of
 * known glyph sizes. Text goes in through AddText, then a change record, colour entry or link
 * range is handed over and the state of each character is read back. Attribute changes are checked
 * straight after the call, whereas colour entries and link ranges take effect in UpdateColours and
 * UpdateLinks, which clear their dirty flags. The link test also needs a control, because the
 * buttons are children of the field's link item, and it feeds notifications to the item procedure
 * by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/TextControl/TextField.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextFieldKit.h"

namespace {

using TestSupport::TextStyle;

constexpr DWORD kWhite = 0xFFFFFF;

// Box font at size 8: 'あ' and 'I' have boxes of 8 x 8, 'A' of 4 x 8.
std::unique_ptr<CTextField> MakeField(const char16_t* text, INT width = 100) {
    // The steps use EXPECT because ASSERT returns without a value and can't be used in a function
    // that returns one. The field comes back even after a failed step.
    auto field = std::make_unique<CTextField>();
    EXPECT_EQ(field->SetSize(width, 60), S_OK);
    const STextFieldStyle style = TextStyle(text);
    EXPECT_EQ(field->AddText(&style), S_OK);
    return field;
}

// The size stays zero and the style is the default one, so a test sets just the members that its
// mask names.
STextAttrChange Change(WORD paragraph, WORD index, DWORD count, DWORD mask) {
    STextAttrChange change{};
    change.paragraph = paragraph;
    change.index = index;
    change.count = count;
    change.mask = mask;
    change.charStyle = TextStyle(u"").charStyle;
    return change;
}

TEST(TextFieldAttrTest, AChangeCountsCharactersAcrossANewline) {
    TestSupport::CTextFonts fonts;
    auto field = MakeField(u"AあI\nあA");
    // The text is stored as A, あ, I, newline, あ, A. Three characters from index 1 are those at 1,
    // 2 and 4: the newline at 3 uses up none of the count.
    STextAttrChange change = Change(0, 1, 3, TEXT_ATTR_COLOUR);
    change.charStyle.colour = RGB(200, 10, 10);
    ASSERT_EQ(field->ChangeCharAttributes(&change), S_OK);
    const auto& chars = field->GetChars();
    const DWORD expected[] = {kWhite, RGB(200, 10, 10), RGB(200, 10, 10), kWhite, RGB(200, 10, 10), kWhite};
    for (size_t i = 0; i < chars.size(); ++i) {
        // The entry of expected at the newline is a filler that keeps the indices aligned.
        if (chars[i]->GetCode() == u'\n') continue;
        EXPECT_EQ(chars[i]->Style().colour, expected[i]) << i;
        // An attribute change moves the base colour too, unlike a colour entry, which leaves it
        // alone.
        EXPECT_EQ(chars[i]->GetBaseColour(), expected[i]) << i;
    }
    // A start past the text changes nothing and succeeds; null is refused.
    change = Change(3, 0, 5, TEXT_ATTR_COLOUR);
    EXPECT_EQ(field->ChangeCharAttributes(&change), S_OK);
    TestSupport::LogCapture log;
    EXPECT_EQ(field->ChangeCharAttributes(nullptr), E_INVALIDARG);
}

TEST(TextFieldAttrTest, OnlyAFontChangeRasterisesAgain) {
    TestSupport::LogCapture log;
    // Declared outside the block so that the field outlives the fonts that rasterised its glyph.
    std::unique_ptr<CTextField> field;
    {
        TestSupport::CTextFonts fonts;
        field = MakeField(u"あ");
    }
    // With no font to be had, a colour change still goes through: it never rasterises.
    STextAttrChange colour = Change(0, 0, 1, TEXT_ATTR_COLOUR);
    colour.charStyle.colour = RGB(1, 2, 3);
    ASSERT_EQ(field->ChangeCharAttributes(&colour), S_OK);
    // The reference is used up to the end of the test, so it relies on changes altering the
    // character in place and not replacing the object.
    const CTextField::CChar& character = *field->GetChars()[0];
    EXPECT_EQ(character.Style().colour, RGB(1, 2, 3));
    EXPECT_FALSE(log.HasRecord("font 0x"));
    // A size change tries to: without the font it is logged and the glyph is kept.
    STextAttrChange size = Change(0, 0, 1, TEXT_ATTR_SIZE);
    size.size = 12;
    // The call succeeds although no glyph could be made; the log record is the sign of the
    // failure.
    ASSERT_EQ(field->ChangeCharAttributes(&size), S_OK);
    EXPECT_TRUE(log.HasRecord("font 0x"));
    EXPECT_EQ(character.GetBoxWidth(), 8);

    TestSupport::CTextFonts fonts;
    size.size = 16;
    // The mask now holds both bits, so one call has to rasterise at the new size and recolour as
    // well.
    size.mask |= TEXT_ATTR_COLOUR;
    size.charStyle.colour = RGB(4, 5, 6);
    ASSERT_EQ(field->ChangeCharAttributes(&size), S_OK);
    // The box of あ is as wide as the font size: 8 before, 16 now.
    EXPECT_EQ(character.GetBoxWidth(), 16);
    EXPECT_EQ(character.GetSize(), 16);
    EXPECT_EQ(character.Style().colour, RGB(4, 5, 6));
    EXPECT_EQ(character.GetBaseColour(), RGB(4, 5, 6));
    EXPECT_TRUE(field->GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
}

// Knows id 7 alone, which makes id 9 in the test below a miss.
DWORD TestResolver(DWORD id, void*) {
    return id == 7 ? RGB(1, 2, 3) : TEXT_COLOUR_UNRESOLVED;
}

TEST(TextFieldAttrTest, ColourEntriesApplyFromTheirPositionAndAResolverMissKeepsTheBase) {
    TestSupport::CTextFonts fonts;
    auto field = MakeField(u"AI\nあI\nA");
    field->SetColourResolver(TestResolver, nullptr);
    const STextFieldStyle style = TextStyle(u"");
    const STextRubyRequest ruby{1, 0, 1, 0, u"A", TestSupport::kBoxFontId, 8, 0, style.charStyle};
    ASSERT_EQ(field->AddRuby(&ruby), S_OK);
    // Paragraph 1 starts at index 3 and paragraph 2 at index 6. Id 7 therefore holds for 3 and 4,
    // until the entry with id 9 takes over at 6.
    for (const STextColourEntry& entry : {STextColourEntry{1, 0, 7}, STextColourEntry{2, 0, 9}})
        ASSERT_EQ(field->SetCharColour(&entry), S_OK);
    EXPECT_TRUE(field->GetDirtyFlags() & TEXT_FIELD_DIRTY_COLOURS);
    ASSERT_EQ(field->UpdateColours(), S_OK);
    EXPECT_FALSE(field->GetDirtyFlags() & TEXT_FIELD_DIRTY_COLOURS);
    const auto& chars = field->GetChars();
    // Indices 2 and 5 are newlines and are left out. An id of -1 means that no entry comes before
    // the character; character 6 keeps id 9 even though the resolver has no colour for it.
    const struct {
        size_t i;
        INT id;
        DWORD colour;
    } expected[] = {
        {0, -1, kWhite}, {1, -1, kWhite}, {3, 7, RGB(1, 2, 3)}, {4, 7, RGB(1, 2, 3)}, {6, 9, kWhite}};
    for (const auto& e : expected) {
        EXPECT_EQ(chars[e.i]->GetColourId(), e.id) << e.i;
        EXPECT_EQ(chars[e.i]->Style().colour, e.colour) << e.i;
        EXPECT_EQ(chars[e.i]->GetBaseColour(), kWhite) << e.i;
    }
    // The ruby over a coloured base takes its colour.
    EXPECT_EQ(field->GetRubyChars()[0]->Style().colour, RGB(1, 2, 3));
    // The first pass cleared the dirty flag, so a second one finds nothing to do.
    EXPECT_EQ(field->UpdateColours(), S_FALSE);
    TestSupport::LogCapture log;
    EXPECT_EQ(field->SetCharColour(nullptr), E_INVALIDARG);
}

// Collects the events of one range. The callback is static and finds its collector through the
// context pointer given with the range.
struct SLinkEvents {
    std::vector<DWORD> events;
    static bool Record(DWORD event, STextLinkInfo* info, void* context) {
        auto* self = static_cast<SLinkEvents*>(context);
        self->events.push_back(event);
        // A distinct result for each event lets the test see that the callback's answer travels
        // back to GetLinkResult.
        info->result = static_cast<INT>(100 + event);
        return true;
    }
};

TEST(TextFieldAttrTest, LinkRangesBecomeButtonsOneForEachPieceOfARunOnALine) {
    TestSupport::LogCapture log;
    TestSupport::CTextFonts fonts;
    // Without a control the ranges have nowhere to go.
    {
        auto loose = MakeField(u"AAA");
        const STextLinkRange range{0, 0, 2, nullptr, nullptr};
        ASSERT_EQ(loose->AddLinkRange(&range), S_OK);
        EXPECT_EQ(loose->UpdateLinks(), E_TEXT_NO_LINK_ITEM);
        EXPECT_TRUE(log.HasRecord("リンクタグが利用できる状態に初期化されていません。"));
        // Clearing the ranges lets the pass finish.
        loose->ClearLinks();
        EXPECT_EQ(loose->UpdateLinks(), S_OK);
        EXPECT_FALSE(loose->GetDirtyFlags() & TEXT_FIELD_DIRTY_LINKS);
    }

    // Locals are destroyed in reverse order, so the field goes before the control and graphics it
    // was initialised with.
    CGraphics graphics;
    GsUIF::CControl control;
    ASSERT_TRUE(control.Init());
    CTextField field;
    // A width of 16 holds two boxes of 8, which forces the line break after the second character.
    ASSERT_EQ(field.SetSize(16, 60), S_OK);
    ASSERT_EQ(field.Init(&graphics, &control, nullptr, 3), S_OK);
    // Two lines of two: "ああ" / "あA".
    const STextFieldStyle style = TextStyle(u"あああA");
    ASSERT_EQ(field.AddText(&style), S_OK);
    SLinkEvents first, second;
    // The second range, added last, wins the overlap at character 1; the first keeps characters
    // 2 and 3, which lie on the next line.
    const STextLinkRange ranges[] = {{0, 1, 3, SLinkEvents::Record, &first},
                                     {0, 0, 2, SLinkEvents::Record, &second}};
    for (const STextLinkRange& range : ranges)
        ASSERT_EQ(field.AddLinkRange(&range), S_OK);
    EXPECT_EQ(field.FindLinkRange(0, 1)->context, &second);
    EXPECT_EQ(field.FindLinkRange(0, 3)->context, &first);
    // The text ends at index 3, as does the first range (1 + 3 characters), so index 4 has no
    // range.
    EXPECT_EQ(field.FindLinkRange(0, 4), nullptr);
    ASSERT_EQ(field.UpdateLinks(), S_OK);

    const auto& chars = field.GetChars();
    EXPECT_EQ(chars[0]->GetLink()->context, &second);
    EXPECT_EQ(chars[1]->GetLink()->context, &second);
    EXPECT_EQ(chars[2]->GetLink()->context, &first);
    EXPECT_EQ(chars[2]->GetLinkRun(), chars[3]->GetLinkRun());
    EXPECT_NE(chars[1]->GetLinkRun(), chars[2]->GetLinkRun());
    GsUIF::CItem* item = field.GetLinkItem();
    const auto& buttons = item->GetChildren();
    // Characters 0 and 1 form one run on the first line, 2 and 3 another on the second: one button
    // each.
    ASSERT_EQ(buttons.size(), 2u);
    const GsUIF::SUIFItemDesc& a = buttons.at(0)->GetDesc();
    const GsUIF::SUIFItemDesc& b = buttons.at(1)->GetDesc();
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(b.y, 8);
    // One box of 8 and one of 4 give 12; the y of 8 above is the height of the first line.
    EXPECT_EQ(b.width, 12);
    // Every record heard that the items were built.
    EXPECT_EQ(first.events, std::vector<DWORD>{TEXT_LINK_EVENT_RESET});
    EXPECT_EQ(second.events, std::vector<DWORD>{TEXT_LINK_EVENT_RESET});

    // A button's notifications reach the range's callback as link events.
    const struct {
        // A click leaves the link hovered, and losing the focus sets the id back to -1. A
        // notification with no link event of its own still reaches the callback, as
        // TEXT_LINK_EVENT_NONE.
        DWORD code;
        DWORD event;
        INT hovered;
    } notes[] = {{GsUIF::UIF_NOTIFY_FOCUS_POINTER, TEXT_LINK_EVENT_HOVER, 1},
                 {GsUIF::UIF_NOTIFY_CLICKED, TEXT_LINK_EVENT_CLICKED, 1},
                 {GsUIF::UIF_NOTIFY_FOCUS_LOST, TEXT_LINK_EVENT_LEAVE, -1},
                 {GsUIF::UIF_NOTIFY_REPEAT, TEXT_LINK_EVENT_NONE, -1}};
    for (const auto& n : notes) {
        // The second button belongs to the first range, so its events arrive in first and not in
        // second.
        GsUIF::SUIFNotify notify{n.code, buttons.at(1)};
        EXPECT_EQ(TextFieldLinkItemProc(item, GsUIF::UIF_MSG_NOTIFY, &notify, nullptr), 0);
        EXPECT_EQ(first.events.back(), n.event) << n.code;
        EXPECT_EQ(field.GetLinkResult(), static_cast<INT>(100 + n.event));
        EXPECT_EQ(field.GetHoveredLinkId(), n.hovered) << n.code;
    }

    field.ClearLinks();
    // The buttons go with ClearLinks itself, before the next UpdateLinks.
    EXPECT_TRUE(item->GetChildren().empty());
    EXPECT_EQ(field.FindLinkRange(0, 0), nullptr);
    EXPECT_EQ(field.UpdateLinks(), S_OK);
}

}  // namespace
