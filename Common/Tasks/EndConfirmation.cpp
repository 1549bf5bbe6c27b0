#include "Common/Tasks/EndConfirmation.h"

#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/MsgBox.h"

BYTE QuittingFlag = 0;

namespace {

STaskResult InrAskMove(CTaskInfo* task) {
    CTWork_EndConfirmation* work = nullptr;
    if (FAILED(GetTaskWorkAs(task, &work))) return TASK_ERROR;
    const int answer =
        MsgBox(nullptr, MB_ICONQUESTION | MB_YESNO, nullptr, u"ゲームを終了します。よろしいですか？");
    if (answer == IDYES) {
        if (work->m_pResult) *work->m_pResult = 1;
        QuittingFlag = 1;
    }
    EndTask(task);
    return TASK_DONE;
}

}  // namespace

HRESULT StartQuitConfirmation(CTaskInfo** slot, DWORD* result) {
    if (!slot || !result) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!g_SystemInf.IsConfirm(CONFIRM_QUIT)) {
        *result = 1;
        return S_OK;
    }
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    auto* work = AttachTaskWorkOf<CTWork_EndConfirmation>(task);
    if (!work) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    work->m_pResult = result;
    task->SetMvPrio(END_CONFIRMATION_MOVE_PRIORITY);
    task->SetDrPrio(END_CONFIRMATION_DRAW_PRIORITY);
    task->SetMoveFunc(InrAskMove, nullptr);
    if (!AddTaskToParent(nullptr, task, 0)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}
