/*
 * Gives battle sub-tasks their shared behaviour: PrepareBattleSubTask installs the message, device
 * and release functions, and the end functions take the task down again. The device functions work
 * as a pair through one flag in the task's work.
 */
#include "Game/battlepart/battlecommon/BattleSubTask.h"

namespace {

// Null also for a work that is not a CWork_Battle, which the device functions then leave alone.
CWork_Battle* InrBattleWork(CTaskInfo* task) {
    return task ? dynamic_cast<CWork_Battle*>(task->GetWork()) : nullptr;
}

}  // namespace

int NotifyBattleTask(CTaskInfo* task, DWORD type, LONG_PTR a, LONG_PTR b) {
    if (!task) return 0;
    // The record lives on this stack frame, so a receiver that needs it later must copy it.
    SBattleNotify record{task, type, a, b};
    return task->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&record));
}

int ReturnZero(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

bool BattleHideOnLostDevice(CTaskInfo* task) {
    CWork_Battle* work = InrBattleWork(task);
    // Only a shown task is marked, so one already hidden stays hidden after the reset.
    if (work && (task->GetStateFlags() & TASK_SHOWN)) {
        work->m_Flags |= BATTLE_WORK_SHOWN_AT_LOSS;
        task->Hide();
    }
    return true;
}

bool BattleShowOnResetDevice(CTaskInfo* task) {
    CWork_Battle* work = InrBattleWork(task);
    if (work && (work->m_Flags & BATTLE_WORK_SHOWN_AT_LOSS)) {
        task->Show();
        work->m_Flags &= ~BATTLE_WORK_SHOWN_AT_LOSS;
    }
    return true;
}

int SetBattleSubTaskShown(CTaskInfo* task, bool shown) {
    if (!task) return 0;
    if (shown)
        task->Show();
    else
        task->Hide();
    return 0;
}

HRESULT RequestEndBattleSubTask(CTaskInfo* task) {
    if (task) task->SetMoveFunc(EndBattleSubTask, nullptr);
    return S_OK;
}

STaskResult EndBattleSubTask(CTaskInfo* task) {
    task->Hide();
    task->ReleaseWork();
    task->SetReleaseFunc(ReleaseTaskWorkFunc);
    return TASK_DONE;
}

STaskResult BattleWorkReleaseFunc(CTaskInfo* task) {
    delete task->GetWork();
    // Cleared before the task ends, so that nothing reaches the deleted work.
    task->SetWork(nullptr);
    // Ended already when the subtree above it ended: only the slot is left to clear.
    if (IsTaskAlive(task))
        EndTask(task);
    else
        task->DetachOwnerSlot();
    return TASK_DONE;
}

// CreateBattleSubTask runs this before the caller's prepare, which may therefore replace any of
// these settings.
void PrepareBattleSubTask(CTaskInfo* task) {
    task->SetStateFlag(TASK_FROZEN, true);
    task->SetMessageFunc(ReturnZero);
    task->SetLostDeviceFunc(BattleHideOnLostDevice);
    task->SetResetDeviceFunc(BattleShowOnResetDevice);
    task->SetReleaseFunc(BattleWorkReleaseFunc);
}

HRESULT ReportBattleSubTaskNotMade(const SSrcLoc* location, const SBattleSubTaskDesc& desc, HRESULT prepared) {
    // A prepared that is still a success means the creation itself failed, hence the descriptor's
    // own code.
    const HRESULT hr = FAILED(prepared) ? prepared : desc.notMade;
    return BattleReportError(location, 0, hr, u"", desc.notMadeText);
}
