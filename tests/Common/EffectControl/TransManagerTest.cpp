#include "Common/EffectControl/TransManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/main/FrameTimer.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TransKit.h"

namespace {

using TestSupport::CTransWorld;

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr DWORD kTransPriority = 0x100;

bool AllEqual(const std::vector<DWORD>& pixels, DWORD value) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [value](DWORD p) { return p == value; });
}

TEST(TransManagerTest, SetupKeepsALargeEnoughTextureAndRefusesNoDevice) {
    CTransWorld w;
    CVTexture* texture = g_TransManager.GetCaptureTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetSize(), 1024u);
    ASSERT_NE(g_TransManager.GetCaptureSurface(), nullptr);
    EXPECT_EQ(g_TransManager.GetCaptureSurface()->GetWidth(), 800u);
    EXPECT_EQ(g_TransManager.GetCaptureSurface()->GetHeight(), 600u);
    EXPECT_EQ(SetupTransManager(), S_OK);
    EXPECT_EQ(g_TransManager.Setup(&g_Graphics), 0);
    EXPECT_EQ(g_TransManager.GetCaptureTexture(), texture);
    EXPECT_EQ(g_TransManager.Setup(nullptr), E_INVALIDARG);
    EXPECT_EQ(g_TransManager.GetCaptureTexture(), texture);
}

// Two transitions started in one frame at different draw priorities, with a fill of the left
// half drawn between them: the first captures the red scene into the manager's surface, the
// second, into its own, the red scene with the green half that was drawn below it.
TEST(TransManagerTest, TwoTransitionsOfOneFrameEachKeepTheirOwnPreviousScreen) {
    CTransWorld w;
    const RECT left{0, 0, 400, 600};
    w.AddTask(0, 0x200, nullptr, [&left] { CTransWorld::Fill(&left, kGreen); });
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, 0x100), S_OK);
    ASSERT_EQ(StartTransCrossFade(&w.slots[1], nullptr, 1000, 0x300), S_OK);
    auto* first = CTransWorld::WorkIn<CTWork_Trans_CrossFade>(w.slots[0]);
    auto* second = CTransWorld::WorkIn<CTWork_Trans_CrossFade>(w.slots[1]);
    ASSERT_TRUE(first && second);
    w.Frame();
    EXPECT_EQ(g_TransManager.GetOwner(), first);
    EXPECT_EQ(first->m_pCaptured, g_TransManager.GetCaptureSurface()->GetSurface());
    EXPECT_NE(second->m_OwnSurface.GetSurface(), nullptr);
    EXPECT_EQ(second->m_pCaptured, second->m_OwnSurface.GetSurface());
    w.scene = kBlue;
    w.Frame();
    EXPECT_EQ(g_TransManager.GetOwner(), nullptr);
    EXPECT_EQ(second->m_OwnSurface.GetSurface(), nullptr);
    EXPECT_TRUE(AllEqual(w.Picture(first->m_Picture), 0xFF0000u));  // red, as 0xRRGGBB
    const std::vector<DWORD> picture = w.Picture(second->m_Picture);
    ASSERT_EQ(picture.size(), 800u * 600u);
    for (const auto& [x, y, colour] :
         {std::tuple{0, 0, 0x00FF00u}, {399, 599, 0x00FF00u}, {400, 0, 0xFF0000u}, {799, 599, 0xFF0000u}})
        EXPECT_EQ(picture[y * 800 + x], colour) << x << "," << y;
    // Each draws its own: the second, on top and still opaque, shows green and red.
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(100, 300), 0x00FF00));
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(700, 300), 0xFF0000));
}

TEST(TransManagerTest, ASlotTakesANewTransitionOnlyOnceTheOldOneHasEnded) {
    CTransWorld w;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    CTaskInfo* running = w.slots[0];
    EXPECT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), E_TRANS_SLOT_BUSY);
    EXPECT_EQ(w.slots[0], running);
    EXPECT_TRUE(w.log.HasRecord("still runs in this slot"));
    w.Frame();
    // A task that moves before the transition ends it and starts a new one in the same slot.
    HRESULT restarted = E_FAIL;
    bool once = false;
    w.AddTask(0, 0, [&] {
        if (once) return;
        once = true;
        EndTransitionTask(w.slots[0]);
        restarted = StartTransDissolve(&w.slots[0], nullptr, 1000, kTransPriority);
    }, nullptr);
    w.Frame();  // the new task moves from the next frame on
    w.Frame();
    EXPECT_EQ(restarted, S_OK);
    ASSERT_NE(w.slots[0], nullptr);
    EXPECT_TRUE(IsTaskAlive(w.slots[0]));
    EXPECT_NE(CTransWorld::WorkIn<CTWork_Trans_Dissolve>(w.slots[0]), nullptr);
    w.Frame();
    EXPECT_TRUE(IsTaskAlive(w.slots[0]));
}

TEST(TransManagerTest, ALostDeviceEndsTheTransitionAndTheSceneGoesOn) {
    CTransWorld w;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 10000, kTransPriority), S_OK);
    w.Frame();
    w.scene = kBlue;
    w.Frame();
    w.Frame();
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0xFF0000, 6));  // still nearly all red
    EXPECT_TRUE(g_pTaskController->OnDeviceLost());
    EXPECT_FALSE(IsTaskAlive(w.slots[0]));
    w.Frame();
    EXPECT_EQ(w.slots[0], nullptr);
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0x0000FF));
}

TEST(TransManagerTest, BothCaptureFramesAskForAZeroGameDelta) {
    CTransWorld w;
    g_FrameTimer.m_zeroDeltaRequest = 0;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    for (const DWORD expected : {1u, 1u, 0u}) {
        w.Frame();
        EXPECT_EQ(g_FrameTimer.m_zeroDeltaRequest, expected);
        g_FrameTimer.m_zeroDeltaRequest = 0;
    }
}

// The capture texture and surface live while a transition does: the last of two overlapping ones
// to go releases them with their video memory, and the next one makes them again and shows its
// own previous screen.
TEST(TransManagerTest, TheCaptureLivesOnlyWhileATransitionRuns) {
    CTransWorld w;
    IDirect3DDevice9* d3d = g_Graphics.m_pDevice;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 10000, kTransPriority), S_OK);
    w.Frame();
    ASSERT_EQ(StartTransDissolve(&w.slots[1], nullptr, 10000, kTransPriority + 1), S_OK);
    w.Frame();
    w.Frame();
    EXPECT_EQ(g_TransManager.GetUserCount(), 2u);
    // The frames here are stepped without a Present, so the device's record of the frame holds what
    // it draws until it is drawn: each measure hands the frame to OpenGL first.
    ASSERT_EQ(Platform::GfxSubmit(d3d), D3D_OK);
    const ULONGLONG running = Platform::GfxGlStorageBytes(d3d);
    EndTransitionTask(w.slots[0]);
    w.Frame();
    EXPECT_EQ(g_TransManager.GetUserCount(), 1u);
    EXPECT_NE(g_TransManager.GetCaptureTexture(), nullptr);
    EndTransitionTask(w.slots[1]);
    w.Frame();
    EXPECT_EQ(g_TransManager.GetUserCount(), 0u);
    EXPECT_EQ(g_TransManager.GetCaptureTexture(), nullptr);
    EXPECT_EQ(g_TransManager.GetCaptureSurface(), nullptr);
    ASSERT_EQ(Platform::GfxSubmit(d3d), D3D_OK);
    EXPECT_LE(Platform::GfxGlStorageBytes(d3d) + 1024ull * 1024 * 4 + 800ull * 600 * 4, running);

    w.scene = kBlue;
    w.Frame();
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 10000, kTransPriority), S_OK);
    ASSERT_NE(g_TransManager.GetCaptureTexture(), nullptr);
    EXPECT_EQ(g_TransManager.GetCaptureTexture()->GetSize(), 1024u);
    ASSERT_NE(g_TransManager.GetCaptureSurface(), nullptr);
    EXPECT_EQ(g_TransManager.GetCaptureSurface()->GetWidth(), 800u);
    w.Frame();
    w.scene = kGreen;
    w.Frame();
    w.Frame();
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0x0000FF, 6));  // still nearly all blue
}

// A transition whose capture texture can't be made again runs without a previous screen (logged),
// and once the manager is released at shutdown nothing makes it again.
TEST(TransManagerTest, ATransitionWithoutItsCaptureRunsAndAReleasedManagerStaysEmpty) {
    CTransWorld w;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    EndTransitionTask(w.slots[0]);
    w.Frame();
    ASSERT_EQ(g_TransManager.GetCaptureTexture(), nullptr);
    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(g_Graphics.m_pDevice, 1), D3D_OK);
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    EXPECT_TRUE(w.log.HasRecord("not made again"));
    w.Frame();
    w.Frame();
    EXPECT_TRUE(IsTaskAlive(w.slots[0]));
    EXPECT_TRUE(w.log.HasRecord("no capture texture"));
    EndTransitionTask(w.slots[0]);
    w.Frame();

    ReleaseTransManager();
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    w.Frame();
    EXPECT_EQ(g_TransManager.GetCaptureTexture(), nullptr);
    EXPECT_EQ(g_TransManager.GetCaptureSurface(), nullptr);
}

TEST(TransManagerTest, CastsTellTransitionsFromOtherWorks) {
    CTransWorld w;
    CTWork_TransitionBase* work = nullptr;
    EXPECT_EQ(CastTransitionWork(nullptr, &work), E_INVALIDARG);
    EXPECT_EQ(CastTransitionWork(w.sceneTask, &work), E_TASK_BAD_CAST);
    EXPECT_TRUE(w.log.HasRecord("bad cast"));
    EXPECT_EQ(EndTransitionTask(w.sceneTask), E_TASK_BAD_CAST);
    EXPECT_TRUE(IsTaskAlive(w.sceneTask));
    EXPECT_EQ(StartTransCrossFade(nullptr, nullptr, 1000, kTransPriority), E_INVALIDARG);
}

}  // namespace
