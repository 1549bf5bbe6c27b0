// A lost device brings every picture back: the adventure's background and bust-ups, and a save's
// thumbnail on the load screen over it, each compared by regions before the loss and after the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/TaskSystem/TaskController.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/SlotKit.h"

namespace {

using TestSupport::CAdvSceneWorld;

constexpr DWORD kThumbnailColour = 0x13C4A5;

struct SRegion {
    const char* what;
    INT left, top, right, bottom;
    DWORD rgb;  // what the region shows before the loss
};

// The background and the two bust-ups standing on (300, 500) and (600, 500).
constexpr SRegion kSceneRegions[] = {
    {"background", 40, 40, 120, 100, TestSupport::SCENE_BG_BLUE},
    {"red bust-up", 270, 330, 330, 400, TestSupport::SCENE_BU_RED},
    {"yellow bust-up", 560, 340, 640, 400, TestSupport::SCENE_BU_YELLOW},
};

std::vector<DWORD> RegionPixels(const std::vector<DWORD>& screen, const SRegion& r) {
    std::vector<DWORD> pixels;
    for (INT y = r.top; y < r.bottom; ++y)
        for (INT x = r.left; x < r.right; ++x)
            pixels.push_back(screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF);
    return pixels;
}

// The device lost and reset under the running game, then a few frames drawn again.
void LoseAndRestore(CAdvSceneWorld& w) {
    ASSERT_EQ(Platform::GfxLoseDevice(g_Graphics.m_pDevice, 1), S_OK);
    ASSERT_TRUE(w.world.ui.FrameUntil([] { return !(g_Graphics.GetStateFlags() & GRAPHICS_LOST); }, 20));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.world.Frame());
}

// The load screen once it is open, takes input and has read every slot of its page.
bool LoadScreenAtRest() {
    CTaskInfo* root = g_pTaskController->GetCurrentRoot();
    auto* inter = root ? dynamic_cast<CTWork_SaveDataWindowInter*>(root->GetWork()) : nullptr;
    auto* window = inter && inter->m_pDialog
                       ? dynamic_cast<CTWork_SaveDataWindow*>(inter->m_pDialog->GetWork())
                       : nullptr;
    return window && window->IsTakingInput() && window->m_List.PostedReads() == 0;
}

// The bounding box of the screen's pixels of one colour; empty when there are none.
RECT ColourBox(const std::vector<DWORD>& screen, DWORD rgb) {
    RECT box{800, 600, 0, 0};
    for (INT y = 0; y < 600; ++y) {
        for (INT x = 0; x < 800; ++x) {
            if ((screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF) != rgb) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    }
    return box;
}

TEST(DeviceLossSceneTest, BackgroundBustupsAndASaveThumbnailComeBackAsTheyWere) {
    CAdvSceneWorld w;
    // A save in slot 1 whose thumbnail is one colour, for the load screen to show.
    CSSurface thumbnail;
    ASSERT_EQ(TestSupport::SolidThumbnail(&thumbnail, kThumbnailColour), S_OK);
    ASSERT_EQ(SaveLocalSave(1, &thumbnail), S_OK);

    ASSERT_TRUE(
        w.Run("bg 0, 1, 0\nBustup 0, 1, 1, 1, 0, 300, 500\nBustup 0, 1, 2, 2, 0, 600, 500\n"
              "Set g1, 1\nWait 600000, 0\n"));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    ASSERT_TRUE(w.world.Frame());
    std::vector<std::vector<DWORD>> before;
    const std::vector<DWORD> scene = w.world.ui.Screen();
    ASSERT_EQ(scene.size(), 800u * 600u);
    for (const SRegion& r : kSceneRegions) {
        before.push_back(RegionPixels(scene, r));
        EXPECT_EQ(before.back()[before.back().size() / 2], r.rgb) << r.what << " before the loss";
    }
    LoseAndRestore(w);
    const std::vector<DWORD> restored = w.world.ui.Screen();
    for (size_t i = 0; i < std::size(kSceneRegions); ++i)
        EXPECT_EQ(RegionPixels(restored, kSceneRegions[i]), before[i])
            << kSceneRegions[i].what << " after reset";

    // The load screen over the scene, as the bar opens it.
    SSaveWindowParam load{SAVE_WINDOW_LOAD, 0, 0, nullptr, nullptr, nullptr};
    ASSERT_EQ(OpenSaveDataWindow(&load), S_OK);
    ASSERT_TRUE(w.world.FrameUntilJobsDone(LoadScreenAtRest, 400)) << "the load screen opens over the scene";
    ASSERT_TRUE(w.world.Frame());
    const std::vector<DWORD> screen = w.world.ui.Screen();
    const RECT box = ColourBox(screen, kThumbnailColour);
    ASSERT_GE(box.right - box.left, 40) << "the load screen shows slot 1's thumbnail";
    ASSERT_GE(box.bottom - box.top, 30);
    const SRegion shown{"thumbnail", box.left, box.top, box.right, box.bottom, kThumbnailColour};
    const std::vector<DWORD> thumbnailBefore = RegionPixels(screen, shown);
    LoseAndRestore(w);
    EXPECT_EQ(RegionPixels(w.world.ui.Screen(), shown), thumbnailBefore) << "the thumbnail after the reset";
}

}  // namespace
