// What an action's skill does to one target: HP damage, HP recovery and a shift of the action
// gauge, computed in single precision as the battle's rules are written (115 % of 1000 is 1150),
// and the application of the stored results when the actor's hit lands. The battle control owns
// one calculator and reuses it for each of the actor's three targets. Main thread only.
#pragma once

#include "Game/datachar/CharStats.h"

class CBattleChar;
struct SCharSkill;
class CTaskInfo;
struct SSrcLoc;

constexpr LONG BATTLE_DAMAGE_LIMIT = 999999;
constexpr LONG BATTLE_FULL_RATE = 100;

class CDamageCtrl {
public:
    CDamageCtrl() { Reset(); }

    // No owner, rate 100, every result 0.
    void Reset();
    // The target the results are for (or none), rate 100, every result 0.
    void Init(CBattleChar* target);
    // The percentage applied to the damage: 100 for a side-1 attacker, else the chain rate.
    void SetRate(LONG rate) { m_Rate = rate; }

    // The three steps below for the owner, keeping the rate. A missing attacker or skill:
    // E_INVALIDARG; no owner: E_PENDING. Failures are reported as fatal and answered.
    HRESULT Calculate(CBattleChar* attacker, const SCharSkill* skill);
    // The power that reaches the owner's row, and the gauge shift of the skill's effects.
    HRESULT CalcAttack(CBattleChar* attacker, const SCharSkill* skill);
    // The owner's guard against the attacker's row takes its share (at most all) of the attack;
    // the rest times the rate, half again for an attacker with the target mark. Computed from the
    // full attack in 64 bits; the stored attack and damage are kept to 0..999,999.
    HRESULT CalcDamage(CBattleChar* attacker, const SCharSkill* skill);
    // The percentages of the skill's HP-recovery effects, together, of the owner's maximum HP.
    HRESULT CalcRecovery(CBattleChar* attacker, const SCharSkill* skill);

    CBattleChar* GetOwner() const { return m_pOwner; }
    LONG GetRate() const { return m_Rate; }
    LONG GetAttack() const { return m_Attack; }
    LONG GetDamage() const { return m_Damage; }
    // As looked up: may be negative or above 100.
    LONG GetGuard() const { return m_Guard; }
    LONG GetReduction() const { return m_Reduction; }
    LONG GetGaugeShift() const { return m_GaugeShift; }
    LONG GetRecovery() const { return m_Recovery; }

    // 0 for effect type 0, 2 for type 2, 1 for any other.
    static LONG GetEffectClass(DWORD effectType) { return effectType == 0 || effectType == 2 ? LONG(effectType) : 1; }

private:
    HRESULT InrCheck(const SSrcLoc* location, CBattleChar* attacker, const SCharSkill* skill) const;

    CBattleChar* m_pOwner;
    LONG m_Rate;
    LONG m_Attack;
    LONG m_Damage;
    LONG m_Guard;
    LONG m_Reduction;
    LONG m_GaugeShift;
    LONG m_Recovery;
    SCharStats m_Effect;
    LONGLONG m_FullAttack;  // the attack before its limit, for the damage step
};

// A damage or recovery number of one target as the hit shows it.
struct SBattleNumber {
    LONG kind;    // 0 damage, 2 chained damage, 3 recovery
    LONG value;
    DWORD color;  // ARGB; 0xFFFFFFFF white
};
// The number target entry k (0..2) shows after the action's hit, or false when it shows none: an
// absent or marked target, a value of 0 or less, or damage of a skill without power. Recovery
// replaces damage; a chain follow-up's damage while the chain count is above 1 is kind 2, its
// colour running from 255/57/57 at chain rate 100 to 187/56/255 at 200 and above.
bool GetActionDamageNumber(DWORD k, SBattleNumber* out);

// Once per action, when the actor's hit lands: the stored results reach the visited targets
// (HP, stat modifiers, gauge), the status panel and the time line count to them, a chain follow-up
// advances the chain and a shown chain panel counts to it, and the battle task (the parent) gets
// the skill's effect display, the chain total and the numbers over the targets
// (GetActionDamageNumber) in the sub-tasks that are free.
// Without the task E_INVALIDARG; a failing stat update E_FAIL. Failures are reported as fatal.
HRESULT ApplyActionDamage(CTaskInfo* task);
// ApplyActionDamage unless the control's flag 0x10000 says the action's damage was applied; the
// flag is set (ClearResultFlags clears it for the next action).
HRESULT ApplyActionDamageOnce(CTaskInfo* task);
