// The pulse behind every blinking highlight of the interface: elapsed milliseconds become a value
// that rises from 0 to 255 and falls back once per period, 255 x (1 - cos(2 pi phase / period)) / 2.
// The owner uses it as an opacity or brightness. A plain value; main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD BLINK_PERIOD_DEFAULT = 1000;
constexpr DWORD BLINK_PERIOD_MAX = 30000;
constexpr DWORD CURSOR_BLINK_PERIOD = 800;

class CCircularBlinkMotion {
public:
    CCircularBlinkMotion() = default;
    virtual ~CCircularBlinkMotion() = default;

    // Phase, value and cycle count 0.
    void Reset();
    // 0 becomes 1 and values above 30000 become 30000; then Reset.
    void SetPeriod(DWORD milliseconds);
    // Adds the time and answers the new value. Passing the end of the period (strictly) counts one
    // cycle, however many periods passed at once.
    WORD Advance(DWORD milliseconds);
    // Reset, then Advance by the fractional part of the fraction times the period: 0.5 gives 255.
    WORD SetPhase(float fraction);

    WORD GetValue() const { return m_Value; }
    DWORD GetPhase() const { return m_PhaseMs; }
    DWORD GetPeriod() const { return m_Period; }
    DWORD GetCycles() const { return m_Cycles; }

private:
    DWORD m_PhaseMs = 0;  // into the period
    WORD m_Value = 0;
    DWORD m_Period = BLINK_PERIOD_DEFAULT;
    DWORD m_Cycles = 0;
};

// The blink of a cursor or focus frame: an 800 ms period.
class CCursorBlinkMotion : public CCircularBlinkMotion {
public:
    CCursorBlinkMotion() { SetPeriod(CURSOR_BLINK_PERIOD); }
};
