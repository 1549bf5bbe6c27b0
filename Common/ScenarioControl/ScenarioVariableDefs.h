// The scenario variables of the game as defined once, at start-up, by "タルヴォレクス.var" of
// "qav.arc": globals (id bit 15 clear) get their index (id & 0x7FFF) in the global name list
// and the global set is sized to 50 values; locals get theirs in the local name list, which
// every game's local set of 500 values uses. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

constexpr const WCHAR* VAR_ARCHIVE_NAME = u"qav.arc";
constexpr const WCHAR* VAR_ENTRY_NAME = u"タルヴォレクス.var";
constexpr DWORD VAR_MAX_GLOBALS = 50;
constexpr DWORD VAR_MAX_LOCALS = 500;

// Reads and registers the definitions. The file's own errors answer ParseVarFile's codes; more
// than 50 globals or 500 locals E_FAIL, an index outside its set 0x8007049C, an open failure
// its code. Every failure is logged, and a failure after the global set was made releases the
// definitions again.
HRESULT LoadScenarioVariableDefs();
// Frees the global set, empties both name lists and drops the definition rows.
void ReleaseScenarioVariableDefs();
// The value of the named variable: the current game's local set first (when one is
// installed), then the global set; null, logged, when neither knows the name.
DWORD* GetScenarioVariable(const WCHAR* name);
