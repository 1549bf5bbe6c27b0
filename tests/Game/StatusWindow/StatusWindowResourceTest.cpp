#include "Game/StatusWindow/StatusWindowResource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Common/Utilitys/ThreadJob.h"
#include "Game/StatusWindow/InfoWindow.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "tests/support/GateJob.h"
#include "tests/support/TextFieldKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using StatusWindow::CStatusWindowResource;
using StatusWindow::CThreadJob_CommonResLoad;
using StatusWindow::STATUS_NO_JOB;

// A pixel of a system texture as 0xAARRGGBB.
DWORD PixelOf(CSTexture* texture, INT x, INT y) {
    void* bits = nullptr;
    INT pitch = 0;
    if (FAILED(texture->LockRect(0, nullptr, 0, &bits, &pitch))) return 0xDEADBEEF;
    const DWORD pixel = *reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch + x * 4);
    texture->UnlockRect(0);
    return pixel;
}

void SetPixel(CSTexture* texture, INT x, INT y, DWORD argb) {
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(texture->LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
    *reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + y * pitch + x * 4) = argb;
    texture->UnlockRect(0);
}

// The sample's gd.arc in a fresh data folder, with the job worker.
class StatusWindowResourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.CopySampleArchive("gd.arc")); }
    void Loaded() {
        ASSERT_TRUE(world.FrameUntilEvent([&] { return resource.PollLoad() != S_FALSE; }));
        ASSERT_EQ(resource.PollLoad(), S_OK);
    }
    DWORD PageAt(CVTexture* page, INT x, INT y) {
        const std::vector<DWORD> pixels = world.gfx.ReadTexture(page->GetTexture());
        return pixels.at(static_cast<size_t>(y) * page->GetSize() + x);
    }

    TestSupport::CWindowUiWorld world;
    CStatusWindowResource resource;
    const DWORD portraits[4] = {0, 1, 2, 3};
};

// Page 0 shows one window image at a time: asking for the image it shows uploads nothing, asking
// for another binds and uploads it, and asking for image 1 (page 1) leaves page 0 as it was. The
// selected portrait is copied into the character page.
TEST_F(StatusWindowResourceTest, PageZeroUploadsOnlyWhenItsImageChanges) {
    ASSERT_EQ(resource.StartLoad(portraits, true), S_OK);
    ASSERT_NO_FATAL_FAILURE(Loaded());
    ASSERT_EQ(resource.CreatePages(), S_OK);
    CVTexture* page = resource.GetPageTexture(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(resource.GetPage0Source(), 2u);
    const DWORD shown = PageAt(page, 5, 5);
    // A change of the image that only a new upload would carry.
    ASSERT_NO_FATAL_FAILURE(SetPixel(resource.GetWindowImage(2), 5, 5, shown ^ 0x00FFFFFF));
    EXPECT_EQ(resource.GetPageTexture(2), page);
    EXPECT_EQ(PageAt(page, 5, 5), shown) << "the same image asked twice uploaded again";
    CVTexture* character = resource.GetPageTexture(1);
    ASSERT_NE(character, nullptr);
    EXPECT_NE(character, page);
    EXPECT_EQ(resource.GetPage0Source(), 2u) << "image 1 changed page 0's source";
    EXPECT_EQ(resource.GetPageTexture(0), page);
    EXPECT_EQ(resource.GetPageTexture(2), page);
    EXPECT_EQ(PageAt(page, 5, 5), shown ^ 0x00FFFFFF) << "a changed image was not uploaded";
    EXPECT_EQ(resource.GetPageTexture(4), nullptr);

    ASSERT_EQ(resource.DrawPortrait(1), S_OK);
    EXPECT_EQ(PageAt(character, StatusWindow::STATUS_PORTRAIT_X + 200, 170),
              PixelOf(resource.GetPortrait(1), 200, 170));
    EXPECT_NE(PixelOf(resource.GetPortrait(1), 200, 170), PixelOf(resource.GetPortrait(0), 200, 170))
        << "the fixture's portraits should differ where the test looks";
}

// While the jobs run every accessor refuses. Reloading the enemy's portrait then takes the pending
// portrait job off the worker (it could still write into the portrait being released), posts a new
// one that still brings the party's portraits, and leaves the window job alone.
TEST_F(StatusWindowResourceTest, AReloadWhileLoadingReplacesOnlyThePortraitJob) {
    EXPECT_EQ(resource.StartLoad(nullptr, true), E_INVALIDARG);
    EXPECT_EQ(resource.StartLoad(portraits, false), E_INVALIDARG);
    std::atomic<bool> open{false};
    DWORD gate = 0;
    ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
    ASSERT_EQ(resource.StartLoad(portraits, true), S_OK);
    EXPECT_EQ(resource.PollLoad(), S_FALSE);
    EXPECT_EQ(resource.GetPageTexture(0), nullptr);
    EXPECT_EQ(resource.GetWindowImage(1), nullptr);
    EXPECT_EQ(resource.GetPortraitPage(), nullptr);
    EXPECT_EQ(resource.CreatePages(), E_PENDING);
    EXPECT_EQ(resource.DrawPortrait(0), E_PENDING);

    const DWORD windowJob = resource.GetWindowJob(), portraitJob = resource.GetPortraitJob();
    EXPECT_EQ(resource.ReloadPortrait3(4, false), E_INVALIDARG);
    ASSERT_EQ(resource.ReloadPortrait3(4, true), S_OK);
    EXPECT_EQ(resource.GetWindowJob(), windowJob);
    EXPECT_NE(resource.GetPortraitJob(), portraitJob);
    DWORD r1 = 0, r2 = 0;
    EXPECT_EQ(g_ThreadWorker.Query(portraitJob, &r1, &r2), TJ_UNKNOWN_ID) << "the replaced job stayed queued";
    open = true;
    ASSERT_NO_FATAL_FAILURE(Loaded());
    for (DWORD slot = 0; slot < 4; ++slot)
        EXPECT_NE(resource.GetPortrait(slot)->GetTexture(), nullptr) << "portrait " << slot;
    // Slot 3 holds image 4 of the file now: the last fighter, not the fourth.
    CStatusWindowResource fourth;
    ASSERT_EQ(fourth.StartLoad(portraits, true), S_OK);
    ASSERT_TRUE(world.FrameUntilEvent([&] { return fourth.PollLoad() != S_FALSE; }));
    EXPECT_NE(PixelOf(resource.GetPortrait(3), 200, 170), PixelOf(fourth.GetPortrait(3), 200, 170));
    WaitThreadJob(gate);
    QueryThreadJob(gate);
}

// The explanation window stands where it was put, tinted with its column's colour (0xRRGGBB), with
// its column's heading picture above its corner.
TEST_F(StatusWindowResourceTest, TheExplanationWindowTakesItsColumnsColourAndHeading) {
    TestSupport::CTextFonts fonts;
    ASSERT_EQ(resource.StartLoad(portraits, true), S_OK);
    ASSERT_NO_FATAL_FAILURE(Loaded());
    ASSERT_EQ(resource.CreatePages(), S_OK);
    CTextFieldCharTextureBuffer buffer;
    const UINT side = 512;
    ASSERT_EQ(buffer.Create(&g_Graphics, 1, &side), S_OK);
    CGsSprite sprite;
    ASSERT_EQ(sprite.Create(4), S_OK);
    CInfoWindow window;
    ASSERT_EQ(window.Setup(resource.GetPageTexture(0), &buffer), S_OK);
    EXPECT_EQ(window.SetText(0, 3), E_INVALIDARG);
    ASSERT_EQ(window.SetText(1, 1), S_OK);
    ASSERT_EQ(window.SetColour(0x749C1D), S_OK);
    ASSERT_EQ(window.SetPosition(200, 300), S_OK);
    EXPECT_EQ(window.Text().Field().GetX(), 230);
    ASSERT_EQ(UpdateTextField(&window.Text().Field(), false), S_OK);
    g_Graphics.ClearScreen();
    ASSERT_EQ(g_Graphics.DrawScene([&] { return window.Draw(&sprite, 255); }), S_OK);
    const std::vector<DWORD> screen = world.Screen();
    const auto at = [&](INT x, INT y) { return screen.at(static_cast<size_t>(y) * 800 + x); };
    // The frame's left border, green as the defence column.
    const DWORD border = at(201, 345);
    EXPECT_GT((border >> 8) & 0xFF, (border >> 16) & 0xFF) << std::hex << border;
    EXPECT_GT((border >> 8) & 0xFF, border & 0xFF) << std::hex << border;
    // The defence heading (blue) above the corner, at (184, 288).
    const DWORD heading = at(184 + 20, 288 + 3);
    EXPECT_GT(heading & 0xFF, (heading >> 16) & 0xFF) << std::hex << heading;
    buffer.ReleaseTextures();
}

// The job answers a cancel asked before it starts with 2, and one that comes between its images
// with 0x800704C7 recorded as its failure.
TEST_F(StatusWindowResourceTest, ACancelledJobReportsTheCancel) {
    struct SHandler : IThreadJobHandlerInterface {
        bool cancel = false;
        DWORD value = 0;
        bool IsCancelRequested() override { return cancel; }
        void Lock() override {}
        void Unlock() override {}
        void SetValue(DWORD r2) override { value = r2; }
    };
    CSTexture textures[2];
    const DWORD indices[2] = {0, 1};
    CThreadJob_CommonResLoad before;
    ASSERT_EQ(before.Init(StatusWindow::STATUS_PORTRAIT_FILE, indices, 2, textures), S_OK);
    SHandler asked;
    asked.cancel = true;
    EXPECT_EQ(before.Run(&asked), TJR_CANCELLED);
    EXPECT_EQ(textures[0].GetTexture(), nullptr);

    CThreadJob_CommonResLoad running;
    ASSERT_EQ(running.Init(StatusWindow::STATUS_PORTRAIT_FILE, indices, 2, textures), S_OK);
    running.Cancel();
    SHandler handler;
    EXPECT_EQ(running.Run(&handler), TJR_FAILED);
    EXPECT_EQ(handler.value, 0x800704C7u);

    CThreadJob_CommonResLoad whole;
    ASSERT_EQ(whole.Init(StatusWindow::STATUS_PORTRAIT_FILE, indices, 2, textures), S_OK);
    SHandler plain;
    EXPECT_EQ(whole.Run(&plain), TJR_SUCCESS);
    EXPECT_NE(textures[1].GetTexture(), nullptr);
    CThreadJob_CommonResLoad none;
    EXPECT_EQ(none.Init(StatusWindow::STATUS_PORTRAIT_FILE, indices, 5, textures), E_INVALIDARG);
}

TEST(StatusWindowCommonTest, ColoursScaleByAlphaAndIdsMapToGroupsAndIcons) {
    EXPECT_EQ(ScaleColourByAlpha(0xFFFFFF, 128), 0x808080u);
    EXPECT_EQ(ScaleColourByAlpha(0x12A4F0, 255), 0x12A4F0u);
    EXPECT_EQ(ScaleColourByAlpha(0xFF123456, 0x1FF), 0x123456u) << "the alpha byte alone, no alpha out";
    EXPECT_EQ(ScaleColourByAlpha(0x808080, 0), 0u);
    EXPECT_EQ(ScaleByAlpha(200, 128, 1), 100);
    EXPECT_EQ(ScaleByAlpha(200, 128, 0), 200);
    const struct {
        INT id, group, icon;
    } rows[] = {{2, 0, 0},   {3, 0, 5},   {11, 1, 1},  {21, 2, 2},  {22, 2, 2},
                {31, -1, 3}, {32, -1, 6}, {33, -1, 4}, {1, -1, -1}, {12, -1, -1}};
    for (const auto& row : rows) {
        EXPECT_EQ(CharaGroupOfId(row.id), row.group) << row.id;
        EXPECT_EQ(CharaIconOfId(row.id), row.icon) << row.id;
    }
}

// Each list in its order, each label's advance its width and 2.
TEST(StatusWindowCommonTest, TheGuideListsHoldTheirLabelsInOrder) {
    const std::vector<std::vector<ULONGLONG>> lists = {{0x10000, 0x200, 0xC00, 0x80, 0x100},
                                                       {0x10000, 0xC00, 0x80, 0x100},
                                                       {0xC00, 0x80, 0x100},
                                                       {0x10000, 0x80, 0x100},
                                                       {0xC00, 0x80, 0x100},
                                                       {0x200, 0xC00, 0x80, 0x100},
                                                       {0xC00, 0x80, 0x100},
                                                       {0x80, 0x100}};
    for (DWORD n = 0; n < lists.size(); ++n) {
        const SControlGuideEntry* const* list = StatusGuideLists(n);
        ASSERT_NE(list, nullptr);
        std::vector<ULONGLONG> actions;
        for (; *list; ++list) {
            actions.push_back((*list)->actions);
            EXPECT_EQ((*list)->labelAdvance, (*list)->labelWidth + 2);
            EXPECT_EQ((*list)->labelY, -13);
        }
        EXPECT_EQ(actions, lists[n]) << "list " << n;
    }
    // The three switch forms are three labels.
    EXPECT_EQ(StatusGuideLists(0)[2]->labelSrcX, 492);
    EXPECT_EQ(StatusGuideLists(2)[0]->labelSrcY, 15);
    EXPECT_EQ(StatusGuideLists(4)[0]->labelSrcY, 30);
    EXPECT_EQ(StatusGuideLists(8), nullptr);
}

}  // namespace
