// Pad vibration: a vibration holds the strength and the remaining time of its two motors; the
// manager drives the registered vibration into the XInput controller or a DirectInput pad.
// Main thread only.
//
// The pads themselves are not built yet: the manager keeps its choices and drives nothing.
#pragma once

#include "Platform/win/WinError.h"

class C360Controller;
class CJoyStick;

class CPadVibration {
public:
    CPadVibration() = default;
    virtual ~CPadVibration() = default;
    CPadVibration(const CPadVibration&) = delete;
    CPadVibration& operator=(const CPadVibration&) = delete;

    // Motor 0 or 1: the duration, and the strength when the duration is not 0 (else 0); S_OK.
    // Another motor: "error", E_INVALIDARG.
    HRESULT SetMotor(DWORD motor, WORD strength, DWORD duration);
    WORD GetStrength(DWORD motor) const { return motor < 2 ? m_Strength[motor] : 0; }
    DWORD GetDuration(DWORD motor) const { return motor < 2 ? m_Duration[motor] : 0; }
    void Detach() {}

private:
    WORD m_Strength[2] = {};
    DWORD m_Duration[2] = {};
};

class CPadVibManager {
public:
    CPadVibManager() = default;
    virtual ~CPadVibManager() = default;
    CPadVibManager(const CPadVibManager&) = delete;
    CPadVibManager& operator=(const CPadVibManager&) = delete;

    void Register(CPadVibration* vibration) { m_pVibration = vibration; }
    void SetEnabled(bool on) { m_Enabled = on; }
    void AttachXInput(C360Controller* controller) { m_pXInput = controller; }
    void AttachJoystick(CJoyStick* pad) { m_pJoystick = pad; }
    // Strengths as fractions (1 = 100 %).
    void Update(DWORD, float, float, float) {}

private:
    CPadVibration* m_pVibration = nullptr;
    bool m_Enabled = false;
    C360Controller* m_pXInput = nullptr;
    CJoyStick* m_pJoystick = nullptr;
};
