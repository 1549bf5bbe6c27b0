// The frame record: what one frame hands the task controller and every work, so that the works
// read the frame's clock and input from it instead of from the objects the frame keeps them in.
// The frame fills it once, before the tasks move; it holds until the next frame hands a new one.
// Main thread only.
#pragma once

#include "Common/UserInterface/GsUIFControl.h"
#include "Platform/win/WinTypes.h"

// The longest game step of one frame: a longer frame (a stall, a debugger) advances by this.
constexpr DWORD FRAME_GAME_DELTA_MAX = 100;

struct STaskFrameInput {
    // Milliseconds the game advances this frame, at most FRAME_GAME_DELTA_MAX (0 after a long
    // operation or a scene switch).
    DWORD gameDelta = 0;
    // The four action masks of the frame (INPUT_* bits of Lib/dx/InputPlus.h).
    ULONGLONG held = 0;
    ULONGLONG pressed = 0;
    ULONGLONG pressedOrRepeat = 0;
    ULONGLONG released = 0;
    // The pointer in client pixels, and how long neither it nor a key has moved (0: this frame).
    POINT pointer{};
    DWORD idleTime = 0;
    GsUIF::SWheelState wheel{0, 1};
    // The program glides the cursor: the controls leave the pointer alone meanwhile.
    bool cursorMoving = false;

    // True when any bit of the mask is set in the frame's mask.
    bool IsDown(ULONGLONG mask) const { return (held & mask) != 0; }
    bool IsPressed(ULONGLONG mask) const { return (pressed & mask) != 0; }
    bool IsPressedOrRepeat(ULONGLONG mask) const { return (pressedOrRepeat & mask) != 0; }
    bool IsReleased(ULONGLONG mask) const { return (released & mask) != 0; }
};

// The record of the frame the controller runs now, or ran last; a still record (no time, no
// input) while there is no controller or before its first frame.
const STaskFrameInput& GetFrameInput();

// Asks the frame clock for a game delta of 0 in the next frame, so that a long operation of this
// frame (a screen capture, a load) is not counted as time that passed in the game.
void RequestZeroFrameDelta();
