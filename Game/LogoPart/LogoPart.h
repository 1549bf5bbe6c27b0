// The logo part: the root task's state between start-up and the game. Main thread only.
//
// The logo sequence and the title screen are not built yet: the part closes the start-up wait
// screen, logs that it has started, covers the prologue's loading with the wait screen and starts a
// new game through the game-start chain, where the adventure plays the prologue ("main2") by its
// script, which opens with the opening movie.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_LogoPart : public ITaskWork {};

// The part's entry state, installed by the start-up chain. A work still attached is the calling
// part's error: logged box, error result.
STaskResult StartLogoPart(CTaskInfo* task);
