/*
 * Plays one eso animation as a stage actor and converts between theater coordinates and those of
 * the animation root. The expected order is Init, Load, Start and then repeated Update calls, each
 * stepping the player first and the owned motion second. Position, scale, rotation and opacity are
 * not cached here: setters and getters go straight to the root object and have nothing to work on
 * while there is none. m_CameraLive, set by the first update while playing, decides whether camera
 * queries answer from the shared camera or from the file's presets.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterEso.h"

#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/eso/EsoCamera.h"
#include "Lib/app/Log.h"

namespace AdvPart {

namespace {

// UseCameraPreset answers with this code too, when the player has no presets.
constexpr HRESULT kNoRoot = MakeHr(0x80070103);
constexpr HRESULT kNoPreset = MakeHr(0x80070490);
constexpr INT kImagePart = 1;

}  // namespace

CAdvTheaterEso::~CAdvTheaterEso() {
    ReleaseObjects();
}

// Takes the caller's location so that the log points at the method that needed the root.
CTest3DObject* CAdvTheaterEso::InrRoot(const SSrcLoc* location) const {
    CTest3DObject* root = m_Player.GetRootObject();
    if (!root) Log(location, LOG_ERROR, u"theater : eso %u has no root object", m_Id);
    return root;
}

HRESULT CAdvTheaterEso::Init(DWORD id) {
    ReleaseObjects();
    const HRESULT hr = m_Player.Init(false);
    // m_Id still holds the former id at this point, so the log uses the parameter.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : hr=0x%08x", id, hr);
    m_Id = id;
    m_Player.SetOwnerId(id);
    m_CameraLive = false;
    return S_OK;
}

void CAdvTheaterEso::ReleaseObjects() {
    // Deletes the motion while the player's objects still exist, since a motion reaches them
    // through this actor.
    SetMotion(nullptr);
    m_Player.ResetObjects();
    m_Player.Clear();
    // Only this actor's references: an effect animation may share the pool's textures.
    m_Player.ReleaseTextureList();
    // m_Id, m_Loop and m_Visible keep their values here; Load clears m_Visible itself.
    m_CameraLive = m_Playing = m_LineReached = false;
}

HRESULT CAdvTheaterEso::Load(const WCHAR* file, const WCHAR* component, const WCHAR* image) {
    HRESULT hr = m_Player.Load(file, component);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : \"%s\" not loaded : hr=0x%08x", m_Id, file, hr);
    // Steps the player directly and not through this class's Update, so loading does not make the
    // camera live.
    m_Player.Update(0);
    if (image && image[0]) {
        hr = m_Player.SetPartTexture(image, kImagePart);
        POINT origin{};
        if (SUCCEEDED(hr)) {
            CPartialFile entry;
            hr = OpenDataEntry(&entry, GetEsoArchive(), image);
            if (SUCCEEDED(hr)) hr = ReadVykOriginRecord(&origin, &entry);
        }
        // One check covers the texture, the archive entry and the origin record, because a failed
        // step skips those after it.
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : picture \"%s\" : hr=0x%08x", m_Id, image, hr);
        // The y origin is halved and negated: an origin of (40, 100) gives the offset (40, -50,
        // 0).
        hr = m_Player.SetPartImageRect(
            D3DXVECTOR3(static_cast<float>(origin.x), -(static_cast<float>(origin.y) * 0.5f), 0), kImagePart);
        if (FAILED(hr)) return hr;
        m_Player.SetAnchorPosition(0, -124, THEATER_Y_OFFSET);
    }
    m_Player.SetPosition(0, 0, 0);
    m_Player.SetScale(1, 1, 1);
    m_Visible = false;
    // A missing root does not fail the load; the setters report it later.
    if (CTest3DObject* root = m_Player.GetRootObject()) root->SetAlpha(0);
    // Within this class the loop flag reaches the player only here, so SetFlags has to come before
    // Load to affect the animation.
    m_Player.SetLoop(m_Loop);
    m_LineReached = false;
    return S_OK;
}

HRESULT CAdvTheaterEso::Update(DWORD elapsedMs) {
    // Cleared on each call, so a reached line shows for just the update that met the marker.
    m_LineReached = false;
    if (m_Playing) {
        m_Player.Update(static_cast<INT>(elapsedMs));
        // Stays set after Stop; ReleaseObjects and Init clear it.
        m_CameraLive = true;
        if (m_Player.HasMarker3()) {
            Log(SRC_LOC, LOG_REPORT, u"台詞 : Eso=%u", m_Id);
            m_LineReached = true;
        }
    }
    // Runs whether or not the animation plays, so a stopped actor can still be moved. It follows
    // the player's step, so the motion's values are written last. A failing motion is reported and
    // kept, not deleted.
    if (m_pMotion) {
        const HRESULT hr = m_pMotion->Update(elapsedMs);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : motion : hr=0x%08x", m_Id, hr);
        if (m_pMotion->IsFinished()) SetMotion(nullptr);
    }
    return S_OK;
}

HRESULT CAdvTheaterEso::Start() {
    m_Playing = true;
    // The 0 ms update makes the camera live at once and also runs the current motion.
    return Update(0);
}

HRESULT CAdvTheaterEso::SetVisible(bool visible) {
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    m_Visible = visible;
    // Writes the same alpha as SetOpacity, so showing the actor replaces an earlier partial
    // opacity with full opacity.
    root->SetAlpha(visible ? 1.0f : 0.0f);
    return S_OK;
}

HRESULT CAdvTheaterEso::SetPosition(float x, float y, float z) {
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    // A theater y of 200 is stored as 72; GetPosition adds the 128 back.
    root->m_Matrix.SetPosition(x, y - THEATER_Y_OFFSET, z);
    return S_OK;
}

HRESULT CAdvTheaterEso::GetPosition(float* x, float* y, float* z) const {
    if (!x || !y || !z) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : eso %u : no output", m_Id);
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    const D3DXVECTOR3& p = root->m_Matrix.m_Position;
    *x = p.x;
    *y = p.y + THEATER_Y_OFFSET;
    *z = p.z;
    return S_OK;
}

HRESULT CAdvTheaterEso::SetScale(float x, float y, float z) {
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    root->m_Matrix.SetScale(x, y, z);
    return S_OK;
}

HRESULT CAdvTheaterEso::GetScale(float* x, float* y, float* z) const {
    if (!x || !y || !z) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : eso %u : no output", m_Id);
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    const D3DXVECTOR3& s = root->m_Matrix.m_Scale;
    *x = s.x;
    *y = s.y;
    *z = s.z;
    return S_OK;
}

HRESULT CAdvTheaterEso::SetRotation(float x, float y, float z) {
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    root->m_Matrix.SetRotation(x, y, z);
    // The picture part turns with the actor when there is one.
    if (m_Player.GetLayerObject(kImagePart) >= 0) {
        // The part receives y and z; the x angle goes to the root alone.
        m_Player.SetPartExtraY(y, kImagePart);
        m_Player.SetPartExtraZ(z, kImagePart);
    }
    return S_OK;
}

HRESULT CAdvTheaterEso::GetRotation(float* x, float* y, float* z) const {
    if (!x || !y || !z) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : eso %u : no output", m_Id);
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    const D3DXVECTOR3& r = root->m_Matrix.m_Rotation;
    *x = r.x;
    *y = r.y;
    *z = r.z;
    return S_OK;
}

HRESULT CAdvTheaterEso::SetOpacity(float opacity) {
    CTest3DObject* root = InrRoot(SRC_LOC);
    if (!root) return kNoRoot;
    // Maps 0..255 to 0..1 without clamping, so the caller keeps the range. The shadows get the
    // same alpha, which SetVisible does not give them.
    root->SetAlpha(opacity / 255.0f);
    if (CTest3DObject* shadows = m_Player.GetShadowRootObject()) shadows->SetAlpha(opacity / 255.0f);
    return S_OK;
}

float CAdvTheaterEso::GetOpacity() const {
    CTest3DObject* root = InrRoot(SRC_LOC);
    // A missing root reads as 0, which a caller cannot tell from full transparency.
    return root ? static_cast<float>(root->m_Color[3]) : 0.0f;
}

INT CAdvTheaterEso::GetCameraPresetCount() const {
    // Before the first playing update the presets are parsed from the file image into a scratch
    // array, just to get their count.
    if (m_CameraLive) return m_Player.GetCameraPresetCount();
    CEsoCamera presets[ESO_CAMERA_PRESET_COUNT];
    return m_Player.GetFileImage().ReadCameraPresets(presets);
}

HRESULT CAdvTheaterEso::UseCameraPreset(INT n) {
    const INT count = m_Player.GetCameraPresetCount();
    if (count <= 0) return LogHr(kNoRoot, SRC_LOC, LOG_ERROR, u"theater : eso %u has no camera", m_Id);
    if (n < 0 || n >= count)
        return LogHr(kNoPreset, SRC_LOC, LOG_ERROR, u"theater : eso %u has no camera %d of %d", m_Id, n, count);
    m_Player.UseCameraPreset(n);
    return S_OK;
}

HRESULT CAdvTheaterEso::GetCamera(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* zoom) const {
    // The values SetCamera writes, not the ones the next draw computes from them: a preset just
    // taken must read back at once.
    if (m_CameraLive) {
        // Each output is optional. Eye and target come from the shared camera, zoom from the
        // player.
        if (eye) *eye = EsoCamera()->m_Eye;
        if (target) *target = EsoCamera()->m_Target;
        if (zoom) *zoom = m_Player.GetCameraZoom();
        return S_OK;
    }
    // Read into locals first, so null outputs are allowed and a failure leaves the caller's values
    // untouched.
    D3DXVECTOR3 e, t;
    float z = 1;
    const HRESULT hr = m_Player.GetCameraPreset(m_Player.GetCurrentCameraPreset(), &e, &t, &z);
    if (FAILED(hr)) return hr;
    if (eye) *eye = e;
    if (target) *target = t;
    if (zoom) *zoom = z;
    return S_OK;
}

void CAdvTheaterEso::SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const float* zoom) {
    // A null pointer leaves that part of the camera as it is.
    if (eye) m_Player.SetCameraEye(eye->x, eye->y, eye->z);
    if (target) m_Player.SetCameraTarget(target->x, target->y, target->z);
    if (zoom) m_Player.SetCameraZoom(*zoom);
}

void CAdvTheaterEso::SetMotion(IAdvTheaterEsoMotion* motion) {
    // Without this test, setting the current motion again would delete it and then keep the
    // dangling pointer.
    if (m_pMotion == motion) return;
    if (m_pMotion) {
        m_pMotion->SetActor(nullptr);
        delete m_pMotion;
    }
    m_pMotion = motion;
    if (m_pMotion) m_pMotion->SetActor(this);
}

HRESULT CAdvTheaterEso::FinishMotion() {
    if (!m_pMotion) return S_OK;
    // Finish needs the actor, so it runs before the motion is detached. The motion is deleted even
    // when Finish fails, and the failure is still returned.
    const HRESULT hr = m_pMotion->Finish();
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"theater : eso %u : motion not finished : hr=0x%08x", m_Id, hr);
    SetMotion(nullptr);
    return hr;
}

void CAdvTheaterEso::ForceEnd() {
    // Stops the animation but keeps the motion, which goes on running in Update.
    m_Playing = false;
    m_Player.ForceEnd();
}

}  // namespace AdvPart
