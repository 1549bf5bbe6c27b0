// Task functions of the battle that other parts start their tasks with. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskInfo.h"

// In its first frame only hands the task over to its resume function (which it clears); answers
// done. A task started with it and resume function X runs X from its second frame on.
STaskResult SkipFirstMoveFrame(CTaskInfo* task);
