/*
 * Checks a hit in two stages: working out its damage, recovery and gauge shift, then applying
 * these prepared results to the targets and the numbers on screen. The first fixture puts one
 * attacker against one guarding target and reads the calculation directly or through the battle
 * controller. The second adds another target and a battle task, because applying a hit creates or
 * updates sub-tasks that draw the numbers, the chain total and the effect plates. Preparing leaves
 * the targets unchanged, and prepared results stay in the controller, so they can be applied again
 * without a new calculation.
 */
#include "Game/battlepart/battlecommon/DamageCtrl.h"

#include <gtest/gtest.h>

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battleSubTask/BattleDrawChain.h"
#include "Game/battlepart/battleSubTask/BattleDrawSkillEffect.h"
#include "Game/battlepart/battleSubTask/DrawDamage.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::SFighterSkill;

// Guard values are stored as WORD, so -20 is kept as its bit pattern 65516 and reads as -20 again
// once it is taken as a SHORT.
constexpr WORD kNegative20 = WORD(-20);

// 灯 attacks the wolf. Her chosen row is 0; the wolf stands on the row that gives the target rate
// (row 0: 100, row 1: 50 with a skill that reaches one row on, row 2: 0) and guards with a skill
// whose first value is the guard against an attacker on row 0.
class DamageCtrlTest : public ::testing::Test {
protected:
    // A constructor cannot use the ASSERT macros, which return from the function on failure.
    // EXPECT goes on after a failure, so the hero is tested again before use.
    DamageCtrlTest() {
        hero = f.Put(0, 0, 0, u"灯_序章");
        wolf = f.Put(1, 0, 0, u"影狼_戦闘");
        EXPECT_TRUE(hero && wolf);
        if (hero) hero->SetTargetSideRow(1, 0);
    }
    // The exit error report is reached through free functions and not through the fixture, so it
    // is cleared here to keep one test's errors from showing in the next.
    ~DamageCtrlTest() override { ResetExitErrorReport(); }

    // Gives the hero the skill without selecting it; the tests hand the returned pointer straight
    // to the calculation.
    SCharSkill* Attack(LONG power, std::array<SDataEffect, 2> effects = {}) {
        SFighterSkill desc;
        desc.power = power;
        desc.targetFlags = SKILL_TARGET_ON;
        desc.effects = effects;
        return f.Give(hero, desc);
    }
    // The guard is read from the skill the wolf has selected, so the new skill must be selected
    // and not just given. The other two guard values stay 0 because the hero attacks from row 0.
    void Guard(SHORT guard) {
        SFighterSkill desc;
        desc.targetKind = SKILL_TARGET_SELF;
        desc.guard = {WORD(guard), 0, 0};
        wolf->SetSelectedSkill(f.Give(wolf, desc));
    }

    TestSupport::CBattleFighters f;
    CBattleChar* hero = nullptr;
    CBattleChar* wolf = nullptr;
};

TEST_F(DamageCtrlTest, DamageAsOneTable) {
    // The power is first scaled by the target rate, the guard percentage of that is taken off, and
    // the chain rate and the mark scale the rest. In the first row 1000 at 50 % is 500, less 30 %
    // (150) leaves 350, and 120 % of that is 420; a marked attacker makes it 630, half as much
    // again. The reduction stays between 0 and the attack, so a guard of 150 % takes the whole
    // 1000 and one of -20 % adds nothing.
    const struct {
        const char* what;
        LONG power;
        LONG wolfRow;
        SHORT guard;
        LONG rate;
        bool marked;
        LONG attack, guardStored, reduction, damage;
    } rows[] = {
        {"the rules' example", 1000, 1, 30, 120, false, 500, 30, 150, 420},
        {"a marked attacker", 1000, 1, 30, 120, true, 500, 30, 150, 630},
        {"out of reach", 1000, 2, 30, 100, false, 0, 30, 0, 0},
        {"a guard above 100 %", 1000, 0, 150, 100, false, 1000, 150, 1000, 0},
        {"a negative guard", 1000, 0, SHORT(kNegative20), 100, false, 1000, -20, 0, 1000},
        {"a huge power", 2000000000, 0, 50, 100, false, 999999, 50, 1000000000, 999999},
        {"chain 105 %", 1000, 0, 0, 105, false, 1000, 0, 0, 1050},
        {"chain 115 %", 1000, 0, 0, 115, false, 1000, 0, 0, 1150},
        {"chain 130 %", 1000, 0, 0, 130, false, 1000, 0, 0, 1300},
        // Single-precision products: 804 and 455 in double precision.
        {"115 % of 700", 700, 0, 0, 115, false, 700, 0, 0, 805},
        {"130 % of 350", 350, 0, 0, 130, false, 350, 0, 0, 454},
        // The products beyond 32 bits are limited, not wrapped.
        {"a float product above 2^31", 2000000000, 0, 0, 9999, false, 999999, 0, 0, 999999},
        {"a marked damage above 14316557", 20000000, 0, 0, 100, true, 999999, 0, 0, 999999},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        wolf->SetArea(row.wolfRow);
        Guard(row.guard);
        // This sets the whole flag word, so the mark of an earlier row does not carry over. On the
        // attacker the mark raises the damage; on a target it keeps the hit away.
        hero->SetBattleFlags(row.marked ? BATTLE_CHAR_NO_TARGET : 0);
        CDamageCtrl d;
        d.Init(wolf);
        d.SetRate(row.rate);
        ASSERT_EQ(d.Calculate(hero, Attack(row.power)), S_OK);
        EXPECT_EQ(d.GetRate(), row.rate);
        EXPECT_EQ(d.GetAttack(), row.attack);
        EXPECT_EQ(d.GetGuard(), row.guardStored);
        EXPECT_EQ(d.GetReduction(), row.reduction);
        EXPECT_EQ(d.GetDamage(), row.damage);
    }
}

TEST_F(DamageCtrlTest, RecoveryAndGaugeShiftApplyEvenOutOfReach) {
    wolf->SetArea(2);
    CDamageCtrl d;
    d.Init(wolf);
    // The percentages are added before the share is taken, which matters for rounding: of 99 HP,
    // 25 % gives 24, but 10 % and 15 % cut off separately would give 9 + 14 = 23.
    const std::array<SDataEffect, 2> heal{{{EFFECT_HP_RECOVERY, 10}, {EFFECT_HP_RECOVERY, 15}}};
    ASSERT_EQ(d.Calculate(hero, Attack(1000, heal)), S_OK);
    EXPECT_EQ(d.GetDamage(), 0);
    EXPECT_EQ(d.GetRecovery(), wolf->GetMaxHp() * 25 / 100);  // both percentages, then the share
    const std::array<SDataEffect, 2> gauge{{{EFFECT_GAUGE_UP, 30}, {EFFECT_GAUGE_DOWN, 45}}};
    // The same object calculates again, so the recovery of 0 below shows that results of the
    // previous skill are not kept. The shift is signed: 30 - 45 = -15.
    d.Calculate(hero, Attack(1000, gauge));
    EXPECT_EQ(d.GetGaugeShift(), -15);
    EXPECT_EQ(d.GetRecovery(), 0);
}

TEST_F(DamageCtrlTest, MissingPartsAreRefused) {
    TestSupport::LogCapture log;
    CDamageCtrl d;
    // Calculating before Init gives E_PENDING, a different code from the E_INVALIDARG of a null
    // attacker or skill.
    EXPECT_EQ(d.Calculate(hero, Attack(10)), E_PENDING);  // no owner
    d.Init(wolf);
    EXPECT_EQ(d.Calculate(nullptr, Attack(10)), E_INVALIDARG);
    EXPECT_EQ(d.CalcDamage(hero, nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.HasRecord("Invalid Argument."));
    EXPECT_TRUE(log.HasRecord("Error."));
}

TEST_F(DamageCtrlTest, ASide1AttackerHitsAtFullRateWhateverTheChain) {
    SFighterSkill desc;
    desc.power = 1000;
    desc.chainBonus = 30;
    hero->SetSelectedSkill(f.Give(hero, desc));
    wolf->SetSelectedSkill(f.Give(wolf, desc));
    wolf->SetTargetSideRow(0, 0);
    f.ctrl.SetTurn(hero);
    f.ctrl.UpdateChain();  // rate 130
    f.ctrl.SetTarget(0, wolf);
    ASSERT_EQ(f.ctrl.PrepareDamage(), S_OK);
    EXPECT_EQ(f.ctrl.GetTargetDamage(0), 1300);

    // The chain rate of 130 is still in force when the turn passes to the wolf. The same power of
    // 1000 gave 1300 from side 0 but gives 1000 from side 1.
    f.ctrl.SetTurn(wolf);
    f.ctrl.SetTarget(0, nullptr);
    f.ctrl.SetTarget(2, hero);
    ASSERT_EQ(f.ctrl.PrepareDamage(), S_OK);
    EXPECT_EQ(f.ctrl.GetTargetDamage(0), 0);  // cleared: no target there
    EXPECT_EQ(f.ctrl.GetTargetDamage(2), 1000);
}

// The hit lands under a task standing for the battle: the prepared results reach the targets and
// the battle's numbers show them.
class ApplyActionDamageTest : public DamageCtrlTest {
protected:
    ApplyActionDamageTest() {
        ren = f.Put(1, 1, 0, u"蓮_序章");
        EXPECT_NE(ren, nullptr);
    }
    // The number in the battle's sub-task, or null.
    static CWork_DrawDamage* Number(DWORD slot) {
        CWork_DrawDamage* work = nullptr;
        CTaskInfo* task = GetBattleSubTask(slot);
        // The task is tested first, so that an empty slot gives null without its work being looked
        // up.
        return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
    }
    // Selects the skill, sets the turn and both targets, and calculates. Nothing reaches the
    // targets until ApplyActionDamage runs, so a test can still change HP, gauge or flags in
    // between.
    void Prepare(const SFighterSkill& desc) {
        hero->SetSelectedSkill(f.Give(hero, desc));
        f.ctrl.SetTurn(hero);
        f.ctrl.SetTarget(0, wolf);
        f.ctrl.SetTarget(1, ren);
        EXPECT_EQ(f.ctrl.PrepareDamage(), S_OK);
    }
    CBattleChar* ren = nullptr;
    // Must stay declared before the task below: members are initialized in declaration order, and
    // the task is made by this object.
    TestSupport::CTaskWorld w;
    CTaskInfo* task = w.Make("battle");
};

TEST_F(ApplyActionDamageTest, TheResultsReachTheTargetsAndAMarkedTargetIsSpared) {
    SFighterSkill desc;
    desc.power = 30;
    desc.effects = {{{EFFECT_GAUGE_UP, 40}, {EFFECT_NONE, 0}}};
    Prepare(desc);
    // The mark is set after the results were prepared and still spares the target, so it is looked
    // at when the hit is applied.
    ren->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    // The gauge counts down what remains, so raising it by 40 takes 100 to 60. As something still
    // remains, the flag set below is taken off again.
    wolf->SetGaugeRemaining(100);
    wolf->AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
    const LONG wolfHp = wolf->GetHp();
    const LONG renHp = ren->GetHp();
    ASSERT_EQ(ApplyActionDamage(task), S_OK);
    EXPECT_EQ(wolf->GetHp(), wolfHp - 30);
    EXPECT_EQ(ren->GetHp(), renHp);
    LONG remaining = 0;
    wolf->GetGaugeRemainingRatio(&remaining, nullptr);
    EXPECT_EQ(remaining, 60);
    EXPECT_FALSE(wolf->GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL);  // not ready

    SBattleNumber number{};
    EXPECT_TRUE(GetActionDamageNumber(0, &number));
    EXPECT_EQ(number.kind, 0);
    EXPECT_EQ(number.value, 30);
    EXPECT_EQ(number.color, 0xFFFFFFFFu);
    EXPECT_FALSE(GetActionDamageNumber(1, &number));  // marked
    EXPECT_FALSE(GetActionDamageNumber(2, &number));  // empty
    // The skill's gauge effect is shown on a plate, for the wolf alone.
    CWork_BattleDrawSkillEffect* effect = nullptr;
    ASSERT_EQ(GetTaskWorkAs(GetBattleSubTask(BATTLE_SUBTASK_SKILL_EFFECT), &effect), S_OK);
    EXPECT_EQ(effect->m_PlateCount, 1);
    EXPECT_EQ(effect->m_pTargets[0], wolf);
    EXPECT_EQ(effect->m_pTargets[1], nullptr);

    // The results prepared above are applied a second time. The second target is no longer marked,
    // so only the target mode can keep its HP unchanged.
    f.ctrl.SetTargetMode(0);  // one target at a time: only the first
    ren->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET);
    ApplyActionDamage(task);
    EXPECT_EQ(ren->GetHp(), renHp);
    EXPECT_EQ(ApplyActionDamage(nullptr), E_INVALIDARG);
}

TEST_F(ApplyActionDamageTest, ARecoveryNumberReplacesTheDamageNumber) {
    // With 1 HP and a power of 1 the damage uses up all HP, yet the recovery of the same hit still
    // counts.
    wolf->SetHp(1);
    SFighterSkill desc;
    desc.power = 1;
    desc.effects = {{{EFFECT_HP_RECOVERY, 50}, {EFFECT_NONE, 0}}};
    Prepare(desc);
    ApplyActionDamage(task);
    EXPECT_EQ(wolf->GetHp(), wolf->GetMaxHp() * 50 / 100);  // 1 - 1 + half
    SBattleNumber number{};
    ASSERT_TRUE(GetActionDamageNumber(0, &number));
    EXPECT_EQ(number.kind, 3);
    EXPECT_EQ(number.value, wolf->GetMaxHp() * 50 / 100);
    const CWork_DrawDamage* shown = Number(BATTLE_SUBTASK_NUMBER_FIRST);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_Kind, 3);
    EXPECT_EQ(shown->m_Value, wolf->GetMaxHp() * 50 / 100);

    desc.effects = {};
    desc.power = 0;  // a skill without power shows no damage
    Prepare(desc);
    // The number is read from the prepared results, so no hit has to be applied first. With the
    // recovery effect removed as well, there is nothing to show.
    EXPECT_FALSE(GetActionDamageNumber(0, &number));
}

// The rows share one chain, so their order matters: the bonuses add up to rates of 100, 100, 150
// and 250. The tint's t is the rate above 100 divided by 100, giving 0.5 in the third row and 1.5,
// limited to 1, in the last. At 0.5 red lies midway between 255 and 187, which is 221.
TEST_F(ApplyActionDamageTest, AChainFollowUpAdvancesTheChainAndTintsItsNumbers) {
    const struct {
        WORD chainBonus;
        LONG count;
        LONG kind;
        DWORD color;
    } rows[] = {
        {0, 1, 0, 0xFFFFFFFF},     // the first of a chain stays white
        {0, 2, 2, 0xFFFF3939},     // t = 0: 255/57/57
        {50, 3, 2, 0xFFDD399C},    // t = 0.5: 221/57/156
        {100, 4, 2, 0xFFBB38FF},   // t limited to 1: 187/56/255
    };
    // With this flag on the attacker, ApplyActionDamage advances the chain itself, which is why
    // the loop never calls UpdateChain.
    hero->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
    ASSERT_EQ(CreateChainTask(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHAIN_DISPLAY)), S_OK);
    CWork_BattleDrawChain* panel = nullptr;
    ASSERT_EQ(GetTaskWorkAs(GetBattleSubTask(BATTLE_SUBTASK_CHAIN_DISPLAY), &panel), S_OK);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        SFighterSkill desc;
        desc.power = 10;
        desc.chainBonus = row.chainBonus;
        Prepare(desc);
        ASSERT_EQ(ApplyActionDamage(task), S_OK);
        EXPECT_EQ(f.ctrl.GetChainCount(), row.count);
        EXPECT_EQ(panel->m_LastCount, row.count);  // the panel counts up to the new chain
        EXPECT_TRUE(panel->IsFlashing());
        SBattleNumber number{};
        ASSERT_TRUE(GetActionDamageNumber(0, &number));
        EXPECT_EQ(number.kind, row.kind);
        EXPECT_EQ(number.color, row.color);
    }
}

TEST_F(ApplyActionDamageTest, TheHitShowsANumberOverEachHitTargetAndTheChainTotalOncePerAction) {
    SFighterSkill desc;
    desc.power = 30;
    Prepare(desc);
    ren->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    // The chain total is kept apart from the prepared damage, so the test adds to it by hand
    // before each action.
    f.ctrl.AddToTotal(30);
    ASSERT_EQ(ApplyActionDamageOnce(task), S_OK);
    EXPECT_TRUE(f.ctrl.IsFlag(BATTLE_CTRL_DAMAGE_APPLIED));
    const CWork_DrawDamage* number = Number(BATTLE_SUBTASK_NUMBER_FIRST);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->m_Kind, 0);
    EXPECT_EQ(number->m_Value, 30);
    EXPECT_EQ(number->m_Y, wolf->GetScreenPoint().y + DAMAGE_MENU_LIFT);
    EXPECT_EQ(number->m_Records[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_NUMBER_FIRST)->GetDrPrio(), 5032u);
    EXPECT_EQ(Number(BATTLE_SUBTASK_NUMBER_FIRST + 1), nullptr);  // marked: no number
    CWork_DrawDamage* total = Number(BATTLE_SUBTASK_CHAIN_TOTAL);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->m_Kind, 1);
    EXPECT_EQ(total->m_Value, 30);

    // A second note of the same action changes nothing.
    const LONG wolfHp = wolf->GetHp();
    ASSERT_EQ(ApplyActionDamageOnce(task), S_OK);
    EXPECT_EQ(wolf->GetHp(), wolfHp);

    // The next action: the number in use stays; the total counts on to the new total.
    f.ctrl.ClearResultFlags();
    f.ctrl.AddToTotal(30);
    ASSERT_EQ(ApplyActionDamageOnce(task), S_OK);
    EXPECT_EQ(wolf->GetHp(), wolfHp - 30);
    EXPECT_EQ(Number(BATTLE_SUBTASK_NUMBER_FIRST), number);
    EXPECT_EQ(number->m_Value, 30);
    // A full step runs the count to its end, 30 + 30 = 60. The pointer taken during the first
    // action is still the one in use, as the shown total is updated and not replaced.
    total->m_CountUp.Step(1.0f);
    EXPECT_EQ(total->m_CountUp.GetCurrent(), 60.0f);
    EXPECT_FALSE(HasExitError());
}

TEST_F(ApplyActionDamageTest, WithoutATotalOrAHitTargetNoTotalIsShownAndATintedNumberKeepsItsColour) {
    SFighterSkill desc;
    desc.power = 10;
    Prepare(desc);
    wolf->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    ren->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    f.ctrl.AddToTotal(10);
    ASSERT_EQ(ApplyActionDamage(task), S_OK);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_CHAIN_TOTAL), nullptr);  // every target marked

    wolf->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET);
    f.ctrl.ResetTotals(false);
    // The wolf is hit this time, so its number now occupies the first slot. That is why the last
    // part of the test turns to the other target.
    ASSERT_EQ(ApplyActionDamage(task), S_OK);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_CHAIN_TOTAL), nullptr);  // a total of 0

    // The second of a chain at rate 300 (t limited to 1) hits 蓮, whose number slot is free: kind 2
    // in 187/56/255.
    wolf->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    ren->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET);
    hero->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW);
    desc.chainBonus = 100;
    Prepare(desc);
    // Counts as the first hit of the chain, which would stay white. Applying the damage then
    // advances to the second, and the rate goes from 100 through 200 to 300.
    f.ctrl.UpdateChain();
    ASSERT_EQ(ApplyActionDamage(task), S_OK);
    const CWork_DrawDamage* number = Number(BATTLE_SUBTASK_NUMBER_FIRST + 1);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->m_Kind, 2);
    EXPECT_EQ(number->m_Records[0].color, 0xFFBB38FFu);
}

}  // namespace
