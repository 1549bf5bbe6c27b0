/*
 * Runs a fade as a child task whose opacity is computed from elapsed time. The move procedure
 * advances m_Elapsed and calls UpdateLevel, and the draw procedure fills the screen with the
 * resulting m_Level. Elapsed time never passes the duration, so a finished fade keeps its last
 * level, and IsFadeRunning simply compares the two.
 */
#include "Common/EffectControl/Fade.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace {

STaskResult InrFadeMove(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWrok_Fade>(task);
    if (!work) return TASK_ERROR;
    if (!work->m_Hold) {
        const DWORD left = work->m_Duration - work->m_Elapsed;
        const DWORD delta = GetFrameInput().gameDelta;
        // Adding at most what is left stops the time exactly at the end: with 990 of 1000 ms
        // elapsed, a 16 ms frame adds 10. It also keeps the subtraction above from wrapping.
        work->m_Elapsed += delta < left ? delta : left;
        work->UpdateLevel();
    }
    return TASK_DONE;
}

STaskResult InrFadeDraw(CTaskInfo* task) {
    auto* work = TransitionStepWork<CTWrok_Fade>(task);
    if (!work) return TASK_ERROR;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    DrawFillRect(&g_Graphics, nullptr, 0, 0, 1.0f, 1.0f, 0.0f, work->m_Color, work->m_Level, work->m_BlendMode);
    g_Graphics.EndScene();
    return TASK_DONE;
}

}  // namespace

void CTWrok_Fade::UpdateLevel() {
    // Progress runs from 0 to 4096. The duration must not be 0 here, which StartFade ensures by
    // clamping it.
    const LONGLONG k = static_cast<LONGLONG>(static_cast<ULONGLONG>(m_Elapsed) * 4096 / m_Duration);
    // An arithmetic shift: a fade in's negative product rounds toward minus infinity.
    m_Level = static_cast<BYTE>(m_StartLevel + ((k * m_Delta) >> 12));
}

HRESULT StartFade(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, COLORREF color, bool fadeIn,
                  DWORD blendMode, DWORD movePriority, DWORD drawPriority) {
    if (blendMode >= GS_BLEND_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"fade: blend mode %u", blendMode);
    const SChildTaskDesc desc{.what = u"fade",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrFadeMove,
                              .draw = InrFadeDraw,
                              .shown = true};
    return CreateChildTask<CTWrok_Fade>(SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWrok_Fade* work) {
        const bool immediate = duration == 0;
        work->m_pTask = task;
        work->m_Duration = ClampTransitionDuration(duration, 1);
        work->m_Color = color;
        work->m_StartLevel = fadeIn ? 255 : 0;
        work->m_Delta = fadeIn ? -255 : 255;
        work->m_BlendMode = blendMode;
        work->m_Hold = false;
        // Duration 0 has become 1 by now, so an elapsed time of 1 means finished: the level is
        // final before the first draw, and IsFadeRunning is false from the start.
        work->m_Elapsed = immediate ? 1 : 0;
        work->UpdateLevel();
        return S_OK;
    });
}

HRESULT StartFadeOutImmediate(CTaskInfo** slot, CTaskInfo* parent) {
    return StartFade(slot, parent, 0, 0, false, GS_BLEND_NORMAL, 0, FADE_IMMEDIATE_DRAW_PRIORITY);
}

bool IsFadeRunning(CTaskInfo* task) {
    if (!task) return false;
    CTWrok_Fade* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return false;
    // A held fade that has time left still counts as running, so waiting for its end lasts until
    // the hold is lifted.
    return work->m_Elapsed < work->m_Duration;
}

HRESULT SetFadeHold(CTaskInfo* task, bool hold) {
    if (!task) return S_FALSE;
    CTWrok_Fade* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) return hr;
    work->m_Hold = hold;
    return S_OK;
}
