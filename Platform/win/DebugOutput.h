// The debugger output: lines go to stderr unless a test installs a sink.
#pragma once

#include <functional>
#include <string_view>

#include "Platform/win/WinTypes.h"

void OutputDebugStringW(LPCWSTR text);

namespace Platform {
// Null restores stderr.
void SetDebugOutputSink(std::function<void(std::u16string_view)> sink);
}  // namespace Platform
