// The system-settings record that every subsystem reads through accessors. Main thread only;
// accessors neither clamp nor check unless they say so.
#pragma once

#include "Platform/win/WinTypes.h"

class CSystemInf {
public:
    // The window flag: windowed (true) or full screen.
    bool IsWindowed() const { return m_windowed != 0; }
    void SetWindowed(bool windowed) { m_windowed = windowed ? 1 : 0; }

private:
    BYTE m_windowed = 1;
};

// The one record of the process.
extern CSystemInf g_SystemInf;
