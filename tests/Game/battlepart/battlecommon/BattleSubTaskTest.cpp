/*
 * These tests run battle sub-tasks under a real task controller and follow them from creation to
 * release. A sub-task is found through its slot in a shared table, so the tests judge its life by
 * whether the slot is filled, by its state flags, by the messages its parent hears and by a count
 * of destroyed work objects. Creation fills the slot at once, but ending is only a request: frames
 * must run before the work is deleted and the slot is empty. The error report and the count are
 * shared between tests and are reset by the fixture.
 */
#include "Game/battlepart/battlecommon/BattleSubTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Lib/app/ExitError.h"
#include "tests/support/EventWait.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CTaskWorld;
using TestSupport::ScriptOf;
using TestSupport::STaskEvent;
using TestSupport::TaskEvents;

// The work object that the sub-tasks own here. Its destructor raises a counter, which lets a test
// see when, and how often, work was deleted.
class CNotedWork : public CWork_Battle {
public:
    ~CNotedWork() override { ++Deleted(); }
    static int& Deleted() {
        // The counter is static and keeps its value from test to test, so the fixture sets it to 0
        // before each one.
        static int count = 0;
        return count;
    }
};

// A parent that stands for the battle task (it records its messages) and the sub-task table.
class BattleSubTaskTest : public ::testing::Test {
protected:
    BattleSubTaskTest() {
        // The report outlives a test, so it is cleared here and again in the destructor; an error
        // left over would break the checks that expect none.
        ResetExitErrorReport();
        CNotedWork::Deleted() = 0;
        battle = w.Make("battle");
        Settle();
    }
    ~BattleSubTaskTest() override { ResetExitErrorReport(); }

    // Runs one controller frame. ASSERT_TRUE needs a function returning void, and on failure it
    // leaves only Settle, not the calling test.
    void Settle() { ASSERT_TRUE(w.controller->Frame()); }
    template <class Done>
    bool FrameUntil(Done done) {
        return TestSupport::StepUntil(done, [&] { w.controller->Frame(); });
    }
    // Creates a sub-task the way the tests need it: slot and priorities both follow from the slot
    // number, and the parent is the battle unless another one is given. The outcome is returned
    // unchecked, since some tests create into a filled slot.
    HRESULT Create(DWORD slot, bool shown, SChildTask<CNotedWork>* out = nullptr, CTaskInfo* parent = nullptr) {
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
        const SBattleSubTaskDesc desc{.parent = parent ? parent : battle,
                                      .slot = GetBattleSubTaskSlot(slot),
                                      .movePriority = priority.move,
                                      .drawPriority = priority.draw,
                                      .draw = TaskDoneFunc,
                                      .shown = shown};
        return CreateBattleSubTask<CNotedWork>(SRC_LOC, desc, out);
    }
    // The messages the battle heard, as (message, argument is this task).
    std::vector<DWORD> HeardAbout(const CTaskInfo* task) const {
        std::vector<DWORD> heard;
        for (const STaskEvent& e : TaskEvents())
            if (e.task == "battle" && e.arg == reinterpret_cast<DWORD_PTR>(task)) heard.push_back(e.msg);
        return heard;
    }

    CTaskWorld w;
    CTaskInfo* battle = nullptr;
};

TEST_F(BattleSubTaskTest, ACreatorMakesItsTaskOnceInItsSlotWithTheSharedFunctions) {
    SChildTask<CNotedWork> made;
    ASSERT_EQ(Create(BATTLE_SUBTASK_HP_BAR, true, &made), S_OK);
    CTaskInfo* task = GetBattleSubTask(BATTLE_SUBTASK_HP_BAR);
    ASSERT_EQ(task, made.task);
    EXPECT_EQ(task->GetParent(), battle);
    EXPECT_EQ(task->GetMvPrio(), 5032u);
    EXPECT_EQ(task->GetDrPrio(), 5042u);
    // Masking with both flags and comparing with both fails if either one is missing.
    EXPECT_EQ(task->GetStateFlags() & (TASK_FROZEN | TASK_SHOWN), TASK_FROZEN | TASK_SHOWN);
    EXPECT_EQ(task->SendMessage(TASKMSG_SHOW, 1), 0);

    SChildTask<CNotedWork> again;
    // A filled slot counts as success, so a caller cannot tell from the result that nothing was
    // made; the untouched out value shows it.
    EXPECT_EQ(Create(BATTLE_SUBTASK_HP_BAR, false, &again), S_OK);
    EXPECT_EQ(again.task, nullptr) << "a filled slot: nothing made";
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_HP_BAR), task);
    EXPECT_EQ(task->GetWork(), made.work);
    EXPECT_FALSE(HasExitError());
}

TEST_F(BattleSubTaskTest, ACreatorWithoutParentReportsAFatalInvalidArgument) {
    // The parent is left out and is therefore null. That is refused before the slot is filled, and
    // it is recorded as an exit error besides being returned.
    const SBattleSubTaskDesc desc{.slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_RADAR)};
    EXPECT_EQ(CreateBattleSubTask<CNotedWork>(SRC_LOC, desc), E_INVALIDARG);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_RADAR), nullptr);
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(w.Logged(" - Invalid Argument."));
}

TEST_F(BattleSubTaskTest, ARequestedEndReleasesTheTaskAtItsNextMoveAndClearsItsSlot) {
    ASSERT_EQ(Create(BATTLE_SUBTASK_TIME_LINE, true), S_OK);
    CTaskInfo* task = GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE);
    Settle();
    EXPECT_FALSE(AreBattleSubTasksReleased());
    // Drops the messages from creation, so that the list checked below begins with the request to
    // end.
    TaskEvents().clear();
    EXPECT_EQ(RequestEndBattleSubTask(task), S_OK);
    // Ending a null task is accepted and does nothing.
    EXPECT_EQ(RequestEndBattleSubTask(nullptr), S_OK);
    EXPECT_EQ(CNotedWork::Deleted(), 0) << "nothing until it moves";
    ASSERT_TRUE(FrameUntil([] { return GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE) == nullptr; }));
    EXPECT_EQ(CNotedWork::Deleted(), 1);
    EXPECT_TRUE(AreBattleSubTasksReleased());
    // Hidden, its work released, then ended (the controller's release follows): the battle hears
    // each about the task.
    std::vector<DWORD> heard = HeardAbout(task);
    // Keeps at most the first three messages. The minimum matters because resize alone would pad a
    // shorter list with zeros.
    heard.resize(std::min<size_t>(heard.size(), 3));
    EXPECT_EQ(heard, (std::vector<DWORD>{TASKMSG_CHILD_SHOW, TASKMSG_CHILD_RELEASE, TASKMSG_CHILD_STATE}));
    EXPECT_FALSE(HasExitError());
}

TEST_F(BattleSubTaskTest, SubTasksEndWithTheirParentAndLeaveTheirSlotsEmpty) {
    // The owner sits between the battle and the sub-tasks, so ending it takes down its children
    // while the battle goes on.
    CTaskInfo* owner = w.Make("owner", battle);
    Settle();
    ASSERT_EQ(Create(BATTLE_SUBTASK_NUMBER_FIRST, true, nullptr, owner), S_OK);
    ASSERT_EQ(Create(BATTLE_SUBTASK_NUMBER_FIRST + 1, false, nullptr, owner), S_OK);
    Settle();
    EndTask(owner);
    ASSERT_TRUE(FrameUntil([] { return AreBattleSubTasksReleased(); }));
    // Both work objects are deleted, the one of the hidden sub-task included.
    EXPECT_EQ(CNotedWork::Deleted(), 2);
}

TEST_F(BattleSubTaskTest, ALostDeviceHidesAShownSubTaskAndTheResetShowsItAgain) {
    ASSERT_EQ(Create(BATTLE_SUBTASK_STATUS_PANEL, true), S_OK);
    ASSERT_EQ(Create(BATTLE_SUBTASK_RADAR, false), S_OK);
    Settle();
    CTaskInfo* shown = GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL);
    CTaskInfo* hidden = GetBattleSubTask(BATTLE_SUBTASK_RADAR);
    // The loss clears the shown flag, and the reset must bring it back only for a task that was
    // shown before. The radar was created hidden and tells the two cases apart.
    EXPECT_TRUE(w.controller->OnDeviceLost());
    EXPECT_EQ(shown->GetStateFlags() & TASK_SHOWN, 0u);
    EXPECT_TRUE(w.controller->OnDeviceReset());
    EXPECT_NE(shown->GetStateFlags() & TASK_SHOWN, 0u);
    EXPECT_EQ(hidden->GetStateFlags() & TASK_SHOWN, 0u) << "hidden before the loss: stays hidden";
    // A second reset without a loss in between has nothing to restore and must leave the shown
    // task as it is.
    EXPECT_TRUE(w.controller->OnDeviceReset());
    EXPECT_NE(shown->GetStateFlags() & TASK_SHOWN, 0u);
}

TEST_F(BattleSubTaskTest, TheStatusWindowHidesTheShownSubTasksAndShowsThoseThatStillLiveAgain) {
    ASSERT_EQ(Create(BATTLE_SUBTASK_STATUS_PANEL, true), S_OK);
    ASSERT_EQ(Create(BATTLE_SUBTASK_HP_BAR, true), S_OK);
    ASSERT_EQ(Create(BATTLE_SUBTASK_RADAR, false), S_OK);
    Settle();
    CTaskInfo* panel = GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL);
    CTaskInfo* radar = GetBattleSubTask(BATTLE_SUBTASK_RADAR);
    const auto shown = [](const CTaskInfo* task) { return (task->GetStateFlags() & TASK_SHOWN) != 0; };
    HideBattleSubTasks();
    EXPECT_FALSE(shown(panel));
    EXPECT_FALSE(shown(GetBattleSubTask(BATTLE_SUBTASK_HP_BAR)));
    // The bar ends while it is hidden by the window. Showing the hidden tasks again must then skip
    // it and still restore the panel.
    RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_HP_BAR));
    ASSERT_TRUE(FrameUntil([] { return GetBattleSubTask(BATTLE_SUBTASK_HP_BAR) == nullptr; }));
    ShowHiddenBattleSubTasks();
    EXPECT_TRUE(shown(panel));
    EXPECT_FALSE(shown(radar)) << "hidden before: stays hidden";
    HideBattleSubTasks();
    ShowHiddenBattleSubTasks();
    // The second call has nothing left to restore, and the panel stays shown.
    ShowHiddenBattleSubTasks();
    EXPECT_TRUE(shown(panel));

    EXPECT_EQ(SetBattleSubTaskShown(radar, true), 0);
    EXPECT_TRUE(shown(radar));
    EXPECT_EQ(SetBattleSubTaskShown(panel, false), 0);
    EXPECT_FALSE(shown(panel));
    // A null task is answered with 0 like the others, so callers need not check for an empty slot
    // first.
    EXPECT_EQ(SetBattleSubTaskShown(nullptr, true), 0);
}

TEST_F(BattleSubTaskTest, ANotificationReachesTheBattleAsItsRecordAndBringsBackItsAnswer) {
    ASSERT_EQ(Create(BATTLE_SUBTASK_COMMAND_MENU, true), S_OK);
    CTaskInfo* menu = GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU);
    SBattleNotify heard{};
    // Stands in for the battle's message handling. The record is copied inside the handler, so the
    // checks below do not depend on it lasting beyond the call. The answer 7 differs from the 0
    // given to other messages, which shows that it travelled back.
    ScriptOf(battle)->onMessage = [&](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
        if (msg != TASKMSG_RESULT) return 0;
        heard = *reinterpret_cast<const SBattleNotify*>(arg);
        return 7;
    };
    EXPECT_EQ(NotifyBattleTask(menu, 21, 2, -1), 7);
    EXPECT_EQ(heard.task, menu);
    EXPECT_EQ(heard.type, 21u);
    EXPECT_EQ(heard.a, 2);
    EXPECT_EQ(heard.b, -1);
    // Without a task the result is 0, not the handler's 7.
    EXPECT_EQ(NotifyBattleTask(nullptr, 21, 0, 0), 0);
}

}  // namespace
