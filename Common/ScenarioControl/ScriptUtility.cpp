#include "Common/ScenarioControl/ScriptUtility.h"

#include "Common/SoundControl/SndManager.h"
#include "Lib/app/Log.h"

void DeleteAllSoundObjects() {
    g_SndManager.DeleteAllObjects();
}

void ResetTextInfoPack(INT index) {
    if (index != -1 && index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : index=%d", index);
        return;
    }
    // The message text pack comes with the text rendering of the message window; until then
    // there is nothing to reset.
}
