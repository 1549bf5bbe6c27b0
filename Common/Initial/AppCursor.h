// The cursor table: one cursor per cursor shape of the system settings.
#pragma once

#include "Platform/win/WinWindow.h"

// Shapes 0 to 4; the system arrow for any other.
HCURSOR GetAppCursor(DWORD shape);
