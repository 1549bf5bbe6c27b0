// The logo part: the root task's state between start-up and the title screen. Main thread only.
//
// The logo sequence and the title part are not built yet: the part closes the start-up wait
// screen, logs that it has started and rests there.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_LogoPart : public ITaskWork {
public:
    CTaskInfo* logoTask = nullptr;
    TaskFunc nextState = nullptr;
};

// The part's entry state, installed by the start-up chain. A work still attached is the calling
// part's error: logged box, error result.
STaskResult StartLogoPart(CTaskInfo* task);
