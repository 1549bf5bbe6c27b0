// A float ramp that battle tasks step with their frame time: linear, accelerating from rest or
// decelerating to rest, from a start value to an end value.
#pragma once

#include "Platform/win/WinTypes.h"

class CTween {
public:
    // Mode 0 linear, above 0 accelerating, below 0 decelerating. A duration of 1e-6 s or less, or
    // equal ends, puts the tween at its end at once.
    void Start(float duration, float from, float to, int mode);
    void StartMs(DWORD durationMs, float from, float to, int mode);
    // Advances by dt seconds: 1 while running, else the end value is current and the answer 0.
    int Step(float dt);
    bool IsRunning() const { return m_Elapsed < m_Duration; }

    float GetCurrent() const { return m_Current; }
    float GetPrevious() const { return m_Previous; }
    float GetDuration() const { return m_Duration; }
    float GetElapsed() const { return m_Elapsed; }

private:
    float m_Duration = 0;
    float m_Elapsed = 0;
    float m_Speed = 0;
    float m_Acceleration = 0;
    float m_Current = 0;
    float m_Previous = 0;
    float m_From = 0;
    float m_To = 0;
    // A decelerating ramp runs its elapsed time from -duration to 0 from this value down.
    float m_Offset = 0;
};

// Three tweens (x, y, z) started with one duration and easing and stepped together; made finished
// at 0.
class CTween3 {
public:
    CTween3();
    // Each axis from its start to its end over the milliseconds, in the mode of CTween::Start.
    void Start(DWORD durationMs, INT fromX, INT fromY, INT fromZ, INT toX, INT toY, INT toZ, int mode);
    // Advances each axis by dt milliseconds; true while any of them runs.
    bool Step(DWORD dtMs);
    bool IsRunning() const { return x.IsRunning() || y.IsRunning() || z.IsRunning(); }

    CTween x, y, z;
};
