// The debugger output: lines go to stderr unless a test installs a sink.
#pragma once

#include <functional>
#include <string_view>

#include "Platform/win/WinTypes.h"

void OutputDebugStringW(LPCWSTR text);

namespace Platform {
// Null restores stderr.
void SetDebugOutputSink(std::function<void(std::u16string_view)> sink);
// Lines go nowhere until a sink is set again: a fuzz run's millions of failures need not even be
// written out as lines, and a writer that asks first need not make them.
void DiscardDebugOutput();
bool IsDebugOutputDiscarded();
}  // namespace Platform
