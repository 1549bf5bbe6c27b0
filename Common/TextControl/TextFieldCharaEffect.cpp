/*
 * Animates single characters by changing the offset or scale of their transform. An effect object
 * holds the settings and CreateUnit makes a separate unit from them, so each unit runs on its own
 * clock. Update advances a unit by the elapsed time and works out its present values; Apply then
 * merges those into a transform. CreateTextCharaEffect maps a kind number to a ready-made effect.
 */
#include "Common/TextControl/TextFieldCharaEffect.h"

#include <algorithm>
#include <new>

#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace {

constexpr DWORD kVibrationPeriod = 30;
constexpr DWORD kPumpDuration = 100;

// A value from -amplitude to amplitude.
INT RandomWithin(INT amplitude) {
    if (amplitude == 0) return 0;
    // The span is computed in 64 bits because doubling a large INT would overflow. An amplitude of
    // 2 gives a span of 5, remainders 0 to 4 and results -2 to 2.
    const long long span = 2LL * amplitude + 1;
    return static_cast<INT>(Platform::rand() % span - amplitude);
}

}  // namespace

// The base unit does nothing and succeeds in all four calls, so a derived unit overrides only the
// steps it needs.
HRESULT CTextFieldCharaEffectUnit::Apply(STextCharTransform*) {
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit::Update(DWORD) {
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit::Reset() {
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit::Start() {
    return S_OK;
}

CTextFieldCharaEffectUnit_Vibration::CTextFieldCharaEffectUnit_Vibration(INT amplitudeX, INT amplitudeY,
                                                                         DWORD period)
    : m_AmplitudeX(amplitudeX), m_AmplitudeY(amplitudeY), m_Period(period) {
    NewTarget();
}

void CTextFieldCharaEffectUnit_Vibration::NewTarget() {
    // The old target becomes the new starting point, so the movement carries on from there without
    // a jump.
    m_PreviousX = m_TargetX;
    m_PreviousY = m_TargetY;
    m_TargetX = RandomWithin(m_AmplitudeX);
    m_TargetY = RandomWithin(m_AmplitudeY);
}

HRESULT CTextFieldCharaEffectUnit_Vibration::Update(DWORD elapsed) {
    m_Elapsed += elapsed;
    if (m_Elapsed >= m_Period) {
        // Time past the period is dropped: 50 elapsed with a period of 30 picks one new target and
        // starts it at 0, not at 20.
        m_Elapsed = 0;
        NewTarget();
    }
    // A period of 0 would divide by zero; t stays 0 instead, and each update picks a new target
    // and shows the previous one.
    const float t = m_Period ? static_cast<float>(m_Elapsed) / static_cast<float>(m_Period) : 0.0f;
    // Moves in a straight line, with the step cut toward zero: from -2 to 3 at 15 of 30, 5 * 0.5 =
    // 2.5 becomes 2 and the offset is 0.
    m_OffsetX = m_PreviousX + static_cast<INT>(static_cast<float>(m_TargetX - m_PreviousX) * t);
    m_OffsetY = m_PreviousY + static_cast<INT>(static_cast<float>(m_TargetY - m_PreviousY) * t);
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit_Vibration::Apply(STextCharTransform* transform) {
    if (!transform) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Added, not assigned, so an offset already in the transform is kept.
    transform->dx += m_OffsetX;
    transform->dy += m_OffsetY;
    return S_OK;
}

CTextFieldCharaEffectUnit_Pump::CTextFieldCharaEffectUnit_Pump(float startScaleX, float startScaleY,
                                                               DWORD duration)
    : m_StartScaleX(startScaleX),
      m_StartScaleY(startScaleY),
      m_Duration(duration),
      m_ScaleX(startScaleX),
      m_ScaleY(startScaleY) {}

HRESULT CTextFieldCharaEffectUnit_Pump::Update(DWORD elapsed) {
    // Time does not count while the unit waits. Apply ends the wait through Start, so the starting
    // scale is applied once before it begins to shrink.
    if (m_Waiting) return S_OK;
    // Only the time still left is added, so m_Elapsed stops exactly at the duration and cannot
    // wrap around on a long step.
    m_Elapsed = m_Elapsed + std::min(elapsed, m_Duration - m_Elapsed);
    // f falls from 1 to 0 and the scale follows it to 1: a start of 1.6 at 25 of 100 gives f =
    // 0.75 and 0.6 * 0.75 + 1 = 1.45. A duration of 0 gives the final scale at once.
    const float f = m_Duration ? 1.0f - static_cast<float>(m_Elapsed) / static_cast<float>(m_Duration) : 0.0f;
    m_ScaleX = (m_StartScaleX - 1.0f) * f + 1.0f;
    m_ScaleY = (m_StartScaleY - 1.0f) * f + 1.0f;
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit_Pump::Apply(STextCharTransform* transform) {
    if (!transform) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    transform->scaleX *= m_ScaleX;
    transform->scaleY *= m_ScaleY;
    return Start();
}

// Puts the unit at the end of its run, not the beginning: the scale is 1 and later updates leave
// it there.
HRESULT CTextFieldCharaEffectUnit_Pump::Reset() {
    m_Elapsed = m_Duration;
    m_ScaleX = m_ScaleY = 1.0f;
    m_Waiting = false;
    return S_OK;
}

HRESULT CTextFieldCharaEffectUnit_Pump::Start() {
    m_Waiting = false;
    return S_OK;
}

// Allocation does not throw, here or in the overrides, so the caller has to test the result for
// null.
std::unique_ptr<CTextFieldCharaEffectUnit> CTextFieldCharaEffect::CreateUnit() const {
    return std::unique_ptr<CTextFieldCharaEffectUnit>(new (std::nothrow) CTextFieldCharaEffectUnit);
}

std::unique_ptr<CTextFieldCharaEffectUnit> CTextFieldCharaEffect_Vibration::CreateUnit() const {
    return std::unique_ptr<CTextFieldCharaEffectUnit>(
        new (std::nothrow) CTextFieldCharaEffectUnit_Vibration(m_AmplitudeX, m_AmplitudeY, m_Period));
}

std::unique_ptr<CTextFieldCharaEffectUnit> CTextFieldCharaEffect_Pump::CreateUnit() const {
    return std::unique_ptr<CTextFieldCharaEffectUnit>(
        new (std::nothrow) CTextFieldCharaEffectUnit_Pump(m_StartScaleX, m_StartScaleY, m_Duration));
}

// Kinds 1 to 3 vibrate with the kind itself as the amplitude on both axes, so kind 2 moves within
// -2 to 2; kinds 4 to 6 pump from a growing start scale. Another kind, or a failed allocation,
// yields an empty pointer.
std::unique_ptr<CTextFieldCharaEffect> CreateTextCharaEffect(DWORD kind) {
    CTextFieldCharaEffect* effect = nullptr;
    switch (kind) {
        case 1:
        case 2:
        case 3:
            effect = new (std::nothrow) CTextFieldCharaEffect_Vibration(
                static_cast<INT>(kind), static_cast<INT>(kind), kVibrationPeriod);
            break;
        case 4:
            effect = new (std::nothrow) CTextFieldCharaEffect_Pump(1.3f, 1.3f, kPumpDuration);
            break;
        case 5:
            effect = new (std::nothrow) CTextFieldCharaEffect_Pump(1.6f, 1.6f, kPumpDuration);
            break;
        case 6:
            effect = new (std::nothrow) CTextFieldCharaEffect_Pump(2.0f, 2.0f, kPumpDuration);
            break;
        default:
            Log(SRC_LOC, LOG_ERROR, u"error : effect kind %u", kind);
            break;
    }
    return std::unique_ptr<CTextFieldCharaEffect>(effect);
}
