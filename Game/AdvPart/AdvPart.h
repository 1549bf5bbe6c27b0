// The adventure part: the root task's state that plays the scenario once a game has started.
// Main thread only.
//
// The adventure task is not built yet: the part attaches its work, starts counting the play
// time and waits.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_AdvPart : public ITaskWork {
public:
    // The child that carries the adventure work; null while none runs.
    CTaskInfo* adventureTask = nullptr;
    // The root task's state after the adventure has ended; null while it runs.
    TaskFunc nextState = nullptr;
};

// The part's entry state, installed by the game-start chain. A work still attached is the
// calling part's error: logged box, error result.
STaskResult AdvPartEnter(CTaskInfo* task);
