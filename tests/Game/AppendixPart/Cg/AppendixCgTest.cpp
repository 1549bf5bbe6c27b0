#include "Game/AppendixPart/Cg/AppendixCg.h"

#include <gtest/gtest.h>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SoundControl/SoundBank.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/ExtrasKit.h"

namespace {

using TestSupport::CExtrasWorld;
using TestSupport::ExtrasPictureColour;

// The first page: entry 0 (id 12) and entry 1 (id 13) single pictures, entry 2 two stacked pairs.
constexpr DWORD kFirst = 12, kSecond = 13, kStackedHalf = 14;

// A page of thumbnails: the unlocked and new entry shows its picture and its mark, a locked one
// only its frame, and activating a locked entry answers with the refusal sound and stays.
TEST(AppendixCgTest, ALockedEntryShowsItsFrameAndRefuses) {
    CExtrasWorld extras(true);
    extras.WritePictures({});
    extras.Open({kFirst, kStackedHalf});  // entry 2 only half opened
    ASSERT_TRUE(extras.StartGallery());
    CTWork_AppendixCg* work = extras.work;
    ASSERT_EQ(work->m_ThumbCount, 16u);
    EXPECT_TRUE(work->m_Thumbs[0].unlocked);
    EXPECT_TRUE(work->m_Thumbs[0].isNew);
    EXPECT_FALSE(work->m_Thumbs[1].unlocked);
    EXPECT_FALSE(work->m_Thumbs[2].unlocked) << "a half-opened variation unlocks nothing";
    EXPECT_FALSE(work->m_Thumbs[2].isNew);

    // The screen, as a player sees it: thumbnail 0 at (249, 104) shows the first sheet's night sky
    // and, at (+78, +66), the red new mark; thumbnail 1 at (380, 104) the frame's dark inside.
    ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_NewBlink.GetValue() > 200; }));
    const std::vector<DWORD> screen = extras.world.Screen();
    const auto at = [&](INT x, INT y) { return screen.at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF; };
    const DWORD sky = at(260, 110), inside = at(385, 170), mark = at(249 + 84, 104 + 70);
    EXPECT_LT(sky & 0xFF, 0x70u) << std::hex << sky;
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << "the night sky is blue";
    EXPECT_EQ(inside, 0x0C1020u) << "a locked entry shows the frame's inside";
    EXPECT_GT((mark >> 16) & 0xFF, 0xA0u) << std::hex << mark << ": the new mark";

    extras.ClearSe();
    CExtrasWorld::Activate(work->m_pRoot, work->m_Thumbs[2].item);
    extras.world.Frame();
    EXPECT_TRUE(extras.SystemSeOnly(SYSTEM_SE_REFUSED));
    EXPECT_EQ(work->m_Phase, CG_PHASE_IDLE);
    EXPECT_EQ(work->m_pViewer, nullptr);
}

// The previous and next keys walk every page of every category in a ring.
TEST(AppendixCgTest, TheKeysWalkThePagesOfAllCategoriesInARing) {
    CExtrasWorld extras;
    extras.WritePictures({});
    ASSERT_TRUE(extras.StartGallery());
    CTWork_AppendixCg* work = extras.work;
    const struct {
        DWORD category, page;
        ULONGLONG key;
        DWORD nextCategory, nextPage;
    } rows[] = {{4, 2, INPUT_NEXT, 0, 0},     {0, 0, INPUT_PREVIOUS, 4, 2}, {0, 0, INPUT_NEXT, 0, 1},
                {0, 1, INPUT_NEXT, 1, 0},     {1, 0, INPUT_PREVIOUS, 0, 1}, {4, 0, INPUT_PREVIOUS, 3, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "category " << row.category << " page " << row.page);
        work->m_Category = row.category;
        work->m_Page = row.page;
        work->m_Phase = CG_PHASE_CATEGORY;
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == CG_PHASE_IDLE; }));
        extras.world.Press(row.key);
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase != CG_PHASE_IDLE; }));
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == CG_PHASE_IDLE; }));
        EXPECT_EQ(work->m_Category, row.nextCategory);
        EXPECT_EQ(work->m_Page, row.nextPage);
        EXPECT_EQ(work->m_Common.m_Page, row.nextPage);
        EXPECT_EQ(work->m_pPage, &GetCgCategory(row.nextCategory)->pages[row.nextPage]);
    }
}

// The current category's tab only plays the cursor sound; another tab opens its category's first
// page; a page button wraps inside the category, and with one page both stay on it (1/1).
TEST(AppendixCgTest, TabsAndPageButtons) {
    CExtrasWorld extras(true);
    extras.WritePictures({});
    ASSERT_TRUE(extras.StartGallery());
    CTWork_AppendixCg* work = extras.work;
    extras.ClearSe();
    CExtrasWorld::Activate(work->m_pRoot, work->m_Tabs[0].item);
    EXPECT_TRUE(extras.SystemSeOnly(SYSTEM_SE_FOCUS));
    EXPECT_EQ(work->m_Phase, CG_PHASE_IDLE);

    CExtrasWorld::Activate(work->m_pRoot, work->m_Common.m_PreviousPage.item);
    ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == CG_PHASE_IDLE && work->m_Page == 1; }))
        << "previous from page 1 of 2 wraps to page 2";

    CExtrasWorld::Activate(work->m_pRoot, work->m_Tabs[1].item);
    EXPECT_EQ(work->m_Phase, CG_PHASE_CATEGORY);
    ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == CG_PHASE_IDLE; }));
    EXPECT_EQ(work->m_Category, 1u);
    EXPECT_EQ(work->m_Page, 0u);
    ASSERT_EQ(work->m_Common.m_PageCount, 1u);
    for (SApxButton* button : {&work->m_Common.m_PreviousPage, &work->m_Common.m_NextPage}) {
        ASSERT_NE(button->item, nullptr);
        CExtrasWorld::Activate(work->m_pRoot, button->item);
        ASSERT_TRUE(extras.world.FrameUntil([&] { return work->m_Phase == CG_PHASE_IDLE; }));
        EXPECT_EQ(work->m_Common.m_Page, 0u);
        EXPECT_EQ(work->m_pPage, &GetCgCategory(1)->pages[0]);
    }
}

// Viewing an entry marks its pictures viewed; when the viewer closes the page is built again and
// the entry's new mark is gone.
TEST(AppendixCgTest, TheViewedEntryLosesItsNewMarkWhenTheViewerCloses) {
    CExtrasWorld extras;
    extras.WritePictures({{kFirst, {800, 600}}, {kSecond, {800, 600}}});
    extras.Open({kFirst, kSecond});
    ASSERT_TRUE(extras.StartGallery());
    CTWork_AppendixCg* work = extras.work;
    ASSERT_TRUE(work->m_Thumbs[1].isNew);
    ASSERT_TRUE(extras.OpenViewer(1));
    EXPECT_TRUE(IsCgViewed(kSecond));
    EXPECT_TRUE(work->m_Thumbs[1].isNew) << "the page waits for the viewer";
    extras.world.Press(INPUT_CANCEL);
    ASSERT_TRUE(extras.world.FrameUntilEvent([&] { return work->m_Phase == CG_PHASE_IDLE; }));
    EXPECT_EQ(work->m_pViewer, nullptr);
    EXPECT_FALSE(work->m_Thumbs[1].isNew);
    EXPECT_TRUE(work->m_Thumbs[0].isNew);
    EXPECT_FALSE(work->m_pRoot->IsDisabled()) << "the gallery takes input again";
}

// A page of more than sixteen entries is refused.
TEST(AppendixCgTest, APageOfMoreThanSixteenEntriesIsRefused) {
    CExtrasWorld extras;
    extras.WritePictures({});
    ASSERT_TRUE(extras.StartGallery());
    static SCgEntry entries[17] = {};
    const SCgPage page{0, 17, entries};
    const SCgCategory category{1, &page};
    extras.work->m_pCategory = &category;
    extras.work->m_PageCount = 1;
    EXPECT_EQ(extras.work->BuildPage(), E_FAIL);
}

}  // namespace
