// The input tests that script command handlers and wait callbacks ask before they wait: does
// the player interrupt, advance the text, or end skip or auto mode. They read the frame's action
// masks and wheel, the mouse settings and the skip and auto modes. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// Every handler's first call: ends skip and auto mode on interrupting input
// (StopAutoSkipOnInput). Always false.
bool CheckScenarioInterrupt();
// The wheel moved (with the wheel-advances-text setting on), fast-forward is held, or one of
// left click, right click, decide, cancel, menu, skip mode, auto mode, back log or hide windows
// was pressed this frame.
bool IsInterruptInput();
// As IsInterruptInput, but with the four directions and settings, and without back log.
bool IsAnyActionInput();
// On interrupting input: auto mode off when the click-ends-auto setting is on, skip mode off
// when the click-ends-skip setting is on.
void StopAutoSkipOnInput();
// The same two switches without looking at the input.
void StopAutoSkipBySettings();
// False while the modal quit query runs; else true when fast-forward is held, skip mode is on,
// left click or decide was pressed, or the wheel turned toward the player (setting on).
// `byPlayer` (written only on true) tells whether the player's click, decide or wheel did it.
bool IsTextAdvanceInput(bool* byPlayer);
// Skip mode is on, or there is interrupting input: waits and effects are cut short.
bool IsScenarioSkipping();
// Always false.
bool IsScenarioInterrupted();
