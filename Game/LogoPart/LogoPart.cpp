/*
 * Plays the boot movie between start-up and the title, using two tasks. StartLogoPart works on the
 * root task: it starts the logo task as a child and then leaves LogoPartWaitState polling until
 * that child is gone. The child steps through m_Phase, one phase handler a frame: wait screen
 * closed, five idle frames, movie started, movie watched, done. Input is read after the phase
 * handler, so a skip request is acted on in the following frame. Errors from the logo task's moves
 * become the program's exit error.
 */
#include "Game/LogoPart/LogoPart.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/TitlePart/TitlePart.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/File.h"

namespace {

constexpr const WCHAR* kLogoArchive = u"gd.arc";
constexpr const WCHAR* kLogoImage = u"logo.png";

// Null when the task has no work of this type.
CTWrok_Logo* InrLogo(CTaskInfo* task) {
    CTWrok_Logo* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

STaskResult LogoMove(CTaskInfo* task) {
    CTWrok_Logo* work = InrLogo(task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = work->Move(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// The task draws nothing: the frame's clear leaves the screen black until the movie shows.
STaskResult LogoDraw(CTaskInfo*) {
    g_Graphics.DrawScene([] { return S_OK; });
    return TASK_DONE;
}

}  // namespace

// The texture goes before m_Image, which is its source. The movie task is killed here too, for a
// logo task that ends while the movie is still playing.
CTWrok_Logo::~CTWrok_Logo() {
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    KillTask(m_pMovieTask);
    m_Image.Release();
}

DWORD BootMovieNumber(const DWORD* variable) {
    // Null, 0 and 1 all become 2, while a larger value such as 5 is passed on unchanged.
    if (!variable || *variable < LOGO_DEFAULT_MOVIE) return LOGO_DEFAULT_MOVIE;
    return *variable;
}

HRESULT CTWrok_Logo::InrLoadLogo() {
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kLogoArchive, kLogoImage);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadPngToTextureChecked(&m_Image, size, file.GetHandle(), kLogoImage, 0, true, nullptr, nullptr);
    }
    // The order matters: the texture takes its size from the decoded image, then gets that image
    // as its source, and only then can upload from it.
    if (SUCCEEDED(hr)) hr = g_Graphics.CreateTexture(&m_pTexture, m_Image.GetSize(), 1, 0, false, nullptr);
    if (SUCCEEDED(hr)) hr = m_pTexture->SetSource(&m_Image);
    if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : logo : \"%s\" in %s : hr=0x%08x", kLogoImage,
                     kLogoArchive, hr);
    return S_OK;
}

HRESULT CTWrok_Logo::Setup(CTaskInfo* task) {
    m_pTask = task;
    // These replace the do-nothing functions that StartLogoWork gave the task.
    task->SetMoveFunc(LogoMove, nullptr);
    task->SetDrawFunc(LogoDraw, nullptr);
    const HRESULT hr = InrLoadLogo();
    if (FAILED(hr)) return hr;
    // The boot logo state steps on once a start.
    LONG state[2] = {};
    if (GetBootLogoState(state)) {
        // Counts 0, 1, 2, 3 and back to 0. The unsigned cast keeps the result in that range even
        // for a negative stored value: -1 becomes 0. The second value is written back as it was
        // read.
        state[0] = static_cast<LONG>((static_cast<DWORD>(state[0]) + 1) % 4);
        SetBootLogoState(state);
        Log(SRC_LOC, LOG_REPORT, u"logo : boot logo state %d", state[0]);
    }
    m_Skippable = 0;
    m_SkipRequested = 0;
    // Until this line m_Phase is LOGO_PHASE_DONE, in which Move does no phase work.
    m_Phase = LOGO_PHASE_CLOSE_WAIT_SCREEN;
    return S_OK;
}

HRESULT CTWrok_Logo::Move(DWORD ms) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
        case LOGO_PHASE_DONE:
            break;
        case LOGO_PHASE_CLOSE_WAIT_SCREEN:
            hr = PhaseCloseWaitScreen(ms);
            break;
        case LOGO_PHASE_WAIT_SCREEN_CLOSED:
            hr = PhaseWaitScreenClosed(ms);
            break;
        case LOGO_PHASE_START_MOVIE:
            hr = PhaseStartMovie(ms);
            break;
        case LOGO_PHASE_MOVIE:
            hr = PhaseMovie(ms);
            break;
        default:
            // Without this check an out-of-range phase would just count upwards and the logo task
            // would never end.
            if (m_Phase >= LOGO_PHASES)
                return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : logo phase %u", m_Phase);
            ++m_Phase;  // each of the frames before the movie
            break;
    }
    if (FAILED(hr)) return hr;
    const STaskFrameInput& input = GetFrameInput();
    // A fast-forward still held when the movie starts sets the request again in that same frame,
    // after PhaseStartMovie cleared it, so the movie is skipped on the next one.
    if (m_Skippable && (input.IsPressed(LOGO_SKIP_PRESSED) || input.IsDown(LOGO_SKIP_HELD)))
        m_SkipRequested = 1;
    return S_OK;
}

HRESULT CTWrok_Logo::PhaseCloseWaitScreen(DWORD) {
    const HRESULT hr = HideWaitScreen(false);
    // E_TASK_NO_WORK is let through, so the logo goes on when there is no wait screen to close.
    if (FAILED(hr) && hr != E_TASK_NO_WORK) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    // Hidden only until the wait screen has gone. Move has to keep running meanwhile, because
    // PhaseWaitScreenClosed is what shows the task again.
    HideTask(m_pTask);
    m_Phase = LOGO_PHASE_WAIT_SCREEN_CLOSED;
    return S_OK;
}

HRESULT CTWrok_Logo::PhaseWaitScreenClosed(DWORD) {
    if (IsWaitScreenShown()) return S_OK;
    m_Skippable = 1;
    ShowTask(m_pTask);
    Log(SRC_LOC, LOG_REPORT, u"logo : skippable");
    // Phase 3; the default case of Move then counts 3 to 8 over five frames.
    m_Phase = LOGO_PHASE_WAIT_SCREEN_CLOSED + 1;
    return S_OK;
}

HRESULT CTWrok_Logo::PhaseStartMovie(DWORD) {
    // What was pressed before the movie began skips nothing.
    m_SkipRequested = 0;
    const DWORD number = BootMovieNumber(GetScenarioVariable(u"nBootMovie"));
    Log(SRC_LOC, LOG_REPORT, u"logo : boot movie %u", number);
    // The movie is a child of the logo task, and m_pMovieTask is the slot PhaseMovie watches to
    // see it end.
    const HRESULT hr = StartMovie(&m_pMovieTask, m_pTask, number, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : logo : movie %u : hr=0x%08x", number, hr);
    m_Phase = LOGO_PHASE_MOVIE;
    return S_OK;
}

HRESULT CTWrok_Logo::PhaseMovie(DWORD) {
    // Waits while the movie is alive and no skip is asked for; either its own end or a request
    // leads to the same clean-up below.
    if (IsTaskAlive(m_pMovieTask) && !m_SkipRequested) return S_OK;
    if (m_SkipRequested) Log(SRC_LOC, LOG_REPORT, u"logo : movie skipped");
    KillTask(m_pMovieTask);
    m_Phase = LOGO_PHASE_DONE;
    // Ending this task is the signal LogoPartWaitState waits for.
    m_pTask->End();
    return S_OK;
}

HRESULT StartLogoWork(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority) {
    SChildTaskDesc desc;
    desc.what = u"logo";
    desc.parent = parent;
    desc.movePriority = movePriority;
    desc.drawPriority = drawPriority;
    // Placeholders until Setup installs the real functions.
    desc.move = TaskDoneFunc;
    desc.draw = TaskDoneFunc;
    return CreateChildTask<CTWrok_Logo>(SRC_LOC, slot, desc, nullptr,
                                        [](CTaskInfo* task, CTWrok_Logo* work) { return work->Setup(task); });
}

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    auto* work = AttachPartWork<CTWork_LogoPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    // The logo task goes into partTask, the slot that LogoPartWaitState checks.
    const HRESULT hr = StartLogoWork(&work->partTask, task, LOGO_MOVE_PRIORITY, LOGO_DRAW_PRIORITY);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    // Installed only once the logo task exists; otherwise the wait would find no live task and go
    // straight to the title.
    task->SetMoveFunc(LogoPartWaitState, nullptr);
    return TASK_DONE;
}

STaskResult LogoPartWaitState(CTaskInfo* task) {
    CTWork_LogoPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (IsTaskAlive(work->partTask)) return TASK_DONE;
    // The next state is stored before LeaveGamePart takes over the root task.
    work->nextState = StartTitlePart;
    Log(SRC_LOC, LOG_REPORT, u"logo part : to the title");
    task->SetMoveFunc(LeaveGamePart, nullptr);
    return TASK_DONE;
}
