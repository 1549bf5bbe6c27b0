/*
 * Runs the adventure as one part of the game. AdvPartEnter starts a child task and then idles; the
 * child's result message picks the next state, and AdvPartLeave cleans up and hands over to it.
 * The work object carries the child task and the next state between these steps.
 */
#include "Game/AdvPart/AdvPart.h"

#include "Common/BackLogControl/BackLog.h"
#include "Common/Initial/StartupChain.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/PlayTimeFlag.h"
#include "Common/main/Game.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/TitlePart/TitlePart.h"
#include "Lib/app/ExitError.h"

CTWork_AdvPart::~CTWork_AdvPart() {
    ReleaseBackLogTexture();
}

HRESULT GetAdvPartWork(CTaskInfo* task, CTWork_AdvPart** out) {
    // S_FALSE is a success code, so it is turned into an error here; a caller testing only FAILED
    // would otherwise go on with no work.
    const HRESULT hr = GetTaskWorkAs(task, out);
    if (hr == S_FALSE) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    return hr;
}

STaskResult AdvPartEnter(CTaskInfo* task) {
    CTWork_AdvPart* work = AttachPartWork<CTWork_AdvPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Set before the child is created, so its result finds the handler in place.
    task->SetMessageFunc(AdvPartMessage);
    Log(SRC_LOC, LOG_REPORT, u"adventure part : enter");
    const HRESULT hr =
        AdvPart::CreateAdventureTask(&work->partTask, task, AdvPart::ADV_TASK_MOVE_PRIORITY, nullptr);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    g_PlayTimeCounting = 1;
    // The part has nothing to do per frame until the child reports its end.
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

int AdvPartMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT) return 0;
    CTWork_AdvPart* work = nullptr;
    if (FAILED(GetAdvPartWork(task, &work)) || !work) {
        Log(SRC_LOC, LOG_ERROR, u"error : adventure part : no work");
        return 0;
    }
    const auto* result = reinterpret_cast<const STaskResultMsg*>(arg);
    // Results of other tasks are ignored, as only the child started in AdvPartEnter can end this
    // part.
    if (!result || !result->task || result->task != work->partTask) return 0;
    switch (result->code) {
    case AdvPart::ADV_END_LOAD:
        // A load that ends with value 3 puts 3 in g_RestoreSlot before the game start state runs;
        // a restart sets it to 0 and enters this part again.
        g_RestoreSlot = result->value;
        work->nextState = GameStartState;
        break;
    case AdvPart::ADV_END_RESTART:
        g_RestoreSlot = 0;
        work->nextState = AdvPartEnter;
        break;
    case AdvPart::ADV_END_TITLE:
        work->nextState = StartTitlePart;
        break;
    default:
        // An unknown code leaves the move function alone, so the part keeps waiting.
        return 0;
    }
    Log(SRC_LOC, LOG_REPORT, u"adventure part : ended : kind=%u, value=%u", result->code, result->value);
    task->SetMoveFunc(AdvPartLeave, nullptr);
    return 0;
}

STaskResult AdvPartLeave(CTaskInfo* task) {
    CTWork_AdvPart* work = nullptr;
    HRESULT hr = GetAdvPartWork(task, &work);
    if (FAILED(hr) || !work) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    const TaskFunc next = work->nextState;
    if (!next) {
        Log(SRC_LOC, LOG_ERROR, u"error : adventure part : no next state");
        return TASK_ERROR;
    }
    // Stopped on every way out; a restart turns it on again in AdvPartEnter.
    g_PlayTimeCounting = 0;
    // A restart stays in the adventure, so the local save data is kept and the game isn't told of
    // a departure. A failure in OnLeaveAdventure is only logged and doesn't stop the change of
    // part.
    if (next != AdvPartEnter) {
        ReleaseLocalSaveData();
        if (g_pGame) {
            hr = g_pGame->OnLeaveAdventure();
            if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : leaving the adventure : hr=0x%08x", hr);
        }
    }
    return LeaveGamePart(task);
}
