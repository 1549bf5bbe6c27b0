// DirectInput 8 in the shape the engine calls it, on SDL2's joystick interface: game controllers
// only (no keyboard or mouse devices), in the standard joystick format.
//
// What a caller may rely on beyond the DirectInput 8 contract:
// - Every SDL joystick is one attached game controller: an SDL game controller is of type
//   DI8DEVTYPE_GAMEPAD, any other of type DI8DEVTYPE_JOYSTICK. Names are SDL's.
// - SDL axes 0..5 are X, Y, Z, X rotation, Y rotation, Z rotation, axes 6 and 7 the two sliders,
//   each scaled from SDL's -32768..32767 into the axis range (0..65535 until DIPROP_RANGE sets
//   another). Hats 0..3 are the points of view in hundredths of a degree clockwise from up, -1
//   when centred; buttons 0..31 read 0x80 while down. What a device lacks reads 0 (a point of
//   view: -1).
// - Buffered data is what SDL reported from the device since the last read, in order: every
//   change of an axis, hat or button, also a press and release that both fall between two reads.
//   Only changes while the device is acquired are kept; beyond the buffer size the oldest are
//   dropped and the next read answers DI_BUFFEROVERFLOW.
// - Poll and GetDeviceState take the device's newest state from SDL. Reading a device that was
//   unplugged answers DIERR_INPUTLOST and unacquires it; Acquire then answers DIERR_UNPLUGGED.
// - Cooperative levels are checked and kept, not enforced: the engine reads pads only while its
//   window is active.
// - Force feedback: the constant force only, on a device with rumble motors (the force along X
//   drives the high-frequency motor, along Y the low-frequency one, each at |force| / 10000 of
//   full speed) or with SDL's constant haptic effect; other devices answer DIERR_UNSUPPORTED.
// - Objects are used on one thread at a time; the engine's is the main thread.
#pragma once

#include "Platform/win/Unknown.h"
#include "Platform/win/WinError.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OBJECTNOTFOUND = MakeHr(0x80070002);
constexpr HRESULT DIERR_ACQUIRED = MakeHr(0x800700AA);
constexpr HRESULT DIERR_NOTACQUIRED = MakeHr(0x8007000C);
constexpr HRESULT DIERR_INPUTLOST = MakeHr(0x8007001E);
constexpr HRESULT DIERR_NOTINITIALIZED = MakeHr(0x80070015);
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_DEVICENOTREG = MakeHr(0x80040154);
constexpr HRESULT DIERR_UNPLUGGED = MakeHr(0x80040209);

constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;
constexpr BYTE DI8DEVTYPE_JOYSTICK = 0x14;
constexpr BYTE DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DIDEVTYPE_HID = 0x10000;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

constexpr DWORD DI_MAX_PATH = 260;

struct DIDEVICEINSTANCEW {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;  // type in the low byte, subtype in the next, DIDEVTYPE_HID
    WCHAR tszInstanceName[DI_MAX_PATH];
    WCHAR tszProductName[DI_MAX_PATH];
};
using LPDIENUMDEVICESCALLBACKW = BOOL (*)(const DIDEVICEINSTANCEW* instance, void* context);

// The standard joystick state (80 bytes) and the offsets of its objects in buffered data.
struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;
constexpr DWORD DIJOFS_SLIDER(DWORD n) {
    return 24 + n * 4;
}
constexpr DWORD DIJOFS_POV(DWORD n) {
    return 32 + n * 4;
}
constexpr DWORD DIJOFS_BUTTON(DWORD n) {
    return 48 + n;
}

// Only the standard joystick format exists.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;   // DIJOFS_*
    DWORD dwData;  // the axis value in its range, the point of view, or 0x80 / 0 for a button
    DWORD dwTimeStamp;
    DWORD dwSequence;
    UINT_PTR uAppData;
};
constexpr DWORD DIGDD_PEEK = 0x1;

// Properties: the buffer size (whole device) and axis ranges (whole device, or one axis by its
// offset).
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};
constexpr DWORD DIPROP_BUFFERSIZE = 1;
constexpr DWORD DIPROP_RANGE = 4;

// Effects.
constexpr LONG DI_FFNOMINALMAX = 10000;
constexpr DWORD DI_INFINITE = 0xFFFFFFFFu;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEP_DURATION = 0x1;
constexpr DWORD DIEP_GAIN = 0x4;
constexpr DWORD DIEP_DIRECTION = 0x40;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x100;
constexpr DWORD DIEP_START = 0x20000000;
struct DICONSTANTFORCE {
    LONG lMagnitude;
};
struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;     // DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS
    DWORD dwDuration;  // microseconds, DI_INFINITE
    DWORD dwSamplePeriod;
    DWORD dwGain;  // 0..10000
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;      // 1 or 2
    DWORD* rgdwAxes;  // DIJOFS_X, DIJOFS_Y
    LONG* rglDirection;
    void* lpEnvelope;            // must be null
    DWORD cbTypeSpecificParams;  // sizeof(DICONSTANTFORCE)
    void* lpvTypeSpecificParams;
    DWORD dwStartDelay;
};
extern const GUID GUID_ConstantForce;

class IDirectInputEffect : public IUnknown {
public:
    // The flags name the fields to take; DIEP_START (re)starts the effect with them.
    virtual HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    // Stops the effect and frees what the device holds for it.
    virtual HRESULT Unload() = 0;

protected:
    ~IDirectInputEffect() = default;
};

class IDirectInputDevice8W : public IUnknown {
public:
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    // A window and exactly one of each pair: exclusive or not, foreground or background.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Before the device is acquired.
    virtual HRESULT SetProperty(DWORD property, const DIPROPHEADER* header) = 0;
    // The data format must be set; S_FALSE when acquired already.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT Poll() = 0;
    // size: sizeof(DIJOYSTATE).
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // Takes at most *count buffered records (objectSize: sizeof(DIDEVICEOBJECTDATA)), oldest
    // first, and answers how many in *count; DIGDD_PEEK leaves them in the buffer.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) = 0;
    virtual HRESULT CreateEffect(REFGUID effectGuid, const DIEFFECT* effect, IDirectInputEffect** out,
                                 IUnknown* outer) = 0;

protected:
    ~IDirectInputDevice8W() = default;
};
using IDirectInputDevice8 = IDirectInputDevice8W;

class IDirectInput8W : public IUnknown {
public:
    // The attached game controllers (class DI8DEVCLASS_GAMECTRL or DI8DEVCLASS_ALL), in SDL's
    // order, until the callback answers DIENUM_STOP.
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context,
                                DWORD flags) = 0;
    // DIERR_DEVICENOTREG when no attached device has the instance GUID.
    virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8W** out, IUnknown* outer) = 0;

protected:
    ~IDirectInput8W() = default;
};
using IDirectInput8 = IDirectInput8W;

// Version DIRECTINPUT_VERSION only. Where SDL cannot start its joystick interface the object
// still comes, with no devices.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, IDirectInput8W** out, IUnknown* outer);
