// The global font table: the system faces and the private font files of the data folder that
// text fields draw with. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

// Some fonts are missing: start-up warns and goes on.
constexpr HRESULT E_FONT_TABLE_PARTIAL = MakeHr(0x80040202);

HRESULT BuildFontTable(const WCHAR* dataFolder);
// Removes the registered private fonts and empties the table.
void ReleaseFontTable();
