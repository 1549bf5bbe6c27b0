#include "Common/Tasks/WaitScreen.h"

#include <gtest/gtest.h>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CTaskWorld;

// A started wait screen in a task world, run in frames of a chosen length.
class WaitScreenTest : public ::testing::Test {
protected:
    WaitScreenTest() { EXPECT_EQ(StartWaitScreen(), S_OK); }
    void Frame(DWORD ms) {
        STaskFrameInput input;
        input.gameDelta = ms;
        ASSERT_TRUE(w.controller->Frame(input));
    }
    // Frames of ms until the screen is hidden, at most limit; the time that took (frames × ms),
    // or 0 when it stayed. A fade's float timer may take one frame more than its 200 ms.
    DWORD TimeUntilHidden(DWORD ms, int limit = 500) {
        for (int i = 1; i <= limit; ++i) {
            Frame(ms);
            if (!IsWaitScreenShown()) return static_cast<DWORD>(i) * ms;
        }
        return 0;
    }
    CTaskWorld w;
};

TEST_F(WaitScreenTest, IsATaskOfItsPrioritiesThatDiesWithTheScene) {
    ASSERT_NE(g_WaitScreenTask, nullptr);
    EXPECT_EQ(g_WaitScreenTask->GetMvPrio(), WAIT_SCREEN_MOVE_PRIORITY);
    EXPECT_EQ(g_WaitScreenTask->GetDrPrio(), WAIT_SCREEN_DRAW_PRIORITY);
    EXPECT_FALSE(IsWaitScreenShown());
    EXPECT_EQ(ShowWaitScreen(1), E_INVALIDARG);
    EXPECT_FALSE(IsWaitScreenShown());
    w.controller.reset();  // the task dies with the scene; its slot is cleared
    EXPECT_EQ(g_WaitScreenTask, nullptr);
    EXPECT_FALSE(IsWaitScreenShown());
    EXPECT_EQ(ShowWaitScreen(0), E_TASK_NO_WORK);
    EXPECT_EQ(HideWaitScreen(false), E_TASK_NO_WORK);
}

TEST(WaitScreenBeforeStartTest, ShowAndHideWithoutTheTaskGive0x80040203) {
    CTaskWorld w;
    EXPECT_EQ(ShowWaitScreen(0), E_TASK_NO_WORK);
    EXPECT_EQ(HideWaitScreen(true), E_TASK_NO_WORK);
    EXPECT_FALSE(IsWaitScreenShown());
}

// Show and a hide request in the same frame: a frame shown, 200 ms rising, 1000 ms holding, a
// frame with the close asked, 200 ms closing. With 10 ms frames: 10 + 200 + 1000 + 10 + 200.
TEST_F(WaitScreenTest, AHideRightAfterTheShowStillCoversTheMinimumTime) {
    ASSERT_EQ(ShowWaitScreen(0), S_OK);
    ASSERT_EQ(HideWaitScreen(false), S_OK);
    EXPECT_TRUE(IsWaitScreenShown());
    const DWORD shown = TimeUntilHidden(10);
    EXPECT_GE(shown, 1420u);
    EXPECT_LE(shown, 1440u);
}

// Long after the show the hold is over: the hold moves on in the next update, the close asked takes
// a frame, and the screen goes 200 ms later.
TEST_F(WaitScreenTest, AHideLongAfterTheShowEndsAFrameAnd200msLater) {
    ASSERT_EQ(ShowWaitScreen(0), S_OK);
    for (int i = 0; i < 300; ++i) Frame(10);
    EXPECT_TRUE(IsWaitScreenShown());
    ASSERT_EQ(HideWaitScreen(false), S_OK);
    const DWORD closing = TimeUntilHidden(10);
    EXPECT_GE(closing, 10u + 10u + 200u);
    EXPECT_LE(closing, 10u + 10u + 210u);
    // A new show starts the cycle again.
    ASSERT_EQ(ShowWaitScreen(0), S_OK);
    EXPECT_TRUE(IsWaitScreenShown());
    ASSERT_EQ(HideWaitScreen(false), S_OK);
    EXPECT_GE(TimeUntilHidden(10), 1420u);
}

TEST_F(WaitScreenTest, AnImmediateHideWhileRisingHidesInThatFrame) {
    ASSERT_EQ(ShowWaitScreen(0), S_OK);
    Frame(10);
    Frame(50);  // rising
    ASSERT_TRUE(IsWaitScreenShown());
    ASSERT_EQ(HideWaitScreen(true), S_OK);
    EXPECT_FALSE(IsWaitScreenShown());
    for (int i = 0; i < 200; ++i) Frame(10);
    EXPECT_FALSE(IsWaitScreenShown());
}

}  // namespace
