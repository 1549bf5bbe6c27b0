/*
 * Leads the program to the logo part, and later a new or restored game to the adventure part, as
 * two chains of task states. Each state does one step and names its successor through SetMoveFunc;
 * returning TASK_DONE without naming one keeps the state for another turn. The long loading runs
 * on the worker thread in CThreadJob_Initial, which the first chain follows through the job id in
 * its CTWork_Initial. The second chain attaches no work and branches on g_RestoreSlot. InrFail and
 * InrFailSave record an error for the exit report and give back TASK_ERROR.
 */
#include "Common/Initial/StartupChain.h"

#include <new>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/BackLogControl/TextHistory.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransManager.h"
#include "Common/Initial/Shutdown.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundStack.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Tasks/EndConfirmation.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SkinDatabase.h"
#include "Common/main/FrameTimer.h"
#include "Common/main/Game.h"
#include "Lib/app/ExitError.h"

// 0 starts a new game and any other number is the save slot to load; ApplyStartScenario receives
// it on both paths.
DWORD g_RestoreSlot = 0;

namespace {

// Win32 error 1223 (0x4C7), ERROR_CANCELLED, as an HRESULT. Run compares LoadOnStartupJob's answer
// with it to tell a cancel from a failure.
constexpr HRESULT E_CANCELLED = MakeHr(0x800704C7);
constexpr DWORD OBJECT_MANAGER_WORK_RECTS = 10;

TaskFunc g_logoPartStart = nullptr;
TaskFunc g_adventurePartEnter = nullptr;
// Cleared when the start-up job is posted and set by InitialStateDialogs, not by the worker, so it
// turns true only once the chain has seen the job succeed.
bool g_startupJobDone = false;

STaskResult InrFail(const SSrcLoc* location, HRESULT hr) {
    ReportExitErrorHr(location, hr);
    return TASK_ERROR;
}

// Used where loading a save or applying the start scenario fails, so that the exit report records
// it as a save error.
STaskResult InrFailSave(const SSrcLoc* location, HRESULT hr) {
    ReportExitErrorSaveHr(location, hr);
    return TASK_ERROR;
}

// The chain's work of the root task; a failed fetch is reported.
CTWork_Initial* InrWork(CTaskInfo* task) {
    CTWork_Initial* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return nullptr;
    }
    return work;
}

// The published game object; its absence is reported.
CGame* InrGame() {
    // Still answers null after reporting, so a caller only has to return TASK_ERROR.
    if (!g_pGame) ReportExitErrorHr(SRC_LOC, LogHr(E_POINTER, SRC_LOC, LOG_ERROR, u"no game object"));
    return g_pGame;
}

// Both chains begin on a task without work; a leftover one means the previous user did not release
// it. This is logged but not put in the exit report.
bool InrRefuseAttachedWork(CTaskInfo* task) {
    if (!task || task->GetWork()) {
        Log(SRC_LOC, LOG_ERROR, u"タスクのワークが設定されたままです。");
        return true;
    }
    return false;
}

}  // namespace

// Must be called before a chain reaches its last state: InitialStateToLogo and GameStartEnter fail
// with E_POINTER on a null entry.
void SetGamePartEntries(TaskFunc logoPartStart, TaskFunc adventurePartEnter) {
    g_logoPartStart = logoPartStart;
    g_adventurePartEnter = adventurePartEnter;
}

bool IsStartupJobDone() {
    return g_startupJobDone;
}

// ---- the start-up work and job

CTWork_Initial::~CTWork_Initial() {
    // A job id of 0 means no job. A chain that ends early takes its queued job with it here.
    if (m_JobId != 0 && g_ThreadWorker.IsQueued(m_JobId)) g_ThreadWorker.Remove(m_JobId);
    // A resume during shutdown would let the worker take jobs while their managers go.
    if (g_ThreadWorker.IsStarted() && !IsShutdownRunning()) g_ThreadWorker.Resume();
}

bool CThreadJob_Initial::InrCancelled(IThreadJobHandlerInterface* handler) const {
    if (!m_Cancel && !handler->IsCancelRequested()) return false;
    Log(SRC_LOC, LOG_CANCEL, u"cancel");
    return true;
}

// Runs on the worker thread. hr carries the first failure past the remaining steps to the end.
// Cancelling is checked before each step, so a step already begun is finished first. The object
// and sound managers are ready before the game's own loading starts.
DWORD CThreadJob_Initial::Run(IThreadJobHandlerInterface* handler) {
    if (!handler) return TJR_FAILED;
    HRESULT hr = S_OK;
    if (InrCancelled(handler)) return TJR_CANCELLED;
    hr = InitDialogResources();
    if (SUCCEEDED(hr)) {
        if (InrCancelled(handler)) return TJR_CANCELLED;
        hr = InitQueryDialogResources();
    }
    if (SUCCEEDED(hr)) {
        if (InrCancelled(handler)) return TJR_CANCELLED;
        hr = g_AdvObjectManager.Setup(m_ScreenWidth, m_ScreenHeight, g_pTaskController, &g_Graphics,
                                      OBJECT_MANAGER_WORK_RECTS);
    }
    if (SUCCEEDED(hr)) {
        if (InrCancelled(handler)) return TJR_CANCELLED;
        hr = g_SndManager.Attach(g_pTaskController, true);
    }
    if (SUCCEEDED(hr)) {
        if (InrCancelled(handler)) return TJR_CANCELLED;
        if (!RegisterSoundStateInterfaces(&g_SndManager) || !RegisterSoundBanks(&g_SndManager)) hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        if (InrCancelled(handler)) return TJR_CANCELLED;
        // This step gets the handler itself, so it can notice a cancel midway and answer
        // E_CANCELLED.
        hr = g_pGame ? g_pGame->LoadOnStartupJob(handler) : E_POINTER;
        if (hr == E_CANCELLED) {
            Log(SRC_LOC, LOG_CANCEL, u"cancel");
            return TJR_CANCELLED;
        }
    }
    if (SUCCEEDED(hr)) return TJR_SUCCESS;
    LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    // The error travels as a DWORD: 0x8007000E stored here reaches InitialStateWaitJob as r2 and
    // is cast back to E_OUTOFMEMORY for the exit report.
    handler->SetValue(static_cast<DWORD>(hr));
    return TJR_FAILED;
}

// ---- start-up chain

STaskResult InitialStateBoot(CTaskInfo* task) {
    if (InrRefuseAttachedWork(task)) return TASK_ERROR;
    // The work stays with the task through the whole chain, until InitialStateToLogo releases it.
    auto* work = AttachTaskWorkOf<CTWork_Initial>(task);
    if (!work) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return TASK_ERROR;
    }
    HRESULT hr = CreateSharedScreenTexture(&g_Graphics);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    hr = StartWaitScreen();
    if (SUCCEEDED(hr)) hr = ShowWaitScreen(0);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    hr = SetupTransManager();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    hr = game->CreateGameResources();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // InitialStateToLogo measures the minimum start-up time from this mark.
    work->m_StartTime = g_FrameTimer.m_totalRawTime;
    task->SetMoveFunc(InitialStateSoundStack, nullptr);
    return TASK_DONE;
}

STaskResult InitialStateSoundStack(CTaskInfo* task) {
    // The work is not used here; the fetch only makes sure that it is still attached.
    if (!InrWork(task)) return TASK_ERROR;
    const HRESULT hr = g_SoundStack.Init(&g_SndManager);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(InitialStateLoadSkins, nullptr);
    return TASK_DONE;
}

STaskResult InitialStateLoadSkins(CTaskInfo* task) {
    CTWork_Initial* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Stores the id of the skin job in the work, where InitialStateWaitJob looks for it.
    const HRESULT hr = AdvWindow::StartSkinInit(&work->m_JobId);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // The second function is what follows the wait: InitialStateWaitJob clears the first one when
    // the job succeeds.
    task->SetMoveFunc(InitialStateWaitJob, InitialStatePostJob);
    return TASK_DONE;
}

// Serves two jobs in turn, the skins and then the start-up job, and does not know which one it
// waits for: the state that set it also chose the successor.
STaskResult InitialStateWaitJob(CTaskInfo* task) {
    CTWork_Initial* work = InrWork(task);
    if (!work) return TASK_ERROR;
    DWORD r1 = 0, r2 = 0;
    const DWORD result = g_ThreadWorker.Query(work->m_JobId, &r1, &r2);
    if (result != TJ_OK) {
        // The id is dropped on every way out except a pending job, so the destructor does not try
        // to remove a finished one.
        work->m_JobId = 0;
        Log(SRC_LOC, LOG_ERROR, u"error : twr=%u", result);
        return InrFail(SRC_LOC, E_FAIL);
    }
    // No new function is set, so the same state asks again on its next turn.
    if (r1 == TJR_PENDING) return TASK_DONE;
    // Any other answer was the job's last: its id is free again.
    work->m_JobId = 0;
    switch (r1) {
        case TJR_SUCCESS:
            // Hands over to the successor set with the wait: InitialStatePostJob after the skins,
            // InitialStateDialogs after the start-up job.
            task->SetMoveFunc(nullptr, nullptr);
            return TASK_DONE;
        case TJR_FAILED:
            return InrFail(SRC_LOC, static_cast<HRESULT>(r2));
        // TJR_CANCELLED lands here too, so a cancelled job ends the chain with E_FAIL.
        default:
            Log(SRC_LOC, LOG_ERROR, u"error : r1=%u", r1);
            return InrFail(SRC_LOC, E_FAIL);
    }
}

STaskResult InitialStatePostJob(CTaskInfo* task) {
    CTWork_Initial* work = InrWork(task);
    if (!work) return TASK_ERROR;
    g_startupJobDone = false;
    const D3DPRESENT_PARAMETERS& screen = g_Graphics.m_PresentParams;
    // The screen size is copied into the job, so the worker does not read the present parameters
    // itself.
    auto* job = new (std::nothrow) CThreadJob_Initial(static_cast<INT>(screen.BackBufferWidth),
                                                      static_cast<INT>(screen.BackBufferHeight));
    if (!job) return InrFail(SRC_LOC, E_OUTOFMEMORY);
    const HRESULT hr = PostThreadJob(&work->m_JobId, job, STARTUP_JOB_BOOST_MS);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(InitialStateWaitJob, InitialStateDialogs);
    return TASK_DONE;
}

STaskResult InitialStateDialogs(CTaskInfo* task) {
    g_startupJobDone = true;
    // The job has prepared the dialog resources on the worker; the textures are uploaded here, in
    // a task state.
    HRESULT hr = UploadDialogTextures();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    hr = LoadControlGuideResources();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    if (!g_pTaskController) return InrFail(SRC_LOC, E_POINTER);
    // Installed only now, after the dialog textures and control guide have loaded.
    g_pTaskController->SetQuitQueryHandler(StartQuitConfirmation);
    task->SetMoveFunc(InitialStateResetSave, nullptr);
    return TASK_DONE;
}

STaskResult InitialStateResetSave(CTaskInfo* task) {
    if (!InrWork(task)) return TASK_ERROR;
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    const HRESULT hr = game->ResetLocalSaveData();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    task->SetMoveFunc(InitialStateReady, nullptr);
    return TASK_DONE;
}

// Adds one turn and checks the work, nothing more.
STaskResult InitialStateReady(CTaskInfo* task) {
    if (!InrWork(task)) return TASK_ERROR;
    task->SetMoveFunc(InitialStateToLogo, nullptr);
    return TASK_DONE;
}

STaskResult InitialStateToLogo(CTaskInfo* task) {
    CTWork_Initial* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Waits until strictly more than STARTUP_MIN_TIME_MS has passed since InitialStateBoot's mark;
    // an exactly equal time waits another turn.
    if (g_FrameTimer.m_totalRawTime <= work->m_StartTime + STARTUP_MIN_TIME_MS) return TASK_DONE;
    if (!g_logoPartStart) {
        Log(SRC_LOC, LOG_ERROR, u"no logo part");
        return InrFail(SRC_LOC, E_POINTER);
    }
    task->SetMoveFunc(g_logoPartStart, nullptr);
    // The logo part receives the task without work, and the local work pointer must not be used
    // after this.
    if (!ReleaseTaskWork(task)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// ---- game-start chain

HRESULT ResetGameForStart(CGame* game) {
    if (!game) return LogHr(E_POINTER, SRC_LOC, LOG_ERROR, u"no game object");
    HRESULT hr = game->SetupLocalSaveData();
    if (FAILED(hr)) return hr;
    ClearSkipAutoModes();
    ResetLocalGameState();
    ClearTextHistory();
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.DeleteAllPresetSets();
    g_SndManager.DeleteAllObjects();
    g_SndManager.DeleteAllPresets();
    g_SoundStack.ReleaseAll();
    ResetTextInfoPack(-1);
    return game->ResetLocalSaveData();
}

STaskResult GameStartState(CTaskInfo* task) {
    if (InrRefuseAttachedWork(task)) return TASK_ERROR;
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    const HRESULT hr = ResetGameForStart(game);
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    // Slot 0 goes to GameStartNew; slot 3, for example, goes to GameStartRestore.
    task->SetMoveFunc(g_RestoreSlot != 0 ? GameStartRestore : GameStartNew, nullptr);
    return TASK_DONE;
}

STaskResult GameStartRestore(CTaskInfo* task) {
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    HRESULT hr = LoadLocalSave(g_RestoreSlot);
    // The scenario is applied only after the slot has loaded; a failure of either takes the save
    // report.
    if (SUCCEEDED(hr)) hr = game->ApplyStartScenario(g_RestoreSlot);
    if (FAILED(hr)) return InrFailSave(SRC_LOC, hr);
    task->SetMoveFunc(GameStartNext, nullptr);
    return TASK_DONE;
}

STaskResult GameStartNew(CTaskInfo* task) {
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    const HRESULT hr = game->ApplyStartScenario(g_RestoreSlot);
    if (FAILED(hr)) return InrFailSave(SRC_LOC, hr);
    task->SetMoveFunc(GameStartEnter, nullptr);
    return TASK_DONE;
}

// Only passes on, so a restored game takes one state more than a new one.
STaskResult GameStartNext(CTaskInfo* task) {
    task->SetMoveFunc(GameStartEnter, nullptr);
    return TASK_DONE;
}

STaskResult GameStartEnter(CTaskInfo* task) {
    CGame* game = InrGame();
    if (!game) return TASK_ERROR;
    // ApplyStartScenario has already run on both paths, so the start scenario can be cleared
    // before the adventure part takes over the task.
    const HRESULT hr = game->ClearStartScenario();
    if (FAILED(hr)) return InrFail(SRC_LOC, hr);
    if (!g_adventurePartEnter) {
        Log(SRC_LOC, LOG_ERROR, u"no adventure part");
        return InrFail(SRC_LOC, E_POINTER);
    }
    task->SetMoveFunc(g_adventurePartEnter, nullptr);
    return TASK_DONE;
}
