/*
 * Decides from plain values whether a frame may run, how long it sleeps and when the keep-awake
 * key is due; only CKeepAwake keeps state between calls.
 */
#include "Common/main/FramePacing.h"

#include <algorithm>

bool CanRunFrameWith(const SFrameRunState& state) {
    if (!state.windowActive && state.stopWhenInactive && !state.keepRunningOverride) return false;
    if ((state.appStateFlags & APPSTATE_ALL) != APPSTATE_ALL) return false;
    return !state.minimised;
}

DWORD CalcFrameSleep(const SFramePacing& pacing) {
    DWORD interval = pacing.interval;
    bool noWait = pacing.skipMode || (pacing.heldActions & ACTION_FAST_FORWARD) != 0 || pacing.vsync ||
                  pacing.zeroDeltaPending;
    if (pacing.intervalOverride != 0) interval = pacing.intervalOverride;
    if (pacing.waitScreenOrJob) {
        noWait = pacing.vsync;
        interval = std::max(interval, FRAME_INTERVAL_BUSY);
    }
    // Testing for lateness first keeps the unsigned subtraction from wrapping. At interval 16,
    // elapsed 10 sleeps 6, while elapsed 14 leaves 2 and sleeps 4.
    if (pacing.elapsed >= interval || noWait) return FRAME_SLEEP_MIN;
    return std::max(interval - pacing.elapsed, FRAME_SLEEP_MIN);
}

bool CKeepAwake::Step(DWORD rawDelta, bool foreground, ULONGLONG down, ULONGLONG pressed) {
    // Signed on purpose: a long frame drives the countdown below zero.
    m_countdown = static_cast<LONG>(static_cast<DWORD>(m_countdown) - rawDelta);
    if (foreground && (down != 0 || pressed != 0)) {
        if (m_countdown <= 0 || pressed != 0) {
            m_countdown = PERIOD;
            return true;
        }
        return false;
    }
    // Held at 0 while idle or in the background, so the next held action sends the key at once.
    if (m_countdown <= 0) m_countdown = 0;
    return false;
}
