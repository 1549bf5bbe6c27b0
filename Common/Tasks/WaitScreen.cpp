#include "Common/Tasks/WaitScreen.h"

CTaskInfo* WaitScreenTask = nullptr;

HRESULT StartWaitScreen() {
    CTaskInfo* task = CreateTask(SRC_LOC, &WaitScreenTask, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!AttachTaskWorkOf<CTaskWork_WaitScreen>(task)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    task->SetMvPrio(WAIT_SCREEN_MOVE_PRIORITY);
    task->SetDrPrio(WAIT_SCREEN_DRAW_PRIORITY);
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    if (!AddTaskToParent(nullptr, task, 0)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT ShowWaitScreen(DWORD reserved) {
    if (reserved != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!IsTaskAlive(WaitScreenTask)) return E_TASK_NO_WORK;
    ShowTask(WaitScreenTask);
    return S_OK;
}

HRESULT HideWaitScreen(bool) {
    if (!IsTaskAlive(WaitScreenTask)) return E_TASK_NO_WORK;
    HideTask(WaitScreenTask);
    return S_OK;
}

bool IsWaitScreenShown() {
    return IsTaskAlive(WaitScreenTask) && (WaitScreenTask->GetStateFlags() & TASK_SHOWN) != 0;
}
