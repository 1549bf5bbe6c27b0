// Scripted steps for headless runs: an environment variable holds comma-separated steps that the
// platform layer takes one at a time (message box answers, dialog events). Safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace Platform {

// The next step of the variable, blanks around it trimmed (it may be empty); nullopt when the
// variable is unset or empty, or when every step has been taken. A value that differs from the one
// last seen (or set again after it was removed) starts again from its first step.
std::optional<std::string> NextScriptedStep(const char* variable);

}  // namespace Platform
