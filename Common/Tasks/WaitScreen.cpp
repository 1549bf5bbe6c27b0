#include "Common/Tasks/WaitScreen.h"

CTaskInfo* WaitScreenTask = nullptr;

HRESULT StartWaitScreen() {
    const SChildTaskDesc desc{.what = u"wait screen",
                              .movePriority = WAIT_SCREEN_MOVE_PRIORITY,
                              .drawPriority = WAIT_SCREEN_DRAW_PRIORITY,
                              .move = TaskDoneFunc};
    return CreateChildTask<CTaskWork_WaitScreen>(SRC_LOC, &WaitScreenTask, desc, nullptr);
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
