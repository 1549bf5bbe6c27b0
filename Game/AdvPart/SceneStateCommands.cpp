/*
 * Holds handlers for script commands that record story state, answer queries and drive some
 * adventure functions, and the function that puts them into the command table. A handler gets its
 * parameters as typed arguments or, where it writes to a script variable or must test for text,
 * through call.Params(). The scene state, the local variables and the local save header are
 * globals, so a handler works on whatever is current when it runs. A refused parameter is logged
 * and S_OK returned, so the script runs on; RestoreLocalVariable and SaveHeaderFlag return a
 * failure when the save data cannot be reached.
 */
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
#include "Game/AdvPart/AdvScriptCommand.h"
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

// Returns null, after logging it, when no game runs. The handlers test the result and skip their
// effect, so such a command does not stop the script.
CLocalSceneParam* InrScene() {
    if (!g_CurrentSceneParam) Log(SRC_LOC, LOG_ERROR, u"error : no scene state (no game runs)");
    return g_CurrentSceneParam;
}

// The variable that parameter i refers to; a parameter that is none is logged.
DWORD* InrVarRef(CParamCtrl3* params, DWORD i, const WCHAR* command) {
    // GetVarRef gives the variable's own slot, so a caller writes its answer straight into the
    // script's variable; on null it writes nothing.
    DWORD* slot = params->GetVarRef(i);
    if (!slot) Log(SRC_LOC, LOG_ERROR, u"error : %s : parameter %u is no variable", command, i);
    return slot;
}

// A parameter that is no text keeps the title; an empty text is a title.
HRESULT SceneTitleProc(CScriptCall& call) {
    std::u16string title;
    CLocalSceneParam* scene = InrScene();
    if (!GetScriptParamText(call.Params(), 0, &title)) {
        Log(SRC_LOC, LOG_ERROR, u"error : SceneTitle : the parameter is no text; the title is kept");
    } else if (scene) {
        // Cut before the scene gets it: a title of 200 characters becomes 135, one of 135 passes
        // whole, since the limit of 136 is itself refused by >=.
        if (title.size() >= SCENE_TITLE_BUFFER) title.resize(SCENE_TITLE_BUFFER - 1);
        scene->SetSceneTitle(title.c_str(), static_cast<DWORD>(title.size()));
        Log(SRC_LOC, LOG_REPORT, u"script : scene title \"%s\"", scene->GetSceneTitle());
    }
    return S_OK;
}

HRESULT SceneTitlePushProc(CScriptCall&) {
    if (CLocalSceneParam* scene = InrScene()) {
        // A failed push is logged but not returned, so a title stack that refuses the push costs
        // the script nothing but that title. The pop below does the same.
        const HRESULT hr = scene->PushSceneTitle();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : SceneTitlePush : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT SceneTitlePopProc(CScriptCall&) {
    if (CLocalSceneParam* scene = InrScene()) {
        const HRESULT hr = scene->PopSceneTitle();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : SceneTitlePop : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT SceneTitleClearProc(CScriptCall&) {
    if (CLocalSceneParam* scene = InrScene()) scene->ClearSceneTitleStack();
    return S_OK;
}

HRESULT SceneValueProc(CScriptCall&, DWORD value) {
    if (CLocalSceneParam* scene = InrScene()) scene->SetSceneValue(value);
    return S_OK;
}

HRESULT SettingQueryProc(CScriptCall&, DWORD setting) {
    // Stays 0 for an unknown setting, so the script's result is written on each path and holds no
    // answer from an earlier command.
    DWORD on = 0;
    if (setting == 0) {
        // Bit 0 alone decides; the other bits of the screen effect value are masked off.
        on = (g_SystemInf.GetScreenEffect(false) & 1) ? 1 : 0;
    } else if (setting == 1) {
        on = g_SystemInf.IsConfirm(kConfirmSwitchable) ? 1 : 0;
    } else {
        InrReport(SRC_LOC, u"設定番号が不正です。: val=%u", setting);
    }
    return SetScriptResult(on);
}

HRESULT RecollectionOpenProc(CScriptCall&, DWORD scene) {
    // Scenes count from 0, so 0 to 59 are accepted and 60 is already refused.
    if (scene >= RECOLLECTION_SCENES) {
        InrReport(SRC_LOC, u"シーン番号が不正です。");
    } else {
        SetRecollectionOpened(scene);
    }
    return S_OK;
}

HRESULT IsSubAdventureProc(CScriptCall&, SAdvHandlerContext& context) {
    // Start types 1 and 2 both answer 1; any other type answers 0.
    const DWORD type = context.adventure->StartType();
    return SetScriptResult(type == 1 || type == 2 ? 1 : 0);
}

HRESULT SaveSceneKindProc(CScriptCall&, DWORD kind) {
    SetSaveSceneKind(kind);
    return S_OK;
}

HRESULT SaveSceneKindGetProc(CScriptCall& call) {
    if (DWORD* variable = InrVarRef(&call.Params(), 0, u"SaveSceneKindGet")) *variable = GetSaveSceneKind();
    return S_OK;
}

HRESULT CompletionFlagProc(CScriptCall&, DWORD flag) {
    // The mask keeps the shift count within 0 to 31, as shifting a 32-bit value by 32 or more is
    // undefined in C++. The number wraps: flag 33 sets bit 1.
    SetCompletionFlags(1u << (flag & 31));
    return S_OK;
}

HRESULT PadVibrationProc(CScriptCall&, SAdvHandlerContext& context, DWORD motor, DWORD speed, LONG time) {
    // Both checks run before the result is used, so a command with two bad parameters gets both
    // reports in one run and the motor is left alone.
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
        // Speed 0 gives strength 0, speed 5 gives 29788 and speed 10 gives 59577, as the division
        // is by 11 and rounds down.
        const HRESULT hr = context.adventure->SetPadVibration(motor, PadStrengthOfSpeed(speed), time);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : PadVibration : hr=0x%08x", hr);
    }
    return S_OK;
}

// The halted script's frame: nothing, for as long as the adventure lasts.
HRESULT HaltedFrameProc(CTaskInfo*, CTWork_Scenario*, bool*) {
    return S_OK;
}

HRESULT ScriptHaltProc(CScriptCall& call, SAdvHandlerContext& context) {
    context.adventure->Windows().stopAutoWait = 0;
    // The empty frame handler takes the script's place from now on. It never asks for a step or
    // sets another handler, so the script stays at this command.
    call.Work()->SetFrameHandler(HaltedFrameProc, nullptr);
    call.Then(EScriptNext::Wait);
    Log(SRC_LOC, LOG_REPORT, u"script : halted");
    return S_OK;
}

HRESULT AvailabilityProc(CScriptCall&, SAdvHandlerContext& context, DWORD item, bool available) {
    // The parameter is unsigned, so one comparison also refuses a negative script value, which
    // arrives as a very large number.
    if (item >= AVAILABILITY_ITEMS) {
        InrReport(SRC_LOC, u"第１引数：設定項目の値は 0 ～ %u の範囲で指定してください。", AVAILABILITY_ITEMS - 1);
    } else {
        const HRESULT hr = context.adventure->SetFunctionAvailable(item, available);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : Availability : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT AdventureCheckProc(CScriptCall&, SAdvHandlerContext&) {
    return S_OK;
}

HRESULT RestoreLocalVariableProc(CScriptCall&, SAdvHandlerContext&, const SScriptText& name) {
    // Without local variables the index is -1 as for an unknown name, so both cases end in the
    // same report and the script goes on.
    const int index = g_CurrentLocalVariables ? g_CurrentLocalVariables->FindIndex(name.Get()) : -1;
    if (index < 0) {
        InrReport(SRC_LOC, u"ローカルシナリオ変数 \"%s\" は存在していません。", name.text);
        return S_OK;
    }
    // dynamic_cast gives null both when there is no save data and when it is of another class, so
    // the one test below covers both.
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    if (!data) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : RestoreLocalVariable : no save data");
    // The index found in the live variables is used on the saved block too, so both must keep
    // their variables in the same order.
    DWORD* saved = data->GetSet().GetBlock(ADV_ROLL_BACK_POINT).GetVariables().GetValuePtr(static_cast<DWORD>(index));
    DWORD* live = g_CurrentLocalVariables->GetValuePtr(static_cast<DWORD>(index));
    if (!saved || !live)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : RestoreLocalVariable : \"%s\" has no saved value",
                     name.text);
    *live = *saved;
    return S_OK;
}

HRESULT SongOpenProc(CScriptCall&, LONG song) {
    // Taken as signed, so that a negative number is caught here before the cast turns it into a
    // large song number.
    if (song <= 0) {
        InrReport(SRC_LOC, u"０以下の値は指定できません。");
    } else {
        SetSongOpened(static_cast<DWORD>(song));
    }
    return S_OK;
}

HRESULT GlobalFlagProc(CScriptCall&, SAdvHandlerContext&, DWORD flag) {
    SetGlobalSaveFlag(flag);
    return S_OK;
}

HRESULT GetGlobalFlagProc(CScriptCall& call, SAdvHandlerContext&) {
    CParamCtrl3& params = call.Params();
    // Parameter 0 is the variable that receives the answer and parameter 1 the flag number, which
    // is read after the variable has proved valid.
    if (DWORD* variable = InrVarRef(&params, 0, u"GetGlobalFlag"))
        *variable = IsGlobalSaveFlag(static_cast<DWORD>(params.GetInt(1))) ? 1 : 0;
    return S_OK;
}

HRESULT SaveHeaderFlagProc(CScriptCall&, SAdvHandlerContext&, DWORD flag) {
    // The bit is set in the shared header first and the whole header then stored, so fields
    // changed earlier, such as the byte of SaveHeaderByte, are handed over with it. If storing
    // fails the bit stays set in memory.
    g_LocalSaveHeader.flagWord |= 1u << (flag & 31);
    ILocalSaveData* data = GetLocalSaveData();
    const HRESULT hr = data ? data->StoreHeader(&g_LocalSaveHeader) : E_LOCAL_SAVE_NOT_SET;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : SaveHeaderFlag : store header : hr=0x%08x", hr);
    return S_OK;
}

HRESULT SaveHeaderByteProc(CScriptCall&, LONG value) {
    // Keeps the low 8 bits: 300 becomes 44 and -1 becomes 255. The header is changed in memory and
    // not stored here.
    g_LocalSaveHeader.scenarioByte = static_cast<BYTE>(value & 0xFF);
    return S_OK;
}

}  // namespace

void SetSceneStateScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Those that reach the adventure check no interrupt input.
    constexpr unsigned kQuiet = SCRIPT_NO_INTERRUPT_CHECK;
    // Pairs command numbers with wrapped handlers; a handler missing here is not installed. The
    // rows with kQuiet are those whose handler takes an SAdvHandlerContext, so a new one that
    // takes it belongs with them.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_SCENE_TITLE, ScriptCommand<SceneTitleProc>},
        {SCMD_SCENE_TITLE_PUSH, ScriptCommand<SceneTitlePushProc>},
        {SCMD_SCENE_TITLE_POP, ScriptCommand<SceneTitlePopProc>},
        {SCMD_SCENE_TITLE_CLEAR, ScriptCommand<SceneTitleClearProc>},
        {SCMD_SCENE_VALUE, ScriptCommand<SceneValueProc>},
        {SCMD_SETTING_QUERY, ScriptCommand<SettingQueryProc>},
        {SCMD_RECOLLECTION_OPEN, ScriptCommand<RecollectionOpenProc>},
        {SCMD_IS_SUB_ADVENTURE, ScriptCommand<IsSubAdventureProc, kQuiet>},
        {SCMD_SAVE_SCENE_KIND, ScriptCommand<SaveSceneKindProc>},
        {SCMD_SAVE_SCENE_KIND_GET, ScriptCommand<SaveSceneKindGetProc>},
        {SCMD_COMPLETION_FLAG, ScriptCommand<CompletionFlagProc>},
        {SCMD_PAD_VIBRATION, ScriptCommand<PadVibrationProc, kQuiet>},
        {SCMD_SCRIPT_HALT, ScriptCommand<ScriptHaltProc, kQuiet>},
        {SCMD_AVAILABILITY, ScriptCommand<AvailabilityProc, kQuiet>},
        {SCMD_ADVENTURE_CHECK, ScriptCommand<AdventureCheckProc, kQuiet>},
        {SCMD_RESTORE_LOCAL_VARIABLE, ScriptCommand<RestoreLocalVariableProc, kQuiet>},
        {SCMD_SONG_OPEN, ScriptCommand<SongOpenProc>},
        {SCMD_GLOBAL_FLAG, ScriptCommand<GlobalFlagProc, kQuiet>},
        {SCMD_GET_GLOBAL_FLAG, ScriptCommand<GetGlobalFlagProc, kQuiet>},
        {SCMD_SAVE_HEADER_FLAG, ScriptCommand<SaveHeaderFlagProc, kQuiet>},
        {SCMD_SAVE_HEADER_BYTE, ScriptCommand<SaveHeaderByteProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
