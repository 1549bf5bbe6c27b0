#include "Game/AdvPart/AdvPart.h"

#include "Common/SaveControl/PlayTimeFlag.h"

STaskResult AdvPartEnter(CTaskInfo* task) {
    if (!AttachPartWork<CTWork_AdvPart>(SRC_LOC, task)) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"adventure part : enter");
    PlayTimeCounting = 1;
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}
