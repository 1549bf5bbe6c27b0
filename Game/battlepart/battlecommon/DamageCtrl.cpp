/*
 * Works out what a skill does to one target and later applies the results that the battle control
 * stores. In the calculator CalcAttack has to run before CalcDamage, which starts from the
 * unlimited attack left in m_FullAttack; Calculate keeps that order. ApplyActionDamage reads the
 * stored results from g_BattleCtrl, changes the targets, then refreshes the panels and starts the
 * numbers that GetActionDamageNumber chooses.
 */
#include "Game/battlepart/battlecommon/DamageCtrl.h"

#include <algorithm>
#include <climits>

#include "Game/battlepart/battleSubTask/BattleDrawChain.h"
#include "Game/battlepart/battleSubTask/BattleDrawSkillEffect.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/DrawDamage.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"

// This file is built without contraction and without fast math (see CMakeLists.txt): each float
// quotient and product below must round to single precision on its own, since the integer
// results depend on it.

namespace {

constexpr LONG kGuardCap = 100;
constexpr LONGLONG kMarkedNumerator = 150;

// trunc(value / 100 × amount) with the quotient and the product each rounded to single precision.
LONGLONG InrPercentOf(LONGLONG value, LONGLONG amount) {
    // For 115 and 1000 the quotient is stored as about 1.14999998, and the product rounds to 1150
    // in single precision. Kept in higher precision it would stay just below and be cut to 1149.
    const float quotient = float(value) / 100.0f;
    const float product = quotient * float(amount);
    // A float beyond the 64-bit range can't come from 32-bit inputs; clamp anyway.
    if (!(product < 9.2e18f)) return LLONG_MAX;
    if (!(product > -9.2e18f)) return LLONG_MIN;
    return LONGLONG(product);
}

// The limit is applied in 64 bits before the cast, so the value can't wrap; a negative one becomes
// 0.
LONG InrLimit(LONGLONG value, LONGLONG high) { return LONG(std::clamp<LONGLONG>(value, 0, high)); }

}  // namespace

void CDamageCtrl::Reset() {
    Init(nullptr);
    // Init leaves m_Effect alone, so only a full reset clears it.
    m_Effect = {};
}

void CDamageCtrl::Init(CBattleChar* target) {
    m_pOwner = target;
    m_Rate = BATTLE_FULL_RATE;
    m_Attack = m_Damage = m_Guard = m_Reduction = m_GaugeShift = m_Recovery = 0;
    m_FullAttack = 0;
}

HRESULT CDamageCtrl::InrCheck(const SSrcLoc* location, CBattleChar* attacker, const SCharSkill* skill) const {
    // Missing arguments are answered before a missing owner; the location passed in makes the
    // report name the calling step.
    if (!attacker || !skill) return BattleReportError(location, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    if (!m_pOwner) return BattleReportError(location, LOG_ERROR, E_PENDING, u"", u"Error.");
    return S_OK;
}

HRESULT CDamageCtrl::Calculate(CBattleChar* attacker, const SCharSkill* skill) {
    HRESULT hr = InrCheck(SRC_LOC, attacker, skill);
    if (FAILED(hr)) return hr;
    // Init puts the rate back to 100, so the one set through SetRate is carried over it.
    const LONG rate = m_Rate;
    Init(m_pOwner);
    m_Rate = rate;
    if (FAILED(hr = CalcAttack(attacker, skill))) return hr;
    if (FAILED(hr = CalcDamage(attacker, skill))) return hr;
    return CalcRecovery(attacker, skill);
}

HRESULT CDamageCtrl::CalcAttack(CBattleChar* attacker, const SCharSkill* skill) {
    HRESULT hr = InrCheck(SRC_LOC, attacker, skill);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = skill->GetEffect(&m_Effect))) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.");
    // A negative power counts as 0, so the attack part of a skill can't give HP.
    const LONG power = std::max<LONG>(m_Effect.hp, 0);
    const LONG rate = skill->GetTargetRate(attacker->GetTargetRow(), m_pOwner->GetArea());
    // The attack is kept here before its limit because the guard takes its share of the whole.
    // With 1,200,000 and a guard of 50, 600,000 is left; starting from the limited 999,999 only
    // 500,000 would be.
    m_FullAttack = rate <= 0 ? 0 : InrPercentOf(rate, power);
    m_Attack = InrLimit(m_FullAttack, BATTLE_DAMAGE_LIMIT);
    LONG shift = 0;
    // Several gauge effects add up, and the shift may end up negative.
    for (const SDataEffect& e : skill->current.effects) {
        if (e.kind == EFFECT_GAUGE_UP) shift += e.value;
        if (e.kind == EFFECT_GAUGE_DOWN) shift -= e.value;
    }
    m_GaugeShift = shift;
    return S_OK;
}

HRESULT CDamageCtrl::CalcDamage(CBattleChar* attacker, const SCharSkill* skill) {
    const HRESULT hr = InrCheck(SRC_LOC, attacker, skill);
    if (FAILED(hr)) return hr;
    const LONGLONG attack = m_FullAttack;
    const LONG row = attacker->GetArea();
    // Rows 0 and 2 look up their own guard value; any other row uses that of row 1.
    const LONG rowClass = row == 0 || row == 2 ? row : 1;
    // Without a shown skill the owner has no guard at all.
    const LONG guard = m_pOwner->GetShownSkill() ? m_pOwner->GetSkillRowValue(rowClass) : 0;
    // A guard of 0 or less takes nothing and one above 100 counts as 100, so the rest can't fall
    // below 0. m_Guard still stores the value as looked up.
    const LONGLONG reduction = guard > 0 ? InrPercentOf(std::min(guard, kGuardCap), attack) : 0;
    m_Guard = guard;
    m_Reduction = InrLimit(reduction, LONG_MAX);
    // Attack 1000 with guard 20 leaves 800, and a rate of 150 makes it 1200. An attacker with the
    // mark then gets 1200 × 150 / 100 = 1800.
    LONGLONG damage = InrPercentOf(m_Rate, attack - reduction);
    if (attacker->GetBattleFlags() & BATTLE_CHAR_NO_TARGET) {
        // Limited first: the 64-bit product can't overflow, and the limit is far below a third
        // of the range.
        damage = std::clamp<LONGLONG>(damage, LLONG_MIN / kMarkedNumerator, LLONG_MAX / kMarkedNumerator);
        damage = damage * kMarkedNumerator / 100;
    }
    m_Attack = InrLimit(attack, BATTLE_DAMAGE_LIMIT);
    m_Damage = InrLimit(damage, BATTLE_DAMAGE_LIMIT);
    return S_OK;
}

HRESULT CDamageCtrl::CalcRecovery(CBattleChar* attacker, const SCharSkill* skill) {
    const HRESULT hr = InrCheck(SRC_LOC, attacker, skill);
    if (FAILED(hr)) return hr;
    LONGLONG sum = 0;
    for (const SDataEffect& e : skill->current.effects)
        if (e.kind == EFFECT_HP_RECOVERY) sum += e.value;
    // The percentages are summed and multiplied before the one division, so less is cut off: two
    // effects of 15 on 1250 HP give 375, where 187 each would give 374. A negative sum gives 0.
    m_Recovery = InrLimit(sum * m_pOwner->GetMaxHp() / 100, LONG_MAX);
    return S_OK;
}

namespace {

bool InrHasEffectKind(const SCharSkill& skill, DWORD a, DWORD b) {
    for (const SDataEffect& e : skill.current.effects)
        if (e.kind == a || e.kind == b) return true;
    return false;
}

}  // namespace

bool GetActionDamageNumber(DWORD k, SBattleNumber* out) {
    CBattleCtrl& ctrl = g_BattleCtrl;
    CBattleChar* target = ctrl.GetTarget(k);
    if (!out || !target || (target->GetBattleFlags() & BATTLE_CHAR_NO_TARGET)) return false;
    const CBattleChar* actor = ctrl.GetHead();
    const SCharSkill* skill = actor ? actor->GetSelectedSkill() : nullptr;
    const LONG recovery = ctrl.GetTargetRecovery(k);
    *out = {recovery > 0 ? 3 : 0, recovery > 0 ? recovery : ctrl.GetTargetDamage(k), 0xFFFFFFFF};
    if (out->value <= 0) return false;
    if (out->kind == 3) return true;
    // Recovery has already returned, so only damage needs a skill with power. A skill also implies
    // an actor, which the next condition relies on.
    if (!skill || skill->current.attack <= 0) return false;
    if ((actor->GetBattleFlags() & BATTLE_CHAR_CHAIN_FOLLOW) && ctrl.GetChainCount() > 1) {
        // Rate 150 gives t = 0.5 and the colour 221/57/156. Green loses its single step only when
        // t reaches 1, because the product is cut to an integer.
        const float t = std::clamp((float(ctrl.GetChainRate()) - 100.0f) / 100.0f, 0.0f, 1.0f);
        const DWORD red = DWORD(255 - LONG(68.0f * t));
        const DWORD green = DWORD(57 - LONG(t));
        const DWORD blue = DWORD(57 + LONG(198.0f * t));
        *out = {2, out->value, 0xFF000000 | red << 16 | green << 8 | blue};
    }
    return true;
}

namespace {

HRESULT InrStartNumber(CTaskInfo* parent, DWORD slot, LONG kind, POINT at, LONG value, DWORD color) {
    const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
    return StartDamagePopup(parent, GetBattleSubTaskSlot(slot), priority.move, priority.draw, kind, at.x,
                            at.y, value, color);
}

// The chain total, and a number over each visited target that shows one in a free slot.
HRESULT InrShowActionNumbers(CTaskInfo* task, DWORD visited, bool anyHit) {
    CBattleCtrl& ctrl = g_BattleCtrl;
    const LONG total = ctrl.GetTotal();
    // A total already on display is given the new value; otherwise one is started only if an
    // unmarked target was visited and the total is above 0.
    if (CTaskInfo* chainTotal = GetBattleSubTask(BATTLE_SUBTASK_CHAIN_TOTAL)) {
        BATTLE_RETURN_IF_FAILED(SetDamageValue(chainTotal, total));
    } else if (total > 0 && anyHit) {
        BATTLE_RETURN_IF_FAILED(
            InrStartNumber(task, BATTLE_SUBTASK_CHAIN_TOTAL, 1, {0, 0}, total, 0xFFFFFFFF));
    }
    for (DWORD k = 0; k < visited; ++k) {
        SBattleNumber number{};
        const DWORD slot = BATTLE_SUBTASK_NUMBER_FIRST + k;
        // A slot still in use keeps its old number. A true answer also guarantees that target k
        // exists for the call below.
        if (GetBattleSubTask(slot) || !GetActionDamageNumber(k, &number)) continue;
        BATTLE_RETURN_IF_FAILED(InrStartNumber(task, slot, number.kind, ctrl.GetTarget(k)->GetScreenPoint(),
                                               number.value, number.color));
    }
    return S_OK;
}

}  // namespace

HRESULT ApplyActionDamage(CTaskInfo* task) {
    if (!task) return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    CBattleCtrl& ctrl = g_BattleCtrl;
    CBattleChar* actor = ctrl.GetHead();
    SCharSkill* skill = actor ? actor->GetSelectedSkill() : nullptr;
    // Target mode 0 visits entry 0 alone.
    const DWORD visited = ctrl.GetTargetMode() == 0 ? 1 : BATTLE_TARGETS;
    bool anyHit = false;  // a marked target is passed over
    for (DWORD i = 0; i < visited; ++i) {
        CBattleChar* target = ctrl.GetTarget(i);
        if (!target || (target->GetBattleFlags() & BATTLE_CHAR_NO_TARGET)) continue;
        anyHit = true;
        target->AddHp(-ctrl.GetTargetDamage(i));
        // Dropped before SetEquipModifiers further down, so this can't undo what the same skill
        // sets.
        if (skill && skill->current.attack > 0) target->DropDefenceModifier();
        target->AddHp(ctrl.GetTargetRecovery(i));
        target->ChargeActiveGauge(ctrl.GetTargetGaugeShift(i), false);
        // Checked after the gauge was shifted, since the shift decides whether it is still ready.
        if (!target->IsGaugeReady()) target->RemoveBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
        if (skill && (InrHasEffectKind(*skill, EFFECT_ATTACK_UP, EFFECT_ATTACK_DOWN) ||
                      InrHasEffectKind(*skill, EFFECT_DEFENCE_UP, EFFECT_DEFENCE_DOWN)))
            target->SetEquipModifiers(skill);
    }
    // A second pass, once every change is in. It also updates marked targets, and a failure here
    // returns before any display is refreshed, with the HP already changed.
    for (DWORD i = 0; i < visited; ++i) {
        CBattleChar* target = ctrl.GetTarget(i);
        if (!target) continue;
        const HRESULT hr = target->UpdateStats(true);
        if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.");
    }
    RefreshBattleStatus(GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL), true);
    UpdateBattleTimeLineStatus(GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), true);
    // The chain moves on before its panel is given the values and before the numbers read the
    // chain count and rate for their colour.
    if (actor && (actor->GetBattleFlags() & BATTLE_CHAR_CHAIN_FOLLOW)) ctrl.UpdateChain();
    if (CTaskInfo* chain = GetBattleSubTask(BATTLE_SUBTASK_CHAIN_DISPLAY))
        BATTLE_RETURN_IF_FAILED(SetChainValues(chain, true));
    // A selected skill is only read from a present actor, so actor isn't null here.
    if (skill)
        BATTLE_RETURN_IF_FAILED(StartBattleSkillEffect(
            task, GetBattleSubTaskSlot(BATTLE_SUBTASK_SKILL_EFFECT), actor->GetSide(), skill));
    return InrShowActionNumbers(task, visited, anyHit);
}

HRESULT ApplyActionDamageOnce(CTaskInfo* task) {
    if (g_BattleCtrl.IsFlag(BATTLE_CTRL_DAMAGE_APPLIED)) return S_OK;
    // Set before the work, so a call that fails isn't repeated: the next one answers S_OK at once.
    g_BattleCtrl.SetFlag(BATTLE_CTRL_DAMAGE_APPLIED, true);
    return ApplyActionDamage(task);
}
