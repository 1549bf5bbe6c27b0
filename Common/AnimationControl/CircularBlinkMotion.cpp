/*
 * Turns elapsed milliseconds into a cosine pulse; SetPeriod and SetPhase both go through Reset, so
 * each also drops the cycle count.
 */
#include "Common/AnimationControl/CircularBlinkMotion.h"

#include <cmath>
#include <numbers>

void CCircularBlinkMotion::Reset() {
    m_PhaseMs = 0;
    m_Value = 0;
    m_Cycles = 0;
}

void CCircularBlinkMotion::SetPeriod(DWORD milliseconds) {
    m_Period = milliseconds == 0 ? 1 : (milliseconds > BLINK_PERIOD_MAX ? BLINK_PERIOD_MAX : milliseconds);
    Reset();
}

WORD CCircularBlinkMotion::Advance(DWORD milliseconds) {
    m_PhaseMs += milliseconds;
    // A phase equal to the period is kept; it gives 0 too, and the cycle counts when more time is
    // added.
    if (m_PhaseMs > m_Period) {
        ++m_Cycles;
        m_PhaseMs %= m_Period;
    }
    const double angle =
        2.0 * std::numbers::pi * static_cast<double>(m_PhaseMs) / static_cast<double>(m_Period);
    // Truncated, not rounded: a quarter period gives 127.
    m_Value = static_cast<WORD>((1.0 - (0.5 * std::cos(angle) + 0.5)) * 255.0);
    return m_Value;
}

WORD CCircularBlinkMotion::SetPhase(float fraction) {
    Reset();
    double part = std::fmod(static_cast<double>(fraction), 1.0);
    if (part < 0.0) part += 1.0;  // a negative time would wrap
    return Advance(static_cast<DWORD>(part * static_cast<double>(m_Period)));
}
