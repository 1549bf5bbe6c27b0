// Loading the cursor table (GetAppCursor in AppCursor.h reads it).
#pragma once

// 0 when every cursor loaded, 1 when one was replaced by the system arrow.
#include "Platform/win/WinTypes.h"

// The program's own cursor resource.
constexpr WORD APP_CURSOR_RESOURCE = 133;

int LoadAppCursors(HINSTANCE instance);
