// The answer of the script message boxes (LogScriptMsgBox), which only log: IDOK unless a hook
// answers in its place, as tests do to reach the abort paths.
#pragma once

#include "Platform/win/WinTypes.h"

// Answers a script message box in place of a player (caption, formatted text).
using LogScriptAnswerHook = int (*)(const WCHAR* caption, const WCHAR* text);

// Null restores the default, which answers IDOK.
void LogSetScriptAnswerHook(LogScriptAnswerHook hook);
