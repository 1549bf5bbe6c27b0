// The system-settings record that every subsystem reads through accessors. Main thread only;
// accessors neither clamp nor check unless they say so.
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
    // The window flag: windowed (true) or full screen.
    bool IsWindowed() const { return m_windowed != 0; }
    void SetWindowed(bool windowed) { m_windowed = windowed ? 1 : 0; }

private:
    BYTE m_frameRate = 2;
    BYTE m_stopWhenInactive = 1;
    BYTE m_windowed = 1;
};

// The one record of the process.
extern CSystemInf g_SystemInf;
