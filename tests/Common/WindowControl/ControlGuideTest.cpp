/*
 * Checks how the control guide turns key assignments into a strip of key icons and labels. The
 * fixture writes a white sheet image, empties the key assignments and loads the guide's resources;
 * a test then binds actions to keys, hands over a null-ended entry list, sets a position, calls
 * Rebuild and reads the quads back from the sprite. Setters just mark the guide as changed, so
 * geometry is read after Rebuild. The guide and the key table are globals shared by the fixture's
 * tests, which is why its destructor resets both.
 */
#include "Common/WindowControl/ControlGuide.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/SystemOption/KeyAssign.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/VykKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CWindowUiWorld;

// A label of the image area, 40 wide and 16 high, moving on by its width.
constexpr SControlGuideEntry Entry(ULONGLONG actions, INT labelY = 0) {
    return {actions, 0, -14, 40, 0, labelY, 40, 16, nullptr};
}

// The left and right edges of quad n (its first two vertices, back from the half-pixel shift).
std::pair<float, float> QuadEdges(const CGsSprite& sprite, UINT n) {
    // Six vertices make one quad, so quad 2 starts at vertex 12. Adding the half pixel back gives
    // whole numbers, which lets the tests compare floats exactly.
    const SSpriteVertex* v = sprite.GetVertices() + 6 * n;
    return {v[0].x + 0.5f, v[1].x + 0.5f};
}

class ControlGuideTest : public ::testing::Test {
protected:
    ControlGuideTest() {
        const TestSupport::Bytes pixels(512 * 512 * 4, 0xFF);
        const TestSupport::Bytes png = TestSupport::RgbaPng(512, 512, pixels);
        world.dir.Write("gd/ControlGuide.png", std::string(png.begin(), png.end()));
        g_KeyAssignInfo.Clear();
        EXPECT_EQ(LoadControlGuideResources(), S_OK);
    }
    ~ControlGuideTest() override {
        // Entries and bindings would otherwise reach the next test through the globals. This body
        // runs before the members are destroyed, so the guide is released while world still
        // exists.
        g_UserControlGuide.Release();
        g_KeyAssignInfo.Clear();
    }
    static void Bind(ULONGLONG action, LONG code) {
        const SKeyRecord key{code, 0, 0, 0};
        ASSERT_NE(g_KeyAssignInfo.Add(action, &key), nullptr);
    }

    CWindowUiWorld world;
    CUserControlGuide& guide = g_UserControlGuide;
};

TEST(ControlGuideIconTest, TableMapsEveryKeyOnceAndRefusesADuplicateRow) {
    size_t count = 0;
    const SControlGuideIcon* rows = GetControlGuideIcons(&count);
    ASSERT_EQ(count, 110u);
    std::map<LONG, size_t> map;
    ASSERT_EQ(BuildControlGuideIconMap(rows, count, &map), S_OK);
    EXPECT_EQ(map.size(), 110u);
    EXPECT_EQ(std::u16string(rows[map.at(0x5A)].name), u"Z");
    EXPECT_EQ(std::u16string(rows[map.at(0xDC)].name), u"\uFFE5");
    const SSpritePart& q = rows[map.at('Q')].parts[0];
    EXPECT_EQ(q.height, 14);
    EXPECT_EQ(q.srcY, 10 + 16 * 16);
    const SSpritePart& up = rows[map.at(0x26)].parts[0];
    EXPECT_EQ(up.offsetY, -14);
    EXPECT_EQ(rows[map.at(0x79)].parts[0].width, 39) << "F10 is wide";

    // The map still holds 110 rows from the call above. A repeated key has to fail the whole build
    // and leave the map empty, with neither the old rows nor the two good ones in it.
    const SControlGuideIcon twice[] = {rows[0], rows[1], rows[0]};
    EXPECT_EQ(BuildControlGuideIconMap(twice, 3, &map), E_FAIL);
    EXPECT_TRUE(map.empty());
}

TEST_F(ControlGuideTest, KeyIconsPrecedeTheLabelAndAPadOnlyActionLeavesNoGap) {
    Bind(INPUT_DECIDE, 0x0D);                          // Enter, 61 wide
    Bind(INPUT_CANCEL, static_cast<LONG>(0x100 | 3));  // a pad button only
    const SControlGuideEntry decide = Entry(INPUT_DECIDE), cancel = Entry(INPUT_CANCEL, 16);
    const SControlGuideEntry* list[] = {&decide, &cancel, nullptr};
    ASSERT_EQ(guide.SetEntries(list, nullptr), S_OK);
    guide.SetPosition(100, 500);
    guide.Rebuild();
    const CGsSprite& sprite = guide.GetSprite();
    ASSERT_EQ(sprite.GetCount(), 3u) << "Enter, its label, and the pad-only entry's label";
    // Traced from x = 100: Enter takes 100 to 161, its label 161 to 201, then comes a gap of 10
    // and the second label at 211 to 251.
    EXPECT_EQ(QuadEdges(sprite, 0), std::make_pair(100.0f, 161.0f));
    EXPECT_EQ(sprite.GetVertices()[0].y + 0.5f, 500.0f - 12);
    EXPECT_EQ(QuadEdges(sprite, 1), std::make_pair(161.0f, 201.0f));
    EXPECT_EQ(QuadEdges(sprite, 2), std::make_pair(211.0f, 251.0f)) << "the gap and no icon";
    // Vertex 12 opens quad 2. Its u times the sheet width of 512 gives the texel column, so the
    // entry's label x of 0 counts from the left edge of the label area.
    EXPECT_EQ(sprite.GetVertices()[12].u * 512, static_cast<float>(CONTROL_GUIDE_LABEL_X));
}

TEST_F(ControlGuideTest, AlignmentPlacesTheStripAgainstItsEdge) {
    Bind(INPUT_PREVIOUS, 0x21);  // PageUp 52
    Bind(INPUT_NEXT, 0x22);      // PageDown 53
    Bind(INPUT_CANCEL, 0x1B);    // Esc 38
    const SControlGuideEntry page = Entry(INPUT_PREVIOUS | INPUT_NEXT), back = Entry(INPUT_CANCEL);
    const SControlGuideEntry* list[] = {&page, &back, nullptr};
    ASSERT_EQ(guide.SetEntries(list, nullptr), S_OK);
    // The sum is 233. Right alignment starts at 790 - 233 = 557; the centre case halves in
    // integers, 233 / 2 = 116, and starts at 674. No gap follows the last label, so the
    // right-aligned strip ends exactly at 790.
    const INT width = 52 + 53 + 40 + 10 + 38 + 40;
    struct {
        DWORD alignment;
        float left;
    } cases[] = {{CONTROL_GUIDE_ALIGN_LEFT, 790},
                 {CONTROL_GUIDE_ALIGN_RIGHT, 790.0f - width},
                 {CONTROL_GUIDE_ALIGN_CENTER, 790.0f - width / 2}};
    guide.SetPosition(790, 592);
    for (const auto& c : cases) {
        guide.SetAlignment(c.alignment);
        guide.Rebuild();
        const CGsSprite& sprite = guide.GetSprite();
        ASSERT_EQ(sprite.GetCount(), 5u);
        EXPECT_EQ(QuadEdges(sprite, 0).first, c.left) << c.alignment;
        if (c.alignment == CONTROL_GUIDE_ALIGN_RIGHT) {
            EXPECT_EQ(QuadEdges(sprite, 4).second, 790.0f);
        }
    }
    EXPECT_EQ(guide.SetAlignment(3), E_INVALIDARG);
}

TEST_F(ControlGuideTest, ASeventhEntryIsRefusedAndSixStay) {
    const SControlGuideEntry entry = Entry(INPUT_DECIDE);
    // Seven pointers to one entry, then the null that ends the list. Repeats are accepted; the
    // seventh fails for its number, and the six before it are not rolled back.
    const SControlGuideEntry* list[] = {&entry, &entry, &entry, &entry, &entry, &entry, &entry, nullptr};
    EXPECT_EQ(guide.SetEntries(list, nullptr), E_CONTROL_GUIDE_FULL);
    EXPECT_EQ(guide.GetEntryCount(), 6u);
    EXPECT_EQ(guide.SetEntries(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ControlGuideTest, SettingAValueAgainAnswersOneAndDoesNotRebuild) {
    EXPECT_EQ(guide.SetPosition(790, 592), S_OK);
    EXPECT_EQ(guide.SetOpacity(0), S_OK);
    // Coming from 0 makes this a real change. That 255 then answers S_FALSE shows that the value
    // is limited before it is stored.
    EXPECT_EQ(guide.SetOpacity(300), S_OK);
    guide.Rebuild();
    EXPECT_FALSE(guide.IsChanged());
    EXPECT_EQ(guide.SetPosition(790, 592), S_FALSE);
    EXPECT_EQ(guide.SetOpacity(255), S_FALSE) << "300 became 255";
    // This test never sets the alignment, so the answer relies on the fixture leaving the guide
    // left-aligned, whatever an earlier test chose.
    EXPECT_EQ(guide.SetAlignment(CONTROL_GUIDE_ALIGN_LEFT), S_FALSE);
    EXPECT_FALSE(guide.IsChanged());
    EXPECT_EQ(guide.SetPosition(10, 592), S_OK);
    EXPECT_TRUE(guide.IsChanged());
}

TEST_F(ControlGuideTest, LabelsFromAnImageAreCopiedDownTheLabelAreaAfreshForEachList) {
    CSTexture labels;
    CVTexture* unused = TestSupport::MakeSolidTexture(world.gfx.Graphics(), labels, 0xFF102030, 64);
    ASSERT_NE(unused, nullptr);
    const SControlGuideEntry first = Entry(INPUT_DECIDE, 0), second = Entry(INPUT_CANCEL, 16);
    const SControlGuideEntry* list[] = {&first, &second, nullptr};
    // The second round passes the same list again. If copying went on from where the first round
    // stopped, entry 0 would land 32 lower, two labels of 16, and fail the check.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(guide.SetEntries(list, &labels), S_OK);
        EXPECT_EQ(guide.GetEntry(0).labelSrcY, CONTROL_GUIDE_LABEL_Y);
        EXPECT_EQ(guide.GetEntry(1).labelSrcY, CONTROL_GUIDE_LABEL_Y + 16);
        EXPECT_EQ(guide.GetEntry(1).labelSrcX, CONTROL_GUIDE_LABEL_X);
        EXPECT_EQ(guide.GetEntry(1).labelImage, nullptr);
    }
    g_Graphics.ReleaseTexture(unused);
}

TEST(ControlGuideUnloadedTest, EntriesWaitForTheImage) {
    CUserControlGuide guide;
    const SControlGuideEntry entry = Entry(INPUT_DECIDE);
    EXPECT_EQ(guide.AddEntry(&entry), E_CONTROL_GUIDE_NOT_LOADED);
    // Null counts as a bad argument even with no image loaded, so the pointer is checked before
    // the loading state.
    EXPECT_EQ(guide.AddEntry(nullptr), E_INVALIDARG);
}

}  // namespace
