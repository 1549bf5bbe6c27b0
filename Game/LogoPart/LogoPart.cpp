#include "Game/LogoPart/LogoPart.h"

#include "Common/Tasks/WaitScreen.h"
#include "Platform/win/MessageBox.h"

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    if (task->GetWork()) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr, u"タスクのワークが設定されたままです。");
        return TASK_ERROR;
    }
    CTaskWorkAlloc<CTWork_LogoPart> alloc;
    if (!AttachTaskWork(task, ReleaseTaskWorkFunc, &alloc, typeid(CTWork_LogoPart))) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return TASK_ERROR;
    }
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}
