// The program's folders: where the data, the voices and the saves are read and written. The
// start-up fills them from the registry (Common/Initial/AppEnvironment.h) before any of them is
// read; each is empty until then.
#pragma once

#include "Platform/win/WinTypes.h"

// Folders end with a separator.
const WCHAR* GetInstallFolder();
const WCHAR* GetDataFolder();
const WCHAR* GetVoiceFolder();
const WCHAR* GetSaveFolder();
