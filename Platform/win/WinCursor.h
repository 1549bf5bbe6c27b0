// Cursors in the USER shape: the system cursors by their resource numbers and the cursor of the
// calling program. The shape is recorded here; the window layer shows it.
#pragma once

#include <cstdint>

#include "Platform/win/WinTypes.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

// System cursor resources, as MAKEINTRESOURCE numbers.
#define IDC_ARROW (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32512)))
#define IDC_WAIT (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(32514)))

// Only the system cursors (a null instance and an IDC_ number) exist; anything else gives null
// with ERROR_RESOURCE_NAME_NOT_FOUND. A cursor handle stays valid for the life of the process.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Makes the cursor current (null hides it) and answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
