// DirectInput pads: the device list (at most 16 attached game controllers) and the stick that
// wraps one device, turning each read into the 64 state bytes and 64 analog bytes that the input
// state binds to, and driving its force feedback for pad vibration. Main thread only.
#pragma once

#include "Platform/input/DInput.h"

constexpr DWORD DI_MAX_PADS = 16;
constexpr DWORD JOYSTICK_AXES = 8;  // X, Y, Z, X/Y/Z rotation, slider 1, slider 2
constexpr LONG JOYSTICK_RANGE = 4096;
constexpr LONG JOYSTICK_ZONE_DEFAULT = 819;
constexpr BYTE JOYSTICK_DIGITAL_THRESHOLD = 85;
constexpr DWORD JOYSTICK_BUFFER = 32;
constexpr LONG JOYSTICK_STRENGTH_MAX = 10000;

// Motor mappings: which effect axis a vibration strength drives.
constexpr DWORD FORCE_AXIS_NONE = 0;
constexpr DWORD FORCE_AXIS_X = 1;
constexpr DWORD FORCE_AXIS_Y = 2;
// "None", "Constant X", "Constant Y"; "Unknown" for another value.
const WCHAR* GetForceAxisName(DWORD mapping);

// A pad as the input state reads it.
class IJoyStick {
public:
    virtual ~IJoyStick() = default;
    // Fills 64 state bytes (bit 0x80 down) and 64 analog bytes (0..255); false when the pad
    // cannot be read.
    virtual bool GetState(BYTE state[64], BYTE analog[64]) = 0;
};

class CDI {
public:
    CDI() = default;
    virtual ~CDI();
    CDI(const CDI&) = delete;
    CDI& operator=(const CDI&) = delete;

    // Releases what it held, opens DirectInput and creates a device for each attached joystick
    // or gamepad, at most DI_MAX_PADS; a device that cannot be created ends the list (logged).
    // DirectInput's failure is logged and returned. No flags are defined: 0.
    HRESULT Init(HINSTANCE instance, DWORD flags);
    DWORD GetDeviceCount() const { return m_DeviceCount; }
    // Null (logged) beyond the count.
    IDirectInputDevice8* GetDevice(DWORD index) const;
    IDirectInput8* GetDirectInput() const { return m_DirectInput; }
    void ReleaseDevices();
    void Release();

private:
    static BOOL InrOnDevice(const DIDEVICEINSTANCEW* instance, void* context);

    IDirectInput8* m_DirectInput = nullptr;
    IDirectInputDevice8* m_Devices[DI_MAX_PADS] = {};
    DWORD m_DeviceCount = 0;
};

class CJoyStick : public IJoyStick {
public:
    CJoyStick() = default;
    ~CJoyStick() override;
    CJoyStick(const CJoyStick&) = delete;
    CJoyStick& operator=(const CJoyStick&) = delete;

    // Sets the device up for reading: joystick format, the window's cooperative level (shared:
    // background and non-exclusive; otherwise foreground, exclusive and with a constant-force
    // effect where the device has one), axes in -4096..4096, a 32-event buffer; then acquires it.
    // A failing step is logged and answers false. With ownsDevice the stick releases the device.
    bool Setup(IDirectInputDevice8* device, HWND window, DWORD ownsDevice, DWORD shared);
    // A device of its own from an instance GUID (exclusive); released again when set-up fails.
    bool CreateFromInstance(IDirectInput8* directInput, REFGUID instance, HWND window);

    bool GetState(BYTE state[64], BYTE analog[64]) override;
    // The device's state alone, re-acquiring a lost device; false (logged once until a read
    // succeeds again) when it cannot be read.
    bool PollState(DIJOYSTATE* state);
    // Buffered events since the last read, with the same re-acquiring rule.
    bool ReadBufferedData(DIDEVICEOBJECTDATA* events, DWORD* count, DWORD flags);

    // Axis 0..7, zone A (zoneA true) or B, the value kept in 1..4095. Another axis: "error",
    // E_INVALIDARG.
    HRESULT SetAxisZone(DWORD axis, bool zoneA, LONG value);
    // Absolute values, at most 10000; sent by ApplyVibration. 0.
    HRESULT SetVibration(LONG strength1, LONG strength2);
    // Each 0..2 (FORCE_AXIS_*), else "error" and E_INVALIDARG with nothing changed; then applied.
    HRESULT SetMotorMapping(DWORD mapping1, DWORD mapping2);
    // Drives the effect, when there is one, with the strengths along the mapped axes. 0.
    HRESULT ApplyVibration();
    void StopEffect();
    // Stops and frees the effect; unacquires the device and releases it when owned.
    void Release();

    // 0 beyond the eight axes.
    LONG GetAxisZone(DWORD axis, bool zoneA) const {
        return axis < JOYSTICK_AXES ? (zoneA ? m_ZoneA : m_ZoneB)[axis] : 0;
    }
    IDirectInputDevice8* GetDevice() const { return m_Device; }
    bool HasEffect() const { return m_Effect != nullptr; }

private:
    // One axis into its positive and negative bytes; keepLarger keeps the larger analog value.
    void InrApplyAxis(DWORD axis, LONG value, BYTE* state, BYTE* analog, bool keepLarger) const;
    bool InrReadFailed(HRESULT hr);

    IDirectInputDevice8* m_Device = nullptr;
    IDirectInputEffect* m_Effect = nullptr;
    LONG m_ZoneA[JOYSTICK_AXES] = {819, 819, 819, 819, 819, 819, 819, 819};
    LONG m_ZoneB[JOYSTICK_AXES] = {819, 819, 819, 819, 819, 819, 819, 819};
    LONG m_DigitalThreshold = JOYSTICK_DIGITAL_THRESHOLD;
    DWORD m_OwnsDevice = 0;
    DWORD m_MotorMapping1 = FORCE_AXIS_X;
    DWORD m_MotorMapping2 = FORCE_AXIS_Y;
    LONG m_Strength1 = 0;
    LONG m_Strength2 = 0;
    bool m_ReadFailing = false;
};
