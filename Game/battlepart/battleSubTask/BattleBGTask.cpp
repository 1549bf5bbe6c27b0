/*
 * Runs the battle field as a chain of phases, where the task's move function is itself the state:
 * a phase installs its successor, and the query and start functions compare that pointer. Loading
 * ends parked on TaskDoneFunc until StartBattleBG lets the field be shown. Camera requests write a
 * goal into the nine tween channels of the task's work object; the tween phase steps them, copies
 * them to the battle camera in g_BattleBG and derives the eso camera from them. Scroll stays in
 * the work object and takes effect when the field is drawn.
 */
#include "Game/battlepart/battleSubTask/BattleBGTask.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/eso/EsoCamera.h"
#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"

namespace {

using V = D3DXVECTOR3;

// The rows share eye and target and differ only in the offset's z: 500, 0 and -500. Row 1 holds
// the same numbers as kDefault.
const SBattleCameraView kRowViews[BATTLE_CAMERA_ROWS] = {
    {V(0, 40, -750), V(0, 128, 500), V(0, 40, 0)},
    {V(0, 40, -750), V(0, 128, 0), V(0, 40, 0)},
    {V(0, 40, -750), V(0, 128, -500), V(0, 40, 0)},
};
const SBattleCameraView kOverview{V(170, 240, -750), V(0, 128, -400), V(100, 40, -50)};
const SBattleCameraView kDefault{V(0, 40, -750), V(0, 128, 0), V(0, 40, 0)};
const V kMemberOffset(0, 128, -400);
// Indexed by row, then by place. GetBattleMemberCamera checks the place against a literal 3, so a
// wider table needs that check changed with it.
const SBattleCameraView kMemberViews[BATTLE_CAMERA_ROWS][3] = {
    {{V(1070, 240, 0), kMemberOffset, V(400, 40, 1000)},
     {V(1250, 240, 250), kMemberOffset, V(570, 0, 1000)},
     {V(1430, 240, 250), kMemberOffset, V(660, 40, 1000)}},
    {{V(510, 190, -250), kMemberOffset, V(250, 40, 500)},
     {V(690, 190, -250), kMemberOffset, V(380, 40, 500)},
     {V(870, 190, -250), kMemberOffset, V(510, 40, 500)}},
    {{V(170, 240, -750), kMemberOffset, V(120, 40, 0)},
     {V(300, 240, -750), kMemberOffset, V(230, 40, 0)},
     {V(430, 240, -750), kMemberOffset, V(360, 40, 0)}},
};
// The offset SetBattleCameraEyeTarget gives while the overview is the preset.
const V kOverviewEyeTargetOffset(0, 128, -500);
constexpr int kTweenDecelerate = -1;
// Control flag: the skill information panel is open, and the field holds still under it.
constexpr DWORD kSkillPanelOpen = 0x1000000;

STaskResult PhaseCameraSetup(CTaskInfo* task);
STaskResult PhaseTextureWait1(CTaskInfo* task);
STaskResult PhaseTextureWait2(CTaskInfo* task);
STaskResult PhaseShow(CTaskInfo* task);
STaskResult PhaseTween(CTaskInfo* task);
STaskResult PhaseRunning(CTaskInfo* task);

HRESULT InrInvalid(const SSrcLoc* location) {
    return BattleReportError(location, 0, E_INVALIDARG, u"", u"Invalid Argument.");
}

template <class F>
HRESULT InrOnWork(const SSrcLoc* location, CTaskInfo* task, F op) {
    return WithBattleSubTaskWork<CWork_BattleBGTask>(location, task, op);
}

// Reports the error and turns it into TASK_ERROR, so a phase can fail in a single return
// statement.
STaskResult InrFail(const SSrcLoc* location, HRESULT hr, const WCHAR* text) {
    BattleReportError(location, 0, hr, u"", text);
    return TASK_ERROR;
}

STaskResult InrDrawFailed(const SSrcLoc* location, HRESULT hr) {
    LogHr(hr, location, LOG_ERROR, u"battle field : Direct3D error : hr=0x%08x", hr);
    return TASK_ERROR;
}

// A phase added after the show step must be listed here too. Otherwise StartBattleBG rejects the
// task, IsBattleBGReady answers false and a camera move no longer switches it to the tween phase.
bool InrIsStarted(const CTaskInfo* task) {
    const TaskFunc move = task->GetMoveFunc();
    return move == PhaseShow || move == PhaseTween || move == PhaseRunning;
}

// The fighter's playing animation has camera presets of its own (and, with playing, is still
// playing them).
bool InrHasOwnCamera(CBattleChar* c, bool playing) {
    // A missing fighter, mode or main animation counts as having no camera. A non-null main
    // implies a non-null cache, which makes the IsResting call at the end valid.
    if (!c) return false;
    const CBattleESOCash* cache = c->GetMode(c->GetPlayMode());
    const CBattleESO* main = cache ? cache->GetCurrentMain() : nullptr;
    return main && main->HasCameraPresets() && !(playing && cache->IsResting());
}

// Either the head fighter or the main target can hold the eso camera; once that animation is
// resting, it no longer blocks aiming.
bool InrMayAim() {
    return !InrHasOwnCamera(g_BattleCtrl.GetHead(), true) &&
           !InrHasOwnCamera(g_BattleCtrl.GetMainTarget(), true);
}

// Eye and target drop by the same 40, so the viewing direction is kept: the overview's eye height
// 240 becomes 200 and its target height 40 becomes 0. The view's offset is not passed on.
void InrAimEsoCamera(const SBattleCameraView& view) {
    CEsoCamera* camera = EsoCamera();
    camera->SetManual(true);
    camera->SetEye(view.eye.x, view.eye.y - BATTLE_ESO_CAMERA_DROP, view.eye.z);
    camera->SetTarget(view.target.x, view.target.y - BATTLE_ESO_CAMERA_DROP, view.target.z);
}

// A scene that isn't loaded counts as success, so the phases go on without motion.
HRESULT InrStepScene(DWORD ms) {
    CVGSQWScene* scene = g_BattleBG.GetCurrentScene();
    return scene->IsLoaded() ? scene->UpdateMotion(static_cast<INT>(ms)) : S_OK;
}

// A camera move returns a started task to the tween phase; one still loading keeps loading and
// meets its channels when it is shown.
void InrEnterTween(CTaskInfo* task) {
    // Switching a loading task here would skip its texture waits. A parked task is left alone as
    // well, because StartBattleBG recognises it by TaskDoneFunc.
    if (InrIsStarted(task)) task->SetMoveFunc(PhaseTween, nullptr);
}

STaskResult PhaseLoad(CTaskInfo* task) {
    const CBattleParam* param = GetRunningBattleParam();
    HRESULT hr = param ? g_BattleBG.SelectScene(0, false) : E_FAIL;
    if (SUCCEEDED(hr)) hr = g_BattleBG.LoadScene(param->GetFieldName(0), 0);
    // The second scene is optional: an empty name skips it. The first name is passed on unchecked.
    if (SUCCEEDED(hr) && *param->GetFieldName(1)) hr = g_BattleBG.LoadScene(param->GetFieldName(1), 1);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr, u"VGS File Open Error.");
    task->SetMoveFunc(PhaseCameraSetup, nullptr);
    return PhaseCameraSetup(task);
}

// The channels are set to the default view as well as the camera, since the first tween step after
// the show phase copies the channels over whatever the camera holds.
STaskResult PhaseCameraSetup(CTaskInfo* task) {
    CWork_BattleBGTask* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    work->StartCamera(kDefault, 0);
    CVGSCamera& camera = g_BattleBG.GetCamera();
    // The field's own camera is copied first and then loses its eye, offset and target to the
    // default view; what else it carries stays. Copying after the setters would bring back the
    // field's view.
    if (const CVGSCamera* fieldCamera = g_BattleBG.GetCurrentScene()->GetCamera(0)) camera = *fieldCamera;
    camera.SetEye(kDefault.eye.x, kDefault.eye.y, kDefault.eye.z);
    camera.SetOffset(kDefault.offset.x, kDefault.offset.y, kDefault.offset.z);
    camera.SetTarget(kDefault.target.x, kDefault.target.y, kDefault.target.z);
    if (g_Graphics.m_pDevice) camera.Apply(g_Graphics.m_pDevice);
    task->SetMoveFunc(PhaseTextureWait1, nullptr);
    return TASK_DONE;
}

// Not loaded with a successful error code means try again at the next move; not loaded with a
// failure code ends the task. Textures are updated only once scene 0 is ready.
STaskResult PhaseTextureWait1(CTaskInfo* task) {
    HRESULT error = S_OK;
    if (!IsFieldSceneTextureLoaded(0, &error)) {
        if (FAILED(error)) return InrFail(SRC_LOC, error, u"Texture Load Error.");
        return TASK_DONE;
    }
    const HRESULT hr = g_BattleBG.UpdateTextures(BATTLE_BG_CURRENT);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr, u"Texture Create Error.");
    task->SetMoveFunc(PhaseTextureWait2, nullptr);
    return PhaseTextureWait2(task);
}

STaskResult PhaseTextureWait2(CTaskInfo* task) {
    HRESULT error = S_OK;
    if (!IsFieldSceneTextureLoaded(1, &error)) {
        if (FAILED(error)) return InrFail(SRC_LOC, error, u"Texture Load Error.");
        return TASK_DONE;
    }
    // From here the task idles on TaskDoneFunc, still hidden. StartBattleBG tests for exactly this
    // function, so parking on another one would make it report an invalid call.
    NotifyBattleTask(task, 0, 0, 0);
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

// The tween phase follows even if no camera move was requested: its first pass puts the channels
// into the camera, and with no channel running it goes on to PhaseRunning.
STaskResult PhaseShow(CTaskInfo* task) {
    task->SetMoveFunc(PhaseTween, nullptr);
    SetBattleSubTaskShown(task, true);
    return TASK_DONE;
}

STaskResult PhaseTween(CTaskInfo* task) {
    CWork_BattleBGTask* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    // Decided before the scene and the channels advance, and used at the end of the step. While a
    // fighter's animation drives the camera, the battle camera still tweens but the eso camera is
    // left alone.
    const bool aim = InrMayAim();
    const DWORD ms = GetBattleStepMs();
    HRESULT hr = InrStepScene(ms);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr, u"BG Script Error.");
    bool running = false;
    // Step stands left of the || so that every channel advances. With running first, the first
    // moving channel would short-circuit the rest and freeze them. Step takes seconds: 16 ms
    // becomes 0.016.
    for (CTween& channel : work->m_Channels)
        running = channel.Step(static_cast<float>(ms) / 1000.0f) != 0 || running;
    // Only the next move is affected; the final channel values are still applied below in this
    // call.
    if (!running) task->SetMoveFunc(PhaseRunning, nullptr);
    work->ApplyChannels();
    if (g_Graphics.m_pDevice) g_BattleBG.GetCamera().Apply(g_Graphics.m_pDevice);
    if (aim && FAILED(hr = AimEsoCameraAndAnchors(work))) return InrFail(SRC_LOC, hr, u"Error.");
    return TASK_DONE;
}

// At rest the battle camera is not rewritten from the channels, so a view placed by
// SetBattleCameraEyeTarget stays. The eso camera is aimed again on each step, from the channels
// and not from the battle camera.
STaskResult PhaseRunning(CTaskInfo* task) {
    CWork_BattleBGTask* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    const bool aim = InrMayAim();
    // Returning here skips both the eso camera and the scene's motion.
    if (g_BattleCtrl.IsFlag(kSkillPanelOpen)) return TASK_DONE;
    if (g_BattleCtrl.GetEsoPlayer() && aim) {
        InrAimEsoCamera(work->GetChannels());
        EsoCamera()->SetDistance(BATTLE_ESO_CAMERA_DISTANCE);
    }
    const HRESULT hr = InrStepScene(GetBattleStepMs());
    return FAILED(hr) ? InrFail(SRC_LOC, hr, u"BG Script Error.") : TASK_DONE;
}

STaskResult DrawField(CTaskInfo* task) {
    CWork_BattleBGTask* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    HRESULT hr = BeginBattleScene();
    if (FAILED(hr)) return InrDrawFailed(SRC_LOC, hr);
    CVGSQWScene* scene = g_BattleBG.GetCurrentScene();
    if (g_Graphics.m_pDevice) hr = g_BattleBG.GetCamera().Apply(g_Graphics.m_pDevice);
    if (SUCCEEDED(hr) && scene->IsLoaded()) {
        D3DXMATRIX world;
        // Scrolling shifts the field's geometry along x and leaves the camera where it is: a
        // scroll of 120 draws the field 120 units towards positive x.
        D3DXMatrixTranslation(&world, static_cast<float>(work->m_Scroll), 0, 0);
        hr = scene->Draw(true, &world);
    }
    // Called even when the camera or the draw failed, so that a successful begin gets its end. The
    // earlier error is then reported in preference to the one from ending.
    const HRESULT ended = EndBattleScene();
    if (FAILED(hr)) return InrDrawFailed(SRC_LOC, hr);
    if (FAILED(ended)) return InrDrawFailed(SRC_LOC, ended);
    return TASK_DONE;
}

}  // namespace

SBattleCameraView GetBattleCameraPreset(LONG preset) {
    return preset >= 0 && preset < BATTLE_CAMERA_ROWS ? kRowViews[preset] : kOverview;
}

SBattleCameraView GetBattleCameraDefault() {
    return kDefault;
}

SBattleCameraView GetBattleMemberCamera(LONG row, LONG place) {
    return row >= 0 && row < BATTLE_CAMERA_ROWS && place >= 0 && place < 3 ? kMemberViews[row][place]
                                                                           : kDefault;
}

CWork_BattleBGTask::~CWork_BattleBGTask() {
    g_BattleBG.Release();
}

// With bounds -400 to 400, a scroll of 390 plus 30 gives 420, which wraps to -400 + 20 = -380;
// -410 wraps to 390. The bounds themselves count as inside and are cut to whole numbers. Just one
// wrap is made, enough for a step no longer than the span. Without a loaded scene or valid bounds,
// dx is added unwrapped.
void CWork_BattleBGTask::Scroll(LONG dx) {
    m_Scroll += dx;
    CVGSQWScene* scene = g_BattleBG.GetCurrentScene();
    if (!scene->IsLoaded() || !scene->IsBoundsValid()) return;
    float minX = 0, maxX = 0;
    scene->GetBoundsX(&minX, &maxX);
    const LONG low = static_cast<LONG>(minX);
    const LONG high = static_cast<LONG>(maxX);
    if (m_Scroll < low)
        m_Scroll = high + (m_Scroll - low);
    else if (m_Scroll > high)
        m_Scroll = low + (m_Scroll - high);
}

// Starts from the camera's present view, not from the old channel values, so a move begun in
// mid-tween or after SetBattleCameraEyeTarget continues from there. The camera itself isn't
// written here: ApplyChannels must follow, directly or through the tween phase. Roll has no
// channel and is not tweened.
void CWork_BattleBGTask::StartCamera(const SBattleCameraView& goal, DWORD durationMs) {
    const CVGSCamera& camera = g_BattleBG.GetCamera();
    SBattleCameraView from{};
    camera.GetEye(&from.eye, true);
    camera.GetOffset(&from.offset);
    camera.GetTarget(&from.target, true);
    const V* starts[3] = {&from.eye, &from.offset, &from.target};
    const V* ends[3] = {&goal.eye, &goal.offset, &goal.target};
    for (DWORD v = 0; v < 3; ++v) {
        const float a[3] = {starts[v]->x, starts[v]->y, starts[v]->z};
        const float b[3] = {ends[v]->x, ends[v]->y, ends[v]->z};
        // Three channels per vector: the target's y is 2 * 3 + 1 = channel 7. GetChannels reads
        // back with the same layout, from 0, 3 and 6.
        for (DWORD axis = 0; axis < 3; ++axis)
            m_Channels[v * 3 + axis].StartMs(durationMs, a[axis], b[axis], kTweenDecelerate);
    }
}

SBattleCameraView CWork_BattleBGTask::GetChannels() const {
    const auto at = [this](DWORD first) {
        return V(m_Channels[first].GetCurrent(), m_Channels[first + 1].GetCurrent(),
                 m_Channels[first + 2].GetCurrent());
    };
    return {at(0), at(3), at(6)};
}

void CWork_BattleBGTask::ApplyChannels() {
    const SBattleCameraView view = GetChannels();
    CVGSCamera& camera = g_BattleBG.GetCamera();
    camera.SetEyeV(&view.eye);
    camera.SetOffset(view.offset.x, view.offset.y, view.offset.z);
    camera.SetTargetV(&view.target);
}

// The eso camera comes from the channels, but screen points and yaw come from the battle camera,
// so callers run ApplyChannels first to make the two agree. Whether a fighter's animation owns the
// camera is left to the caller. The first projection failure stops the loop, leaving later
// fighters as they were.
HRESULT AimEsoCameraAndAnchors(CWork_BattleBGTask* work) {
    if (!work) return InrInvalid(SRC_LOC);
    InrAimEsoCamera(work->GetChannels());
    const CVGSCamera& camera = g_BattleBG.GetCamera();
    const float yaw = camera.GetYaw();
    for (DWORD side = 0; side < BATTLE_SIDES; ++side)
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
            CBattleChar* c = g_BattleCtrl.GetCharacter(side, member);
            CBattleESOCash* cache = c ? c->GetMode(c->GetPlayMode()) : nullptr;
            CBattleESO* main = cache ? cache->GetCurrentMain() : nullptr;
            if (!main) continue;
            const HRESULT hr = c->ProjectPlayingPosition(&camera);
            if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
            // The anchor faces the camera about the vertical axis; its other angles stay.
            if (CTest3DObject* anchor = main->GetPlayer().GetAnchorObject()) {
                const D3DXVECTOR3 r = anchor->m_Matrix.GetRelativeRotation();
                anchor->m_Matrix.SetRotation(r.x, yaw, r.z);
            }
        }
    return S_OK;
}

HRESULT CreateBattleBGTask(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"battle field",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_BG_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_BG_DRAW_PRIORITY,
                                  .move = PhaseLoad,
                                  .draw = DrawField,
                                  .shown = false};
    return CreateBattleSubTask<CWork_BattleBGTask>(SRC_LOC, desc, nullptr,
                                                   [](CTaskInfo*, CWork_BattleBGTask* work) {
                                                       // Adds nothing, but wraps the initial 0 into the
                                                       // bounds if a scene is already loaded: with bounds
                                                       // 100 to 500 it becomes 500 - 100 = 400.
                                                       work->Scroll(0);
                                                       return S_OK;
                                                   });
}

HRESULT StartBattleBG(CTaskInfo* task) {
    CWork_BattleBGTask* work = nullptr;
    HRESULT hr = GetBattleSubTaskWork(SRC_LOC, task, &work);
    if (FAILED(hr)) return hr;
    if (task->GetMoveFunc() == TaskDoneFunc) {
        task->SetMoveFunc(PhaseShow, nullptr);
        return S_OK;
    }
    if (!InrIsStarted(task)) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"Invalid Function Call");
    // The phase is left alone, so a tween in progress carries on.
    SetBattleSubTaskShown(task, true);
    return S_OK;
}

bool IsBattleBGReady(CTaskInfo* task) {
    return task && (task->GetMoveFunc() == TaskDoneFunc || InrIsStarted(task));
}

// False as soon as a move has put a started task into the tween phase, even a 0 ms
// MoveBattleCamera, until a tween step finds no channel running. A 0 ms SetBattleCameraPreset
// leaves the phase as it is.
bool IsBattleBGCameraAtRest(CTaskInfo* task) {
    return task && task->GetMoveFunc() == PhaseRunning;
}

HRESULT SetBattleCameraPreset(CTaskInfo* task, LONG preset, DWORD durationMs) {
    CWork_BattleBGTask* work = nullptr;
    HRESULT hr = GetBattleSubTaskWork(SRC_LOC, task, &work);
    if (FAILED(hr)) return hr;
    // Stored unchecked; SetBattleCameraEyeTarget does the range test when it picks an offset.
    work->m_Preset = preset;
    const SBattleCameraView goal = GetBattleCameraPreset(preset);
    work->StartCamera(goal, durationMs);
    if (durationMs != 0) {
        InrEnterTween(task);
        return S_OK;
    }
    // The instant path doesn't enter the tween phase, so the channels have to reach the camera
    // here, before the eso camera and the anchors are aimed from it.
    work->ApplyChannels();
    g_BattleBG.GetCamera().SetRoll(0);
    // Stricter than the per-frame test: presets block aiming even when the animation is resting,
    // but only the head fighter is asked.
    if (InrHasOwnCamera(g_BattleCtrl.GetHead(), false)) return S_OK;
    hr = AimEsoCameraAndAnchors(work);
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"", u"Error.") : S_OK;
}

HRESULT MoveBattleCamera(CTaskInfo* task, DWORD durationMs, LONG preset) {
    return InrOnWork(SRC_LOC, task, [&](CWork_BattleBGTask& work) {
        work.m_Preset = preset;
        work.StartCamera(preset >= 0 && preset < BATTLE_CAMERA_ROWS ? kRowViews[preset] : kDefault,
                         durationMs);
        InrEnterTween(task);
        return S_OK;
    });
}

// The close-up uses kMemberOffset, but the stored row later selects a row view's offset: after a
// close-up in row 0, SetBattleCameraEyeTarget uses z 500, not -400.
HRESULT MoveBattleCameraToMember(CTaskInfo* task, DWORD durationMs, LONG row, LONG place) {
    return InrOnWork(SRC_LOC, task, [&](CWork_BattleBGTask& work) {
        work.m_Preset = row;
        work.StartCamera(GetBattleMemberCamera(row, place), durationMs);
        InrEnterTween(task);
        return S_OK;
    });
}

// The channels are not changed, so a tween in progress overwrites this view at its next step.
// Preset 2 and the values outside 0..2 give the same offset, (0, 128, -500).
HRESULT SetBattleCameraEyeTarget(CTaskInfo* task, const D3DXVECTOR3* eye, const D3DXVECTOR3* target) {
    CWork_BattleBGTask* work = nullptr;
    const HRESULT hr = GetBattleSubTaskWork(SRC_LOC, task, &work);
    if (FAILED(hr)) return hr;
    if (!eye || !target) return InrInvalid(SRC_LOC);
    const V offset = work->m_Preset >= 0 && work->m_Preset < BATTLE_CAMERA_ROWS
                         ? kRowViews[work->m_Preset].offset
                         : kOverviewEyeTargetOffset;
    CVGSCamera& camera = g_BattleBG.GetCamera();
    camera.SetEyeV(eye);
    camera.SetTargetV(target);
    camera.SetOffset(offset.x, offset.y, offset.z);
    return S_OK;
}

// The roll lasts through tweens until it is set again or a 0 ms SetBattleCameraPreset puts it back
// to 0.
HRESULT SetBattleCameraRoll(CTaskInfo* task, float degrees) {
    return InrOnWork(SRC_LOC, task, [&](CWork_BattleBGTask&) {
        g_BattleBG.GetCamera().SetRoll(degrees);
        return S_OK;
    });
}

HRESULT ScrollBattleBG(CTaskInfo* task, LONG dx) {
    return InrOnWork(SRC_LOC, task, [&](CWork_BattleBGTask& work) {
        work.Scroll(dx);
        return S_OK;
    });
}

HRESULT ResetBattleBGScroll(CTaskInfo* task) {
    return InrOnWork(SRC_LOC, task, [&](CWork_BattleBGTask& work) {
        // Set without wrapping; if the bounds exclude 0, the next Scroll call brings it inside.
        work.m_Scroll = 0;
        return S_OK;
    });
}

HRESULT EndBattleBGTask(CTaskInfo* task) {
    if (!task) return InrInvalid(SRC_LOC);
    return RequestEndBattleSubTask(task);
}

// The task is only checked for null; the lighting changes on the shared g_BattleBG.
HRESULT SetChainLighting(CTaskInfo* task, bool on) {
    if (!task) return InrInvalid(SRC_LOC);
    const HRESULT hr =
        on ? g_BattleBG.SetLightAndBloom(u"chainLight", u"chainBloom") : g_BattleBG.RestoreLightAndBloom();
    return FAILED(hr) ? BattleReportError(SRC_LOC, 0, hr, u"", u"Error.") : S_OK;
}
