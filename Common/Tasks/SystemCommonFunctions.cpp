/*
 * Runs one system function, such as saving, the back log or returning to the title, as a task that
 * goes through phases. StartSystemCommonFunctions raises an input level and sets the first phase;
 * Move then runs one phase per call, and the phase itself sets the next. Screens and dialogs write
 * their outcome into m_SaveParam or m_Answer, which a later phase reads. The parent learns of
 * progress through Notify, and the closing phases lower the input level and go idle before they
 * send the last notice.
 */
#include "Common/Tasks/SystemCommonFunctions.h"

#include <array>

#include "Common/BackLogControl/BackLog.h"
#include "Common/EffectControl/Fade.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SettingScreen/ConfigMode.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/WindowTaskDraw.h"

namespace {

constexpr DWORD kDialogMovePriority = 10;

// Indexed by the function number, so the order must follow the function enumeration;
// StartSystemCommonFunctions rejects numbers from SYSFN_COUNT up before it reads the table.
constexpr ESystemFunctionPhase kFirstPhase[SYSFN_COUNT] = {
    SYSFN_PHASE_SAVE_PARAM,       SYSFN_PHASE_LOAD_PARAM,    SYSFN_PHASE_QUICK_SAVE_CAPTURE,
    SYSFN_PHASE_QUICK_LOAD_QUERY, SYSFN_PHASE_BACK_LOG_WAIT, SYSFN_PHASE_SETTINGS_WAIT,
    SYSFN_PHASE_RETURN_QUERY};

}  // namespace

// The dialog was handed the addresses of m_Answer and m_CallerByte, so it must not outlive this
// work. The input level is lowered here only if no closing phase has done so.
CTWork_SystemCommonFunctions::~CTWork_SystemCommonFunctions() {
    KillTask(m_pDialog);
    KillTask(m_pFade);
    // A screen still open outlives this work: it must not clear a slot that is gone.
    if (m_pScreen) m_pScreen->DetachOwnerSlot();
    LowerInputLevel();
}

HRESULT CTWork_SystemCommonFunctions::Move(DWORD elapsed) {
    // Indexed by the phase.
    static constexpr std::array<Phase, SYSFN_PHASE_COUNT> kPhases = {
        &CTWork_SystemCommonFunctions::PhaseIdle,
        &CTWork_SystemCommonFunctions::PhaseQuickSaveCapture,
        &CTWork_SystemCommonFunctions::PhaseQuickSave,
        &CTWork_SystemCommonFunctions::PhaseQuickLoadQuery,
        &CTWork_SystemCommonFunctions::PhaseQuickLoadAnswer,
        &CTWork_SystemCommonFunctions::PhaseSaveParam,
        &CTWork_SystemCommonFunctions::PhaseLoadParam,
        &CTWork_SystemCommonFunctions::PhaseOpenSaveScreen,
        &CTWork_SystemCommonFunctions::PhaseSaveScreenClosed,
        &CTWork_SystemCommonFunctions::PhaseLoadSlot,
        &CTWork_SystemCommonFunctions::PhaseBackLogWait,
        &CTWork_SystemCommonFunctions::PhaseOpenBackLog,
        &CTWork_SystemCommonFunctions::PhaseBackLogClosed,
        &CTWork_SystemCommonFunctions::PhaseSettingsWait,
        &CTWork_SystemCommonFunctions::PhaseOpenSettings,
        &CTWork_SystemCommonFunctions::PhaseSettingsClosed,
        &CTWork_SystemCommonFunctions::PhaseReturnQuery,
        &CTWork_SystemCommonFunctions::PhaseReturnAnswer,
        &CTWork_SystemCommonFunctions::PhaseReturnFade,
    };
    if (m_Phase >= kPhases.size())
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"system functions : phase %u does not exist",
                     static_cast<DWORD>(m_Phase));
    // The table has SYSFN_PHASE_COUNT entries whatever is listed, so a phase added to the
    // enumeration but not here would leave a null pointer that the range check lets through.
    const HRESULT hr = (this->*kPhases[m_Phase])(elapsed);
    if (FAILED(hr))
        Log(SRC_LOC, LOG_ERROR, u"system functions : phase %u failed : hr=0x%08x",
            static_cast<DWORD>(m_Phase), hr);
    return hr;
}

// The notice lives on the stack, so the parent must take what it needs during the call and not
// keep the pointer. A negative answer is a refusal and becomes E_FAIL; zero and above are
// accepted.
HRESULT CTWork_SystemCommonFunctions::Notify(DWORD code, DWORD value) {
    SSystemFunctionNotice notice{m_pTask, code, value};
    const int answer = m_pTask->SendMessageToParent(SYSFN_NOTICE_MESSAGE, reinterpret_cast<DWORD_PTR>(&notice));
    if (answer < 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"system functions : the parent refused notice %u : answer %d",
                     code, answer);
    return S_OK;
}

// The flag makes a second call do nothing, so the one push made at the start is popped once at
// most, whichever of the phases or the destructor comes first.
void CTWork_SystemCommonFunctions::LowerInputLevel() {
    if (m_InputLevel && m_pControl) m_pControl->PopInputLevel(nullptr);
    m_InputLevel = false;
}

// The level is lowered and the phase idle before the parent hears of it, so its handler finds the
// work already at rest, and a refused notice is not sent again by the next move.
HRESULT CTWork_SystemCommonFunctions::Finish() {
    LowerInputLevel();
    m_Phase = SYSFN_PHASE_IDLE;
    return Notify(SYSFN_FINISHED, 0);
}

// Picks what follows a choice. Mode LOAD with slot 3 goes to PhaseLoadSlot, LOAD with slot -1
// finishes, RETURN goes to PhaseReturnFade, and any other mode finishes. A slot left over from a
// mode other than LOAD is dropped first.
HRESULT CTWork_SystemCommonFunctions::Decide() {
    if (m_SaveParam.mode != SAVE_WINDOW_LOAD) m_SaveParam.slot = -1;
    if (m_SaveParam.mode == SAVE_WINDOW_LOAD && m_SaveParam.slot != -1) {
        m_Phase = SYSFN_PHASE_LOAD_SLOT;
    } else if (m_SaveParam.mode == SAVE_WINDOW_RETURN) {
        m_Phase = SYSFN_PHASE_RETURN_FADE;
    } else {
        return Finish();
    }
    return S_OK;
}

void CTWork_SystemCommonFunctions::SetSaveParam(DWORD mode, INT slot, DWORD flags) {
    m_SaveParam = {};
    m_SaveParam.mode = mode;
    m_SaveParam.slot = slot;
    m_SaveParam.flags = flags;
    // Points into this work, so the parameters must not be used after the work has gone.
    m_SaveParam.inputFlag = &m_CallerByte;
}

HRESULT CTWork_SystemCommonFunctions::PhaseIdle(DWORD) { return S_OK; }

// Capture and save are separate phases, so the thumbnail is made one move after the capture.
HRESULT CTWork_SystemCommonFunctions::PhaseQuickSaveCapture(DWORD) {
    const HRESULT hr = CaptureScreenForSave();
    if (FAILED(hr)) return hr;
    m_Phase = SYSFN_PHASE_QUICK_SAVE;
    return S_OK;
}

HRESULT CTWork_SystemCommonFunctions::PhaseQuickSave(DWORD) {
    CSSurface* thumbnail = &g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE];
    // Each step runs only if the one before succeeded. On a failure the phase stays as it is and
    // the parent gets no SYSFN_FINISHED from here.
    HRESULT hr = MakeSaveThumbnail(thumbnail);
    if (SUCCEEDED(hr)) hr = QuickSave(thumbnail);
    if (SUCCEEDED(hr)) hr = ShowQuickSaveDone(&m_CallerByte);
    if (FAILED(hr)) return hr;
    return Finish();
}

HRESULT CTWork_SystemCommonFunctions::PhaseQuickLoadQuery(DWORD) {
    m_Answer = 0;
    const HRESULT hr = ShowQuickLoadQuery(&m_Answer, &m_CallerByte);
    if (FAILED(hr)) return hr;
    // S_FALSE counts as a yes.
    if (hr == S_FALSE) m_Answer = 1;
    m_Phase = SYSFN_PHASE_QUICK_LOAD_ANSWER;
    return S_OK;
}

// No dialog is checked here, unlike in PhaseReturnAnswer: m_Answer must already be final when this
// phase is moved.
HRESULT CTWork_SystemCommonFunctions::PhaseQuickLoadAnswer(DWORD) {
    if (m_Answer != 1) return Finish();
    // If the latest quick save is slot -1, Decide finishes without a load.
    SetSaveParam(SAVE_WINDOW_LOAD, GetLatestQuickSave(), SAVE_WINDOW_FADE_OUT);
    const HRESULT hr = Decide();
    PlaySystemSe(SYSTEM_SE_LOADED);
    return hr;
}

// Serves saving and loading alike and tells them apart by m_Phase, so that must be read before the
// next phase is set. With both options given, NO_SAVE wins; the fade-out flag is set only when
// neither is.
HRESULT CTWork_SystemCommonFunctions::PhaseSaveParam(DWORD) {
    RequestZeroFrameDelta();
    const DWORD flags = (m_Options & SYSFN_OPTION_NO_SAVE)   ? SAVE_WINDOW_NO_SAVE
                        : (m_Options & SYSFN_OPTION_NO_LOAD) ? SAVE_WINDOW_NO_LOAD
                                                             : SAVE_WINDOW_FADE_OUT;
    SetSaveParam(m_Phase == SYSFN_PHASE_SAVE_PARAM ? SAVE_WINDOW_SAVE : SAVE_WINDOW_LOAD, 0, flags);
    m_Phase = SYSFN_PHASE_OPEN_SAVE_SCREEN;
    return S_OK;
}

HRESULT CTWork_SystemCommonFunctions::PhaseLoadParam(DWORD elapsed) { return PhaseSaveParam(elapsed); }

HRESULT CTWork_SystemCommonFunctions::PhaseOpenSaveScreen(DWORD) {
    RequestZeroFrameDelta();
    // The screen gets the address of m_SaveParam, and PhaseSaveScreenClosed reads the player's
    // choice from its mode and slot.
    const HRESULT hr = OpenSaveDataWindow(&m_SaveParam);
    if (FAILED(hr)) return hr;
    m_Phase = SYSFN_PHASE_SAVE_SCREEN_CLOSED;
    return Notify(SYSFN_OPENED, 0);
}

// Does not test whether the screen is still open, so it relies on not being moved before the
// choice is final.
HRESULT CTWork_SystemCommonFunctions::PhaseSaveScreenClosed(DWORD) {
    RequestZeroFrameDelta();
    // The same cases that Decide sends on to a load or a return. The fade starts before the parent
    // hears SYSFN_CLOSED, while a cancelled screen or a plain save starts none.
    const bool chosen = m_SaveParam.mode == SAVE_WINDOW_RETURN ||
                        (m_SaveParam.mode == SAVE_WINDOW_LOAD && m_SaveParam.slot != -1);
    if ((m_SaveParam.flags & SAVE_WINDOW_FADE_OUT) && chosen) {
        const HRESULT hr = StartFadeOutImmediate(&m_pFade, m_pTask);
        if (FAILED(hr)) return hr;
    }
    const HRESULT hr = Notify(SYSFN_CLOSED, 0);
    if (FAILED(hr)) return hr;
    return Decide();
}

// SYSFN_LOAD_SLOT is the last notice on this path, and SYSFN_FINISHED does not follow. The slot is
// not -1 here, as Decide has checked it, so the cast keeps its value.
HRESULT CTWork_SystemCommonFunctions::PhaseLoadSlot(DWORD) {
    LowerInputLevel();
    m_Phase = SYSFN_PHASE_IDLE;
    return Notify(SYSFN_LOAD_SLOT, static_cast<DWORD>(m_SaveParam.slot));
}

// Lets one move pass before the back log is opened, as PhaseSettingsWait does for the settings.
HRESULT CTWork_SystemCommonFunctions::PhaseBackLogWait(DWORD) {
    RequestZeroFrameDelta();
    m_Phase = SYSFN_PHASE_OPEN_BACK_LOG;
    return S_OK;
}

HRESULT CTWork_SystemCommonFunctions::PhaseOpenBackLog(DWORD) {
    RequestZeroFrameDelta();
    // The screen keeps the address of m_pScreen as its owner slot, which is why the destructor
    // detaches it.
    const HRESULT hr = OpenBackLog(&m_pScreen, &m_CallerByte);
    if (FAILED(hr)) return hr;
    m_Phase = SYSFN_PHASE_BACK_LOG_CLOSED;
    return Notify(SYSFN_OPENED, 0);
}

HRESULT CTWork_SystemCommonFunctions::PhaseBackLogClosed(DWORD) {
    RequestZeroFrameDelta();
    const HRESULT hr = Notify(SYSFN_CLOSED, 0);
    if (FAILED(hr)) return hr;
    return Finish();
}

HRESULT CTWork_SystemCommonFunctions::PhaseSettingsWait(DWORD) {
    RequestZeroFrameDelta();
    m_Phase = SYSFN_PHASE_OPEN_SETTINGS;
    return S_OK;
}

HRESULT CTWork_SystemCommonFunctions::PhaseOpenSettings(DWORD) {
    RequestZeroFrameDelta();
    const HRESULT hr = OpenConfigMode(&m_CallerByte);
    if (FAILED(hr)) return hr;
    m_Phase = SYSFN_PHASE_SETTINGS_CLOSED;
    return Notify(SYSFN_OPENED, 0);
}

HRESULT CTWork_SystemCommonFunctions::PhaseSettingsClosed(DWORD elapsed) { return PhaseBackLogClosed(elapsed); }

HRESULT CTWork_SystemCommonFunctions::PhaseReturnQuery(DWORD) {
    const bool sceneSelect = (m_Options & SYSFN_OPTION_SCENE_SELECT) != 0;
    // Starting from 0 makes a dialog that closes without a yes count as a no.
    m_Answer = 0;
    const HRESULT hr = CreateQueryDialogEs(
        &m_pDialog, m_pTask, kDialogMovePriority, m_pTask->GetDrPrio() + 1, &m_Answer, &m_CallerByte,
        sceneSelect ? u"シーン選択に戻ります。よろしいですか？" : u"タイトルに戻ります。よろしいですか？",
        u"はい", u"キャンセル", nullptr, nullptr, QUERY_STYLE_CONFIRM | QUERY_NO_SOUND, nullptr,
        sceneSelect ? SYSFN_CONFIRM_SCENE_SELECT : SYSFN_CONFIRM_TO_TITLE, 0, nullptr);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) m_Answer = 1;
    m_Phase = SYSFN_PHASE_RETURN_ANSWER;
    return S_OK;
}

HRESULT CTWork_SystemCommonFunctions::PhaseReturnAnswer(DWORD) {
    if (IsTaskAlive(m_pDialog)) return S_OK;
    if (m_Answer != 1) return Finish();
    const HRESULT hr = StartFade(&m_pFade, m_pTask, SYSFN_RETURN_FADE_MS, 0, false, 0, 0, SYSFN_RETURN_FADE_DRAW_PRIORITY);
    if (FAILED(hr)) return hr;
    m_Phase = SYSFN_PHASE_RETURN_FADE;
    return S_OK;
}

// Reached from PhaseReturnAnswer with the timed fade, or from Decide after the save screen. With
// no fade running it sends SYSFN_RETURN in the same move, and no SYSFN_FINISHED follows.
HRESULT CTWork_SystemCommonFunctions::PhaseReturnFade(DWORD) {
    // A key cuts the fade short: the screen goes black at once.
    if (IsFadeRunning(m_pFade) && IsAnyActionInput()) {
        const HRESULT hr = StartFadeOutImmediate(&m_pFade, m_pTask);
        if (FAILED(hr)) return hr;
    }
    // Tested again because the immediate fade may just have replaced the one in m_pFade.
    if (IsFadeRunning(m_pFade)) return S_OK;
    LowerInputLevel();
    m_Phase = SYSFN_PHASE_IDLE;
    return Notify(SYSFN_RETURN, 0);
}

HRESULT StartSystemCommonFunctions(CTaskInfo** slot, CTaskInfo* parent, DWORD function, DWORD options,
                                   DWORD movePriority, DWORD drawPriority, BYTE* callerByte,
                                   GsUIF::CControl* control) {
    if (!slot || function >= SYSFN_COUNT || !control)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"system functions : function %u%s%s", function,
                     slot ? u"" : u", no slot", control ? u"" : u", no control");
    // The old value of the slot is read here, so it must be null or a task made earlier.
    KillTask(*slot);
    const SChildTaskDesc desc{.what = u"system functions",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = RunWindowTaskMove<CTWork_SystemCommonFunctions>};
    const HRESULT hr = CreateChildTask<CTWork_SystemCommonFunctions>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_SystemCommonFunctions* work) {
            work->m_pTask = task;
            work->m_pControl = control;
            // Remembers whether the push succeeded, so that LowerInputLevel never pops a level
            // that was not raised.
            work->m_InputLevel = control->PushInputLevel(nullptr);
            work->m_Options = options;
            // Copied, so the caller's byte need not outlive this call; a null pointer counts as 0.
            work->m_CallerByte = callerByte ? *callerByte : 0;
            work->m_Phase = kFirstPhase[function];
            return S_OK;
        });
    if (FAILED(hr)) return hr;
    // Captures before the first move, when a save may follow. A failure is only logged and the
    // task goes on.
    if (function <= SYSFN_QUICK_SAVE && (options & SYSFN_OPTION_CAPTURE) && !(options & SYSFN_OPTION_NO_SAVE)) {
        const HRESULT captured = CaptureScreenForSave();
        if (FAILED(captured)) Log(SRC_LOC, LOG_ERROR, u"system functions : no capture : hr=0x%08x", captured);
    }
    return S_OK;
}
