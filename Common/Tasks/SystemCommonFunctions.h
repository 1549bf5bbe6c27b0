// The shared entry to the system screens that a game screen offers: save screen, load screen,
// quick save, quick load, back log, settings and the query that returns to the title (or to the
// scene selection). The caller starts one task with the function it wants; the task raises the UI
// input level, opens the screen and tells its parent what happened with message 16 (an
// SSystemFunctionNotice). Screens that open as a new scene park this task and its caller until they
// close; the return query is a dialog under this task. The task draws nothing and, once done,
// idles until its parent ends it. Main thread only.
#pragma once

#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/TaskSystem/TaskUtility.h"

namespace GsUIF {
class CControl;
}

// Functions.
constexpr DWORD SYSFN_SAVE = 0;
constexpr DWORD SYSFN_LOAD = 1;
constexpr DWORD SYSFN_QUICK_SAVE = 2;
constexpr DWORD SYSFN_QUICK_LOAD = 3;
constexpr DWORD SYSFN_BACK_LOG = 4;
constexpr DWORD SYSFN_SETTINGS = 5;
constexpr DWORD SYSFN_RETURN_QUERY = 6;
constexpr DWORD SYSFN_COUNT = 7;

// Option bits.
constexpr DWORD SYSFN_OPTION_NO_SAVE = 0x1;  // the save screen offers no saving
constexpr DWORD SYSFN_OPTION_NO_LOAD = 0x2;  // the save screen offers no loading
constexpr DWORD SYSFN_OPTION_CAPTURE = 0x4;  // capture the screen for the save thumbnail
constexpr DWORD SYSFN_OPTION_SCENE_SELECT = 0x8;  // the return query goes back to the scene selection

// The confirmations of the return query.
constexpr DWORD SYSFN_CONFIRM_TO_TITLE = 7;
constexpr DWORD SYSFN_CONFIRM_SCENE_SELECT = 11;

// Notice codes.
constexpr DWORD SYSFN_OPENED = 0;
constexpr DWORD SYSFN_CLOSED = 1;
constexpr DWORD SYSFN_FINISHED = 3;   // nothing (more) to do
constexpr DWORD SYSFN_LOAD_SLOT = 4;  // load the slot in the value
constexpr DWORD SYSFN_RETURN = 6;     // the screen is black: return now

constexpr DWORD SYSFN_NOTICE_MESSAGE = 16;
constexpr DWORD SYSFN_RETURN_FADE_MS = 200;
constexpr DWORD SYSFN_RETURN_FADE_DRAW_PRIORITY = 0xFFFFFFF0;

using SSystemFunctionNotice = STaskResultMsg;

// The phases, one handler each; a function starts at its own and the idle phase ends every one.
enum ESystemFunctionPhase : DWORD {
    SYSFN_PHASE_IDLE = 0,
    SYSFN_PHASE_QUICK_SAVE_CAPTURE,
    SYSFN_PHASE_QUICK_SAVE,
    SYSFN_PHASE_QUICK_LOAD_QUERY,
    SYSFN_PHASE_QUICK_LOAD_ANSWER,
    SYSFN_PHASE_SAVE_PARAM,
    SYSFN_PHASE_LOAD_PARAM,
    SYSFN_PHASE_OPEN_SAVE_SCREEN,
    SYSFN_PHASE_SAVE_SCREEN_CLOSED,
    SYSFN_PHASE_LOAD_SLOT,
    SYSFN_PHASE_BACK_LOG_WAIT,
    SYSFN_PHASE_OPEN_BACK_LOG,
    SYSFN_PHASE_BACK_LOG_CLOSED,
    SYSFN_PHASE_SETTINGS_WAIT,
    SYSFN_PHASE_OPEN_SETTINGS,
    SYSFN_PHASE_SETTINGS_CLOSED,
    SYSFN_PHASE_RETURN_QUERY,
    SYSFN_PHASE_RETURN_ANSWER,
    SYSFN_PHASE_RETURN_FADE,
    SYSFN_PHASE_COUNT,
};

class CTWork_SystemCommonFunctions : public ITaskWork {
public:
    ~CTWork_SystemCommonFunctions() override;
    // The current phase once, with the frame time.
    HRESULT Move(DWORD elapsed);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pDialog = nullptr;  // the return query
    CTaskInfo* m_pFade = nullptr;
    CTaskInfo* m_pScreen = nullptr;  // the back log while it is open
    ESystemFunctionPhase m_Phase = SYSFN_PHASE_IDLE;
    DWORD m_Options = 0;
    BYTE m_CallerByte = 0;
    INT m_Answer = 0;
    SSaveWindowParam m_SaveParam{};
    bool m_InputLevel = false;
    GsUIF::CControl* m_pControl = nullptr;

private:
    using Phase = HRESULT (CTWork_SystemCommonFunctions::*)(DWORD elapsed);

    HRESULT Notify(DWORD code, DWORD value);
    void LowerInputLevel();
    HRESULT Finish();
    HRESULT Decide();
    void SetSaveParam(DWORD mode, INT slot, DWORD flags);
    HRESULT PhaseIdle(DWORD);
    HRESULT PhaseQuickSaveCapture(DWORD);
    HRESULT PhaseQuickSave(DWORD);
    HRESULT PhaseQuickLoadQuery(DWORD);
    HRESULT PhaseQuickLoadAnswer(DWORD);
    HRESULT PhaseSaveParam(DWORD);
    HRESULT PhaseLoadParam(DWORD);
    HRESULT PhaseOpenSaveScreen(DWORD);
    HRESULT PhaseSaveScreenClosed(DWORD);
    HRESULT PhaseLoadSlot(DWORD);
    HRESULT PhaseBackLogWait(DWORD);
    HRESULT PhaseOpenBackLog(DWORD);
    HRESULT PhaseBackLogClosed(DWORD);
    HRESULT PhaseSettingsWait(DWORD);
    HRESULT PhaseOpenSettings(DWORD);
    HRESULT PhaseSettingsClosed(DWORD);
    HRESULT PhaseReturnQuery(DWORD);
    HRESULT PhaseReturnAnswer(DWORD);
    HRESULT PhaseReturnFade(DWORD);
};

// Kills a task already in the slot, then makes the task under the parent. E_INVALIDARG (logged,
// no task) for a null slot, a function of 7 or more or no control; E_FAIL (logged) when the task
// can't be made or added. The save functions with the capture option (and saving offered) capture
// the screen for the thumbnail; a failed capture is logged only. callerByte may be null (0).
HRESULT StartSystemCommonFunctions(CTaskInfo** slot, CTaskInfo* parent, DWORD function, DWORD options,
                                   DWORD movePriority, DWORD drawPriority, BYTE* callerByte,
                                   GsUIF::CControl* control);
