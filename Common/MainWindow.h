// The main window's input state that the frame hands on: the mouse wheel and the cursor
// auto-move.
#pragma once

#include "Platform/win/WinTypes.h"

// The notches of the last wheel message (0 once the frame has cleared them).
int GetWheelNotches();
// The system's wheel scroll lines; 1 until the first wheel message.
DWORD GetWheelScrollLines();
// Whether the program itself is gliding the mouse cursor.
bool IsCursorMoving();
