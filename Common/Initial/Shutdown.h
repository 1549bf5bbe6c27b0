// The program's end: the main window's destruction runs ShutdownApplication, which stops every
// activity, writes the window position, the system settings and the global save (unless a fatal
// error is recorded), releases every manager and resource in a fixed order and posts WM_QUIT.
// Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// The main window's timer, stopped first.
constexpr UINT_PTR MAIN_WINDOW_TIMER_ID = 1;

// Runs once per window. The retry questions over the window run their own message loops. The
// main window's handle is the window module's to forget once this has returned.
void ShutdownApplication(HWND mainWindow);
// True while ShutdownApplication runs: nothing may resume the job worker then.
bool IsShutdownRunning();
