/*
 * Asks the player whether to quit, over a black cover that dims the screen. StartQuitConfirmation
 * makes the task and InrSetup fills its work; after that the move function goes from InrOpen to
 * InrWait and then to InrQuitFade or InrCancelFade. These steps time themselves with m_Elapsed and
 * set m_Alpha, and InrCover draws the cover with that alpha.
 */
#include "Common/Tasks/EndConfirmation.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputPlus.h"

BYTE g_QuittingFlag = 0;

namespace {

constexpr DWORD kDialogMovePriority = 10;
// One above the cover's END_CONFIRMATION_DRAW_PRIORITY, so the dialog is drawn over the black and
// is not dimmed by it.
constexpr DWORD kDialogDrawPriority = 0xFFFFFFFF;

CTWork_EndConfirmation* InrWork(CTaskInfo* task) {
    CTWork_EndConfirmation* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    // S_FALSE is a success code, so it is reported as E_TASK_NO_WORK to give the report a real
    // error.
    if (hr != S_OK) ReportExitErrorHr(SRC_LOC, hr == S_FALSE ? E_TASK_NO_WORK : hr);
    return hr == S_OK ? work : nullptr;
}

STaskResult InrQuitFade(CTaskInfo* task) {
    CTWork_EndConfirmation* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->m_Elapsed += GetFrameInput().gameDelta;
    // Clamping first keeps the alpha within 255: 250 ms gives 128 + 63 = 191, 500 ms gives 255.
    if (work->m_Elapsed > END_CONFIRMATION_QUIT_MS) {
        work->m_Elapsed = END_CONFIRMATION_QUIT_MS;
        EndTaskKeepSlot(task);
    }
    work->m_Alpha = static_cast<WORD>(128 + work->m_Elapsed * 127 / END_CONFIRMATION_QUIT_MS);
    return TASK_DONE;
}

STaskResult InrCancelFade(CTaskInfo* task) {
    CTWork_EndConfirmation* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->m_Elapsed += GetFrameInput().gameDelta;
    if (work->m_Elapsed > END_CONFIRMATION_COVER_MS) {
        work->m_Elapsed = END_CONFIRMATION_COVER_MS;
        EndTaskKeepSlot(task);
    }
    // Runs from 128 down to 0: 100 ms gives 64, and the clamp to 200 ms keeps the unsigned
    // subtraction from wrapping.
    work->m_Alpha = static_cast<WORD>(128 - work->m_Elapsed * 128 / END_CONFIRMATION_COVER_MS);
    return TASK_DONE;
}

STaskResult InrWait(CTaskInfo* task) {
    CTWork_EndConfirmation* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->m_Elapsed = std::min(work->m_Elapsed + GetFrameInput().gameDelta, END_CONFIRMATION_COVER_MS);
    work->m_Alpha = static_cast<WORD>(work->m_Elapsed * 128 / END_CONFIRMATION_COVER_MS);
    if (IsTaskAlive(work->m_pDialog)) return TASK_DONE;
    // An answer given within the first 200 ms finds the cover still lighter, so it is set to 128,
    // where both fades start.
    work->m_Alpha = 128;
    work->m_Elapsed = 0;
    const bool quit = work->m_Answer == 1;
    // The result is written before the fade has run, so it does not tell that the task has ended.
    if (work->m_pResult) *work->m_pResult = quit ? 1 : 0;
    if (quit) g_QuittingFlag = 1;
    task->SetMoveFunc(quit ? InrQuitFade : InrCancelFade, nullptr);
    return TASK_DONE;
}

STaskResult InrOpen(CTaskInfo* task) {
    CTWork_EndConfirmation* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Only 1 counts as yes in InrWait, so a dialog that goes without an answer cancels.
    work->m_Answer = 0;
    const HRESULT hr = CreateQueryDialogEs(
        &work->m_pDialog, task, kDialogMovePriority, kDialogDrawPriority, &work->m_Answer,
        &work->m_CallerData, u"ゲームを終了します。よろしいですか？", u"はい", u"キャンセル", nullptr,
        nullptr, QUERY_STYLE_CONFIRM, &work->m_Position, CONFIRM_QUIT, 0, work->m_pLevelOwner);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    work->m_Alpha = 0;
    work->m_Elapsed = 0;
    task->SetMoveFunc(InrWait, nullptr);
    return TASK_DONE;
}

STaskResult InrCover(CTaskInfo* task) {
    CTWork_EndConfirmation* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    const RECT screen{0, 0, 800, 600};
    DrawFillRect(&g_Graphics, &screen, 0, 0, 1.0f, 1.0f, 0.0f, 0, work->m_Alpha, 0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

HRESULT InrSetup(CTaskInfo* task, CTWork_EndConfirmation* work, DWORD* result) {
    EndTask(work->m_pDialog);
    // An owner left from earlier use of this work is released before a new one is made; the null
    // keeps the destructor from releasing the old one again if that fails.
    if (work->m_pLevelOwner) g_UIControl.ReleaseLevelOwner(work->m_pLevelOwner);
    work->m_pLevelOwner = nullptr;
    const HRESULT hr = g_UIControl.CreateLevelOwner(&work->m_pLevelOwner);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"quit confirmation: no input level of its own could be made");
    work->m_pTask = task;
    work->m_pResult = result;
    work->m_CallerData = 0;
    work->m_Alpha = 0;
    work->m_Elapsed = 0;
    work->m_Position = GetFrameInput().pointer;
    task->SetMoveFunc(InrOpen, nullptr);
    task->SetDrawFunc(InrCover, nullptr);
    ShowTask(task);
    return S_OK;
}

}  // namespace

CTWork_EndConfirmation::~CTWork_EndConfirmation() {
    EndTask(m_pDialog);
    if (m_pLevelOwner) g_UIControl.ReleaseLevelOwner(m_pLevelOwner);
}

// The task keeps result and writes it only once the dialog has gone, so the pointer must stay
// valid until then.
HRESULT StartQuitConfirmation(CTaskInfo** slot, DWORD* result) {
    if (!slot || !result) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!g_SystemInf.IsConfirm(CONFIRM_QUIT)) {
        *result = 1;
        return S_OK;
    }
    const SChildTaskDesc desc{.what = u"quit confirmation",
                              .movePriority = END_CONFIRMATION_MOVE_PRIORITY,
                              .drawPriority = END_CONFIRMATION_DRAW_PRIORITY};
    return CreateChildTask<CTWork_EndConfirmation>(
        SRC_LOC, slot, desc, nullptr,
        [result](CTaskInfo* task, CTWork_EndConfirmation* work) { return InrSetup(task, work, result); });
}
