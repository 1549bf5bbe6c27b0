// What every battle sub-task shares: its creation in a slot of the battle's table (flag 0x20, the
// message function ReturnZero, the device functions below), its report to the battle task
// (message 16) and its end. Main thread only.
#pragma once

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

// The record a sub-task sends its parent, the battle task, with message 16.
struct SBattleNotify {
    CTaskInfo* task;
    DWORD type;
    LONG_PTR a;
    LONG_PTR b;
};

// Sends message 16 with {task, type, a, b} to the task's parent; its answer (0 without a task or
// parent).
int NotifyBattleTask(CTaskInfo* task, DWORD type, LONG_PTR a, LONG_PTR b);

// The message function of sub-tasks: answers 0 to every message.
int ReturnZero(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
// Device functions of sub-tasks (and of the battle task): a shown task hides itself on a lost
// device and remembers that in its work's flags word; after the reset it is shown again. Both
// answer true.
bool BattleHideOnLostDevice(CTaskInfo* task);
bool BattleShowOnResetDevice(CTaskInfo* task);

// Null-safe, answers 0: shown, the task is alive and shown again (messages 2 (1) to it, 6 (1) to its
// children); hidden, its shown flag goes (message 2 (0)); its parent hears 5 either way.
int SetBattleSubTaskShown(CTaskInfo* task, bool shown);
// Null-safe: the task's move function becomes EndBattleSubTask, so that it ends at its next move.
HRESULT RequestEndBattleSubTask(CTaskInfo* task);
// Move function: hides the task, releases its work (its slot is cleared) and answers done.
STaskResult EndBattleSubTask(CTaskInfo* task);
// Release function of sub-tasks: deletes the work and ends the task, which clears its slot.
STaskResult BattleWorkReleaseFunc(CTaskInfo* task);

// How a sub-task is made.
struct SBattleSubTaskDesc {
    const WCHAR* what = u"battle sub-task";  // the task as log lines name it
    CTaskInfo* parent = nullptr;
    CTaskInfo** slot = nullptr;
    DWORD movePriority = 0;
    DWORD drawPriority = 0;
    TaskFunc move = TaskDoneFunc;
    TaskFunc draw = nullptr;
    bool shown = false;
    const WCHAR* invalidText = u"Invalid Argument.";  // what the report of a missing parent or slot says
    HRESULT notMade = E_FAIL;  // the answer when the task or its work is not made
    const WCHAR* notMadeText = u"NewTask Don't Created.";  // and what the report says
    const WCHAR* name = u"";
};

// The sub-task common set-up (flag 0x20, ReturnZero, the device and release functions).
void PrepareBattleSubTask(CTaskInfo* task);
// Reports, at the location, the failure of a creation.
HRESULT ReportBattleSubTaskNotMade(const SSrcLoc* location, const SBattleSubTaskDesc& desc, HRESULT prepared);

// A sub-task with a new TWork in the slot under the parent. No parent or slot: E_INVALIDARG,
// reported with desc.invalidText; a slot that already holds a task: S_OK, nothing else; the task
// or its work not made: desc.notMade, reported with desc.notMadeText; `prepare` failing: its
// result, reported likewise. Reports are fatal (level 0). `out` is written on success only.
template <class TWork>
HRESULT CreateBattleSubTask(
    const SSrcLoc* location, const SBattleSubTaskDesc& desc, SChildTask<TWork>* out = nullptr,
    const std::type_identity_t<std::function<HRESULT(CTaskInfo*, TWork*)>>& prepare = {}) {
    static_assert(std::is_base_of_v<CWork_Battle, TWork>, "a battle sub-task's work is a CWork_Battle");
    if (!desc.parent || !desc.slot) return BattleReportError(location, 0, E_INVALIDARG, u"", desc.invalidText);
    if (*desc.slot) return S_OK;
    const SChildTaskDesc child{.what = desc.what,
                               .parent = desc.parent,
                               .movePriority = desc.movePriority,
                               .drawPriority = desc.drawPriority,
                               .move = desc.move,
                               .draw = desc.draw,
                               .shown = desc.shown,
                               .name = desc.name};
    HRESULT prepared = S_OK;
    const HRESULT hr =
        CreateChildTask<TWork>(location, desc.slot, child, out, [&](CTaskInfo* task, TWork* work) {
            PrepareBattleSubTask(task);
            prepared = prepare ? prepare(task, work) : S_OK;
            return prepared;
        });
    return FAILED(hr) ? ReportBattleSubTaskNotMade(location, desc, prepared) : S_OK;
}

// The body of a sub-task's draw function: draw(work) inside the battle's scene bracket. A task
// without its work answers the error result; so does a failed drawing, reported as "Error." of
// the source.
template <class TWork, class F>
STaskResult DrawBattleSubTaskScene(const SSrcLoc* location, CTaskInfo* task, const WCHAR* source, F draw) {
    TWork* work = nullptr;
    if (!task || FAILED(GetTaskWorkAs(task, &work)) || !work) return TASK_ERROR;
    const HRESULT hr = DrawInBattleScene([&] { return draw(*work); });
    if (FAILED(hr)) {
        BattleReportError(location, 0, hr, source, u"Error.");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// The task's work as a TWork; a null task or another work: E_INVALIDARG, reported at the location
// as "Invalid Argument.". *out is null on failure.
template <class TWork>
HRESULT GetBattleSubTaskWork(const SSrcLoc* location, CTaskInfo* task, TWork** out) {
    *out = nullptr;
    if (!task || FAILED(GetTaskWorkAs(task, out)) || !*out)
        return BattleReportError(location, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    return S_OK;
}
// op(work) on the task's TWork, or the failure above.
template <class TWork, class F>
HRESULT WithBattleSubTaskWork(const SSrcLoc* location, CTaskInfo* task, F op) {
    TWork* work = nullptr;
    const HRESULT hr = GetBattleSubTaskWork(location, task, &work);
    return FAILED(hr) ? hr : op(*work);
}
