/*
 * Script commands that save, take and restore recovery points, and end the adventure. Those that
 * span several frames work by replacing the command's frame handler: the auto save passes from its
 * start to a capture and then a write stage, the save screen and the game clear share
 * SaveScreenProc, and the staff roll continues in StaffRollResumeProc. The auto save keeps its
 * thumbnail in a record attached to the command's work, while the save screen keeps its state in
 * the adventure's HandOver data, which outlives the command. SetSaveScriptCommands enters the
 * handlers into the table.
 */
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
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Common/main/Game.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/StaffRole/StaffRoll.h"
#include "Platform/win/CodePage.h"

using namespace AdvPart;

namespace {

// The waits check no interrupt input and read nothing.
constexpr unsigned kWaitFlags = SCRIPT_NO_INTERRUPT_CHECK | SCRIPT_OWN_READ;

// Automatic save: the capture in the command's frame, the save in the next.

HRESULT AutoSaveWriteProc(CScriptCall& call, SAdvHandlerContext& context) {
    // The same record the capture stage used, so its thumbnail surface is already created.
    CQavWork_AutoSave* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(call.Work()->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    // Asked here, at the moment of writing, and not when the command starts. A save that is not
    // allowed is no error: it is logged and the script goes on.
    if (context.adventure->IsQuickSaveAllowedNow()) {
        // Both the save and the history entry take the finished thumbnail, so it has to be made
        // first. The notice comes last and appears only when both have succeeded.
        hr = MakeSaveThumbnail(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = AutoSave(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = AddLocalSaveHistory(&wait->m_Thumbnail);
        if (SUCCEEDED(hr)) hr = ShowAutoSaveNotice();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : auto save point : hr=0x%08x", hr);
        Log(SRC_LOC, LOG_REPORT, u"script : auto save point saved");
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : auto save point passed (saving unavailable)");
    }
    // Reached whether the save was made or passed over, so the script advances the same way in
    // both cases.
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

HRESULT AutoSaveCaptureProc(CScriptCall& call) {
    CQavWork_AutoSave* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(call.Work()->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    // The surface is created before the capture, so a failure there costs no capture and the write
    // stage never runs without a surface.
    hr = CreateThumbnailSurface(&wait->m_Thumbnail);
    if (SUCCEEDED(hr)) hr = CaptureScreenForSave();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : auto save point capture : hr=0x%08x", hr);
    call.Work()->SetFrameHandler(ScriptCommand<AutoSaveWriteProc, kWaitFlags>, nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

HRESULT ScriptAutoSavePointProc(CScriptCall& call, SAdvHandlerContext&) {
    auto* wait = new (std::nothrow) CQavWork_AutoSave();
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the auto save");
    // Attached before the handler is replaced, because both later stages begin by looking the
    // record up.
    call.Work()->SetWork(wait);
    call.Work()->SetFrameHandler(ScriptCommand<AutoSaveCaptureProc, kWaitFlags>, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// The save screen: the script steps before the screen opens, so that what it saves resumes at
// the next command and that command runs once the screen has closed.

HRESULT SaveScreenProc(CScriptCall& call, SAdvHandlerContext& context) {
    // Set before anything else because StepScenario below already moves the script on. Whether the
    // player declines or the screen opens, the command must not step a second time and pass over
    // the following command.
    call.Then(EScriptNext::Wait);
    HRESULT hr = StepScenario(call.Task(), nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : save screen step : hr=0x%08x", hr);
    CTWork_Adventure* adventure = context.adventure;
    // 1 means yes. The save-screen command presets it without asking, while the game clear lets
    // its dialog fill it in. The script has already stepped by now, so declining simply continues
    // with the next command.
    if (adventure->HandOver().queryResult != 1) {
        Log(SRC_LOC, LOG_REPORT, u"script : save screen declined");
        return S_OK;
    }
    adventure->HandOver().scriptSaveScreenByte = 0;
    // Starts from default values each time, so nothing from an earlier opening remains.
    adventure->HandOver().scriptSaveScreen = SSaveWindowParam{};
    adventure->HandOver().scriptSaveScreen.mode = SAVE_WINDOW_SAVE;
    adventure->HandOver().scriptSaveScreen.flags = SCRIPT_SAVE_SCREEN_FLAGS;
    // The window receives addresses of both the parameters and this byte. They live in HandOver
    // because locals would be gone as soon as this handler returns.
    adventure->HandOver().scriptSaveScreen.inputFlag = &adventure->HandOver().scriptSaveScreenByte;
    hr = OpenSaveDataWindow(&adventure->HandOver().scriptSaveScreen);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : save screen : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : save screen opened");
    return S_OK;
}

// The save screen's frame follows in the next frame.
HRESULT InrAwaitSaveScreen(CScriptCall& call) {
    call.Work()->SetFrameHandler(ScriptCommand<SaveScreenProc, kWaitFlags>, nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

HRESULT ScriptSaveScreenProc(CScriptCall& call, SAdvHandlerContext& context) {
    ClearSkipAutoModes();
    // No question is asked here, so the answer is preset to yes for SaveScreenProc.
    context.adventure->HandOver().queryResult = 1;
    return InrAwaitSaveScreen(call);
}

HRESULT ScriptGameClearProc(CScriptCall& call, SAdvHandlerContext& context) {
    // Without a game object this step is left out; if the game's own clear handling fails, neither
    // the question nor the save screen follows.
    if (g_pGame) {
        const HRESULT hr = g_pGame->OnGameClear(call.Task());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : game clear : hr=0x%08x", hr);
    }
    static constexpr WCHAR kClearTitle[] = u"クリアデータ";
    // 6 is the title's length in characters, without the terminating zero.
    if (g_CurrentSceneParam) g_CurrentSceneParam->SetSceneTitle(kClearTitle, 6);
    CTWork_Adventure* adventure = context.adventure;
    // Preset before its address goes to the dialog; SaveScreenProc later reads the answer from the
    // same field.
    adventure->HandOver().queryResult = 1;
    const HRESULT hr =
        CreateQueryDialogInter(0, &adventure->HandOver().queryResult, &adventure->HandOver().openedByKey,
                               u"クリアデータをセーブしますか？", u"はい", u"いいえ", nullptr, nullptr,
                               QUERY_STYLE_CHOICE, GAME_CLEAR_CONFIRM);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : clear data question : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : game clear");
    return InrAwaitSaveScreen(call);
}

// Recovery points.

template <DWORD Point>
HRESULT ScriptRecoveryPointProc(CScriptCall& call, SAdvHandlerContext&) {
    const CParamCtrl3& params = call.Params();
    // A parameter that is not a string gives an empty name rather than a failure.
    const char* bytes = params.GetType(0) == PARAM_TYPE_STRING ? params.GetString(0) : nullptr;
    const std::string cp932 = bytes ? bytes : "";
    // The length is checked in both encodings because they count differently: ten full-width
    // characters are 20 bytes in CP932 but 10 units in UTF-16. A byte length equal to the limit
    // already counts as too long.
    const std::u16string name = Platform::Cp932ToUtf16(cp932.c_str());
    // A save keeps 64 characters of the name: a longer one is reported as a long one in bytes is.
    if (cp932.size() >= RECOVERY_NAME_BYTES || name.size() > RECOVERY_NAME_SAVED_CHARS)
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"名前が長すぎます。%u 文字（半角換算）以内にしてください。",
                        RECOVERY_NAME_BYTES);
    // Null when there is no local save data or it is of another type; the chain below turns that
    // into E_LOCAL_SAVE_NOT_SET.
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    HRESULT hr =
        g_CurrentSceneParam ? g_CurrentSceneParam->SetRecoveryName(name.c_str()) : E_LOCAL_SAVE_NOT_SET;
    // The name and the tasks' notification come before the recovery point is set, so the point is
    // taken after both. Without a task controller the notification is skipped and hr stays a
    // success.
    if (SUCCEEDED(hr) && g_pTaskController) hr = g_pTaskController->NotifySave();
    if (SUCCEEDED(hr)) {
        // The null test stands first in the chain, so no member is called on missing data. Any
        // Point other than 1 or 2 selects the third.
        hr = !data ? E_LOCAL_SAVE_NOT_SET
             : Point == 1 ? data->SetRecoveryPoint1()
             : Point == 2 ? data->SetRecoveryPoint2()
                          : data->SetRecoveryPoint3();
    }
    // Unlike the other commands here, a failure is only logged: the scenario plays on without the
    // new recovery point.
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : recovery point %u \"%s\" : hr=0x%08x", Point, name, hr);
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : recovery point %u \"%s\"", Point, name);
    }
    return S_OK;
}

// Both restart the scenario where the restored state stands.
HRESULT ScriptRollBackProc(CScriptCall& call, SAdvHandlerContext& context) {
    // Set first, because the restored state decides where the scenario continues; a normal step
    // would move on from that place.
    call.Then(EScriptNext::Wait);
    const HRESULT hr = context.adventure->ReloadFromPrivateData();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : roll-back : hr=0x%08x", hr);
    return S_OK;
}

HRESULT ScriptRecoveryPoint3RestoreProc(CScriptCall& call, SAdvHandlerContext& context) {
    call.Then(EScriptNext::Wait);
    const HRESULT hr = context.adventure->RestoreRecoveryPoint3AndRestart();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : recovery point 3 restore : hr=0x%08x", hr);
    return S_OK;
}

// The ending.

HRESULT StaffRollResumeProc(CScriptCall& call, SAdvHandlerContext& context) {
    // Counterpart of the ReleaseTextures(true) in ScriptStaffRollProc. The script moves on only
    // after the textures are back, so the next command finds them loaded.
    const HRESULT hr = context.adventure->RestoreTextures(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll : texture restore : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : staff roll returned");
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

HRESULT ScriptStaffRollProc(CScriptCall& call, SAdvHandlerContext& context, DWORD kind) {
    CTWork_Adventure* adventure = context.adventure;
    // Clears the stage in order: the scene's tasks are ended and the windows hidden before the
    // textures are released.
    DeleteAllSoundObjects();
    adventure->KillSceneTasks();
    adventure->HideWindow(false);
    HideTask(adventure->Windows().systemTray);
    HRESULT hr = adventure->ReleaseTextures(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll : texture release : hr=0x%08x", hr);
    hr = StartStaffRoll(kind);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll %u : hr=0x%08x", kind, hr);
    // Installed only once the staff roll has started, so a failed start never reaches the resume
    // stage.
    call.Work()->SetFrameHandler(ScriptCommand<StaffRollResumeProc, kWaitFlags>, nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

// The adventure leaves in its own time: the script stands until it has.
HRESULT ScriptAdventureEndProc(CScriptCall& call, SAdvHandlerContext& context) {
    Log(SRC_LOC, LOG_REPORT, u"script : adventure end");
    call.Then(EScriptNext::Wait);
    // The request's own result is returned, so a refused one counts as a failure of the command.
    return context.adventure->RequestLeave();
}

HRESULT ScriptSubAdventureEndProc(CScriptCall& call, SAdvHandlerContext& context) {
    CTWork_Adventure* adventure = context.adventure;
    // The start type decides what ending means: 1 leaves the adventure, 2 ends the tutorial, and
    // with another type the command has no effect and the script continues with the next one.
    switch (adventure->StartType()) {
        case 1:
            Log(SRC_LOC, LOG_REPORT, u"script : sub-adventure end");
            call.Then(EScriptNext::Wait);
            return adventure->RequestLeave();
        case 2:
            Log(SRC_LOC, LOG_REPORT, u"script : tutorial end");
            call.Then(EScriptNext::Wait);
            return adventure->EndTutorial();
        default:
            return S_OK;
    }
}

}  // namespace

void SetSaveScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Only the game clear and the recovery points check for interrupt input.
    constexpr unsigned kQuiet = SCRIPT_NO_INTERRUPT_CHECK;
    // The three recovery-point rows are separate instantiations of one template, which is how each
    // handler knows its point without a script parameter.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_AUTO_SAVE_POINT, ScriptCommand<ScriptAutoSavePointProc, kQuiet>},
        {SCMD_GAME_CLEAR, ScriptCommand<ScriptGameClearProc>},
        {SCMD_SAVE_SCREEN, ScriptCommand<ScriptSaveScreenProc, kQuiet>},
        {SCMD_RECOVERY_POINT1, ScriptCommand<ScriptRecoveryPointProc<1>>},
        {SCMD_RECOVERY_POINT2, ScriptCommand<ScriptRecoveryPointProc<2>>},
        {SCMD_RECOVERY_POINT3, ScriptCommand<ScriptRecoveryPointProc<3>>},
        {SCMD_ROLL_BACK, ScriptCommand<ScriptRollBackProc, kQuiet>},
        {SCMD_RECOVERY_POINT3_RESTORE, ScriptCommand<ScriptRecoveryPoint3RestoreProc, kQuiet>},
        {SCMD_STAFF_ROLL, ScriptCommand<ScriptStaffRollProc, kQuiet>},
        {SCMD_ADVENTURE_END, ScriptCommand<ScriptAdventureEndProc, kQuiet>},
        {SCMD_SUB_ADVENTURE_END, ScriptCommand<ScriptSubAdventureEndProc, kQuiet>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
