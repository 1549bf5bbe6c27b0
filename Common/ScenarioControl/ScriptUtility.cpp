/*
 * Small helpers over the global sound manager and the current scene's text packs. An index is
 * checked before it is used, and only pack 0 is ever touched.
 */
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
    // Without packs the call quietly does nothing, unlike a bad index, which is logged.
    if (g_CurrentTextInfoPacks) g_CurrentTextInfoPacks[0].Reset();
}

CAdvTextInfoPack* GetCurrentTextInfoPack() {
    if (!g_CurrentSceneParam || !g_CurrentTextInfoPacks) {
        Log(SRC_LOC, LOG_ERROR, u"error : no scene");
        return nullptr;
    }
    const LONG index = g_CurrentSceneParam->GetWindowIndex();
    if (index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : window %d", index);
        return nullptr;
    }
    return &g_CurrentTextInfoPacks[0];
}
