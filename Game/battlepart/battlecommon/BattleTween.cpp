/*
 * Computes a ramp directly from its elapsed time instead of adding up increments. Start picks
 * speed, acceleration and offset for the mode, and Step puts them all through one formula, so
 * Start has to come first.
 */
#include "Game/battlepart/battlecommon/BattleTween.h"

#include <cmath>

namespace {

constexpr float TWEEN_EPSILON = 1e-6f;

}  // namespace

void CTween::Start(float duration, float from, float to, int mode) {
    m_Elapsed = 0;
    m_Offset = 0;
    m_From = from;
    m_To = to;
    m_Current = m_Previous = from;
    m_Duration = duration;
    m_Speed = 0;
    m_Acceleration = 0;
    const float d = to - from;
    if (duration <= TWEEN_EPSILON || std::fabs(d) < TWEEN_EPSILON) {
        // Ended: the elapsed time reaches the duration, so a later Step can't go back to the start.
        m_Elapsed = duration > 0 ? duration : 0;
        m_Current = m_Previous = to;
        return;
    }
    if (mode == 0) {
        m_Speed = d / duration;
    } else {
        // From rest d = a·t²/2, hence a = 2d/t². From 0 to 100 in 2 s, a is 50 and the value after
        // 1 s is 25.
        m_Acceleration = 2 * d / (duration * duration);
        if (mode < 0) {
            // The same parabola run backwards from -duration to 0: for 0 to 100 in 2 s, a is -50,
            // giving 0 at -2, 75 at -1 and 100 at 0.
            m_Offset = d;
            m_Acceleration = -m_Acceleration;
            m_Elapsed = -duration;
            m_Duration = 0;
        }
    }
}

void CTween::StartMs(DWORD durationMs, float from, float to, int mode) {
    Start(static_cast<float>(durationMs) / 1000.0f, from, to, mode);
}

int CTween::Step(float dt) {
    m_Previous = m_Current;
    m_Elapsed += dt;
    if (m_Elapsed < m_Duration) {
        m_Current = (m_Acceleration * m_Elapsed * 0.5f + m_Speed) * m_Elapsed + m_From + m_Offset;
        return 1;
    }
    // The exact end value is taken, so no rounding error of the formula remains.
    m_Current = m_To;
    return 0;
}

CTween3::CTween3() {
    Start(0, 0, 0, 0, 0, 0, 0, 0);
}

void CTween3::Start(DWORD durationMs, INT fromX, INT fromY, INT fromZ, INT toX, INT toY, INT toZ, int mode) {
    const float seconds = static_cast<float>(durationMs) / 1000.0f;
    x.Start(seconds, static_cast<float>(fromX), static_cast<float>(toX), mode);
    y.Start(seconds, static_cast<float>(fromY), static_cast<float>(toY), mode);
    z.Start(seconds, static_cast<float>(fromZ), static_cast<float>(toZ), mode);
}

bool CTween3::Step(DWORD dtMs) {
    const float dt = static_cast<float>(dtMs) / 1000.0f;
    // Each axis is stepped before the results are combined; calling Step inside the || would skip
    // the later axes.
    const int rx = x.Step(dt);
    const int ry = y.Step(dt);
    const int rz = z.Step(dt);
    return rx || ry || rz;
}
