#include "Common/eso/EsoCamera.h"

#include <cmath>
#include <utility>

#include "Common/eso/EsoObject.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kRadian = 57.29577951308232;
constexpr float kFieldOfView = 0.7597368f;
constexpr float kAspect = 4.0f / 3.0f;
constexpr float kNear = 10.0f;
constexpr float kFar = 40000.0f;

CEsoCamera g_Camera;
CEsoCamera g_Presets[ESO_CAMERA_PRESET_COUNT];

D3DXVECTOR3 Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

D3DXVECTOR3 Mul(const D3DXVECTOR3& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}

D3DXVECTOR3 Direction(double elevation, double azimuth) {
    return {static_cast<float>(std::cos(azimuth) * std::cos(elevation)), static_cast<float>(std::sin(elevation)),
            static_cast<float>(std::sin(azimuth) * std::cos(elevation))};
}

}  // namespace

void CEsoCamera::Reset() {
    m_Eye = {0, 0, -ESO_CAMERA_DISTANCE};
    m_Target = {0, 0, 0};
    m_Up = {0, 1, 0};
    m_RotationBase = {0, 0, 0};
    m_PitchOffset = m_YawOffset = m_RollOffset = 0;
    m_ComputedEye = m_Eye;
    m_ShakeOffset = {0, 0, 0};
    m_ComputedTarget = m_Target;
    m_ComputedUp = m_Up;
    D3DXMatrixIdentity(&m_View);
    D3DXMatrixIdentity(&m_Projection);
    D3DXMatrixIdentity(&m_Identity);
    D3DXMatrixIdentity(&m_Billboard);
    m_MoveGoalEye = m_MoveGoalTarget = m_MoveStartEye = m_MoveStartTarget = {0, 0, 0};
    m_MoveCount = m_MoveCounter = 0;
    m_MoveActive = false;
    m_pObject = nullptr;
    m_FollowAngles = {0, 0, 0};
    m_LookOffset = {0, 0, 0};
    m_Distance = ESO_CAMERA_DISTANCE;
    m_Scale = 1;
    m_ShakeInterval = 1;
    for (int a = 0; a < 3; ++a) m_ShakeAmplitude[a] = m_ShakeModulus[a] = 0;
    m_ShakeCounter = m_ShakeTotal = 0;
    m_Mirrored = m_TargetChanged = m_EyeChanged = m_ZoomChanged = m_Manual = false;
}

void CEsoCamera::SetEye(float x, float y, float z) {
    m_Eye = {x * m_Scale, y * m_Scale, z * m_Scale};
    m_EyeChanged = true;
}

void CEsoCamera::SetTarget(float x, float y, float z) {
    m_Target = {x * m_Scale, y * m_Scale, z * m_Scale};
    m_TargetChanged = true;
}

void CEsoCamera::SetManual(bool on) {
    m_Manual = on;
    if (!on) return;
    m_RotationBase = {0, 0, 0};
    m_PitchOffset = m_YawOffset = m_RollOffset = 0;
}

void CEsoCamera::SetShake(INT interval, INT amplitudeX, INT modulusX, INT amplitudeY, INT modulusY, INT amplitudeZ,
                          INT modulusZ, INT counter, INT total) {
    // An interval of 0 would divide by zero when the counter is tested against it.
    m_ShakeInterval = interval < 1 ? 1 : interval;
    m_ShakeAmplitude[0] = amplitudeX;
    m_ShakeAmplitude[1] = amplitudeY;
    m_ShakeAmplitude[2] = amplitudeZ;
    m_ShakeModulus[0] = modulusX;
    m_ShakeModulus[1] = modulusY;
    m_ShakeModulus[2] = modulusZ;
    m_ShakeCounter = counter;
    m_ShakeTotal = total;
}

void CEsoCamera::UpdateShake() {
    if (m_ShakeCounter >= m_ShakeTotal) return;
    if (m_ShakeCounter % m_ShakeInterval == 0) {
        float* offset[3] = {&m_ShakeOffset.x, &m_ShakeOffset.y, &m_ShakeOffset.z};
        for (int a = 0; a < 3; ++a) {
            const INT modulus = m_ShakeModulus[a];
            *offset[a] = m_ShakeAmplitude[a] != 0 && modulus > 0
                             ? static_cast<float>(Platform::rand() % modulus - m_ShakeAmplitude[a])
                             : 0.0f;
        }
    }
    if (++m_ShakeCounter >= m_ShakeTotal) m_ShakeOffset = {0, 0, 0};
}

void CEsoCamera::UpdateMove() {
    if (!m_MoveActive) return;
    const float t = m_MoveCount > 0 ? static_cast<float>(m_MoveCounter) / static_cast<float>(m_MoveCount) : 1.0f;
    m_Eye = Add(m_MoveStartEye, Mul(Sub(m_MoveGoalEye, m_MoveStartEye), t));
    m_Target = Add(m_MoveStartTarget, Mul(Sub(m_MoveGoalTarget, m_MoveStartTarget), t));
    if (m_MoveCounter >= m_MoveCount) m_MoveActive = false;
    ++m_MoveCounter;
}

void CEsoCamera::Update() {
    D3DXVECTOR3 offset{0, 0, 0};
    D3DXVECTOR3 parentAngles{0, 0, 0};
    const CTest3DObject* parent = m_pObject && m_pObject->m_pParent ? m_pObject->m_pParent->m_pOwner : nullptr;
    if (m_pObject && !m_Manual && m_pObject->m_HasParent && parent) {
        const CTest3DMatrix& p = parent->m_Matrix;
        offset.x = -p.m_Pivot.x - parent->m_HalfWidth + 400.0f + p.m_Position.x;
        offset.y = p.m_Position.y - (p.m_Pivot.y - parent->m_HalfHeight + 300.0f);
        offset.z = p.m_Position.z;
        parentAngles = {p.m_Rotation.x, p.m_Rotation.y, -p.m_Rotation.z};
    }
    const D3DXVECTOR3 d = Sub(m_Eye, m_Target);
    const double length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y +
                                    static_cast<double>(d.z) * d.z);
    if (length <= 0 || m_Distance == 0) {
        m_EyeChanged = m_TargetChanged = m_ZoomChanged = false;
        return;
    }
    const double elevation = std::asin(d.y / length) * kRadian + parentAngles.x + m_FollowAngles.x;
    const double azimuth = std::atan2(d.z, d.x) * kRadian - parentAngles.y + m_FollowAngles.y;
    const double r = length * ESO_CAMERA_DISTANCE / m_Distance;
    const D3DXVECTOR3 look = Add(Add(m_Target, offset), Add(m_ShakeOffset, m_LookOffset));
    D3DXVECTOR3 eye = Add(look, Mul(Direction(elevation * kDegree, azimuth * kDegree), static_cast<float>(r)));
    const D3DXVECTOR3 toLook = Sub(look, eye);
    const double along = std::asin(std::fmax(-1.0, std::fmin(1.0, toLook.y / r))) * kRadian + m_PitchOffset +
                         m_RotationBase.x;
    const double across = std::atan2(toLook.z, toLook.x) * kRadian + m_YawOffset + m_RotationBase.y;
    D3DXVECTOR3 target = Add(eye, Mul(Direction(along * kDegree, across * kDegree), static_cast<float>(r)));
    double roll = -parentAngles.z + m_FollowAngles.z + m_RollOffset + m_RotationBase.z;
    if (m_Mirrored) {
        eye.x = -eye.x;
        target.x = -target.x;
        roll = -roll;
    }
    m_ComputedEye = eye;
    m_ComputedTarget = target;
    m_ComputedUp = {static_cast<float>(std::sin(roll * kDegree)), static_cast<float>(std::cos(roll * kDegree)), 0};
    m_EyeChanged = m_TargetChanged = m_ZoomChanged = false;
}

void CEsoCamera::Rebase() {
    Update();
    m_Eye = m_ComputedEye;
    m_Target = m_ComputedTarget;
    m_RotationBase = {0, 0, 0};
    m_PitchOffset = m_YawOffset = m_RollOffset = 0;
    m_Distance = ESO_CAMERA_DISTANCE;
    m_Scale = 1;
    m_pObject = nullptr;
}

void CEsoCamera::TakePreset(const CEsoCamera& preset) {
    m_Eye = preset.m_Eye;
    m_Target = preset.m_Target;
    m_Up = preset.m_Up;
    m_RotationBase = preset.m_RotationBase;
    m_PitchOffset = preset.m_PitchOffset;
    m_YawOffset = preset.m_YawOffset;
    m_RollOffset = preset.m_RollOffset;
    m_ShakeOffset = preset.m_ShakeOffset;
    m_Scale = preset.m_Scale;
    m_Distance = preset.m_Distance;
    m_pObject = preset.m_pObject;
}

void CEsoCamera::ComputeMatrices() {
    D3DXMatrixLookAtLH(&m_View, &m_ComputedEye, &m_ComputedTarget, &m_ComputedUp);
    D3DXMatrixPerspectiveFovLH(&m_Projection, kFieldOfView, kAspect, kNear, kFar);
    m_Billboard = m_View;
    m_Billboard._41 = m_Billboard._42 = m_Billboard._43 = 0;
    std::swap(m_Billboard._12, m_Billboard._21);
    std::swap(m_Billboard._13, m_Billboard._31);
    std::swap(m_Billboard._23, m_Billboard._32);
}

CEsoCamera* EsoCamera() {
    return &g_Camera;
}

CEsoCamera* EsoCameraPreset(INT n) {
    return n >= 0 && n < ESO_CAMERA_PRESET_COUNT ? &g_Presets[n] : nullptr;
}

void EsoResetCameras() {
    g_Camera.Reset();
    for (CEsoCamera& preset : g_Presets) preset.Reset();
}

INT EsoBuildCameraPresets(const SEsoPart& part, CEsoCamera* presets, INT* layers) {
    for (INT n = 0; n < ESO_CAMERA_PRESET_COUNT; ++n) {
        presets[n].Reset();
        layers[n] = -1;
    }
    INT count = 0;
    auto presetOf = [&](INT layer) -> CEsoCamera* {
        for (INT n = 0; n < ESO_CAMERA_PRESET_COUNT; ++n)
            if (layers[n] == layer && layer >= 0) return &presets[n];
        return nullptr;
    };
    for (const SEsoCommand& c : part.commands) {
        if (c.id != ESO_CMD_OBJECT_SET || c.body.i[ESO_OBJ_KIND] != 4) continue;
        INT n = c.body.i[ESO_OBJ_CAMERA_PRESET];
        if (n == -1) n = 0;
        if (n < 0 || n >= ESO_CAMERA_PRESET_COUNT) {
            Log(SRC_LOC, LOG_ERROR, u"eso camera : layer %d names preset %d, past the %d presets", c.layer, n,
                ESO_CAMERA_PRESET_COUNT);
            continue;
        }
        layers[n] = c.layer;
        ++count;
    }
    for (const SEsoCommand& c : part.commands) {
        if (c.id < 11 || c.id > 19 || c.id == 12 || c.id == 14) continue;
        CEsoCamera* preset = presetOf(c.layer);
        if (!preset) {
            if (c.id == 11 || c.id == 13 || (c.id >= 15 && c.id <= 19)) Log(SRC_LOC, LOG_ERROR, u"error");
            continue;
        }
        const float* w = c.body.f;
        switch (c.id) {
        case 11: preset->m_Target = {w[0] - 400.0f, 300.0f - w[1], w[2]}; break;
        case 13: preset->m_Eye = {w[0] - 400.0f, 300.0f - w[1], w[2]}; break;
        case 15: preset->m_RollOffset = w[0]; break;
        case 16: preset->m_PitchOffset = w[0]; break;
        case 17: preset->m_YawOffset = -w[0]; break;
        case 18: preset->m_RotationBase = {w[0], -w[1], w[2]}; break;
        case 19: preset->m_Distance = w[0]; break;
        default: break;
        }
    }
    return count;
}

INT EsoChooseCamera(bool* lastRandom, INT cameraCount, INT firstPreset, const INT* modes) {
    if (*lastRandom) {
        *lastRandom = false;
        return firstPreset;
    }
    *lastRandom = true;
    INT n = cameraCount + firstPreset;
    if (n > ESO_CAMERA_PRESET_COUNT) n = ESO_CAMERA_PRESET_COUNT;
    const INT r = Platform::rand() % 100;
    INT sum = 0;
    for (INT i = 1; i < n; ++i) {
        sum += modes[i];
        if (r < sum) return i;
    }
    return firstPreset;
}

INT CEsoFileImage::ReadCameraPresets(CEsoCamera* presets) const {
    if (!presets || !m_pSelected) return 0;
    INT layers[ESO_CAMERA_PRESET_COUNT];
    return EsoBuildCameraPresets(*m_pSelected, presets, layers);
}
