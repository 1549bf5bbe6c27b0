/*
 * Runs the extras as a part of the root task: one frame task that hosts a single screen at a time
 * and swaps it on request. The root task creates the frame, then polls until it has ended and goes
 * back to the title. The frame moves through open, start and idle states; a screen's closing
 * message stores the next mode and sends it back to open, until mode 4 leads to the leave state.
 * The common image and the menu background belong to the frame, so they outlast a change of
 * screen.
 */
#include "Game/AppendixPart/AppendixPart.h"

#include "Common/EffectControl/TransFlat.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Tasks/WaitScreen.h"
#include "Game/AppendixPart/Bgm/AppendixBgm.h"
#include "Game/AppendixPart/Cg/AppendixCg.h"
#include "Game/AppendixPart/Rm/AppendixRm.h"
#include "Game/GameMenu/MenuBg.h"
#include "Game/TitlePart/TitlePart.h"
#include "Lib/app/ExitError.h"

namespace {

// Null when the task's work is not a CTWork_Appendix; the states answer that with TASK_ERROR.
CTWork_Appendix* InrFrame(CTaskInfo* task) {
    CTWork_Appendix* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

// Turns a failed start into an exit error, so the three entry states differ only in their mode.
STaskResult InrStartState(CTaskInfo* task, DWORD mode) {
    const HRESULT hr = StartExtrasPart(task, mode);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// The frame has no picture of its own; the screens draw through their own tasks.
STaskResult ExtrasFrameDrawFunc(CTaskInfo*) {
    return TASK_DONE;
}

bool InrGone(CTaskInfo* task) {
    return !IsTaskAlive(task);
}

}  // namespace

// ---- the part on the root task

STaskResult StartExtrasCgState(CTaskInfo* task) {
    return InrStartState(task, EXTRAS_MODE_CG);
}

STaskResult StartExtrasRecollectionState(CTaskInfo* task) {
    return InrStartState(task, EXTRAS_MODE_RECOLLECTION);
}

STaskResult StartExtrasMusicState(CTaskInfo* task) {
    return InrStartState(task, EXTRAS_MODE_MUSIC);
}

HRESULT StartExtrasPart(CTaskInfo* task, DWORD mode) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras without the root task");
    SetGamePartId(3);
    auto* work = AttachPartWork<CTWork_AppendixPart>(SRC_LOC, task);
    if (!work) return E_FAIL;
    ControlBgm(SOUND_OP_PLAY, EXTRAS_BGM, true, 0, 256);
    task->SetMessageFunc(nullptr);
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"extras : enter mode %u", mode);
    const HRESULT hr = CreateExtrasFrameTask(&work->partTask, task, mode);
    if (FAILED(hr)) return hr;
    // Set only after the frame exists, because the wait state takes a frame that is not alive as
    // the end of the extras and would go straight to the title.
    task->SetMoveFunc(ExtrasPartWaitState, nullptr);
    return S_OK;
}

STaskResult ExtrasPartWaitState(CTaskInfo* task) {
    CTWork_AppendixPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (IsTaskAlive(work->partTask)) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"extras : left");
    task->SetMoveFunc(ReturnToTitle, nullptr);
    return TASK_DONE;
}

// ---- the frame

CTWork_Appendix::~CTWork_Appendix() {
    // The children go before the common image, since the screen works with a pointer to m_Res.
    KillTask(m_pScreen);
    KillTask(m_pCrossFade);
    KillTask(m_pMenuBg);
    m_Res.Release();
}

HRESULT CTWork_Appendix::Setup(CTaskInfo* task, DWORD mode) {
    if (mode >= EXTRAS_MODE_SCREENS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras frame mode %u", mode);
    m_pTask = task;
    m_Mode = mode;
    task->SetMoveFunc(ExtrasOpenModeState, nullptr);
    task->SetDrawFunc(ExtrasFrameDrawFunc, nullptr);
    task->SetMessageFunc(OnExtrasFrameMessage);
    HRESULT hr = m_Res.Load();
    if (FAILED(hr)) return hr;
    // Without interface animation no cross-fade is started, and the leave state then has only the
    // background to wait for.
    if (g_SystemInf.IsInterfaceAnimation()) {
        hr = StartTransCrossFade(&m_pCrossFade, task, EXTRAS_CROSS_FADE_MS, EXTRAS_CROSS_FADE_PRIORITY);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras cross-fade : hr=0x%08x", hr);
    }
    RequestZeroFrameDelta();
    return S_OK;
}

int CTWork_Appendix::OnMessage(const STaskResultMsg* message) {
    // Only the current screen is heard, so a late message from a replaced one can't change the
    // mode.
    if (!message || !message->task || message->task != m_pScreen) return 0;
    switch (message->code) {
        case EXTRAS_MSG_CLOSED:
            // Mode 4 passes, while 3 or 5 is logged but still stored; the start state then ends in
            // its default case with E_INVALIDARG.
            if (message->value >= EXTRAS_MODE_SCREENS && message->value != EXTRAS_MODE_LEAVE)
                Log(SRC_LOC, LOG_ERROR, u"error : extras next mode %u", message->value);
            if (m_pTask->GetMoveFunc() != ExtrasIdleState)
                Log(SRC_LOC, LOG_ERROR, u"error : extras screen closed while the frame is not idle");
            m_Mode = message->value;
            // The screen sends this from its own fade-out step, so it is not killed here; the open
            // state does that when the frame next moves.
            m_pTask->SetMoveFunc(ExtrasOpenModeState, nullptr);
            break;
        case EXTRAS_MSG_CLOSE_BG:
            if (IsTaskAlive(m_pMenuBg)) {
                const HRESULT hr = CloseMenuBg(m_pMenuBg);
                if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras background : hr=0x%08x", hr);
            }
            break;
        case EXTRAS_MSG_SHOW_BG:
            if (IsTaskAlive(m_pMenuBg)) SetTaskShow(m_pMenuBg, message->value != 0);
            break;
        default:
            break;
    }
    return 0;
}

HRESULT CreateExtrasFrameTask(CTaskInfo** slot, CTaskInfo* parent, DWORD mode) {
    SChildTaskDesc desc;
    desc.what = u"extras";
    desc.parent = parent;
    desc.movePriority = EXTRAS_FRAME_MOVE_PRIORITY;
    desc.drawPriority = EXTRAS_FRAME_DRAW_PRIORITY;
    desc.move = TaskDoneFunc;
    desc.draw = TaskDoneFunc;
    return CreateChildTask<CTWork_Appendix>(
        SRC_LOC, slot, desc, nullptr, [mode](CTaskInfo* task, CTWork_Appendix* work) { return work->Setup(task, mode); });
}

STaskResult ExtrasOpenModeState(CTaskInfo* task) {
    CTWork_Appendix* work = InrFrame(task);
    if (!work) return TASK_ERROR;
    // The old screen must be gone before the next is created, as both use the slot m_pScreen.
    KillTask(work->m_pScreen);
    work->m_pScreen = nullptr;
    // From mode 0 to 2 the running background is kept. In mode 4 none is started, because the
    // leave state would wait for the new one to end.
    if (!IsTaskAlive(work->m_pMenuBg) && work->m_Mode != EXTRAS_MODE_LEAVE) {
        const HRESULT hr = StartMenuBg(&work->m_pMenuBg, task, 0, 0, 0);
        if (FAILED(hr)) {
            ReportExitErrorHr(SRC_LOC, hr);
            return TASK_ERROR;
        }
    }
    task->SetMoveFunc(ExtrasStartModeState, nullptr);
    return TASK_AGAIN;
}

STaskResult ExtrasStartModeState(CTaskInfo* task) {
    CTWork_Appendix* work = InrFrame(task);
    if (!work) return TASK_ERROR;
    HRESULT hr = S_OK;
    switch (work->m_Mode) {
        case EXTRAS_MODE_CG:
            hr = CreateCgGalleryTask(&work->m_pScreen, task, &work->m_Res);
            break;
        case EXTRAS_MODE_RECOLLECTION:
            hr = CreateRecollectionTask(&work->m_pScreen, task, &work->m_Res, nullptr);
            break;
        case EXTRAS_MODE_MUSIC:
            hr = CreateMusicRoomTask(&work->m_pScreen, task, &work->m_Res);
            break;
        case EXTRAS_MODE_LEAVE:
            // No screen is created for mode 4, so m_pScreen stays null while the frame winds down.
            task->SetMoveFunc(ExtrasLeaveState, nullptr);
            return TASK_DONE;
        default:
            hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras mode %u", work->m_Mode);
            break;
    }
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    Log(SRC_LOC, LOG_REPORT, u"extras : screen %u", work->m_Mode);
    task->SetMoveFunc(ExtrasIdleState, nullptr);
    return TASK_DONE;
}

// Nothing is polled here; the screen's EXTRAS_MSG_CLOSED moves the frame on.
STaskResult ExtrasIdleState(CTaskInfo*) {
    return TASK_DONE;
}

STaskResult ExtrasLeaveState(CTaskInfo* task) {
    CTWork_Appendix* work = InrFrame(task);
    if (!work) return TASK_ERROR;
    // Ending the frame kills its children, so it stays until the cross-fade and the background
    // have finished by themselves. The closing screen has already asked for the background to
    // close through EXTRAS_MSG_CLOSE_BG.
    if (!InrGone(work->m_pCrossFade) || !InrGone(work->m_pMenuBg)) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"extras : frame ends");
    HideTask(task);
    task->End();
    return TASK_DONE;
}

int OnExtrasFrameMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    // For a result message the argument is a pointer to the STaskResultMsg, hence the test for
    // zero before the cast.
    if (msg != TASKMSG_RESULT || !arg) return 0;
    CTWork_Appendix* work = nullptr;
    if (CastTaskWork(&work, task->GetWork()) != S_OK || !work) return 0;
    return work->OnMessage(reinterpret_cast<const STaskResultMsg*>(arg));
}
