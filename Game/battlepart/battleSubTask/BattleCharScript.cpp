/*
 * Runs a label of a fighter's script across frames, using the task's move function as its state.
 * The start phase sets the text flags and makes the first call with the label; if the script does
 * not end there, the run phase continues it each frame without a label. Reaching the end clears
 * the message window and sets the done phase, which is what IsCharScriptDone looks for.
 * StartCharScript either refills the task already in the slot or creates one, and in both cases
 * the start phase comes next.
 */
#include "Game/battlepart/battleSubTask/BattleCharScript.h"

#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"

namespace {

// Control flags of the battle's texts: 0x2 waits for the player, 0x4 and 0x8 let them advance
// after the long automatic delay.
constexpr DWORD kTextWaitsForPlayer = 0x2;
constexpr DWORD kTextsAdvance = 0x4 | 0x8;

// A function of its own because its address marks the finished state; IsCharScriptDone compares
// against it.
STaskResult InrDone(CTaskInfo*) { return TASK_DONE; }

STaskResult InrFailed(const SSrcLoc* location, HRESULT hr) {
    BattleReportError(location, LOG_ERROR, hr, u"", u"ParamError - Mode No.");
    return TASK_ERROR;
}

STaskResult InrRun(CTaskInfo* task) {
    CWork_CharScript* work = nullptr;
    if (FAILED(GetTaskWorkAs(task, &work)) || !work->m_pChar) return InrFailed(SRC_LOC, E_FAIL);
    // The null label goes on from where the script stopped. S_OK means it has ended; another
    // success code means it needs more frames.
    const HRESULT hr = work->m_pChar->RunScript(task, work, nullptr);
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    if (hr == S_OK) {
        g_BattleCtrl.SetFlags(g_BattleCtrl.GetFlags() & ~(kTextWaitsForPlayer | kTextsAdvance));
        ClearBattleMessageWindow();
        task->SetMoveFunc(InrDone, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrStart(CTaskInfo* task) {
    CWork_CharScript* work = nullptr;
    if (FAILED(GetTaskWorkAs(task, &work)) || !work->m_pChar) return InrFailed(SRC_LOC, E_FAIL);
    // Flags of 0x3 become 0xD here: 0x2 is removed, 0x4 and 0x8 are added and the rest is kept.
    // InrRun later takes 0xD back to 0x1.
    g_BattleCtrl.SetFlags((g_BattleCtrl.GetFlags() & ~kTextWaitsForPlayer) | kTextsAdvance);
    if (!work->m_Label[0]) {
        task->SetMoveFunc(InrDone, nullptr);
        return TASK_DONE;
    }
    const HRESULT hr = work->m_pChar->RunScript(task, work, work->m_Label);
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    // A script that ends within its first call never enters the run phase, so the window is
    // cleared here as well.
    if (hr == S_OK) {
        ClearBattleMessageWindow();
        task->SetMoveFunc(InrDone, nullptr);
    } else {
        task->SetMoveFunc(InrRun, nullptr);
    }
    return TASK_DONE;
}

void InrTake(CWork_CharScript* work, CBattleChar* character, const WCHAR* label) {
    work->m_pChar = character;
    // The label is copied into the work because it is first used at the task's next move, after
    // the caller has returned.
    CopyWideByBytes(work->m_Label, sizeof work->m_Label, label);
}

}  // namespace

HRESULT StartCharScript(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, const WCHAR* label) {
    // Tested before the other arguments, so a null label is accepted even without a parent, slot
    // or fighter.
    if (!label) return S_OK;
    if (!parent || !character || !slot) return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    if (*slot) {
        CWork_CharScript* work = nullptr;
        if (FAILED(GetTaskWorkAs(*slot, &work))) return BattleReportError(SRC_LOC, LOG_ERROR, E_FAIL, u"", u"Error.");
        // An existing task keeps its parent and priorities; only the fighter, label and phase
        // change, which drops a script still running.
        InrTake(work, character, label);
        (*slot)->SetMoveFunc(InrStart, nullptr);
        return S_OK;
    }
    const SBattleSubTaskDesc desc{.what = u"character script",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_CHAR_SCRIPT_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_CHAR_SCRIPT_DRAW_PRIORITY,
                                  .move = InrStart,
                                  .draw = TaskDoneFunc};
    // The work is filled during creation, so InrStart finds its fighter and label at the first
    // move.
    return CreateBattleSubTask<CWork_CharScript>(SRC_LOC, desc, nullptr, [&](CTaskInfo*, CWork_CharScript* work) {
        InrTake(work, character, label);
        return S_OK;
    });
}

bool IsCharScriptDone(CTaskInfo* task) { return !task || task->GetMoveFunc() == InrDone; }
