#include "Game/AdvPart/AdvPart.h"

#include "Common/SaveControl/PlayTimeFlag.h"
#include "Platform/win/MessageBox.h"

STaskResult AdvPartEnter(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    if (task->GetWork()) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr, u"タスクのワークが設定されたままです。");
        return TASK_ERROR;
    }
    CTaskWorkAlloc<CTWork_AdvPart> alloc;
    if (!AttachTaskWork(task, ReleaseTaskWorkFunc, &alloc, typeid(CTWork_AdvPart))) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return TASK_ERROR;
    }
    Log(SRC_LOC, LOG_REPORT, u"adventure part : enter");
    PlayTimeCounting = 1;
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}
