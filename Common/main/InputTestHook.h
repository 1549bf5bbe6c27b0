// Test hook of the main loop: TALVONEX_TEST_INPUT scripts an end-to-end run's input as steps,
// comma-separated, each run once the step before it has: "on:TEXT" waits for a log line that
// contains TEXT (written after the step before it ran), "frames:N" waits N frames, "ms:N" waits
// until N milliseconds of the clock have passed (the frames run as fast as they draw, so a count
// of frames is no length of time), "key:VK" presses
// the virtual key (decimal or 0x hex) and lets it go in the next frame, "press:VK/VK/...:TEXT"
// presses the keys in turn, one every other frame, until a log line contains TEXT (a fight's
// commands, say), "pad:B/B/...:TEXT" does the same with the buttons of a virtual pad (a standard
// controller, Platform::EPadButton numbers) that the first such step plugs in and sets the pad
// setting to, "text:TEXT" types TEXT (UTF-8,
// no comma) as the desktop's text input would, "click:X:Y" moves the pointer to client point (X, Y)
// and presses the left button there, letting it go in the next frame, "drag:X:Y:X2:Y2" presses it at
// (X, Y), moves it to (X2, Y2) in the next frame and lets it go there in the one after, "move:X:Y" only moves the
// pointer there, "shot:X:Y" logs the colour
// of screen pixel (X, Y) as "test hook : input colour 0x%06x at (%d, %d)", "end" ends the program
// as the frame limit does, so a run lasts as long as its steps and no count of frames. Steps run
// after the frame has drawn.
#pragma once

// Every frame, after the frame has drawn; true in the frame the script reached its "end".
bool StepInputTestHook();

// After the main loop, while the platform is still up: the virtual pad is unplugged.
void EndInputTestHook();
