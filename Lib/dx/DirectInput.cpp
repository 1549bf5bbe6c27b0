/*
 * Finds joysticks and gamepads through DirectInput, turns a device's input into two 64-byte arrays
 * and drives a constant force as vibration. CDI enumerates and owns devices; CJoyStick configures
 * and acquires one, either handed to Setup or made by CreateFromInstance. GetState polls the
 * current state, then folds in the buffered events through the same axis and hat helpers. In both
 * arrays bytes 0..15 are the axis sides; the state array goes on with hats in 16..31 and buttons
 * in 32..63. SetVibration only stores strengths, which ApplyVibration sends to the effect.
 */
#include "Lib/dx/DirectInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Lib/app/Log.h"

namespace {

// A device that keeps answering "input lost" is given up after this many tries.
constexpr int MAX_REACQUIRE = 8;
constexpr DWORD HATS = 4;
constexpr DWORD BUTTONS = 32;
constexpr DWORD BUTTON_BYTE = 32;
// The state bytes of each axis: positive, negative.
constexpr BYTE AXIS_BYTES[JOYSTICK_AXES][2] = {{0, 1}, {2, 3},   {4, 5},   {6, 7},
                                               {8, 9}, {10, 11}, {12, 14}, {13, 15}};
// The first of four bytes, one for each hat, as are the three below: up on hat 2 is byte 18.
constexpr BYTE HAT_UP = 16;
constexpr BYTE HAT_RIGHT = 20;
constexpr BYTE HAT_DOWN = 24;
constexpr BYTE HAT_LEFT = 28;

// The constant force on X and Y: the parts of a direction and a magnitude.
struct SForceParams {
    // The axes are named by their offsets in the joystick data format, which DIEFF_OBJECTOFFSETS
    // announces.
    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    LONG direction[2];
    DICONSTANTFORCE force;
    DIEFFECT effect{};

    SForceParams(LONG x, LONG y, LONG magnitude) : direction{x, y}, force{magnitude} {
        effect.dwSize = sizeof(effect);
        effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
        effect.dwDuration = DI_INFINITE;
        effect.dwGain = DI_FFNOMINALMAX;
        effect.dwTriggerButton = DIEB_NOTRIGGER;
        effect.cAxes = 2;
        // The effect points into this same object, so a copy would point at the old one's members;
        // hence the deleted copy operations. The object has to live until the DirectInput call
        // returns.
        effect.rgdwAxes = axes;
        effect.rglDirection = direction;
        effect.cbTypeSpecificParams = sizeof(force);
        effect.lpvTypeSpecificParams = &force;
    }
    SForceParams(const SForceParams&) = delete;
    SForceParams& operator=(const SForceParams&) = delete;
};

// Repeats the call only on DIERR_INPUTLOST, up to nine calls in all; any other result goes
// straight back. The result of Acquire is ignored because the repeated call shows whether it
// helped.
template <class F>
HRESULT InrWithReacquire(IDirectInputDevice8* device, F call) {
    HRESULT hr = call();
    for (int tries = 0; hr == DIERR_INPUTLOST && tries < MAX_REACQUIRE; ++tries) {
        device->Acquire();
        hr = call();
    }
    return hr;
}

// Gives the index of the axis at a data format offset, or JOYSTICK_AXES when the offset belongs to
// a hat, a button or anything else.
DWORD InrAxisAt(DWORD offset) {
    const DWORD offsets[JOYSTICK_AXES] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                          DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
    return static_cast<DWORD>(std::find(offsets, offsets + JOYSTICK_AXES, offset) - offsets);
}

// Hundredths of a degree from up, clockwise; a negative angle is a centred hat.
void InrApplyHat(DWORD hat, LONG angle, BYTE* state) {
    if (angle < 0) return;
    const BYTE up = static_cast<BYTE>(HAT_UP + hat), right = static_cast<BYTE>(HAT_RIGHT + hat);
    const BYTE down = static_cast<BYTE>(HAT_DOWN + hat), left = static_cast<BYTE>(HAT_LEFT + hat);
    // Sectors of 45 degrees centred on the eight directions, tested in rising order. 9000 is the
    // first below 11250 and sets right alone; 4500 falls under 6750 and sets up and right.
    // Straight directions name their byte twice, which the OR makes harmless. From 33750 on, the
    // angle is up again.
    const struct {
        LONG below;
        BYTE first;
        BYTE second;
    } sectors[] = {
        {2250, up, up},      {6750, up, right},   {11250, right, right}, {15750, right, down},
        {20250, down, down}, {24750, down, left}, {29250, left, left},   {33750, left, up},
    };
    for (const auto& sector : sectors) {
        if (angle < sector.below) {
            state[sector.first] |= 0x80;
            state[sector.second] |= 0x80;
            return;
        }
    }
    state[up] |= 0x80;
}

}  // namespace

const WCHAR* GetForceAxisName(DWORD mapping) {
    switch (mapping) {
        case FORCE_AXIS_NONE:
            return u"None";
        case FORCE_AXIS_X:
            return u"Constant X";
        case FORCE_AXIS_Y:
            return u"Constant Y";
        default:
            return u"Unknown";
    }
}

CDI::~CDI() {
    Release();
}

HRESULT CDI::Init(HINSTANCE instance, DWORD) {
    Release();
    HRESULT hr = DirectInput8Create(instance, DIRECTINPUT_VERSION, &m_DirectInput, nullptr);
    if (FAILED(hr)) {
        m_DirectInput = nullptr;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &CDI::InrOnDevice, this, DIEDFL_ATTACHEDONLY);
    // A failed enumeration is only logged: the interface stays usable, with the devices found so
    // far.
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

BOOL CDI::InrOnDevice(const DIDEVICEINSTANCEW* instance, void* context) {
    auto* self = static_cast<CDI*>(context);
    // The low byte of dwDevType is the device type; the higher bits hold the subtype and flags.
    const BYTE type = static_cast<BYTE>(instance->dwDevType & 0xFF);
    if (type != DI8DEVTYPE_JOYSTICK && type != DI8DEVTYPE_GAMEPAD) return DIENUM_CONTINUE;
    if (self->m_DeviceCount >= DI_MAX_PADS) return DIENUM_STOP;
    Log(SRC_LOC, LOG_REPORT, u"InstName=\"%s\"\nProductName=\"%s\"\nDeviceType=0x%08x",
        instance->tszInstanceName, instance->tszProductName, instance->dwDevType);
    IDirectInputDevice8* device = nullptr;
    const HRESULT hr = self->m_DirectInput->CreateDevice(instance->guidInstance, &device, nullptr);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        return DIENUM_STOP;
    }
    // The table keeps the reference from CreateDevice until ReleaseDevices. GetDevice hands out
    // the bare pointer without adding one.
    self->m_Devices[self->m_DeviceCount++] = device;
    return DIENUM_CONTINUE;
}

IDirectInputDevice8* CDI::GetDevice(DWORD index) const {
    if (index >= m_DeviceCount) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return m_Devices[index];
}

void CDI::ReleaseDevices() {
    for (DWORD i = 0; i < m_DeviceCount; ++i) {
        // A CJoyStick that borrows one of these devices has to be released earlier, because its
        // own Release still calls Unacquire on the device.
        m_Devices[i]->Unacquire();
        m_Devices[i]->Release();
        m_Devices[i] = nullptr;
    }
    m_DeviceCount = 0;
}

void CDI::Release() {
    ReleaseDevices();
    if (m_DirectInput) m_DirectInput->Release();
    m_DirectInput = nullptr;
}

CJoyStick::~CJoyStick() {
    Release();
}

bool CJoyStick::Setup(IDirectInputDevice8* device, HWND window, DWORD ownsDevice, DWORD shared) {
    Release();
    if (!device) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    DIDEVICEINSTANCEW info{};
    info.dwSize = sizeof(info);
    HRESULT hr = device->GetDeviceInfo(&info);
    if (SUCCEEDED(hr)) hr = device->SetDataFormat(&c_dfDIJoystick);
    if (SUCCEEDED(hr)) {
        // Force feedback needs exclusive access, so a shared joystick gets no effect further down
        // and its vibration calls do nothing.
        const DWORD level =
            shared ? DISCL_BACKGROUND | DISCL_NONEXCLUSIVE : DISCL_FOREGROUND | DISCL_EXCLUSIVE;
        hr = device->SetCooperativeLevel(window, level);
    }
    if (SUCCEEDED(hr)) {
        // The range and the buffer size are set before Acquire, as DirectInput refuses to change
        // them on an acquired device.
        DIPROPRANGE range{
            {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -JOYSTICK_RANGE, JOYSTICK_RANGE};
        hr = device->SetProperty(DIPROP_RANGE, &range.diph);
    }
    if (SUCCEEDED(hr)) {
        DIPROPDWORD buffer{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, JOYSTICK_BUFFER};
        hr = device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error"), false;

    if (!shared) {
        const SForceParams still(0, 0, 0);
        hr = device->CreateEffect(GUID_ConstantForce, &still.effect, &m_Effect, nullptr);
        if (hr == DIERR_UNSUPPORTED) {
            Log(SRC_LOC, LOG_REPORT, u"joystick \"%s\" は ConstantForce をサポートしていません。",
                info.tszInstanceName);
        } else if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
        // Without an effect the joystick still works, only without vibration; ApplyVibration and
        // StopEffect test for null.
        if (FAILED(hr)) m_Effect = nullptr;
    }

    hr = device->Acquire();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        // m_Device is still null here, so this frees only the effect. The device stays with the
        // caller, whatever ownsDevice says.
        Release();
        return false;
    }
    // Ownership passes only now, when nothing can fail any more.
    m_Device = device;
    m_OwnsDevice = ownsDevice;
    m_ReadFailing = false;
    return true;
}

bool CJoyStick::CreateFromInstance(IDirectInput8* directInput, REFGUID instance, HWND window) {
    if (!directInput) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    IDirectInputDevice8* device = nullptr;
    const HRESULT hr = directInput->CreateDevice(instance, &device, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error"), false;
    if (!Setup(device, window, 1, 0)) {
        // A failed Setup has not taken the device, so the reference made above is dropped here.
        device->Release();
        return false;
    }
    return true;
}

bool CJoyStick::InrReadFailed(HRESULT hr) {
    // An unplugged pad fails every frame: one line per spell of failures.
    if (!m_ReadFailing) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_ReadFailing = true;
    return false;
}

bool CJoyStick::PollState(DIJOYSTATE* state) {
    if (!state) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    if (!m_Device) return InrReadFailed(DIERR_NOTINITIALIZED);
    // Done on every poll to get the device back after it was lost, for instance with the window's
    // focus. On a device already acquired it has no effect, and a failure shows up in the calls
    // that follow.
    m_Device->Acquire();
    HRESULT hr = InrWithReacquire(m_Device, [&] { return m_Device->Poll(); });
    if (SUCCEEDED(hr))
        hr = InrWithReacquire(m_Device, [&] { return m_Device->GetDeviceState(sizeof(*state), state); });
    if (FAILED(hr)) return InrReadFailed(hr);
    m_ReadFailing = false;
    return true;
}

bool CJoyStick::ReadBufferedData(DIDEVICEOBJECTDATA* events, DWORD* count, DWORD flags) {
    if (!m_Device) return InrReadFailed(DIERR_NOTINITIALIZED);
    // GetDeviceData overwrites the count with the number of events it read, so each retry has to
    // put the capacity back first.
    const DWORD wanted = count ? *count : 0;
    const HRESULT hr = InrWithReacquire(m_Device, [&] {
        if (count) *count = wanted;
        return m_Device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, count, flags);
    });
    if (FAILED(hr)) return InrReadFailed(hr);
    return true;
}

// Writes one side of an axis; the caller clears both arrays beforehand. Polled values replace the
// analog byte. Buffered ones keep the larger, so a short push isn't lost when the stick has
// already swung back.
void CJoyStick::InrApplyAxis(DWORD axis, LONG value, BYTE* state, BYTE* analog, bool keepLarger) const {
    const LONGLONG v = value;
    const LONGLONG a = std::llabs(m_ZoneA[axis]);
    const auto level = [](LONGLONG beyond, LONGLONG zone) -> BYTE {
        if (beyond > JOYSTICK_RANGE) return 255;
        // Runs from 1 just outside the zone to 255 at full range, so 0 is left to mean inside the
        // zone; halfway gives 1 + 127 = 128. The product is computed in 64 bits.
        return static_cast<BYTE>(1 + beyond * 254 / (JOYSTICK_RANGE - zone));
    };
    BYTE index;
    BYTE found;
    if (v > m_ZoneA[axis]) {
        index = AXIS_BYTES[axis][0];
        found = level(v - m_ZoneA[axis], m_ZoneA[axis]);
    } else if (v < m_ZoneB[axis]) {
        index = AXIS_BYTES[axis][1];
        found = std::llabs(v) < a ? 0 : level(std::llabs(v) - a, a);
    } else {
        return;
    }
    analog[index] = keepLarger ? std::max(analog[index], found) : found;
    if (analog[index] >= m_DigitalThreshold) state[index] |= 0x80;
}

bool CJoyStick::GetState(BYTE state[64], BYTE analog[64]) {
    DIJOYSTATE js;
    // A failed poll leaves both arrays as they were, while a failed buffer read further down
    // returns false with the polled state already in them.
    if (!PollState(&js)) return false;
    std::memset(state, 0, 64);
    std::memset(analog, 0, 64);
    std::memcpy(state + BUTTON_BYTE, js.rgbButtons, BUTTONS);
    const LONG axes[JOYSTICK_AXES] = {js.lX,  js.lY,  js.lZ,           js.lRx,
                                      js.lRy, js.lRz, js.rglSlider[0], js.rglSlider[1]};
    for (DWORD axis = 0; axis < JOYSTICK_AXES; ++axis)
        InrApplyAxis(axis, axes[axis], state, analog, false);
    for (DWORD hat = 0; hat < HATS; ++hat)
        InrApplyHat(hat, static_cast<LONG>(js.rgdwPOV[hat]), state);

    // Changes since the last read, so that a press shorter than a frame is still seen.
    DIDEVICEOBJECTDATA events[JOYSTICK_BUFFER];
    DWORD count = JOYSTICK_BUFFER;
    // With flags 0 the events are removed from the buffer as they are read, so each one counts in
    // a single call.
    if (!ReadBufferedData(events, &count, 0)) return false;
    for (DWORD i = 0; i < count && i < JOYSTICK_BUFFER; ++i) {
        const DIDEVICEOBJECTDATA& event = events[i];
        const DWORD axis = InrAxisAt(event.dwOfs);
        if (axis < JOYSTICK_AXES) {
            InrApplyAxis(axis, static_cast<LONG>(event.dwData), state, analog, true);
        } else if (event.dwOfs >= DIJOFS_POV(0) && event.dwOfs < DIJOFS_POV(HATS) && event.dwOfs % 4 == 0) {
            // Hats are four bytes apart in the data format, hence the division.
            InrApplyHat((event.dwOfs - DIJOFS_POV(0)) / 4, static_cast<LONG>(event.dwData), state);
        } else if (event.dwOfs >= DIJOFS_BUTTON(0) && event.dwOfs < DIJOFS_BUTTON(BUTTONS)) {
            // The OR keeps a press even if its release follows in the same batch: 0x80 and then 0
            // leaves 0x80.
            state[BUTTON_BYTE + event.dwOfs - DIJOFS_BUTTON(0)] |= event.dwData & 0x80;
        }
    }
    return true;
}

HRESULT CJoyStick::SetAxisZone(DWORD axis, bool zoneA, LONG value) {
    if (axis >= JOYSTICK_AXES) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    (zoneA ? m_ZoneA : m_ZoneB)[axis] = std::clamp(value, LONG{1}, JOYSTICK_RANGE - 1);
    return S_OK;
}

HRESULT CJoyStick::SetVibration(LONG strength1, LONG strength2) {
    const auto strength = [](LONG value) {
        // The absolute value is taken in 64 bits, so even the lowest LONG has one before the cap
        // applies.
        return static_cast<LONG>(std::min<LONGLONG>(std::llabs(value), JOYSTICK_STRENGTH_MAX));
    };
    m_Strength1 = strength(strength1);
    m_Strength2 = strength(strength2);
    return S_OK;
}

HRESULT CJoyStick::SetMotorMapping(DWORD mapping1, DWORD mapping2) {
    // ApplyVibration uses mapping - 1 as an index into two direction parts, so a larger value must
    // not get through.
    if (mapping1 > FORCE_AXIS_Y || mapping2 > FORCE_AXIS_Y)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_MotorMapping1 = mapping1;
    m_MotorMapping2 = mapping2;
    return ApplyVibration();
}

HRESULT CJoyStick::ApplyVibration() {
    if (!m_Effect) return S_OK;
    if (m_MotorMapping1 == FORCE_AXIS_NONE && m_MotorMapping2 == FORCE_AXIS_NONE) return S_OK;
    LONG direction[2] = {0, 0};  // x, y
    if (m_MotorMapping1 != FORCE_AXIS_NONE) direction[m_MotorMapping1 - 1] = m_Strength1;
    if (m_MotorMapping2 != FORCE_AXIS_NONE) {
        LONG& part = direction[m_MotorMapping2 - 1];
        // With both motors on one axis the stronger one counts; they are not added.
        part = std::max(part, m_Strength2);
    }
    const double length = std::sqrt(static_cast<double>(direction[0]) * direction[0] +
                                    static_cast<double>(direction[1]) * direction[1]);
    // The direction carries the ratio of the parts and the magnitude their combined length, capped
    // at JOYSTICK_STRENGTH_MAX: 3000 on X and 4000 on Y have a length of 5000.
    const SForceParams params(direction[0], direction[1],
                              static_cast<LONG>(std::min(length, double{JOYSTICK_STRENGTH_MAX})));
    const HRESULT hr =
        m_Effect->SetParameters(&params.effect, DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_START);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void CJoyStick::StopEffect() {
    if (m_Effect) m_Effect->Stop();
}

void CJoyStick::Release() {
    // The effect goes first, while its device is still held.
    if (m_Effect) {
        m_Effect->Stop();
        m_Effect->Unload();
        m_Effect->Release();
        m_Effect = nullptr;
    }
    if (m_Device) {
        m_Device->Unacquire();
        // A borrowed device is unacquired but not released, since its reference belongs to whoever
        // passed it to Setup.
        if (m_OwnsDevice) m_Device->Release();
    }
    m_Device = nullptr;
    m_OwnsDevice = 0;
}
