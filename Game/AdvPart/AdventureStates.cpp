/*
 * Runs the adventure part as a chain of move functions: a state does one step on the shared work,
 * then names the next with SetMoveFunc. Starting goes from AdvStartTray to AdvRunning. While the
 * story runs, HandleSystemInput turns bar input into a system screen: it keeps the waiting
 * command's handler in the HandOver record and stops the scenario, and InrResume later undoes
 * both. Other branches leave through SendEnd, with the scene taken down or its tasks killed first
 * where a scene is given up. A failing result goes through InrFail, which reports it and answers
 * TASK_ERROR.
 */
#include "Game/AdvPart/AdventureStates.h"

#include <string>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/BackLog.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/EffectControl/EsoAnimation.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Smooth.h"
#include "Common/EffectControl/Vibrate.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/SettingScreen/ConfigMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/Utilitys/Utility.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/Dest.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Game/AdvPart/AdvWedObject.h"
#include "Game/AdvPart/Inquiry.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battleSubTask/BattleDrawRunking.h"
#include "Game/GameMenu/GameMenu.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/app/ExitError.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/PathRules.h"

namespace AdvPart {

namespace {

// Shared by the vibrate, shake, focus line, smooth and looping effect tasks that a loaded game
// starts again, so they have one place in the move order.
constexpr DWORD kEffectMovePriority = 10;
// A mask of input action bits. It equals kLeaveFadeEndActions plus the single bit 0x10000 (0x10183
// = 0x10000 + 0x183), so whatever cuts the leave fade short also brings hidden windows back.
constexpr ULONGLONG kShowWindowsActions = 0x10183;
constexpr ULONGLONG kLeaveFadeEndActions = 0x183;

// The state's work; a failed cast is the fatal report, and the state answers the error result.
CTWork_Adventure* InrWork(const SSrcLoc* location, CTaskInfo* task) {
    // Two failures end here: the lookup's own error, and a lookup that succeeds without giving a
    // work, which is reported as E_TASK_NO_WORK. The caller passes its own location, so the report
    // names the state and not this helper. The report is already made when null comes back:
    // callers only answer TASK_ERROR.
    CTWork_Adventure* work = nullptr;
    const HRESULT hr = GetAdventureWorkOf(task, &work);
    if (FAILED(hr) || !work) {
        ReportExitErrorHr(location, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return nullptr;
    }
    return work;
}

STaskResult InrFail(const SSrcLoc* location, HRESULT hr) {
    ReportExitErrorHr(location, hr);
    return TASK_ERROR;
}

bool InrFastForwardHeld() {
    return GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

// Stops the scenario and the bar before a system screen; the interrupted frame function waits in
// resumeHandler.
void InrEnterScreen(CTWork_Adventure* work, TaskFunc first) {
    // The new state is set before the scenario and the bar are stopped. InrResume is the
    // counterpart: what is switched off here (scenario, bar, question buttons) is switched on
    // again there, so a new item added to one belongs in the other too. The auto and skip modes
    // are the exception, as InrResume does not bring them back.
    work->Task()->SetMoveFunc(first, nullptr);
    work->SetScenarioStopped(true);
    SystemTraySetEnabled(work->Windows().systemTray, false);
    // The question's buttons sit above every input level: they are turned off by hand.
    if (IsTaskAlive(work->Windows().inquiry)) SetInquiryButtonsAllowed(work->Windows().inquiry, false);
    StopAutoSkipBySettings();
}

// The scenario's waiting command continues as if nothing happened.
HRESULT InrResume(CTWork_Adventure* work) {
    // The handler goes back first, because this is the step that can fail: on an error the
    // scenario is still stopped, the bar still off and the stored handler still there. Without a
    // stored handler the scenario keeps the one it has, which is the case when the back log was
    // opened from the question window.
    if (work->HandOver().resumeHandler) {
        const HRESULT hr =
            SetScenarioHandler(work->ScenarioTask(), ScenarioResumeProc, work->HandOver().resumeHandler);
        if (FAILED(hr)) return hr;
    }
    // AdvRunning is handed along as the second argument, where the other states pass null: it is
    // the function to carry on with after StepToResumeFunc.
    work->Task()->SetMoveFunc(StepToResumeFunc, AdvRunning);
    // Cleared so that a later screen opened without a handler of its own does not put this one
    // back into the scenario.
    work->HandOver().resumeHandler = nullptr;
    work->HandOver().resumeValue = 0;
    work->SetScenarioStopped(false);
    SystemTraySetEnabled(work->Windows().systemTray, true);
    if (IsTaskAlive(work->Windows().inquiry)) SetInquiryButtonsAllowed(work->Windows().inquiry, true);
    return S_OK;
}

// The looping effect animation of a loaded game. Its names come from the save file: one that
// would leave the data folder is refused (logged) and the record dropped; the rest restores.
HRESULT InrRestoreEsoEffect(CTWork_Adventure* work) {
    CAdvSaveData& save = work->Save();
    if (!save.esoEffectRunning) return S_OK;
    if (save.esoEffectName1[0] == 0 || !Platform::IsContainedName(save.esoEffectName1) ||
        !Platform::IsContainedName(save.esoEffectName2)) {
        Log(SRC_LOC, LOG_ERROR, u"error : saved effect animation \"%s\" : \"%s\" refused", save.esoEffectName1,
            save.esoEffectName2);
        save.ClearEsoEffect();
        return S_OK;
    }
    // Works on a copy: the name pointers and the cleared view rectangle are set there, and the
    // saved record stays as loaded. The pointers lead into the save data's own name buffers.
    SEsoEffectParam param = save.esoEffect;
    param.fileName = save.esoEffectName1;
    param.componentName = save.esoEffectName2;
    param.hasViewRect = 0;
    CTaskInfo*& slot = work->Scene().handlerTasks[ADV_SLOT_ESO_EFFECT];
    const HRESULT hr = StartEsoEffect(&slot, work->Task(), kEffectMovePriority, save.esoEffectValue, &param);
    // The address of the object's slot is passed, not the object, so the 3D object has to be in
    // its slot by now for the effect to be tied to a point of the scene.
    return FAILED(hr) ? hr : AnchorEffectToScene(slot, &work->Scene().object3D);
}

// The first state of a function the adventure offers now; null (refused) otherwise.
TaskFunc InrIfAvailable(const CTWork_Adventure* work, DWORD function, TaskFunc first) {
    // AvailableFunctions is a bit mask that is asked at the moment of the input, so a button that
    // was drawn as usable earlier is still refused if the function has gone since.
    // HandleSystemInput then treats the null as input that has been dealt with.
    if (work->AvailableFunctions() & function) return first;
    Log(SRC_LOC, LOG_REPORT, u"adventure : function 0x%x not available", function);
    return nullptr;
}

// The choice window takes no input while a save screen is up.
void InrEnableChoiceInput(CTWork_Adventure* work, bool on) {
    if (IsTaskAlive(work->Windows().choice)) EnableDestInput(work->Windows().choice, on);
}

// 200 ms to black, or at once with interface animation off or fast-forward held; not over a cover.
HRESULT InrFadeToBlack(CTWork_Adventure* work, const WCHAR* what) {
    // The cover was put up by AdvSaveScreenRestore when the save screen ended in a load or a
    // return. No fade is started under it, and the S_OK lets the wait state that follows go
    // straight on if no older fade runs.
    if (work->Scene().leaveCover) return S_OK;
    const DWORD ms = g_SystemInf.IsInterfaceAnimation() && !InrFastForwardHeld() ? ADV_LEAVE_FADE_MS : 0;
    Log(SRC_LOC, LOG_REPORT, u"adventure : %s fade %u ms", what, ms);
    return StartFade(&work->Scene().startFade, work->Task(), ms, 0, false, 0, 0, ADV_START_FADE_PRIORITY);
}

// The common body of the states that only end a screen. InrResume has already set the next move
// function when this returns, so the callers must not set another.
STaskResult InrResumeState(const SSrcLoc* location, CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(location, task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = InrResume(work);
    if (FAILED(hr)) return InrFail(location, hr);
    return TASK_AGAIN;
}

CAdvTextInfoPack* InrPack() {
    return g_CurrentTextInfoPacks;
}

// Focus to the bar's first selectable button.
void InrFocusBar(CTWork_Adventure* work, GsUIF::CItem** target) {
    if (target) *target = SystemTrayFindSelectableButton(work->Windows().systemTray, true);
}

}  // namespace

// Called by a waiting scenario command to let the bar go first. True means the input or the frame
// is taken and the command must go on waiting, with *result telling whether that is an error;
// false means the command may look at its own input. When a screen opens, resumeHandler is kept
// until the screen has closed, so it must be able to continue the same command.
bool HandleSystemInput(HRESULT* result, SAdvHandlerContext* context, bool forcePoll,
                       ScriptCommandHandler resumeHandler, DWORD mustBeZero) {
    if (mustBeZero != 0) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, nullptr, u"fnMenuAfter2 を使用する項目はまだ実装してません");
        if (result) *result = E_INVALIDARG;
        return true;
    }
    if (!result || !context || !context->adventure) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        if (result) *result = E_INVALIDARG;
        return true;
    }
    CTWork_Adventure* work = context->adventure;
    INT code = TRAY_NONE;
    HRESULT hr = PollSystemTray(work->Windows().systemTray, &code, forcePoll);
    if (FAILED(hr)) {
        *result = LogHr(hr, SRC_LOC, LOG_ERROR, u"error : the bar's poll : hr=0x%08x", hr);
        return true;
    }
    *result = S_OK;
    // The bar has used the input itself, so no screen opens and the command must not see the same
    // input as a click on the text.
    if (code == TRAY_TAKEN) return true;
    // Auto mode holds the command back while the bar's wait time runs or a voice still plays.
    // Since the mode flag is tested first, a wait time left on the bar has no effect here once
    // auto mode is off.
    bool waiting =
        g_ScenarioAutoMode && (SystemTrayIsAutoWaiting(work->Windows().systemTray) || IsVoicePlaying(0));
    // The wait is dropped on the bar too, not just in the local flag, so the next poll does not
    // find it still running. A voice that still plays no longer holds the command back in this
    // call either.
    if (waiting && work->Windows().stopAutoWait) {
        SystemTraySetAutoWait(work->Windows().systemTray, 0);
        waiting = false;
    }
    const bool barShown = IsTaskAliveAndShown(work->Windows().systemTray);
    // A hidden bar cannot open a screen: whatever the poll gave is turned into TRAY_NONE before
    // the flag below and the switch look at it.
    if (!barShown) code = TRAY_NONE;
    // The flag is 1 for the even codes from TRAY_SAVE_CLICK to TRAY_SETTINGS_CLICK and 0 for other
    // codes. It is stored before the screen opens because its address or value is handed to the
    // back log, the settings, the save screen, the dialogs and the game menu.
    work->HandOver().openedByKey =
        (code >= TRAY_SAVE_CLICK && code <= TRAY_SETTINGS_CLICK && code % 2 == 0) ? 1 : 0;
    TaskFunc first = nullptr;
    switch (code) {
    case TRAY_NONE:
    case 5: {
        bool byPlayer = false;
        // Without an auto wait the command gets its turn at once. During one it is kept waiting,
        // unless the player asks for the next text: then false lets the command go on before the
        // time or the voice has ended.
        if (!waiting || IsTextAdvanceInput(&byPlayer)) return false;
        return true;
    }
    case TRAY_HIDE_WINDOWS:
        first = AdvHideWindows;
        break;
    case TRAY_BACK_LOG:
    case TRAY_BACK_LOG_CLICK:
        first = AdvBackLogStep;
        break;
    case TRAY_SETTINGS:
    case TRAY_SETTINGS_CLICK:
        first = AdvConfigStep;
        break;
    // The switch of the mode itself is made in OnChildResult, when the bar reports the button.
    // Here the input is only marked as taken, so it does not advance the text as well.
    case TRAY_AUTO_MODE:
    case TRAY_SKIP_MODE:
        return true;
    case TRAY_SAVE:
    case TRAY_SAVE_CLICK:
        first = InrIfAvailable(work, ADV_CAN_SAVE, AdvSaveStep);
        break;
    case TRAY_LOAD:
    case TRAY_LOAD_CLICK:
        first = InrIfAvailable(work, ADV_CAN_LOAD, AdvLoadStep);
        break;
    case TRAY_QUICK_SAVE:
    case TRAY_QUICK_SAVE_CLICK:
        first = InrIfAvailable(work, ADV_CAN_QUICK_SAVE, AdvQuickSaveCapture);
        break;
    case TRAY_QUICK_LOAD:
    case TRAY_QUICK_LOAD_CLICK:
        first = InrIfAvailable(work, ADV_CAN_QUICK_LOAD, AdvQuickLoadQuery);
        break;
    case TRAY_MENU:
    case TRAY_RIGHT_CLICK:
        // Set to the plain menu here because the game menu states also serve a mode 1 and a named
        // character. A name left over would make AdvOpenGameMenu look up that character again.
        work->HandOver().gameMenuMode = 0;
        work->HandOver().gameMenuCharName.clear();
        first = AdvGameMenuStep;
        break;
    default:
        return true;
    }
    // Reached when InrIfAvailable has refused the function. No screen opens and no handler is
    // stored, so the command simply waits on, but auto and skip are stopped as if a screen had
    // opened.
    if (!first) {
        StopAutoSkipBySettings();
        return true;
    }
    work->HandOver().resumeHandler = resumeHandler;
    work->HandOver().resumeValue = 0;
    InrEnterScreen(work, first);
    return true;
}

// Takes the messages of the bar, the choice and the question, told apart by the sending task. Each
// message begins with the same head, and its code decides whether the memory behind arg may be
// read as a focus message, so a cast belongs only under the code that carries one. The answer is 0
// except when the auto wait can't be set.
int OnChildResult(CTWork_Adventure* work, DWORD_PTR arg) {
    const auto* head = reinterpret_cast<const STaskResultMsg*>(arg);
    if (!work || !head) return 0;
    if (head->task && head->task == work->Windows().systemTray) {
        const DWORD kind = head->code;
        // Focus moves in a ring: from the bar to the choice if there is one, otherwise to the
        // question, and from either of them back to the bar (code 0 below). With neither window
        // the target stays as the sender set it.
        if (kind == TRAY_FOCUS_HANDOVER) {
            auto* focus = reinterpret_cast<SWindowFocusMsg*>(arg);
            if (work->Windows().choice)
                focus->target = FindDestSelectableItem(work->Windows().choice, true);
            else if (work->Windows().inquiry)
                focus->target = FindInquiryFocusButton(work->Windows().inquiry, true);
            return 0;
        }
        if (kind == TRAY_AUTO_MODE) {
            // Auto and skip exclude each other: switching one clears the other, even when the
            // switch turns its own mode off. Turning auto on gives the bar the wait time, turning
            // it off gives it 0. For example, auto 0 and skip 1 become auto 1 and skip 0.
            g_ScenarioAutoMode = g_ScenarioAutoMode ? 0 : 1;
            g_ScenarioSkipMode = 0;
            const HRESULT hr = SystemTraySetAutoWait(work->Windows().systemTray,
                                                     g_ScenarioAutoMode ? work->AutoWaitTime() : 0);
            if (FAILED(hr)) {
                Log(SRC_LOC, LOG_ERROR, u"error : auto wait : hr=0x%08x", hr);
                return 1;
            }
        } else if (kind == TRAY_SKIP_MODE) {
            g_ScenarioSkipMode = g_ScenarioSkipMode ? 0 : 1;
            g_ScenarioAutoMode = 0;
        }
        if ((kind >= TRAY_AUTO_MODE && kind <= TRAY_HIDE_WINDOWS) || (kind >= 6 && kind <= 16) || kind == 19 ||
            kind == 20)
            PlaySystemSe(SYSTEM_SE_DECIDE);
        return 0;
    }
    if (head->task && head->task == work->Windows().choice) {
        if (head->code == 0) InrFocusBar(work, &reinterpret_cast<SWindowFocusMsg*>(arg)->target);
        return 0;
    }
    if (head->task && head->task == work->Windows().inquiry) {
        // The question can open the back log itself. No handler is stored on this path, so
        // InrResume leaves the scenario's present one in place when the log closes, and the
        // question goes on waiting.
        if (head->code == 1) {
            work->HandOver().openedByKey = static_cast<BYTE>(head->value);
            InrEnterScreen(work, AdvBackLogStep);
        } else if (head->code == 0) {
            InrFocusBar(work, &reinterpret_cast<SWindowFocusMsg*>(arg)->target);
        }
        return 0;
    }
    return 0;
}

// Start and restore.

STaskResult AdvStartTray(CTaskInfo* task) {
    // The first state of the start. Busy is set here and cleared only in AdvStartFadeWait, so it
    // covers the whole chain of loading, restoring and fading in. The bar is made first because
    // later states of the chain work on it.
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->SetBusy(true);
    HRESULT hr = LoadSystemTrayResources();
    if (SUCCEEDED(hr)) hr = work->CreateSystemTray();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvStartSound, nullptr);
    return TASK_DONE;
}

STaskResult AdvStartSound(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The cast also fails when there is no save data at all, so both cases give
    // E_LOCAL_SAVE_NOT_SET. Only the sound state is copied here; the sounds start again in
    // AdvRestoreWait, when the picture is ready as well.
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    if (!data) return InrFail(SRC_LOC, E_LOCAL_SAVE_NOT_SET);
    const HRESULT hr = g_SndManager.CopyState(&data->GetCurrent().GetSndManager(), nullptr, nullptr);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvStartWindows, nullptr);
    return TASK_DONE;
}

STaskResult AdvStartWindows(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Each step runs only if those before it succeeded, so hr holds the first error. A new step
    // has to keep to this pattern, or it would hide an earlier failure.
    HRESULT hr = work->CreateWaitIcon();
    if (SUCCEEDED(hr)) hr = work->CreateMessageWindow();
    if (SUCCEEDED(hr)) SystemTrayStartAutoHide(work->Windows().systemTray);
    if (SUCCEEDED(hr)) hr = RestorePartyInfo();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvRestoreScene, nullptr);
    return TASK_DONE;
}

namespace {

// The saved 3D object with its draw priority, state and visibility byte. One that can't be made
// again (a name that leaves the data folder, a scene gone) is logged and left out: the rest of
// the save restores.
void InrRestore3DObject(CTWork_Adventure* work) {
    CAdvSaveData& save = work->Save();
    if (!save.object3DPresent) return;
    // The byte is read before Create3DObject and written back after it, so the saved visibility
    // holds whatever the call does to the save record. AdvRestoreWait applies it once the object
    // has loaded.
    const BYTE shown = save.object3DShown;
    const HRESULT hr = work->Create3DObject(save.object3DDrawPriority, save.object3DName, &save.object3DState);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"error : adventure : saved 3D object \"%s\" not restored : hr=0x%08x",
            save.object3DName, hr);
        // Removes what a half-made object may have left. The error stays in this function, so
        // AdvRestoreScene carries on with the effects, and object3DRestored is not set, so nothing
        // waits for the object.
        work->Remove3DObject();
        return;
    }
    save.object3DShown = shown;
    work->Scene().object3DRestored = true;
}

}  // namespace

// Rebuilds the picture from the save data: text, image pages, running effects, 3D object, looping
// effect, block indicator. hr is carried from step to step, and a failure skips the rest and ends
// the start. The 3D object is the one part that may fail without that.
STaskResult AdvRestoreScene(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HRESULT hr = S_OK;
    CAdvTextInfoPack* pack = InrPack();
    // Without text records the message window is left as AdvStartWindows made it. With them the
    // text is put back and its typing finished before the window is shown, so the player sees the
    // whole text at once and not letter by letter.
    if (pack && pack->GetStream().GetRecordCount() > 0) {
        hr = AdvWindow::RestoreTextFromInfoPack(work->Windows().message);
        if (SUCCEEDED(hr)) hr = AdvWindow::FinishTyping(work->Windows().message);
        if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(work->Windows().message, true);
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    }
    hr = work->SetUpImageBuffer(ADV_IMAGE_PAGES);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    CAdvSaveData& save = work->Save();
    if (save.vibrateRunning)
        hr = StartVibrate(&work->Scene().vibrate, task, &save.vibrate, kEffectMovePriority,
                          save.vibrateDrawPriority, true);
    if (SUCCEEDED(hr) && save.shakeRunning)
        hr = StartShake(&work->Scene().shake, task, &save.shake, kEffectMovePriority, save.shakeDrawPriority,
                        true);
    if (SUCCEEDED(hr) && save.focusLineRunning)
        hr = StartFocusLine(&work->Scene().focusLine, task, 0, &save.focusLine, kEffectMovePriority,
                            save.focusLineDrawPriority, true);
    if (SUCCEEDED(hr) && save.smoothRunning)
        hr = StartSmooth(&work->Scene().smooth, task, kEffectMovePriority, save.smoothDrawPriority,
                         &save.smooth);
    // The scene first: an effect over it keeps to the point its camera looks at.
    if (SUCCEEDED(hr)) InrRestore3DObject(work);
    if (SUCCEEDED(hr)) hr = InrRestoreEsoEffect(work);
    if (SUCCEEDED(hr)) hr = work->SyncBlockIndicator();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvRestoreWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvRestoreWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The start stays in this state while the object's textures load (IsLoading answers 1), which
    // keeps the sounds, the wait screen and the fade waiting too. The saved visibility is applied
    // only after that.
    if (work->Scene().object3DRestored) {
        const HRESULT loading = IsLoading(work->Scene().object3D);
        if (loading == 1) return TASK_DONE;
        if (FAILED(loading)) return InrFail(SRC_LOC, loading);
        SetShown(work->Scene().object3D, work->Save().object3DShown != 0);
        work->Scene().object3DRestored = false;
    }
    HRESULT hr = g_SndManager.RestartAll();
    if (SUCCEEDED(hr)) {
        hr = HideWaitScreen(false);
        if (hr == E_TASK_NO_WORK) hr = S_OK;  // no wait screen runs: nothing to close
    }
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // The start fade has been held until now. It is let go after the object, the sounds and the
    // wait screen have had their turn, so the fade does not uncover a scene that is still loading.
    SetFadeHold(work->Scene().startFade, false);
    task->SetMoveFunc(AdvStartFadeWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvStartFadeWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The story may not run under a cover: the scenario, the bar and the interface's root item are
    // freed only when both the wait screen and the fade have gone. Without a start fade only the
    // wait screen counts.
    if (IsWaitScreenShown() || (work->Scene().startFade && IsFadeRunning(work->Scene().startFade)))
        return TASK_DONE;
    EndTask(work->Scene().startFade);
    work->SetScenarioStopped(false);
    SystemTraySetEnabled(work->Windows().systemTray, true);
    ShowTask(work->Windows().systemTray);
    work->SetStarting(false);
    work->SetBusy(false);
    if (GsUIF::CItem* root = g_UIControl.GetRootItem()) root->Enable(true);
    const CLocalSceneParam* scene = g_CurrentSceneParam;
    Log(SRC_LOC, LOG_REPORT, u"adventure : running \"%s\" at 0x%08x", scene ? scene->GetScenarioName() : u"",
        scene ? scene->GetScriptOffset() : 0);
    task->SetMoveFunc(AdvRunning, nullptr);
    return TASK_DONE;
}

STaskResult AdvRunning(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Textures that a screen released come back on the first running frame if the screen's own
    // states have not restored them. A forced release is left alone: it is not this state's to
    // undo.
    if (work->Scene().texturesReleased && !work->Scene().releaseForced) {
        const HRESULT hr = work->RestoreTextures(false);
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    }
    // A skin without the icon of a mode is logged and leaves the icon hidden; the game goes on.
    work->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, InrFastForwardHeld());
    return TASK_DONE;
}

// The back log.

STaskResult AdvBackLogStep(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The log lies over a picture of this frame: a waiting choice's buttons would show through
    // its text. The choice comes back when the log has gone.
    HideTask(work->Windows().choice);
    // Opening the log is left to the next state, so that hiding the choice and opening the log do
    // not fall into the same step.
    RequestZeroFrameDelta();
    task->SetMoveFunc(AdvOpenBackLog, nullptr);
    return TASK_DONE;
}

STaskResult AdvOpenBackLog(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = OpenBackLog(&work->HandOver().backLog, &work->HandOver().openedByKey);
    // The textures are released only after the log has opened, and AdvBackLogRestore brings them
    // back. No state polls for the end of the log: the one that follows takes it as closed.
    if (SUCCEEDED(hr)) hr = work->ReleaseTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // The voices the history holds, once a message (each of its lines carries them).
    std::u16string voices;
    for (size_t i = 0; g_CurrentTextHistory && i < g_CurrentTextHistory->GetLineCount(); ++i) {
        const CTextLine* line = g_CurrentTextHistory->GetLine(i);
        if (i > 0 && g_CurrentTextHistory->GetLine(i - 1)->GetMessageNumber() == line->GetMessageNumber()) continue;
        for (DWORD v = 0; v < line->GetVoiceCount(); ++v)
            voices += u" " + Platform::Utf8ToUtf16(std::to_string(line->GetVoices()[v]));
    }
    Log(SRC_LOC, LOG_REPORT, u"adventure : back log opened : voices%s", voices.empty() ? u" none" : voices.c_str());
    task->SetMoveFunc(AdvBackLogRestore, nullptr);
    return TASK_DONE;
}

STaskResult AdvBackLogRestore(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    const HRESULT hr = work->RestoreTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    if (IsTaskAlive(work->Windows().choice)) ShowTask(work->Windows().choice);
    task->SetMoveFunc(AdvBackLogClosed, nullptr);
    return TASK_DONE;
}

STaskResult AdvBackLogClosed(CTaskInfo* task) {
    if (!InrWork(SRC_LOC, task)) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"adventure : back log closed");
    task->SetMoveFunc(AdvBackLogResume, nullptr);
    return TASK_AGAIN;
}

STaskResult AdvBackLogResume(CTaskInfo* task) {
    return InrResumeState(SRC_LOC, task);
}

// The settings sheet, as configuration mode: a scene of its own over a picture of the adventure,
// which stays parked until the mode has ended.

STaskResult AdvConfigStep(CTaskInfo* task) {
    if (!InrWork(SRC_LOC, task)) return TASK_ERROR;
    RequestZeroFrameDelta();
    task->SetMoveFunc(AdvOpenConfig, nullptr);
    return TASK_DONE;
}

STaskResult AdvOpenConfig(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = OpenConfigMode(&work->HandOver().openedByKey);
    // As with the back log, the textures go once the screen is open and return in the state that
    // follows it. That state must restore them before InrResume, so the scenario does not run on
    // over a scene without textures.
    if (SUCCEEDED(hr)) hr = work->ReleaseTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : settings opened");
    task->SetMoveFunc(AdvConfigResume, nullptr);
    return TASK_DONE;
}

STaskResult AdvConfigResume(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = work->RestoreTextures(false);
    if (SUCCEEDED(hr)) hr = InrResume(work);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : settings closed");
    return TASK_DONE;
}

// Window hiding.

STaskResult AdvHideWindows(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->HideAllWindows();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvWindowHiddenWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvWindowHiddenWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Input under a modal task belongs to that task and does not show the windows. Only an action
    // of the mask that is newly pressed counts.
    if (IsModalTaskRunning() || !GetFrameInput().IsPressed(kShowWindowsActions)) return TASK_DONE;
    const HRESULT hr = work->ShowAllWindows();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // The resume has a state of its own, so the scenario is still stopped while the press that
    // brought the windows back is handled, and that press does not advance the text here.
    task->SetMoveFunc(AdvWindowShowResume, nullptr);
    return TASK_DONE;
}

STaskResult AdvWindowShowResume(CTaskInfo* task) {
    return InrResumeState(SRC_LOC, task);
}

// Battles and the battle ranking: the scene goes while they run, and comes back built anew.

namespace {

// Shared by battle and ranking; they differ only in the state that follows. The modes are cleared
// before the icon is updated, the scene's tasks are ended before the scene is taken down, and all
// of it happens before the next state starts anything of its own.
STaskResult InrBattlePrepare(const SSrcLoc* location, CTaskInfo* task, TaskFunc next) {
    CTWork_Adventure* work = InrWork(location, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    work->SetScenarioStopped(true);
    SystemTraySetEnabled(work->Windows().systemTray, false);
    ClearSkipAutoModes();
    work->UpdateWaitIcon(false, false, false);
    work->KillSceneTasks();
    work->TearDownScene();
    task->SetMoveFunc(next, nullptr);
    return TASK_DONE;
}

// The scenario runs on over a new scene; the waiting command sees busy cleared.
STaskResult InrBattleOver(const SSrcLoc* location, CTWork_Adventure* work) {
    // Unlike InrResume, this sets no scenario handler: the command that began the battle is still
    // the waiting one. The old objects and preset sets go before BuildScene, so the new scene does
    // not start with them, and busy is cleared after it, so the command cannot go on over a scene
    // that is only half built.
    work->SetScenarioStopped(false);
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.DeleteAllPresetSets();
    const HRESULT hr = work->BuildScene(ADV_IMAGE_PAGES);
    if (FAILED(hr)) return InrFail(location, hr);
    ShowTask(work->Windows().systemTray);
    SystemTraySetEnabled(work->Windows().systemTray, true);
    work->SetBusy(false);
    work->Task()->SetMoveFunc(StepToResumeFunc, AdvRunning);
    return TASK_DONE;
}

}  // namespace

STaskResult AdvBattlePrepare(CTaskInfo* task) {
    return InrBattlePrepare(SRC_LOC, task, AdvStartBattle);
}

STaskResult AdvStartBattle(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    // battleParam is passed by address from the HandOver record, so it lives on after this call,
    // and AdvBattleWait reads the ranking, the members and the result from it. It must not be
    // reset while the battle runs.
    const HRESULT hr = StartBattle(&work->HandOver().battle, task, &work->HandOver().battleParam);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvBattleWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvBattleWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (IsBattleRunning(work->HandOver().battle)) return TASK_DONE;
    // The ranking is copied out before the opponent's entry is touched. Member (1, 0) is then
    // removed from the character data and set to null in the parameters, in that order: the entry
    // is needed for the removal, and afterwards battleParam would hold a pointer to a character
    // that has gone.
    if (CBattleParam* global = GetGlobalBattleRanking())
        global->CopyRankingFrom(&work->HandOver().battleParam);
    RemoveCharacterEntry(work->HandOver().battleParam.GetMember(1, 0));
    work->HandOver().battleParam.SetMember(1, 0, nullptr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : battle over : result %d",
        work->HandOver().battleParam.GetResult());
    return InrBattleOver(SRC_LOC, work);
}

STaskResult AdvRankingPrepare(CTaskInfo* task) {
    return InrBattlePrepare(SRC_LOC, task, AdvOpenRanking);
}

STaskResult AdvOpenRanking(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    // The ranking uses the same task slot and parameters as a battle, so the two can't run at the
    // same time. It is drawn 10 above the adventure's own draw priority: for a task at 100 it gets
    // 110.
    const HRESULT hr = OpenBattleRanking(task, &work->HandOver().battle, BATTLE_MOVE_PRIORITY, task->GetDrPrio() + 10,
                                         &work->HandOver().battleParam);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvRankingWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvRankingWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!IsTaskFinished(work->HandOver().battle)) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"adventure : ranking over");
    return InrBattleOver(SRC_LOC, work);
}

// Leaving.

STaskResult AdvLeaveQuery(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const WCHAR* text = u"タイトルに戻ります。よろしいですか？";
    // The text and the number of the confirmation go together and follow the start type: 1 asks
    // about the scene selection with 11, 2 about ending the tutorial with 27, anything else about
    // the title with 7.
    DWORD confirmation = 7;
    if (work->StartType() == 1) {
        text = u"シーン選択へ戻ります。よろしいですか？";
        confirmation = 11;
    } else if (work->StartType() == 2) {
        text = u"チュートリアルを終了します。よろしいですか？";
        confirmation = 27;
    }
    Log(SRC_LOC, LOG_REPORT, u"adventure : leave query \"%s\"", text);
    const HRESULT hr = CreateQueryDialogInter(0, &work->HandOver().queryResult, &work->HandOver().openedByKey,
                                              text, u"はい", u"キャンセル", nullptr, nullptr,
                                              QUERY_STYLE_CONFIRM | QUERY_NO_SOUND, confirmation);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // An answer of 1 (S_FALSE) is a success without a question to wait for, so it is stored as the
    // player's yes. AdvLeaveQueryResult leaves on 1 and takes every other value as a no.
    if (hr == 1) work->HandOver().queryResult = 1;
    task->SetMoveFunc(AdvLeaveQueryResult, nullptr);
    return TASK_DONE;
}

STaskResult AdvLeaveQueryResult(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (work->HandOver().queryResult == 1) {
        task->SetMoveFunc(AdvLeaveStep, nullptr);
        return TASK_DONE;
    }
    return InrResumeState(SRC_LOC, task);
}

STaskResult AdvLeaveStep(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Stops the scenario and the bar again even if the screen before has done so, as this state is
    // entered both from the query and from the save screen's return, which asks no query here.
    work->SetScenarioStopped(true);
    SystemTraySetEnabled(work->Windows().systemTray, false);
    task->SetMoveFunc(AdvLeaveFade, nullptr);
    return TASK_DONE;
}

STaskResult AdvLeaveFade(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Turns off the whole interface for the fade. The counterpart is in AdvStartFadeWait, which
    // enables the root item again when an adventure has started.
    if (GsUIF::CItem* root = g_UIControl.GetRootItem()) root->Enable(false);
    const HRESULT hr = InrFadeToBlack(work, u"leave");
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvLeaveFadeWait, nullptr);
    return TASK_DONE;
}

STaskResult AdvLeaveFadeWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // A running fade is cut short by held fast-forward or by a fresh press of one of the masked
    // actions; otherwise the state waits. Without a fade, as under a cover, it goes straight on.
    if (work->Scene().startFade && IsFadeRunning(work->Scene().startFade)) {
        if (!InrFastForwardHeld() && !GetFrameInput().IsPressed(kLeaveFadeEndActions)) return TASK_DONE;
    }
    EndTask(work->Scene().startFade);
    work->TearDownScene();
    if (auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData()))
        data->GetCurrent().GetObjectManager().ClearSnapshot();
    work->EndAllTasks(false);
    // Sent last, after the scene, the object snapshot and the tasks have been dealt with. Only
    // start type 1 goes back to the scene selection; a tutorial (2) ends at the title like a
    // normal game.
    work->SendEnd(work->StartType() == 1 ? ADV_END_SCENE_SELECT : ADV_END_TITLE, 0);
    return TASK_DONE;
}

// The save and load screen.

namespace {

STaskResult InrSaveScreenStep(const SSrcLoc* location, CTaskInfo* task, DWORD mode) {
    CTWork_Adventure* work = InrWork(location, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    // The whole record is reset first, so that the result and slot of an earlier screen or quick
    // load can't be mistaken for the answer of this one. The mode goes in as the request and comes
    // back as the result.
    work->HandOver().saveScreen = SSaveWindowParam{};
    work->HandOver().saveScreen.mode = mode;
    work->HandOver().saveScreen.flags = SAVE_WINDOW_FADE_OUT;
    // While the theater task is alive, a screen opened for loading offers no saving. This also
    // spares the screen capture in the next state.
    if (mode == SAVE_WINDOW_LOAD && IsTaskAlive(work->Scene().theater))
        work->HandOver().saveScreen.flags |= SAVE_WINDOW_NO_SAVE;
    work->HandOver().saveScreen.inputFlag = &work->HandOver().openedByKey;
    InrEnableChoiceInput(work, false);
    task->SetMoveFunc(AdvSaveScreenCapture, nullptr);
    return TASK_DONE;
}

}  // namespace

STaskResult AdvSaveStep(CTaskInfo* task) {
    return InrSaveScreenStep(SRC_LOC, task, SAVE_WINDOW_SAVE);
}

STaskResult AdvLoadStep(CTaskInfo* task) {
    return InrSaveScreenStep(SRC_LOC, task, SAVE_WINDOW_LOAD);
}

STaskResult AdvSaveScreenCapture(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    const DWORD available = work->AvailableFunctions();
    if (!(available & ADV_CAN_SAVE)) work->HandOver().saveScreen.flags |= SAVE_WINDOW_NO_SAVE;
    if (!(available & ADV_CAN_LOAD)) work->HandOver().saveScreen.flags |= SAVE_WINDOW_NO_LOAD;
    // The picture for a save is taken before the save screen opens, so it shows the adventure and
    // not the screen. It is needed whenever saving is possible, even if the screen was opened to
    // load.
    if (!(work->HandOver().saveScreen.flags & SAVE_WINDOW_NO_SAVE)) {
        const HRESULT hr = CaptureScreenForSave();
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    }
    task->SetMoveFunc(AdvOpenSaveScreen, nullptr);
    return TASK_DONE;
}

STaskResult AdvOpenSaveScreen(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = OpenSaveDataWindow(&work->HandOver().saveScreen);
    if (SUCCEEDED(hr)) hr = work->ReleaseTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : save screen opened (mode %u, options 0x%08x)",
        work->HandOver().saveScreen.mode, work->HandOver().saveScreen.flags);
    task->SetMoveFunc(AdvSaveScreenRestore, nullptr);
    return TASK_DONE;
}

STaskResult AdvSaveScreenRestore(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = work->RestoreTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    const SSaveWindowParam& screen = work->HandOver().saveScreen;
    Log(SRC_LOC, LOG_REPORT, u"adventure : save screen closed (result %u, slot %d)", screen.mode, screen.slot);
    // By now mode holds what the player did. A return to the title or a load with a valid slot
    // gets an immediate cover, and InrFadeToBlack then starts no fade of its own. A load with a
    // negative slot counts as cancelled and gets no cover.
    const bool leave = (screen.flags & SAVE_WINDOW_FADE_OUT) && screen.mode == SAVE_WINDOW_RETURN;
    const bool load = screen.mode == SAVE_WINDOW_LOAD && screen.slot >= 0;
    if (leave || load) {
        hr = StartFadeOutImmediate(&work->Scene().leaveCover, task);
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    }
    task->SetMoveFunc(AdvSaveScreenClosed, nullptr);
    return TASK_DONE;
}

STaskResult AdvSaveScreenClosed(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The slot means something to the next state only for a load. After a save to slot 12 it
    // becomes -1, after a load of slot 12 it stays 12. Quick load joins the chain at this state,
    // with mode and slot filled in by hand.
    if (work->HandOver().saveScreen.mode != SAVE_WINDOW_LOAD) work->HandOver().saveScreen.slot = -1;
    task->SetMoveFunc(AdvSaveScreenResult, nullptr);
    return TASK_AGAIN;
}

STaskResult AdvSaveScreenResult(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const SSaveWindowParam& screen = work->HandOver().saveScreen;
    // Three ways out: a valid load fades and ends the adventure, a return leaves without another
    // question, and everything else, a finished save or a cancelled load included, resumes the
    // waiting command.
    if (screen.mode == SAVE_WINDOW_LOAD && screen.slot >= 0) {
        const HRESULT hr = InrFadeToBlack(work, u"load");
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
        task->SetMoveFunc(AdvLoadFadeWait, nullptr);
        return TASK_DONE;
    }
    if (screen.mode == SAVE_WINDOW_RETURN) {
        work->SetBusy(true);
        task->SetMoveFunc(AdvLeaveStep, nullptr);
        return TASK_DONE;
    }
    // Going on needs the handler that HandleSystemInput stored. Unlike InrResume, which tolerates
    // a missing one, this path takes it as a fatal error, so a caller that can lead to this screen
    // must pass one.
    if (!work->HandOver().resumeHandler) return InrFail(SRC_LOC, E_FAIL);
    const HRESULT hr = InrResume(work);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // Undoes the switch-off in InrSaveScreenStep, and only after the scenario has resumed, so the
    // choice takes no input while the adventure is still stopped.
    InrEnableChoiceInput(work, true);
    return TASK_DONE;
}

STaskResult AdvLoadFadeWait(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (work->Scene().startFade && IsFadeRunning(work->Scene().startFade) && !IsInterruptInput())
        return TASK_DONE;
    EndTask(work->Scene().startFade);
    work->TearDownScene();
    // The slot number travels with the end message as its value. It was checked to be 0 or more
    // before this state was set, so the cast does not change it.
    work->SendEnd(ADV_END_LOAD, static_cast<DWORD>(work->HandOver().saveScreen.slot));
    work->SetScenarioStopped(true);
    SystemTraySetEnabled(work->Windows().systemTray, false);
    return TASK_DONE;
}

// Quick save and quick load.

STaskResult AdvQuickSaveCapture(CTaskInfo* task) {
    if (!InrWork(SRC_LOC, task)) return TASK_ERROR;
    // The picture is taken before ShowQuickSaveDone puts its message on the screen, and in a state
    // before the saving, which makes the thumbnail first and then writes.
    const HRESULT hr = CaptureScreenForSave();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvQuickSave, nullptr);
    return TASK_DONE;
}

STaskResult AdvQuickSave(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HRESULT hr = MakeSaveThumbnail(nullptr);
    if (SUCCEEDED(hr)) hr = QuickSave(nullptr);  // shows its own failure
    if (SUCCEEDED(hr)) hr = ShowQuickSaveDone(&work->HandOver().openedByKey);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"adventure : quick save (newest slot %d)", GetLatestQuickSave());
    task->SetMoveFunc(AdvQuickSaveResume, nullptr);
    return TASK_DONE;
}

STaskResult AdvQuickSaveResume(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HRESULT hr = InrResume(work);
    // The available functions are read again after the save, so the bar's buttons follow what is
    // possible now and not what was possible before it. The bar may have ended, hence the check.
    if (SUCCEEDED(hr) && IsTaskAlive(work->Windows().systemTray))
        hr = SystemTraySetAvailableButtons(work->Windows().systemTray, work->AvailableFunctions());
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    return TASK_AGAIN;
}

STaskResult AdvQuickLoadQuery(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Reset first so that an answer of 1 left over from an earlier query can't start a load. With
    // 0 a query that ends without a yes counts as declined.
    work->HandOver().queryResult = 0;
    const HRESULT hr = ShowQuickLoadQuery(&work->HandOver().queryResult, &work->HandOver().openedByKey);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    if (hr == S_FALSE) work->HandOver().queryResult = 1;  // the confirmation is off: no dialog
    Log(SRC_LOC, LOG_REPORT, u"adventure : quick load query%s", hr == S_FALSE ? u" off" : u"");
    task->SetMoveFunc(AdvQuickLoadAnswer, nullptr);
    return TASK_DONE;
}

STaskResult AdvQuickLoadAnswer(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Without a quick save there is nothing to load: slot 0 would start a new game and lose the
    // one in progress, so the waiting command resumes as after a declined query.
    const INT slot = work->HandOver().queryResult == 1 ? GetLatestQuickSave() : 0;
    if (slot <= 0) {
        if (work->HandOver().queryResult == 1)
            Log(SRC_LOC, LOG_WARNING, u"adventure : quick load : no quick save to load");
        task->SetMoveFunc(AdvQuickLoadCancelled, nullptr);
        return TASK_DONE;
    }
    PlaySystemSe(SYSTEM_SE_LOADED);
    // Passes the load off as a choice in the save screen, so the fade, the tear-down and the end
    // message are shared with it. For slot 3 the record reads load and 3, AdvSaveScreenClosed
    // keeps the 3, and AdvLoadFadeWait sends it.
    work->HandOver().saveScreen.mode = SAVE_WINDOW_LOAD;
    work->HandOver().saveScreen.slot = slot;
    Log(SRC_LOC, LOG_REPORT, u"adventure : quick load of slot %d", slot);
    task->SetMoveFunc(AdvSaveScreenClosed, nullptr);
    return TASK_DONE;
}

STaskResult AdvQuickLoadCancelled(CTaskInfo* task) {
    return InrResumeState(SRC_LOC, task);
}

// The game menu.

STaskResult AdvGameMenuStep(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    // Repeats what InrEnterScreen does for a menu opened from the bar, so the state also holds
    // when something else sets it directly.
    work->SetScenarioStopped(true);
    SystemTraySetEnabled(work->Windows().systemTray, false);
    task->SetMoveFunc(AdvOpenGameMenu, nullptr);
    return TASK_DONE;
}

namespace {

// Builds the menu's options from three sources: the menu mode, the start type and the functions
// available now. For example, a tutorial (start type 2) that may save but not load gives
// GAME_MENU_TUTORIAL, GAME_MENU_CAPTURE and GAME_MENU_CAN_SAVE.
DWORD InrGameMenuOptions(const CTWork_Adventure* work) {
    DWORD options = 0;
    if (work->HandOver().gameMenuMode == 1) options |= GAME_MENU_BATTLE_PREPARE;
    if (work->StartType() == 1) options |= GAME_MENU_SCENE_SELECT;
    if (work->StartType() == 2) options |= GAME_MENU_TUTORIAL;
    const DWORD available = work->AvailableFunctions();
    if (available & ADV_CAN_SAVE) options |= GAME_MENU_CAPTURE | GAME_MENU_CAN_SAVE;
    if (available & ADV_CAN_LOAD) options |= GAME_MENU_CAN_LOAD;
    return options;
}

}  // namespace

STaskResult AdvOpenGameMenu(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    // The result record lies in the HandOver record, not on the stack, because the menu fills it
    // after this call has returned. mouseDecision goes in with the way the menu was opened and is
    // read back as openedByKey at the end.
    work->HandOver().gameMenuResult = SGameMenuResult{};
    work->HandOver().gameMenuResult.mouseDecision = work->HandOver().openedByKey;
    work->HandOver().gameMenuCharacter = nullptr;
    CCharData* enemy = nullptr;
    if (!work->HandOver().gameMenuCharName.empty()) {
        // Only a character made here is deleted when the menu closes: one of that name may be a
        // party member.
        const SCharSetting* preset = g_CharSettingTable.FindPreset(work->HandOver().gameMenuCharName.c_str());
        // The search must come before GetPresetCharacter, which makes the character when there is
        // none: afterwards it would be found in both cases. A result that differs from the one
        // found here is new, and only that one is noted for removal.
        CCharData* existing = preset ? FindCharacterData(preset->charName, 0) : nullptr;
        const HRESULT hr = GetPresetCharacter(work->HandOver().gameMenuCharName.c_str(), &enemy);
        if (FAILED(hr)) return InrFail(SRC_LOC, hr);
        if (enemy != existing) work->HandOver().gameMenuCharacter = enemy;
        Log(SRC_LOC, LOG_REPORT, u"adventure : game menu with \"%s\"", enemy ? enemy->GetNameText() : u"");
    }
    const SGameMenuRequest request{&work->HandOver().gameMenuResult, InrGameMenuOptions(work), enemy};
    HRESULT hr = StartGameMenu(&work->HandOver().gameMenu, task, &request);
    if (SUCCEEDED(hr)) hr = work->ReleaseTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(AdvGameMenuClosed, nullptr);
    return TASK_DONE;
}

STaskResult AdvGameMenuClosed(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    RequestZeroFrameDelta();
    HRESULT hr = work->RestoreTextures(false);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // Removed as soon as the menu has closed, before any branch below can leave or resume, and the
    // pointer is cleared so that the entry is not removed a second time.
    if (work->HandOver().gameMenuCharacter) {
        RemoveCharacterEntry(work->HandOver().gameMenuCharacter);
        work->HandOver().gameMenuCharacter = nullptr;
    }
    // What value means depends on the code: for GAME_MENU_LOAD it is the slot number, for
    // GAME_MENU_JUMP a pointer to a string. It may be cast only inside the matching case.
    const SGameMenuResult result = work->HandOver().gameMenuResult;
    const bool menuMode = work->HandOver().gameMenuMode == 1;
    Log(SRC_LOC, LOG_REPORT, u"adventure : game menu closed (result %u)", result.code);
    switch (result.code) {
    case GAME_MENU_LOAD:
    case GAME_MENU_TITLE:
        hr = StartFadeOutImmediate(&work->Scene().leaveCover, task);
        if (FAILED(hr)) break;
        if (result.code == GAME_MENU_LOAD) {
            work->KillSceneTasks();
            work->SendEnd(ADV_END_LOAD, static_cast<DWORD>(result.value));
        } else {
            work->TearDownScene();
            work->SendEnd(ADV_END_TITLE, 0);
        }
        break;
    // The start type decides where this leads: in a tutorial (2) it ends the tutorial, in scene
    // selection play (1) it takes down the scene and goes back to the selection.
    case GAME_MENU_SCENE_SELECTION:
        if (work->StartType() == 2) {
            hr = work->EndTutorial();
        } else if (work->StartType() == 1) {
            work->TearDownScene();
            work->SendEnd(ADV_END_SCENE_SELECT, 0);
        } else {
            hr = InrResume(work);  // not offered outside scene selection and tutorial play
        }
        break;
    case GAME_MENU_JUMP:
        hr = work->StartTutorial(reinterpret_cast<const WCHAR*>(result.value),
                                 static_cast<const WCHAR*>(result.pointer));
        break;
    default:
        hr = InrResume(work);
        // After a menu opened in mode 1 the story resumes with an empty stage: window hidden,
        // objects and preset sets deleted, text cleared, scene tasks ended. A failing HideWindow
        // skips only the clearing of the text; the deletions still run before the error is
        // reported.
        if (SUCCEEDED(hr) && menuMode) {
            hr = work->HideWindow(false);
            g_AdvObjectManager.DeleteAllObjects();
            g_AdvObjectManager.DeleteAllPresetSets();
            if (SUCCEEDED(hr)) hr = work->ClearMessageText();
            work->KillSceneTasks();
        }
        break;
    }
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // Back to the defaults for the next screen; menuMode was read before this, as the default case
    // still needs the mode. InrResume has already taken the handler where the story goes on, and
    // the branches that leave have no use for it. None of this runs after a failure.
    work->HandOver().gameMenuMode = 0;
    work->HandOver().resumeHandler = nullptr;
    work->HandOver().resumeValue = 0;
    work->HandOver().openedByKey = result.mouseDecision;
    return TASK_DONE;
}

// The tutorial's restarts.

STaskResult AdvJumpRelease(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Before the scenario restarts, the scene's tasks, the sound objects with their presets and
    // the sound stack are all given up, so nothing of the present place plays on after the jump.
    // AdvEndScenarioRestart and AdvRestartPart then do the restart itself.
    work->KillSceneTasks();
    g_SndManager.DeleteAllObjects();
    g_SndManager.DeleteAllPresets();
    g_SoundStack.ReleaseAll();
    task->SetMoveFunc(AdvEndScenarioRestart, nullptr);
    return TASK_DONE;
}

STaskResult AdvTutorialRestart(CTaskInfo* task) {
    if (!InrWork(SRC_LOC, task)) return TASK_ERROR;
    // Unlike AdvJumpRelease, this path releases no tasks or sounds. It only puts one more state
    // before AdvEndScenarioRestart, which ends the scenario and leads to AdvRestartPart.
    task->SetMoveFunc(AdvTutorialEndRestart, nullptr);
    return TASK_DONE;
}

STaskResult AdvTutorialEndRestart(CTaskInfo* task) {
    return AdvEndScenarioRestart(task);
}

// Roll-back and restarts.

STaskResult AdvRollBack(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    auto* data = dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
    // The recovery point must be back in the save data before the restart is sent, since that data
    // is what the restart is meant to go on from. If it can't be restored, or there is no local
    // save data, no end message goes out and the error is reported.
    const HRESULT hr = data ? data->RestoreRecoveryPoint1() : E_LOCAL_SAVE_NOT_SET;
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    SetSystemInfPendingFlag(0);
    work->SendEnd(ADV_END_RESTART, 0);
    return TASK_DONE;
}

STaskResult AdvRestartPart(CTaskInfo* task) {
    // The same ending as AdvRollBack without the recovery point: the part restarts with the save
    // data as it stands.
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    SetSystemInfPendingFlag(0);
    work->SendEnd(ADV_END_RESTART, 0);
    return TASK_DONE;
}

STaskResult AdvEndScenarioRestart(CTaskInfo* task) {
    CTWork_Adventure* work = InrWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The scenario ends in this state and the restart message goes out in the next one, so the
    // message is never sent while the scenario has still to be ended.
    work->EndScenario();
    task->SetMoveFunc(AdvRestartPart, nullptr);
    return TASK_DONE;
}

}  // namespace AdvPart
