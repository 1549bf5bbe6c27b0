// The executable's own path. TALVONEX_MODULE_DIR makes the program believe it lives there.
#pragma once

#include "Platform/win/WinTypes.h"

// Copies the path (UTF-16) and answers its length; a too-small buffer gets the cut,
// terminated text, ERROR_INSUFFICIENT_BUFFER and the answer size.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
