/*
 * Plays a scripted stage: a background scene and a table of actors, both seen through one shared
 * camera. LoadScript hands the script this player as its context, and each Update then finishes a
 * pending scene load, runs the script, and advances scene motion, actors and camera, in that
 * order. LoadScene only starts a load; Update polls FinishSceneLoad until the scene is prepared,
 * and Draw leaves the scene out until it is both prepared and shown. Draw refreshes the camera
 * before anything else, because the scene's view and the actors' sorting both read the eye it
 * computes.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

namespace AdvPart {

namespace {

constexpr DWORD kSceneNameChars = 261;

// Takes a scene root as the sign that the shared pools are there. Release and Draw ask this before
// they touch the stage's objects.
bool InrPoolsExist() {
    return EsoGetSceneRoot() != nullptr;
}

// Reset viewport, default states and transforms, multisampling on.
void InrDefaultFrameState() {
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.EnableMultiSampleAntiAlias(true);
}

}  // namespace

CAdvTheaterPlayer::CAdvTheaterPlayer() {
    m_Param.Init();
    m_Param.SetFirst(6.0f);
}

CAdvTheaterPlayer::~CAdvTheaterPlayer() {
    Release();
}

// Goes back to an empty stage with the shared camera at its start. The user flag and m_Param are
// left as they are.
HRESULT CAdvTheaterPlayer::Reset() {
    Release();
    m_Stage.Init(false);
    EsoCamera()->Reset();
    return S_OK;
}

HRESULT CAdvTheaterPlayer::Release() {
    // Unloading first empties the actor table, so no actor is left by the time the stage resets
    // its objects.
    const HRESULT hr = UnloadScript();
    if (InrPoolsExist()) {
        m_Stage.ResetObjects();
        m_Stage.Clear();
    }
    m_Stage.ReleaseTextureList();
    return hr;
}

// Each step runs only if the one before succeeded. The old script is gone before the new one is
// tried, so after a failure m_ScriptLoaded stays false: Update does nothing and IsScriptEnded
// answers true.
HRESULT CAdvTheaterPlayer::LoadScript(const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : no script name");
    HRESULT hr = UnloadScript();
    // One global and one local with a split of 1: index 0 is the global and index 1 the local.
    if (SUCCEEDED(hr)) hr = m_Globals.Init(1, nullptr);
    if (SUCCEEDED(hr)) hr = m_Locals.Init(1, nullptr);
    if (SUCCEEDED(hr))
        hr = m_Script.Setup(&m_Globals, &m_Locals, 1, GetTheaterCommandTable(), THEATER_COMMAND_COUNT, 0, nullptr,
                            nullptr, this);
    if (SUCCEEDED(hr)) hr = m_Script.Open(name);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : script \"%s\" : hr=0x%08x", name, hr);
    m_ScriptLoaded = true;
    m_ScriptFinished = false;
    return S_OK;
}

// Also takes down what the script put on stage: actors, scene, anchor and skip state. The script
// is reset first, so its wait work is deleted while the variables and actors still exist.
HRESULT CAdvTheaterPlayer::UnloadScript() {
    m_Script.Reset();
    m_Globals.Release();
    m_Locals.Release();
    DeleteAllEso();
    m_Scene.Unload();
    m_SceneShown = m_ScenePrepared = m_SceneRequested = false;
    m_ScriptLoaded = m_ScriptFinished = false;
    m_Anchor = THEATER_NO_ANCHOR;
    m_Skip = false;
    return S_OK;
}

// Without a loaded script nothing moves, not even the camera. Once a script has ended, scene
// motion, actors and camera still advance each frame.
HRESULT CAdvTheaterPlayer::Update(DWORD elapsedMs) {
    if (!m_ScriptLoaded) return S_OK;
    m_FrameMs = elapsedMs;
    HRESULT hr = S_OK;
    if (m_SceneRequested && !m_ScenePrepared) {
        // While textures are loading this returns 1, which is a success code, so the frame goes on
        // and the next Update polls again.
        hr = FinishSceneLoad();
        if (FAILED(hr)) {
            // Damaged stage data costs the stage, not the game: the actors play on the bare screen.
            Log(SRC_LOC, LOG_ERROR, u"theater : scene \"%s\" dropped, the stage goes on without it : hr=0x%08x",
                m_Scene.GetFileName().c_str(), hr);
            // This clears m_SceneRequested too, so the next Update does not poll the dropped scene
            // again.
            UnloadScene();
        }
    }
    if (!m_ScriptFinished) {
        hr = m_Script.Run();
        // A command the theater has no handler for ends the program, as its box says, and so does
        // the player's abort; any other failure ends this script only, and the scenario's anchor
        // waits see it ended.
        if (FAILED(hr) && (hr == E_ABORT || m_Script.IsAtBadCommand())) return hr;
        // A refused parameter count ends up here: its handler is not TheaterBadCommandProc, so
        // IsAtBadCommand is false and only this script stops.
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"theater : script \"%s\" stopped : hr=0x%08x", m_Script.GetFileName(), hr);
            m_ScriptFinished = true;
        }
    }
    hr = m_Scene.UpdateMotion(static_cast<INT>(elapsedMs));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene motion : hr=0x%08x", hr);
    for (const auto& [id, actor] : m_Actors) {
        hr = actor->Update(elapsedMs);
        // One actor's failure is logged and the rest are still updated; it does not fail the
        // frame.
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"theater : eso %u not updated : hr=0x%08x", id, hr);
    }
    EsoCamera()->UpdateShake();
    EsoCamera()->UpdateMove();
    return S_OK;
}

// Rebuilds both lists from the actor table on every Draw, so they hold no entry from an earlier
// frame.
void CAdvTheaterPlayer::InrSortActors() {
    const D3DXVECTOR3 eye = EsoCamera()->m_ComputedEye;
    m_Distances.clear();
    for (const auto& [id, actor] : m_Actors) {
        float x = 0, y = 0, z = 0;
        // An actor without a position is left out of the draw order and keeps its present link
        // under the root.
        if (FAILED(actor->GetPosition(&x, &y, &z))) continue;
        const float dx = x - eye.x, dy = y - eye.y, dz = z - eye.z;
        // With the eye at (0, 0, -100), an actor at (30, 40, -100) is sqrt(900 + 1600 + 0) = 50
        // away, so one at distance 80 is sorted before it. Actors at equal distances come in no
        // fixed order.
        m_Distances.emplace_back(actor, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    std::sort(m_Distances.begin(), m_Distances.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    m_DrawOrder.clear();
    // Each one hangs first under the scene root, so the nearest, linked last, draws last.
    for (const auto& [actor, distance] : m_Distances) {
        actor->GetPlayer().RelinkRoot(true);
        m_DrawOrder.push_back(actor);
    }
}

HRESULT CAdvTheaterPlayer::Draw() {
    CEsoCamera* camera = EsoCamera();
    // Must come first: m_ComputedEye and m_ComputedTarget are read below and again in
    // InrSortActors.
    camera->Update();
    // A scene may be shown while it is still loading; it then appears in the first frame after it
    // is prepared.
    if (m_SceneShown && m_ScenePrepared) {
        InrDefaultFrameState();
        if (CVGSCamera* sceneCamera = m_Scene.GetCamera(-1)) {
            sceneCamera->SetEyeV(&camera->m_ComputedEye);
            sceneCamera->SetTargetV(&camera->m_ComputedTarget);
            sceneCamera->SetRoll(camera->m_RotationBase.z + camera->m_RollOffset);
            sceneCamera->SetOffset(0, THEATER_Y_OFFSET, 0);
            // Without a device this counts as a failure, so Draw returns an error before it
            // reaches the actors.
            HRESULT hr = g_Graphics.m_pDevice ? sceneCamera->Apply(g_Graphics.m_pDevice) : E_FAIL;
            if (SUCCEEDED(hr)) hr = m_Scene.Draw(true, nullptr);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene not drawn : hr=0x%08x", hr);
        }
        InrDefaultFrameState();
    }
    InrDefaultFrameState();
    InrSortActors();
    // No pools means no actors to draw, which is not an error.
    if (!InrPoolsExist()) return S_OK;
    return m_Stage.Draw();
}

HRESULT CAdvTheaterPlayer::OnLostDevice() {
    // Scene textures are created only once the scene is prepared, so one that is still loading is
    // left alone here.
    if (m_ScenePrepared) m_Scene.ReleaseTextures();
    ReleaseAllEsoObjectTextures();
    return S_OK;
}

HRESULT CAdvTheaterPlayer::OnResetDevice() {
    if (m_ScenePrepared) {
        const HRESULT hr = m_Scene.CreateTextures();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene textures : hr=0x%08x", hr);
    }
    RestoreAllEsoObjectTextures();
    return S_OK;
}

HRESULT CAdvTheaterPlayer::RequestTextureRestore() {
    if (m_ScenePrepared) m_Scene.RequestTextureRelease();
    ReleaseAllEsoObjectTextures();
    return S_OK;
}

// Makes an actor and lists it before Init and Load run. An actor that fails to load therefore
// still holds its id, and the same id can be used again only after DeleteEso or DeleteAllEso.
HRESULT CAdvTheaterPlayer::CreateEso(DWORD id, const WCHAR* file, const WCHAR* component, const WCHAR* image,
                                     bool loop, bool flag5, bool flag6) {
    if (!file || !component) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : eso %u : no file", id);
    // Checked before allocating, because emplace would leave an existing entry in place and the
    // new actor would have no owner.
    if (m_Actors.count(id)) return LogHr(E_THEATER_ESO_EXISTS, SRC_LOC, LOG_ERROR, u"theater : eso %u exists", id);
    auto* actor = new (std::nothrow) CAdvTheaterEso;
    if (!actor) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : eso %u : no memory", id);
    actor->SetFlags(loop, flag5, flag6);
    try {
        m_Actors.emplace(id, actor);
    } catch (const std::bad_alloc&) {
        // The table owns its actors, so one that could not be listed has to be deleted here.
        delete actor;
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"theater : eso %u : not listed", id);
    }
    HRESULT hr = actor->Init(id);
    if (SUCCEEDED(hr)) hr = actor->Load(file, component, image);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : eso %u : \"%s\" : hr=0x%08x", id, file, hr);
    return S_OK;
}

HRESULT CAdvTheaterPlayer::DeleteEso(DWORD id) {
    const auto it = m_Actors.find(id);
    if (it == m_Actors.end()) return LogHr(E_THEATER_NO_ESO, SRC_LOC, LOG_ERROR, u"theater : no eso %u", id);
    delete it->second;
    m_Actors.erase(it);
    return S_OK;
}

CAdvTheaterEso* CAdvTheaterPlayer::FindEso(DWORD id) const {
    const auto it = m_Actors.find(id);
    return it == m_Actors.end() ? nullptr : it->second;
}

// m_DrawOrder and m_Distances hold the same pointers without owning them, so they are emptied
// together with the table.
void CAdvTheaterPlayer::DeleteAllEso() {
    for (const auto& [id, actor] : m_Actors) delete actor;
    m_Actors.clear();
    m_DrawOrder.clear();
    m_Distances.clear();
}

HRESULT CAdvTheaterPlayer::LoadScene(const WCHAR* name, bool) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : no scene name");
    // Clears the shown flag as well: a new scene starts hidden until ShowScene is called for it.
    UnloadScene();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    g_Graphics.EnableMultiSampleAntiAlias(true);
    const bool hardware = g_Graphics.IsHardwareVertexProcessing();
    // The reset viewport is the whole back buffer: the stage's screen.
    D3DVIEWPORT9 screen{0, 0, 800, 600, 0.0f, 1.0f};
    if (g_Graphics.m_pDevice) g_Graphics.m_pDevice->GetViewport(&screen);
    m_Scene.SetScreenSize(screen.Width, screen.Height);
    WCHAR entry[kSceneNameChars];
    HRESULT hr = FormatString(entry, kSceneNameChars, u"%s.vgs", name);
    if (SUCCEEDED(hr)) hr = m_Scene.Load(u"btf.arc", entry, hardware, false);
    if (FAILED(hr)) {
        UnloadScene();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene \"%s\" not loaded : hr=0x%08x", name, hr);
    }
    // A starting view only; Draw overwrites eye and target from the shared camera.
    if (CVGSCamera* camera = m_Scene.GetCamera(-1)) {
        camera->SetEye(0, 100, -100);
        camera->SetTarget(0, 0, 0);
    }
    m_Scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    m_Scene.SelectLight(-1);
    m_Scene.SelectFog(-1);
    // Set only after the load has started without error. From here on ShowScene takes effect and
    // Update polls the load.
    m_SceneRequested = true;
    return S_OK;
}

// Does its work once per load: after m_ScenePrepared is set, further calls return at once.
HRESULT CAdvTheaterPlayer::FinishSceneLoad() {
    if (m_ScenePrepared || !m_SceneRequested) return S_OK;
    HRESULT loadResult = S_OK;
    // A texture that failed ends the poll too: the load is over, not still running.
    const bool done = m_Scene.IsTextureLoadDone(&loadResult);
    if (FAILED(loadResult))
        return LogHr(loadResult, SRC_LOC, LOG_ERROR, u"theater : scene textures : hr=0x%08x", loadResult);
    if (!done) return 1;
    // Set before the textures are created. If that fails during Update, UnloadScene clears it
    // again.
    m_ScenePrepared = true;
    const HRESULT hr = m_Scene.CreateTextures();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene textures : hr=0x%08x", hr);
    m_Scene.Prepare();
    m_Scene.SetRepeatCount(2, 1, 1);
    return S_OK;
}

void CAdvTheaterPlayer::ShowScene(bool show) {
    if (m_SceneRequested) m_SceneShown = show;
}

void CAdvTheaterPlayer::UnloadScene() {
    m_Scene.Unload();
    m_SceneShown = m_ScenePrepared = m_SceneRequested = false;
}

// Moves one command on. The end is recorded even if the fetch fails, because Step fills in the
// flag before it fetches; Update then stops running the script.
HRESULT CAdvTheaterPlayer::StepScript() {
    bool ended = false;
    const HRESULT hr = m_Script.Step(&ended, 0);
    if (ended) m_ScriptFinished = true;
    return hr;
}

HRESULT CAdvTheaterPlayer::GetCameraEye(D3DXVECTOR3* eye) const {
    if (!eye) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"theater : no output");
    *eye = m_Stage.GetCameraEye();
    return S_OK;
}

}  // namespace AdvPart
