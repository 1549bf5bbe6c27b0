#include "Common/SoundControl/SoundBank.h"

#include "Lib/app/Log.h"

// Sound objects, banks and voices are not built yet: there is nothing to load, register or
// duck, and every step succeeds without doing anything.

bool LoadStaticSe() {
    return true;
}

void ReleaseStaticSe() {}

HRESULT InitVoiceDucking() {
    return S_OK;
}

void UpdateVoiceDucking(DWORD) {}

bool RegisterSoundStateInterfaces(AdvSound::CSndManager* manager) {
    if (!manager) Log(SRC_LOC, LOG_ERROR, u"error");
    return manager != nullptr;
}

bool RegisterSoundBanks(AdvSound::CSndManager* manager) {
    if (!manager) Log(SRC_LOC, LOG_ERROR, u"error");
    return manager != nullptr;
}
