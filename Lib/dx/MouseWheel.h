// Mouse wheel. Each wheel message gives whole notches of the wheel movement plus the carried
// remainder; the remainder is forgotten after the timeout without wheel input. The step and the
// timeout are set at start-up (120 and 1000 by default). Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// A step of 0 or less is logged and refused.
void SetWheelStep(int step);
void SetWheelRemainderTimeout(DWORD milliseconds);
// A WM_MOUSEWHEEL message: its notches replace the frame's, the idle time restarts, and the
// system's wheel scroll lines are read again.
void OnMouseWheel(WPARAM wParam);
// The notches of the last wheel message, 0 once the frame has ended.
int GetWheelNotches();
// The system's wheel scroll lines; 1 until the first wheel message.
DWORD GetWheelScrollLines();
// The frame's last wheel step: advances the idle time by the frame's game delta, forgets the
// remainder after the timeout, and clears the notches.
void EndFrameWheel(DWORD gameDelta);
