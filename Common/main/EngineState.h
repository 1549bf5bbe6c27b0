// The engine's per-run state in one reset: the globals that the frames, the input and the modes
// change while the program runs, put back as they stand when the start-up hands over to the first
// frame. Every world the tests build starts and ends with it, so that no test sees what another
// left behind. Main thread only; the calling thread becomes the main thread.
#pragma once

// The main thread, the frame timer, the input state (every key up, nothing pressed, the 800 x 600
// client area), the wheel, the cursor glide, the system settings (their defaults), the skip and
// auto modes, the application state word, the quitting flag, the timed script wait, the recorded
// fatal error and the clock (the real one).
void ResetEngineState();
