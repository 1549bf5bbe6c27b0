// One fighter's action: the command (the menu for a player, the AI's choice for the computer),
// the cast with its script labels, the hit on the targets with the damage, the falls, and the
// action's end: the same fighter again, an interrupted one resuming, or back to the phase loop.
#include "Common/SoundControl/SoundRequest.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleBGTask.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battleSubTask/BattleDrawChain.h"
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawSkillName.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawSwitchCharName.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battleSubTask/DrawDamage.h"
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
constexpr DWORD FOCUS_RETURN_MS = 400;
constexpr DWORD CAMERA_MEMBER_MS = 800;
constexpr DWORD CAMERA_FOCUS_MS = 500;
constexpr DWORD CAMERA_ROW_MS = 800;
constexpr DWORD CAMERA_OVERVIEW_MS = 800;
constexpr BYTE FALL_DIM_ALPHA = 128;
// A skill's chain flags: it opens a chain, continues one, or ends a pending one.
constexpr DWORD SKILL_CHAIN_OPENS = 1;
constexpr DWORD SKILL_CHAIN_CONTINUES = 2;
constexpr DWORD SKILL_CHAIN_ENDS_PENDING = 4;
// A motion that is never stepped to its end (one that stands on its hold node unstarted) would
// hold the battle for ever: a wait for a motion gives up after this much battle time.
constexpr DWORD MOTION_GUARD_MS = 5000;
// Both bits must be clear in the held input before InrStatusWait lets the command menu come back.
constexpr ULONGLONG MOUSE_BUTTONS = 0x1 | 0x2;
constexpr DWORD SCRIPT_RUN_LIMIT = 1000;  // a label run "within the frame" that never ends is cut

CBattleCtrl& Ctrl() {
    return g_BattleCtrl;
}

// The acting fighter is the head of the turn chain. A null head is reported here with the caller's
// location, so a state that gets null just returns TASK_ERROR without a second report.
CBattleChar* InrActor(const SSrcLoc* location) {
    CBattleChar* actor = Ctrl().GetHead();
    if (!actor) BattleReportError(location, 0, E_FAIL, u"", u"Error.");
    return actor;
}

// Slots are cleared when their task ends, so states look the task up anew each time instead of
// keeping the pointer across frames. Null means the slot is empty.
CTaskInfo* Sub(DWORD slot) {
    return GetBattleSubTask(slot);
}

// Side 1, member 0. It can be null, and the states test it before use.
CBattleChar* InrLeader() {
    return Ctrl().GetCharacter(1, 0);
}

// Control 0 is the player; any other value counts as the computer.
bool IsComputer(const CBattleChar* c) {
    return c->GetControl() != 0;
}

// True as soon as one of the given flags is set, not when all are. InrActionResume relies on this
// when it passes two flags and takes the chain path on either.
bool Has(const CBattleChar* c, DWORD flags) {
    return (c->GetBattleFlags() & flags) != 0;
}

// The fighter's playing mode has come to rest. Nothing steps a fighter without its animation task,
// and a looping motion never ends: waiting on either would hold the battle for ever.
bool InrPlayingDone(CBattleChar* c) {
    // The index side * 3 + member is added to slot 5, so member 2 of side 1 (index 5) is looked up
    // in slot 10. A fighter with no index or no task in its slot counts as done.
    const LONG index = GetBattleCharacterIndex(c);
    if (index < 0 || !Sub(BATTLE_SUBTASK_CHARA_FIRST + static_cast<DWORD>(index))) return true;
    const CBattleESOCash* mode = c->GetMode(c->GetPlayMode());
    const CBattleESO* main = mode ? mode->GetCurrentMain() : nullptr;
    // Three cases end a wait: no main motion at all, a mode that is resting, and a loop.
    return !main || mode->IsResting() || (main->GetFlags() & BESO_LOOP);
}

// The camera follows the action; without a field (one not yet made) there is nothing to move.
HRESULT InrCamera(LONG preset, DWORD ms) {
    CTaskInfo* field = Sub(BATTLE_SUBTASK_BACKGROUND);
    return field ? SetBattleCameraPreset(field, preset, ms) : S_OK;
}

// The fighter's close-up: its row and its place in that row.
HRESULT InrCameraOnMember(const CBattleChar* c, DWORD ms) {
    CTaskInfo* field = Sub(BATTLE_SUBTASK_BACKGROUND);
    return field ? MoveBattleCameraToMember(field, ms, c->GetArea(), c->GetAreaIndex()) : S_OK;
}

// 1 when the fighter's mode (or all of them) is ready, 0 not yet, else the failure.
HRESULT InrModesReady(CBattleChar* c, LONG mode) {
    // A failure can come back as the result or through the error argument, and either one wins
    // over the ready value. Callers therefore test for failure first and then for exactly 1.
    HRESULT error = S_OK;
    const HRESULT ready = c->AreModesReady(&error, mode);
    return FAILED(ready) ? ready : FAILED(error) ? error : ready;
}

// Without a skill the flags are 0, so such a hit neither opens nor continues a chain.
DWORD InrChainFlags(const SCharSkill* skill) {
    return skill ? skill->current.value14 : 0;
}

// The skill's name on its plate: shown when the display is missing, else slid in as the next.
HRESULT InrShowSkillName(CTaskInfo* task, CBattleChar* c, SCharSkill* skill) {
    if (!skill) return S_OK;
    CTaskInfo* name = Sub(BATTLE_SUBTASK_SKILL_NAME);
    if (!name) return StartBattleSkillName(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_SKILL_NAME), c, skill);
    return SetBattleSkillNameNext(name, c, skill);
}

// A plate that is already up stays untouched. Both InrSkillStart and InrSkillHit call this, and
// without the test the hit would slide the same name in a second time.
HRESULT InrShowSkillNameIfMissing(CTaskInfo* task, CBattleChar* actor) {
    if (Sub(BATTLE_SUBTASK_SKILL_NAME)) return S_OK;
    return InrShowSkillName(task, actor, actor->GetSelectedSkill());
}

// Target mode 0 hits one target at a time: only slot 0 is visited, and InrActionResolve shifts the
// targets and runs InrSkillHit again for the next one. Modes -1 and 1 visit all the target slots.
DWORD InrVisitedTargets() {
    return Ctrl().GetTargetMode() == 0 ? 1 : BATTLE_TARGETS;
}

// Empty slots are skipped, and the callback gets the slot number, not a running count. The bound
// is read again on each pass, so a callback must not change the target mode.
template <class F>
void InrEachTarget(F f) {
    for (DWORD i = 0; i < InrVisitedTargets(); ++i)
        if (CBattleChar* t = Ctrl().GetTarget(i)) f(t, i);
}

// The flat index is split into side and member: with three slots to a side, 4 gives side 1, member
// 1. Empty places and the dead are passed over.
template <class F>
void InrEachLiving(F f) {
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = Ctrl().GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        if (c && !c->IsDead()) f(c);
    }
}

// The status panel and the time line are refreshed together so that the two displays agree about
// the same fighters.
void InrRefreshHud(bool ramp) {
    RefreshBattleStatus(Sub(BATTLE_SUBTASK_STATUS_PANEL), ramp);
    UpdateBattleTimeLineStatus(Sub(BATTLE_SUBTASK_TIME_LINE), ramp);
}

// A view that is already in the wanted state is left alone, so a state may ask for a wipe without
// knowing what the one before it did. This only starts the wipe; states that need it finished go
// on through BattleAfterFilters.
HRESULT InrWipe(bool in) {
    if (IsBattleViewWipedIn() == in) return S_OK;
    return BattleWipe(BATTLE_WIPE_MS, in ? 1 : 0);
}

// Runs the fighter's own label to its end within the frame.
HRESULT InrRunLabelNow(CTaskInfo* task, CWork_Battle* work, CBattleChar* c, const WCHAR* label) {
    // The first call starts the label, and calls with a null label carry the same script on while
    // it answers 1. A label still running after the limit leaves 1 in hr, which is no failure, so
    // the caller gets S_OK and continues.
    HRESULT hr = c->RunScript(task, work, label);
    for (DWORD i = 0; hr == 1 && i < SCRIPT_RUN_LIMIT; ++i)
        hr = c->RunScript(task, work, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

void InrCloseWarning(DWORD slot) {
    CloseBattleWarning(Sub(slot), true);
}

// A warning already in the slot is kept as it is, even if another kind is asked for now.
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

// A chain follow-up, or a fighter whose target stepped out of reach, takes its skill up again at
// the hit.
STaskResult InrChainResume(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    CBattleCtrl& ctrl = Ctrl();
    SCharSkill* skill = actor->GetSelectedSkill();
    if (!skill) return BattleStateFail(SRC_LOC, E_FAIL);
    // The skill motion is put back without a restart first; the steps below go further only if
    // that leaves nothing to play.
    HRESULT hr = ctrl.ResetCamera();
    if (SUCCEEDED(hr)) hr = PlayCharESO(actor);
    if (SUCCEEDED(hr)) hr = SetCharPlayMode(actor, BATTLE_MODE_SKILL, false);
    if (SUCCEEDED(hr)) hr = actor->RewindPlayingSkipHold();
    // The skill mode is playable when it exists and stands on a node. This is asked twice: after
    // the plain switch and after the forced one.
    const auto playing = [actor] {
        const CBattleESOCash* mode = actor->GetMode(actor->GetPlayMode());
        return mode && mode->GetCurrentNode();
    };
    if (SUCCEEDED(hr) && !playing()) hr = SetCharPlayMode(actor, BATTLE_MODE_SKILL, true);
    // Neither switch gave a playable node, so the skill's effect label is run again and the
    // motions are prepared anew. InrSkillHit waits until the skill mode is ready, so nothing has
    // to wait here.
    if (SUCCEEDED(hr) && !playing()) {
        ctrl.SetFlag(BATTLE_CTRL_OWN_SIDE_SKILL, skill->current.targetKind == 0 || skill->current.targetKind == 1);
        actor->SetEditMode(BATTLE_MODE_SKILL);
        hr = InrRunLabelNow(task, work, actor, u"SkillEffectESO");
        if (SUCCEEDED(hr)) hr = ReprepareCharESO(actor);
    }
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // InrInterruptStart leaves by way of a state that empties the target slots, and the fighters
    // may have moved or fallen since. The targets are therefore chosen again before the hit.
    ctrl.SetMainTarget(ctrl.GetTargets(actor));
    const DWORD markers = actor->GetPlayingMarkerCount();
    // The number of markers in the motion decides how the hit is shared out: none gives -1 (no hit
    // on the targets by marker), one gives 0 (target after target), two or more give 1 (all
    // targets in one pass).
    ctrl.SetTargetMode(markers == 0 ? -1 : markers == 1 ? 0 : 1);
    // The interruption in InrSkillActivate comes before that state's own row move. This path
    // doesn't pass through there again, so the move is made here.
    if (skill->current.targetFlags & SKILL_ROW_MOVE) {
        actor->MoveRow();
        BattleRaderRefresh(Sub(BATTLE_SUBTASK_RADAR), true);
    }
    hr = DecideComputerActions(work);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // InrInterruptStart ended the chain display and the chain total. A follow-up with a running
    // chain gets the display back, and the total as well when it is above 0.
    if (Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) && ctrl.GetChainCount() > 0) {
        hr = CreateChainTask(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHAIN_DISPLAY));
        const LONG total = ctrl.GetTotal();
        if (SUCCEEDED(hr) && total > 0) {
            const SBattleSubTaskPriority p = GetBattleSubTaskPriority(BATTLE_SUBTASK_CHAIN_TOTAL);
            hr = StartDamagePopup(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHAIN_TOTAL), p.move, p.draw, 1, 0, 0,
                                  total, 0xFFFFFFFF);
        }
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_SKILL_NAME));
    // InrSkillActivate would normally clear this flag, but this path skips it. Left set, it would
    // make the next activation go through without using up its skill or applying the skill's time.
    ctrl.SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, false);
    return BattleGoTo(task, InrSkillHit);
}

// A fighter in a chain, or one whose target is out of reach, continues at the hit. Any other one
// starts its action over through InrActionRepeat, where the interrupted flag keeps the command
// menu closed and the skill it had already chosen is used.
STaskResult InrActionResume(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"battle : %s resumes", actor->GetNameText());
    if (Has(actor, BATTLE_CHAR_CHAIN_FOLLOW | BATTLE_CHAR_NO_TARGET)) return BattleGoTo(task, InrChainResume);
    return BattleGoTo(task, InrActionRepeat);
}

STaskResult InrActionEnd(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = Ctrl().GetHead();
    if (!work || !actor) return BattleStateFail(SRC_LOC, E_FAIL);
    // Remembered before the skill is cleared, because both the decision to act again and the gauge
    // step further down depend on it.
    const bool hadSkill = actor->GetSelectedSkill() != nullptr;
    actor->SetSelectedSkill(nullptr);
    actor->ClearAction();
    HRESULT hr = actor->UpdateStats(true);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Ctrl().SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, false);
    // Mode kind 1 heals everyone after each action, before the end of the battle is checked below.
    const CBattleParam* param = GetRunningBattleParam();
    if (param && param->GetModeKind() == 1) {
        Ctrl().HealAll();
        InrRefreshHud(true);
    }
    // The end is judged before the fighter can act again or an interrupted one can resume;
    // otherwise a decided battle would still play another action.
    if (GetBattleEndCode() != 0 || Ctrl().IsTimeFlowOver()) return BattleGoTo(task, BattleEndJudge);
    // A fighter goes on acting while it used a skill this time, is outside a chain, can still use
    // its row, lives and was not interrupted. Ending an action without a skill is what gives up
    // the turn.
    if (hadSkill && !Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) && actor->CanUseRow() && !actor->IsDead() &&
        !Has(actor, BATTLE_CHAR_INTERRUPTED))
        return BattleGoTo(task, InrActionRepeat);
    actor->RemoveBattleFlags(BATTLE_CHAR_INTERRUPTED);
    Ctrl().EndTurn();
    ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
    CBattleChar* interrupted = Ctrl().GetInterruptedActor();
    if (interrupted) {
        // The resumed fighter had already used up its skill and its time before it was
        // interrupted. The flag tells InrSkillActivate not to charge for either a second time.
        Ctrl().SetFlag(BATTLE_CTRL_INTERRUPT_GOES_ON, true);
        Ctrl().SetInterruptedActor(nullptr);
        LONG remaining = 0, target = 0;
        // Only the second value is used: the gauge jumps straight to its target instead of running
        // there, and the interrupter's acting flags go with it.
        actor->GetGaugeRemainingRatio(&remaining, &target);
        actor->SetGaugeRemaining(target);
        actor->RemoveBattleFlags(BATTLE_CHAR_INTERRUPTING | BATTLE_CHAR_GAUGE_BY_SKILL | BATTLE_CHAR_ACTING);
    }
    // With nobody to resume, or only a dead fighter, the turn is over: just the fighter that acted
    // chooses anew (a player's fighter is skipped by DecideComputerActions), and the phase loop
    // takes over.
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
    // A fighter that took over a chain but was stopped before its hit becomes a follow-up here,
    // which sends InrActionResume to InrChainResume instead of a full restart.
    if (Has(interrupted, BATTLE_CHAR_CHAIN_PENDING)) interrupted->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
    // The turn must be handed over before the next state, since InrActionResume takes its actor
    // from the head of the turn chain.
    Ctrl().SetTurn(interrupted);
    return BattleGoTo(task, InrActionResume);
}

// InrChainSkillStart prepared the motions again, so the activation waits here until all modes are
// ready. A failed load ends the battle task's state instead of waiting on.
STaskResult InrChainSkillWait(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const HRESULT ready = InrModesReady(actor, BATTLE_CHAR_ALL_MODES);
    if (FAILED(ready)) return BattleStateFail(SRC_LOC, ready);
    if (ready != 1) return TASK_DONE;
    return BattleGoTo(task, InrSkillActivate);
}

// The chained skill is made ready on the actor as a skill's start would, then activates.
STaskResult InrChainSkillStart(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    SCharSkill* skill = actor->GetSelectedSkill();
    if (!skill) return BattleStateFail(SRC_LOC, E_FAIL);
    actor->RemoveBattleFlags(BATTLE_CHAR_HIT_WAIT_CUT);
    Ctrl().SetFlag(BATTLE_CTRL_OWN_SIDE_SKILL, skill->current.targetKind != 2);
    // Order matters: edit mode and variant are chosen first, the label then runs with them in
    // force, and the motions are prepared again only after it.
    actor->SetEditMode(BATTLE_MODE_SKILL);
    HRESULT hr = actor->SetEditVariant(1);
    if (SUCCEEDED(hr)) hr = InrRunLabelNow(task, work, actor, u"SkillEffectESO");
    if (SUCCEEDED(hr)) hr = ReprepareCharESO(actor);
    if (SUCCEEDED(hr)) hr = CreateChainTask(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHAIN_DISPLAY));
    if (SUCCEEDED(hr)) hr = InrShowSkillName(task, actor, skill);
    // The slot is looked up again because InrShowSkillName may just have created the display. The
    // new name is then moved up at once.
    if (SUCCEEDED(hr)) hr = AdvanceBattleSkillName(Sub(BATTLE_SUBTASK_SKILL_NAME), actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s chains \"%s\"", actor->GetNameText(), skill->current.name);
    return BattleGoTo(task, InrChainSkillWait);
}

STaskResult InrSwitchInWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    // The entrance ends when the name display has gone or the guard time has run out, whichever
    // comes first.
    if (Sub(BATTLE_SUBTASK_SWITCH_NAME) && !BattleStepWait(work)) return TASK_DONE;
    actor->SetSecondPlayMode(BATTLE_CHAR_NO_MODE, false);
    return BattleGoTo(task, InrChainSkillStart);
}

// The fighter taking over enters in its second playing mode.
STaskResult InrSwitchIn(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    const HRESULT hr = actor->SetSecondPlayMode(BATTLE_MODE_CUTIN, true);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // The time limit for InrSwitchInWait is started here; that state only steps it.
    work->StartWait(MOTION_GUARD_MS, 0, 1);
    return BattleGoTo(task, InrSwitchInWait);
}

STaskResult InrActionResolve(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    // Takes back what InrSkillHit set after it had prepared the damage: from here on no hit is
    // waiting to be applied.
    SetBattleHitPrepared(false);
    CBattleCtrl& ctrl = Ctrl();
    // Non-null only when the targets are hit one after another and one is still left. It decides
    // between another hit and the end of the action.
    CBattleChar* next = ctrl.GetTargetMode() == 0 ? ctrl.ShiftTargets() : nullptr;
    CBattleChar* incoming = ctrl.GetSwitchCharacter();
    CBattleChar* main = ctrl.GetMainTarget();
    // The old main target is rewound only if nothing follows; a queued skill or a fighter taking
    // over goes on against the motion it shows now.
    if (main && !actor->GetQueuedSkill() && !incoming) main->RewindPlaying(false);
    // While another target remains, the skill motion is kept, because it is rewound and played
    // again for that one.
    if (!next) actor->ResetMode(BATTLE_MODE_SKILL);
    bool fallen = main && main->IsDead();
    if (main) main->SetSecondPlayMode(BATTLE_CHAR_NO_MODE, false);
    HRESULT hr = S_OK;
    if (!IsBattleViewWipedIn()) {
        if (CTaskInfo* field = Sub(BATTLE_SUBTASK_BACKGROUND)) hr = ResetBattleBGScroll(field);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    CBattleChar* leader = InrLeader();
    // With a leader present, its death alone decides, and the value taken from the main target
    // above is dropped.
    if (leader) fallen = leader->IsDead();
    // The statistics are recorded before the result flags of this hit are cleared.
    ctrl.RecordStatistics();
    ctrl.ClearResultFlags();
    actor->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET | BATTLE_CHAR_THREATENED);
    ctrl.ResetCharacterScripts();
    const bool switched = incoming != nullptr;
    // The turn passes to the fighter taking over. The old actor loses its acting and chain flags,
    // the new one gets the pending flag that InrSkillHit turns into a follow-up, and from then on
    // "actor" means the new fighter for the rest of this state.
    if (switched) {
        hr = StartBattleSwitchCharName(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_SWITCH_NAME), actor, incoming);
        if (SUCCEEDED(hr)) hr = ctrl.SetTurnOrNone(incoming);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        actor->RemoveBattleFlags(BATTLE_CHAR_ACTING | BATTLE_CHAR_GAUGE_BY_SKILL | BATTLE_CHAR_CHAIN_FOLLOW |
                                 BATTLE_CHAR_INTERRUPTED);
        actor->ClearAction();
        incoming->AddBattleFlags(BATTLE_CHAR_CHAIN_PENDING);
        ctrl.SetSwitchCharacter(nullptr);
        ArrangeBattleTimeLine(Sub(BATTLE_SUBTASK_TIME_LINE));
        Log(SRC_LOC, LOG_REPORT, u"battle : %s takes over from %s", incoming->GetNameText(), actor->GetNameText());
        actor = incoming;
    }
    // A leader without a chosen skill, for whom the readiness check answers 0, starts over with an
    // active gauge of 0 and, if the computer controls it, a fresh choice made for it alone.
    if (leader && !leader->GetSelectedSkill() && ctrl.CheckOpponentReady() == 0) {
        leader->SetActiveGauge(0);
        hr = DecideComputerActions(work, leader);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    // A queued skill keeps the chain alive: the displays below stay open, and the skill starts at
    // once or, after a switch, once the newcomer has made its entrance. If the leader has fallen,
    // dead targets are kept so that the chain still has something to hit.
    if (actor->GetQueuedSkill()) {
        if (fallen) ctrl.SetFlag(BATTLE_CTRL_KEEP_DEAD_TARGETS, true);
        ctrl.SetSwitchCharacter(nullptr);
        actor->RemoveBattleFlags(BATTLE_CHAR_INTERRUPTED);
        actor->TakeQueuedSkill();
        return BattleGoTo(task, switched ? InrSwitchIn : InrChainSkillStart);
    }
    // From here on the chain is over, so the warning, the total and the chain display are closed
    // and the trails start.
    ctrl.SetSwitchCharacter(nullptr);
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_TOTAL));
    StartBattleStatusTrail(Sub(BATTLE_SUBTASK_STATUS_PANEL));
    AnimateBattleTimeLineTrail(Sub(BATTLE_SUBTASK_TIME_LINE));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_DISPLAY));
    if (actor->GetSelectedSkill()) ctrl.UpdateAllCharacters(0);
    // The same skill is played again from its start against the next target, with the totals reset
    // between the two hits. The skill's name and the chain lighting stay for it.
    if (next) {
        actor->RewindPlayingSkipHold();
        ctrl.SetMainTarget(next);
        ctrl.ResetTotals(false);
        return BattleGoTo(task, InrSkillHit);
    }
    ctrl.SetMainTarget(nullptr);
    if (CTaskInfo* field = Sub(BATTLE_SUBTASK_BACKGROUND)) {
        hr = SetChainLighting(field, false);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_CHAIN_EFFECT));
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_SKILL_NAME));
    return BattleGoTo(task, InrActionEnd);
}

STaskResult InrActionFinishWiped(CTaskInfo* task) {
    return BattleGoTo(task, InrActionResolve);
}

STaskResult InrActionFinish(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST + 1);
    CBattleCtrl& ctrl = Ctrl();
    bool cameraMoved = false;
    // An action that ended without a skill and outside a chain pulls the camera back to the
    // overview. That movement replaces the wipe further down.
    if (!actor->GetSelectedSkill() && !Has(actor, BATTLE_CHAR_CHAIN_FOLLOW)) {
        const HRESULT hr = InrCamera(BATTLE_CAMERA_OVERVIEW, CAMERA_OVERVIEW_MS);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        cameraMoved = true;
    }
    CBattleChar* main = ctrl.GetMainTarget();
    // A chained skill goes on against a fallen main target: every target reacts, the fallen too.
    const bool all = main && main->IsDead() && actor->GetQueuedSkill();
    if (all) ctrl.SetFlag(BATTLE_CTRL_KEEP_DEAD_TARGETS, true);
    // Normally the dead and those out of reach are left as they are. A target shown in its defence
    // or damage motion starts the damage motion again; one in any other motion goes back to
    // waiting.
    InrEachTarget([&](CBattleChar* t, DWORD) {
        if (!all && (t->IsDead() || Has(t, BATTLE_CHAR_NO_TARGET))) return;
        const LONG shown = t->GetPlayMode();
        SetCharPlayMode(t, shown == BATTLE_MODE_DEFENCE_SKILL || shown == BATTLE_MODE_DAMAGE ? BATTLE_MODE_DAMAGE
                                                                                              : BATTLE_MODE_WAIT,
                        true);
    });
    const CBattleChar* incoming = ctrl.GetSwitchCharacter();
    // The wipe is left out when the camera is already moving, when a chained skill follows
    // directly or when the view is wiped out anyway. Otherwise the view closes first and
    // InrActionResolve runs behind it.
    if (cameraMoved || actor->GetQueuedSkill() || (incoming && incoming->GetQueuedSkill()) || !IsBattleViewWipedIn())
        return BattleGoTo(task, InrActionResolve);
    InrWipe(false);
    return BattleAfterFilters(task, InrActionFinishWiped);
}

STaskResult InrFocusReturnTween(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    InrWipe(false);
    return BattleAfterFilters(task, InrActionFinish);
}

STaskResult InrFocusReturnWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    if (!InrPlayingDone(actor) && !BattleStepWait(work)) return TASK_DONE;
    // Holds the returned fighter in view for another 400 ms; InrFocusReturnTween only waits for
    // this tween to end before it wipes the view out.
    work->StartWait(FOCUS_RETURN_MS, 0, 255);
    return BattleGoTo(task, InrFocusReturnTween);
}

// After a row step shown only by the skill, the actor comes back into its row's view.
STaskResult InrFocusReturn(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    // InrFocusReturnCheck has wiped the view out, so the fighter's new motion and the camera's
    // jump to its row (0 ms) happen unseen before the view opens again.
    HRESULT hr = Ctrl().UpdateAllCharacters(0);
    if (SUCCEEDED(hr)) hr = SetCharPlayMode(actor, BATTLE_MODE_IN, true);
    if (SUCCEEDED(hr)) hr = PlayCharESO(actor);
    if (SUCCEEDED(hr)) hr = InrCamera(actor->GetArea(), 0);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    actor->BringPlayingToFront(false);
    InrWipe(true);
    work->StartWait(MOTION_GUARD_MS, 0, 1);
    return BattleGoTo(task, InrFocusReturnWait);
}

STaskResult InrFocusReturnCheck(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    // The return is for row-moving skills whose step InrPartyFocus did not show. It is also left
    // out while a chain or a switch goes on, since the next skill brings its own view.
    if (Ctrl().GetSwitchCharacter() || actor->GetQueuedSkill() || !skill ||
        !(skill->current.targetFlags & SKILL_ROW_MOVE) || Has(actor, BATTLE_CHAR_ROW_STEP_SHOWN))
        return BattleGoTo(task, InrActionFinish);
    InrWipe(false);
    return BattleAfterFilters(task, InrFocusReturn);
}

// Dead targets that have not fallen yet fall, each a little after the one before: the actor's
// motion pauses 0, 300, 600 ms.
DWORD InrFallTargets(CBattleChar* actor) {
    // Targets already in the dead motion are not counted, so a second call, as InrFallRecheck
    // makes, finds only those that died since. A result of 0 means there is no fall to wait for.
    DWORD fallen = 0;
    InrEachTarget([&](CBattleChar* t, DWORD) {
        if (!t->IsDead() || t->GetPlayMode() == BATTLE_MODE_DEAD) return;
        SetCharPlayMode(t, BATTLE_MODE_DEAD, true);
        PlayCharESO(t);
        PauseCharESO(actor, fallen * FALL_SPACING_MS);
        Log(SRC_LOC, LOG_REPORT, u"battle : %s falls after %u ms", t->GetNameText(), fallen * FALL_SPACING_MS);
        ++fallen;
    });
    return fallen;
}

// Waits for a fallen target's motion, then runs the state.
STaskResult InrFallWaitThen(CTaskInfo* task, TaskFunc next) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Only targets in the dead motion hold up the wait; with none of them it passes at once. The
    // caller must have started the guard time, which lets the wait end even if a motion never
    // comes to rest.
    bool done = true;
    InrEachTarget([&](CBattleChar* t, DWORD) {
        if (t->GetPlayMode() == BATTLE_MODE_DEAD && !InrPlayingDone(t)) done = false;
    });
    if (!done && !BattleStepWait(work)) return TASK_DONE;
    return BattleGoTo(task, next);
}

STaskResult InrFallRecheckWait(CTaskInfo* task) {
    return InrFallWaitThen(task, InrActionFinish);
}

STaskResult InrFallRecheck(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!work || !actor) return TASK_ERROR;
    // While a chained skill is queued or another fighter takes over, the dead stay on their feet
    // for the next hit. Their fall is made up for here once the chain has ended.
    const DWORD fallen = actor->GetQueuedSkill() || Ctrl().GetSwitchCharacter() ? 0 : InrFallTargets(actor);
    if (!fallen) return BattleGoTo(task, InrFocusReturnCheck);
    work->StartWait(MOTION_GUARD_MS, 0, 1);
    return BattleGoTo(task, InrFallRecheckWait);
}

STaskResult InrFallDimWait(CTaskInfo* task) {
    // The view stays dimmed until the skill panel's task has ended. The flag is then cleared and
    // the dimming undone before falls are checked again.
    if (Sub(BATTLE_SUBTASK_SKILL_INFO)) return TASK_DONE;
    Ctrl().SetFlag(BATTLE_CTRL_SKILL_INFO_OPEN, false);
    const HRESULT hr =
        FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_WIPE_FILTER), BATTLE_WIPE_MS, 1, 0xFF000000, FALL_DIM_ALPHA);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleAfterFilters(task, InrFallRecheck);
}

// While the chain's skill panel is open the view dims and the fighters stand.
STaskResult InrFallDim(CTaskInfo* task) {
    // Without an open panel there is nothing to choose, so the dimming and the wait are skipped
    // altogether.
    if (!Sub(BATTLE_SUBTASK_SKILL_INFO)) return BattleGoTo(task, InrFallRecheck);
    Ctrl().SetFlag(BATTLE_CTRL_SKILL_INFO_OPEN, true);
    const HRESULT hr =
        FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_WIPE_FILTER), BATTLE_WIPE_MS, 0, 0xFF000000, FALL_DIM_ALPHA);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    task->SetMoveFunc(InrFallDimWait, nullptr);
    return TASK_DONE;
}

STaskResult InrFallWait(CTaskInfo* task) {
    return InrFallWaitThen(task, InrFallDim);
}

STaskResult InrFallCheck(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    // A follow-up or a switch puts the falls off: the chain may go on, and InrFallRecheck catches
    // up on them when no skill is queued and nobody takes over.
    const DWORD fallen =
        Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) || Ctrl().GetSwitchCharacter() ? 0 : InrFallTargets(actor);
    if (fallen) {
        CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
        if (!work) return TASK_ERROR;
        work->StartWait(MOTION_GUARD_MS, 0, 1);
    }
    return BattleGoTo(task, fallen ? InrFallWait : InrFallDim);
}

// The hit's damage is applied before InrFallCheck looks for dead targets. Hits of target mode -1
// go past this state, since InrSkillHit sends them on directly.
STaskResult InrDamageApply(CTaskInfo* task) {
    if (FAILED(BattleApplyDamageOnce(task))) return TASK_ERROR;
    return BattleGoTo(task, InrFallCheck);
}

STaskResult InrHitEnd(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    // A gather effect in either of the skill's two effect places moves every visited target to row
    // 1, and the radar is redrawn to match. The path without a target also comes through here,
    // where the loop finds nobody.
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
    // After the minimum time the wait goes on only while two things hold together: not every
    // target has been marked by the motion, and the actor's motion is still running.
    if (Ctrl().CountMarkedTargets() < Ctrl().CountTargets() && !InrPlayingDone(actor)) return TASK_DONE;
    InrEachTarget([](CBattleChar* t, DWORD) {
        t->SetSecondPlayMode(BATTLE_CHAR_MODES, false);
        // A target that stepped out of reach keeps its escape motion; the others settle into
        // damage or waiting.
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
    // InrSkillHit held the actor when a target evaded. Its motion starts only now, behind the
    // evading targets, which continue and are brought to the front.
    if (CBattleChar* actor = Ctrl().GetHead()) {
        PlayCharESO(actor);
        actor->BringPlayingToFront(false);
    }
    InrEachTarget([](CBattleChar* t, DWORD) {
        if (!Has(t, BATTLE_CHAR_NO_TARGET)) return;
        ContinueCharESO(t);
        t->BringPlayingToFront(true);
    });
    // The full hit wait begins after the flash, so a hit with an evading target lasts at least 330
    // + 1250 = 1580 ms.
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
    // The state is entered again each frame until the skill motion is ready. Anything with a
    // lasting effect must stay below this check, or it would be repeated while waiting.
    const HRESULT ready = InrModesReady(actor, BATTLE_MODE_SKILL);
    if (FAILED(ready)) return BattleStateFail(SRC_LOC, ready);
    if (ready != 1) return TASK_DONE;
    HRESULT hr = InrShowSkillNameIfMissing(task, actor);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    CBattleCtrl& ctrl = Ctrl();
    // The chain: a skill that opens one opens it (a pending follow-up becomes a follow-up with it);
    // a follow-up continues it with a skill that continues chains, a pending one only with a skill
    // that ends a pending chain. Opened or continued, the next fighter may join.
    const DWORD chainFlags = InrChainFlags(actor->GetSelectedSkill());
    // Flags of 6 (continues and ends a pending one), traced: a fighter outside a chain tests bit 1
    // and opens nothing; a follow-up that is still pending tests bit 4 and goes on; a plain
    // follow-up tests bit 2 and goes on as well.
    bool chainOpens = false;
    if (!Has(actor, BATTLE_CHAR_CHAIN_FOLLOW)) {
        chainOpens = (chainFlags & SKILL_CHAIN_OPENS) != 0;
        if (Has(actor, BATTLE_CHAR_CHAIN_PENDING)) {
            actor->RemoveBattleFlags(BATTLE_CHAR_CHAIN_PENDING);
            actor->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
        }
    } else if (Has(actor, BATTLE_CHAR_CHAIN_PENDING)) {
        chainOpens = (chainFlags & SKILL_CHAIN_ENDS_PENDING) != 0;
        if (chainOpens) actor->RemoveBattleFlags(BATTLE_CHAR_CHAIN_PENDING);
    } else {
        chainOpens = (chainFlags & SKILL_CHAIN_CONTINUES) != 0;
    }
    // Read after the chain flags were changed above, so a fighter that has just become a follow-up
    // counts as one. A hit is not presented only if the motion has no markers, the fighter is
    // outside a chain and its skill opens none.
    const LONG mode = ctrl.GetTargetMode();
    const bool presented = mode >= 0 || Has(actor, BATTLE_CHAR_CHAIN_FOLLOW) || (chainFlags & SKILL_CHAIN_OPENS);
    bool markedHit = false;
    // Without markers no target gets a reaction of its own; the main target alone shows the damage
    // motion.
    if (mode < 0 && presented) {
        if (CBattleChar* main = ctrl.GetMainTarget()) {
            SetCharPlayMode(main, BATTLE_MODE_DAMAGE, true);
            PlayCharESO(main);
        }
    }
    if (mode >= 0) {
        // Counts the targets visited, not their slots: with slots 0 and 2 filled, the second
        // target is attached as number 1. An evading target also takes a number, though it is not
        // attached.
        DWORD j = 0;
        InrEachTarget([&](CBattleChar* t, DWORD) {
            if (Has(t, BATTLE_CHAR_NO_TARGET)) {
                SetCharPlayModeFor(actor, t, BATTLE_MODE_ESCAPE_FRONT, false);
                markedHit = true;
            } else {
                // A fighter on the actor's own side just stands. An opponent takes the blow in its
                // damage motion when the hit follows in a chain, and in its defence motion
                // otherwise.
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
    // With an evading target the actor is held back, so that the flash comes first;
    // InrEvadeFlashWait lets it go.
    if (markedHit) {
        HoldCharESO(actor);
    } else {
        PlayCharESO(actor);
        actor->BringPlayingToFront(false);
    }
    hr = ctrl.PrepareDamage();
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // Set only after the damage was prepared without failure. InrActionResolve clears it again at
    // the end of the hit.
    SetBattleHitPrepared(true);
    CBattleChar* main = ctrl.GetMainTarget();
    // The total counts the main target's damage alone, and nothing if that target is out of reach.
    if (main && !Has(main, BATTLE_CHAR_NO_TARGET)) {
        for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
            if (ctrl.GetTarget(i) == main) ctrl.AddToTotal(ctrl.GetTargetDamage(i));
    }
    hr = actor->UpdateStats(true);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s hits with \"%s\" (target mode %d, %u targets)", actor->GetNameText(),
        actor->GetSelectedSkill() ? actor->GetSelectedSkill()->current.name : u"", mode, ctrl.CountTargets());
    if (Has(actor, BATTLE_CHAR_CHAIN_FOLLOW)) {
        // The follow-up speaks its line unless this hit has no markers, leaves the main target
        // dead and doesn't carry the chain on.
        if (!(main && main->IsDead() && mode < 0 && !chainOpens)) {
            ctrl.SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, false);
            // The balloon changes sides with the chain count: 3 is odd and gives 1 (left), 4 gives
            // 0 (right).
            SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, ctrl.GetChainCount() % 2 != 0 ? 1 : 0);
            hr = BattleStartCharScript(task, actor, u"Action");
            if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        }
    }
    if (chainOpens) {
        // The chain's skill panel opens for the next fighter's skill.
        actor->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
        // Emptied before the panel opens, so a queued skill found by the later states was chosen
        // for this chain and is not left from an earlier one.
        actor->SetQueuedSkill(nullptr);
        hr = OpenBattleChainMenu(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_SKILL_INFO), actor);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        Log(SRC_LOC, LOG_REPORT, u"battle : %s opens the chain", actor->GetNameText());
    }
    if (presented) {
        if (!IsBattleViewWipedIn()) {
            InrWipe(true);
            // The camera jumps without a movement to the main target's row, or to row 1 when there
            // is no main target.
            hr = InrCamera(main ? main->GetArea() : 1, 0);
            if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        }
        if (Has(actor, BATTLE_CHAR_NO_TARGET)) {
            hr = InrOpenWarning(task, BATTLE_SUBTASK_WARNING_FIRST + 1, mode < 0 ? 3 : 1);
            if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
        }
    }
    // Marker hits wait for the motion and then apply their damage. The rest skip that wait: an
    // open chain goes straight to the panel's dimming, a dead main target to the fall check, and
    // anything else to the check for the way back.
    if (mode >= 0) {
        work->StartWait(HIT_WAIT_MS, 0, 1);
        return BattleGoTo(task, markedHit ? InrEvadeFlash : InrHitWait);
    }
    if (chainOpens) return BattleGoTo(task, InrFallDim);
    return BattleGoTo(task, main && main->IsDead() ? InrFallCheck : InrFocusReturnCheck);
}

STaskResult InrTargetReset(CTaskInfo* task) {
    CBattleChar* actor = Ctrl().GetHead();
    // Everyone but the actor stops behind the closed view, so fighters shown for the old target
    // don't run on into the hit on the new one.
    InrEachLiving([&](CBattleChar* c) {
        if (c != actor) c->StopPlaying();
    });
    return BattleGoTo(task, InrSkillActivate);
}

STaskResult InrInterruptStart(CTaskInfo* task) {
    CBattleCtrl& ctrl = Ctrl();
    // The acting fighter must be read before the chain is taken apart, because the rebuilt chain
    // has a new head: the one who interrupts.
    CBattleChar* old = ctrl.GetHead();
    HRESULT hr = ctrl.UnlinkTurnChain();
    if (SUCCEEDED(hr)) hr = ctrl.BuildTurnChain();
    CBattleChar* enemy = ctrl.GetHead();
    if (FAILED(hr) || !old || !enemy) return BattleStateFail(SRC_LOC, FAILED(hr) ? hr : E_FAIL);
    // InrActionEnd finds the stopped fighter through this pointer once the interrupter is done.
    // The two flags steer the states in between: the interrupted fighter gets no command menu when
    // it resumes, and DecideComputerActions passes over the interrupter.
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
    // The new main target is stored before the detour, so when InrTargetReset returns here the two
    // are equal, as long as the same target is chosen again, and the state goes on. Nothing is
    // charged before this check, so a second pass costs nothing extra.
    CBattleChar* before = ctrl.GetMainTarget();
    CBattleChar* main = ctrl.GetTargets(actor);
    ctrl.SetMainTarget(main);
    if (before && before != main) {
        InrWipe(false);
        return BattleAfterFilters(task, InrTargetReset);
    }
    // A resumed fighter has already used its skill up on the pass that was interrupted.
    if (!ctrl.IsFlag(BATTLE_CTRL_INTERRUPT_GOES_ON)) actor->UseSelectedSkill();
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT hr = S_OK;
    // On a resumed action the computer's fighters choose again, since the interruption changed the
    // situation, and no skill time is added. The flag has then done its work and is cleared.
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
    // Only an action of side 0 can be interrupted, by a leader with a chosen skill, and after the
    // skill and its time have been charged. The targets are emptied because the fighter picks them
    // again when it resumes.
    if (actor->GetSide() == 0 && leader && leader->GetSelectedSkill() && ctrl.CheckOpponentReady() == 0) {
        for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
            ctrl.SetTarget(i, nullptr);
        InrWipe(false);
        return BattleAfterFilters(task, InrInterruptStart);
    }
    // The row move comes after the interruption check, so a stopped fighter is not moved here
    // before it resumes.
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
    // Ends at the motion's rest or at the guard time. The view then starts to close while the next
    // state already goes on.
    if (!BattleStepWait(work) && !InrPlayingDone(actor)) return TASK_DONE;
    InrWipe(false);
    return BattleGoTo(task, InrSkillLink);
}

STaskResult InrSkillCast(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT error = S_OK;
    // All modes must be ready, not just the skill's, because the hit and its aftermath switch
    // between them.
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
    // The wait ends when the voice is over, the player skips, or no voice was to be waited for.
    // Clearing the flag keeps it from holding up the next skill.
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
    // Takes the same choice as InrSkillBonusPose: a voice to wait for replaces the fixed label
    // time.
    return BattleGoTo(task, Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT) ? InrSkillVoiceWait : InrSkillLabelWait);
}

STaskResult InrSkillBonusPose(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    const DWORD flags = skill ? skill->flags : 0;
    // A skill with either column flag shows a pose first. If both are set, column 0 wins and the
    // offensive pose is shown.
    if (flags & (SKILL_FLAG_COLUMN0 | SKILL_FLAG_COLUMN1)) {
        SetCharPlayMode(actor, flags & SKILL_FLAG_COLUMN0 ? BATTLE_MODE_OFFENSIVE : BATTLE_MODE_DEFENSIVE, true);
        PlayCharESO(actor);
        actor->BringPlayingToFront(true);
        return BattleGoTo(task, InrSkillPoseWait);
    }
    return BattleGoTo(task, Ctrl().IsFlag(BATTLE_CTRL_VOICE_WAIT) ? InrSkillVoiceWait : InrSkillLabelWait);
}

// Edge -1 gives the following lines a balloon without a screen edge; otherwise the left or right
// edge of an earlier chain hit would still apply.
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
    // The fixed time is started only when no voice is waited for, which is the same case in which
    // the later states go to InrSkillLabelWait.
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
    // The setup label runs to its end before the skill's main label starts, so the two never
    // compete for the character script.
    return BattleWaitCharScript(task, InrSkillLabel);
}

STaskResult InrNoTargetWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!BattleStepWait(work)) return TASK_DONE;
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_WARNING_FIRST + 3));
    // An attempt without a target joins the normal way out, so the totals, flags and displays are
    // cleaned up as after a hit.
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
    // With no target the skill is still used up: the warning stays for 2000 ms, the fighter shows
    // its damage motion and no cast follows.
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
    // The labels run with the skill mode and variant 1 in force, the start label before the effect
    // label, and the motions are prepared again after both. InrSkillCast later waits for the
    // result.
    actor->SetEditMode(BATTLE_MODE_SKILL);
    actor->SetEditVariant(1);
    InrCloseWarning(BATTLE_SUBTASK_WARNING_FIRST);
    HRESULT hr = InrShowSkillNameIfMissing(task, actor);
    if (SUCCEEDED(hr)) hr = InrRunLabelNow(task, work, actor, u"SkillStartESO");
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
    if (!actor->GetSelectedSkill()) return BattleGoTo(task, InrSkillStart);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_HP_BAR));
    // For an interrupter InrActionRepeat already put the camera on its row without a movement, so
    // no second move is made.
    if (!Has(actor, BATTLE_CHAR_INTERRUPTING)) {
        const HRESULT hr = InrCamera(actor->GetArea(), CAMERA_ROW_MS);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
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
    // The party goes back to its waiting motions during the short settling time, before the skill
    // is presented.
    BattlePartyWaitAll(Sub(BATTLE_SUBTASK_PARTY));
    return BattleGoTo(task, InrPartyFocusSettle);
}

STaskResult InrPartyFocus(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    const SCharSkill* skill = actor->GetSelectedSkill();
    // The step is shown only for row-moving skills that also have an attack value; the others go
    // on directly and come back into view through InrFocusReturn.
    if (!skill || !(skill->current.targetFlags & SKILL_ROW_MOVE) || skill->current.attack <= 0)
        return BattleGoTo(task, InrSkillPresent);
    // Tells InrFocusReturnCheck that the step has been seen, so the action ends without the extra
    // return to the row.
    actor->AddBattleFlags(BATTLE_CHAR_ROW_STEP_SHOWN);
    actor->MoveRow();
    BattleRaderRefresh(Sub(BATTLE_SUBTASK_RADAR), true);
    HRESULT hr = InrCameraOnMember(actor, CAMERA_FOCUS_MS);
    if (SUCCEEDED(hr)) hr = BattlePartyFocusActor(Sub(BATTLE_SUBTASK_PARTY), actor);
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
    // The activation is entered at once, without label or cast, because the interruption happens
    // there. The fighter's presentation then plays in full when it resumes, instead of being shown
    // twice.
    if (actor->GetSide() == 0 && actor->GetSelectedSkill() && leader && leader->GetSelectedSkill() &&
        leader->CoversGaugeRemaining(SkillEffectiveCost(actor->GetSelectedSkill())))
        return BattleGoTo(task, InrSkillActivate);
    return BattleGoTo(task, InrPartyFocus);
}

// The hidden displays are back before the dark filter lifts, and the command menu is opened anew,
// so the choice starts from the beginning.
STaskResult InrStatusReturn(CTaskInfo* task) {
    ShowHiddenBattleSubTasks();
    const HRESULT hr = FadeBattlePlaneFilter(Sub(BATTLE_SUBTASK_MAIN_FILTER), STATUS_FADE_MS, 1, 0xFF000000, 255);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    return BattleGoTo(task, InrActionCommand);
}

STaskResult InrStatusWait(CTaskInfo* task) {
    CTaskInfo* window = Sub(BATTLE_SUBTASK_STATUS_WINDOW);
    if (window && IsTaskAlive(window)) return TASK_DONE;
    // The button that closed the window must be released first, or the same press could reach the
    // reopened menu.
    if (GetFrameInput().held & MOUSE_BUTTONS) return TASK_DONE;
    return BattleGoTo(task, InrStatusReturn);
}

STaskResult InrStatusOpen(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    Log(SRC_LOC, LOG_REPORT, u"battle : status window mode %d", work->m_MenuValue);
    // Everything shown is hidden while the view is dark. InrStatusReturn brings it back, also when
    // the window could not open, since the wait then finds an empty slot.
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
    // The result is read only after the menu's task has gone from its slot, since the menu writes
    // into the work's field while it is open.
    if (Sub(BATTLE_SUBTASK_COMMAND_MENU)) return TASK_DONE;
    const LONG result = work->m_MenuResult;
    Log(SRC_LOC, LOG_REPORT, u"battle : menu result %d", result);
    CTaskInfo* main = Sub(BATTLE_SUBTASK_MAIN_FILTER);
    HRESULT hr = S_OK;
    // Own status goes to full black and window mode 1; enemy status and deck dim to 128 and use
    // modes 3 and 4. Ending the battle goes straight to the judgement. Any other result lifts the
    // menu's dimming and carries on with whatever skill the fighter has selected.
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
    // Targets of the previous action are dropped before a new choice, so no later state can act on
    // them.
    for (DWORD i = 0; i < BATTLE_TARGETS; ++i)
        Ctrl().SetTarget(i, nullptr);
    // The computer's choice was made in DecideComputerActions, and an interrupted player has
    // already chosen. Neither is asked again.
    if (IsComputer(actor) || Has(actor, BATTLE_CHAR_INTERRUPTED)) return BattleGoTo(task, InrSkillPresent);
    // Reset first, because the menu keeps the address of this field and a result left from the
    // last menu would be taken for a new one.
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

// The way back into an action for a fighter that acts again, resumes or interrupts. The totals are
// cleared and the fighters' motions restarted, and the view opens on a camera that is already in
// place, since both camera calls take 0 ms.
STaskResult InrActionRepeat(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    Ctrl().ResetTotals(true);
    actor->AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
    InrEachLiving([](CBattleChar* c) { PlayCharESO(c); });
    BattlePartyWaitAll(Sub(BATTLE_SUBTASK_PARTY));
    const HRESULT hr =
        Has(actor, BATTLE_CHAR_INTERRUPTING) ? InrCamera(actor->GetArea(), 0) : InrCameraOnMember(actor, 0);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    InrRefreshHud(false);
    RequestEndBattleSubTask(Sub(BATTLE_SUBTASK_SKILL_NAME));
    InrWipe(true);
    return BattleGoTo(task, InrActionCommand);
}

}  // namespace

// Each computer fighter chooses its action and has its gauge set to fit the chosen skill. A null
// "only" means everyone; a player's fighter passed as "only" changes nothing. The interrupter is
// left out, so its running choice is not replaced. The first failure ends the loop before the time
// line is arranged.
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
    // The category picks the first label: 2 is Recover, 3, 4, 5 and 9 are Assist, 6 to 8 are
    // Obstruct, and the rest, including no skill (0), are Damage. Category 9 is caught by the
    // second test and 7 by the third, while 1 falls through to Damage. The second label is the
    // same for all.
    const WCHAR* first = category == 2                                                        ? u"Recover"
                         : category == 3 || category == 4 || category == 5 || category == 9 ? u"Assist"
                         : category >= 6 && category <= 8                                     ? u"Obstruct"
                                                                                              : u"Damage";
    Ctrl().SetHitLabels(first, u"ActiveSkillHit");
    return S_OK;
}

// Entry from the phase loop for a fighter whose gauge is full. Unlike InrActionRepeat it moves the
// camera over 800 ms and leaves the wipe and the running motions alone.
STaskResult BattleActionStart(CTaskInfo* task) {
    CBattleChar* actor = InrActor(SRC_LOC);
    if (!actor) return TASK_ERROR;
    CBattleCtrl& ctrl = Ctrl();
    ctrl.ResetTotals(true);
    // A fighter left over from an earlier interruption would otherwise be resumed by InrActionEnd
    // after this action.
    ctrl.SetInterruptedActor(nullptr);
    actor->AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
    actor->OnGaugeReady();
    InrRefreshHud(false);
    const HRESULT hr = InrCameraOnMember(actor, CAMERA_MEMBER_MS);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"battle : %s acts at tick %u", actor->GetNameText(), ctrl.GetTicks());
    return BattleGoTo(task, InrActionCommand);
}
