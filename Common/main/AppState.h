// The application's state words, read before every frame. Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

// The four bits of FramePacing.h (APPSTATE_...); a frame runs only with all of them set, and
// shutdown clears them all.
extern DWORD AppStateFlags;
// Set when the player confirms quitting: frames then go on while the window is inactive, so
// that the quit fade ends even with the stop-when-inactive setting on.
extern BYTE QuittingFlag;
