// The one input state of the program: keyboard, mouse buttons and pads folded into action
// masks each frame. The frame hands it to the windowless controls before any task moves.
#pragma once

#include "Platform/win/WinTypes.h"

class CInputPlus {
public:
    CInputPlus() = default;
    virtual ~CInputPlus() = default;
    CInputPlus(const CInputPlus&) = delete;
    CInputPlus& operator=(const CInputPlus&) = delete;

    // What the main window's procedure reports: a key press (WM_KEYDOWN; keys below 256), a
    // button press (WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN; it resets the idle time),
    // and the idle clock, advanced on the window's 100 ms timer.
    void PressKey(DWORD virtualKey);
    void PressMouseButton(UINT message);
    void UpdateIdleTime();

    // Read directly: the mouse position in client pixels and the idle time in milliseconds.
    INT m_MouseX = 0;
    INT m_MouseY = 0;
    DWORD m_IdleTime = 0;
};

// The program has one, among the engine's global objects.
