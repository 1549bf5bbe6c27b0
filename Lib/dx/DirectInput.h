// Game pads through the pad layer: the device list and up to 16 pad slots. Main thread only.
//
// The pad layer is not built yet: the list finds no pad, so no slot is ever set up.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD DI_MAX_PADS = 16;

// One attached game controller as the device list reports it.
struct SDIDevice;

// A pad as the input state reads it.
class IJoyStick {
public:
    virtual ~IJoyStick() = default;
};

class CDI {
public:
    CDI() = default;
    virtual ~CDI() = default;
    CDI(const CDI&) = delete;
    CDI& operator=(const CDI&) = delete;

    HRESULT Init(HINSTANCE instance, DWORD flags);
    DWORD GetDeviceCount() const { return 0; }
    // Null beyond the count.
    const SDIDevice* GetDevice(DWORD index) const;
    void Release() {}
};

class CJoyStick : public IJoyStick {
public:
    CJoyStick() = default;
    ~CJoyStick() override = default;
    CJoyStick(const CJoyStick&) = delete;
    CJoyStick& operator=(const CJoyStick&) = delete;

    // E_INVALIDARG without a device or window.
    HRESULT Setup(const SDIDevice* device, HWND window, DWORD exclusive, DWORD forceFeedback);
    void SetMotorMapping(DWORD highFreqEffect, DWORD lowFreqEffect);
    void Release() {}
};
