// Dead zones of pad axes: one setting for each of the 16 DirectInput pads and one for XInput
// pads, saved inside the system-settings file as 17 "AKSt" chunks. Main thread only.
#pragma once

#include <array>

#include "Lib/app/File.h"

class CJoyStick;
class C360Controller;

constexpr int ANALOG_KIND_DIRECTINPUT = 0;
constexpr int ANALOG_KIND_XINPUT = 1;
constexpr DWORD ANALOG_AXIS_COUNT = 8;  // X, Y, Z, X/Y/Z rotation, slider 1, slider 2
constexpr DWORD ANALOG_DIRECTINPUT_PADS = 16;

class CAnalogKeySetting {
public:
    // The kind is not saved: 0 DirectInput, 1 XInput; another kind resets to zeros.
    explicit CAnalogKeySetting(int kind = ANALOG_KIND_DIRECTINPUT);
    virtual ~CAnalogKeySetting() = default;

    int GetKind() const { return m_kind; }
    // Every value 819 (DirectInput) or 6553 (XInput): a fifth of the half axis.
    void Reset();
    // A true half flag selects half 0. An axis of 8 or more is logged: E_INVALIDARG, or 0.
    HRESULT SetValue(DWORD axis, bool half0, LONG value);
    LONG GetValue(DWORD axis, bool half0) const;

    // The chunk: tag "AKSt", version 0, the 16 values (axis order, half 0 first), CRC-16.
    // Read: E_INVALIDARG for null; 0x80040205 for a wrong tag, header or values CRC; 0x8004020A
    // for another version; the values change only when all were read correctly.
    HRESULT Read(IRFile* file);
    HRESULT Write(IRWFile* file) const;

private:
    int m_kind;
    std::array<LONG, ANALOG_AXIS_COUNT * 2> m_values{};
};

class CAnalogKeySettingPack {
public:
    CAnalogKeySettingPack();
    virtual ~CAnalogKeySettingPack() = default;

    // Index 0..15 the DirectInput pads in order, 16 the XInput setting; null beyond.
    CAnalogKeySetting* GetSetting(DWORD index);
    const CAnalogKeySetting* GetSetting(DWORD index) const;

    // Each over the DirectInput settings in order, then the XInput one; the first failure is
    // logged and returned.
    void Reset();
    // E_INVALIDARG (logged) for null.
    HRESULT CopyFrom(const CAnalogKeySettingPack* other);
    HRESULT Read(IRFile* file);
    HRESULT Write(IRWFile* file) const;
    // The same through a file object on a duplicate of the handle (sharing its position).
    HRESULT ReadFromHandle(HANDLE file);
    HRESULT WriteToHandle(HANDLE file) const;

private:
    std::array<CAnalogKeySetting, ANALOG_DIRECTINPUT_PADS + 1> m_settings;
};

// E_INVALIDARG for null.
HRESULT ResetAnalogKeySettings(CAnalogKeySettingPack* pack);

// Hands the dead zones to the pads: setting n's two halves of each axis become the zones A and B
// of DirectInput pad n; the XInput setting's halves become the controller's dead zones (axes 0
// and 1 the left stick, 3 and 4 the right stick, the first halves of 6 and 7 the triggers; the
// rest unused). The pads keep the values in their own ranges. E_INVALIDARG (logged) for null.
HRESULT ApplyAnalogKeySettings(CJoyStick* pads, C360Controller* controller,
                               const CAnalogKeySettingPack* pack);

// The one analog setting pack of the process.
extern CAnalogKeySettingPack g_AnalogKeySettingPack;
