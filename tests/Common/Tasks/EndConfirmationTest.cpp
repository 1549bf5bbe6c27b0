#include "Common/Tasks/EndConfirmation.h"

#include <gtest/gtest.h>

#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/DialogKit.h"

namespace {

// The controller asks the hook at the end of the frame in which the quit query was requested.
class EndConfirmationTest : public ::testing::Test {
protected:
    EndConfirmationTest() {
        g_QuittingFlag = 0;
        g_pTaskController->SetQuitQueryHandler(StartQuitConfirmation);
    }
    ~EndConfirmationTest() override {
        g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
        g_QuittingFlag = 0;
    }
    // Frames until the controller ends the program, at most `limit`; how many ran (0: it did not).
    int FramesUntilQuit(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            if (!kit.world.Frame()) return frame;
        }
        return 0;
    }
    CTWork_EndConfirmation* Confirmation() const {
        CTaskInfo* task = g_pTaskController->GetModalTask();
        return task ? static_cast<CTWork_EndConfirmation*>(task->GetWork()) : nullptr;
    }
    // The query dialog once it waits for the player, or null.
    CTWork_QueryDialog* WaitForDialog() {
        CTWork_QueryDialog* dialog = nullptr;
        kit.world.FrameUntil([&] {
            CTWork_EndConfirmation* confirmation = Confirmation();
            auto* es = confirmation && confirmation->m_pDialog
                           ? static_cast<CTWork_QueryDialogEs*>(confirmation->m_pDialog->GetWork())
                           : nullptr;
            dialog =
                es && es->m_pDialog ? static_cast<CTWork_QueryDialog*>(es->m_pDialog->GetWork()) : nullptr;
            return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
        });
        return dialog;
    }

    TestSupport::CDialogWorld kit;
};

TEST_F(EndConfirmationTest, WithTheConfirmationOffTheNextFrameQuitsWithoutAsking) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, false);
    g_pTaskController->RequestQuitQuery();
    EXPECT_EQ(FramesUntilQuit(5), 2);
    EXPECT_EQ(g_pTaskController->GetModalTask(), nullptr);
}

// "はい" answers 1: the flag is set and the cover darkens fully over 500 ms before the quit.
TEST_F(EndConfirmationTest, AYesQuitsAfterTheDarkeningAndLetsFramesRunWhileInactive) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
    g_pTaskController->RequestQuitQuery();
    ASSERT_TRUE(kit.world.Frame());
    ASSERT_NE(g_pTaskController->GetModalTask(), nullptr);
    EXPECT_EQ(g_pTaskController->GetModalTask()->GetMvPrio(), END_CONFIRMATION_MOVE_PRIORITY);
    EXPECT_EQ(g_pTaskController->GetModalTask()->GetDrPrio(), END_CONFIRMATION_DRAW_PRIORITY);
    CTWork_QueryDialog* dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->m_Buttons[1].item->HasFocus()) << "キャンセル is the default";
    ASSERT_TRUE(dialog->m_Buttons[0].item->SetFocus(0));
    kit.world.Press(INPUT_DECIDE);
    ASSERT_TRUE(kit.world.FrameUntil([this] { return g_QuittingFlag == 1; }));
    EXPECT_EQ(Confirmation()->m_Alpha, 128);
    // 16 ms frames: the 32nd passes 500 ms and ends the task, and the controller quits then.
    EXPECT_EQ(FramesUntilQuit(40), 32);
}

TEST_F(EndConfirmationTest, ANoOrCancelEndsTheConfirmationAndTheGameGoesOn) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
    for (const ULONGLONG answer : {INPUT_DECIDE, INPUT_CANCEL}) {
        g_pTaskController->RequestQuitQuery();
        ASSERT_NE(WaitForDialog(), nullptr);
        kit.world.Press(answer);
        EXPECT_EQ(FramesUntilQuit(40), 0);
        EXPECT_EQ(g_pTaskController->GetModalTask(), nullptr);
        EXPECT_EQ(g_QuittingFlag, 0);
    }
}

}  // namespace
