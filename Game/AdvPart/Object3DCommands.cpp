/*
 * Handlers for the script commands that act on the adventure's 3D object, each turning script
 * parameters into calls on the adventure work or on the object held by its scene. The shown flag
 * and the camera vectors are also written to the adventure's save, so the object and the saved
 * state have to change together. Waiting for a sub-animation takes two handlers: the first
 * attaches a small record to the command's work and installs the second as frame handler, which
 * reads that record back each frame. SetObject3DScriptCommands ties the handlers to their command
 * numbers.
 */
#include "Game/AdvPart/Object3DCommands.h"

#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

namespace {

// GetLayerDrawPriority receives this as its second argument beside the script's layer.
constexpr DWORD kDefaultLayer = 1;
constexpr DWORD kLayerMax = 4;
constexpr DWORD kPriorityMax = 0xFFFFFF;

// Returns LogHr's result, so a caller can log and leave in one statement.
HRESULT InrFailed(HRESULT hr, const WCHAR* what) {
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object %s : hr=0x%08x", what, hr);
}

// An effect on the object with three integer parameters as floats.
HRESULT InrVector(CTWork_Adventure* adventure, LONG x, LONG y, LONG z, DWORD stateIndex,
                  HRESULT (*set)(CTaskInfo*, float, float, float), const WCHAR* what) {
    // Converted once, so the object and the saved state receive exactly the same floats.
    const float v[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    const HRESULT hr = set(adventure->Scene().object3D, v[0], v[1], v[2]);
    if (FAILED(hr)) return InrFailed(hr, what);
    // Reached only after the object accepted the vector, so a refused one never enters the save.
    // The three components take consecutive state entries from stateIndex on, which requires those
    // entries to stay adjacent and in x, y, z order.
    for (DWORD i = 0; i < 3; ++i)
        SetWedStateFloat(&adventure->Save().object3DState, stateIndex + i, v[i]);
    Log(SRC_LOC, LOG_REPORT, u"script : 3D object %s (%d, %d, %d)", what, x, y, z);
    return S_OK;
}

HRESULT Object3DCreateProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    // The cast lets a single upper bound catch negative input too: -1 becomes 0xFFFFFFFF and is
    // reported as above the limit.
    const DWORD layer = static_cast<DWORD>(params.GetInt(0));
    const DWORD priority = static_cast<DWORD>(params.GetInt(1));
    if (layer > kLayerMax) Log(SRC_LOC, LOG_ERROR, u"error : 3D object layer %u of 0..4", layer);
    if (priority > kPriorityMax) Log(SRC_LOC, LOG_ERROR, u"error : 3D object priority 0x%x", priority);
    const char* name = params.GetString(2);
    // A missing name ends the command before any object is created.
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : 3D object without a scene name");
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name);
    const HRESULT hr =
        adventure->Create3DObject(AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority, wide);
    if (FAILED(hr)) return hr;
    // A nonzero fourth parameter runs WaitLoadStep within this command. With zero the script steps
    // on at once and can use the load-wait command before it relies on the object.
    if (params.GetInt(3) != 0) WaitLoadStep(adventure->Scene().object3D);
    return S_OK;
}

// Runs again every frame while the object's pack still loads.
HRESULT Object3DLoadWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    // The result has three meanings: a failure code, 1 while loading, and another success value
    // once done. As 1 also counts as success, it has to be compared by value after the FAILED
    // test.
    const HRESULT hr = IsLoading(context.adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"load wait");
    if (hr == 1) call.Then(EScriptNext::Wait);
    return S_OK;
}

// The extra arguments of this and other handlers are the command's script parameters, supplied by
// the ScriptCommand wrapper. The flag is saved before the object is touched, so the save holds the
// requested state even when showing fails.
HRESULT Object3DShowProc(CScriptCall&, SAdvHandlerContext& context, bool shown) {
    CTWork_Adventure* adventure = context.adventure;
    adventure->Save().object3DShown = shown ? 1 : 0;
    // A pack still loading gets its WaitLoadStep before visibility is set.
    if (IsLoading(adventure->Scene().object3D) == 1) WaitLoadStep(adventure->Scene().object3D);
    const HRESULT hr = SetShown(adventure->Scene().object3D, shown);
    if (FAILED(hr)) return InrFailed(hr, u"show");
    return S_OK;
}

HRESULT Object3DDeleteProc(CScriptCall&, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    adventure->Remove3DObject();
    return S_OK;
}

HRESULT Object3DEyeProc(CScriptCall&, SAdvHandlerContext& context, LONG x, LONG y, LONG z) {
    return InrVector(context.adventure, x, y, z, WED_STATE_EYE, SetEye, u"eye");
}

// Shares InrVector with the eye command; only the state index, the setter and the log text differ.
HRESULT Object3DLookAtProc(CScriptCall&, SAdvHandlerContext& context, LONG x, LONG y, LONG z) {
    return InrVector(context.adventure, x, y, z, WED_STATE_LOOK_AT, SetLookAt, u"look-at point");
}

HRESULT Object3DFovProc(CScriptCall&, SAdvHandlerContext& context, LONG degrees) {
    // The whole number goes on unscaled, so 45 is passed as 45.0. CamFov in a sub-animation file
    // is in hundredths instead, where 4500 gives 45.
    const HRESULT hr = SetFieldOfView(context.adventure->Scene().object3D, static_cast<float>(degrees));
    if (FAILED(hr)) return InrFailed(hr, u"field of view");
    return S_OK;
}

HRESULT Object3DSubAnimeProc(CScriptCall& call, SAdvHandlerContext& context) {
    const CParamCtrl3& params = call.Params();
    CTWork_Adventure* adventure = context.adventure;
    const char* name = params.GetString(0);
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : sub-animation without a name");
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name);
    HRESULT hr = adventure->Set3DSubAnimation(wide, params.GetInt(1) != 0);
    // Playing is tried only after the animation was set, so hr keeps the first failure of the two
    // steps.
    if (SUCCEEDED(hr)) hr = PlaySubAnimation(adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"sub-animation");
    Log(SRC_LOC, LOG_REPORT, u"script : sub-animation \"%s\" playing", wide);
    return S_OK;
}

// Each frame: a skippable wait ends the animation on skip or interrupt input; steps on
// (continuing) once the animation no longer plays.
HRESULT SubAnimWaitProc(CScriptCall& call, SAdvHandlerContext& context) {
    // The record attached by Object3DSubAnimeWaitProc; without it the wait fails instead of
    // guessing whether it may be skipped.
    CQavWork_Object3DSubAnimWait* wait = nullptr;
    const HRESULT hr = GetScriptCommandWork(call.Work()->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // After ending the animation the code falls through to the playing test, so a skipped wait can
    // finish in this same frame.
    if (wait->skippable && (IsScenarioSkipping() || IsInterruptInput())) {
        FinishSubAnimation(adventure->Scene().object3D);
        adventure->Clear3DSubAnimation();
    }
    if (IsSubAnimationPlaying(adventure->Scene().object3D)) {
        call.Then(EScriptNext::Wait);
        return S_OK;
    }
    Log(SRC_LOC, LOG_REPORT, u"script : sub-animation wait ended");
    return S_OK;
}

// A looping sub-animation steps on at once; otherwise SubAnimWaitProc waits for its end.
HRESULT Object3DSubAnimeWaitProc(CScriptCall& call, SAdvHandlerContext& context, bool skippable) {
    // A looping animation never ends by itself, so waiting for it would hold the script forever.
    if (IsSubAnimationLooping(context.adventure->Scene().object3D)) return S_OK;
    auto* wait = new (std::nothrow) CQavWork_Object3DSubAnimWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = skippable ? 1 : 0;
    // The record must be in place before the new frame handler runs, because SubAnimWaitProc looks
    // it up first.
    call.Work()->SetWork(wait);
    call.Work()->SetFrameHandler(ScriptCommand<SubAnimWaitProc, SCRIPT_OWN_READ>, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// Two command slots share this handler: scripts may use them, and they succeed without any effect.
HRESULT Object3DNopProc(CScriptCall&, SAdvHandlerContext&) {
    return S_OK;
}

HRESULT Object3DSubAnimeEndProc(CScriptCall&, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    // The adventure drops its own note of the sub-animation only once the object has ended it; on
    // failure that note stays.
    const HRESULT hr = FinishSubAnimation(adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"sub-animation end");
    adventure->Clear3DSubAnimation();
    return S_OK;
}

HRESULT UnimplementedProc(CScriptCall&) {
    return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : not implemented");
}

}  // namespace

}  // namespace AdvPart

void SetObject3DScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    // Only the creation checks for interrupt input.
    constexpr unsigned kQuiet = SCRIPT_NO_INTERRUPT_CHECK;
    // The flags are template arguments, so each pair of handler and flags becomes its own function
    // with the plain handler signature.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_OBJECT3D_CREATE, ScriptCommand<Object3DCreateProc>},
        {SCMD_OBJECT3D_LOAD_WAIT, ScriptCommand<Object3DLoadWaitProc, kQuiet>},
        {SCMD_OBJECT3D_SHOW, ScriptCommand<Object3DShowProc, kQuiet>},
        {SCMD_OBJECT3D_DELETE, ScriptCommand<Object3DDeleteProc, kQuiet>},
        {SCMD_OBJECT3D_EYE, ScriptCommand<Object3DEyeProc, kQuiet>},
        {SCMD_OBJECT3D_LOOK_AT, ScriptCommand<Object3DLookAtProc, kQuiet>},
        {SCMD_OBJECT3D_FOV, ScriptCommand<Object3DFovProc, kQuiet>},
        {SCMD_OBJECT3D_SUB_ANIME, ScriptCommand<Object3DSubAnimeProc, kQuiet>},
        {SCMD_OBJECT3D_SUB_ANIME_WAIT, ScriptCommand<Object3DSubAnimeWaitProc, kQuiet>},
        {SCMD_OBJECT3D_NOP164, ScriptCommand<Object3DNopProc, kQuiet>},
        {SCMD_OBJECT3D_NOP165, ScriptCommand<Object3DNopProc, kQuiet>},
        {SCMD_OBJECT3D_SUB_ANIME_END, ScriptCommand<Object3DSubAnimeEndProc, kQuiet>},
        {SCMD_UNIMPLEMENTED114, ScriptCommand<UnimplementedProc, kQuiet>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
