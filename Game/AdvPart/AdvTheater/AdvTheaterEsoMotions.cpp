/*
 * Moves theater actors and their camera over time. Each Setup stores the actor and takes its
 * current state as the starting point; the actor's Update then passes in the elapsed milliseconds,
 * and the motion computes absolute values from its stored start and writes them through the
 * actor's setters. The linear motions share one timer and differ in how they read and apply a
 * vector, while the walk, the swings and the camera move keep timers of their own. Setup has to
 * succeed before the first Update, and both need an actor.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotions.h"

#include <algorithm>
#include <cmath>

#include "Game/AdvPart/AdvTheater/AdvTheaterEso.h"
#include "Lib/app/Curve.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace AdvPart {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kDegree = 3.14159265358979323846f / 180.0f;
constexpr HRESULT kNoPresets = MakeHr(0x80070103);
constexpr HRESULT kNoPreset = MakeHr(0x80070490);

// The duration must not be 0; callers return early or skip the call in that case. 250 of 1000 ms
// gives 0.25.
float Fraction(DWORD elapsed, DWORD duration) {
    return static_cast<float>(elapsed) / static_cast<float>(duration);
}

// start + (end - start) x f, per component.
D3DXVECTOR3 Lerp(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float f) {
    return D3DXVECTOR3(start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f,
                       start.z + (end.z - start.z) * f);
}

}  // namespace

// D3DX takes yaw, pitch and roll in radians, hence the order y, x, z and the conversion from
// degrees.
D3DXMATRIX* TheaterRotationMatrix(D3DXMATRIX* out, float x, float y, float z) {
    return D3DXMatrixRotationYawPitchRoll(out, y * kDegree, x * kDegree, z * kDegree);
}

// The actor is null before Setup and again once the actor has let the motion go.
HRESULT CAdvTheaterEsoMotionBase::InrNeedActor(const SSrcLoc* location) const {
    if (m_pActor) return S_OK;
    return LogHr(E_INVALIDARG, location, LOG_ERROR, u"theater : motion without an actor");
}

// Linear motions ---------------------------------------------------------------------------------

HRESULT CAdvTheaterEsoLinearMotion::InrSetup(CAdvTheaterEso* actor, const D3DXVECTOR3& target, DWORD duration) {
    m_pActor = actor;
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    // Read goes through m_pActor, so the actor has to be stored and checked before this.
    hr = Read(&m_Start);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : motion start : hr=0x%08x",
                                 actor->GetId(), hr);
    m_Target = target;
    m_Elapsed = 0;
    m_Duration = duration;
    // With a duration of 0 the motion already counts as finished, so Update does nothing more and
    // the actor deletes it on its next update.
    if (duration == 0) Apply(m_Target);
    return S_OK;
}

HRESULT CAdvTheaterEsoLinearMotion::Update(DWORD elapsedMs) {
    const HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr) || m_Duration == 0) return hr;
    // Compares with the time left instead of adding first, so the sum cannot wrap. m_Elapsed stays
    // at or below m_Duration, which keeps the subtraction valid: at 900 of 1000 ms, a step of 150
    // exceeds the 100 left and gives 1000.
    m_Elapsed = elapsedMs >= m_Duration - m_Elapsed ? m_Duration : m_Elapsed + elapsedMs;
    const float f = Fraction(m_Elapsed, m_Duration);
    // Apply returns nothing, so a setter that fails is logged by the actor while the motion's time
    // runs on.
    Apply(Lerp(m_Start, m_Target, f));
    return S_OK;
}

HRESULT CAdvTheaterEsoLinearMotion::Finish() {
    if (!IsRunning()) return S_OK;
    m_Elapsed = m_Duration;
    // With the elapsed time at its end, an update of 0 ms applies the target itself.
    const HRESULT hr = Update(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : motion not finished : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_Opacity::Setup(CAdvTheaterEso* actor, INT target, DWORD duration) {
    const float clamped = static_cast<float>(std::clamp(target, 0, 255));
    return InrSetup(actor, D3DXVECTOR3(clamped, 0, 0), duration);
}

// Cannot fail: without a root GetOpacity gives 0, and the fade then starts from 0.
HRESULT CAdvTheaterEsoMotion_Opacity::Read(D3DXVECTOR3* value) const {
    *value = D3DXVECTOR3(m_pActor->GetOpacity(), 0, 0);
    return S_OK;
}

void CAdvTheaterEsoMotion_Opacity::Apply(const D3DXVECTOR3& value) {
    m_pActor->SetOpacity(value.x);
}

HRESULT CAdvTheaterEsoMotion_Transration::Setup(CAdvTheaterEso* actor, float x, float y, float z, DWORD duration) {
    return InrSetup(actor, D3DXVECTOR3(x, y, z), duration);
}

HRESULT CAdvTheaterEsoMotion_Transration::Read(D3DXVECTOR3* value) const {
    return m_pActor->GetPosition(&value->x, &value->y, &value->z);
}

void CAdvTheaterEsoMotion_Transration::Apply(const D3DXVECTOR3& value) {
    m_pActor->SetPosition(value.x, value.y, value.z);
}

HRESULT CAdvTheaterEsoMotion_Scaling::Setup(CAdvTheaterEso* actor, float sx, float sy, DWORD duration) {
    // The z scale moves from its current value to 1 along with the other two.
    return InrSetup(actor, D3DXVECTOR3(sx, sy, 1.0f), duration);
}

HRESULT CAdvTheaterEsoMotion_Scaling::Read(D3DXVECTOR3* value) const {
    return m_pActor->GetScale(&value->x, &value->y, &value->z);
}

void CAdvTheaterEsoMotion_Scaling::Apply(const D3DXVECTOR3& value) {
    m_pActor->SetScale(value.x, value.y, value.z);
}

// Angles are interpolated as plain numbers, not along the shorter way round: from 350 to 10 the
// halfway value is 180.
HRESULT CAdvTheaterEsoMotion_Rotation::Setup(CAdvTheaterEso* actor, float rx, float ry, float rz, DWORD duration) {
    return InrSetup(actor, D3DXVECTOR3(rx, ry, rz), duration);
}

HRESULT CAdvTheaterEsoMotion_Rotation::Read(D3DXVECTOR3* value) const {
    return m_pActor->GetRotation(&value->x, &value->y, &value->z);
}

void CAdvTheaterEsoMotion_Rotation::Apply(const D3DXVECTOR3& value) {
    m_pActor->SetRotation(value.x, value.y, value.z);
}

// Walking ----------------------------------------------------------------------------------------

HRESULT CAdvTheaterEsoMotion_Walking::Setup(CAdvTheaterEso* actor, float bobHeight, DWORD stepPeriod, float x,
                                            float y, float z, DWORD duration) {
    m_pActor = actor;
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    D3DXVECTOR3 turn;
    hr = actor->GetPosition(&m_Start.x, &m_Start.y, &m_Start.z);
    if (SUCCEEDED(hr)) hr = actor->GetRotation(&turn.x, &turn.y, &turn.z);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : walk start : hr=0x%08x", actor->GetId(), hr);
    D3DXMATRIX rotation;
    TheaterRotationMatrix(&rotation, turn.x, turn.y, turn.z);
    const D3DXVECTOR3 up(0, bobHeight, 0);
    // Turns the bob vector into the actor's up direction: a height of 10 with a z rotation of 90
    // degrees becomes about (-10, 0, 0). A later turn of the actor does not change it.
    D3DXVec3TransformCoord(&m_Bob, &up, &rotation);
    m_Target = D3DXVECTOR3(x, y, z);
    m_Elapsed = m_StepElapsed = 0;
    m_Duration = duration;
    m_StepPeriod = stepPeriod;
    m_Running = duration != 0;
    if (duration == 0) actor->SetPosition(x, y, z);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_Walking::Update(DWORD elapsedMs) {
    const HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr) || m_Duration == 0) return hr;
    bool arrived = false;
    // Once the walk has arrived the time left is 0, so this holds on each later update while the
    // last step completes.
    if (elapsedMs >= m_Duration - m_Elapsed) {
        m_Elapsed = m_Duration;
        arrived = true;
    } else {
        m_Elapsed += elapsedMs;
    }
    float bob = 0;
    if (m_StepPeriod == 0) {
        // No steps to finish: the walk ends where it arrives.
        if (arrived) m_Running = false;
    } else {
        // Stops at the largest DWORD instead of wrapping to a small value, which would hide that
        // the step has ended.
        m_StepElapsed = elapsedMs >= 0xFFFFFFFFu - m_StepElapsed ? 0xFFFFFFFFu : m_StepElapsed + elapsedMs;
        if (m_StepElapsed >= m_StepPeriod) {
            // After arrival the end of the step ends the walk, and the step time is pinned to the
            // period so the bob comes out as 0. With a duration of 1000, a period of 400 and
            // updates of 100 ms, the walk arrives 200 ms into its third step and ends at 1200.
            // Before arrival the remainder carries over into the next step.
            if (arrived) {
                m_Running = false;
                m_StepElapsed = m_StepPeriod;
            } else {
                m_StepElapsed %= m_StepPeriod;
            }
        }
        // The phase of 0.75 starts the sine at its lowest point, so the bob goes from 0 at the
        // start of a step to 1 at its middle and back to 0 at its end.
        bob = 0.5f + 0.5f * std::sin(kTwoPi * (Fraction(m_StepElapsed, m_StepPeriod) + 0.75f));
    }
    const float f = Fraction(m_Elapsed, m_Duration);
    const D3DXVECTOR3 p = Lerp(m_Start, m_Target, f);
    m_pActor->SetPosition(p.x + m_Bob.x * bob, p.y + m_Bob.y * bob, p.z + m_Bob.z * bob);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_Walking::Finish() {
    if (!IsRunning()) return S_OK;
    m_Elapsed = m_Duration;
    // The step has to be completed as well; otherwise Update(0) would reach the target but leave
    // the walk running in the middle of a step.
    m_StepElapsed = m_StepPeriod;
    const HRESULT hr = Update(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : walk not finished : hr=0x%08x", hr);
    return S_OK;
}

// Swings -----------------------------------------------------------------------------------------

HRESULT CAdvTheaterEsoMotion_Swing::Setup(CAdvTheaterEso* actor, const float amplitudes[3], const DWORD periods[3]) {
    m_pActor = actor;
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    D3DXVECTOR3 r;
    hr = actor->GetRotation(&r.x, &r.y, &r.z);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : swing start : hr=0x%08x", actor->GetId(), hr);
    // Stored in channel order z, x, y; Update maps them back when it calls SetRotation.
    const float bases[3] = {r.z, r.x, r.y};
    for (int i = 0; i < 3; ++i) m_Channels[i] = {bases[i], amplitudes[i], 0, periods[i]};
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_Swing::Update(DWORD elapsedMs) {
    const HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    float value[3];
    for (int i = 0; i < 3; ++i) {
        SChannel& c = m_Channels[i];
        value[i] = c.base;
        // A negative amplitude also falls under this test and holds the channel at its base.
        if (c.period == 0 || c.amplitude <= 0.001f) continue;
        // Whole periods are dropped, so a long frame cannot leave elapsed beyond one.
        c.elapsed = static_cast<DWORD>((static_cast<ULONGLONG>(c.elapsed) + elapsedMs) % c.period);
        // Computed from the base each time, so no error builds up. With a period of 1000, 900 ms
        // plus a step of 350 wraps to 250, a quarter period, which gives base + amplitude.
        value[i] = c.base + c.amplitude * std::sin(kTwoPi * Fraction(c.elapsed, c.period));
    }
    // Writes all three angles, so still channels also override a rotation set elsewhere.
    m_pActor->SetRotation(value[1], value[2], value[0]);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_RandomSwing::Setup(CAdvTheaterEso* actor, float a, float b, DWORD c, DWORD d) {
    m_pActor = actor;
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    // c of at least 1 keeps later periods above 0, and the limit on d keeps the period's
    // multiplication within a DWORD.
    if (!(0.001f <= a && a <= b && b <= 360.0f && 0 < c && c <= d && d <= 30000))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : random swing a=%d/100 b=%d/100 c=%u d=%u",
                     static_cast<INT>(a * 100), static_cast<INT>(b * 100), c, d);
    D3DXVECTOR3 r;
    hr = actor->GetRotation(&r.x, &r.y, &r.z);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : swing start : hr=0x%08x", actor->GetId(), hr);
    // Just z is remembered; Update reads x and y afresh, so other code may change them during the
    // swing.
    m_Base = r.z;
    m_Smallest = a;
    m_Largest = b;
    m_Shortest = c;
    m_Longest = d;
    m_Offset = 0;
    m_Delta = b;
    m_Elapsed = 0;
    // A d of 1 halves to 0, which would divide by zero in Update.
    m_Period = std::max<DWORD>(d / 2, 1);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_RandomSwing::Update(DWORD elapsedMs) {
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    bool done = false;
    // Time beyond the end of a half swing is dropped, not carried into the next one.
    if (elapsedMs >= m_Period - m_Elapsed) {
        m_Elapsed = m_Period;
        done = true;
    } else {
        m_Elapsed += elapsedMs;
    }
    const float s = SineEase(Fraction(m_Elapsed, m_Period));
    D3DXVECTOR3 r;
    hr = m_pActor->GetRotation(&r.x, &r.y, &r.z);
    // If the rotation cannot be read, this update writes nothing, but the timing goes on.
    if (SUCCEEDED(hr)) m_pActor->SetRotation(r.x, r.y, m_Base + m_Offset + m_Delta * s);
    if (done) {
        const float end = m_Offset + m_Delta;
        m_Offset = end;
        const int r1 = Platform::rand();
        // The factor runs from 0 to 255/256, so b itself is drawn only when a equals b.
        const float amplitude = m_Smallest + (m_Largest - m_Smallest) * (static_cast<float>(r1 % 256) / 256.0f);
        // The next end lies on the other side of the base, and the delta covers the whole way
        // there. With an end of 20 and a drawn amplitude of 15, the delta is -35 and the following
        // end is -15.
        m_Delta = (end > 0 ? -amplitude : amplitude) - end;
        // The amplitude is drawn before the length; swapping the two draws would change the swing
        // that a given random sequence produces.
        const int r2 = Platform::rand();
        m_Elapsed = 0;
        // With c = 1000, d = 2000 and a draw of 128, the period is 1000 + (1000 x 128 >> 8) = 1500
        // ms.
        m_Period = m_Shortest + (((m_Longest - m_Shortest) * static_cast<DWORD>(r2 % 256)) >> 8);
        // c is at least 1, so the period never becomes 0.
    }
    return S_OK;
}

// Camera -----------------------------------------------------------------------------------------

HRESULT CAdvTheaterEsoMotion_CamPresetMove::Setup(CAdvTheaterEso* actor, INT n, bool switchAtEnd, bool ease,
                                                  DWORD duration) {
    m_pActor = actor;
    HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr)) return hr;
    const INT count = actor->GetCameraPresetCount();
    if (count <= 0) return LogHr(kNoPresets, SRC_LOC, LOG_ERROR, u"theater : eso %u has no camera", actor->GetId());
    if (n < 0 || n >= count)
        return LogHr(kNoPreset, SRC_LOC, LOG_ERROR, u"theater : eso %u has no camera %d of %d", actor->GetId(), n,
                     count);
    const INT previous = actor->GetCurrentCameraPreset();
    // The start has to be read before preset n is selected. Selecting n for a moment lets
    // GetCamera deliver the end values through the same path.
    hr = actor->GetCamera(&m_StartEye, &m_StartTarget, &m_StartZoom);
    if (SUCCEEDED(hr)) hr = actor->UseCameraPreset(n);
    if (SUCCEEDED(hr)) hr = actor->GetCamera(&m_EndEye, &m_EndTarget, &m_EndZoom);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : camera %d : hr=0x%08x", actor->GetId(), n, hr);
    m_Elapsed = 0;
    m_Preset = n;
    m_Ease = ease;
    if (duration != 0) {
        m_Duration = duration;
        m_SwitchAtEnd = switchAtEnd;
        // Selects the old preset again, so GetCurrentCameraPreset keeps naming it until the move
        // ends.
        actor->UseCameraPreset(previous);
        return S_OK;
    }
    m_Duration = 0;
    m_SwitchAtEnd = false;
    // Preset selection comes before SetCamera because selecting a preset changes the camera; the
    // other way round, the end values could be lost.
    if (!switchAtEnd) actor->UseCameraPreset(previous);
    actor->SetCamera(&m_EndEye, &m_EndTarget, &m_EndZoom);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_CamPresetMove::Update(DWORD elapsedMs) {
    const HRESULT hr = InrNeedActor(SRC_LOC);
    if (FAILED(hr) || m_Duration == 0) return hr;
    if (elapsedMs >= m_Duration - m_Elapsed) {
        m_Elapsed = m_Duration;
        // Clearing the flag makes the switch happen once, even if Update is called again after the
        // end. The camera values written below still come last.
        if (m_SwitchAtEnd) {
            m_pActor->UseCameraPreset(m_Preset);
            m_SwitchAtEnd = false;
        }
    } else {
        m_Elapsed += elapsedMs;
    }
    float f = Fraction(m_Elapsed, m_Duration);
    // The one eased fraction drives eye, target and zoom, so they stay in step.
    if (m_Ease) f = SineEase(f);
    const D3DXVECTOR3 eye = Lerp(m_StartEye, m_EndEye, f);
    const D3DXVECTOR3 target = Lerp(m_StartTarget, m_EndTarget, f);
    const float zoom = m_StartZoom + (m_EndZoom - m_StartZoom) * f;
    m_pActor->SetCamera(&eye, &target, &zoom);
    return S_OK;
}

HRESULT CAdvTheaterEsoMotion_CamPresetMove::Finish() {
    if (!IsRunning()) return S_OK;
    // Update(0) then takes the arrival branch, so a requested preset switch still happens when the
    // move is cut short.
    m_Elapsed = m_Duration;
    const HRESULT hr = Update(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : camera move not finished : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace AdvPart
