// XInput pads: the loader of the XInput library, the controller that reads user index 0 on a
// thread of its own every 5 ms (so that a press between two frames is not lost; with no pad
// there, every 250 ms, which is how soon a pad plugged in is polled) and yields held,
// pressed, released and pressed-or-repeat button words each frame, and the key map from button
// bits to input actions. Main thread unless stated.
//
// Button word: the pad's buttons in bits 0..15 (XInput's layout), then one bit for each analog
// byte above 84: 0x10000 left trigger, 0x20000 right trigger, 0x40000 left stick left, 0x80000
// right, 0x100000 up, 0x200000 down, 0x400000 right stick left, 0x800000 right, 0x1000000 up,
// 0x2000000 down.
#pragma once

#include <map>

#include "Platform/input/XInput.h"
#include "Platform/win/WinSync.h"

class CInputPlus;

constexpr DWORD XINPUT_ANALOGS = 10;
constexpr DWORD XINPUT_KEY_CODES = 24;
constexpr SHORT XINPUT_DEAD_ZONE_DEFAULT = 0x1999;
constexpr BYTE XINPUT_ANALOG_THRESHOLD = 84;
constexpr DWORD XINPUT_POLL_MS = 5;
constexpr DWORD XINPUT_IDLE_POLL_MS = 250;
constexpr DWORD XINPUT_MAX_ELAPSED = 10000;

// Analog bytes by index, each with the dead zone of the same index.
enum EXInputAnalog : DWORD {
    XINPUT_LEFT_STICK_LEFT,
    XINPUT_LEFT_STICK_RIGHT,
    XINPUT_LEFT_STICK_UP,
    XINPUT_LEFT_STICK_DOWN,
    XINPUT_RIGHT_STICK_LEFT,
    XINPUT_RIGHT_STICK_RIGHT,
    XINPUT_RIGHT_STICK_UP,
    XINPUT_RIGHT_STICK_DOWN,
    XINPUT_LEFT_TRIGGER,
    XINPUT_RIGHT_TRIGGER,
};

// Makes the two calls below reach the pad. The library is part of the platform layer, so the
// folder is not searched. Where the platform has no pad support XInput stays off (logged): 0.
HRESULT LoadUxi(const WCHAR* installFolder);
// 0 with the pad's state, else the library's error; without the library a zero state and 0. A
// null state logs "error". Any thread.
DWORD UxiGetState(DWORD userIndex, XINPUT_STATE* state);
// Motor speeds (left the low-frequency motor); 0 without the library.
DWORD UxiSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);

class C360Controller {
public:
    C360Controller();
    virtual ~C360Controller();  // stops the thread
    C360Controller(const C360Controller&) = delete;
    C360Controller& operator=(const C360Controller&) = delete;

    // Starts the poll thread and waits until its start hook has run: its result, or the failure
    // to make the thread (logged). S_OK when it runs already.
    HRESULT StartThread();
    // Asks the thread to end and waits for it.
    void StopThread();

    // The frame's update: the buttons the poll thread saw since the last update and the pad's
    // state now make the held word; the edges and repeats follow. After an activation the
    // thread's buttons are dropped.
    void Update(DWORD elapsedMs, bool justActivated);
    // The held and edge words, the sticks and triggers and the repeats start over.
    void ResetState();
    // Each delay with bit 15 set counts as 0. 0.
    HRESULT SetRepeatDelays(DWORD first, DWORD next);
    // Index 0..9 (EXInputAnalog), the value kept in 1..32766; another index: "error",
    // E_INVALIDARG.
    HRESULT SetDeadZone(DWORD index, LONG value);
    // The button bit of a key code 0..23, 0 for another code.
    static DWORD GetButtonBit(DWORD code);

    DWORD GetUserIndex() const { return m_UserIndex; }
    DWORD GetButtons() const { return m_Buttons; }
    DWORD GetPressed() const { return m_Pressed; }
    DWORD GetReleased() const { return m_Released; }
    DWORD GetPressedOrRepeat() const { return m_PressedOrRepeat; }
    // 0..255 by EXInputAnalog; 0 beyond.
    BYTE GetAnalog(DWORD index) const { return index < XINPUT_ANALOGS ? m_Analog[index] : 0; }
    // Left x, left y, right x, right y, left trigger, right trigger (0..32767); 0 beyond.
    SHORT GetConvertedState(DWORD index) const { return index < 6 ? m_Converted[index] : 0; }
    // 0 beyond the ten.
    SHORT GetDeadZone(DWORD index) const { return index < XINPUT_ANALOGS ? m_DeadZone[index] : 0; }
    // What the poll thread has seen since the last update (any thread).
    DWORD GetPolledButtons();
    bool IsThreadRunning() const { return m_Thread != nullptr; }

protected:
    // Run on the poll thread before and after its loop; a non-zero start result ends it.
    virtual HRESULT OnThreadStart() { return S_OK; }
    virtual HRESULT OnThreadEnd() { return S_OK; }

private:
    static DWORD InrThreadProc(void* parameter);
    void InrThreadMain();
    // The state's sticks and triggers into converted values and analog bytes; the button word.
    DWORD InrConvert(const XINPUT_STATE& state, SHORT* converted, BYTE* analog);
    void InrCloseStart();

    DWORD m_UserIndex = 0;
    HANDLE m_Thread = nullptr;
    DWORD m_ThreadId = 0xFFFFFFFFu;
    CRITICAL_SECTION m_Lock;
    HANDLE m_StartEvent = nullptr;
    HANDLE m_StopEvent = nullptr;  // set with the quit message, so a long wait ends at once
    HRESULT m_StartResult = S_OK;
    DWORD m_PolledButtons = 0;  // under the lock
    DWORD m_Buttons = 0;
    DWORD m_Pressed = 0;
    DWORD m_Released = 0;
    DWORD m_PressedOrRepeat = 0;
    BYTE m_Analog[XINPUT_ANALOGS] = {};
    SHORT m_Converted[6] = {};
    WORD m_RepeatTimer[XINPUT_KEY_CODES] = {};
    DWORD m_Repeating = 0;
    WORD m_FirstRepeatDelay = 400;
    WORD m_RepeatDelay = 200;
    SHORT m_DeadZone[XINPUT_ANALOGS];  // under the lock: the poll thread reads them
};

// Button bits to action masks; one bit may serve several masks. Main thread only.
class C360KeyMap {
public:
    C360KeyMap() = default;
    virtual ~C360KeyMap() = default;
    C360KeyMap(const C360KeyMap&) = delete;
    C360KeyMap& operator=(const C360KeyMap&) = delete;

    // 0, duplicates kept.
    HRESULT Add(ULONGLONG mask, DWORD buttonBit);
    void Clear() { m_Map.clear(); }
    const std::multimap<ULONGLONG, DWORD>& GetMap() const { return m_Map; }

private:
    std::multimap<ULONGLONG, DWORD> m_Map;
};

// For each pair whose bit is set in the controller's held, pressed, pressed-or-repeat or
// released word, its mask goes into the matching action mask of the input state. A null
// argument logs "error".
void Apply360ControllerToInput(CInputPlus* input, C360Controller* controller, C360KeyMap* keyMap);
