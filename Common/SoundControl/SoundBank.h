// The sound banks and the system sounds: the system sound effects loaded at device start, the
// voice ducking stepped every frame, and the banks and state interfaces registered with the
// sound manager by the start-up job. Main thread, except the two registrations, which run on the
// job worker thread before the manager is used.
#pragma once

#include "Platform/win/WinError.h"

namespace AdvSound {
class CSndManager;
}

// False ends the device start.
bool LoadStaticSe();
void ReleaseStaticSe();
HRESULT InitVoiceDucking();
void UpdateVoiceDucking(DWORD elapsedMs);
// False fails the start-up job; a null manager answers false.
bool RegisterSoundStateInterfaces(AdvSound::CSndManager* manager);
bool RegisterSoundBanks(AdvSound::CSndManager* manager);
