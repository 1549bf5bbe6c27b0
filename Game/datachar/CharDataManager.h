// The game data: the character and item tables, loaded by the start-up job and reset when the
// game releases its data.
//
// The tables are not built yet: loading reads nothing and succeeds.
#pragma once

#include "Platform/win/WinError.h"

// On the job worker thread.
HRESULT LoadGameData();
// Main thread.
void ResetGameData();
