/*
 * Delays a task's real move function through StepToResumeFunc.
 */
#include "Game/battlepart/battlecommon/BattleTaskFunc.h"

#include "Common/TaskSystem/TaskUtility.h"

STaskResult SkipFirstMoveFrame(CTaskInfo* task) {
    return StepToResumeFunc(task);
}
