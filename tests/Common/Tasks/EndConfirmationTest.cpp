#include "Common/Tasks/EndConfirmation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CTaskWorld;

// The controller asks the hook at the end of the frame in which the quit query was requested.
class EndConfirmationTest : public ::testing::Test {
protected:
    EndConfirmationTest() {
        QuittingFlag = 0;
        w.controller->SetQuitQueryHandler(StartQuitConfirmation);
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT type) {
            questions.emplace_back(text);
            EXPECT_EQ(type & 0xF, MB_YESNO);
            return answer;
        });
    }
    ~EndConfirmationTest() override {
        Platform::SetMessageBoxHook(nullptr);
        g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
        QuittingFlag = 0;
    }
    // Frames until the controller ends the program, at most `limit`; how many ran.
    int FramesUntilQuit(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            if (!w.controller->Frame()) return frame;
        }
        return 0;
    }

    CTaskWorld w;
    int answer = IDYES;
    std::vector<std::u16string> questions;
};

TEST_F(EndConfirmationTest, WithTheConfirmationOffTheNextFrameQuitsWithoutAsking) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, false);
    w.controller->RequestQuitQuery();
    EXPECT_EQ(FramesUntilQuit(5), 2);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(w.controller->GetModalTask(), nullptr);
}

TEST_F(EndConfirmationTest, AYesQuitsAndLetsFramesRunWhileInactive) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
    w.controller->RequestQuitQuery();
    ASSERT_TRUE(w.controller->Frame());
    ASSERT_NE(w.controller->GetModalTask(), nullptr);
    EXPECT_EQ(w.controller->GetModalTask()->GetMvPrio(), END_CONFIRMATION_MOVE_PRIORITY);
    EXPECT_EQ(w.controller->GetModalTask()->GetDrPrio(), END_CONFIRMATION_DRAW_PRIORITY);
    EXPECT_EQ(FramesUntilQuit(5), 1);
    EXPECT_EQ(questions, std::vector<std::u16string>{u"ゲームを終了します。よろしいですか？"});
    EXPECT_EQ(QuittingFlag, 1);
}

TEST_F(EndConfirmationTest, ANoEndsTheConfirmationAndTheGameGoesOn) {
    g_SystemInf.SetConfirm(CONFIRM_QUIT, true);
    answer = IDNO;
    w.controller->RequestQuitQuery();
    EXPECT_EQ(FramesUntilQuit(4), 0);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(w.controller->GetModalTask(), nullptr);
    EXPECT_EQ(QuittingFlag, 0);
    // Asked again on the next request.
    w.controller->RequestQuitQuery();
    EXPECT_EQ(FramesUntilQuit(3), 0);
    EXPECT_EQ(questions.size(), 2u);
}

}  // namespace
