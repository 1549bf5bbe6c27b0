// The battle's phase loop: the dispatcher steps the phase table, the phase start puts the fighters
// and the HUD into their waiting look, and the time advance charges the gauges until a fighter is
// ready to act or the battle is over.
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"
#include "Game/battlepart/battleSubTask/BattleDrawHPBar.h"
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

namespace {

// The phase table: row (step + 1) + 3 × first side gives the side and the next step.
struct SBattlePhaseRow {
    LONG side;
    LONG nextStep;
};
constexpr SBattlePhaseRow BATTLE_PHASES[6] = {{0, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {1, 0}};

}  // namespace

STaskResult BattlePhaseDispatch(CTaskInfo* task) {
    CBattleParam* param = GetRunningBattleParam();
    if (!param) return BattleStateFail(SRC_LOC, E_FAIL);
    const LONG first = param->GetActiveSide();
    if (first < 0 || first > 1) {
        BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Battle State. [%d]", first);
        return TASK_ERROR;
    }
    const LONG step = g_BattleCtrl.GetStep();
    if (step < -1 || step > 1) {
        BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Battle Side. [%d]", step + 1);
        return TASK_ERROR;
    }
    // A battle decided before any phase (a fighter entering without HP) goes to the judge rather
    // than idling.
    if (GetBattleEndCode() != 0) return BattleGoTo(task, BattleEndJudge);
    const SBattlePhaseRow& row = BATTLE_PHASES[(step + 1) + 3 * first];
    if (FAILED(param->SetActiveSide(row.side))) return BattleStateFail(SRC_LOC, E_FAIL, u"Phase Start Error.");
    g_BattleCtrl.SetStep(row.nextStep);
    return BattleGoTo(task, BattlePhaseStart);
}

STaskResult BattlePhaseStart(CTaskInfo* task) {
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i) {
        CBattleChar* c = g_BattleCtrl.GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
        if (c && !c->IsDead() && FAILED(PlayCharESO(c))) return TASK_ERROR;
    }
    CTaskInfo** party = GetBattleSubTaskSlot(BATTLE_SUBTASK_PARTY);
    HRESULT hr = *party ? BattlePartyWaitAll(*party) : StartBattleDrawPartyESO(task, party);
    if (SUCCEEDED(hr)) hr = ShowCharESODraw(GetBattleSubTask(BATTLE_SUBTASK_CHARA_DRAW), true);
    if (SUCCEEDED(hr)) hr = StartBattleDrawHPBar(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_HP_BAR));
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON));
    if (!IsBattleViewWipedIn()) {
        hr = BattleWipe(BATTLE_WIPE_MS, 1);
        if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    }
    return BattleAfterFilters(task, BattleTimeAdvance);
}

STaskResult BattleTimeAdvance(CTaskInfo* task) {
    // Battle time stands still while the opening banner plays: it lies over the skill name's
    // place, so a first action under it would go unseen.
    if (GetBattleSubTask(BATTLE_SUBTASK_DRAW_MODE)) return TASK_DONE;
    CBattleCtrl& ctrl = g_BattleCtrl;
    const LONG ticks = ctrl.AdvanceTime(static_cast<LONG>(GetBattleStepMs()));
    if (ticks <= 0) return TASK_DONE;
    bool anyReady = false;
    HRESULT hr = ctrl.ChargeGauges(ticks, &anyReady);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    if (ctrl.IsTimeFlowOver()) return BattleGoTo(task, BattleEndJudge);
    if (!anyReady) return TASK_DONE;
    hr = ctrl.UnlinkTurnChain();
    if (SUCCEEDED(hr)) hr = ctrl.BuildTurnChain();
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    if (!ctrl.GetHead()) return TASK_DONE;
    return BattleGoTo(task, BattleActionStart);
}
