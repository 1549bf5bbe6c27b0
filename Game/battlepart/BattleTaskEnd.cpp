// The battle's end: the judge, the result banner and pose, the fighter's closing line, the
// release of every sub-task and the task's own end.
#include <cstdlib>

#include "Common/SoundControl/SoundBank.h"
#include "Game/battlepart/BattleDrawMode.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleBGTask.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"
#include "Game/battlepart/battleSubTask/BattleDrawResult.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

namespace {

// Takes a decided battle from its verdict to the end of its task, as a chain of move functions
// that each install the next. BattleEndJudge stores the result and fades the view to black; mode
// kind 1 then goes straight to BattleRelease, while other kinds first pass through the banner, the
// closing line and a timed wait. A state that has to wait answers TASK_DONE and runs again next
// frame. The result travels in the running parameters and the fighters in g_BattleCtrl, which is
// reset only after the sub-tasks are released.
constexpr INT BATTLE_END_FADE_MS = 800;
constexpr DWORD BATTLE_END_TWEEN_MS = 1200;
// Indexed by the result, like RESULT_SE; InrEndBanner sends any result outside 0 to 2 to the last
// entry, so both tables need three entries.
constexpr LONG RESULT_BGM[] = {17, 14, 14};
constexpr LONG RESULT_SE[] = {SYSTEM_SE_VICTORY, SYSTEM_SE_DEFEAT, SYSTEM_SE_DEFEAT};
constexpr DWORD BATTLE_MODE_BANNER_START = 0;
constexpr DWORD BATTLE_MODE_BANNER_LOST = 1;
constexpr DWORD BATTLE_MODE_BANNER_WON = 5;

// The sub-tasks the release ends, each by its own end; the message and choice windows and the
// plane filters follow apart.
constexpr DWORD RELEASED_SUBTASKS[] = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18, 19,
                                       20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38};

CBattleParam* InrParam() {
    return GetRunningBattleParam();
}

// Holds until both the tween and the result's count are done, then covers the view so that
// BattleRelease takes the scene apart behind black.
STaskResult InrEndTweenWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // The tween is stepped before the count is asked about, so the two run side by side; the other
    // way round, the 1200 ms would only begin to pass once the count had finished.
    if (!BattleStepWait(work)) return TASK_DONE;
    if (!IsBattleResultCountDone(GetBattleSubTask(BATTLE_SUBTASK_RESULT))) return TASK_DONE;
    const HRESULT hr = FadeBattlePlaneFilter(GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER), BATTLE_END_FADE_MS, 0,
                                             0xFF000000, 255);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleAfterFilters(task, BattleRelease);
}

// Kept apart from the waiting state because that one runs every frame and would start the wait
// afresh each time.
STaskResult InrEndTween(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->StartWait(BATTLE_END_TWEEN_MS, 0, 1);
    return BattleGoTo(task, InrEndTweenWait);
}

// Once the banner has gone: one side-0 member, drawn at random, says its closing line.
STaskResult InrEndLine(CTaskInfo* task) {
    // This test comes before anything is started, so the frames spent waiting for the banner leave
    // no trace and the steps below run once.
    if (GetBattleSubTask(BATTLE_SUBTASK_DRAW_MODE)) return TASK_DONE;
    const CBattleParam* param = InrParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    const LONG result = param->GetResult();
    if (result == BATTLE_END_VICTORY) {
        for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
            CBattleChar* c = g_BattleCtrl.GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
            if (c && c->GetAnimationTaskSlot() && *c->GetAnimationTaskSlot()) ContinueCharESO(c);
        }
    }
    const HRESULT made = StartBattleDrawResult(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_RESULT));
    if (FAILED(made)) return BattleStateFail(SRC_LOC, made);
    // Filled from the front without gaps, so the first count entries are valid and the random
    // index can be taken directly.
    CBattleChar* candidates[BATTLE_SIDE_SLOTS] = {};
    DWORD count = 0;
    for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
        CBattleChar* c = g_BattleCtrl.GetCharacterSlot(0, member);
        if (!c || !c->GetDefine()) continue;
        // After a defeat even the dead may speak; otherwise a speaker must be alive and without
        // the define flag. If member 0 fell in a victory and members 1 and 2 qualify, they take
        // entries 0 and 1, and the draw below is rand() % 2.
        if (result == BATTLE_END_DEFEAT || (!c->IsDead() && !c->HasDefineFlag2())) candidates[count++] = c;
    }
    // Nobody may be left to speak; the draw is taken only among candidates.
    if (count == 0) return BattleGoTo(task, InrEndTween);
    CBattleChar* speaker = candidates[static_cast<DWORD>(rand()) % count];
    // A result that is neither victory nor defeat also uses the "Lose" label, though its speaker
    // was picked among the living.
    const HRESULT hr = BattleStartCharScript(task, speaker, result == BATTLE_END_VICTORY ? u"Victory" : u"Lose");
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s says its closing line", speaker->GetNameText());
    return BattleWaitCharScript(task, InrEndTween);
}

// The filters after the banner: from the main filter on, the first that covers the view and is
// still stays; the ones after it clear at once.
void InrSettleFilters() {
    // The order decides which filter stays. After the judge's fade the main filter normally covers
    // the view and is idle, so it is kept and the other two are cleared; the caller's fade then
    // has only the main one to lift.
    static constexpr DWORD order[] = {BATTLE_SUBTASK_MAIN_FILTER, BATTLE_SUBTASK_WIPE_FILTER,
                                      BATTLE_SUBTASK_MENU_FILTER};
    bool found = false;
    for (DWORD slot : order) {
        CTaskInfo* filter = GetBattleSubTask(slot);
        if (!filter) continue;
        if (found) {
            SetBattlePlaneFilter(filter, 1, 0xFF000000, 255);
        } else if (!IsBattlePlaneFilterClear(filter) && IsBattlePlaneFilterIdle(filter)) {
            found = true;
        }
    }
}

// Runs while the main filter still covers the view: poses, camera and HUD change unseen, and the
// fade at the end uncovers the finished scene before InrEndLine begins.
STaskResult InrEndBanner(CTaskInfo* task) {
    CBattleParam* param = InrParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    const LONG result = param->GetResult();
    // Keeps the table index in range: a result of -1 or 3, for example, reads entry 2.
    const DWORD index = result >= 0 && result <= 2 ? static_cast<DWORD>(result) : 2;
    HRESULT hr = RESULT_BGM[index] > 0 ? PlayBattleBgm(RESULT_BGM[index]) : S_OK;
    if (FAILED(hr)) return TASK_ERROR;
    PlaySystemSe(static_cast<ESystemSe>(RESULT_SE[index]));
    const SBattleSubTaskPriority banner = GetBattleSubTaskPriority(BATTLE_SUBTASK_DRAW_MODE);
    const bool won = result == BATTLE_END_VICTORY;
    hr = StartBattleDrawMode(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_DRAW_MODE), banner.move, banner.draw,
                             won ? BATTLE_MODE_BANNER_WON : BATTLE_MODE_BANNER_LOST);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : result banner %u", won ? BATTLE_MODE_BANNER_WON : BATTLE_MODE_BANNER_LOST);
    CBattleCtrl& ctrl = g_BattleCtrl;
    const LONG ranking = param->GetRankingIndex();
    // Only a victory is ranked, and only when the parameters name an existing table; a negative
    // index means no entry is made.
    if (won && ranking >= 0 && ranking < static_cast<LONG>(BATTLE_RANKING_TABLES)) {
        param->InsertRanking(static_cast<DWORD>(ranking), ctrl.GetBestDamageTotal(),
                             static_cast<SHORT>(ctrl.GetBestChainCount()), static_cast<SHORT>(ctrl.GetBestChainRate()));
        Log(SRC_LOC, LOG_REPORT, u"battle : ranking %d takes %d, %d, %d", ranking, ctrl.GetBestDamageTotal(),
            ctrl.GetBestChainCount(), ctrl.GetBestChainRate());
    }
    ctrl.SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, true);
    SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = ctrl.GetCharacterSlot(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        if (!c || !c->GetDefine()) continue;
        // Both sides get this mode whatever the result, the dead included, since only the slot and
        // its define are tested.
        SetCharPlayMode(c, BATTLE_MODE_WIN, true);
        PlayCharESO(c);
    }
    BattlePartySetEndPoses(GetBattleSubTask(BATTLE_SUBTASK_PARTY), !won);
    if (CTaskInfo* field = GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND)) {
        hr = SetBattleCameraPreset(field, 1, 0);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    SetBattleStatusFocusChar(GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL), nullptr);
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_RADAR), false);
    SetBattleSubTaskShown(GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), false);
    InrSettleFilters();
    // Must follow InrSettleFilters, which looks for a filter that is still; a main filter already
    // fading would not be chosen as the one to keep.
    hr = FadeBattlePlaneFilter(GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER), BATTLE_END_FADE_MS, 1, 0xFF000000, 255);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleAfterFilters(task, InrEndLine);
}

// Last state of the battle task: polls until the sub-tasks are gone, then frees what they used and
// ends the task itself.
STaskResult InrReleaseWait(CTaskInfo* task) {
    if (!AreBattleSubTasksReleased()) return TASK_DONE;
    // The fighters' animations go once nothing draws them any more.
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = g_BattleCtrl.GetCharacterSlot(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        for (LONG mode = 0; c && mode < BATTLE_CHAR_MODES; ++mode)
            c->ResetMode(mode);
    }
    const CBattleParam* param = InrParam();
    // Mode kind 1 is tested first, so RestoreTrainingParty is not called for any other kind.
    if (param && param->GetModeKind() == 1 && FAILED(RestoreTrainingParty())) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"battle : over with result %d", param ? param->GetResult() : -1);
    // Comes after the loop above, which still reaches the fighters through g_BattleCtrl.
    g_BattleCtrl.ResetAll();
    return EndBattleSubTask(task);
}

}  // namespace

// Entered from the phase loop, also when the battle is already decided before its first phase.
STaskResult BattleEndJudge(CTaskInfo* task) {
    CBattleParam* param = InrParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_HP_BAR));
    const LONG code = GetBattleEndCode();
    // Code 1 (side 1 down) is a victory and code 2 (side 0 down) a defeat. Code 3, both down,
    // becomes BATTLE_END_NONE, which InrEndBanner then shows with the lost banner.
    const LONG result = code == 1 ? BATTLE_END_VICTORY : code == 2 ? BATTLE_END_DEFEAT : BATTLE_END_NONE;
    param->SetEnd(result);
    param->SetResult(result);
    Log(SRC_LOC, LOG_REPORT, u"battle : judged %d (code %d) at tick %u", result, code, g_BattleCtrl.GetTicks());
    const HRESULT hr =
        FadeBattlePlaneFilter(GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER), BATTLE_END_FADE_MS, 0, 0xFF000000, 255);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // Both paths wait for the filters, so neither the banner nor the release starts in open view.
    return BattleAfterFilters(task, param->GetModeKind() == 1 ? BattleRelease : InrEndBanner);
}

// Only asks the sub-tasks to end and leaves the waiting to InrReleaseWait; the fighters' animation
// tasks and their draw task are ended first.
STaskResult BattleRelease(CTaskInfo* task) {
    if (FAILED(PlayBattleBgm(0))) return TASK_ERROR;
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = g_BattleCtrl.GetCharacterSlot(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        if (c && c->GetAnimationTaskSlot() && *c->GetAnimationTaskSlot()) EndCharESOTask(c);
    }
    if (CTaskInfo* draw = GetBattleSubTask(BATTLE_SUBTASK_CHARA_DRAW)) EndCharESODrawTask(draw);
    for (DWORD slot : RELEASED_SUBTASKS)
        RequestEndBattleSubTask(GetBattleSubTask(slot));
    // The banner's own work is no battle sub-task's: it ends as a plain task, clearing its slot.
    EndTask(GetBattleSubTask(BATTLE_SUBTASK_DRAW_MODE));
    EndTask(GetBattleSubTask(BATTLE_SUBTASK_MESSAGE_WINDOW));
    EndTask(GetBattleSubTask(BATTLE_SUBTASK_CHOICE_WINDOW));
    for (DWORD slot : {BATTLE_SUBTASK_MENU_FILTER, BATTLE_SUBTASK_WIPE_FILTER, BATTLE_SUBTASK_MAIN_FILTER})
        if (CTaskInfo* filter = GetBattleSubTask(slot)) EndBattlePlaneFilter(filter);
    // Installed without BattleGoTo, which would run it in the same frame; the first check for
    // finished sub-tasks therefore comes on the next run.
    task->SetMoveFunc(InrReleaseWait, nullptr);
    return TASK_DONE;
}
