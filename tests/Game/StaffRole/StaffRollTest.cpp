#include "Game/StaffRole/StaffRoll.h"

#include <gtest/gtest.h>

#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/WindowUiKit.h"

namespace {

DWORD Depth() {
    return g_pTaskController->GetSceneDepth();
}

TEST(StaffRollTest, HoldsItsSceneForItsTimeOrUntilAClick) {
    TestSupport::CWindowUiWorld world;
    const struct {
        const char* what;
        bool click;
    } rows[] = {{"held", false}, {"clicked", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(StartStaffRoll(1), S_OK);
        EXPECT_EQ(StartStaffRoll(1), E_TASK_PENDING_ROOT) << "one next scene at a time";
        world.Frame();
        ASSERT_EQ(Depth(), 1u);
        if (row.click) {
            world.Press(INPUT_LEFT_CLICK);
            EXPECT_TRUE(world.FrameUntil([] { return Depth() == 0; }, 3));
            continue;
        }
        // 100 ms frames: just short of the hold it stays, then it ends.
        for (DWORD elapsed = 0; elapsed + 100 < STAFF_ROLL_HOLD_MS; elapsed += 100)
            world.Frame(100);
        EXPECT_EQ(Depth(), 1u);
        EXPECT_TRUE(world.FrameUntil([] { return Depth() == 0; }, 3, 100));
    }
}

}  // namespace
