/*
 * Mixes the vibration requests of several owners into one strength per motor and sends the result
 * to a single pad. Owners set and stop their own requests; Update ages them, takes the maximum for
 * each motor and scales it. A request and its manager point at each other, so Register, Unregister
 * and both destructors keep the manager's set and the request's m_Manager in step. Attaching a pad
 * or enabling output runs Update with 0 ms, which sends without using up time.
 */
#include "Lib/user/PadVibration.h"

#include <algorithm>
#include <new>

#include "Lib/app/Log.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"

namespace {

constexpr HRESULT E_NOT_REGISTERED = MakeHr(0x80070490);

// A strength times a scale, cut to what the receiver takes (a float beyond it must not be
// converted).
LONG InrScaled(double value, double limit) {
    return static_cast<LONG>(std::clamp(value, 0.0, limit));
}

}  // namespace

// Without this the manager's set would keep a pointer to a destroyed request and the next Update
// would follow it.
CPadVibration::~CPadVibration() {
    Detach();
}

HRESULT CPadVibration::SetMotor(DWORD motor, DWORD strength, LONG duration) {
    if (motor >= PAD_MOTORS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_Duration[motor] = duration;
    // Only the low 16 bits are kept, so 0x10000 becomes 0.
    m_Strength[motor] = duration != 0 ? static_cast<WORD>(strength) : 0;
    return S_OK;
}

void CPadVibration::Stop() {
    for (DWORD motor = 0; motor < PAD_MOTORS; ++motor) {
        m_Duration[motor] = 0;
        m_Strength[motor] = 0;
    }
}

void CPadVibration::Tick(DWORD elapsedMs) {
    // The cap keeps the step positive as a LONG; 0xFFFFFFFF would otherwise turn into -1 and
    // lengthen the time.
    const LONG step = static_cast<LONG>(std::min(elapsedMs, PAD_VIBRATION_MAX_STEP));
    for (DWORD motor = 0; motor < PAD_MOTORS; ++motor) {
        // Skips stopped motors (0) and those running until stopped (negative), whose strength
        // stays.
        if (m_Duration[motor] <= 0) continue;
        m_Duration[motor] -= step;
        if (m_Duration[motor] <= 0) {
            m_Duration[motor] = 0;
            m_Strength[motor] = 0;
        }
    }
}

HRESULT CPadVibration::Detach() {
    if (!m_Manager) return S_FALSE;
    m_Manager->Unregister(this);
    return S_OK;
}

CPadVibManager::~CPadVibManager() {
    StopAll();
    // Requests may outlive the manager; clearing their m_Manager makes their later Detach answer
    // S_FALSE instead of calling into it.
    UnregisterAll();
    m_Joystick = nullptr;
    m_XInput = nullptr;
}

HRESULT CPadVibManager::Register(CPadVibration* vibration) {
    if (!vibration) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (vibration->m_Manager && vibration->m_Manager != this)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (vibration->m_Manager == this) return E_FAIL;
    try {
        m_Requests.insert(vibration);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory");
    }
    // Set only after the insert succeeded, so a request that points here is also in the set.
    vibration->m_Manager = this;
    return S_OK;
}

HRESULT CPadVibManager::Unregister(CPadVibration* vibration) {
    if (!vibration) return S_FALSE;
    // The request's m_Manager is left alone when it is not in this set, since it may belong to
    // another manager.
    if (m_Requests.erase(vibration) == 0) return LogHr(E_NOT_REGISTERED, SRC_LOC, LOG_ERROR, u"error");
    vibration->m_Manager = nullptr;
    return S_OK;
}

void CPadVibManager::UnregisterAll() {
    for (CPadVibration* vibration : m_Requests)
        vibration->m_Manager = nullptr;
    m_Requests.clear();
}

void CPadVibManager::StopAll() {
    for (CPadVibration* vibration : m_Requests)
        vibration->Stop();
}

bool CPadVibManager::IsRegistered(const CPadVibration* vibration) const {
    return m_Requests.count(const_cast<CPadVibration*>(vibration)) != 0;
}

// A pad that stops being the target would otherwise keep its last strengths.
void CPadVibManager::InrSilenceTarget() {
    // The XInput pad goes first, in the same order as in Update. The requests are not touched.
    if (m_XInput) {
        XINPUT_VIBRATION off{0, 0};
        UxiSetState(m_XInput->GetUserIndex(), &off);
    } else if (m_Joystick) {
        m_Joystick->StopEffect();
    }
}

HRESULT CPadVibManager::AttachJoystick(CJoyStick* stick) {
    InrAttach(stick, nullptr);
    return S_OK;
}

HRESULT CPadVibManager::AttachXInput(C360Controller* controller) {
    InrAttach(nullptr, controller);
    return S_OK;
}

void CPadVibManager::InrAttach(CJoyStick* stick, C360Controller* controller) {
    // Stopping the requests first means the Update below sends zeros to the new target instead of
    // the old one's vibration. Silencing must come before the pointers change, or the old pad
    // could no longer be reached.
    StopAll();
    if (m_Joystick != stick || m_XInput != controller) InrSilenceTarget();
    m_Joystick = stick;
    m_XInput = controller;
    Update(0, m_XInputScale, m_HighScale, m_LowScale);
}

void CPadVibManager::SetEnabled(bool on) {
    m_Enabled = on ? 1 : 0;
    if (on) {
        Update(0, m_XInputScale, m_HighScale, m_LowScale);
    } else {
        // The requests stay, and Update goes on counting them down while disabled, so switching on
        // again sends only what has not run out.
        InrSilenceTarget();
    }
}

// Requests are not added up: with 20000 and 50000 on one motor the strongest is 50000, which a
// scale of 0.5 turns into 25000.
void CPadVibManager::Update(DWORD elapsedMs, float xinputScale, float highScale, float lowScale) {
    WORD strongest[PAD_MOTORS] = {};
    for (CPadVibration* vibration : m_Requests) {
        vibration->Tick(elapsedMs);
        for (DWORD motor = 0; motor < PAD_MOTORS; ++motor)
            strongest[motor] = std::max(strongest[motor], vibration->GetStrength(motor));
    }
    if (m_Enabled) {
        if (m_XInput) {
            XINPUT_VIBRATION vibration{
                static_cast<WORD>(InrScaled(strongest[0] * double{xinputScale}, 65535)),
                static_cast<WORD>(InrScaled(strongest[1] * double{xinputScale}, 65535))};
            UxiSetState(m_XInput->GetUserIndex(), &vibration);
        } else if (m_Joystick) {
            const double toEffect = double{JOYSTICK_STRENGTH_MAX} / 65535;
            // The stick takes the high-frequency motor first, so the indexes run the other way
            // round than for XInput. The factor toEffect maps 65535 to JOYSTICK_STRENGTH_MAX.
            m_Joystick->SetVibration(
                InrScaled(strongest[1] * double{highScale} * toEffect, JOYSTICK_STRENGTH_MAX),
                InrScaled(strongest[0] * double{lowScale} * toEffect, JOYSTICK_STRENGTH_MAX));
            m_Joystick->ApplyVibration();
        }
    }
    // Stored even while disabled, because SetEnabled and InrAttach send with the last scales.
    m_XInputScale = xinputScale;
    m_HighScale = highScale;
    m_LowScale = lowScale;
}
