// The global frame timer: its game delta is the elapsed time by which every task, effect and
// animation advances. Any part may set its requests after a long operation or a scene switch.
#pragma once

#include "Platform/win/WinTypes.h"

struct SFrameTimer {
    DWORD resetRequest;      // nonzero: the next tick restarts the measurement (delta 0)
    DWORD zeroDeltaRequest;  // nonzero: the next tick reports a game delta of 0
    DWORD tickTime;          // timeGetTime at the last tick that saw a new end stamp
    DWORD rawDelta;          // the previous frame's length in ms, uncapped
    DWORD gameDelta;         // the raw delta capped at 100, or 0 after a request
    DWORD endStamp;          // timeGetTime at the end of the previous frame
    DWORD totalRawTime;
    DWORD totalGameTime;
};

extern SFrameTimer g_FrameTimer;
