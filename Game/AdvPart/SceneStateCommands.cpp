#include "Game/AdvPart/SceneStateCommands.h"

#include <string>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/SaveData/PrivateSaveData.h"

using namespace AdvPart;

namespace {

constexpr DWORD kConfirmSwitchable = 13;

// A failed check: logged at error level with an empty caption; the command goes on.
template <class... A>
void InrReport(const SSrcLoc* location, const WCHAR* format, const A&... args) {
    LogScriptMsgBox(location, nullptr, 0, u"", format, args...);
}

HRESULT InrRead(CTWork_Scenario* work, CParamCtrl3* params) {
    CheckScenarioInterrupt();
    return ReadScriptParams(work, params);
}

// The commands that reach the adventure: its work, then the parameters.
HRESULT InrReadWithAdventure(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context,
                             CParamCtrl3* params) {
    const HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    return ReadScriptParams(work, params);
}

CLocalSceneParam* InrScene() {
    if (!g_CurrentSceneParam) Log(SRC_LOC, LOG_ERROR, u"error : no scene state (no game runs)");
    return g_CurrentSceneParam;
}

// The variable that parameter i refers to; a parameter that is none is logged.
DWORD* InrVarRef(CParamCtrl3* params, DWORD i, const WCHAR* command) {
    DWORD* slot = params->GetVarRef(i);
    if (!slot) Log(SRC_LOC, LOG_ERROR, u"error : %s : parameter %u is no variable", command, i);
    return slot;
}

HRESULT SceneTitleProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    std::u16string title;
    CLocalSceneParam* scene = InrScene();
    if (!GetScriptParamText(params, 0, &title)) {
        Log(SRC_LOC, LOG_ERROR, u"error : SceneTitle : the parameter is no text; the title is kept");
    } else if (scene) {
        if (title.size() >= SCENE_TITLE_BUFFER) title.resize(SCENE_TITLE_BUFFER - 1);
        scene->SetSceneTitle(title.c_str(), static_cast<DWORD>(title.size()));
        Log(SRC_LOC, LOG_REPORT, u"script : scene title \"%s\"", scene->GetSceneTitle());
    }
    return StepScriptAndContinue(task, more);
}

HRESULT SceneTitlePushProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    if (CLocalSceneParam* scene = InrScene()) {
        const HRESULT hr = scene->PushSceneTitle();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : SceneTitlePush : hr=0x%08x", hr);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT SceneTitlePopProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    if (CLocalSceneParam* scene = InrScene()) {
        const HRESULT hr = scene->PopSceneTitle();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : SceneTitlePop : hr=0x%08x", hr);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT SceneTitleClearProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    if (CLocalSceneParam* scene = InrScene()) scene->ClearSceneTitleStack();
    return StepScriptAndContinue(task, more);
}

HRESULT SceneValueProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    if (CLocalSceneParam* scene = InrScene()) scene->SetSceneValue(static_cast<DWORD>(params.GetInt(0)));
    return StepScriptAndContinue(task, more);
}

HRESULT SettingQueryProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    const auto setting = static_cast<DWORD>(params.GetInt(0));
    DWORD on = 0;
    if (setting == 0) {
        on = (g_SystemInf.GetScreenEffect(false) & 1) ? 1 : 0;
    } else if (setting == 1) {
        on = g_SystemInf.IsConfirm(kConfirmSwitchable) ? 1 : 0;
    } else {
        InrReport(SRC_LOC, u"設定番号が不正です。: val=%u", setting);
    }
    hr = SetScriptResult(on);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

HRESULT RecollectionOpenProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    const auto scene = static_cast<DWORD>(params.GetInt(0));
    if (scene >= RECOLLECTION_SCENES) {
        InrReport(SRC_LOC, u"シーン番号が不正です。");
    } else {
        SetRecollectionOpened(scene);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT IsSubAdventureProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    const DWORD type = context.adventure->StartType();
    hr = SetScriptResult(type == 1 || type == 2 ? 1 : 0);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

HRESULT SaveSceneKindProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    SetSaveSceneKind(static_cast<DWORD>(params.GetInt(0)));
    return StepScriptAndContinue(task, more);
}

HRESULT SaveSceneKindGetProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    if (DWORD* variable = InrVarRef(&params, 0, u"SaveSceneKindGet")) *variable = GetSaveSceneKind();
    return StepScriptAndContinue(task, more);
}

HRESULT CompletionFlagProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    SetCompletionFlags(1u << (static_cast<DWORD>(params.GetInt(0)) & 31));
    return StepScriptAndContinue(task, more);
}

HRESULT PadVibrationProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    const auto motor = static_cast<DWORD>(params.GetInt(0));
    const auto speed = static_cast<DWORD>(params.GetInt(1));
    bool valid = true;
    if (motor >= PAD_MOTORS) {
        InrReport(SRC_LOC, u"第１引数：振動タイプの値は 0 ～ %u の範囲で指定してください。", PAD_MOTORS - 1);
        valid = false;
    }
    if (speed > PAD_SPEED_MAX) {
        InrReport(SRC_LOC, u"第２引数：速度は 0 ～ 10 の範囲で指定してください。");
        valid = false;
    }
    if (valid) {
        hr = context.adventure->SetPadVibration(motor, PadStrengthOfSpeed(speed), params.GetInt(2));
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : PadVibration : hr=0x%08x", hr);
    }
    return StepScriptAndContinue(task, more);
}

// The halted script's frame: nothing, for as long as the adventure lasts.
HRESULT HaltedFrameProc(CTaskInfo*, CTWork_Scenario*, bool*) {
    return S_OK;
}

HRESULT ScriptHaltProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    context.adventure->Windows().stopAutoWait = 0;
    work->SetFrameHandler(HaltedFrameProc, nullptr);
    Log(SRC_LOC, LOG_REPORT, u"script : halted");
    return S_OK;
}

HRESULT AvailabilityProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    const auto item = static_cast<DWORD>(params.GetInt(0));
    if (item >= AVAILABILITY_ITEMS) {
        InrReport(SRC_LOC, u"第１引数：設定項目の値は 0 ～ %u の範囲で指定してください。", AVAILABILITY_ITEMS - 1);
    } else {
        hr = context.adventure->SetFunctionAvailable(item, params.GetInt(1) != 0);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : Availability : hr=0x%08x", hr);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT AdventureCheckProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

HRESULT RestoreLocalVariableProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    std::u16string name;
    GetScriptParamText(params, 0, &name);
    const int index = g_CurrentLocalVariables ? g_CurrentLocalVariables->FindIndex(name.c_str()) : -1;
    if (index < 0) {
        InrReport(SRC_LOC, u"ローカルシナリオ変数 \"%s\" は存在していません。", name);
        return StepScriptAndContinue(task, more);
    }
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    if (!data) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : RestoreLocalVariable : no save data");
    DWORD* saved = data->GetSet().GetBlock(ADV_ROLL_BACK_POINT).GetVariables().GetValuePtr(static_cast<DWORD>(index));
    DWORD* live = g_CurrentLocalVariables->GetValuePtr(static_cast<DWORD>(index));
    if (!saved || !live)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : RestoreLocalVariable : \"%s\" has no saved value", name);
    *live = *saved;
    return StepScriptAndContinue(task, more);
}

HRESULT SongOpenProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    const LONG song = params.GetInt(0);
    if (song <= 0) {
        InrReport(SRC_LOC, u"０以下の値は指定できません。");
    } else {
        SetSongOpened(static_cast<DWORD>(song));
    }
    return StepScriptAndContinue(task, more);
}

HRESULT GlobalFlagProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    SetGlobalSaveFlag(static_cast<DWORD>(params.GetInt(0)));
    return StepScriptAndContinue(task, more);
}

HRESULT GetGlobalFlagProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    if (DWORD* variable = InrVarRef(&params, 0, u"GetGlobalFlag"))
        *variable = IsGlobalSaveFlag(static_cast<DWORD>(params.GetInt(1))) ? 1 : 0;
    return StepScriptAndContinue(task, more);
}

HRESULT SaveHeaderFlagProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrReadWithAdventure(task, work, &context, &params);
    if (FAILED(hr)) return hr;
    g_LocalSaveHeader.flagWord |= 1u << (static_cast<DWORD>(params.GetInt(0)) & 31);
    ILocalSaveData* data = GetLocalSaveData();
    hr = data ? data->StoreHeader(&g_LocalSaveHeader) : E_LOCAL_SAVE_NOT_SET;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : SaveHeaderFlag : store header : hr=0x%08x", hr);
    return StepScriptAndContinue(task, more);
}

HRESULT SaveHeaderByteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = InrRead(work, &params);
    if (FAILED(hr)) return hr;
    g_LocalSaveHeader.scenarioByte = static_cast<BYTE>(params.GetInt(0) & 0xFF);
    return StepScriptAndContinue(task, more);
}

}  // namespace

void SetSceneStateScriptCommands(ScriptCommandHandler* table, DWORD count) {
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_SCENE_TITLE, SceneTitleProc},
        {SCMD_SCENE_TITLE_PUSH, SceneTitlePushProc},
        {SCMD_SCENE_TITLE_POP, SceneTitlePopProc},
        {SCMD_SCENE_TITLE_CLEAR, SceneTitleClearProc},
        {SCMD_SCENE_VALUE, SceneValueProc},
        {SCMD_SETTING_QUERY, SettingQueryProc},
        {SCMD_RECOLLECTION_OPEN, RecollectionOpenProc},
        {SCMD_IS_SUB_ADVENTURE, IsSubAdventureProc},
        {SCMD_SAVE_SCENE_KIND, SaveSceneKindProc},
        {SCMD_SAVE_SCENE_KIND_GET, SaveSceneKindGetProc},
        {SCMD_COMPLETION_FLAG, CompletionFlagProc},
        {SCMD_PAD_VIBRATION, PadVibrationProc},
        {SCMD_SCRIPT_HALT, ScriptHaltProc},
        {SCMD_AVAILABILITY, AvailabilityProc},
        {SCMD_ADVENTURE_CHECK, AdventureCheckProc},
        {SCMD_RESTORE_LOCAL_VARIABLE, RestoreLocalVariableProc},
        {SCMD_SONG_OPEN, SongOpenProc},
        {SCMD_GLOBAL_FLAG, GlobalFlagProc},
        {SCMD_GET_GLOBAL_FLAG, GetGlobalFlagProc},
        {SCMD_SAVE_HEADER_FLAG, SaveHeaderFlagProc},
        {SCMD_SAVE_HEADER_BYTE, SaveHeaderByteProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
