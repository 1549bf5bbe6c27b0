/*
 * Steps a character script task in 16 ms frames against one fighter on side 0 and checks what a
 * start, a finish and a refusal leave in the caller's slot, the control's flags and the log. The
 * fixture makes the parent task and the fighter first; each case then starts scripts through the
 * same slot.
 */
#include "Game/battlepart/battleSubTask/BattleCharScript.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/TaskKit.h"

namespace {

class BattleCharScriptTest : public ::testing::Test {
protected:
    BattleCharScriptTest() {
        battle = w.Make("battle");
        hero = f.Put(0, 0, 0);
        EXPECT_NE(hero, nullptr);
    }
    ~BattleCharScriptTest() override { ResetExitErrorReport(); }
    // Frames until the script task is done.
    bool RunToDone() {
        return TestSupport::StepUntil([&] { return IsCharScriptDone(slot); },
                                      [&] { w.controller->Frame(STaskFrameInput{.gameDelta = 16}); });
    }

    TestSupport::CTaskWorld w;
    TestSupport::CBattleFighters f;
    CTaskInfo* battle = nullptr;
    CTaskInfo* slot = nullptr;
    CBattleChar* hero = nullptr;
};

TEST_F(BattleCharScriptTest, AMissingLabelEndsAtOnceAndLeavesTheTextsAdvancing) {
    f.ctrl.SetFlags(0x2);
    ASSERT_EQ(StartCharScript(battle, &slot, hero, u"NoSuchLabel"), S_OK);
    ASSERT_NE(slot, nullptr);
    // A start only sets the task up: even a label that cannot be found is not done before a frame
    // has run.
    EXPECT_FALSE(IsCharScriptDone(slot));
    ASSERT_TRUE(RunToDone());
    // From 0x2 to 0xC: bit 0x2 is cleared, bits 0x4 and 0x8 are set.
    EXPECT_EQ(f.ctrl.GetFlags(), 0xCu);
    EXPECT_TRUE(w.Logged("Jump Scene Is Skip. [NoSuchLabel@"));

    // The same slot starts again; an empty label is done at once.
    CTaskInfo* task = slot;
    ASSERT_EQ(StartCharScript(battle, &slot, hero, u""), S_OK);
    EXPECT_EQ(slot, task);
    EXPECT_FALSE(IsCharScriptDone(slot));
    EXPECT_TRUE(RunToDone());
}

TEST_F(BattleCharScriptTest, ANullLabelStartsNothingAndAMissingFighterIsRefused) {
    EXPECT_EQ(StartCharScript(battle, &slot, hero, nullptr), S_OK);
    EXPECT_EQ(slot, nullptr);
    // A null slot counts as done, so a wait on a script that was not started ends at once.
    EXPECT_TRUE(IsCharScriptDone(slot));
    EXPECT_EQ(StartCharScript(battle, &slot, nullptr, u"WaitESO"), E_INVALIDARG);
    EXPECT_TRUE(HasExitError());
}

}  // namespace
