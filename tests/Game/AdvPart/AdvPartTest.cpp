/*
 * Checks how the adventure part ends and hands over to its next state. The fixture hangs an
 * adventure task below a root task, and the tests send the root result messages. The message
 * handler picks the next state and puts the leave function on the root, which then frees the
 * part's work and installs that state. A recording game replaces the global one meanwhile, so that
 * calls on it can be counted.
 */
#include "Game/AdvPart/AdvPart.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/main/Game.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/TitlePart/TitlePart.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/BootKit.h"

namespace {

using TestSupport::CAdvWorld;

class AdvPartTest : public ::testing::Test {
protected:
    AdvPartTest() {
        previousGame = g_pGame;
        g_pGame = &game;
        root = CreateTask(SRC_LOC, &rootSlot, u"part root");
        root->SetMoveFunc(TaskDoneFunc, nullptr);
        EXPECT_TRUE(AddTaskToParent(nullptr, root, 0));
        work = AttachPartWork<CTWork_AdvPart>(SRC_LOC, root);
        root->SetMessageFunc(AdvPartMessage);
        adventure = CreateTask(SRC_LOC, &work->partTask, u"adventure");
        adventure->SetMoveFunc(TaskDoneFunc, nullptr);
        EXPECT_TRUE(AddTaskToParent(root, adventure, 0));
    }
    ~AdvPartTest() override {
        // The task tree is ended and a frame run while the recording game is still installed; the
        // old pointer comes back after that.
        EndTask(rootSlot);
        world.Frame();
        g_pGame = previousGame;
        g_RestoreSlot = 0;
    }

    void Send(CTaskInfo* from, DWORD kind, DWORD value) {
        // The message lives on this stack frame and travels as a pointer, so it is valid just for
        // the length of the call.
        STaskResultMsg message{from, kind, value};
        root->SendMessage(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    }
    int Leaves() const {
        const auto calls = game.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "OnLeaveAdventure"));
    }

    CAdvWorld world;
    TestSupport::CRecordingGame game;
    CGame* previousGame = nullptr;
    CTaskInfo* rootSlot = nullptr;
    CTaskInfo* root = nullptr;
    CTWork_AdvPart* work = nullptr;
    CTaskInfo* adventure = nullptr;
};

TEST_F(AdvPartTest, EndKindChoosesTheNextStateAndLeavesOnlyOutOfTheAdventure) {
    struct SCase {
        DWORD kind;
        TaskFunc next;
        DWORD slot;
        int leaves;
    };
    const SCase cases[] = {
        {AdvPart::ADV_END_LOAD, GameStartState, 7, 1},
        {AdvPart::ADV_END_RESTART, AdvPartEnter, 0, 0},
        {AdvPart::ADV_END_TITLE, StartTitlePart, 0, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // AdvPartLeave freed the work in the case before, so the second and third cases build a
        // new one.
        if (!root->GetWork()) {
            work = AttachPartWork<CTWork_AdvPart>(SRC_LOC, root);
            root->SetMessageFunc(AdvPartMessage);
            adventure = CreateTask(SRC_LOC, &work->partTask, u"adventure");
            adventure->SetMoveFunc(TaskDoneFunc, nullptr);
            ASSERT_TRUE(AddTaskToParent(root, adventure, 0));
        }
        // 99 matches no expected slot, so the 0 after a restart proves a write.
        g_RestoreSlot = 99;
        const int before = Leaves();
        Send(adventure, c.kind, 7);
        // Checked before AdvPartLeave, which frees the work holding it.
        EXPECT_EQ(work->nextState, c.next);
        EXPECT_EQ(root->GetMoveFunc(), AdvPartLeave);
        if (c.kind != AdvPart::ADV_END_TITLE) {
            EXPECT_EQ(g_RestoreSlot, c.slot);
        }
        EXPECT_EQ(AdvPartLeave(root), TASK_DONE);
        EXPECT_EQ(root->GetMoveFunc(), c.next);
        EXPECT_EQ(root->GetWork(), nullptr) << "the part's work is gone before the next state runs";
        EXPECT_EQ(Leaves() - before, c.leaves);
        // Takes the real next state off again so that the frame does not run it.
        root->SetMoveFunc(TaskDoneFunc, nullptr);
        world.Frame();
    }
}

TEST_F(AdvPartTest, OtherKindsAndSendersAreIgnored) {
    CTaskInfo* otherSlot = nullptr;
    CTaskInfo* other = CreateTask(SRC_LOC, &otherSlot, u"other");
    other->SetMoveFunc(TaskDoneFunc, nullptr);
    ASSERT_TRUE(AddTaskToParent(root, other, 0));
    // First the right sender with a kind that chooses no state, then a valid kind from a task that
    // is not the part's adventure.
    Send(adventure, AdvPart::ADV_END_SCENE_SELECT, 0);
    Send(other, AdvPart::ADV_END_TITLE, 0);
    EXPECT_EQ(work->nextState, nullptr);
    EXPECT_EQ(root->GetMoveFunc(), TaskDoneFunc);
    EXPECT_EQ(Leaves(), 0);
    EndTask(other);
}

TEST_F(AdvPartTest, EnteringWithAWorkStillAttachedIsRefused) {
    // The fixture has already attached a work to the root, which is the condition refused here.
    EXPECT_EQ(AdvPartEnter(root), TASK_ERROR);
    EXPECT_EQ(world.CountLog("タスクのワークが設定されたままです。"), 1);
}

}  // namespace
