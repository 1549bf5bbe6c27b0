/*
 * Holds a scene's viewpoint and turns it into left-handed view and projection matrices. The
 * setters of eye and target refresh the derived distance and direction at once, but the matrices
 * change only when BuildMatrices, Apply or ApplyView runs. WorldToScreen reads the stored
 * matrices, so one of these must follow a change before points are projected.
 */
#include <cmath>

#include "Common/vgs/VGSElements.h"

namespace {

constexpr float kRollRadians = 0.017453292f;
// Not exactly pi / 180: the yaw of the stored scenes was measured with it.
constexpr float kYawDegree = 0.0174532f;

}  // namespace

CVGSCamera::CVGSCamera() {
    D3DXMatrixIdentity(&m_View);
    D3DXMatrixIdentity(&m_InvView);
    D3DXMatrixIdentity(&m_Projection);
}

// The direction is a unit vector from the target towards the eye, not the way the camera looks.
// When both coincide it is the zero vector, which avoids a division by zero.
void CVGSCamera::InrUpdateViewDir() {
    const D3DXVECTOR3 d(m_Eye.x - m_Target.x, m_Eye.y - m_Target.y, m_Eye.z - m_Target.z);
    m_Distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    m_ViewDir = m_Distance > 0 ? D3DXVECTOR3(d.x / m_Distance, d.y / m_Distance, d.z / m_Distance) : D3DXVECTOR3();
}

void CVGSCamera::SetEye(float x, float y, float z) {
    m_Eye = D3DXVECTOR3(x, y, z);
    InrUpdateViewDir();
}

void CVGSCamera::SetEyeV(const D3DXVECTOR3* eye) {
    if (eye) SetEye(eye->x, eye->y, eye->z);
}

void CVGSCamera::SetTarget(float x, float y, float z) {
    m_Target = D3DXVECTOR3(x, y, z);
    InrUpdateViewDir();
}

void CVGSCamera::SetTargetV(const D3DXVECTOR3* target) {
    if (target) SetTarget(target->x, target->y, target->z);
}

// Raw gives the eye as set; otherwise m_Offset is added, as it is to the target, so the offset
// moves the camera without turning it.
void CVGSCamera::GetEye(D3DXVECTOR3* out, bool raw) const {
    *out = raw ? m_Eye : D3DXVECTOR3(m_Eye.x + m_Offset.x, m_Eye.y + m_Offset.y, m_Eye.z + m_Offset.z);
}

void CVGSCamera::GetTarget(D3DXVECTOR3* out, bool raw) const {
    *out = raw ? m_Target
               : D3DXVECTOR3(m_Target.x + m_Offset.x, m_Target.y + m_Offset.y, m_Target.z + m_Offset.z);
}

float CVGSCamera::GetYaw() const {
    // An eye on the -z side of the target gives about 360, on the +x side 270, on the +z side 180.
    // The result isn't wrapped: a direction of (-1, 0, -1) gives about 405.
    return 360.0f - (std::atan2(m_ViewDir.z, m_ViewDir.x) / kYawDegree + 90.0f);
}

// Roll 0 gives (0, 1, 0) and roll 90 about (1, 0, 0); the vector stays in the world's XY plane
// whichever way the camera looks.
D3DXVECTOR3 CVGSCamera::GetUp() const {
    const float r = m_Roll * kRollRadians;
    return D3DXVECTOR3(std::sin(r), std::cos(r), 0);
}

// m_Aspect is not copied, so this camera keeps its own.
void CVGSCamera::CopyProjection(const CVGSCamera& other) {
    m_Fov = other.m_Fov;
    m_NearZ = other.m_NearZ;
    m_FarZ = other.m_FarZ;
    for (int i = 0; i < 4; ++i) m_Params[i] = other.m_Params[i];
}

void CVGSCamera::InrBuildView() {
    D3DXVECTOR3 eye, target;
    GetEye(&eye, false);
    GetTarget(&target, false);
    const D3DXVECTOR3 up = GetUp();
    D3DXMatrixLookAtLH(&m_View, &eye, &target, &up);
    D3DXMatrixInverse(&m_InvView, nullptr, &m_View);
}

void CVGSCamera::BuildMatrices() {
    D3DXMatrixPerspectiveFovLH(&m_Projection, m_Fov, m_Aspect, m_NearZ, m_FarZ);
    InrBuildView();
}

HRESULT CVGSCamera::Apply(IDirect3DDevice9* device) {
    D3DXMatrixPerspectiveFovLH(&m_Projection, m_Fov, m_Aspect, m_NearZ, m_FarZ);
    const HRESULT hr = device->SetTransform(D3DTS_PROJECTION, &m_Projection);
    return FAILED(hr) ? hr : ApplyView(device);
}

HRESULT CVGSCamera::ApplyView(IDirect3DDevice9* device) {
    InrBuildView();
    return device->SetTransform(D3DTS_VIEW, &m_View);
}

bool CVGSCamera::WorldToScreen(POINT* screen, bool* inFront, float* distance, float* depth, float x, float y,
                               float z, SIZE screenSize, const D3DXMATRIX* world) const {
    const float halfWidth = static_cast<float>(screenSize.cx / 2);
    const float halfHeight = static_cast<float>(screenSize.cy / 2);
    // Maps -1..1 to pixels with y turned downwards: at a width of 640, x = -1 gives 0, 0 gives 320
    // and 1 gives 640.
    const D3DXMATRIX toPixels(halfWidth, 0, 0, 0, 0, -halfHeight, 0, 0, 0, 0, 1, 0, halfWidth, halfHeight, 0, 1);
    D3DXMATRIX m = m_View;
    if (world) D3DXMatrixMultiply(&m, world, &m_View);
    D3DXMatrixMultiply(&m, &m, &m_Projection);
    D3DXMatrixMultiply(&m, &m, &toPixels);
    const D3DXVECTOR3 point(x, y, z);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, &m);
    // W is the depth along the view, negative behind the camera. Such a point can still land
    // inside the screen after the division, so a true result alone doesn't mean that it is in
    // view.
    if (inFront) *inFront = clip.w >= 0;
    if (distance) {
        D3DXVECTOR3 eye;
        GetEye(&eye, false);
        const float dx = eye.x - x, dy = eye.y - y, dz = eye.z - z;
        *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Dividing by W = 0 gives no pixel; converting the infinity to an integer would be undefined.
    if (clip.w == 0) {
        *screen = POINT{0, 0};
        if (depth) *depth = 0;
        return false;
    }
    const float sx = clip.x / clip.w, sy = clip.y / clip.w;
    if (depth) *depth = clip.z / clip.w;
    // Points far off the screen are clamped before the conversion: they are off it either way.
    const auto toInt = [](float v) { return static_cast<LONG>(std::fmax(-2.0e9f, std::fmin(2.0e9f, v))); };
    screen->x = toInt(sx);
    screen->y = toInt(sy);
    return screen->x >= 0 && screen->x < screenSize.cx && screen->y >= 0 && screen->y < screenSize.cy;
}
