// The sound output device, started once the main window exists and stopped at shutdown.
// Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// True also when sound cannot be used: sound is then switched off after telling the player.
bool StartSoundDevice(HWND mainWindow);
void ShutdownSoundDevice();
