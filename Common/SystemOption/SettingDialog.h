// The settings sheet: screen, sound, text, mouse, pads and keys. Run modally from the boot
// dialog or alone for the command-line word "setting"; in configuration mode it runs beside the
// game. Main thread only.
//
// The sheet is not built yet: it never opens and nothing is changed.
#pragma once

#include "Platform/win/WinTypes.h"

class CSystemInf;
class CKeyAssignInfo;
class CAnalogKeySettingPack;

// True when the sheet was closed with its settings applied.
bool RunSettingDialog(HWND parent, CSystemInf* target, CKeyAssignInfo* keys, CAnalogKeySettingPack* analog,
                      bool outsideGame, bool applyOnClose);
// The modeless sheet of configuration mode.
bool IsSettingDialogOpen();
HWND GetSettingDialogWindow();
