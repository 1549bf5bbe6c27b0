// Pad vibration. Each part of the program that wants the pad to vibrate owns a request with two
// motors (0 the low-frequency, large motor; 1 the high-frequency, small one), each a strength
// and a remaining time. The manager keeps the registered requests, counts their times down every
// frame, takes the strongest request of each motor, scales it by the settings' strengths and
// sends it to the one pad that vibrates: the XInput pad or a DirectInput stick with force
// feedback. Main thread only.
#pragma once

#include <set>

#include "Platform/win/WinError.h"

class C360Controller;
class CJoyStick;
class CPadVibManager;

constexpr DWORD PAD_MOTORS = 2;
constexpr DWORD PAD_VIBRATION_MAX_STEP = 0x10000000;

class CPadVibration {
public:
    CPadVibration() = default;
    virtual ~CPadVibration();  // unregisters it
    CPadVibration(const CPadVibration&) = delete;
    CPadVibration& operator=(const CPadVibration&) = delete;

    // Motor 0 or 1: the time in milliseconds (negative: until stopped), and the strength (its
    // low 16 bits) when the time is not 0, else 0; S_OK. Another motor: "error", E_INVALIDARG.
    HRESULT SetMotor(DWORD motor, DWORD strength, LONG duration);
    // Both motors: time and strength 0.
    void Stop();
    // Counts running motors down; one that runs out gets time and strength 0.
    void Tick(DWORD elapsedMs);
    // 1 when not registered; else unregisters it and answers 0.
    HRESULT Detach();

    WORD GetStrength(DWORD motor) const { return motor < PAD_MOTORS ? m_Strength[motor] : 0; }
    LONG GetDuration(DWORD motor) const { return motor < PAD_MOTORS ? m_Duration[motor] : 0; }
    CPadVibManager* GetManager() const { return m_Manager; }

private:
    friend class CPadVibManager;

    CPadVibManager* m_Manager = nullptr;
    LONG m_Duration[PAD_MOTORS] = {};
    WORD m_Strength[PAD_MOTORS] = {};
};

class CPadVibManager {
public:
    CPadVibManager() = default;
    virtual ~CPadVibManager();  // stops and lets go of every request
    CPadVibManager(const CPadVibManager&) = delete;
    CPadVibManager& operator=(const CPadVibManager&) = delete;

    // Null: "error", E_INVALIDARG. Registered with another manager: "error", E_FAIL; here
    // already: E_FAIL. Otherwise 0.
    HRESULT Register(CPadVibration* vibration);
    // Null: 1. Registered: removed, 0. Otherwise "error", 0x80070490.
    HRESULT Unregister(CPadVibration* vibration);
    void UnregisterAll();
    void StopAll();

    // Every request stops and the pad that vibrated so far falls silent; the new target takes
    // over, the other is cleared. 0.
    HRESULT AttachJoystick(CJoyStick* stick);
    HRESULT AttachXInput(C360Controller* controller);
    // Off silences the target at once; on sends the present strengths.
    void SetEnabled(bool on);
    // Counts every request down and, while enabled, sends the strongest of each motor scaled by
    // the XInput, high-frequency and low-frequency strengths (1 = 100 %), also when nothing
    // changed. The scales are kept for later sends.
    void Update(DWORD elapsedMs, float xinputScale, float highScale, float lowScale);

    bool IsEnabled() const { return m_Enabled != 0; }
    bool IsRegistered(const CPadVibration* vibration) const;

private:
    void InrSilenceTarget();
    void InrAttach(CJoyStick* stick, C360Controller* controller);

    CJoyStick* m_Joystick = nullptr;
    C360Controller* m_XInput = nullptr;
    std::set<CPadVibration*> m_Requests;
    float m_XInputScale = 1.0f;
    float m_HighScale = 1.0f;
    float m_LowScale = 1.0f;
    BYTE m_Enabled = 0;
};
