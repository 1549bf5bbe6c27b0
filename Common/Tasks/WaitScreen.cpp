/*
 * Covers the whole back buffer with black through one task and keeps it there for a minimum time,
 * so that a short load does not flash. StartWaitScreen makes the task, and ShowWaitScreen and
 * HideWaitScreen then set flags and the phase in its work, which InrUpdate steps once a frame. A
 * normal hide merely leaves a request, which the holding phase picks up when its time is over.
 * InrCover paints without reading that work, so what the player sees depends on the task being
 * shown or hidden.
 */
#include "Common/Tasks/WaitScreen.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/TaskSystem/TaskFrameInput.h"

CTaskInfo* g_WaitScreenTask = nullptr;

namespace {

// The level moves by the frame's share of the fade time.
float InrFadeStep(DWORD frameTime) {
    // A frame of 50 ms gives 0.05 / 0.2 = 0.25, so the level needs four such frames to go from 0
    // to 1.
    return static_cast<float>(frameTime) * 0.001f / (static_cast<float>(WAIT_SCREEN_FADE_MS) * 0.001f);
}

// Runs at most one phase a call: a change of phase takes effect in the next frame, and time beyond
// the end of a phase is dropped, not carried over.
void InrRunPhase(CTaskInfo* task, CTaskWork_WaitScreen* work, DWORD frameTime) {
    switch (work->m_Phase) {
        case WAIT_SCREEN_PHASE_SHOWN:
            work->m_Level = 0.0f;
            work->m_Phase = WAIT_SCREEN_PHASE_RISING;
            break;
        case WAIT_SCREEN_PHASE_RISING:
            work->m_Level += InrFadeStep(frameTime);
            if (work->m_Level >= 1.0f) {
                work->m_Level = 1.0f;
                work->m_Phase = WAIT_SCREEN_PHASE_HOLDING;
            }
            break;
        case WAIT_SCREEN_PHASE_HOLDING:
            work->m_HoldTime += frameTime;
            if (work->m_HoldTime < WAIT_SCREEN_HOLD_MS) break;
            // Clamped so that the sum can't grow while the screen waits for a close request; every
            // later frame passes the test above and looks at the request again.
            work->m_HoldTime = WAIT_SCREEN_HOLD_MS;
            if (work->m_CloseRequested) work->m_Phase = WAIT_SCREEN_PHASE_CLOSE_ASKED;
            break;
        case WAIT_SCREEN_PHASE_CLOSE_ASKED:
            work->m_Phase = WAIT_SCREEN_PHASE_CLOSING;
            break;
        case WAIT_SCREEN_PHASE_CLOSING:
            work->m_Level -= InrFadeStep(frameTime);
            if (work->m_Level <= 0.0f) {
                work->m_Level = 0.0f;
                // m_Shown stays true here. The phase none alone makes further updates do nothing,
                // until ShowWaitScreen starts a new cycle.
                HideTask(task);
                work->m_Phase = WAIT_SCREEN_PHASE_NONE;
            }
            break;
        default:
            break;
    }
}

STaskResult InrUpdate(CTaskInfo* task) {
    CTaskWork_WaitScreen* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) {
        // S_FALSE counts as success for FAILED, so it is turned into a real error code before it
        // is logged.
        LogHr(hr == S_FALSE ? E_TASK_NO_WORK : hr, SRC_LOC, LOG_ERROR, u"wait screen : no work");
        return TASK_ERROR;
    }
    if (work->m_Shown) InrRunPhase(task, work, GetFrameInput().gameDelta);
    return TASK_DONE;
}

// The cover is opaque in every phase: the level times the phases, it does not fade the black.
STaskResult InrCover(CTaskInfo*) {
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    const RECT screen{0, 0, static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferWidth),
                      static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferHeight)};
    DeviceDrawFillRect(g_Graphics.m_pDevice, &screen, 0, 0, 1.0f, 1.0f, 0.0f, 0, 255, 0);
    g_Graphics.SetDefaultFilter(0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

// The live task's work; 0x80040203 without a live task, a failed cast logged and answered.
HRESULT InrLiveWork(CTaskWork_WaitScreen** out) {
    if (!IsTaskAlive(g_WaitScreenTask)) return E_TASK_NO_WORK;
    const HRESULT hr = GetTaskWorkAs(g_WaitScreenTask, out);
    if (hr == S_FALSE) return E_TASK_NO_WORK;
    return hr;
}

}  // namespace

HRESULT StartWaitScreen() {
    const SChildTaskDesc desc{.what = u"wait screen",
                              .movePriority = WAIT_SCREEN_MOVE_PRIORITY,
                              .drawPriority = WAIT_SCREEN_DRAW_PRIORITY,
                              .move = InrUpdate,
                              .draw = InrCover};
    return CreateChildTask<CTaskWork_WaitScreen>(SRC_LOC, &g_WaitScreenTask, desc, nullptr,
                                                 [](CTaskInfo* task, CTaskWork_WaitScreen* work) {
                                                     work->m_pTask = task;
                                                     return S_OK;
                                                 });
}

HRESULT ShowWaitScreen(DWORD reserved) {
    if (reserved != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTaskWork_WaitScreen* work = nullptr;
    const HRESULT hr = InrLiveWork(&work);
    if (hr != S_OK) return hr;
    work->m_Shown = true;
    // Drops a request left from an earlier hide, which would otherwise end this cycle as soon as
    // its holding time is over. A hide therefore has to come after the show it is meant for.
    work->m_CloseRequested = false;
    work->m_HoldTime = 0;
    ShowTask(g_WaitScreenTask);
    work->m_Level = 0.0f;
    work->m_Phase = WAIT_SCREEN_PHASE_SHOWN;
    return S_OK;
}

HRESULT HideWaitScreen(bool immediate) {
    CTaskWork_WaitScreen* work = nullptr;
    const HRESULT hr = InrLiveWork(&work);
    if (hr != S_OK) return hr;
    if (immediate) {
        HideTask(g_WaitScreenTask);
        work->m_Shown = false;
        work->m_CloseRequested = true;
        work->m_Phase = WAIT_SCREEN_PHASE_NONE;
    } else {
        // Just latched: a request made while the level still rises is kept until the holding phase
        // reads it.
        work->m_CloseRequested = true;
    }
    return S_OK;
}

bool IsWaitScreenShown() {
    // Asks the task's own flag, not m_Shown, which is still true after the phases have hidden the
    // task.
    return IsTaskAlive(g_WaitScreenTask) && (g_WaitScreenTask->GetStateFlags() & TASK_SHOWN) != 0;
}
