// Cursor auto-move: the program glides the mouse cursor to a point over a time, and the frame
// advances the glide by its elapsed time. The player moving the mouse cancels it. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// Starts a glide from where the cursor is now to the screen point, over duration milliseconds.
// A duration of 0, or a cursor position that can't be read, only stops a running glide.
void StartCursorGlide(POINT screenTarget, DWORD duration);
// Stops a running glide; the next step reports the end.
void CancelCursorMove();
bool IsCursorMoving();
// Advances the glide by the elapsed time and places the cursor; true when the glide ended or
// was cancelled since the last step.
bool StepCursorMove(DWORD elapsed);
