// The end of the program.
#pragma once

#include "Platform/win/WinTypes.h"

// The main window's WM_DESTROY: stops every activity, writes the settings and the global save
// unless a fatal error is pending, releases everything and posts WM_QUIT.
void ShutdownApplication(HWND window);
