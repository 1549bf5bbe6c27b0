/*
 * Presents SDL joysticks through the DirectInput 8 interfaces. DirectInput8Create hands out a
 * CDirectInput, which lists the pads and opens one by its instance GUID as a CDevice; a CDevice in
 * turn creates CEffect objects for force feedback. A device needs SetDataFormat, then any
 * SetProperty calls, then Acquire before its state or buffered events can be read. Immediate reads
 * query SDL directly, buffered reads drain a recording kept by the pad backend, and both convert
 * raw values with the same scaling helpers. Lifetime is by reference count: an effect keeps its
 * device alive, and each object that started the pad backend stops it in its destructor.
 */
#include "Platform/input/DInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/input/PadBackend.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinWindow.h"

// The extern declarations in the header give these two constants external linkage; a
// namespace-scope const alone would be local to this file.
const DIDATAFORMAT c_dfDIJoystick{sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};
const GUID GUID_ConstantForce{0x5EC3A1D2, 0x7B40, 0x4C19, {0x9E, 0x61, 0x2F, 0xD8, 0x04, 0xB7, 0x33, 0xA5}};

namespace {

using Platform::Inr::SPadEvent;

// These match the arrays of DIJOYSTATE: six axes plus two sliders, four points of view, 32
// buttons. GetDeviceState cuts a device's own counts to them, so a larger pad cannot write past
// the arrays.
constexpr DWORD AXES = 8;
constexpr DWORD HATS = 4;
constexpr DWORD BUTTONS = 32;
// Larger buffers are cut to this: a frame never has more changes worth keeping.
constexpr DWORD MAX_BUFFER = 1024;
// The range of each axis until SetProperty gives it another.
constexpr LONG DEFAULT_MIN = 0;
constexpr LONG DEFAULT_MAX = 65535;

// Instance GUIDs carry SDL's instance id behind a tag of this layer.
constexpr WORD GUID_TAG2 = 0x5456;
constexpr WORD GUID_TAG3 = 0x4450;

// Builds the same GUID for the same SDL instance id, so a GUID listed by EnumDevices can be turned
// back into its id in CreateDevice without any table.
GUID InrInstanceGuid(SDL_JoystickID id) {
    return GUID{static_cast<DWORD>(id), GUID_TAG2, GUID_TAG3, {'s', 'd', 'l', 'p', 'a', 'd', 0, 0}};
}

// Rebuilds the full GUID from Data1 and compares all of it, so a GUID from elsewhere is refused
// even if its first field happens to equal a live id. On false, *id is left as it was.
bool InrInstanceId(REFGUID guid, SDL_JoystickID* id) {
    const GUID expected = InrInstanceGuid(static_cast<SDL_JoystickID>(guid.Data1));
    if (!(guid == expected)) return false;
    *id = static_cast<SDL_JoystickID>(guid.Data1);
    return true;
}

// out must hold DI_MAX_PATH characters. A longer name is cut to 259 units to leave room for the
// terminator, and a null name, which SDL may return, becomes an empty one.
void InrCopyName(const char* utf8, WCHAR* out) {
    const std::u16string name = Platform::Utf8ToUtf16(utf8 ? utf8 : "");
    const size_t length = std::min<size_t>(name.size(), DI_MAX_PATH - 1);
    std::memcpy(out, name.data(), length * sizeof(WCHAR));
    out[length] = 0;
}

// index is a position in SDL's device list and shifts as pads come and go, so both callers hold
// the joystick lock around this call.
void InrFillInstance(int index, DIDEVICEINSTANCEW* out) {
    std::memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(*out);
    out->guidInstance = InrInstanceGuid(SDL_JoystickGetDeviceInstanceID(index));
    const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(index);
    // The product GUID is SDL's 16 bytes taken over unchanged; the copy relies on both types
    // having the same size.
    static_assert(sizeof(product.data) == sizeof(GUID));
    std::memcpy(&out->guidProduct, product.data, sizeof(GUID));
    const BYTE type = SDL_IsGameController(index) ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
    out->dwDevType = type | DIDEVTYPE_HID;
    InrCopyName(SDL_JoystickNameForIndex(index), out->tszInstanceName);
    InrCopyName(SDL_JoystickNameForIndex(index), out->tszProductName);
}

// Maps -32768..32767 linearly onto min..max, rounding to the nearest step, with both ends hit
// exactly. With the range -1000..1000 the span is 2000: -32768 gives -1000, 0 gives 0 and 32767
// gives 1000. The sums are 64-bit because 65535 times a wide span overflows a LONG. It needs min <
// max, which SetProperty enforces.
LONG InrScaleAxis(LONG value, LONG min, LONG max) {
    const LONGLONG span = static_cast<LONGLONG>(max) - min;
    const LONGLONG step = (static_cast<LONGLONG>(value) + 32768) * span;
    return static_cast<LONG>(min + (step * 2 + 65535) / (2 * 65535));
}

// Hundredths of a degree clockwise from up; -1 centred.
DWORD InrHatAngle(LONG bits) {
    switch (bits) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        // The centred hat lands here, as does any combination that is not one of the eight
        // directions, such as left with right.
        default:
            return 0xFFFFFFFFu;
    }
}

// axis must be below AXES. Axis 5 gives 20 (DIJOFS_RZ), axis 6 gives 24 and axis 7 gives 28, the
// two sliders.
DWORD InrAxisOffset(DWORD axis) {
    return axis < 6 ? axis * 4 : DIJOFS_SLIDER(axis - 6);
}

// The axis of an offset, or AXES for none.
DWORD InrAxisAt(DWORD offset) {
    for (DWORD axis = 0; axis < AXES; ++axis) {
        if (InrAxisOffset(axis) == offset) return axis;
    }
    return AXES;
}

// Supplies the reference counting for the interface T. The count starts at 1, so whoever calls new
// owns the first reference and must Release it. The interfaces' own destructors are not virtual;
// the virtual one here is what makes "delete this" run the derived class's destructor.
template <class T>
class CRefCounted : public T {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~CRefCounted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class CDevice;

// One constant force, played either through the device's rumble motors or through an SDL haptic
// effect. It holds a reference on the device but only borrows the haptic handle, which the device
// owns and closes.
class CEffect final : public CRefCounted<IDirectInputEffect> {
public:
    CEffect(CDevice* device, SDL_Haptic* haptic);
    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT Unload() override;

private:
    ~CEffect() override;
    HRESULT InrPlay();

    CDevice* m_device;
    SDL_Haptic* m_haptic;  // null: the device's rumble motors
    // SDL's id of the uploaded effect, or -1 while none exists; InrPlay creates it on first use.
    int m_hapticEffect = -1;
    LONG m_force[2] = {};  // x and y direction
    LONG m_magnitude = 0;
    DWORD m_gain = DI_FFNOMINALMAX;
    // Set by DIEP_START and cleared by Stop. While set, every successful SetParameters also sends
    // the new force to the device.
    bool m_playing = false;
};

// An opened pad. It takes over the joystick handle and one StartPads hold from CreateDevice, and
// its destructor gives both back. Format, buffer size and ranges can change only while it is not
// acquired, so they stay fixed for the life of a recording.
class CDevice final : public CRefCounted<IDirectInputDevice8W> {
public:
    CDevice(SDL_Joystick* joystick, int index)
        : m_joystick(joystick), m_id(SDL_JoystickInstanceID(joystick)) {
        InrFillInstance(index, &m_info);
        std::fill(std::begin(m_min), std::end(m_min), DEFAULT_MIN);
        std::fill(std::begin(m_max), std::end(m_max), DEFAULT_MAX);
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCEW* instance) override {
        // The size must match exactly because the whole structure is overwritten.
        if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEW)) return DIERR_INVALIDPARAM;
        *instance = m_info;
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (m_acquired) return DIERR_ACQUIRED;
        // With only one format in existence, checking the two sizes is enough; nothing is copied,
        // and the flag merely lets Acquire proceed.
        if (!format || format->dwSize != sizeof(DIDATAFORMAT) || format->dwDataSize != sizeof(DIJOYSTATE))
            return DIERR_INVALIDPARAM;
        m_formatSet = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
        const bool foreground = (flags & DISCL_FOREGROUND) != 0;
        // Comparing each pair with != demands exactly one flag of it: 0x5 (exclusive, foreground)
        // passes, 0x7 fails for naming both exclusive and non-exclusive, and 0x1 fails for naming
        // neither foreground nor background. The level is only checked, not stored.
        const bool valid = (flags & ~DWORD{0xF}) == 0 && exclusive != ((flags & DISCL_NONEXCLUSIVE) != 0) &&
                           foreground != ((flags & DISCL_BACKGROUND) != 0);
        if (!valid) return DIERR_INVALIDPARAM;
        if (!IsWindow(window)) return E_HANDLE;
        return DI_OK;
    }

    HRESULT SetProperty(DWORD property, const DIPROPHEADER* header) override {
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        if (m_acquired) return DIERR_ACQUIRED;
        if (property == DIPROP_BUFFERSIZE) {
            // dwSize is checked before the cast below, since it is the caller's statement that a
            // whole DIPROPDWORD follows the header.
            if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE)
                return DIERR_INVALIDPARAM;
            m_bufferSize = std::min(reinterpret_cast<const DIPROPDWORD*>(header)->dwData, MAX_BUFFER);
            return DI_OK;
        }
        if (property == DIPROP_RANGE) {
            if (header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
            const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
            // An empty or reversed range is refused here so that InrScaleAxis can count on a
            // positive span.
            if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
            DWORD first = 0, last = AXES;
            if (header->dwHow == DIPH_BYOFFSET) {
                // One axis, found by its offset: 24 selects axis 6, the first slider, while 32, a
                // point of view, matches no axis and is refused.
                first = InrAxisAt(header->dwObj);
                if (first == AXES) return DIERR_OBJECTNOTFOUND;
                last = first + 1;
            } else if (header->dwHow != DIPH_DEVICE) {
                return DIERR_INVALIDPARAM;
            }
            for (DWORD axis = first; axis < last; ++axis) {
                m_min[axis] = range->lMin;
                m_max[axis] = range->lMax;
            }
            return DI_OK;
        }
        return DIERR_UNSUPPORTED;
    }

    HRESULT Acquire() override {
        if (!m_formatSet) return DIERR_INVALIDPARAM;
        // Tested before m_acquired, so an unplugged device answers DIERR_UNPLUGGED even if it
        // still counts as acquired.
        if (!SDL_JoystickGetAttached(m_joystick)) return DIERR_UNPLUGGED;
        // Starting a second recording here would overwrite the key of the first, which could then
        // no longer be stopped.
        if (m_acquired) return S_FALSE;
        m_recording = Platform::Inr::StartRecording(m_id, m_bufferSize);
        m_acquired = true;
        return DI_OK;
    }

    // Also run by the destructor and by InrCheckReadable, so the recording ends however the
    // acquisition does. The key is cleared with it; events not yet read are out of reach
    // afterwards.
    HRESULT Unacquire() override {
        if (!m_acquired) return DI_NOEFFECT;
        Platform::Inr::StopRecording(m_recording);
        m_recording = 0;
        m_acquired = false;
        return DI_OK;
    }

    HRESULT Poll() override {
        const HRESULT hr = InrCheckReadable();
        if (FAILED(hr)) return hr;
        SDL_JoystickUpdate();
        // Checked again because the update itself may be what discovers that the pad was
        // unplugged.
        return InrCheckReadable();
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (size != sizeof(DIJOYSTATE) || !data) return DIERR_INVALIDPARAM;
        const HRESULT hr = InrCheckReadable();
        if (FAILED(hr)) return hr;
        // Starts zeroed, so axes and buttons the pad lacks read 0. The caller's buffer is written
        // only once the state is complete.
        DIJOYSTATE state{};
        LONG* axes[AXES] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                            &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
        // Holding the lock across all the reads keeps SDL from updating the pad halfway, so axes,
        // hats and buttons belong to the same moment.
        SDL_LockJoysticks();
        // SDL answers a negative count on failure. Without the max, -1 converted to DWORD would be
        // huge and the min would turn it into eight axes.
        const DWORD axisCount = std::min<DWORD>(std::max(SDL_JoystickNumAxes(m_joystick), 0), AXES);
        for (DWORD axis = 0; axis < axisCount; ++axis)
            *axes[axis] = InrScaleAxis(SDL_JoystickGetAxis(m_joystick, static_cast<int>(axis)), m_min[axis],
                                       m_max[axis]);
        const int hatCount = SDL_JoystickNumHats(m_joystick);
        for (DWORD hat = 0; hat < HATS; ++hat) {
            state.rgdwPOV[hat] = static_cast<int>(hat) < hatCount
                                     ? InrHatAngle(SDL_JoystickGetHat(m_joystick, static_cast<int>(hat)))
                                     : 0xFFFFFFFFu;
        }
        const DWORD buttonCount = std::min<DWORD>(std::max(SDL_JoystickNumButtons(m_joystick), 0), BUTTONS);
        for (DWORD button = 0; button < buttonCount; ++button)
            state.rgbButtons[button] = SDL_JoystickGetButton(m_joystick, static_cast<int>(button)) ? 0x80 : 0;
        SDL_UnlockJoysticks();
        std::memcpy(data, &state, sizeof(state));
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* count, DWORD flags) override {
        // A null data pointer is accepted only together with a count of 0.
        if (objectSize != sizeof(DIDEVICEOBJECTDATA) || !count || (!data && *count != 0) ||
            (flags & ~DIGDD_PEEK) != 0) {
            return DIERR_INVALIDPARAM;
        }
        const HRESULT hr = InrCheckReadable();
        if (FAILED(hr)) return hr;
        // No more than m_bufferSize events can be waiting, so a large *count from the caller does
        // not size the vector. With the default buffer size of 0 nothing is returned.
        DWORD taken = std::min(*count, m_bufferSize);
        std::vector<SPadEvent> events(taken);
        // taken goes in as the room available and comes back as the number of events delivered.
        const bool dropped =
            Platform::Inr::TakeRecorded(m_recording, events.data(), &taken, (flags & DIGDD_PEEK) != 0);
        for (DWORD i = 0; i < taken; ++i)
            data[i] = InrObjectData(events[i]);
        *count = taken;
        // DI_BUFFEROVERFLOW equals S_FALSE, a success code: the records are valid, and a caller
        // testing only FAILED will not notice the loss.
        return dropped ? DI_BUFFEROVERFLOW : DI_OK;
    }

    HRESULT CreateEffect(REFGUID effectGuid, const DIEFFECT* effect, IDirectInputEffect** out,
                         IUnknown* outer) override {
        if (!out || outer) return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (!(effectGuid == GUID_ConstantForce)) return DIERR_DEVICENOTREG;
        SDL_Haptic* haptic = nullptr;
        // Rumble is preferred; haptic then stays null, which is how CEffect knows to use the
        // motors. The haptic interface is opened only for pads without rumble.
        if (!SDL_JoystickHasRumble(m_joystick)) {
            haptic = InrConstantForceHaptic();
            if (!haptic) return DIERR_UNSUPPORTED;
        }
        CEffect* created = new CEffect(this, haptic);
        if (effect) {
            const HRESULT hr =
                created->SetParameters(effect, DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_GAIN);
            if (FAILED(hr)) {
                // Drops the only reference, which destroys the effect and with it its hold on this
                // device; *out stays null.
                created->Release();
                return hr;
            }
        }
        *out = created;
        return DI_OK;
    }

    SDL_Joystick* Joystick() const { return m_joystick; }
    Platform::Inr::CRumble& Rumble() { return m_rumble; }

private:
    // Order matters: the recording ends and the haptic handle closes before the joystick they
    // belong to, and the hold on the pad backend goes last. No effect can still be using the
    // handles, as each one holds a reference on the device.
    ~CDevice() override {
        Unacquire();
        if (m_haptic) SDL_HapticClose(m_haptic);
        SDL_JoystickClose(m_joystick);
        Platform::Inr::StopPads();
    }

    // An unplugged device loses its acquisition, as a device taken by another program would.
    HRESULT InrCheckReadable() {
        if (!m_acquired) return DIERR_NOTACQUIRED;
        if (SDL_JoystickGetAttached(m_joystick)) return DI_OK;
        Unacquire();
        return DIERR_INPUTLOST;
    }

    // Turns a raw event into a DirectInput record at read time. Button 3 gets offset 51 and hat 1
    // gets offset 36. Axis values use the ranges set before Acquire; a negative one is stored as
    // its DWORD bit pattern and must be cast back to LONG by the reader.
    DIDEVICEOBJECTDATA InrObjectData(const SPadEvent& event) const {
        DIDEVICEOBJECTDATA out{};
        out.dwTimeStamp = event.time;
        out.dwSequence = event.sequence;
        switch (event.kind) {
            case Platform::Inr::PAD_EVENT_AXIS:
                out.dwOfs = InrAxisOffset(event.index);
                out.dwData =
                    static_cast<DWORD>(InrScaleAxis(event.value, m_min[event.index], m_max[event.index]));
                break;
            case Platform::Inr::PAD_EVENT_HAT:
                out.dwOfs = DIJOFS_POV(event.index);
                out.dwData = InrHatAngle(event.value);
                break;
            case Platform::Inr::PAD_EVENT_BUTTON:
                out.dwOfs = DIJOFS_BUTTON(event.index);
                out.dwData = event.value ? 0x80 : 0;
                break;
        }
        return out;
    }

    // Opens the haptic interface on first need and keeps it for all later effects of this device.
    // One without constant-force support is closed again, leaving null, so a later call tries
    // afresh.
    SDL_Haptic* InrConstantForceHaptic() {
        if (!m_haptic && SDL_JoystickIsHaptic(m_joystick) == SDL_TRUE) {
            m_haptic = SDL_HapticOpenFromJoystick(m_joystick);
            if (m_haptic && !(SDL_HapticQuery(m_haptic) & SDL_HAPTIC_CONSTANT)) {
                SDL_HapticClose(m_haptic);
                m_haptic = nullptr;
            }
        }
        return m_haptic;
    }

    SDL_Joystick* m_joystick;
    SDL_JoystickID m_id;
    DIDEVICEINSTANCEW m_info;
    bool m_formatSet = false;
    bool m_acquired = false;
    DWORD m_recording = 0;  // this reader's key while acquired
    DWORD m_bufferSize = 0;
    LONG m_min[AXES];
    LONG m_max[AXES];
    SDL_Haptic* m_haptic = nullptr;
    Platform::Inr::CRumble m_rumble;
};

CEffect::CEffect(CDevice* device, SDL_Haptic* haptic) : m_device(device), m_haptic(haptic) {
    m_device->AddRef();
}

// Unload must come first: the Release may destroy the device, closing the haptic and joystick
// handles that Unload still uses.
CEffect::~CEffect() {
    Unload();
    m_device->Release();
}

HRESULT CEffect::SetParameters(const DIEFFECT* effect, DWORD flags) {
    if (!effect || effect->dwSize != sizeof(DIEFFECT) || effect->lpEnvelope) return DIERR_INVALIDPARAM;
    // New values are gathered in locals and stored only after every check has passed, so a refused
    // call leaves the effect as it was.
    LONG force[2] = {m_force[0], m_force[1]};
    if (flags & DIEP_DIRECTION) {
        if (!(effect->dwFlags & DIEFF_CARTESIAN) || !(effect->dwFlags & DIEFF_OBJECTOFFSETS))
            return DIERR_UNSUPPORTED;
        if (effect->cAxes < 1 || effect->cAxes > 2 || !effect->rgdwAxes || !effect->rglDirection)
            return DIERR_INVALIDPARAM;
        // A direction replaces both parts, so an axis the caller does not name becomes 0: one
        // axis, DIJOFS_Y, with direction 1 gives (0, 1).
        force[0] = force[1] = 0;
        for (DWORD i = 0; i < effect->cAxes; ++i) {
            const DWORD axis = effect->rgdwAxes[i];
            if (axis != DIJOFS_X && axis != DIJOFS_Y) return DIERR_INVALIDPARAM;
            force[axis == DIJOFS_X ? 0 : 1] = effect->rglDirection[i];
        }
    }
    LONG magnitude = m_magnitude;
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        if (effect->cbTypeSpecificParams != sizeof(DICONSTANTFORCE) || !effect->lpvTypeSpecificParams)
            return DIERR_INVALIDPARAM;
        magnitude = static_cast<const DICONSTANTFORCE*>(effect->lpvTypeSpecificParams)->lMagnitude;
        magnitude = std::clamp(magnitude, -DI_FFNOMINALMAX, DI_FFNOMINALMAX);
    }
    m_force[0] = force[0];
    m_force[1] = force[1];
    m_magnitude = magnitude;
    if (flags & DIEP_GAIN) m_gain = std::min<DWORD>(effect->dwGain, DI_FFNOMINALMAX);
    if (flags & DIEP_START) m_playing = true;
    // A playing effect is sent again at once, even without DIEP_START. A stopped one only
    // remembers the values for its next start.
    return m_playing ? InrPlay() : DI_OK;
}

// Direction, magnitude and gain are kept, so a later SetParameters with just DIEP_START plays the
// same force again.
HRESULT CEffect::Stop() {
    m_playing = false;
    if (m_haptic) {
        if (m_hapticEffect >= 0) SDL_HapticStopEffect(m_haptic, m_hapticEffect);
        return DI_OK;
    }
    return m_device->Rumble().Send(m_device->Joystick(), 0, 0) == 0 ? DI_OK : DIERR_INPUTLOST;
}

HRESULT CEffect::Unload() {
    const HRESULT hr = Stop();
    if (m_haptic && m_hapticEffect >= 0) SDL_HapticDestroyEffect(m_haptic, m_hapticEffect);
    // Back to -1 so that the next start uploads a new effect instead of updating a destroyed one.
    m_hapticEffect = -1;
    return hr;
}

// The force is the magnitude along the direction; its parts along X and Y drive the device.
HRESULT CEffect::InrPlay() {
    // Only the ratio of the two direction values counts, not their size. Magnitude 10000 at gain
    // 5000 scales to 5000; along (3, 4), of length 5, that gives x = 3000 and y = 4000. A (0, 0)
    // direction has no length to divide by and yields no force.
    const double length = std::hypot(static_cast<double>(m_force[0]), static_cast<double>(m_force[1]));
    const double scaled = static_cast<double>(m_magnitude) * m_gain / DI_FFNOMINALMAX;
    const double x = length > 0 ? scaled * m_force[0] / length : 0.0;
    const double y = length > 0 ? scaled * m_force[1] / length : 0.0;
    if (!m_haptic) {
        // Motors have no direction, so the sign is dropped and 0..10000 becomes 0..65535: 3000
        // gives 19660 and 4000 gives 26214.
        const auto speed = [](double part) {
            return static_cast<WORD>(std::min(std::fabs(part), double{DI_FFNOMINALMAX}) * 65535 /
                                     DI_FFNOMINALMAX);
        };
        // Y goes first, to the low-frequency motor, and X second, to the high-frequency one.
        return m_device->Rumble().Send(m_device->Joystick(), speed(y), speed(x)) == 0 ? DI_OK
                                                                                      : DIERR_INPUTLOST;
    }
    SDL_HapticEffect haptic{};
    haptic.type = SDL_HAPTIC_CONSTANT;
    haptic.constant.direction.type = SDL_HAPTIC_CARTESIAN;
    haptic.constant.direction.dir[0] = m_force[0];
    haptic.constant.direction.dir[1] = m_force[1];
    // The effect runs until Stop; dwDuration is not read.
    haptic.constant.length = SDL_HAPTIC_INFINITY;
    // 10000 becomes 32767, the top of SDL's signed 16-bit level, so a force of 5000 gives 16383.
    haptic.constant.level = static_cast<Sint16>(std::hypot(x, y) * 32767 / DI_FFNOMINALMAX);
    // Uploaded once, then updated in place. If the upload fails the id stays negative and the next
    // play tries again.
    if (m_hapticEffect < 0) {
        m_hapticEffect = SDL_HapticNewEffect(m_haptic, &haptic);
        if (m_hapticEffect < 0) return DIERR_INPUTLOST;
    } else if (SDL_HapticUpdateEffect(m_haptic, m_hapticEffect, &haptic) != 0) {
        return DIERR_INPUTLOST;
    }
    return SDL_HapticRunEffect(m_haptic, m_hapticEffect, 1) == 0 ? DI_OK : DIERR_INPUTLOST;
}

class CDirectInput final : public CRefCounted<IDirectInput8W> {
public:
    // A failed start is remembered, not reported: the object then lists no devices, refuses to
    // create any, and does not call StopPads.
    CDirectInput() : m_started(Platform::Inr::StartPads()) {}

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKW callback, void* context,
                        DWORD flags) override {
        if (!callback || (flags & ~DIEDFL_ATTACHEDONLY) != 0) return DIERR_INVALIDPARAM;
        if (!m_started || (deviceClass != DI8DEVCLASS_ALL && deviceClass != DI8DEVCLASS_GAMECTRL))
            return DI_OK;
        // Taken first: the callback may open devices, which must not shift what is listed.
        std::vector<DIDEVICEINSTANCEW> devices;
        // The lock keeps list positions steady while they are walked. It is released before the
        // callbacks, which run the caller's code.
        SDL_LockJoysticks();
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (!Platform::Inr::PadVisible(index)) continue;
            InrFillInstance(index, &devices.emplace_back());
        }
        SDL_UnlockJoysticks();
        for (const DIDEVICEINSTANCEW& device : devices) {
            // The record lives in the local vector, so a callback that wants to keep it must copy
            // it.
            if (callback(&device, context) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8W** out, IUnknown* outer) override {
        if (!out || outer) return DIERR_INVALIDPARAM;
        *out = nullptr;
        SDL_JoystickID id = -1;
        if (!m_started || !InrInstanceId(instance, &id)) return DIERR_DEVICENOTREG;
        // The device's own hold on SDL, taken outside SDL's joystick lock as everywhere.
        if (!Platform::Inr::StartPads()) return DIERR_DEVICENOTREG;
        SDL_LockJoysticks();
        SDL_Joystick* joystick = nullptr;
        int found = -1;
        for (int index = 0; index < SDL_NumJoysticks() && found < 0; ++index) {
            // Searched by instance id because the position may have changed since the device was
            // listed.
            if (SDL_JoystickGetDeviceInstanceID(index) == id && Platform::Inr::PadVisible(index))
                found = index;
        }
        if (found >= 0) joystick = SDL_JoystickOpen(found);
        // Constructed under the lock because the constructor still uses the list position. From
        // here the device owns both the joystick and the StartPads hold.
        if (joystick) *out = new CDevice(joystick, found);
        SDL_UnlockJoysticks();
        if (joystick) return DI_OK;
        // No device took over the hold, so it is given back here, again after the lock is
        // released.
        Platform::Inr::StopPads();
        return DIERR_DEVICENOTREG;
    }

private:
    ~CDirectInput() override {
        if (m_started) Platform::Inr::StopPads();
    }

    bool m_started;
};

}  // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, IDirectInput8W** out, IUnknown* outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || outer) return DIERR_INVALIDPARAM;
    *out = new CDirectInput;
    return DI_OK;
}
