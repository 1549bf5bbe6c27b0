/*
 * Edits the system settings without starting the game, in one straight pass: settings are in
 * place, loaded or fresh, before the sheet opens, and are written once it returns.
 */
#include "Common/Initial/SettingsOnly.h"

#include "Common/Initial/AppEnvironment.h"
#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/SystemInfFile.h"
#include "Common/main/GameMain.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

bool RunSettingsOnly() {
    // Any failed load takes this path, not just a missing file.
    if (FAILED(LoadSystemInf())) {
        MessageBoxW(nullptr, u"システム設定が見つかりませんでした。\n新規に作成します。", APP_TITLE,
                    MB_ICONINFORMATION);
        Log(SRC_LOC, LOG_REPORT, u"system setting is newly created.\n");
        ResetSystemInf();
        PlaceWindowInWorkArea();
    }
    RunSettingDialog(nullptr, nullptr, nullptr, nullptr, true, true);
    SaveSystemInf();
    return true;
}
