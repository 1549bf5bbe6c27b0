// The sound output device, started once the main window exists and stopped at shutdown; the
// silent loop that keeps the output open for the whole run. Main thread only.
//
// Sound is optional: without a wave-out device, a codec driver or DirectSound the player is told
// why once (an information box) and the game runs silently.
#pragma once

#include "Lib/user/LumaviAudio.h"
#include "Platform/win/WinTypes.h"

// Failure reasons of the start, in the order of their texts.
enum ESoundStartFailure : DWORD {
    SOUND_FAIL_NO_CODEC = 0,
    SOUND_FAIL_DIRECTSOUND = 1,
    SOUND_FAIL_PRIMARY = 2,
    SOUND_FAIL_NO_WAVE_DEVICE = 3,
};
const WCHAR* GetSoundStartFailureText(DWORD reason);

// Always true: when sound cannot be used it is switched off after telling the player. A missing
// or unplayable silence file ("silent.bin" in the data folder) is only logged.
bool StartSoundDevice(HWND mainWindow);
// Stops the silent loop, releases the primary buffer and DirectSound, clears the sound-on flag.
void ShutdownSoundDevice();

// The sound-on flag: set once the start succeeded, cleared by a failed start and at shutdown.
// While it is clear every bank counts as muted and system sounds and voice ducking do nothing.
bool IsSoundOn();

// The Lumavi audio player that decodes the streams for the sound buffers.
extern CLumaviAudioPlayer g_LumaviAudioPlayer;
