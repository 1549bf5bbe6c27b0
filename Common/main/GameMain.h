// The engine's main routine and its start-up steps. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// The application state word: the APPSTATE_ bits of FramePacing.h.
extern DWORD g_AppStateFlags;

struct SBootParam;

// The engine's main routine: start-up, the message loop with its frames, and the exit code.
int GameMain(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand);
// True when the program is ready to enter the message loop.
bool AppStartup(HINSTANCE instance, int showCommand);
// 0x800704C7 when the player chose to quit in a question box.
HRESULT InitApplication(HINSTANCE instance, int showCommand);
HRESULT BootDevices(SBootParam* params, bool adapterChanged);
// Has the main window destroy itself; a pending fatal-error report is shown when the loop ends.
void RequestAppExit();
// Whether "cheat" was given on the command line; the adventure part reads it.
bool IsCheatEnabled();
// Tests stand in for the command line's word.
void SetCheatEnabled(bool on);
// Places the window in the middle of the desktop's work area (its left and top edges ignored)
// and stores the place in the system settings.
void PlaceWindowInWorkArea();
