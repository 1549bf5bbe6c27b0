// Small system services shared by the start-up and the settings dialogs.
#pragma once

#include <string>

#include "Platform/win/WinTypes.h"

constexpr DWORD EXE_FILE_VERSION_ERROR = 0xFFFFFFFFu;

// The file version "a, b, c, d" of the file's version resource packed as a.b.c.d from the
// most significant byte down; EXE_FILE_VERSION_ERROR when there is none or it is malformed
// (a number above 255 included).
DWORD GetExeFileVersion(const WCHAR* path);

// One line per display device ("description\tmode\n"), or "取得できませんでした" when none
// can be listed (no display).
void GetVideoSpecText(std::u16string& text);
