/*
 * Checks a text field from its text up to its link item: how added text becomes characters and
 * paragraphs, how characters are restyled, and how text prepared on another thread is taken over.
 * Further tests follow lines, bounds, drawn pixels and the item registered with the interface
 * control. Changes to text or size only mark the field; the layout is done later by Layout, by an
 * update or by a query that needs it. Tests therefore read lines and positions after such a call.
 * The font set comes before any text, since adding text looks up its face.
 */
#include "Common/TextControl/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Common/UserInterface/GsUIFControl.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextFieldKit.h"

namespace {

using TestSupport::CTextFonts;
using TestSupport::STextFieldKit;
using TestSupport::TextStyle;

// Box font at size 8: 'あ' and 'I' advance 8, 'A' and ' ' advance 4; every cell is 8 high.

TEST(TextFieldTest, ParagraphsRunBetweenNewlines) {
    CTextFonts fonts;
    CTextField field;
    // Indices: 0 and 1 before the newline at 2, then 3, 4 and the space at 5.
    const STextFieldStyle first = TextStyle(u"あA\nIあ ");
    ASSERT_EQ(field.AddText(&first), S_OK);
    const auto& chars = field.GetChars();
    ASSERT_EQ(chars.size(), 6u);
    EXPECT_EQ(chars[2]->GetCode(), u'\n');
    EXPECT_EQ(chars[2]->GetBoxHeight(), 8);  // a newline is as high as the style's size
    EXPECT_EQ(chars[1]->GetAdvance(), 4);
    EXPECT_EQ(chars[1]->GetColourId(), -1);
    EXPECT_EQ(chars[1]->GetBaseColour(), 0xFFFFFFu);
    EXPECT_EQ(chars[1]->GetPlacementFlags(), TEXT_FIELD_DEFAULT_PLACEMENT);
    const auto& paragraphs = field.GetParagraphs();
    // The newline stays in the character list but belongs to no paragraph's count, so the second
    // paragraph starts at 3 and not at 2.
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].first, 0u);
    EXPECT_EQ(paragraphs[0].count, 2u);
    EXPECT_EQ(paragraphs[1].first, 3u);
    EXPECT_EQ(paragraphs[1].count, 3u);
    EXPECT_EQ(field.FindChar(1, 2), 5u);
    // An index past the paragraph or a paragraph that does not exist gives 6, the end of the list,
    // and no error. A caller has to compare the result with the size before using it as an index.
    EXPECT_EQ(field.FindChar(1, 9), 6u);
    EXPECT_EQ(field.FindChar(2, 0), 6u);

    // More text continues the last paragraph; a trailing newline leaves an empty one after it.
    const STextFieldStyle more = TextStyle(u"A\n");
    ASSERT_EQ(field.AddText(&more), S_OK);
    // The list is held by reference, so it shows the growth. 'A' becomes character 6 and the
    // newline 7; the new paragraph starts at 8, a place no character fills yet.
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[1].count, 4u);
    EXPECT_EQ(paragraphs[2].first, 8u);
    EXPECT_EQ(paragraphs[2].count, 0u);
    EXPECT_EQ(field.FindChar(2, 0), 8u);

    field.Clear();
    EXPECT_TRUE(field.GetChars().empty());
    EXPECT_TRUE(field.GetParagraphs().empty());
    // An empty text appends nothing, opens the first paragraph and marks the layout.
    ASSERT_EQ(field.Layout(), S_OK);
    // Seen clear here, so the flag found set below can only come from the empty text.
    EXPECT_FALSE(field.GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
    const STextFieldStyle empty = TextStyle(u"");
    ASSERT_EQ(field.AddText(&empty), S_OK);
    EXPECT_EQ(field.GetParagraphs().size(), 1u);
    EXPECT_TRUE(field.GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
}

TEST(TextFieldTest, ACharacterRestylesAndRasterisesAgainWithItsBaseColour) {
    TestSupport::LogCapture log;
    CTextFonts fonts;
    CTextField field;
    const STextFieldStyle style = TextStyle(u"あ");
    ASSERT_EQ(field.AddText(&style), S_OK);
    CTextField::CChar& character = *field.GetChars()[0];
    // A copy of the present style, so only the colour and the edge differ.
    STextCharStyle next = style.charStyle;
    next.colour = RGB(10, 20, 30);
    next.flags = TEXT_CHAR_EDGE;
    next.edgeX = next.edgeY = 1;
    bool changed = false;
    ASSERT_TRUE(character.Restyle(&next, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(character.GetBaseColour(), RGB(10, 20, 30));
    EXPECT_EQ(character.Style().colour, RGB(10, 20, 30));
    // Without a style the current one is applied again: nothing to rebuild.
    ASSERT_TRUE(character.Restyle(nullptr, &changed));
    EXPECT_FALSE(changed);
    STextCharStyle current{};
    ASSERT_TRUE(character.GetStyle(&current));
    EXPECT_EQ(current.colour, RGB(10, 20, 30));
    EXPECT_FALSE(character.GetStyle(nullptr));

    // Twice the size: a glyph twice as wide, the base colour kept, the style's colour drawn.
    HFONT font = CreateFontW(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                             u"TalvonexTextBox");
    next.colour = RGB(1, 2, 3);
    ASSERT_TRUE(character.Rerasterise(font, nullptr, &next));
    // The glyph's pixels already lie in the character's planes, so the font can go before they are
    // checked.
    DeleteObject(font);
    // The edge of 1 does not widen the body plane: it has the glyph's 16 alone.
    EXPECT_EQ(character.GetBodyPlane().GetWidth(), 16u);
    // Restyle moved the base colour above, while Rerasterise changes only the colour in the style.
    EXPECT_EQ(character.GetBaseColour(), RGB(10, 20, 30));
    EXPECT_EQ(character.Style().colour, RGB(1, 2, 3));
    EXPECT_FALSE(character.Rerasterise(nullptr, nullptr, nullptr));
}

// Copies the rows without the padding between them, so two planes compare equal by their pixels
// even if their pitches differ or the unused bytes hold other values.
std::vector<BYTE> BodyBytes(const CTextCharaImage& image) {
    const CAlphaSurface& plane = image.GetBodyPlane();
    std::vector<BYTE> bytes;
    for (UINT y = 0; y < plane.GetHeight(); ++y) {
        const BYTE* row = plane.GetTopRow() + static_cast<std::ptrdiff_t>(y) * plane.GetPitch();
        bytes.insert(bytes.end(), row, row + plane.GetWidth());
    }
    return bytes;
}

// Knows one id and reports the others as unresolved. The second argument is the context given
// along with the resolver, null in this test.
DWORD ResolveSeven(DWORD id, void*) {
    return id == 7 ? RGB(1, 2, 3) : TEXT_COLOUR_UNRESOLVED;
}

// A text made on another thread is what AddText would have made, and belongs to the field that
// takes it.
TEST(TextFieldTest, APreparedTextMadeOnAnotherThreadIsWhatAddTextMakes) {
    CTextFonts fonts;
    STextFieldStyle style = TextStyle(u"あA\nIあ ");
    // With an edge the dilated planes take part in the comparison too.
    style.charStyle.flags |= TEXT_CHAR_EDGE;
    style.charStyle.edgeX = style.charStyle.edgeY = 1;
    CTextFieldPreparedText prepared;
    // Starts as a failure, so only a result written by the thread can pass. The join comes before
    // the read, which is why the variable needs no lock.
    HRESULT made = E_FAIL;
    std::thread([&] { made = prepared.Rasterise(&style, 0x300); }).join();
    ASSERT_EQ(made, S_OK);
    CTextField direct, taken;
    ASSERT_EQ(direct.AddText(&style), S_OK);
    // Laying out the empty field first clears its layout mark, so the mark checked below must come
    // from taking the text.
    taken.Clear();
    ASSERT_EQ(taken.Layout(), S_OK);
    ASSERT_EQ(taken.SetPreparedText(&prepared), S_OK);
    // The characters have moved over to the field, which leaves the object free to be filled
    // again.
    EXPECT_TRUE(prepared.IsEmpty());
    EXPECT_TRUE(taken.GetDirtyFlags() & TEXT_FIELD_DIRTY_LAYOUT);
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(taken.GetChars().size(), direct.GetChars().size());
    for (size_t i = 0; i < direct.GetChars().size(); ++i) {
        const CTextField::CChar& a = *direct.GetChars()[i];
        const CTextField::CChar& b = *taken.GetChars()[i];
        EXPECT_EQ(b.GetCode(), a.GetCode()) << i;
        EXPECT_EQ(b.GetAdvance(), a.GetAdvance()) << i;
        EXPECT_EQ(b.GetBoxHeight(), a.GetBoxHeight()) << i;
        EXPECT_EQ(b.GetDilatedPlane().GetWidth(), a.GetDilatedPlane().GetWidth()) << i;
        EXPECT_EQ(BodyBytes(b), BodyBytes(a)) << i;
    }
    ASSERT_EQ(taken.GetParagraphs().size(), 2u);
    EXPECT_EQ(taken.GetParagraphs()[1].first, 3u);
    EXPECT_EQ(taken.GetParagraphs()[1].count, 3u);

    // More continues the last paragraph; a colour id resolves through the field that took them.
    const STextFieldStyle more = TextStyle(u"A\nI");
    // The same object is filled a second time. Its three characters take the places 6 to 8, the
    // newline at 7.
    ASSERT_EQ(prepared.Rasterise(&more, 0), S_OK);
    ASSERT_EQ(taken.AddPreparedText(&prepared), S_OK);
    ASSERT_EQ(taken.GetParagraphs().size(), 3u);
    EXPECT_EQ(taken.GetParagraphs()[1].count, 4u);
    EXPECT_EQ(taken.GetParagraphs()[2].first, 8u);
    taken.SetColourResolver(ResolveSeven, nullptr);
    // Paragraph 2, character 0, colour id 7: that paragraph starts at 8, so this is the 'I'.
    const STextColourEntry seven{2, 0, 7};
    ASSERT_EQ(taken.SetCharColour(&seven), S_OK);
    // Setting the id is one step and looking it up another: the colour is read only after the
    // resolver has been asked here.
    ASSERT_EQ(taken.UpdateColours(), S_OK);
    EXPECT_EQ(taken.GetChars()[8]->Style().colour, RGB(1, 2, 3));

    // A text made for vertical writing is refused by a horizontal field, and kept.
    TestSupport::LogCapture log;
    ASSERT_EQ(prepared.Rasterise(&more, TEXT_FIELD_VERTICAL), S_OK);
    EXPECT_EQ(taken.AddPreparedText(&prepared), E_INVALIDARG);
    EXPECT_EQ(taken.AddPreparedText(nullptr), E_INVALIDARG);
    // Six characters from the first text and three from the second; the refused one added none.
    EXPECT_EQ(taken.GetChars().size(), 9u);
    EXPECT_FALSE(prepared.IsEmpty());
}

TEST(TextFieldTest, RefusedTextsAndSizesChangeNothing) {
    TestSupport::LogCapture log;
    CTextFonts fonts;
    CTextField field;
    EXPECT_EQ(field.AddText(nullptr), E_INVALIDARG);
    // A null text is an error, unlike an empty one, which is accepted.
    STextFieldStyle style = TextStyle(nullptr);
    EXPECT_EQ(field.AddText(&style), E_INVALIDARG);
    // The arguments are sound but no font has this id, hence E_FAIL and a log record in place of
    // E_INVALIDARG.
    style = TextStyle(u"A", 0x77);
    EXPECT_EQ(field.AddText(&style), E_FAIL);
    EXPECT_TRUE(log.HasRecord("not found : face=0x00000077"));
    EXPECT_TRUE(field.GetChars().empty());

    // A valid size goes in first, so the checks after the loop can tell that the refused ones left
    // it alone.
    ASSERT_EQ(field.SetSize(30, 20), S_OK);
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -3}})
        EXPECT_EQ(field.SetSize(w, h), E_INVALIDARG) << w << " x " << h;
    EXPECT_EQ(field.GetWidth(), 30);
    EXPECT_EQ(field.GetHeight(), 20);
    EXPECT_EQ(field.Init(nullptr, nullptr, nullptr, 0), E_INVALIDARG);
}

TEST(TextFieldTest, LinesBreakAtTheWidthAndStackDown) {
    STextFieldKit kit;
    ASSERT_EQ(kit.field.SetSize(20, 60), S_OK);
    ASSERT_EQ(kit.field.SetLineSpacing(2), S_OK);
    // Two wide characters fit a line of 20; a newline alone is a line of no characters.
    const STextFieldStyle style = TextStyle(u"あああ\n\nA");
    ASSERT_EQ(kit.field.AddText(&style), S_OK);
    ASSERT_EQ(UpdateTextField(&kit.field, false), S_OK);
    const auto& lines = kit.field.GetLines();
    ASSERT_EQ(lines.size(), 4u);
    // The first newline is character 3 and ends the second line. The empty line starts at the
    // second newline, 4, and 'A' at 5.
    const struct {
        size_t first;
        DWORD count;
        INT width;
    } expected[] = {{0, 2, 16}, {2, 1, 8}, {4, 0, 0}, {5, 1, 4}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].first, expected[i].first) << i;
        EXPECT_EQ(lines[i].count, expected[i].count) << i;
        EXPECT_EQ(lines[i].width, expected[i].width) << i;
        // The empty line is no exception, as a newline carries the height of its style.
        EXPECT_EQ(lines[i].height, 8) << i;
    }
    const auto& chars = kit.field.GetChars();
    EXPECT_EQ(chars[1]->GetX(), 8);
    EXPECT_EQ(chars[2]->GetX(), 0);
    EXPECT_EQ(chars[2]->GetY(), 10);
    EXPECT_EQ(chars[5]->GetY(), 30);
    EXPECT_EQ(kit.field.GetLineCharCount(0), 2);
    TestSupport::LogCapture log;
    // A line that does not exist gives -1, which keeps it apart from an empty line's 0.
    EXPECT_EQ(kit.field.GetLineCharCount(4), -1);

    // Bounds leave the newlines out; the last character's cell is that of 'A'.
    RECT cells{}, last{};
    // The widest line gives the right side, 16. The bottom is 30 + 8 = 38, with no spacing after
    // the last line.
    ASSERT_EQ(GetTextFieldCellBounds(&kit.field, &cells, false), S_OK);
    EXPECT_EQ(cells.left, 0);
    EXPECT_EQ(cells.top, 0);
    EXPECT_EQ(cells.right, 16);
    EXPECT_EQ(cells.bottom, 38);
    ASSERT_EQ(kit.field.SetPosition(100, 50), S_OK);
    // With true the field's position is added: 50 + 38 = 88. The last character's rectangle below
    // stays relative to the field, so its left is 0 and not 100.
    ASSERT_EQ(GetTextFieldCellBounds(&kit.field, &cells, true), S_OK);
    EXPECT_EQ(cells.left, 100);
    EXPECT_EQ(cells.bottom, 88);
    ASSERT_EQ(GetTextFieldLastCharRect(&last, &kit.field), S_OK);
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.top, 30);
    EXPECT_EQ(last.right, 4);
    EXPECT_EQ(last.bottom, 38);

    // A text ending in a newline has no line after it: the last line is that of "A".
    const STextFieldStyle trailing = TextStyle(u"AI\n");
    ASSERT_EQ(kit.field.SetText(&trailing), S_OK);
    // No update is called after the new text: the query lays the field out itself, so the line
    // count is read after it.
    ASSERT_EQ(GetTextFieldLastCharRect(&last, &kit.field), S_OK);
    EXPECT_EQ(kit.field.GetLineCount(), 1u);
    EXPECT_EQ(last.left, 4);
    EXPECT_EQ(last.right, 12);
    // A new size alone lays the text out again.
    ASSERT_EQ(kit.field.SetSize(6, 60), S_OK);
    // 'A' takes 4 of the 6, so the 'I' moves to a line of its own at 10, although its 8 do not fit
    // there either.
    ASSERT_EQ(GetTextFieldLastCharRect(&last, &kit.field), S_OK);
    EXPECT_EQ(kit.field.GetLineCount(), 2u);
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.top, 10);
}

TEST(TextFieldTest, AnEmptyFieldHasNoLastCharacterAndUpdatesOnceAfterAChange) {
    TestSupport::LogCapture log;
    STextFieldKit kit;
    // Filled with other values, so the zeros must have been written by the call. The four are
    // joined with OR, which gives 0 only if each of them is 0.
    RECT last{1, 2, 3, 4};
    EXPECT_EQ(GetTextFieldLastCharRect(nullptr, &kit.field), E_INVALIDARG);
    ASSERT_EQ(GetTextFieldLastCharRect(&last, &kit.field), S_OK);
    EXPECT_EQ(last.left | last.top | last.right | last.bottom, 0);
    const STextFieldStyle newline = TextStyle(u"\n");
    ASSERT_EQ(kit.field.AddText(&newline), S_OK);
    last = RECT{1, 2, 3, 4};
    ASSERT_EQ(GetTextFieldLastCharRect(&last, &kit.field), S_OK);
    EXPECT_EQ(last.left | last.top | last.right | last.bottom, 0);

    // The query above already brought the field up to date, so nothing is left to do. S_FALSE
    // still counts as success; only a comparison with S_OK tells the two apart.
    EXPECT_EQ(kit.field.Update(false), S_FALSE);
    const STextFieldStyle style = TextStyle(u"あI");
    ASSERT_EQ(kit.field.AddText(&style), S_OK);
    EXPECT_EQ(kit.field.Update(false), S_OK);
    EXPECT_EQ(kit.field.Update(false), S_FALSE);
    EXPECT_EQ(kit.field.GetDirtyFlags(), 0u);

    // Never given to Init, so it has no graphics to update or draw with.
    CTextField loose;
    EXPECT_EQ(UpdateTextField(&loose, false), E_TEXT_NO_BUFFER);
    EXPECT_EQ(DrawTextField(&loose, 255), E_TEXT_NO_BUFFER);
}

TEST(TextFieldTest, ARangePastTheLastLineDrawsNothing) {
    STextFieldKit kit;
    ASSERT_EQ(kit.field.SetSize(200, 50), S_OK);
    ASSERT_EQ(kit.field.SetPosition(10, 10), S_OK);
    const STextFieldStyle style = TextStyle(u"ああ");
    ASSERT_EQ(kit.field.AddText(&style), S_OK);
    for (DWORD line : {1u, 7u}) {
        TestSupport::CTestFrame frame(kit.gfx, RGB(0, 0, 0));
        EXPECT_EQ(DrawTextFieldRange(&kit.field, line, 5, 255), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        ASSERT_EQ(pixels.size(), 800u * 600u);
        // The mask drops the top byte, which is no part of the colour.
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](DWORD p) { return (p & 0xFFFFFF) == 0; }));
    }
    // A count past the line draws the whole line.
    TestSupport::CTestFrame frame(kit.gfx, RGB(0, 0, 0));
    EXPECT_EQ(DrawTextFieldRange(&kit.field, 0, 9, 255), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // The field starts at (10, 10), so x 13 lies 3 pixels into the first character, and x 21 is 10
    // + 8 + 3, the same spot in the second.
    EXPECT_TRUE(TestSupport::RgbNear(pixels[13 * 800 + 13], 0xFFFFFF));
    EXPECT_TRUE(TestSupport::RgbNear(pixels[13 * 800 + 21], 0xFFFFFF));
}

TEST(TextFieldTest, TheLinkItemFollowsTheField) {
    TestSupport::LogCapture log;
    CTextFonts fonts;
    CGraphics graphics;
    // Declared before the field, so it is destroyed after it and outlives the item the field
    // registers.
    GsUIF::CControl control;
    ASSERT_TRUE(control.Init());
    CTextField field;
    // Size and position are set before Init, and the new item has to take them over.
    ASSERT_EQ(field.SetSize(40, 20), S_OK);
    ASSERT_EQ(field.SetPosition(30, 40), S_OK);
    // With no parent given, the item goes under the root, where id 7 finds it.
    ASSERT_EQ(field.Init(&graphics, &control, nullptr, 7), S_OK);
    GsUIF::CItem* item = field.GetLinkItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(control.GetRootItem()->FindChild(7), item);
    // The user data leads from the item back to its field.
    EXPECT_EQ(item->GetUserData(), &field);
    EXPECT_EQ(item->GetProcedure(), TextFieldLinkItemProc);
    EXPECT_EQ(item->GetInputLevel(), 0);
    const GsUIF::SUIFItemDesc& desc = item->GetDesc();
    EXPECT_EQ(desc.linkUp, GsUIF::UIF_LINK_PREVIOUS);
    EXPECT_EQ(desc.linkDown, GsUIF::UIF_LINK_NEXT);
    EXPECT_EQ(desc.linkLeft, GsUIF::UIF_LINK_PREVIOUS);
    EXPECT_EQ(desc.linkRight, GsUIF::UIF_LINK_NEXT);
    EXPECT_EQ(desc.width, 40);
    EXPECT_EQ(item->GetAbsoluteY(), 40);
    // Later changes must reach the existing item without another Init.
    ASSERT_EQ(field.SetPosition(5, 6), S_OK);
    ASSERT_EQ(field.SetSize(70, 8), S_OK);
    EXPECT_EQ(item->GetAbsoluteX(), 5);
    EXPECT_EQ(item->GetDesc().height, 8);
    ASSERT_EQ(field.EnableLinks(false), S_OK);
    EXPECT_TRUE(item->IsDisabled());
    // The item answers hit tests over the field and passes other messages on as items do.
    GsUIF::SUIFPoint inside{10, 10}, outside{80, 10};
    EXPECT_EQ(item->SendMessage(GsUIF::UIF_MSG_HIT_TEST, &inside), 1);
    EXPECT_EQ(item->SendMessage(GsUIF::UIF_MSG_HIT_TEST, &outside), 0);
    EXPECT_EQ(item->SendMessage(GsUIF::UIF_MSG_FOCUS_GAINED, nullptr), 0);
    // Another id under the same parent is taken; the field's item goes with its release.
    CTextField twin;
    EXPECT_EQ(twin.Init(&graphics, &control, nullptr, 7), MakeHr(0x80071392));
    // The item pointer must not be used from here on; the checks ask the control and the field
    // instead.
    field.Release();
    EXPECT_EQ(control.GetRootItem()->FindChild(7), nullptr);
    EXPECT_EQ(field.GetLinkItem(), nullptr);
}

}  // namespace
