/*
 * Plays one animation on the battle control's shared player and decides each frame whether the
 * drawing task is shown. PlayBattleEso clears the player, loads the file and sets the prepare
 * phase, which starts the texture job; the wait phase polls that job and then hands over to the
 * visibility phase. That last phase steps the animation, clears it at its end and otherwise asks
 * the parent whether to stay shown. m_Playing is set once a load succeeds and m_Ready once its
 * textures are there, and both must hold for the animation itself to keep the task shown.
 */
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Platform/win/DebugOutput.h"

namespace {

constexpr const WCHAR* kArchive = u"besg.arc";
constexpr const WCHAR* kFolder = u"besp";
constexpr float kLookOffsetY = 40.0f;
constexpr DWORD kDebugLineChars = 128;

HRESULT InrInvalid(const SSrcLoc* location) {
    return BattleReportError(location, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
}

STaskResult InrFailed(const SSrcLoc* location, HRESULT hr) {
    BattleReportError(location, LOG_ERROR, hr, u"", u"Error.");
    return TASK_ERROR;
}

// Accepts a null task and answers null for it, so callers need only test the work.
CWork_BattleCharESODraw* InrWork(CTaskInfo* task) {
    CWork_BattleCharESODraw* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

// The player cleared and ready on the battle archive. A texture job still filling the player's
// images ends first, since clearing gives those images back.
HRESULT InrResetPlayer(CWork_BattleCharESODraw* work) {
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    // Having no player is no failure here, so the task can be created without one. PlayBattleEso
    // makes its own test.
    if (!player) return S_OK;
    // Both BATTLE_ESO_DRAW_NO_JOB and 0 mean that no job runs; waiting is only for a real id.
    if (work && work->m_JobId != BATTLE_ESO_DRAW_NO_JOB && work->m_JobId != 0) {
        WaitThreadJob(work->m_JobId);
        player->CheckTextureJob();
        work->m_JobId = BATTLE_ESO_DRAW_NO_JOB;
    }
    player->Clear();
    const HRESULT hr = player->Init(false);
    // The archive is set even when Init fails; the failure is answered afterwards.
    SetEsoArchive(kArchive, kFolder);
    return hr;
}

STaskResult InrVisibility(CTaskInfo* task) {
    CWork_BattleCharESODraw* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    // Update answers true when the animation has ended. Testing m_Ready first keeps the player
    // from being stepped while its textures still load.
    if (work->m_Ready && player && player->Update(static_cast<INT>(GetBattleStepMs()))) {
        work->m_Playing = work->m_Ready = false;
        player->Clear();
        SetBattleSubTaskShown(task, false);
    }
    // The parent is asked only when the task's own animation does not already need it shown. This
    // also runs right after an animation ended, so the parent can have the task shown again in the
    // same frame.
    if ((work->m_Playing && work->m_Ready) || NotifyBattleTask(task, BATTLE_NOTE_KEEP_DRAWN, 0, 0) != 0) {
        // While the drawing sub-task is hidden by the battle, its shown state is left as it is.
        if (IsBattleSubTaskHidden(BATTLE_SUBTASK_CHARA_DRAW)) return TASK_DONE;
        SetBattleSubTaskShown(task, true);
    } else {
        SetBattleSubTaskShown(task, false);
    }
    return TASK_DONE;
}

STaskResult InrWait(CTaskInfo* task) {
    CWork_BattleCharESODraw* work = InrWork(task);
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    if (!work || !player) return InrFailed(SRC_LOC, E_FAIL);
    const HRESULT hr = player->CheckTextureJob();
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    // A success code other than S_OK means the job still runs; the phase stays and asks again next
    // frame.
    if (hr != S_OK) return TASK_DONE;
    WCHAR line[kDebugLineChars] = {};
    FormatWideByBytes(line, sizeof line, u"\tCBattleESODraw Finish Handle : %08X\n", work->m_JobId);
    OutputDebugStringW(line);
    // Cleared only after the debug line has printed the id. From here InrResetPlayer has no job to
    // wait for.
    work->m_JobId = BATTLE_ESO_DRAW_NO_JOB;
    work->m_Ready = true;
    task->SetMoveFunc(InrVisibility, nullptr);
    // Called directly so that the animation takes its first step in the frame its textures are
    // finished.
    return InrVisibility(task);
}

STaskResult InrPrepare(CTaskInfo* task) {
    CWork_BattleCharESODraw* work = InrWork(task);
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    if (!work || !player) return InrFailed(SRC_LOC, E_FAIL);
    DWORD job = 0;
    // Cleared before Prepare, so a failure there leaves no old id for InrResetPlayer to wait on.
    work->m_JobId = BATTLE_ESO_DRAW_NO_JOB;
    const HRESULT hr = player->Prepare(true, &job);
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    work->m_JobId = job;  // 0: nothing to load
    task->SetMoveFunc(InrWait, nullptr);
    // The visibility is still decided in this frame. m_Ready is false, so the player is not
    // stepped, and the wait phase just set stays in place.
    return InrVisibility(task);
}

STaskResult InrDraw(CTaskInfo* task) {
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    if (!player) return TASK_DONE;
    return DrawBattleSubTaskScene<CWork_BattleCharESODraw>(
        SRC_LOC, task, u"CBattleESODraw", [&](CWork_BattleCharESODraw&) {
            // The look offset has to be set before UpdateCamera, which builds the camera for this
            // draw.
            player->SetCameraLookOffset(0.0f, kLookOffsetY, 0.0f);
            player->UpdateCamera();
            const HRESULT hr = player->Draw();
            // Runs before the result is answered, so the viewport is reset even when drawing
            // failed.
            g_Graphics.ResetViewport();
            return hr;
        });
}

}  // namespace

HRESULT CreateCharESODrawTask(CTaskInfo* parent, CTaskInfo** slot) {
    if (!parent || !slot) return InrInvalid(SRC_LOC);
    const SBattleSubTaskDesc desc{.what = u"character drawing",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_CHAR_ESO_DRAW_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_CHAR_ESO_DRAW_DRAW_PRIORITY,
                                  .move = InrVisibility,
                                  .draw = InrDraw};
    HRESULT hr = CreateBattleSubTask<CWork_BattleCharESODraw>(SRC_LOC, desc);
    if (FAILED(hr)) return hr;
    // The slot is read only after creation has filled it. InrResetPlayer also accepts a null work
    // and then skips the wait for a job.
    hr = InrResetPlayer(InrWork(*slot));
    return FAILED(hr) ? BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.") : S_OK;
}

HRESULT PlayBattleEso(CTaskInfo* task, const WCHAR* file, const WCHAR* component, const WCHAR* extra1,
                      const WCHAR* extra2) {
    CWork_BattleCharESODraw* work = InrWork(task);
    CTestESOPlay* player = g_BattleCtrl.GetEsoPlayer();
    if (!work || !file || !component) return InrInvalid(SRC_LOC);
    if (!player) return BattleReportError(SRC_LOC, LOG_ERROR, E_FAIL, u"", u"Error.");
    // Comes before Load, so a texture job of the previous animation has ended before the player is
    // filled again.
    HRESULT hr = InrResetPlayer(work);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.");
    player->SetOptionWords(0, 0);
    // An empty extra name is turned into null, so the player sees one form for "none".
    hr = player->Load(file, component, extra1 && extra1[0] ? extra1 : nullptr,
                      extra2 && extra2[0] ? extra2 : nullptr);
    if (FAILED(hr))
        return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error. : \"%s\" component \"%s\"", file,
                                 component);
    if (CTest3DObject* root = player->GetRootObject()) root->SetAlpha(1.0f);
    work->m_Playing = true;
    // Stays false until InrWait sees the texture job finished, which holds back both stepping and
    // showing for this animation.
    work->m_Ready = false;
    task->SetMoveFunc(InrPrepare, nullptr);
    return S_OK;
}

HRESULT ShowCharESODraw(CTaskInfo* task, bool on) {
    if (!task) return InrInvalid(SRC_LOC);
    SetBattleSubTaskShown(task, on);
    return S_OK;
}

HRESULT EndCharESODrawTask(CTaskInfo* task) {
    if (!task) return InrInvalid(SRC_LOC);
    return RequestEndBattleSubTask(task);
}
