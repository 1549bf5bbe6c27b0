// One frame of the message loop: device check, timing, input, tasks, present and pacing.
// Main thread only.
#pragma once

#include "Common/TaskSystem/TaskFrameInput.h"

// Whether the loop may run a frame now.
bool CanRunFrame();
// One frame; false means the program must end (the loop then calls RequestAppExit).
bool RunFrame();
// The frame record of the engine's state now: the frame timer's game delta, the input state's
// action masks, pointer and idle time, the wheel and the cursor glide. RunFrame hands it to the
// task controller once the input has been read.
STaskFrameInput ReadFrameInput();
// The frame-interval override in milliseconds (0 = none); the staff roll sets it.
void SetFrameIntervalOverride(unsigned milliseconds);
