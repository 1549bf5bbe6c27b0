// The system's message text for a Win32 error code (what FormatMessageW gives on Windows).
#pragma once

#include <string>

#include "Platform/win/WinTypes.h"

namespace Platform {
std::u16string SystemErrorText(DWORD code);
}
