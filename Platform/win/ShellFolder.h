// The user's special folders. Only the documents folder is known: $XDG_DOCUMENTS_DIR when it
// is an absolute path, else ~/Documents.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr int CSIDL_PERSONAL = 0x0005;

// Writes the folder, without a trailing separator, into path (MAX_PATH characters). False for
// other folders, without a home folder, or when the folder is too long; with create, a
// missing folder is made.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
