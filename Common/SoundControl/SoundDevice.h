// The sound output device, started once the main window exists and stopped at shutdown.
// Main thread only.
#pragma once

#include "Lib/user/LumaviAudio.h"
#include "Platform/win/WinTypes.h"

// True also when sound cannot be used: sound is then switched off after telling the player.
bool StartSoundDevice(HWND mainWindow);
void ShutdownSoundDevice();

// The Lumavi audio player that decodes the streams for the sound buffers.
extern CLumaviAudioPlayer g_LumaviAudioPlayer;
