// The one input state of the program: keyboard, mouse buttons, DirectInput pads and (through the
// XInput key map) the XInput pad, folded each frame through a table of bindings into four 64-bit
// action masks (held, newly pressed, pressed or repeating, released) and an analog level per
// action bit. Screens ask for actions, never for keys. Main thread only.
#pragma once

#include <map>

#include "Lib/dx/InputActions.h"
#include "Platform/win/WinTypes.h"

class IJoyStick;

// Devices of a key: 0 keyboard and mouse buttons (Windows virtual keys), 1..32 the DirectInput
// pad in slot device - 1 (codes 0..63, its state bytes), 33..36 the XInput pad (codes 0..23);
// 37 and up no input.
constexpr BYTE INPUT_DEVICE_KEYBOARD = 0;
constexpr BYTE INPUT_DEVICE_PAD_FIRST = 1;
constexpr BYTE INPUT_DEVICE_PAD_LAST = 32;
constexpr BYTE INPUT_DEVICE_XINPUT_FIRST = 33;
constexpr BYTE INPUT_DEVICE_XINPUT_LAST = 36;
constexpr BYTE INPUT_DEVICE_LIMIT = 37;

// A pad's 64 state bytes: axes 0..15 (positive, negative), point-of-view hats 16..31 (up, right,
// down, left, four of each), buttons 32..63.
constexpr DWORD INPUT_PAD_SLOTS = 32;
constexpr DWORD INPUT_PAD_BYTES = 64;
constexpr DWORD INPUT_PAD_SLIDER_FIRST = 12;
constexpr DWORD INPUT_PAD_SLIDER_LAST = 15;
constexpr DWORD INPUT_IDLE_MAX = 0x10000000;

struct SInputKey {
    BYTE device;
    BYTE code;
};

// The keyboard and mouse part: bit 0x80 of a byte is the key's state.
class CInput {
public:
    CInput() = default;
    virtual ~CInput() = default;
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // A client point, x in the low and y in the high 16 bits, both signed (a mouse message's
    // lParam).
    virtual void SetMousePosition(DWORD packed);

    INT GetMouseX() const { return m_MouseX; }
    INT GetMouseY() const { return m_MouseY; }

protected:
    BYTE m_KeyDown[256] = {};
    BYTE m_KeyPressed[256] = {};
    INT m_MouseX = 0;
    INT m_MouseY = 0;
};

class CInputPlus : public CInput {
public:
    CInputPlus();

    // Stores both; true when both are >= 0.
    bool SetClientSize(INT width, INT height);
    // Slot 0..31 and a pad (not owned): stored, true; otherwise "error" and false.
    bool SetJoystick(DWORD slot, IJoyStick* pad);
    // A null key or a device from INPUT_DEVICE_LIMIT up: "error", false. Keys of the XInput
    // devices are kept but never match: the XInput key map serves them.
    bool AddBinding(ULONGLONG mask, const SInputKey* key);
    bool AddBindingKey(ULONGLONG mask, BYTE device, BYTE code);
    void ClearBindings();
    // Delays in milliseconds: the first repeat of a held key, then every later one.
    void SetRepeatDelays(DWORD first, DWORD next);

    // A virtual key below 256 reported down by a window message since the last update.
    void PressKey(DWORD virtualKey);
    // WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN; any call resets the idle time.
    void PressMouseButton(UINT message);
    // While a click action is held the point is kept inside the client area. A point that
    // differs from the stored one resets the idle time.
    void SetMousePosition(DWORD packed) override;
    // Adds the time since the last call, at most INPUT_IDLE_MAX, to the idle time (capped there).
    void UpdateIdleTime();

    // The frame's update. readDevices: the window is active and in the foreground (otherwise
    // every key and pad reads up); justActivated: the first frame after an activation (a mouse
    // button is held, not pressed); readPads: the DirectInput pads are chosen; ignoreSliders: pad
    // bytes 12..15 read as released.
    void Update(bool readDevices, bool justActivated, DWORD elapsedMs, bool readPads, bool ignoreSliders);
    // End of frame: the newly pressed and the pressed-or-repeat keys and masks are cleared.
    void ClearPressed();
    // ORs the masks into the four action masks (the XInput key map's way in).
    void InjectActions(ULONGLONG held, ULONGLONG pressed, ULONGLONG pressedOrRepeat, ULONGLONG released);

    // True when any bit of the mask is set in the frame's mask.
    bool IsDown(ULONGLONG mask) const { return (m_Held & mask) != 0; }
    bool IsPressed(ULONGLONG mask) const { return (m_Pressed & mask) != 0; }
    bool IsPressedOrRepeat(ULONGLONG mask) const { return (m_PressedOrRepeat & mask) != 0; }
    bool IsReleased(ULONGLONG mask) const { return (m_Released & mask) != 0; }
    // The analog level (0..255) of the lowest bit of the mask; keys give none.
    BYTE GetAnalog(ULONGLONG mask) const;

    ULONGLONG GetHeld() const { return m_Held; }
    ULONGLONG GetPressed() const { return m_Pressed; }
    ULONGLONG GetPressedOrRepeat() const { return m_PressedOrRepeat; }
    ULONGLONG GetReleased() const { return m_Released; }
    DWORD GetIdleTime() const { return m_IdleTime; }

private:
    struct SPadSlot {
        BYTE down[INPUT_PAD_BYTES];
        BYTE analog[INPUT_PAD_BYTES];
        BYTE pressed[INPUT_PAD_BYTES];
        BYTE pressedOrRepeat[INPUT_PAD_BYTES];
        BYTE released[INPUT_PAD_BYTES];
    };

    void InrReadPads(bool readDevices, DWORD elapsed, bool ignoreSliders);
    void InrMapActions();

    SHORT m_KeyRepeatTimer[256] = {};
    SHORT m_PadRepeatTimer[INPUT_PAD_SLOTS][INPUT_PAD_BYTES] = {};
    DWORD m_FirstRepeatDelay = 400;
    DWORD m_RepeatDelay = 200;
    BYTE m_KeyInjected[256] = {};
    BYTE m_KeyPressedOrRepeat[256] = {};
    BYTE m_KeyReleased[256] = {};
    IJoyStick* m_Pads[INPUT_PAD_SLOTS] = {};
    SPadSlot m_PadState[INPUT_PAD_SLOTS] = {};
    ULONGLONG m_Held = 0;
    ULONGLONG m_Pressed = 0;
    ULONGLONG m_PressedOrRepeat = 0;
    ULONGLONG m_Released = 0;
    BYTE m_ActionAnalog[64] = {};
    INT m_ClientWidth = 0;
    INT m_ClientHeight = 0;
    std::multimap<ULONGLONG, SInputKey> m_Bindings;
    DWORD m_IdleClock;
    DWORD m_IdleTime = 0;
};

// The program has one, among the engine's global objects.
