#include "Game/TitlePart/TitlePart.h"

#include "Common/Initial/StartupChain.h"

STaskResult TitleEnterState(CTaskInfo* task) {
    Log(SRC_LOC, LOG_REPORT, u"title : enter");
    g_RestoreSlot = 0;
    task->SetMoveFunc(GameStartState, nullptr);
    return TASK_DONE;
}
