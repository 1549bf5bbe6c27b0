// The user's system settings: the frame-rate and pause-while-inactive switches the frame loop
// reads. Accessors are main-thread only, without a lock.
#pragma once

#include "Platform/win/WinTypes.h"

class CSystemInf {
public:
    // 66, 33, 16 or 1 ms for the choices 0 to 3; 1 ms for any higher choice.
    DWORD GetFrameInterval() const;
    DWORD GetFrameRateIndex() const { return m_frameRate; }
    // Accepts 0 to 4; another value is logged and leaves the choice unchanged.
    bool SetFrameRateIndex(DWORD index);
    bool IsStopWhenInactive() const { return m_stopWhenInactive != 0; }
    void SetStopWhenInactive(bool on) { m_stopWhenInactive = on ? 1 : 0; }

private:
    BYTE m_frameRate = 2;
    BYTE m_stopWhenInactive = 1;
};

// The one record of the process.
extern CSystemInf g_SystemInf;
