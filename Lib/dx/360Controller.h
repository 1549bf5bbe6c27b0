// XInput pads: the controller that polls them, the key map from pad buttons to actions, and the
// loader of the XInput library. Main thread unless stated.
//
// There is no XInput library on this system (LoadUxi answers 0, as on a system without it), so
// the controller has no poll thread and reports no pad.
#pragma once

#include "Platform/win/WinError.h"

class CInputPlus;

class C360Controller {
public:
    C360Controller() = default;
    virtual ~C360Controller() = default;
    C360Controller(const C360Controller&) = delete;
    C360Controller& operator=(const C360Controller&) = delete;

    HRESULT StartThread() { return S_OK; }
    void StopThread() {}
    void Update(DWORD, bool) {}
    void ResetState() {}
    void SetRepeatDelays(DWORD first, DWORD next) {
        m_FirstRepeatDelay = first;
        m_RepeatDelay = next;
    }

private:
    DWORD m_FirstRepeatDelay = 400;
    DWORD m_RepeatDelay = 200;
};

class C360KeyMap {
public:
    C360KeyMap() = default;
    virtual ~C360KeyMap() = default;
    C360KeyMap(const C360KeyMap&) = delete;
    C360KeyMap& operator=(const C360KeyMap&) = delete;
};

// Loads the XInput library from the install folder where the system offers it; 0 leaves XInput
// off.
HRESULT LoadUxi(const WCHAR* installFolder);
// Maps the controller's buttons into the input state through the key map.
void Apply360ControllerToInput(CInputPlus* input, C360Controller* controller, C360KeyMap* keyMap);
