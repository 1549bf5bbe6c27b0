// One frame of the message loop: device check, timing, input, tasks, present and pacing.
// Main thread only.
#pragma once

// Whether the loop may run a frame now.
bool CanRunFrame();
// One frame; false means the program must end (the loop then calls RequestAppExit).
bool RunFrame();
// The frame-interval override in milliseconds (0 = none); the staff roll sets it.
void SetFrameIntervalOverride(unsigned milliseconds);
