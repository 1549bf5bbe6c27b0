// Whether a game is being played: the adventure part sets it while a game runs, and the frame
// then adds its raw time to the play time. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

extern BYTE g_PlayTimeCounting;
