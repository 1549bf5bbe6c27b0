/*
 * Answers requests for the settings sheet as if it stayed closed: a run logs a warning and returns
 * false.
 */
#include "Common/SystemOption/SettingDialog.h"

#include "Lib/app/Log.h"

bool RunSettingDialog(HWND, CSystemInf*, CKeyAssignInfo*, CAnalogKeySettingPack*, bool, bool) {
    Log(SRC_LOC, LOG_WARNING, u"settings sheet : not available");
    return false;
}

bool IsSettingDialogOpen() {
    return false;
}

HWND GetSettingDialogWindow() {
    return nullptr;
}
