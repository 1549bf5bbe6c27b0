/*
 * Covers the battle's view with a coloured plane that fades or slides in and out. A fade or wipe
 * request loads ramps into the filter's work and installs a step and a matching drawing on the
 * task; each step advances the ramps by the frame's game time. When the alpha ramp ends, the step
 * settles the filter as clear, drawing nothing, or as covering, drawing a still plane. Finishing
 * early just moves the ramps to their ends, so the settled state arrives with the next step. The
 * wait at the end polls three filter slots for that state.
 */
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

// The ramp's value is 16.16 fixed point. The shift rounds down for negative wipe positions too:
// -98304 (-1.5) gives -2.
INT InrRampInt(const SFixedRamp& ramp) {
    return ramp.value >> 16;
}

// Sets the ramp to its end without touching the filter's state, which InrStep changes when it next
// runs. The target is a whole number, so it is scaled to 16.16; for a wipe leaving to the left it
// is negative.
void InrFinishRamp(SFixedRamp& ramp) {
    ramp.remaining = 0;
    ramp.value = ramp.target * 65536;
}

// The filter's work; E_FAIL, logged, for a null task or another work.
HRESULT InrWork(CTaskInfo* task, CWork_BattlePlaneFilter** out) {
    *out = nullptr;
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"no plane filter");
    if (FAILED(GetTaskWorkAs(task, out)) || !*out)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"not a plane filter");
    return S_OK;
}

// A plane of the filter's colour, as high as the screen, over the battle's view.
HRESULT InrPlane(CTexture* texture, INT x, INT width, const CWork_BattlePlaneFilter& work, BYTE alpha) {
    // The colour's top byte is masked off, so opacity comes from the alpha argument alone:
    // 0xFF000000 passes as 0 with its alpha beside it.
    const SBattleRectItem item{
        x, 0, width, BATTLE_FILTER_HEIGHT, {1, 1, 256, 256}, work.m_Color & 0xFFFFFF, alpha};
    return DrawBattleRectList(texture, 1, &item, 0, 0);
}

HRESULT InrFade(const CWork_BattlePlaneFilter& work) {
    return InrPlane(nullptr, 0, BATTLE_FILTER_WIDTH, work, static_cast<BYTE>(InrRampInt(work.m_Alpha)));
}

// Drawing for a filter at rest. It uses the target alpha and not the ramp, and always starts at x
// 0, so it also fits the end of a wipe, whose target is 255.
HRESULT InrCover(const CWork_BattlePlaneFilter& work) {
    return InrPlane(nullptr, 0, BATTLE_FILTER_WIDTH, work, work.m_TargetAlpha);
}

// The black plane with the soft edge that leads it: on its right (black_out) while it comes in
// from the left or leaves to the right, on its left (black_outR) otherwise.
HRESULT InrWipe(const CWork_BattlePlaneFilter& work, bool edgeOnRight) {
    CTexture* edge = GetBattleTexture(edgeOnRight ? BATTLE_TEXTURE_BLACK_OUT : BATTLE_TEXTURE_BLACK_OUT_R);
    if (!edge) return S_OK;
    const INT x = InrRampInt(work.m_Wipe);
    // At x = 0 the plane fills the view. It is made wider by the overlap on the edge's side, so it
    // runs under the edge picture and no gap opens between them: with the edge on the right it
    // spans x to x + width + overlap, and the edge starts at x + width.
    const INT planeX = edgeOnRight ? x : x - BATTLE_FILTER_WIPE_OVERLAP;
    const INT edgeX = edgeOnRight ? x + BATTLE_FILTER_WIDTH : x - BATTLE_FILTER_WIDTH;
    HRESULT hr = InrPlane(nullptr, planeX, BATTLE_FILTER_WIDTH + BATTLE_FILTER_WIPE_OVERLAP, work, 255);
    if (SUCCEEDED(hr)) hr = InrPlane(edge, edgeX, BATTLE_FILTER_WIDTH, work, 255);
    return hr;
}

// The soft edge faces the part of the view that is not covered: moving right, that is the right
// side while covering and the left side while clearing. InrWipeLeft mirrors this.
HRESULT InrWipeRight(const CWork_BattlePlaneFilter& work) {
    return InrWipe(work, work.m_Clear == 0);
}

HRESULT InrWipeLeft(const CWork_BattlePlaneFilter& work) {
    return InrWipe(work, work.m_Clear != 0);
}

// One drawing of the filter in the battle's scene bracket; a failure is reported and ends the
// frame's drawing.
STaskResult InrDrawWith(CTaskInfo* task, HRESULT (*draw)(const CWork_BattlePlaneFilter&)) {
    CWork_BattlePlaneFilter* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    HRESULT hr = BeginBattleScene();
    if (SUCCEEDED(hr)) {
        hr = draw(*work);
        // The scene is ended even when the drawing failed, to keep the bracket balanced; the
        // drawing's own error is kept over the one from ending.
        const HRESULT ended = EndBattleScene();
        if (SUCCEEDED(hr)) hr = ended;
    }
    if (FAILED(hr)) {
        BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDrawFade(CTaskInfo* task) {
    return InrDrawWith(task, InrFade);
}
STaskResult InrDrawCover(CTaskInfo* task) {
    return InrDrawWith(task, InrCover);
}
STaskResult InrDrawWipeRight(CTaskInfo* task) {
    return InrDrawWith(task, InrWipeRight);
}
STaskResult InrDrawWipeLeft(CTaskInfo* task) {
    return InrDrawWith(task, InrWipeLeft);
}

STaskResult InrStep(CTaskInfo* task) {
    CWork_BattlePlaneFilter* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    const INT dt = static_cast<INT>(GetFrameInput().gameDelta);
    work->m_Wipe.Step(dt);
    // The alpha ramp is the clock for wipes as well, which is why InrWipe gives both ramps the
    // same duration. A wipe position left over from an earlier wipe can't delay the end of a fade.
    if (work->m_Alpha.Step(dt)) return TASK_DONE;
    if (work->m_Clear) {
        work->m_State = BATTLE_FILTER_CLEAR;
        task->SetDrawFunc(TaskDoneFunc, nullptr);
    } else {
        work->m_State = BATTLE_FILTER_COVERING;
        task->SetDrawFunc(InrDrawCover, nullptr);
    }
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

// Starts a wipe, unlike the drawing overload of the same name. Direction is 1 or -1 and mirrors
// the path: covering to the right runs from -span to 0, clearing to the right from 0 to span, and
// to the left from span to 0 and from 0 to -span.
HRESULT InrWipe(CTaskInfo* task, INT durationMs, INT clearFlag, INT direction) {
    CWork_BattlePlaneFilter* work = nullptr;
    if (FAILED(InrWork(task, &work))) return E_FAIL;
    const bool covering = clearFlag == 0;
    const INT span = direction * BATTLE_FILTER_WIPE_SPAN;
    work->m_Color = 0xFF000000;
    work->m_StartAlpha = covering ? 0 : 255;
    work->m_TargetAlpha = covering ? 255 : 0;
    // The wipe's planes are drawn at 255 throughout, so this ramp doesn't show. It times the step
    // and leaves a current alpha from which a later fade can go on.
    work->m_Alpha.Set(durationMs, work->m_StartAlpha, work->m_TargetAlpha);
    if (covering)
        work->m_Wipe.Set(durationMs, -span, 0);
    else
        work->m_Wipe.Set(durationMs, 0, span);
    work->m_Clear = covering ? 0 : 1;
    work->m_State = direction > 0 ? BATTLE_FILTER_WIPE_RIGHT : BATTLE_FILTER_WIPE_LEFT;
    task->SetMoveFunc(InrStep, nullptr);
    task->SetDrawFunc(direction > 0 ? InrDrawWipeRight : InrDrawWipeLeft, nullptr);
    return S_OK;
}

}  // namespace

HRESULT CreateBattlePlaneFilter(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority) {
    const SBattleSubTaskDesc desc{.what = u"battle plane filter",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = movePriority,
                                  .drawPriority = drawPriority,
                                  .move = TaskDoneFunc,
                                  .draw = TaskDoneFunc,
                                  .shown = true,
                                  .invalidText = u"引数が不正 ",
                                  .notMade = E_OUTOFMEMORY,
                                  .notMadeText = u"タスクのメモリ確保に失敗"};
    return CreateBattleSubTask<CWork_BattlePlaneFilter>(SRC_LOC, desc);
}

HRESULT FadeBattlePlaneFilter(CTaskInfo* task, INT durationMs, INT clearFlag, DWORD color, BYTE alpha) {
    CWork_BattlePlaneFilter* work = nullptr;
    if (FAILED(InrWork(task, &work))) return E_FAIL;
    // A repeated request in the same direction takes up the current alpha, otherwise the far end
    // is 0. Covering to 200 while already covering at 100 runs 100 to 200; clearing with 200 after
    // covering runs 200 to 0. This must be read before the ramp and the flag are overwritten
    // below.
    const BYTE current = clearFlag == work->m_Clear ? static_cast<BYTE>(InrRampInt(work->m_Alpha)) : 0;
    work->m_StartAlpha = clearFlag == 0 ? current : alpha;
    work->m_TargetAlpha = clearFlag == 0 ? alpha : current;
    work->m_Alpha.Set(durationMs, work->m_StartAlpha, work->m_TargetAlpha);
    work->m_Clear = clearFlag;
    work->m_Color = color;
    work->m_State = BATTLE_FILTER_FADING;
    task->SetMoveFunc(InrStep, nullptr);
    task->SetDrawFunc(InrDrawFade, nullptr);
    return S_OK;
}

// A fade of no duration, with its ramps put at the end at once. The next drawing already has the
// final alpha, but the filter counts as fading until its next step.
HRESULT SetBattlePlaneFilter(CTaskInfo* task, INT clearFlag, DWORD color, BYTE alpha) {
    const HRESULT hr = FadeBattlePlaneFilter(task, 0, clearFlag, color, alpha);
    if (FAILED(hr)) return hr;
    FinishBattlePlaneFilter(task);
    return S_OK;
}

HRESULT WipeBattlePlaneFilter(CTaskInfo* task, INT durationMs, INT clearFlag) {
    return InrWipe(task, durationMs, clearFlag, 1);
}

HRESULT WipeBattlePlaneFilterBack(CTaskInfo* task, INT durationMs, INT clearFlag) {
    return InrWipe(task, durationMs, clearFlag, -1);
}

// The battle's step picks the direction: right at step 0, left at any other. The second argument
// is passed on as the clear flag, so 0 covers the view and any other value uncovers it.
HRESULT BattleWipe(INT durationMs, INT wipeIn) {
    CTaskInfo* filter = GetBattleSubTask(BATTLE_SUBTASK_WIPE_FILTER);
    return g_BattleCtrl.GetStep() == 0 ? WipeBattlePlaneFilter(filter, durationMs, wipeIn)
                                       : WipeBattlePlaneFilterBack(filter, durationMs, wipeIn);
}

// Returns S_FALSE on success, so callers must test with SUCCEEDED or FAILED and not compare with
// S_OK. On a filter at rest it changes nothing visible, as the resting drawings don't read the
// ramps.
HRESULT FinishBattlePlaneFilter(CTaskInfo* task) {
    CWork_BattlePlaneFilter* work = nullptr;
    if (FAILED(InrWork(task, &work))) return E_FAIL;
    InrFinishRamp(work->m_Alpha);
    InrFinishRamp(work->m_Wipe);
    return S_FALSE;
}

// The flag is set when a fade or wipe starts, so it gives the direction and not the completion;
// IsBattlePlaneFilterIdle tells whether it has ended. An invalid task gives 0, the same as
// covering.
INT IsBattlePlaneFilterClear(CTaskInfo* task) {
    CWork_BattlePlaneFilter* work = nullptr;
    return SUCCEEDED(InrWork(task, &work)) ? work->m_Clear : 0;
}

bool IsBattlePlaneFilterIdle(CTaskInfo* task) {
    CWork_BattlePlaneFilter* work = nullptr;
    return SUCCEEDED(InrWork(task, &work)) &&
           (work->m_State == BATTLE_FILTER_CLEAR || work->m_State == BATTLE_FILTER_COVERING);
}

HRESULT EndBattlePlaneFilter(CTaskInfo* task) {
    if (!task) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    return RequestEndBattleSubTask(task);
}

// Move function that holds its task until the main, menu and wipe filters are at rest, then
// removes itself.
STaskResult WaitBattlePlaneFilters(CTaskInfo* task) {
    static constexpr DWORD slots[] = {BATTLE_SUBTASK_MAIN_FILTER, BATTLE_SUBTASK_MENU_FILTER,
                                      BATTLE_SUBTASK_WIPE_FILTER};
    const bool skip = IsBattleSkipInput(false);
    bool idle = true;
    for (const DWORD slot : slots) {
        CTaskInfo* filter = GetBattleSubTask(slot);
        // An empty slot counts as idle. Asking IsBattlePlaneFilterIdle about it would return false
        // and the wait would never end.
        if (!filter) continue;
        // A skipped filter still reports its running state here, so the wait passes on a later
        // call, after the filter's own step has settled it.
        if (skip) FinishBattlePlaneFilter(filter);
        idle = idle && IsBattlePlaneFilterIdle(filter);
    }
    if (idle) task->SetMoveFunc(nullptr, nullptr);
    return TASK_DONE;
}
