// The frame timer: the clock of the whole game. Every task, effect and animation advances by
// its game delta, which the frame hands them in its record (Common/TaskSystem/TaskFrameInput.h).
// The deltas of a frame describe the previous frame, from the start of its tick to the end stamp
// written after its sleep. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Platform/win/WinTypes.h"

struct SFrameTimer {
    // Nonzero: the next tick restarts the measurement (both stamps set to now, delta 0). Set at
    // construction, so the first tick measures nothing instead of the clock's absolute value.
    DWORD m_resetRequest = 1;
    // Nonzero: the next tick reports a game delta of 0. Set by any part after a long operation
    // or a scene switch.
    DWORD m_zeroDeltaRequest = 0;
    DWORD m_tickTime = 0;   // timeGetTime at the last tick that saw a new end stamp
    DWORD m_rawDelta = 0;   // the previous frame's length, uncapped
    DWORD m_gameDelta = 0;  // the raw delta capped at 100, or 0 after a zero-delta request
    DWORD m_endStamp = 0;   // timeGetTime at the end of the previous frame
    DWORD m_totalRawTime = 0;
    DWORD m_totalGameTime = 0;

    void Tick();
    // The frame's last step: the end stamp the next tick measures to.
    void MarkFrameEnd();
};

// Frames per second, refreshed at most once a second.
struct SFpsCounter {
    DWORD m_value = 0;
    DWORD m_frameCount = 0;
    DWORD m_frameCountAtUpdate = 0;
    DWORD m_lastTick = 0;
    DWORD m_lastUpdate = 0;

    void Reset();
    void Tick();
};

extern SFrameTimer g_FrameTimer;

extern SFpsCounter g_FpsCounter;

// The task controller's scene-switch handler: the next tick of g_FrameTimer restarts the
// measurement.
void RequestFrameClockReset();
