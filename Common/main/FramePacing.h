// The frame loop's decisions, apart from the devices they act on: whether a frame may run, how
// long a frame sleeps to keep the chosen frame rate, and when the keep-awake key goes out.
#pragma once

#include "Platform/win/WinTypes.h"

// Bits of the application state word; a frame runs only with all four set.
constexpr DWORD APPSTATE_LOOP_ENTERED = 0x1;
constexpr DWORD APPSTATE_DISPLAY_USABLE = 0x2;
constexpr DWORD APPSTATE_NO_MODE_SWITCH = 0x4;
constexpr DWORD APPSTATE_RESTORED = 0x8;
constexpr DWORD APPSTATE_ALL = 0xF;

struct SFrameRunState {
    bool windowActive;
    bool stopWhenInactive;     // the system setting
    bool keepRunningOverride;  // set by the quit confirmation
    DWORD appStateFlags;
    bool minimised;
};

bool CanRunFrameWith(const SFrameRunState& state);

// The held-action bit of fast-forward.
constexpr ULONGLONG ACTION_FAST_FORWARD = 0x1000;
constexpr DWORD FRAME_SLEEP_MIN = 4;
constexpr DWORD FRAME_INTERVAL_BUSY = 33;

struct SFramePacing {
    DWORD elapsed;           // since this frame's tick
    DWORD interval;          // of the frame-rate choice
    DWORD intervalOverride;  // 0 = none
    bool skipMode;
    ULONGLONG heldActions;
    bool vsync;
    bool zeroDeltaPending;
    bool waitScreenOrJob;  // the wait screen shows or the job worker runs a job
};

// The frame's sleep: never below 4 ms; 4 ms when late, skipping, fast-forwarding, with VSync
// or a zero-delta request; while the wait screen shows or a job runs, paced at 33 ms or slower
// unless VSync paces it.
DWORD CalcFrameSleep(const SFramePacing& pacing);

// The keep-awake key: sent at every newly pressed action and at least once per 1000 ms while
// an action is held, and only while the main window is the foreground window.
class CKeepAwake {
public:
    static constexpr LONG PERIOD = 1000;
    // Counts down by the frame's raw delta; true when the key is to be sent now.
    bool Step(DWORD rawDelta, bool foreground, ULONGLONG down, ULONGLONG pressed);
    LONG GetCountdown() const { return m_countdown; }

private:
    LONG m_countdown = PERIOD;
};
