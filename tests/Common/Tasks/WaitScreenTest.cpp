#include "Common/Tasks/WaitScreen.h"

#include <gtest/gtest.h>

#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CTaskWorld;

TEST(WaitScreenTest, IsShownBetweenShowAndHideOfItsLiveTask) {
    CTaskWorld w;
    EXPECT_EQ(ShowWaitScreen(0), E_TASK_NO_WORK);
    EXPECT_EQ(HideWaitScreen(true), E_TASK_NO_WORK);
    ASSERT_EQ(StartWaitScreen(), S_OK);
    ASSERT_NE(WaitScreenTask, nullptr);
    EXPECT_EQ(WaitScreenTask->GetMvPrio(), WAIT_SCREEN_MOVE_PRIORITY);
    EXPECT_EQ(WaitScreenTask->GetDrPrio(), WAIT_SCREEN_DRAW_PRIORITY);
    EXPECT_FALSE(IsWaitScreenShown());
    EXPECT_EQ(ShowWaitScreen(1), E_INVALIDARG);
    EXPECT_FALSE(IsWaitScreenShown());
    ASSERT_EQ(ShowWaitScreen(0), S_OK);
    EXPECT_TRUE(IsWaitScreenShown());
    ASSERT_TRUE(w.controller->Frame());
    EXPECT_TRUE(IsWaitScreenShown());
    ASSERT_EQ(HideWaitScreen(false), S_OK);
    EXPECT_FALSE(IsWaitScreenShown());
    w.controller.reset();  // the task dies with the scene; its slot is cleared
    EXPECT_EQ(WaitScreenTask, nullptr);
    EXPECT_FALSE(IsWaitScreenShown());
}

}  // namespace
