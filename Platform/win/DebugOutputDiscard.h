// Debugger output that goes nowhere: a fuzz run's millions of failures need not even be written
// out as lines.
#pragma once

namespace Platform {
// Lines go nowhere until a sink is set again (SetDebugOutputSink); a writer that asks first
// need not make them.
void DiscardDebugOutput();
bool IsDebugOutputDiscarded();
}  // namespace Platform
