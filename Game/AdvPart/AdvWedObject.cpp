/*
 * Runs a 3D scene as a child task. Init starts loading the scene file and leaves the object in the
 * loading phase; Move polls the texture load each frame, and Draw shows nothing until it is done.
 * The camera's eye and target are held twice, as float bits in the state record and in the scene's
 * camera; SetState writes both, and the sub-animation goes through it. A damaged scene is dropped
 * and the object lives on without a picture, while a failing move or draw is a fatal error.
 */
#include "Game/AdvPart/AdvWedObject.h"

#include <cstring>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/EffectControl/EsoAnimation.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/WinSync.h"

namespace AdvPart {

namespace {

constexpr DWORD kLoadWaitMs = 10;
constexpr RECT kScreen = {0, 0, 800, 600};

CTWork_AdvWedObject* InrWork(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

// The task's work by the checked cast: its failure (logged), E_TASK_NO_WORK without one.
HRESULT InrGet(CTaskInfo* task, CTWork_AdvWedObject** out) {
    const HRESULT hr = GetTaskWorkAs(task, out);
    if (hr == S_OK) return S_OK;
    // A success code other than S_OK also means there is no work; it becomes a failure here, so
    // the callers need only test FAILED.
    return FAILED(hr) ? hr : E_TASK_NO_WORK;
}

// The device as the object draws: default states, the whole viewport, multisampling on.
void InrPrepareDevice() {
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    if (g_Graphics.m_pDevice) g_Graphics.m_pDevice->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
}

void InrFatal(const SSrcLoc* location, HRESULT hr, const WCHAR* what) {
    LogHr(hr, location, LOG_ERROR, u"error : 3D object %s : hr=0x%08x", what, hr);
    ReportExitErrorHr(location, hr);
}

STaskResult InrMove(CTaskInfo* task) {
    CTWork_AdvWedObject* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->Move(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        InrFatal(SRC_LOC, hr, u"move");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CTWork_AdvWedObject* work = InrWork(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    if (FAILED(hr)) {
        InrFatal(SRC_LOC, hr, u"draw");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

bool InrDeviceCheck(CTaskInfo* task) {
    return InrWork(task) != nullptr;
}

}  // namespace

SAdvWedObjectState DefaultWedObjectState() {
    // Whatever is not set below stays zero, so the default camera stands at (0, 0, 1000) and looks
    // at the origin.
    SAdvWedObjectState state{};
    SetWedStateFloat(&state, WED_STATE_EYE + 2, 1000.0f);
    SetWedStateFloat(&state, WED_STATE_FOV, 45.0f);
    SetWedStateFloat(&state, WED_STATE_FOV + 1, 50.0f);
    SetWedStateFloat(&state, WED_STATE_FOV + 2, 40000.0f);
    return state;
}

// The record keeps floats as raw bits in its DWORDs: 45.0f is stored as 0x42340000, which a plain
// numeric cast would turn into a huge number. index must lie within values.
float GetWedStateFloat(const SAdvWedObjectState& state, DWORD index) {
    float value = 0.0f;
    std::memcpy(&value, &state.values[index], sizeof value);
    return value;
}

void SetWedStateFloat(SAdvWedObjectState* state, DWORD index, float value) {
    std::memcpy(&state->values[index], &value, sizeof value);
}

HRESULT CTWork_AdvWedObject::Init(CTaskInfo* task, const SAdvWedObjectCreate* record) {
    if (!task || !record || !record->name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    loaded = false;
    scene.Unload();
    subAnimPlaying = false;
    task->SetMoveFunc(InrMove, nullptr);
    task->SetDrawFunc(InrDraw, nullptr);
    task->SetLostDeviceFunc(InrDeviceCheck);
    task->SetResetDeviceFunc(InrDeviceCheck);
    values[0] = record->values[0];
    values[1] = record->values[1];
    const std::u16string file = std::u16string(record->name) + u".vgs";
    state = record->state ? *record->state : DefaultWedObjectState();
    InrPrepareDevice();
    // A scene that is not there (or a name the data folder refuses) fails the object; one that is
    // there but damaged costs only the scene.
    HRESULT hr = DataEntryExists(WED_OBJECT_ARCHIVE, file.c_str());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object \"%s\" not found", file.c_str());
    hr = scene.Load(WED_OBJECT_ARCHIVE, file.c_str(), g_Graphics.IsHardwareVertexProcessing(), false);
    // The object is kept: DropScene puts it in the loaded phase with nothing to draw, and the
    // creation succeeds.
    if (FAILED(hr)) {
        texturesReleased = false;
        DropScene(hr, u"scene");
        return S_OK;
    }
    scene.SetTextureFilter(g_Graphics.m_MagFilter, g_Graphics.m_MinFilter);
    SetState(state);
    scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    scene.SelectLight(-1);
    scene.SelectFog(-1);
    subAnimPlaying = false;
    texturesReleased = false;
    phase = WED_PHASE_LOADING;
    return S_OK;
}

// The scene's motion needs a loaded scene, but the sub-animation already runs while the textures
// load. The phase step comes last, so a scene that becomes ready in this call gets its first
// motion update in the next.
HRESULT CTWork_AdvWedObject::Move(DWORD ms) {
    HRESULT hr = S_OK;
    if (loaded) hr = scene.UpdateMotion(static_cast<INT>(ms));
    if (SUCCEEDED(hr) && subAnimPlaying) {
        hr = subAnimation.Advance(ms);
        // An animation that does not loop is stopped and set to its full length, so the evaluation
        // below yields the last pose. A 16 ms frame at 2990 of 3000 ms thus ends on 3000.
        if (SUCCEEDED(hr) && !subAnimation.IsLooping() && subAnimation.IsFinished()) {
            subAnimPlaying = false;
            hr = subAnimation.Restart(subAnimation.GetLength());
        }
        if (SUCCEEDED(hr)) hr = EvaluateSubAnimation();
    }
    if (SUCCEEDED(hr)) hr = RunPhase();
    return hr;
}

HRESULT CTWork_AdvWedObject::Draw() {
    IDirect3DDevice9* device = scene.GetDevice();
    if (!loaded || !device) return S_OK;
    InrPrepareDevice();
    // Only the depth buffer is cleared, so what was drawn before stays as the background and the
    // scene goes over it.
    HRESULT hr = device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);
    CVGSCamera* camera = scene.GetCamera(-1);
    if (SUCCEEDED(hr) && camera) hr = camera->Apply(device);
    if (SUCCEEDED(hr)) hr = scene.Draw(true, nullptr);
    // Runs after a failed draw as well, so later drawing does not inherit the scene's states.
    g_Graphics.ApplyDefaultStates();
    if (SUCCEEDED(hr) && subAnimation.HasChannel(SUBANIM_FADE_COLOR)) {
        // The fill colour's low 24 bits are the colour (red low), its top byte the opacity.
        const DWORD fill = state.values[WED_STATE_FILL_COLOUR];
        // flag gives the low bits and reserved[0] is shifted above them: 0x02 and 0x01 make
        // 0x0102. In the call below, a fill of 0x800000FF is pure red with an opacity of 0x80.
        const WORD option = static_cast<WORD>(state.flag | (state.reserved[0] << 8));
        hr = DrawFillRect(&g_Graphics, &kScreen, 0, 0, 1.0f, 1.0f, 0.0f, fill & 0xFFFFFF, static_cast<WORD>(fill >> 24),
                          option);
    }
    return hr;
}

// Carries the animated camera into the state. Only the channels the animation has are copied: with
// a position but no look-at channel the eye moves and the target stays. An animation with neither
// leaves the state untouched.
HRESULT CTWork_AdvWedObject::EvaluateSubAnimation() {
    SSubAnimValues values{};
    const HRESULT hr = subAnimation.Evaluate(&values, &lastAnimTime);
    if (FAILED(hr)) return hr;
    const bool eye = subAnimation.HasChannel(SUBANIM_CAM_POSITION);
    const bool lookAt = subAnimation.HasChannel(SUBANIM_CAM_LOOK_AT);
    if (!eye && !lookAt) return S_OK;
    // The turn is what the player sees and what a save keeps: the state follows the camera.
    SAdvWedObjectState moved = state;
    for (DWORD i = 0; i < 3; ++i) {
        if (eye) SetWedStateFloat(&moved, WED_STATE_EYE + i, values.camPosition[i]);
        if (lookAt) SetWedStateFloat(&moved, WED_STATE_LOOK_AT + i, values.camLookAt[i]);
    }
    SetState(moved);
    return S_OK;
}

HRESULT CTWork_AdvWedObject::RunPhase() {
    using Handler = HRESULT (CTWork_AdvWedObject::*)();
    static constexpr Handler kPhases[WED_PHASES] = {nullptr, &CTWork_AdvWedObject::LoadStep, nullptr, nullptr, nullptr};
    // Checked before phase indexes the table. The entries stand in the order of the phase values,
    // and a null entry is a phase with nothing to do.
    if (phase >= WED_PHASES) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : 3D object phase %u", phase);
    return kPhases[phase] ? (this->*kPhases[phase])() : S_OK;
}

// Ends the loading without a scene. The loaded phase together with a false loaded flag means
// nothing to wait for and nothing to draw: IsLoading answers 0 and Draw returns at once. The file
// name is logged before Unload.
void CTWork_AdvWedObject::DropScene(HRESULT hr, const WCHAR* what) {
    Log(SRC_LOC, LOG_ERROR, u"error : 3D object \"%s\" : its %s did not load, the story goes on without it : hr=0x%08x",
        scene.GetFileName().c_str(), what, hr);
    scene.Unload();
    loaded = false;
    phase = WED_PHASE_LOADED;
}

HRESULT CTWork_AdvWedObject::LoadStep() {
    HRESULT hr = S_OK;
    // Not done has two meanings: with a success in hr the pack is still being read, with a failure
    // the scene is dropped. Both answer S_OK, since a failing move would be fatal.
    if (!scene.IsTextureLoadDone(&hr)) {
        if (FAILED(hr)) DropScene(hr, u"texture pack");
        return S_OK;
    }
    loaded = true;
    hr = scene.CreateTextures();
    if (FAILED(hr)) {
        DropScene(hr, u"textures");
        return S_OK;
    }
    scene.Prepare();
    scene.SetRepeatCount(2, 1, 1);
    phase = WED_PHASE_LOADED;
    Log(SRC_LOC, LOG_REPORT, u"3D object : scene prepared");
    return S_OK;
}

// Copies the record and passes its eye and target on to the scene's camera. Without a camera only
// the record changes, which is why Init calls this again after the load.
void CTWork_AdvWedObject::SetState(const SAdvWedObjectState& record) {
    state = record;
    if (CVGSCamera* camera = scene.GetCamera(-1)) {
        camera->SetEye(GetWedStateFloat(state, WED_STATE_EYE), GetWedStateFloat(state, WED_STATE_EYE + 1),
                       GetWedStateFloat(state, WED_STATE_EYE + 2));
        camera->SetTarget(GetWedStateFloat(state, WED_STATE_LOOK_AT), GetWedStateFloat(state, WED_STATE_LOOK_AT + 1),
                          GetWedStateFloat(state, WED_STATE_LOOK_AT + 2));
    }
}

HRESULT CTWork_AdvWedObject::LoadSubAnimation(const WCHAR* name, bool loop) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    std::u16string entry = u"anim\\" + std::u16string(name) + u".dta";
    subAnimCompiled = true;
    HRESULT hr = DataEntryExists(WED_OBJECT_ARCHIVE, entry.c_str());
    // Only a missing .dta falls back to the .def; any other failure is answered. Both endings have
    // four characters, so "turn.dta" becomes "turn.def".
    if (hr == HR_ENTRY_NOT_FOUND) {
        entry.replace(entry.size() - 4, 4, u".def");
        subAnimCompiled = false;
    } else if (FAILED(hr)) {
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" : hr=0x%08x", entry.c_str(), hr);
    }
    CPartialFile file;
    hr = OpenDataEntry(&file, WED_OBJECT_ARCHIVE, entry.c_str());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" not found", entry.c_str());
    LONGLONG size = 0;
    hr = file.GetSize(&size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" size", entry.c_str());
    if (!IsValidFileHandle(file.GetHandle())) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // An empty entry is refused, and the upper bound keeps the cast to DWORD below from cutting
    // the size off.
    if (size <= 0 || size > 0x7FFFFFFF)
        return LogHr(MakeHr(0x8007049C), SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" of %lld bytes",
                     entry.c_str(), size);
    hr = subAnimation.SetLoop(loop);
    if (SUCCEEDED(hr)) hr = subAnimation.Load(file.GetHandle(), static_cast<DWORD>(size), subAnimCompiled);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation \"%s\" : hr=0x%08x", entry.c_str(), hr);
    return S_OK;
}

HRESULT CreateAdvWedObjectTask(CTaskInfo** slot, CTaskInfo* parent, const SAdvWedObjectCreate* record) {
    if (!record) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SChildTaskDesc desc;
    desc.what = u"3D object";
    desc.parent = parent;
    desc.movePriority = record->movePriority;
    desc.drawPriority = record->drawPriority;
    desc.move = TaskDoneFunc;
    desc.draw = TaskDoneFunc;
    return CreateChildTask<CTWork_AdvWedObject>(
        SRC_LOC, slot, desc, nullptr,
        [record](CTaskInfo* task, CTWork_AdvWedObject* work) { return work->Init(task, record); });
}

// Answers 1 while the textures are being read and 0 once there is nothing to wait for, which
// includes a dropped scene. The 0 can come before loaded is set, since the textures may be read
// before LoadStep has run.
HRESULT IsLoading(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    if (work->loaded || work->phase == WED_PHASE_LOADED) return 0;
    HRESULT hr = S_OK;
    if (work->scene.IsTextureLoadDone(&hr)) return 0;
    if (FAILED(hr)) {
        // The scene is dropped here too, so a caller that waits without running Move does not wait
        // for ever.
        work->DropScene(hr, u"texture pack");
        return 0;
    }
    return 1;
}

HRESULT WaitLoadStep(CTaskInfo* task) {
    const HRESULT hr = IsLoading(task);
    if (hr == 1) Sleep(kLoadWaitMs);
    return S_OK;
}

HRESULT SetShown(CTaskInfo* task, bool show) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    SetTaskShow(task, show);
    return S_OK;
}

HRESULT ReleaseObjectTextures(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    if (work->loaded) {
        const HRESULT hr = work->scene.RequestTextureRelease();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object textures not released : hr=0x%08x", hr);
    }
    work->texturesReleased = true;
    return S_OK;
}

HRESULT RestoreObjectTextures(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    if (work->loaded) {
        const HRESULT hr = work->scene.CreateTextures();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object textures not restored : hr=0x%08x", hr);
    }
    work->texturesReleased = false;
    return S_OK;
}

HRESULT LoadSubAnimation(CTaskInfo* task, const WCHAR* name, bool loop) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    return work->LoadSubAnimation(name, loop);
}

HRESULT PlaySubAnimation(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    if (!work->subAnimation.IsLoaded())
        return LogHr(E_ABORT, SRC_LOC, LOG_ERROR, u"error : no sub-animation to play");
    work->subAnimPlaying = true;
    // The pose is evaluated at once, so the camera is in place before the next Move. The animation
    // is not rewound here.
    return work->EvaluateSubAnimation();
}

bool IsSubAnimationPlaying(CTaskInfo* task) {
    CTWork_AdvWedObject* work = InrWork(task);
    return work && work->subAnimPlaying;
}

bool IsSubAnimationLooping(CTaskInfo* task) {
    CTWork_AdvWedObject* work = InrWork(task);
    return work && work->subAnimation.IsLooping();
}

// Stops the animation, sets it to its full length and evaluates it there, so the state holds the
// final camera. The result of the first evaluation is ignored; the later steps decide the answer.
HRESULT FinishSubAnimation(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    work->subAnimPlaying = false;
    work->EvaluateSubAnimation();
    HRESULT hr = work->subAnimation.Restart(work->subAnimation.GetLength());
    if (SUCCEEDED(hr)) hr = work->EvaluateSubAnimation();
    return hr;
}

HRESULT ClearSubAnimation(CTaskInfo* task) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    work->subAnimation.Clear();
    work->subAnimPlaying = false;
    return S_OK;
}

HRESULT GetState(CTaskInfo* task, SAdvWedObjectState* record) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    if (!record) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *record = work->state;
    return S_OK;
}

namespace {

// Changes a copy and hands it to SetState. The floats go to consecutive entries from index on:
// SetEye fills WED_STATE_EYE to WED_STATE_EYE + 2. A playing sub-animation with the same channel
// overwrites them at the next Move.
HRESULT InrSetFloats(CTaskInfo* task, DWORD index, const float* values, DWORD count) {
    CTWork_AdvWedObject* work = nullptr;
    if (const HRESULT got = InrGet(task, &work); FAILED(got)) return got;
    SAdvWedObjectState state = work->state;
    for (DWORD i = 0; i < count; ++i)
        SetWedStateFloat(&state, index + i, values[i]);
    work->SetState(state);
    return S_OK;
}

}  // namespace

HRESULT SetEye(CTaskInfo* task, float x, float y, float z) {
    const float values[] = {x, y, z};
    return InrSetFloats(task, WED_STATE_EYE, values, 3);
}

HRESULT SetLookAt(CTaskInfo* task, float x, float y, float z) {
    const float values[] = {x, y, z};
    return InrSetFloats(task, WED_STATE_LOOK_AT, values, 3);
}

HRESULT SetFieldOfView(CTaskInfo* task, float fov) {
    return InrSetFloats(task, WED_STATE_FOV, &fov, 1);
}

bool ProjectToScreen(CTaskInfo* task, const D3DXVECTOR3& point, POINT* screen) {
    CTWork_AdvWedObject* work = InrWork(task);
    if (!work || !screen) return false;
    CVGSCamera* camera = work->scene.GetCamera(-1);
    if (!camera) return false;
    // The eye or target may have moved since the last draw, so the matrices are made anew before
    // projecting.
    camera->BuildMatrices();
    bool inFront = false;
    camera->WorldToScreen(screen, &inFront, nullptr, nullptr, point.x, point.y, point.z, SIZE{800, 600},
                          nullptr);
    // False for a point behind the camera, so the coordinates count only with true.
    return inFront;
}

// Lets an effect follow a point of the scene on the screen: the look-at target of this moment,
// with home as its screen position now. If home is (400, 300) and the camera moves so that the
// point lies at (430, 290), the shift is (30, -10). Without a living object, or with the point
// behind the camera, the effect gets no anchor and the answer is still S_OK.
HRESULT AnchorEffectToScene(CTaskInfo* effect, CTaskInfo* const* object3D) {
    if (!object3D || !IsTaskAlive(*object3D)) return S_OK;
    CTWork_AdvWedObject* work = InrWork(*object3D);
    if (!work) return S_OK;
    const D3DXVECTOR3 point(GetWedStateFloat(work->state, WED_STATE_LOOK_AT),
                            GetWedStateFloat(work->state, WED_STATE_LOOK_AT + 1),
                            GetWedStateFloat(work->state, WED_STATE_LOOK_AT + 2));
    POINT home{};
    if (!ProjectToScreen(*object3D, point, &home)) return S_OK;
    // The function keeps the address of the slot, so the slot has to live as long as the effect
    // calls it. The object may end first, which is why it is tested again on each call.
    return SetEsoEffectAnchor(effect, [object3D, point, home](POINT* shift) {
        POINT at{};
        if (!IsTaskAlive(*object3D) || !ProjectToScreen(*object3D, point, &at)) return false;
        *shift = POINT{at.x - home.x, at.y - home.y};
        return true;
    });
}

}  // namespace AdvPart
