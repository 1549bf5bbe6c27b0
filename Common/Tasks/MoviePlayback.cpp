/*
 * Plays a movie as a task whose move function is swapped as it goes on: InrOpenStep opens and
 * starts the file, InrPlayStep runs it until it ends or is skipped, and InrEnd ends the task.
 * InrFrame draws the current picture through DsmvDrawFrame. The player object is made in InrSetup,
 * before the first step, and is shared through the work by the steps, the device callbacks and the
 * activation message. m_Playing tells the message handler whether there is playback to stop or
 * continue.
 */
#include "Common/Tasks/MoviePlayback.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Lib/app/MsgBox.h"
#include "Lib/user/FormatString.h"

namespace {

constexpr DWORD kMovieVolumeChannel = 3;
constexpr DWORD kActivateMessage = 9;

CTWork_Movie2* InrWork(CTaskInfo* task) {
    CTWork_Movie2* work = nullptr;
    // Any result but S_OK, S_FALSE included, gives null, so callers need only the one check.
    return GetTaskWorkAs(task, &work) == S_OK ? work : nullptr;
}

void InrReleaseMovie(CTWork_Movie2* work) {
    if (work->m_pMovie) work->m_pMovie->Release();
    work->m_pMovie = nullptr;
}

STaskResult InrEnd(CTaskInfo* task) {
    task->End();
    return TASK_DONE;
}

// The task ends through InrEnd on its next move, so a step that calls this still returns TASK_DONE
// and the failure does not count as a task error.
void InrSkip(CTaskInfo* task, const WCHAR* text) {
    MsgBox(GetMainWindowHandle(), MB_ICONHAND, u"Talvonex", u"%s", text);
    task->SetMoveFunc(InrEnd, nullptr);
}

STaskResult InrPlayStep(CTaskInfo* task) {
    CTWork_Movie2* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Update comes before the modal check, so the movie is still updated under a modal task; only
    // the skip and the end wait until that task has gone.
    work->m_pMovie->Update();
    if (IsModalTaskRunning()) return TASK_DONE;
    const bool skip = work->m_Skippable && GetFrameInput().IsPressed(MOVIE_SKIP_ACTIONS);
    if (skip || work->m_pMovie->IsFinished()) {
        Log(SRC_LOC, LOG_REPORT, skip ? u"movie : mv%04u skipped" : u"movie : mv%04u ended", work->m_Number);
        // Cleared before Stop, so that an activation message arriving before the task has ended
        // does not start the movie again.
        work->m_Playing = false;
        work->m_pMovie->Stop();
        task->SetMoveFunc(InrEnd, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrOpenStep(CTaskInfo* task) {
    CTWork_Movie2* work = InrWork(task);
    if (!work) return TASK_ERROR;
    WCHAR path[MAX_PATH] = {};
    HRESULT hr = FormatString(path, MAX_PATH, u"%smv%04u.bin", GetDataFolder(), work->m_Number);
    if (SUCCEEDED(hr))
        hr = work->m_pMovie->Open(g_Graphics.m_pDevice, g_Graphics.ResolveTextureFormat(0), path, 1);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : \"%s\" can't be opened: %s", path,
              work->m_pMovie->GetErrorText().c_str());
        InrSkip(task, u"ムービーファイルを開くことができませんでした。スキップします。");
        return TASK_DONE;
    }
    // With movie sound off in the settings the movie still plays, at volume 0.
    const LONG volume = g_SystemInf.IsMoviePlay() ? static_cast<LONG>(g_SystemInf.GetVolume(kMovieVolumeChannel)) : 0;
    work->m_pMovie->SetVolume(VolumeToDecibels(volume));
    hr = work->m_pMovie->Play();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : \"%s\" can't be played: %s", path,
              work->m_pMovie->GetErrorText().c_str());
        InrSkip(task, u"ムービーファイルの再生に失敗しました。スキップします。");
        return TASK_DONE;
    }
    Log(SRC_LOC, LOG_REPORT, u"movie : mv%04u playing", work->m_Number);
    // Only now may InrActivation act on the movie and the task be drawn: a file that failed to
    // open or play never gets this far.
    work->m_Playing = true;
    task->Show();
    task->SetMoveFunc(InrPlayStep, nullptr);
    return TASK_DONE;
}

STaskResult InrFrame(CTaskInfo* task) {
    CTWork_Movie2* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    DsmvDrawFrame(work->m_pMovie);
    g_Graphics.EndScene();
    return TASK_DONE;
}

// A missing work or movie counts as a failure here and in InrResetDevice, so both then answer
// false. The two belong together: textures given up on the lost device are made again after the
// reset.
bool InrLostDevice(CTaskInfo* task) {
    CTWork_Movie2* work = InrWork(task);
    const HRESULT hr = work && work->m_pMovie ? work->m_pMovie->OnLostDevice() : E_TASK_NO_WORK;
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : its textures can't be released");
    return SUCCEEDED(hr);
}

bool InrResetDevice(CTaskInfo* task) {
    CTWork_Movie2* work = InrWork(task);
    const HRESULT hr = work && work->m_pMovie ? work->m_pMovie->OnResetDevice() : E_TASK_NO_WORK;
    if (FAILED(hr))
        LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : its textures can't be made again: %s",
              work && work->m_pMovie ? work->m_pMovie->GetErrorText().c_str() : u"");
    return SUCCEEDED(hr);
}

// A zero arg stops the movie and a non-zero one plays it again. m_Playing stays true across the
// stop, which is how the later message knows that there is something to continue. The answer is 0
// in every case, also when Play fails.
int InrActivation(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != kActivateMessage) return 0;
    CTWork_Movie2* work = InrWork(task);
    if (!work || !work->m_Playing || !work->m_pMovie) return 0;
    if (arg) {
        const HRESULT hr = work->m_pMovie->Play();
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : it does not continue");
    } else {
        work->m_pMovie->Stop();
    }
    return 0;
}

HRESULT InrSetup(CTaskInfo* task, CTWork_Movie2* work, DWORD number, bool skippable) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Releases a movie left from earlier use of the work, which the new pointer would otherwise
    // overwrite and leak.
    InrReleaseMovie(work);
    work->m_Playing = false;
    const HRESULT hr = DsmvCreateMovie(&work->m_pMovie);
    if (FAILED(hr)) {
        // The destructor releases any non-null pointer, so a failed creation must leave null
        // behind.
        work->m_pMovie = nullptr;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : mv%04u can't start", number);
    }
    work->m_pTask = task;
    work->m_Number = number;
    work->m_Skippable = skippable;
    task->SetLostDeviceFunc(InrLostDevice);
    task->SetResetDeviceFunc(InrResetDevice);
    task->SetMessageFunc(InrActivation);
    return S_OK;
}

}  // namespace

CTWork_Movie2::~CTWork_Movie2() {
    InrReleaseMovie(this);
}

// The caller must have begun the scene. It returns early while there is no picture or no texture,
// with nothing drawn.
HRESULT DsmvDrawFrame(DsMovie* movie) {
    if (!movie) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    SDsmvFrameInfo info{};
    HRESULT hr = movie->GetFrameInfo(&info);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : no picture to draw");
    IDirect3DTexture9* texture = nullptr;
    hr = movie->GetFrameTexture(&texture);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : no picture texture to draw");
    // The picture keeps its aspect: as large as fits the back buffer, centred, black beside it.
    const LONG width = static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferWidth);
    const LONG height = static_cast<LONG>(g_Graphics.m_PresentParams.BackBufferHeight);
    // The smaller ratio wins, so neither side overflows. A 1280x720 picture on 800x600 gives
    // min(0.625, 0.833) = 0.625, thus 800x450 with x = 0 and y = 75.
    const float scale = std::min(static_cast<float>(width) / static_cast<float>(info.width),
                                 static_cast<float>(height) / static_cast<float>(info.height));
    const float x = (static_cast<float>(width) - static_cast<float>(info.width) * scale) / 2;
    const float y = (static_cast<float>(height) - static_cast<float>(info.height) * scale) / 2;
    const RECT source{0, 0, static_cast<LONG>(info.width), static_cast<LONG>(info.height)};
    // Only the bars beside the picture are filled: a full-screen fill would cost a second pass.
    const LONG barX = static_cast<LONG>(x);
    const LONG barY = static_cast<LONG>(y);
    const RECT bars[] = {{0, 0, barX, height}, {width - barX, 0, width, height},
                         {0, 0, width, barY}, {0, height - barY, width, height}};
    // The bars that do not apply are empty and skipped: in the 1280x720 case the side bars have no
    // width, and rows 0 to 75 and 525 to 600 are filled.
    for (const RECT& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top)
            DeviceDrawFillRect(g_Graphics.m_pDevice, &bar, 0, 0, 1.0f, 1.0f, 0.0f, 0, 255, 0);
    // The source rectangle limits the drawing to the picture's own part of the texture, whose side
    // is passed separately.
    DeviceDrawTextureF(g_Graphics.m_pDevice, nullptr, x, y, texture, &source, info.textureSide, 0.0f, 0.0f, scale,
                       scale, 0.0f, 0xFFFFFF, 255, 0);
    // GetFrameTexture hands over a reference, which must be given back after each drawn frame.
    texture->Release();
    return S_OK;
}

HRESULT StartMovie(CTaskInfo** slot, CTaskInfo* parent, DWORD number, bool skippable) {
    const SChildTaskDesc desc{.what = u"movie",
                              .parent = parent,
                              .movePriority = MOVIE_MOVE_PRIORITY,
                              .drawPriority = MOVIE_DRAW_PRIORITY,
                              .move = InrOpenStep,
                              .draw = InrFrame};
    return CreateChildTask<CTWork_Movie2>(SRC_LOC, slot, desc, nullptr,
                                          [number, skippable](CTaskInfo* task, CTWork_Movie2* work) {
                                              return InrSetup(task, work, number, skippable);
                                          });
}

bool IsMoviePlaying() {
    return false;
}

void SuspendMovie() {}
void RestoreMovie() {}
void PauseMovie() {}
void ResumeMovie() {}
