#include "Common/ScenarioControl/ScriptUtility.h"

#include "Common/SaveControl/LocalSave.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Lib/app/Log.h"

void DeleteAllSoundObjects() {
    g_SndManager.DeleteAllObjects();
}

void ResetTextInfoPack(INT index) {
    if (index != -1 && index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : index=%d", index);
        return;
    }
    if (CurrentTextInfoPacks) CurrentTextInfoPacks[0].Reset();
}

CAdvTextInfoPack* GetCurrentTextInfoPack() {
    if (!CurrentSceneParam || !CurrentTextInfoPacks) {
        Log(SRC_LOC, LOG_ERROR, u"error : no scene");
        return nullptr;
    }
    const LONG index = CurrentSceneParam->GetWindowIndex();
    if (index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : window %d", index);
        return nullptr;
    }
    return &CurrentTextInfoPacks[0];
}
