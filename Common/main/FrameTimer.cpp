/*
 * Measures the previous frame with timeGetTime stamps and counts frames per second. Tick turns the
 * two stamps into the deltas, MarkFrameEnd sets the stamp it measures to, and requests are flags
 * that the next Tick consumes.
 */
#include "Common/main/FrameTimer.h"

#include "Platform/win/WinTime.h"

SFrameTimer g_FrameTimer;

void RequestFrameClockReset() {
    g_FrameTimer.m_resetRequest = 1;
}

void RequestZeroFrameDelta() {
    g_FrameTimer.m_zeroDeltaRequest = 1;
}

void SFrameTimer::Tick() {
    const DWORD now = timeGetTime();
    if (m_resetRequest) {
        m_resetRequest = 0;
        m_tickTime = now;
        m_endStamp = now;
    }
    const DWORD diff = m_endStamp - m_tickTime;
    m_rawDelta = diff;
    // Unsigned, so a stamp behind the tick time also gives the cap.
    m_gameDelta = diff > FRAME_GAME_DELTA_MAX ? FRAME_GAME_DELTA_MAX : diff;
    if (m_zeroDeltaRequest) {
        m_zeroDeltaRequest = 0;
        m_gameDelta = 0;
    }
    // With equal stamps the tick time stays, so that a frame too short to measure is counted with
    // the next one.
    if (m_endStamp != m_tickTime) {
        m_totalRawTime += diff;
        m_totalGameTime += m_gameDelta;
        m_tickTime = now;
    }
}

void SFrameTimer::MarkFrameEnd() {
    m_endStamp = timeGetTime();
}

void SFpsCounter::Reset() {
    *this = SFpsCounter{};
}

void SFpsCounter::Tick() {
    ++m_frameCount;
    const DWORD now = timeGetTime();
    m_lastTick = now;
    const DWORD span = now - m_lastUpdate;
    if (span < 1000) return;
    // 61 frames in 1016 ms give 61000 / 1016 = 60.
    m_value = (m_frameCount - m_frameCountAtUpdate) * 1000 / span;
    m_frameCountAtUpdate = m_frameCount;
    m_lastUpdate = now;
}
