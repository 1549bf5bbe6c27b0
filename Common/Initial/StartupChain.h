// The root task's start-up chain and the game-start chain. Each state is a move function of the
// root task that does one step, answers done and sets the next state, so the chain advances one
// state per frame. Every failure is reported as the fatal error (ReportExitErrorHr, or
// ReportExitErrorSaveHr while a save is restored) and answered with the error result, which
// ends the program. Main thread, except the start-up job.
//
// Start-up: InitialStateBoot -> InitialStateSoundStack -> InitialStateLoadSkins ->
// InitialStateWaitJob (window skins) -> InitialStatePostJob -> InitialStateWaitJob (start-up
// job) -> InitialStateDialogs -> InitialStateResetSave -> InitialStateReady -> InitialStateToLogo,
// which hands the root task to the logo part once more than 1000 ms of frame time have passed
// since InitialStateBoot.
//
// Game start (entered from the title and the adventure part): GameStartState -> GameStartRestore
// -> GameStartNext -> GameStartEnter when g_RestoreSlot is set, else GameStartState ->
// GameStartNew -> GameStartEnter; then the adventure part.
#pragma once

#include <atomic>

#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/ThreadWorker.h"

class CVTexture;

// Frame time the start-up keeps the root task before the logo part, at the least.
constexpr DWORD STARTUP_MIN_TIME_MS = 1000;
// The start-up job's worker is raised to normal priority after this long.
constexpr DWORD STARTUP_JOB_BOOST_MS = 1000;

// The save slot that the game-start chain restores; 0 starts a new game. Set by the title part
// and the adventure part before they install GameStartState.
extern DWORD g_RestoreSlot;

// The first states of the logo part and of the adventure part, which belong to the game: the game
// installs them before the message loop starts. A chain that reaches a missing one fails.
void SetGamePartEntries(TaskFunc logoPartStart, TaskFunc adventurePartEnter);
// Whether the start-up job has finished with success: from InitialStateDialogs on, until the
// next start-up posts its job. Main thread.
bool IsStartupJobDone();

// The start-up chain's work on the root task, from InitialStateBoot to the hand-over. Destroyed
// early (the root task ended during start-up), it removes its pending job and resumes the job
// worker, unless shutdown has begun.
class CTWork_Initial : public ITaskWork {
public:
    ~CTWork_Initial() override;

    DWORD m_JobId = 0;      // the job the chain waits for; 0 none
    DWORD m_StartTime = 0;  // the frame timer's total raw time when the chain began
};

// The start-up job: dialog resources, the screen-object and sound managers, and the game's data
// through the game hook. Answers 0, 2 (cancelled) or 13 with the failing HRESULT as the job's
// value. A cancel is seen before each step. The screen size is taken on the main thread when the
// job is posted, since a screen-mode change there may rewrite the device's present parameters.
class CThreadJob_Initial : public IThreadJob {
public:
    CThreadJob_Initial(INT screenWidth, INT screenHeight)
        : m_ScreenWidth(screenWidth), m_ScreenHeight(screenHeight) {}
    DWORD Run(IThreadJobHandlerInterface* handler) override;
    void Cancel() override { m_Cancel = true; }

private:
    bool InrCancelled(IThreadJobHandlerInterface* handler) const;

    const INT m_ScreenWidth;
    const INT m_ScreenHeight;
    std::atomic<bool> m_Cancel{false};
};

STaskResult InitialStateBoot(CTaskInfo* task);
STaskResult InitialStateSoundStack(CTaskInfo* task);
STaskResult InitialStateLoadSkins(CTaskInfo* task);
STaskResult InitialStateWaitJob(CTaskInfo* task);
STaskResult InitialStatePostJob(CTaskInfo* task);
STaskResult InitialStateDialogs(CTaskInfo* task);
STaskResult InitialStateResetSave(CTaskInfo* task);
STaskResult InitialStateReady(CTaskInfo* task);
STaskResult InitialStateToLogo(CTaskInfo* task);

// What a game start resets before its scenario runs: the game's local save data set up, skip and
// auto off, the local state, the text history, the screen and sound objects and presets, the
// sound stack and the text info pack, then the game's reset of its local data. The first failure.
class CGame;
HRESULT ResetGameForStart(CGame* game);

STaskResult GameStartState(CTaskInfo* task);
STaskResult GameStartRestore(CTaskInfo* task);
STaskResult GameStartNew(CTaskInfo* task);
STaskResult GameStartNext(CTaskInfo* task);
STaskResult GameStartEnter(CTaskInfo* task);
