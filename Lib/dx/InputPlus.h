// The one input state of the program: keyboard, mouse buttons and pads folded into 64-bit
// action masks each frame. The frame hands it to the windowless controls before any task moves.
// Main thread only.
//
// Key bindings, key repeat and pads are not built yet: Update only drops the keys injected
// since the last frame, so the action masks stay 0. The mouse position, the client size and
// the idle time are kept as the frame and the window procedure rely on.
#pragma once

#include "Platform/win/WinTypes.h"

class IJoyStick;

constexpr DWORD INPUT_PAD_SLOTS = 32;
constexpr DWORD INPUT_IDLE_MAX = 0x10000000;

class CInputPlus {
public:
    CInputPlus();
    virtual ~CInputPlus() = default;
    CInputPlus(const CInputPlus&) = delete;
    CInputPlus& operator=(const CInputPlus&) = delete;

    // True when both are >= 0.
    bool SetClientSize(INT width, INT height);
    // Slot 0..31 and a pad: stored, true; otherwise "error" and false.
    bool SetJoystick(DWORD slot, IJoyStick* pad);
    void ClearBindings();
    void SetRepeatDelays(DWORD first, DWORD next);

    // A virtual key reported down by a window message.
    void PressKey(DWORD virtualKey);
    // A button-down message; any call resets the idle time.
    void PressMouseButton(UINT message);
    // Client point, x in the low and y in the high 16 bits, both signed. A point that differs
    // from the stored one resets the idle time.
    virtual void SetMousePosition(DWORD packed);
    // Adds the time since the last call to the idle time (at most INPUT_IDLE_MAX).
    void UpdateIdleTime();

    // The frame's update.
    void Update(bool readDevices, bool justActivated, DWORD elapsedMs, bool readPads, bool ignoreSliders);
    // End of frame: the newly pressed state is cleared.
    void ClearPressed();

    ULONGLONG GetHeld() const { return m_Held; }
    ULONGLONG GetPressed() const { return m_Pressed; }
    INT GetMouseX() const { return m_MouseX; }
    INT GetMouseY() const { return m_MouseY; }
    DWORD GetIdleTime() const { return m_IdleTime; }

private:
    BYTE m_KeyInjected[256] = {};
    INT m_MouseX = 0;
    INT m_MouseY = 0;
    INT m_ClientWidth = 0;
    INT m_ClientHeight = 0;
    DWORD m_FirstRepeatDelay = 400;
    DWORD m_RepeatDelay = 200;
    IJoyStick* m_Pads[INPUT_PAD_SLOTS] = {};
    ULONGLONG m_Held = 0;
    ULONGLONG m_Pressed = 0;
    DWORD m_IdleClock;
    DWORD m_IdleTime = 0;
};

// The program has one, among the engine's global objects.
