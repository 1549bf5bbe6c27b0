// The settings module's switches of this run that the settings file never stores: multi-user
// mode, configuration mode, the activated mark, the pending scenario restart and the cursor-show
// lock. Main thread.
#pragma once

#include "Platform/win/WinTypes.h"

// Multi-user mode: saves go to the user's documents folder instead of the install folder.
// Set once at start-up from the registry.
void SetMultiUser(bool on);
bool IsMultiUser();

// On while the settings sheet is open from inside a game; the settings file is not written then.
void SetConfigModeOn();
void SetConfigModeOff();
bool IsConfigMode();

// Marked when the main window becomes active.
void SetActivatedFlag();
// A restart of the scenario start is pending; the adventure part clears it.
void SetSystemInfPendingFlag(BYTE value);
// Nonzero keeps the idle cursor visible.
DWORD GetCursorShowLock();
