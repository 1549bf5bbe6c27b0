// The title part. The title screen is not built yet: its entry starts a new game again through
// the game-start chain.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

STaskResult TitleEnterState(CTaskInfo* task);
