// The handle of the program's one top-level window (made by Common/MainWindow.h), for the few
// calls that must name it: a message box's owner, the input method, the caret, the cursor glide.
// Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// Null until the window has been made, and again once its destruction has run the shutdown.
HWND GetMainWindowHandle();
