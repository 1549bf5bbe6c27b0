// Loading the external characters of the data folder into the global database at start-up, and
// clearing it at shutdown.
#pragma once

#include "Platform/win/WinError.h"

// Reads the data folder's "eudd" definition file, its text form ".dtax" before its compiled form
// ".bin", into the global database. A failure (no such file, a refused statement) is logged and
// answered; the start-up ends on it.
HRESULT LoadEudcDatabase(const WCHAR* dataFolder);
void ReleaseEudcDatabase();
