/*
 * Runs the menu background as a task whose Move picks a handler by the phase number. A start goes
 * through load, cover and uncover to shown; a switch leaves, fades to black and loads again, while
 * a close takes the same way out but ends the task. ChangeMenuBg and CloseMenuBg only set the
 * scene name, the change flag and, for a close, the phase; the following Move calls do the work.
 * The fades count m_Timer up to MENU_BG_FADE_MS and derive m_Fill from it, the alpha of the black
 * that Draw lays over the scene.
 */
#include "Game/GameMenu/MenuBg.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/ExitError.h"

namespace GameMenu {

namespace {

constexpr const WCHAR* kArchive = u"gd.arc";
// Indexed by kind, so the order here is the meaning of the kind. m_pSceneName points at these
// constants and is never freed.
constexpr const WCHAR* kScenes[MENU_BG_KINDS] = {u"汎用背景.vgs", u"汎用背景02.vgs"};
constexpr RECT kScreen{0, 0, 800, 600};

// A live task's work; null otherwise. A work of another class is logged as a bad cast.
HRESULT InrWork(CTaskInfo* task, CTWork_MenuBg** out) {
    *out = nullptr;
    // No live task is S_FALSE, not an error, and each caller turns it into its own answer:
    // CloseMenuBg passes it on, ChangeMenuBg and InrSceneTextures give S_OK, the two queries give
    // false.
    if (!task || !(task->GetStateFlags() & TASK_ALIVE)) return S_FALSE;
    return GetTaskWorkAs(task, out);
}

// For a live task: the scene's video textures let go for a while, or made again.
HRESULT InrSceneTextures(CTaskInfo* task, bool release) {
    CTWork_MenuBg* work = nullptr;
    HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    // A restore before PhaseCover has created the textures skips CreateTextures, because that
    // phase makes them itself; the released flag is cleared all the same.
    if (release)
        hr = work->m_Scene.RequestTextureRelease();
    else if (work->m_TexturesCreated)
        hr = work->m_Scene.CreateTextures();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background textures %s : hr=0x%08x",
                     release ? u"release" : u"restore", hr);
    // Reached only on success, so after a failure Draw goes on with the state it had before.
    work->m_TexturesReleased = release;
    return S_OK;
}

STaskResult InrMoveProc(CTaskInfo* task) {
    CTWork_MenuBg* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = work->Move(GetFrameInput().gameDelta);
    // A failed phase handler ends here as an exit error. A handler that is merely waiting must
    // therefore return S_OK, as PhaseCover does while the textures load.
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDrawProc(CTaskInfo* task) {
    CTWork_MenuBg* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    // A failed BeginScene (a lost device) leaves the frame undrawn.
    if (hr == S_OK) hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

}  // namespace

// Indexed by EMenuBgPhase, so both must keep the same order: phase 3, MENU_BG_UNCOVER, runs the
// fourth entry. The ended phase is 0 and its handler does nothing.
const CTWork_MenuBg::PhaseFunc CTWork_MenuBg::kPhases[MENU_BG_PHASES] = {
    &CTWork_MenuBg::PhaseNone,    &CTWork_MenuBg::PhaseLoad,    &CTWork_MenuBg::PhaseCover,
    &CTWork_MenuBg::PhaseUncover, &CTWork_MenuBg::PhaseShown,   &CTWork_MenuBg::PhaseLeave,
    &CTWork_MenuBg::PhaseFadeOut, &CTWork_MenuBg::PhaseEndFade,
};

// PhaseEndFade ends the task without unloading the scene; that happens here, when the work is
// destroyed.
CTWork_MenuBg::~CTWork_MenuBg() {
    m_Scene.Unload();
}

HRESULT CTWork_MenuBg::Setup(CTaskInfo* task, DWORD kind) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu background without a task");
    m_pTask = task;
    HideTask(task);
    m_Fill = 0;
    m_Ready = false;
    m_Skip = false;
    const HRESULT hr = SetKind(kind);
    if (FAILED(hr)) return hr;
    // SetKind has just raised this flag. It is lowered again so that PhaseLoad treats the first
    // load as a start, fading from clear, and IsMenuBgChanging does not report a switch.
    m_Change = false;
    m_TexturesReleased = false;
    m_Phase = MENU_BG_LOAD;
    return S_OK;
}

// Leaves the phase alone: PhaseShown picks the request up. During a switch's fade-out a further
// call replaces the name, and PhaseLoad then loads the later scene.
HRESULT CTWork_MenuBg::SetKind(DWORD kind) {
    if (kind >= MENU_BG_KINDS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu background kind %u", kind);
    m_pSceneName = kScenes[kind];
    m_Change = true;
    return S_OK;
}

HRESULT CTWork_MenuBg::Move(DWORD ms) {
    if (m_Phase >= MENU_BG_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu background phase %u", m_Phase);
    const PhaseFunc run = kPhases[m_Phase];
    HRESULT hr = (this->*run)(ms);
    // m_Loaded is false from PhaseLoad until PhaseCover has seen the textures arrive, which keeps
    // the motion off a half-loaded scene.
    if (SUCCEEDED(hr) && m_Loaded) hr = m_Scene.UpdateMotion(static_cast<INT>(ms));
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background phase %u : hr=0x%08x", m_Phase, hr);
    // Taken after the handler, so a key acts on the fade from the next frame on, and a key in the
    // frame of PhaseLoad survives the reset made there.
    if (IsInterruptInput()) m_Skip = true;
    return S_OK;
}

// m_Skip is not used up here. It stays set until the next PhaseLoad, so one key press completes
// all the fades up to then, including a later fade-out.
bool CTWork_MenuBg::InrFadeStep(DWORD ms) {
    m_Timer += ms;
    return m_Timer >= MENU_BG_FADE_MS || m_Skip;
}

HRESULT CTWork_MenuBg::PhaseNone(DWORD) {
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseLoad(DWORD) {
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    g_Graphics.EnableMultiSampleAntiAlias(true);
    // A switch drops the scene shown before.
    m_Scene.Unload();
    // Both flags must fall together with the unload: m_Loaded stops UpdateMotion and
    // m_TexturesCreated stops Draw from using a scene that is gone.
    m_Loaded = m_TexturesCreated = false;
    HRESULT hr = m_Scene.Load(kArchive, m_pSceneName, g_Graphics.IsHardwareVertexProcessing(), false);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background %s in %s : hr=0x%08x", m_pSceneName,
                     kArchive, hr);
    m_Scene.SetScreenSize(800, 600);
    m_Scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    // On a switch PhaseFadeOut has already made the screen black, so the fill stays at 255 and the
    // full timer lets PhaseCover go straight to the texture check. A first start begins clear at
    // 0.
    if (m_Change) {
        m_Fill = 255;
        m_Timer = MENU_BG_FADE_MS;
    } else {
        m_Fill = 0;
        m_Timer = 0;
    }
    RequestZeroFrameDelta();
    ShowTask(m_pTask);
    m_Skip = false;
    m_Phase = MENU_BG_COVER;
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseCover(DWORD ms) {
    m_Timer += ms;
    if (m_Timer < MENU_BG_FADE_MS && !m_Skip) {
        // The timer is below 200 here, so the alpha stays below 255: at 50 ms it is 50 * 255 / 200
        // = 63.
        m_Fill = static_cast<WORD>(m_Timer * 255 / MENU_BG_FADE_MS);
        return S_OK;
    }
    // From here on the screen is held black however long the textures take; the timer is pinned so
    // that it does not keep growing. The skip flag shortens the fade but not this wait.
    m_Timer = MENU_BG_FADE_MS;
    m_Fill = 255;
    HRESULT hr = S_OK;
    // A false answer has two meanings, told apart by hr: a failure code is a broken load, anything
    // else means still loading, and the phase is tried again next frame.
    if (!m_Scene.IsTextureLoadDone(&hr)) {
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background %s textures : hr=0x%08x",
                         m_pSceneName, hr);
        return S_OK;
    }
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background %s textures : hr=0x%08x", m_pSceneName,
                     hr);
    m_Loaded = true;
    hr = m_Scene.CreateTextures();
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background %s textures : hr=0x%08x", m_pSceneName,
                     hr);
    m_Scene.Prepare();
    // Set only after the textures exist and the scene is prepared, since this flag lets Draw use
    // the scene. The fill is still 255, so the first frame drawn is hidden under black.
    m_TexturesCreated = true;
    SetMenuBgCamera(&m_Scene);
    m_Timer = 0;
    m_Fill = 255;
    m_Ready = true;
    Log(SRC_LOC, LOG_REPORT, u"menu background : %s shown", m_pSceneName);
    m_Phase = MENU_BG_UNCOVER;
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseUncover(DWORD ms) {
    if (!InrFadeStep(ms)) {
        // The cover fade reversed: at 50 ms the alpha is 255 - 63 = 192.
        m_Fill = static_cast<WORD>(255 - m_Timer * 255 / MENU_BG_FADE_MS);
        return S_OK;
    }
    m_Fill = 0;
    m_Timer = MENU_BG_FADE_MS;
    // A change asked for during the load or the fade-in is dropped.
    m_pSceneName = nullptr;
    // IsMenuBgChanging reports this flag, so a switch counts as finished only once the new scene
    // has fully faded in.
    m_Change = false;
    m_Phase = MENU_BG_SHOWN;
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseShown(DWORD) {
    if (m_pSceneName && m_Change) m_Phase = MENU_BG_LEAVE;
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseLeave(DWORD) {
    m_Fill = 0;
    m_Timer = 0;
    m_Phase = MENU_BG_FADE_OUT;
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseFadeOut(DWORD ms) {
    if (!InrFadeStep(ms)) {
        m_Fill = static_cast<WORD>(m_Timer * 255 / MENU_BG_FADE_MS);
        return S_OK;
    }
    m_Timer = 0;
    m_Fill = 255;
    // The flag decides what the black leads to: a switch still has it set and loads the scene in
    // m_pSceneName, while CloseMenuBg has cleared it.
    if (m_Change) {
        m_Phase = MENU_BG_LOAD;
    } else {
        HideTask(m_pTask);
        m_Phase = MENU_BG_END_FADE;
    }
    return S_OK;
}

HRESULT CTWork_MenuBg::PhaseEndFade(DWORD ms) {
    if (!InrFadeStep(ms)) {
        m_Fill = static_cast<WORD>(255 - m_Timer * 255 / MENU_BG_FADE_MS);
        return S_OK;
    }
    m_Timer = 0;
    m_Fill = 0;
    // Stops Draw from using the scene from now on, though it stays loaded until the work is
    // destroyed.
    m_TexturesCreated = false;
    EndTaskKeepSlot(m_pTask);
    Log(SRC_LOC, LOG_REPORT, u"menu background : closed");
    m_Phase = MENU_BG_ENDED;
    return S_OK;
}

HRESULT CTWork_MenuBg::Draw() {
    HRESULT hr = S_OK;
    // The fill is drawn even without the scene, so the fades work while it loads or its textures
    // are released.
    if (m_TexturesCreated && !m_TexturesReleased) hr = DrawMenuBgScene(&m_Scene);
    if (SUCCEEDED(hr) && m_Fill != 0)
        hr = DrawFillRect(&g_Graphics, &kScreen, 0, 0, 1.0f, 1.0f, 0.0f, 0, m_Fill, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : menu background draw : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace GameMenu

using GameMenu::CTWork_MenuBg;

// The eye looks along the x axis towards smaller x, 696.39 units from the target. A scene without
// a camera is left as it is.
void SetMenuBgCamera(CVGScene* scene) {
    static constexpr float kEyeX = 2823.71f, kTargetX = 2127.32f;
    if (CVGSCamera* camera = scene->GetCamera(-1)) {
        camera->SetEye(kEyeX, 0.0f, 0.0f);
        camera->SetTarget(kTargetX, 0.0f, 0.0f);
    }
}

HRESULT DrawMenuBgScene(CVGScene* scene) {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    // Without a device nothing is drawn and the frame still counts as good.
    if (!device) return S_OK;
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.EnableMultiSampleAntiAlias(true);
    HRESULT hr = S_OK;
    if (CVGSCamera* camera = scene->GetCamera(-1)) hr = camera->Apply(device);
    if (SUCCEEDED(hr)) hr = scene->Draw(true, nullptr);
    // Done after a failed draw too, because whatever is drawn next, such as the black fill, relies
    // on the default states.
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.ApplyDefaultStates();
    return hr;
}

HRESULT StartMenuBg(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority, DWORD kind) {
    if (!slot || kind >= GameMenu::MENU_BG_KINDS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : menu background kind %u", kind);
    const SChildTaskDesc desc{.what = u"menu background",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = GameMenu::InrMoveProc,
                              .draw = GameMenu::InrDrawProc};
    const HRESULT hr = CreateChildTask<CTWork_MenuBg>(
        SRC_LOC, slot, desc, nullptr,
        [kind](CTaskInfo* task, CTWork_MenuBg* work) { return work->Setup(task, kind); });
    // A plain E_FAIL from the creation is answered as out of memory; other codes pass unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}

HRESULT CloseMenuBg(CTaskInfo* task) {
    CTWork_MenuBg* work = nullptr;
    const HRESULT hr = GameMenu::InrWork(task, &work);
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    // Works from any running phase, also in the middle of a load. With the name and the flag
    // cleared, PhaseFadeOut goes on to the end fade instead of another load. An ended task is left
    // alone so that it does not start fading again.
    if (work->m_Phase != GameMenu::MENU_BG_ENDED) {
        work->m_pSceneName = nullptr;
        work->m_Change = false;
        work->m_Phase = GameMenu::MENU_BG_LEAVE;
    }
    return S_OK;
}

// True from the moment the first scene is ready under full black, before its fade-in, and it stays
// true through later switches and the closing.
bool IsMenuBgReady(CTaskInfo* task) {
    CTWork_MenuBg* work = nullptr;
    return GameMenu::InrWork(task, &work) == S_OK && work->m_Ready;
}

HRESULT ChangeMenuBg(CTaskInfo* task, DWORD kind) {
    CTWork_MenuBg* work = nullptr;
    const HRESULT hr = GameMenu::InrWork(task, &work);
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
    return work->SetKind(kind);
}

bool IsMenuBgChanging(CTaskInfo* task) {
    CTWork_MenuBg* work = nullptr;
    return GameMenu::InrWork(task, &work) == S_OK && work->m_Change;
}

HRESULT ReleaseMenuBgTextures(CTaskInfo* task) {
    return GameMenu::InrSceneTextures(task, true);
}

HRESULT RestoreMenuBgTextures(CTaskInfo* task) {
    return GameMenu::InrSceneTextures(task, false);
}
