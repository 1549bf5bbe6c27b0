// The transition manager's capture texture and surface: made in the start-up chain, released at
// shutdown. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

// The transitions are not built yet: nothing is made, and nothing needs releasing.
HRESULT SetupTransManager();
void ReleaseTransManager();
