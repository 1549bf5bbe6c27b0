#include "Game/LogoPart/LogoPart.h"

#include "Common/Initial/StartupChain.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/user/FormatString.h"

namespace {

constexpr DWORD kOpeningMovie = 0;

// After the opening movie the wait screen covers the prologue's loading; the adventure closes it.
// A new game starts: the game-start chain refuses a work still attached.
STaskResult InrAfterMovie(CTaskInfo* task) {
    CTWork_LogoPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (IsTaskAlive(work->movie)) return TASK_DONE;
    ShowWaitScreen(0);
    if (!ReleaseTaskWork(task)) return TASK_ERROR;
    restoreSlot = 0;
    Log(SRC_LOC, LOG_REPORT, u"logo part : new game");
    task->SetMoveFunc(GameStartState, nullptr);
    return TASK_DONE;
}

}  // namespace

CTWork_LogoPart::~CTWork_LogoPart() {
    EndTask(movie);
}

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    auto* work = AttachPartWork<CTWork_LogoPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    // The opening movie, when the data has one, plays first; a click skips it.
    WCHAR movie[MAX_PATH] = {};
    if (SUCCEEDED(FormatString(movie, MAX_PATH, u"%smv%04u.bin", GetDataFolder(), kOpeningMovie)) &&
        FileExists(movie)) {
        const HRESULT hr = StartMovie(&work->movie, task, kOpeningMovie, true);
        if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"logo part : no opening movie : hr=0x%08x", hr);
    }
    task->SetMoveFunc(InrAfterMovie, nullptr);
    return TASK_DONE;
}
