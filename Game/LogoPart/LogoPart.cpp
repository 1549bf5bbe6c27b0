#include "Game/LogoPart/LogoPart.h"

#include "Common/Tasks/WaitScreen.h"

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    if (!AttachPartWork<CTWork_LogoPart>(SRC_LOC, task)) return TASK_ERROR;
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}
