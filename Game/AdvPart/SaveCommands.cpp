#include "Game/AdvPart/SaveCommands.h"

#include <new>
#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Utilitys/Utility.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Common/main/Game.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/StaffRole/StaffRoll.h"
#include "Platform/win/CodePage.h"

using namespace AdvPart;

namespace {

// Automatic save: the capture in the command's frame, the save in the next.

HRESULT AutoSaveWriteProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CQavWork_AutoSave* wait = nullptr;
    hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    if (context.adventure->IsQuickSaveAllowedNow()) {
        hr = MakeSaveThumbnail(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = AutoSave(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = AddLocalSaveHistory(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = ShowAutoSaveNotice();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : auto save point : hr=0x%08x", hr);
        Log(SRC_LOC, LOG_REPORT, u"script : auto save point saved");
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : auto save point passed (saving unavailable)");
    }
    return StepScenario(task, nullptr, wait->m_ParamCount);
}

HRESULT AutoSaveCaptureProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    CQavWork_AutoSave* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    hr = CreateThumbnailSurface(&wait->m_Thumbnail);
    if (SUCCEEDED(hr)) hr = CaptureScreenForSave();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : auto save point capture : hr=0x%08x", hr);
    work->SetFrameHandler(AutoSaveWriteProc, nullptr);
    return S_OK;
}

HRESULT ScriptAutoSavePointProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    auto* wait = new (std::nothrow) CQavWork_AutoSave();
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the auto save");
    work->SetWork(wait);
    work->SetFrameHandler(AutoSaveCaptureProc, nullptr);
    *more = true;
    return S_OK;
}

// The save screen: the script steps first, so that its next command runs once the screen has
// closed.

HRESULT SaveScreenProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : save screen step : hr=0x%08x", hr);
    CTWork_Adventure* adventure = context.adventure;
    if (adventure->HandOver().queryResult != 1) {
        Log(SRC_LOC, LOG_REPORT, u"script : save screen declined");
        return S_OK;
    }
    adventure->HandOver().scriptSaveScreenByte = 0;
    adventure->HandOver().scriptSaveScreen = SSaveWindowParam{};
    adventure->HandOver().scriptSaveScreen.mode = SAVE_WINDOW_SAVE;
    adventure->HandOver().scriptSaveScreen.flags = SCRIPT_SAVE_SCREEN_FLAGS;
    adventure->HandOver().scriptSaveScreen.inputFlag = &adventure->HandOver().scriptSaveScreenByte;
    hr = OpenSaveDataWindow(&adventure->HandOver().scriptSaveScreen);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : save screen : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : save screen opened");
    return S_OK;
}

HRESULT ScriptSaveScreenProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    ClearSkipAutoModes();
    context.adventure->HandOver().queryResult = 1;
    work->SetFrameHandler(SaveScreenProc, nullptr);
    return S_OK;
}

HRESULT ScriptGameClearProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    if (g_pGame) {
        hr = g_pGame->OnGameClear(task);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game clear : hr=0x%08x", hr);
    }
    static constexpr WCHAR kClearTitle[] = u"クリアデータ";
    if (g_CurrentSceneParam) g_CurrentSceneParam->SetSceneTitle(kClearTitle, 6);
    CTWork_Adventure* adventure = context.adventure;
    adventure->HandOver().queryResult = 1;
    hr = CreateQueryDialogInter(0, &adventure->HandOver().queryResult, &adventure->HandOver().openedByKey,
                                u"クリアデータをセーブしますか？", u"はい", u"いいえ", nullptr, nullptr,
                                QUERY_STYLE_CHOICE, GAME_CLEAR_CONFIRM);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : clear data question : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : game clear");
    work->SetFrameHandler(SaveScreenProc, nullptr);
    return S_OK;
}

// Recovery points.

HRESULT InrRecoveryPoint(CTaskInfo* task, CTWork_Scenario* work, bool* more, DWORD point) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CParamCtrl3 params(context.paramAccess);
    hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const char* bytes = params.GetType(0) == PARAM_TYPE_STRING ? params.GetString(0) : nullptr;
    const std::string cp932 = bytes ? bytes : "";
    const std::u16string name = Platform::Cp932ToUtf16(cp932.c_str());
    // A save keeps 64 characters of the name: a longer one is reported as a long one in bytes is.
    if (cp932.size() >= RECOVERY_NAME_BYTES || name.size() > RECOVERY_NAME_SAVED_CHARS)
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"名前が長すぎます。%u 文字（半角換算）以内にしてください。",
                        RECOVERY_NAME_BYTES);
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    hr = g_CurrentSceneParam ? g_CurrentSceneParam->SetRecoveryName(name.c_str()) : E_LOCAL_SAVE_NOT_SET;
    if (SUCCEEDED(hr) && g_pTaskController) hr = g_pTaskController->NotifySave();
    if (SUCCEEDED(hr)) {
        hr = !data ? E_LOCAL_SAVE_NOT_SET
             : point == 1 ? data->SetRecoveryPoint1()
             : point == 2 ? data->SetRecoveryPoint2()
                          : data->SetRecoveryPoint3();
    }
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : recovery point %u \"%s\" : hr=0x%08x", point, name, hr);
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : recovery point %u \"%s\"", point, name);
    }
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptRecoveryPoint1Proc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrRecoveryPoint(task, work, more, 1);
}

HRESULT ScriptRecoveryPoint2Proc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrRecoveryPoint(task, work, more, 2);
}

HRESULT ScriptRecoveryPoint3Proc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrRecoveryPoint(task, work, more, 3);
}

HRESULT ScriptRollBackProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (SUCCEEDED(hr)) hr = context.adventure->ReloadFromPrivateData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : roll-back : hr=0x%08x", hr);
    return S_OK;
}

HRESULT ScriptRecoveryPoint3RestoreProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (SUCCEEDED(hr)) hr = context.adventure->RestoreRecoveryPoint3AndRestart();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point 3 restore : hr=0x%08x", hr);
    return S_OK;
}

// The ending.

HRESULT StaffRollResumeProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    hr = context.adventure->RestoreTextures(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll : texture restore : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : staff roll returned");
    return StepScenario(task, nullptr, 0);
}

HRESULT ScriptStaffRollProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    DeleteAllSoundObjects();
    adventure->KillSceneTasks();
    adventure->HideWindow(false);
    HideTask(adventure->Windows().systemTray);
    CParamCtrl3 params(context.paramAccess);
    hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const auto kind = static_cast<DWORD>(params.GetInt(0));
    hr = adventure->ReleaseTextures(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll : texture release : hr=0x%08x", hr);
    hr = StartStaffRoll(kind);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll %u : hr=0x%08x", kind, hr);
    work->SetFrameHandler(StaffRollResumeProc, nullptr);
    return S_OK;
}

HRESULT ScriptAdventureEndProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    Log(SRC_LOC, LOG_REPORT, u"script : adventure end");
    return context.adventure->RequestLeave();
}

HRESULT ScriptSubAdventureEndProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    SAdvHandlerContext context{};
    const HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    switch (adventure->StartType()) {
        case 1:
            Log(SRC_LOC, LOG_REPORT, u"script : sub-adventure end");
            return adventure->RequestLeave();
        case 2:
            Log(SRC_LOC, LOG_REPORT, u"script : tutorial end");
            return adventure->EndTutorial();
        default:
            return StepScriptAndContinue(task, more);
    }
}

}  // namespace

void SetSaveScriptCommands(ScriptCommandHandler* table, DWORD count) {
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_AUTO_SAVE_POINT, ScriptAutoSavePointProc},
        {SCMD_GAME_CLEAR, ScriptGameClearProc},
        {SCMD_SAVE_SCREEN, ScriptSaveScreenProc},
        {SCMD_RECOVERY_POINT1, ScriptRecoveryPoint1Proc},
        {SCMD_RECOVERY_POINT2, ScriptRecoveryPoint2Proc},
        {SCMD_RECOVERY_POINT3, ScriptRecoveryPoint3Proc},
        {SCMD_ROLL_BACK, ScriptRollBackProc},
        {SCMD_RECOVERY_POINT3_RESTORE, ScriptRecoveryPoint3RestoreProc},
        {SCMD_STAFF_ROLL, ScriptStaffRollProc},
        {SCMD_ADVENTURE_END, ScriptAdventureEndProc},
        {SCMD_SUB_ADVENTURE_END, ScriptSubAdventureEndProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
