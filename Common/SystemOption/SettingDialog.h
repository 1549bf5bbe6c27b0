// The modeless settings window of configuration mode, as the main window sees it.
#pragma once

#include "Platform/win/WinTypes.h"

bool IsSettingDialogOpen();
// Null while it is closed.
HWND GetSettingDialogWindow();
