/*
 * Runs the theater as a child task. CreateTheaterTask registers the callbacks and sets up the
 * task's work object, which owns the player; each callback that needs the player gets it through
 * GetTheaterPlayer and treats a missing one as a failure. A failed update or draw is reported as
 * an exit error and ends in TASK_ERROR. While the work lives, the global eso archive and folder
 * are the theater's own, and its destructor puts the earlier ones back.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"

namespace AdvPart {

namespace {

STaskResult InrMove(CTaskInfo* task) {
    IAdvTheater* player = GetTheaterPlayer(task);
    // What fails here is a missing player, an abort, a bad command or scene motion; Update deals
    // with other script errors itself.
    const HRESULT hr = player ? player->Update(GetFrameInput().gameDelta) : E_FAIL;
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    // A scene that cannot begin costs only this frame: the task carries on and tries again at the
    // next draw.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultTransforms();
    IAdvTheater* player = GetTheaterPlayer(task);
    const HRESULT hr = player ? player->Draw() : E_FAIL;
    // Comes before the result is checked, so that a failed Draw also closes the scene begun above.
    g_Graphics.EndScene();
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

int InrMessage(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

bool InrLost(CTaskInfo* task) {
    IAdvTheater* player = GetTheaterPlayer(task);
    const HRESULT hr = player ? player->NotifyDeviceLost() : E_FAIL;
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"theater : device lost : hr=0x%08x", hr);
    return SUCCEEDED(hr);
}

bool InrReset(CTaskInfo* task) {
    IAdvTheater* player = GetTheaterPlayer(task);
    const HRESULT hr = player ? player->NotifyDeviceReset() : E_FAIL;
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"theater : device reset : hr=0x%08x", hr);
    return SUCCEEDED(hr);
}

}  // namespace

// The player is deleted first, while the theater's archive is still the current one.
CTWork_AdvTheater::~CTWork_AdvTheater() {
    delete player;
    player = nullptr;
    // The shared pools stay: an effect animation or a battle may still use them. They go at the
    // program's end.
    if (m_ArchiveTaken) SetEsoArchive(m_PreviousArchive.c_str(), m_PreviousFolder.c_str());
}

// Can be called again: pools and archive are set once more, but the saved archive and an existing
// player are kept.
HRESULT CTWork_AdvTheater::Setup(CTaskInfo* theaterTask) {
    task = theaterTask;
    {
        auto* pools = new (std::nothrow) CTestESOPlay;
        if (!pools) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"theater : no animation player");
        // The pools outlive this temporary object. They have to be there before the player's
        // Reset, which initialises its own stage with false instead of true.
        const HRESULT hr = pools->Init(true);
        delete pools;
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : animation pools : hr=0x%08x", hr);
    }
    // Saved only once. A second call would otherwise save the theater's own archive as the one to
    // go back to.
    if (!m_ArchiveTaken) {
        m_PreviousArchive = GetEsoArchive();
        m_PreviousFolder = GetEsoFolder();
        m_ArchiveTaken = true;
    }
    SetEsoArchive(u"atsg.arc", u"atcp");
    if (player) return S_OK;
    auto* created = new (std::nothrow) CAdvTheaterPlayer;
    if (!created) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no player");
    const HRESULT hr = created->Reset();
    if (FAILED(hr)) {
        delete created;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : player reset : hr=0x%08x", hr);
    }
    // Stored only after Reset succeeded, so the callbacks never see a player that is half set up.
    player = created;
    return S_OK;
}

HRESULT CreateTheaterTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority) {
    const SChildTaskDesc desc{.what = u"theater",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrMove,
                              .draw = InrDraw,
                              .shown = true};
    SChildTask<CTWork_AdvTheater> child;
    HRESULT hr = CreateChildTask<CTWork_AdvTheater>(SRC_LOC, slot, desc, &child,
                                                    [](CTaskInfo* task, CTWork_AdvTheater*) {
                                                        task->SetMessageFunc(InrMessage);
                                                        task->SetLostDeviceFunc(InrLost);
                                                        task->SetResetDeviceFunc(InrReset);
                                                        return S_OK;
                                                    });
    if (FAILED(hr)) return hr;
    // Runs after the task exists with its callbacks in place, so a failure has to end the task
    // here.
    hr = child.work->Setup(child.task);
    if (FAILED(hr)) {
        child.task->End();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : not set up : hr=0x%08x", hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"theater : started");
    return S_OK;
}

// Returns null for a missing task, for work that is not the theater's, and for work whose player
// is not yet made. The work keeps ownership, so callers must not delete the result.
IAdvTheater* GetTheaterPlayer(CTaskInfo* task) {
    if (!task) {
        Log(SRC_LOC, LOG_ERROR, u"theater : no theater task");
        return nullptr;
    }
    CTWork_AdvTheater* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK || !work) return nullptr;
    return work->player;
}

}  // namespace AdvPart
