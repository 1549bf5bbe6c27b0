// Thread names in the Win32 shape, for the system's tools (top, perf, /proc).
#pragma once

#include "Platform/win/WinError.h"
#include "Platform/win/WinSync.h"  // GetCurrentThread
#include "Platform/win/WinTypes.h"

// Names the calling thread (thread must be GetCurrentThread(), else E_INVALIDARG); the name is cut
// to the 15 bytes of UTF-8 that Linux keeps, never inside a character.
HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description);
