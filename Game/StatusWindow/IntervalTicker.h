// Counts whole periods of elapsed time, so that a sound of a continuous input (a turning wheel)
// plays at most once a period.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD INTERVAL_TICKER_PERIOD = 200;

class CIntervalTicker {
public:
    void Init() {
        m_Accumulated = 0;
        m_Period = INTERVAL_TICKER_PERIOD;
        m_Count = 0;
    }
    // Once the time exceeds the period, the whole periods are counted and the rest kept.
    void Advance(DWORD ms) {
        m_Accumulated += ms;
        if (m_Accumulated > m_Period) {
            m_Count += m_Accumulated / m_Period;
            m_Accumulated %= m_Period;
        }
    }
    // Whether a period passed; taking it starts the count and the time anew.
    bool TakeTicks() {
        if (m_Count == 0) return false;
        m_Count = 0;
        m_Accumulated = 0;
        return true;
    }

private:
    DWORD m_Accumulated = 0;
    DWORD m_Period = INTERVAL_TICKER_PERIOD;
    DWORD m_Count = 0;
};
