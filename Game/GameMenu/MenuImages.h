// The game menu's shared image sets, loaded by the start-up job.
#pragma once

#include "Platform/win/WinError.h"

// On the job worker thread. The menu is not built yet: nothing is loaded.
HRESULT InitGameMenuResources();
