#include "Game/AdvPart/Object3DCommands.h"

#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

namespace {

constexpr DWORD kDefaultLayer = 1;
constexpr DWORD kLayerMax = 4;
constexpr DWORD kPriorityMax = 0xFFFFFF;

// Every command's start: the adventure work and its parameters (none without `params`).
HRESULT InrBegin(CTaskInfo* task, CTWork_Scenario* work, CParamCtrl3* params, CTWork_Adventure** adventure) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *adventure = context.adventure;
    if (!params) return S_OK;
    return ReadScriptParams(work, params);
}

HRESULT InrFailed(HRESULT hr, const WCHAR* what) {
    return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : 3D object %s : hr=0x%08x", what, hr);
}

// An effect on the object with three integer parameters as floats.
HRESULT InrVector(CTaskInfo* task, CTWork_Scenario* work, bool* more, DWORD stateIndex,
                  HRESULT (*set)(CTaskInfo*, float, float, float), const WCHAR* what) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    const float v[3] = {static_cast<float>(params.GetInt(0)), static_cast<float>(params.GetInt(1)),
                        static_cast<float>(params.GetInt(2))};
    hr = set(adventure->Scene().object3D, v[0], v[1], v[2]);
    if (FAILED(hr)) return InrFailed(hr, what);
    for (DWORD i = 0; i < 3; ++i)
        SetWedStateFloat(&adventure->Save().object3DState, stateIndex + i, v[i]);
    Log(SRC_LOC, LOG_REPORT, u"script : 3D object %s (%d, %d, %d)", what, params.GetInt(0), params.GetInt(1),
        params.GetInt(2));
    return StepScriptAndContinue(task, more);
}

}  // namespace

HRESULT Object3DCreateProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    const DWORD layer = static_cast<DWORD>(params.GetInt(0));
    const DWORD priority = static_cast<DWORD>(params.GetInt(1));
    if (layer > kLayerMax) Log(SRC_LOC, LOG_ERROR, u"error : 3D object layer %u of 0..4", layer);
    if (priority > kPriorityMax) Log(SRC_LOC, LOG_ERROR, u"error : 3D object priority 0x%x", priority);
    const char* name = params.GetString(2);
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : 3D object without a scene name");
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name);
    hr = adventure->Create3DObject(AdvObject::GetLayerDrawPriority(layer, kDefaultLayer) | priority, wide);
    if (FAILED(hr)) return hr;
    if (params.GetInt(3) != 0) WaitLoadStep(adventure->Scene().object3D);
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DLoadWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, nullptr, &adventure);
    if (FAILED(hr)) return hr;
    hr = IsLoading(adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"load wait");
    if (hr == 1) return S_OK;  // called again next frame
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DShowProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    const bool shown = params.GetInt(0) != 0;
    adventure->Save().object3DShown = shown ? 1 : 0;
    if (IsLoading(adventure->Scene().object3D) == 1) WaitLoadStep(adventure->Scene().object3D);
    hr = SetShown(adventure->Scene().object3D, shown);
    if (FAILED(hr)) return InrFailed(hr, u"show");
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DDeleteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, nullptr, &adventure);
    if (FAILED(hr)) return hr;
    adventure->Remove3DObject();
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DEyeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrVector(task, work, more, WED_STATE_EYE, SetEye, u"eye");
}

HRESULT Object3DLookAtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrVector(task, work, more, WED_STATE_LOOK_AT, SetLookAt, u"look-at point");
}

HRESULT Object3DFovProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    hr = SetFieldOfView(adventure->Scene().object3D, static_cast<float>(params.GetInt(0)));
    if (FAILED(hr)) return InrFailed(hr, u"field of view");
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DSubAnimeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    const char* name = params.GetString(0);
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : sub-animation without a name");
    WCHAR wide[CP932_TO_WIDE_CHARS];
    Cp932ToWide(wide, name);
    hr = adventure->Set3DSubAnimation(wide, params.GetInt(1) != 0);
    if (SUCCEEDED(hr)) hr = PlaySubAnimation(adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"sub-animation");
    Log(SRC_LOC, LOG_REPORT, u"script : sub-animation \"%s\" playing", wide);
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DSubAnimeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, &params, &adventure);
    if (FAILED(hr)) return hr;
    if (IsSubAnimationLooping(adventure->Scene().object3D)) return StepScriptAndContinue(task, more);
    auto* wait = new (std::nothrow) CQavWork_Object3DSubAnimWait;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    wait->skippable = params.GetInt(0) != 0 ? 1 : 0;
    work->SetWork(wait);
    work->SetFrameHandler(SubAnimWaitProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT Object3DNopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    const HRESULT hr = InrBegin(task, work, nullptr, &adventure);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

HRESULT Object3DSubAnimeEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CTWork_Adventure* adventure = nullptr;
    HRESULT hr = InrBegin(task, work, nullptr, &adventure);
    if (FAILED(hr)) return hr;
    hr = FinishSubAnimation(adventure->Scene().object3D);
    if (FAILED(hr)) return InrFailed(hr, u"sub-animation end");
    adventure->Clear3DSubAnimation();
    return StepScriptAndContinue(task, more);
}

HRESULT UnimplementedProc(CTaskInfo*, CTWork_Scenario*, bool*) {
    return LogHr(E_NOTIMPL, SRC_LOC, LOG_ERROR, u"error : not implemented");
}

HRESULT SubAnimWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CQavWork_Object3DSubAnimWait* wait = nullptr;
    hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    if (wait->skippable && (IsScenarioSkipping() || IsInterruptInput())) {
        FinishSubAnimation(adventure->Scene().object3D);
        adventure->Clear3DSubAnimation();
    }
    if (IsSubAnimationPlaying(adventure->Scene().object3D)) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"script : sub-animation wait ended");
    return StepScriptAndContinue(task, more);
}

}  // namespace AdvPart

void SetObject3DScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_OBJECT3D_CREATE, Object3DCreateProc},
        {SCMD_OBJECT3D_LOAD_WAIT, Object3DLoadWaitProc},
        {SCMD_OBJECT3D_SHOW, Object3DShowProc},
        {SCMD_OBJECT3D_DELETE, Object3DDeleteProc},
        {SCMD_OBJECT3D_EYE, Object3DEyeProc},
        {SCMD_OBJECT3D_LOOK_AT, Object3DLookAtProc},
        {SCMD_OBJECT3D_FOV, Object3DFovProc},
        {SCMD_OBJECT3D_SUB_ANIME, Object3DSubAnimeProc},
        {SCMD_OBJECT3D_SUB_ANIME_WAIT, Object3DSubAnimeWaitProc},
        {SCMD_OBJECT3D_NOP164, Object3DNopProc},
        {SCMD_OBJECT3D_NOP165, Object3DNopProc},
        {SCMD_OBJECT3D_SUB_ANIME_END, Object3DSubAnimeEndProc},
        {SCMD_UNIMPLEMENTED114, UnimplementedProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
