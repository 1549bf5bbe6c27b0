// The logo part: the root task's state between start-up and the title. It closes the start-up
// wait screen, shows an empty screen with the logo task, plays the boot movie that the scenario
// variable "nBootMovie" selects, lets the player skip it, and hands the root task to the title
// part. Main thread only.
#pragma once

#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/dx/InputActions.h"

constexpr DWORD LOGO_MOVE_PRIORITY = 100;
constexpr DWORD LOGO_DRAW_PRIORITY = 1000;
// The boot movie when "nBootMovie" is missing or names none of the boot movies.
constexpr DWORD LOGO_DEFAULT_MOVIE = 2;
// Newly pressed clicks, decide or cancel ask for the skip; so does a held fast-forward.
constexpr ULONGLONG LOGO_SKIP_PRESSED = INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK | INPUT_DECIDE | INPUT_CANCEL;
constexpr ULONGLONG LOGO_SKIP_HELD = INPUT_FAST_FORWARD;

enum ELogoPhase : DWORD {
    LOGO_PHASE_DONE = 0,
    LOGO_PHASE_CLOSE_WAIT_SCREEN = 1,
    LOGO_PHASE_WAIT_SCREEN_CLOSED = 2,  // 3 to 7 pass a frame each
    LOGO_PHASE_START_MOVIE = 8,
    LOGO_PHASE_MOVIE = 9,
    LOGO_PHASES = 10,
};

// The part's work on the root task: the logo task's slot, the title next once it has ended.
class CTWork_LogoPart : public CTWork_GamePart {};

class CTWrok_Logo : public ITaskWork {
public:
    ~CTWrok_Logo() override;

    HRESULT Setup(CTaskInfo* task);
    HRESULT Move(DWORD ms);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pMovieTask = nullptr;
    CSTexture m_Image;
    CVTexture* m_pTexture = nullptr;
    BYTE m_Skippable = 0;
    BYTE m_SkipRequested = 0;
    DWORD m_Phase = LOGO_PHASE_DONE;

private:
    HRESULT InrLoadLogo();
    HRESULT PhaseCloseWaitScreen(DWORD ms);
    HRESULT PhaseWaitScreenClosed(DWORD ms);
    HRESULT PhaseStartMovie(DWORD ms);
    HRESULT PhaseMovie(DWORD ms);
};

// The part's entry state, installed by the start-up chain. A work still attached is the calling
// part's error: logged box, error result; a logo task that can't start is a fatal error.
STaskResult StartLogoPart(CTaskInfo* task);
// While the logo task lives; then the title part is next, through LeaveGamePart.
STaskResult LogoPartWaitState(CTaskInfo* task);
// The logo task in the slot under the parent: E_FAIL (logged) when it can't be made; a failed
// set-up (a missing or broken "logo.png") ends the task and answers its code.
HRESULT StartLogoWork(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority);
// The movie the boot plays for the value of "nBootMovie" (null: missing).
DWORD BootMovieNumber(const DWORD* variable);
