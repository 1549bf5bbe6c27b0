// One fighter's action: the command (the menu for a player, the AI's choice for the computer),
// the cast with its script labels, the hit on the targets with the damage, the falls, and the
// action's end: the same fighter again, an interrupted one resuming, or back to the phase loop.
#include "Common/SoundControl/SoundRequest.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/DamageCtrl.h"

namespace {

constexpr INT MENU_DIM_MS = 270;
constexpr BYTE MENU_DIM_ALPHA = 128;
constexpr INT STATUS_FADE_MS = 500;
constexpr DWORD NO_TARGET_WAIT_MS = 2000;
constexpr DWORD LABEL_WAIT_MS = 1000;
constexpr DWORD FOCUS_SETTLE_MS = 300;
constexpr DWORD HIT_WAIT_MS = 1250;
constexpr DWORD EVADE_FLASH_MS = 330;
constexpr DWORD FALL_SPACING_MS = 300;
// A motion that is never stepped to its end (one that stands on its hold node unstarted) would
// hold the battle for ever: a wait for a motion gives up after this much battle time.
constexpr DWORD MOTION_GUARD_MS = 5000;
constexpr ULONGLONG MOUSE_BUTTONS = 0x1 | 0x2;
constexpr DWORD SCRIPT_RUN_LIMIT = 1000;  // a label run "within the frame" that never ends is cut

CBattleCtrl& Ctrl() {
    return g_BattleCtrl;
}

CBattleChar* InrActor(const SSrcLoc* location) {
    CBattleChar* actor = Ctrl().GetHead();
    if (!actor) BattleReportError(location, 0, E_FAIL, u"", u"Error.");
    return actor;
}

CTaskInfo* Sub(DWORD slot) {
    return GetBattleSubTask(slot);
}

CBattleChar* InrLeader() {
    return Ctrl().GetCharacter(1, 0);
}

bool IsComputer(const CBattleChar* c) {
    return c->GetControl() != 0;
}

bool Has(const CBattleChar* c, DWORD flags) {
    return (c->GetBattleFlags() & flags) != 0;
}

// The fighter's playing mode has come to rest. Nothing steps a fighter without its animation task,
// and a looping motion never ends: waiting on either would hold the battle for ever.
bool InrPlayingDone(CBattleChar* c) {
    const LONG index = GetBattleCharacterIndex(c);
    if (index < 0 || !Sub(BATTLE_SUBTASK_CHARA_FIRST + static_cast<DWORD>(index))) return true;
    const CBattleESOCash* mode = c->GetMode(c->GetPlayMode());
    const CBattleESO* main = mode ? mode->GetCurrentMain() : nullptr;
    return !main || mode->IsResting() || (main->GetFlags() & BESO_LOOP);
}

DWORD InrVisitedTargets() {
    return Ctrl().GetTargetMode() == 0 ? 1 : BATTLE_TARGETS;
}

template <class F>
void InrEachTarget(F f) {
    for (DWORD i = 0; i < InrVisitedTargets(); ++i)
        if (CBattleChar* t = Ctrl().GetTarget(i)) f(t, i);
}

template <class F>
void InrEachLiving(F f) {
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = Ctrl().GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        if (c && !c->IsDead()) f(c);
    }
}

void InrRefreshHud(bool ramp) {
    RefreshBattleStatus(Sub(BATTLE_SUBTASK_STATUS_PANEL), ramp);
    UpdateBattleTimeLineStatus(Sub(BATTLE_SUBTASK_TIME_LINE), ramp);
}

HRESULT InrWipe(bool in) {
    if (IsBattleViewWipedIn() == in) return S_OK;
    return BattleWipe(BATTLE_WIPE_MS, in ? 1 : 0);
}

// Runs the fighter's own label to its end within the frame.
HRESULT InrRunLabelNow(CTaskInfo* task, CWork_Battle* work, CBattleChar* c, const WCHAR* label) {
    HRESULT hr = c->RunScript(task, work, label);
    for (DWORD i = 0; hr == 1 && i < SCRIPT_RUN_LIMIT; ++i)
        hr = c->RunScript(task, work, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

void InrCloseWarning(DWORD slot) {
    CloseBattleWarning(Sub(slot), true);
}

HRESULT InrOpenWarning(CTaskInfo* task, DWORD slot, INT kind) {
    if (Sub(slot)) return S_OK;
    const SBattleSubTaskPriority p = GetBattleSubTaskPriority(slot);
    return OpenBattleWarning(task, GetBattleSubTaskSlot(slot), p.move, p.draw, kind);
}

// States, latest first so that each names the ones after it.
STaskResult InrActionCommand(CTaskInfo* task);
STaskResult InrActionRepeat(CTaskInfo* task);
STaskResult InrSkillHit(CTaskInfo* task);
STaskResult InrSkillActivate(CTaskInfo* task);

STaskResult InrActionResume(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"battle : %s resumes", actor->GetNameText());
    return BattleGoTo(task, InrActionRepeat);
}

STaskResult InrActionEnd(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = Ctrl().GetHead();
    if (!work || !actor) return BattleStateFail(SRC_LOC, E_FAIL);
    const bool hadSkill = actor->GetSelectedSkill() != nullptr;
    actor->SetSelectedSkill(nullptr);
    actor->ClearAction();
    HRESULT hr = actor->UpdateStats(true);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Ctrl().SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, false);
    const CBattleParam* param = GetRunningBattleParam();
    if (param && param->GetModeKind() == 1) {
        Ctrl().HealAll();
        InrRefreshHud(true);
    }
    if (GetBattleEndCode() != 0 || Ctrl().IsTimeFlowOver()) return BattleGoTo(task, BattleEndJudge);
    if (hadSkill && !Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) && actor->CanUseRow() && !actor->IsDead() &&
        !Has(actor, BATTLE_CHAR_INTERRUPTED))
        return BattleGoTo(task, InrActionRepeat);
    actor->RemoveBattleFlags(BATTLE_CHAR_INTERRUPTED);
    Ctrl().EndTurn();
    ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
    CBattleChar* interrupted = Ctrl().GetInterruptedActor();
    if (interrupted) {
        Ctrl().SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, true);
        Ctrl().SetInterruptedActor(nullptr);
        LONG remaining = 0, target = 0;
        actor->GetGaugeRemainingRatio(&remaining, &target);
        actor->SetGaugeRemaining(target);
        actor->RemoveBattleFlags(BATTLE_CHAR_INTERRUPTING | BATTLE_CHAR_GAUGE_BY_SKILL | BATTLE_CHAR_ACTING);
    }
    if (!interrupted || interrupted->IsDead()) {
        if (actor->GetSide() == 1 && !hadSkill && actor->IsGaugeReady()) actor->SetActiveGauge(0);
        hr = DecideComputerActions(work, actor);
        if (SUCCEEDED(hr)) hr = Ctrl().ClearReadyMarks();
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
        Ctrl().ResetCamera();
        return BattleGoTo(task, BattlePhaseDispatch);
    }
    StopBattleStatusGlow(Sub(BATTLE_SUBTASK_STATUS_PANEL), actor);
    StopBattleTimeLineGlow(Sub(BATTLE_SUBTASK_TIME_LINE), actor);
    if (Has(interrupted, BATTLE_CHAR_CHAIN_PENDING)) interrupted->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
    Ctrl().SetTurn(interrupted);
    return BattleGoTo(task, InrActionResume);
}

STaskResult InrActionResolve(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    SetBattleHitPrepared(false);
    CBattleCtrl& ctrl = Ctrl();
    CBattleChar* next = ctrl.GetTargetMode() == 0 ? ctrl.ShiftTargets() : nullptr;
    CBattleChar* main = ctrl.GetMainTarget();
    if (main && !actor->GetQueuedSkill() && !ctrl.GetSwitchCharacter()) main->RewindPlaying(false);
    if (!next) {
        actor->ResetMode(BATTLE_MODE_SKILL);
    }
    if (!IsBattleViewWipedIn()) InrWipe(true);
    ctrl.RecordStatistics();
    ctrl.ClearResultFlags();
    actor->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET | BATTLE_CHAR_THREATENED);
    ctrl.ResetCharacterScripts();
    CBattleChar* leader = InrLeader();
    if (leader && !leader->GetSelectedSkill() && ctrl.CheckOpponentReady() == 0) {
        leader->SetActiveGauge(0);
        const HRESULT hr = DecideComputerActions(work, leader);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_TOTAL));
    StartBattleStatusTrail(Sub(BATTLE_SUBTASK_STATUS_PANEL));
    AnimateBattleTimeLineTrail(Sub(BATTLE_SUBTASK_TIME_LINE));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_DISPLAY));
    if (actor->GetSelectedSkill()) ctrl.UpdateAllCharacters(0);
    if (next) {
        actor->RewindPlayingSkipHold();
        ctrl.SetMainTarget(next);
        ctrl.ResetTotals(false);
        return BattleGoTo(task, InrSkillHit);
    }
    ctrl.SetMainTarget(nullptr);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_EFFECT));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_SKILL_NAME));
    return BattleGoTo(task, InrActionEnd);
}

STaskResult InrActionFinish(CTaskInfo* task) {
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST + 1);
    InrEachTarget([](CBattleChar* t, DWORD) {
        if (t->IsDead() || Has(t, BATTLE_CHAR_NO_TARGET)) return;
        const LONG shown = t->GetPlayMode();
        SetCharPlayMode(t, shown == BATTLE_MODE_DEFENCE_SKILL || shown == BATTLE_MODE_DAMAGE ? BATTLE_MODE_DAMAGE
                                                                                              : BATTLE_MODE_WAIT,
                        true);
    });
    return BattleGoTo(task, InrActionResolve);
}

STaskResult InrFallWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    bool done = true;
    InrEachTarget([&](CBattleChar* t, DWORD) {
        if (t->GetPlayMode() == BATTLE_MODE_DEAD && !InrPlayingDone(t)) done = false;
    });
    if (!done && !BattleStepWait(work)) return TASK_DONE;
    return BattleGoTo(task, InrActionFinish);
}

STaskResult InrFallCheck(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    DWORD fallen = 0;
    if (!Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) && !Ctrl().GetSwitchCharacter()) {
        InrEachTarget([&](CBattleChar* t, DWORD) {
            if (!t->IsDead() || t->GetPlayMode() == BATTLE_MODE_DEAD) return;
            SetCharPlayMode(t, BATTLE_MODE_DEAD, true);
            PlayCharESO(t);
            // Each fall holds the actor's motion a little longer than the one before.
            PauseCharESO(actor, fallen * FALL_SPACING_MS);
            Log(SRC_LOC, LOG_REPORT, u"battle : %s falls after %u ms", t->GetNameText(), fallen * FALL_SPACING_MS);
            ++fallen;
        });
    }
    if (fallen) {
        CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
        if (!work) return TASK_ERROR;
        work->StartWait(MOTION_GUARD_MS, 0, 1);
    }
    return BattleGoTo(task, fallen ? InrFallWait : InrActionFinish);
}

STaskResult InrDamageApply(CTaskInfo* task) {
    if (FAILED(BattleApplyDamageOnce(task))) return TASK_ERROR;
    return BattleGoTo(task, InrFallCheck);
}

STaskResult InrHitEnd(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    if (skill && (skill->current.effects[0].kind == EFFECT_GATHER || skill->current.effects[1].kind == EFFECT_GATHER)) {
        InrEachTarget([](CBattleChar* t, DWORD) { t->SetArea(1); });
        BattleRaderRefresh(Sub(BATTLE_SUBTASK_RADAR), true);
    }
    return BattleGoTo(task, InrDamageApply);
}

STaskResult InrHitWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    if (Ctrl().CountMarkedTargets() < Ctrl().CountTargets() && !InrPlayingDone(actor)) return TASK_DONE;
    InrEachTarget([](CBattleChar* t, DWORD) {
        t->SetSecondPlayMode(BATTLE_CHAR_MODES, false);
        if (Has(t, BATTLE_CHAR_NO_TARGET)) return;
        const LONG shown = t->GetPlayMode();
        SetCharPlayMode(t, shown == BATTLE_MODE_DEFENCE_SKILL || shown == BATTLE_MODE_DAMAGE ? BATTLE_MODE_DAMAGE
                                                                                              : BATTLE_MODE_WAIT,
                        true);
        PlayCharESO(t);
    });
    return BattleGoTo(task, InrHitEnd);
}

STaskResult InrEvadeFlashWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    if (CBattleChar* actor = Ctrl().GetHead()) {
        PlayCharESO(actor);
        actor->BringPlayingToFront(false);
    }
    InrEachTarget([](CBattleChar* t, DWORD) {
        if (!Has(t, BATTLE_CHAR_NO_TARGET)) return;
        ContinueCharESO(t);
        t->BringPlayingToFront(true);
    });
    work->StartWait(HIT_WAIT_MS, 0, 1);
    return BattleGoTo(task, InrHitWait);
}

STaskResult InrEvadeFlash(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->StartWait(EVADE_FLASH_MS, 0, 255);
    return BattleAfterFilters(task, InrEvadeFlashWait);
}

// The hit: the targets react, the hit labels are stored and the damage of the three targets is
// computed.
STaskResult InrSkillHit(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    HRESULT error = S_OK;
    const HRESULT ready = actor->AreModesReady(&error, BATTLE_MODE_SKILL);
    if (FAILED(ready) || FAILED(error)) return BattleStateFail(SRC_LOC, FAILED(ready) ? ready : error);
    if (ready != 1) return TASK_DONE;
    CBattleCtrl& ctrl = Ctrl();
    const LONG mode = ctrl.GetTargetMode();
    bool markedHit = false;
    if (mode >= 0) {
        DWORD j = 0;
        InrEachTarget([&](CBattleChar* t, DWORD) {
            if (Has(t, BATTLE_CHAR_NO_TARGET)) {
                SetCharPlayModeFor(actor, t, BATTLE_MODE_ESCAPE_FRONT, false);
                markedHit = true;
            } else {
                const LONG reaction = t->GetSide() == actor->GetSide() ? BATTLE_MODE_WAIT
                                      : Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) ? BATTLE_MODE_DAMAGE
                                                                            : BATTLE_MODE_DEFENCE_SKILL;
                SetCharPlayModeFor(actor, t, reaction, false);
                t->Attach(actor, static_cast<LONG>(j));
            }
            PlayCharESO(t);
            ++j;
        });
    }
    SetSkillHitLabels(actor);
    if (markedHit) {
        HoldCharESO(actor);
    } else {
        PlayCharESO(actor);
        actor->BringPlayingToFront(false);
    }
    HRESULT hr = ctrl.PrepareDamage();
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    SetBattleHitPrepared(true);
    CBattleChar* main = ctrl.GetMainTarget();
    if (main && !Has(main, BATTLE_CHAR_NO_TARGET)) {
        for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
            if (ctrl.GetTarget(i) == main) ctrl.AddToTotal(ctrl.GetTargetDamage(i));
    }
    hr = actor->UpdateStats(true);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s hits with \"%s\" (target mode %d, %u targets)", actor->GetNameText(),
        actor->GetSelectedSkill() ? actor->GetSelectedSkill()->current.name : u"", mode, ctrl.CountTargets());
    if (mode >= 0) {
        InrWipe(true);
        work->StartWait(HIT_WAIT_MS, 0, 1);
        return BattleGoTo(task, markedHit ? InrEvadeFlash : InrHitWait);
    }
    return BattleGoTo(task, main && main->IsDead() ? InrFallCheck : InrActionFinish);
}

STaskResult InrTargetReset(CTaskInfo* task) {
    CBattleChar* actor = Ctrl().GetHead();
    InrEachLiving([&](CBattleChar* c) {
        if (c != actor) c->StopPlaying();
    });
    return BattleGoTo(task, InrSkillActivate);
}

STaskResult InrInterruptStart(CTaskInfo* task) {
    CBattleCtrl& ctrl = Ctrl();
    CBattleChar* old = ctrl.GetHead();
    HRESULT hr = ctrl.UnlinkTurnChain();
    if (SUCCEEDED(hr)) hr = ctrl.BuildTurnChain();
    CBattleChar* enemy = ctrl.GetHead();
    if (FAILED(hr) || !old || !enemy) return BattleStateFail(SRC_LOC, FAILED(hr) ? hr : E_FAIL);
    ctrl.SetInterruptedActor(old);
    old->AddBattleFlags(BATTLE_CHAR_INTERRUPTED);
    enemy->AddBattleFlags(BATTLE_CHAR_INTERRUPTING);
    ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_DISPLAY));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_TOTAL));
    Log(SRC_LOC, LOG_REPORT, u"battle : %s interrupts %s", enemy->GetNameText(), old->GetNameText());
    return BattleGoTo(task, InrActionRepeat);
}

STaskResult InrSkillActivate(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    CBattleCtrl& ctrl = Ctrl();
    if (!actor->GetSelectedSkill()) return BattleStateFail(SRC_LOC, E_FAIL);
    CBattleChar* before = ctrl.GetMainTarget();
    CBattleChar* main = ctrl.GetTargets(actor);
    ctrl.SetMainTarget(main);
    if (before && before != main) {
        InrWipe(false);
        return BattleAfterFilters(task, InrTargetReset);
    }
    if (!ctrl.IsFlag(BATTLE_CTRL_INTERRUPT_GOES_ON)) actor->UseSelectedSkill();
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT hr = S_OK;
    if (ctrl.IsFlag(BATTLE_CTRL_INTERRUPT_GOES_ON)) {
        hr = DecideComputerActions(work);
        ctrl.SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, false);
    } else {
        hr = ctrl.ApplySkillTime();
    }
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    InrRefreshHud(true);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_NAME_BALLOON));
    CBattleChar* leader = InrLeader();
    if (actor->GetSide() == 0 && leader && leader->GetSelectedSkill() && ctrl.CheckOpponentReady() == 0) {
        for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
            ctrl.SetTarget(i, nullptr);
        InrWipe(false);
        return BattleAfterFilters(task, InrInterruptStart);
    }
    if (actor->GetSelectedSkill()->current.targetFlags & SKILL_ROW_MOVE) {
        actor->MoveRow();
        BattleRaderRefresh(Sub(BATTLE_SUBTASK_RADAR), true);
    }
    if (actor->GetPlayMode() != BATTLE_MODE_SKILL) SetCharPlayMode(actor, BATTLE_MODE_SKILL, true);
    actor->BringPlayingToFront(true);
    const DWORD markers = actor->GetPlayingMarkerCount();
    ctrl.SetTargetMode(markers == 0 ? -1 : markers == 1 ? 0 : 1);
    return BattleGoTo(task, InrSkillHit);
}

STaskResult InrSkillLink(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const HRESULT hr = ContinueCharESO(actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrSkillActivate);
}

STaskResult InrSkillCastWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    if (!BattleStepWait(work) && !InrPlayingDone(actor)) return TASK_DONE;
    InrWipe(false);
    return BattleGoTo(task, InrSkillLink);
}

STaskResult InrSkillCast(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT error = S_OK;
    const bool ready = IsCharESOReady(actor, &error, nullptr, BATTLE_CHAR_ALL_MODES);
    if (FAILED(error)) return BattleStateFail(SRC_LOC, error);
    if (!ready) return TASK_DONE;
    HRESULT hr = SetCharPlayMode(actor, BATTLE_MODE_SKILL, true);
    if (SUCCEEDED(hr)) hr = PlayCharESO(actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    actor->BringPlayingToFront(true);
    if (CWork_Battle* work = BattleTaskWork(SRC_LOC, task)) work->StartWait(MOTION_GUARD_MS, 0, 1);
    return BattleGoTo(task, InrSkillCastWait);
}

STaskResult InrPartySettle(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    BattlePartyStopMotions(Sub(BATTLE_SUBTASK_PARTY), actor, true);
    return BattleGoTo(task, InrSkillCast);
}

STaskResult InrSkillVoiceWait(CTaskInfo* task) {
    if (Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT) && IsVoicePlaying(0) && !IsBattleSkipInput(false)) return TASK_DONE;
    Ctrl().SetFlag(BATTLE_CTRL_VOICE_WAIT, false);
    return BattleGoTo(task, InrPartySettle);
}

STaskResult InrSkillLabelWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    return BattleGoTo(task, InrSkillVoiceWait);
}

STaskResult InrSkillPoseWait(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    if (!InrPlayingDone(actor)) return TASK_DONE;
    return BattleGoTo(task, Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT) ? InrSkillVoiceWait : InrSkillLabelWait);
}

STaskResult InrSkillBonusPose(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    const DWORD flags = skill ? skill->flags : 0;
    if (flags & (SKILL_FLAG_COLUMN0 | SKILL_FLAG_COLUMN1)) {
        SetCharPlayMode(actor, flags & SKILL_FLAG_COLUMN0 ? BATTLE_MODE_OFFENSIVE : BATTLE_MODE_DEFENSIVE, true);
        PlayCharESO(actor);
        actor->BringPlayingToFront(true);
        return BattleGoTo(task, InrSkillPoseWait);
    }
    return BattleGoTo(task, Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT) ? InrSkillVoiceWait : InrSkillLabelWait);
}

void InrResetScriptPositions() {
    Ctrl().SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, false);
    SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
}

STaskResult InrSkillLabel(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    InrResetScriptPositions();
    const HRESULT hr = BattleStartCharScript(task, actor, u"ActiveSkill");
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    if (!Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT)) work->StartWait(LABEL_WAIT_MS, 0, 1);
    task->SetMoveFunc(InrSkillBonusPose, nullptr);
    return TASK_DONE;
}

STaskResult InrSkillSetupLabel(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    InrResetScriptPositions();
    const HRESULT hr = BattleStartCharScript(task, actor, u"ActiveSkillSetup");
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleWaitCharScript(task, InrSkillLabel);
}

STaskResult InrNoTargetWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_WARNING_FIRST + 3));
    return BattleGoTo(task, InrHitEnd);
}

STaskResult InrSkillStart(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    SCharSkill* skill = actor->GetSelectedSkill();
    if (!skill) return BattleGoTo(task, InrActionFinish);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s uses \"%s\"", actor->GetNameText(), skill->current.name);
    CBattleChar* main = Ctrl().GetTargets(actor);
    if (!main) {
        const HRESULT hr = InrOpenWarning(task, BATTLE_SUBTASK_WARNING_FIRST + 3, 4);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        work->StartWait(NO_TARGET_WAIT_MS, 0, 1);
        actor->UseSelectedSkill();
        SetCharPlayMode(actor, BATTLE_MODE_DAMAGE, true);
        actor->CenterPlayingOnCanvas();
        InrRefreshHud(false);
        return BattleGoTo(task, InrNoTargetWait);
    }
    const DWORD kind = skill->current.targetKind;
    Ctrl().SetFlag(BATTLE_CTRL_OWN_SIDE_SKILL, kind == 0 || kind == 1);
    actor->SetEditMode(BATTLE_MODE_SKILL);
    actor->SetEditVariant(1);
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT hr = InrRunLabelNow(task, work, actor, u"SkillStartESO");
    if (SUCCEEDED(hr)) hr = InrRunLabelNow(task, work, actor, u"SkillEffectESO");
    if (SUCCEEDED(hr)) hr = ReprepareCharESO(actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    ResetBattleStatusTrail(Sub(BATTLE_SUBTASK_STATUS_PANEL));
    ResetBattleTimeLineTrail(Sub(BATTLE_SUBTASK_TIME_LINE));
    if (Has(actor, BATTLE_CHAR_NO_TARGET)) {
        hr = InrOpenWarning(task, BATTLE_SUBTASK_WARNING_FIRST + 1, 1);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    return BattleGoTo(task, InrSkillSetupLabel);
}

STaskResult InrSkillPresent(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    if (actor->GetSelectedSkill()) RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_HP_BAR));
    return BattleGoTo(task, InrSkillStart);
}

STaskResult InrPartyFocusSettle(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    return BattleGoTo(task, InrSkillPresent);
}

STaskResult InrPartyFocusWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattlePartyIsFocusDone(Sub(BATTLE_SUBTASK_PARTY))) return TASK_DONE;
    work->StartWait(FOCUS_SETTLE_MS, 0, 1);
    BattlePartyWaitAll(Sub(BATTLE_SUBTASK_PARTY));
    return BattleGoTo(task, InrPartyFocusSettle);
}

STaskResult InrPartyFocus(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    if (!skill || !(skill->current.targetFlags & SKILL_ROW_MOVE) || skill->current.attack <= 0)
        return BattleGoTo(task, InrSkillPresent);
    actor->AddBattleFlags(BATTLE_CHAR_ROW_STEP_SHOWN);
    actor->MoveRow();
    BattleRaderRefresh(Sub(BATTLE_SUBTASK_RADAR), true);
    const HRESULT hr = BattlePartyFocusActor(Sub(BATTLE_SUBTASK_PARTY), actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrPartyFocusWait);
}

// The enemy leader may cut in before a player's skill when its gauge is covered by the skill's
// cost.
STaskResult InrSkillCheck(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    CBattleChar* leader = InrLeader();
    if (actor->GetSide() == 0 && actor->GetSelectedSkill() && leader && leader->GetSelectedSkill() &&
        leader->CoversGaugeRemaining(SkillEffectiveCost(actor->GetSelectedSkill())))
        return BattleGoTo(task, InrSkillActivate);
    return BattleGoTo(task, InrPartyFocus);
}

STaskResult InrStatusReturn(CTaskInfo* task) {
    ShowHiddenBattleSubTasks();
    const HRESULT hr = FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_MAIN_FILTER), STATUS_FADE_MS, 1, 0xFF000000, 255);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrActionCommand);
}

STaskResult InrStatusWait(CTaskInfo* task) {
    CTaskInfo* window = Sub(BATTLE_SUBTASK_STATUS_WINDOW);
    if (window && IsTaskAlive(window)) return TASK_DONE;
    if (GetFrameInput().held & MOUSE_BUTTONS) return TASK_DONE;
    return BattleGoTo(task, InrStatusReturn);
}

STaskResult InrStatusOpen(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"battle : status window mode %d", work->m_MenuValue);
    HideBattleSubTasks();
    // A window that can't open is logged, and the command comes back.
    const HRESULT hr = StartBattleStatusWindow(GetBattleSubTaskSlot(BATTLE_SUBTASK_STATUS_WINDOW), task,
                                               static_cast<DWORD>(work->m_MenuValue));
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : battle status window : hr=0x%08x", hr);
    return BattleGoTo(task, InrStatusWait);
}

STaskResult InrActionMenuWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (Sub(BATTLE_SUBTASK_COMMAND_MENU)) return TASK_DONE;
    const LONG result = work->m_MenuResult;
    Log(SRC_LOC, LOG_REPORT, u"battle : menu result %d", result);
    CTaskInfo* main = Sub(BATTLE_SUBTASK_MAIN_FILTER);
    HRESULT hr = S_OK;
    switch (result) {
    case MENU_RESULT_STATUS:
        hr = FadeBattlePlaneFilter(main, STATUS_FADE_MS, 0, 0xFF000000, 255);
        work->m_MenuValue = 1;
        break;
    case MENU_RESULT_ENEMY_STATUS:
    case MENU_RESULT_DECK:
        hr = FadeBattlePlaneFilter(main, STATUS_FADE_MS, 0, 0xFF000000, MENU_DIM_ALPHA);
        work->m_MenuValue = result == MENU_RESULT_DECK ? 4 : 3;
        break;
    case MENU_RESULT_END_BATTLE:
        return BattleGoTo(task, BattleEndJudge);
    default:
        hr = FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_MENU_FILTER), MENU_DIM_MS, 1, 0xFF000000, MENU_DIM_ALPHA);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        return BattleGoTo(task, InrSkillCheck);
    }
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleAfterFilters(task, InrStatusOpen);
}

STaskResult InrActionCommand(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
        Ctrl().SetTarget(i, nullptr);
    if (IsComputer(actor) || Has(actor, BATTLE_CHAR_INTERRUPTED)) return BattleGoTo(task, InrSkillPresent);
    work->m_MenuResult = 0;
    HRESULT hr =
        OpenBattleCommandMenu(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_COMMAND_MENU), actor, &work->m_MenuResult);
    if (SUCCEEDED(hr))
        hr = FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_MENU_FILTER), MENU_DIM_MS, 0, 0xFF000000, MENU_DIM_ALPHA);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : command menu for %s", actor->GetNameText());
    task->SetMoveFunc(InrActionMenuWait, nullptr);
    return TASK_DONE;
}

STaskResult InrActionRepeat(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    Ctrl().ResetTotals(true);
    actor->AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
    InrEachLiving([](CBattleChar* c) { PlayCharESO(c); });
    BattlePartyWaitAll(Sub(BATTLE_SUBTASK_PARTY));
    InrRefreshHud(false);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_SKILL_NAME));
    InrWipe(true);
    return BattleGoTo(task, InrActionCommand);
}

}  // namespace

HRESULT DecideComputerActions(CWork_Battle*, CBattleChar* only) {
    CBattleCtrl& ctrl = Ctrl();
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
            CBattleChar* c = ctrl.GetCharacter(side, member);
            if (!c || (only && c != only) || !IsComputer(c) || Has(c, BATTLE_CHAR_INTERRUPTING)) continue;
            HRESULT hr = c->DecideAction(ctrl.PrepareAIRecord(side, member));
            if (SUCCEEDED(hr)) hr = c->SetGaugeForSelectedSkill();
            if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        }
    }
    ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
    return S_OK;
}

HRESULT SetSkillHitLabels(CBattleChar* actor) {
    if (!actor) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const SCharSkill* skill = actor->GetSelectedSkill();
    const DWORD category = skill ? skill->current.category : 0;
    const WCHAR* first = category == 2                                                        ? u"Recover"
                         : category == 3 || category == 4 || category == 5 || category == 9 ? u"Assist"
                         : category >= 6 && category <= 8                                     ? u"Obstruct"
                                                                                              : u"Damage";
    Ctrl().SetHitLabels(first, u"ActiveSkillHit");
    return S_OK;
}

STaskResult BattleActionStart(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    CBattleCtrl& ctrl = Ctrl();
    ctrl.ResetTotals(true);
    ctrl.SetInterruptedActor(nullptr);
    actor->AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
    actor->OnGaugeReady();
    InrRefreshHud(false);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s acts at tick %u", actor->GetNameText(), ctrl.GetTicks());
    return BattleGoTo(task, InrActionCommand);
}
