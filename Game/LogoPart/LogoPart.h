// The logo part: the root task's state between start-up and the game. Main thread only.
//
// The logo sequence and the title screen are not built yet: the part closes the start-up wait
// screen, logs that it has started, plays the opening movie (mv0000.bin, skippable), covers the
// prologue's loading with the wait screen and starts a new game through the game-start chain,
// where the adventure plays the prologue ("main2") by its script.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWork_LogoPart : public ITaskWork {
public:
    ~CTWork_LogoPart() override;

    CTaskInfo* movie = nullptr;
};

// The part's entry state, installed by the start-up chain. A work still attached is the calling
// part's error: logged box, error result.
STaskResult StartLogoPart(CTaskInfo* task);
