// Fixed texts of the settings and save screens: the label and help text of each input action, and
// the letters that mark a save's kind.
#pragma once

#include "Platform/win/WinTypes.h"

// The action whose mask is exactly (low, high), both words matched; "unknown" for none.
const WCHAR* GetInputActionLabel(DWORD low, DWORD high);
const WCHAR* GetInputActionHelp(DWORD low, DWORD high);

// 0 "N", 1 "H", 2 "SH", 3 "Sp"; any other kind "Un".
const WCHAR* GetSaveKindLetter(DWORD kind);
