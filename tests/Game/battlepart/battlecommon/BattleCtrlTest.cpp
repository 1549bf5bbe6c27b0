#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(BattleCtrlTest, BadIndexesAreReportedAndAnEmptySlotIsNotPresent) {
    TestSupport::LogCapture log;
    CBattleCtrl ctrl;
    ResetExitErrorReport();
    EXPECT_EQ(ctrl.GetCharacter(2, 0), nullptr);
    EXPECT_EQ(ctrl.GetCharacterSlot(0, 3), nullptr);
    EXPECT_EQ(ctrl.CountCharacters(2), 0);
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(log.HasRecord("Invalid Argument."));
    ResetExitErrorReport();

    CBattleChar* slot = ctrl.GetCharacterSlot(1, 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(ctrl.FindCharacterIndex(slot), 5);
    EXPECT_EQ(ctrl.GetCharacter(1, 2), nullptr);  // no definition
    EXPECT_EQ(ctrl.CountCharacters(1), 0);
    CBattleChar stranger;
    EXPECT_EQ(ctrl.FindCharacterIndex(&stranger), -1);
    EXPECT_EQ(GetBattleCharacterIndex(g_BattleCtrl.GetCharacterSlot(1, 1)), 4);
    EXPECT_EQ(GetBattleCharacterIndex(slot), -1);  // another control's
    EXPECT_FALSE(HasExitError());
}

TEST(BattleCtrlTest, TheHeadAloneCarriesTheTurnFlagAndMarkedTargetsAreCounted) {
    CBattleCtrl ctrl;
    CBattleChar* a = ctrl.GetCharacterSlot(0, 0);
    CBattleChar* b = ctrl.GetCharacterSlot(1, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(ctrl.SetTurnOrNone(a), S_OK);
    EXPECT_TRUE(a->GetBattleFlags() & BATTLE_CHAR_ACTING);
    ctrl.SetTurnOrNone(b);
    EXPECT_EQ(ctrl.GetHead(), b);
    EXPECT_FALSE(a->GetBattleFlags() & BATTLE_CHAR_ACTING);
    EXPECT_TRUE(b->GetBattleFlags() & BATTLE_CHAR_ACTING);

    ctrl.SetTarget(0, a);
    ctrl.SetTarget(2, b);
    ctrl.SetTarget(3, a);  // beyond the list: ignored
    b->SetBattleFlags(b->GetBattleFlags() | BATTLE_CHAR_NO_TARGET);
    EXPECT_EQ(ctrl.CountTargets(), 2u);
    EXPECT_EQ(ctrl.CountMarkedTargets(), 1u);
    EXPECT_EQ(ctrl.GetTarget(3), nullptr);

    ctrl.ResetAll();
    EXPECT_EQ(ctrl.GetHead(), nullptr);
    EXPECT_EQ(ctrl.CountTargets(), 0u);
    EXPECT_EQ(ctrl.GetChainRate(), 100);
    EXPECT_EQ(b->GetBattleFlags(), 0u);
}

using TestSupport::CBattleFighters;

TEST(BattleCtrlTest, TimeAdvancesInWholeTicksOf35MsAndTheRestSmoothsTheLivingGauges) {
    CBattleFighters f;
    CBattleChar* living = f.Put(0, 0, 0);
    CBattleChar* dead = f.Put(0, 1, 0);
    ASSERT_TRUE(living && dead);
    dead->SetHp(0);
    for (CBattleChar* c : {living, dead}) c->SetGaugeRemaining(10);

    const struct {
        LONG elapsed;
        LONG ticks;
        LONG remainder;
    } rows[] = {{70, 2, 0}, {34, 0, 34}, {1, 1, 0}, {17, 0, 17}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_EQ(f.ctrl.AdvanceTime(row.elapsed), row.ticks);
        EXPECT_EQ(f.ctrl.GetTimeRemainder(), row.remainder);
    }
    // 17 of 35 ms: the living gauge shows 17/35 of a tick less of its 10 remaining.
    EXPECT_NEAR(living->GetGaugeRemainingRatio(nullptr, nullptr), (10.0f - 17.0f / 35.0f) / 10.0f, 1e-6);
    EXPECT_FLOAT_EQ(dead->GetGaugeRemainingRatio(nullptr, nullptr), 1.0f);
}

TEST(BattleCtrlTest, TheTimeFlowEndsAtTheTickLimitOrWhenAFighterFalls) {
    CBattleFighters f;
    CBattleChar* hero = f.Put(0, 0, 0);
    CBattleChar* guest = f.Put(0, 1, 0, u"影");  // does not count as a fighter
    ASSERT_TRUE(hero && guest);
    f.ctrl.SetTickLimit(0);
    EXPECT_TRUE(f.ctrl.IsTimeFlowOver());
    f.ctrl.SetTickLimit(DWORD(-1));
    EXPECT_FALSE(f.ctrl.IsTimeFlowOver());
    guest->SetHp(0);
    EXPECT_FALSE(f.ctrl.IsTimeFlowOver());
    hero->SetHp(0);
    EXPECT_TRUE(f.ctrl.IsTimeFlowOver());
}

TEST(BattleCtrlTest, TotalsStopAt999999AndAnInterruptionKeepsItsOwn) {
    CBattleCtrl ctrl;
    ctrl.AddToTotal(600000);
    ctrl.AddToTotal(600000);
    EXPECT_EQ(ctrl.GetTotal(), 999999);
    ctrl.AddToTotal(-2000000);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.AddToTotal(700);

    CBattleChar interrupted;
    ctrl.SetInterruptedActor(&interrupted);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.AddToTotal(30);
    ctrl.RecordStatistics();
    ctrl.ResetTotals(true);  // the interruption's total alone
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.SetInterruptedActor(nullptr);
    EXPECT_EQ(ctrl.GetTotal(), 700);
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 30);
    ctrl.RecordStatistics();
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 700);
    ctrl.ResetTotals(false);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 700);
}

TEST(BattleCtrlTest, AnchorsLabelsAndThePlayerComeBackToTheirDefaults) {
    CBattleCtrl ctrl;
    EXPECT_EQ(ctrl.GetEsoPlayer(), nullptr);
    ASSERT_EQ(ctrl.BattleStart(), S_OK);
    ASSERT_NE(ctrl.GetEsoPlayer(), nullptr);
    EXPECT_FLOAT_EQ(EsoCamera()->m_LookOffset.y, 40.0f);

    ctrl.SetAnchor(1, 0, 300);  // only a point inside the screen
    ctrl.SetAnchor(2, 500, 200);
    EXPECT_EQ(ctrl.GetAnchor(1).x, 175);
    EXPECT_EQ(ctrl.GetAnchor(2).x, 500);
    const std::u16string longLabel(300, u'鎖');
    ctrl.SetHitLabels(longLabel.c_str(), u"ActiveSkillHit");
    ctrl.SetHitLabels(nullptr, nullptr);  // keeps both
    EXPECT_EQ(std::u16string(ctrl.GetHitLabel(0)).size(), 254u);
    EXPECT_EQ(std::u16string(ctrl.GetHitLabel(1)), u"ActiveSkillHit");
    ctrl.SetFlags(0x70000 | BATTLE_CTRL_END_REQUESTED);
    ctrl.ClearResultFlags();
    EXPECT_EQ(ctrl.GetFlags(), BATTLE_CTRL_END_REQUESTED);

    ctrl.ResetAll();
    EXPECT_EQ(ctrl.GetEsoPlayer(), nullptr);
    EXPECT_EQ(ctrl.GetAnchor(2).x, 625);
    EXPECT_EQ(ctrl.GetAnchor(2).y, 380);
    EXPECT_EQ(ctrl.GetHitLabel(0)[0], 0);
    EXPECT_EQ(ctrl.GetFlags(), 0u);
}

TEST(BattleCtrlTest, TheBattlesReleaseResetsTheControl) {
    CBattleFighters f;
    ASSERT_NE(f.Put(1, 0, 1), nullptr);
    f.ctrl.SetFlags(BATTLE_CTRL_END_REQUESTED);
    CWork_Battle work;
    work.Clear();
    EXPECT_EQ(f.ctrl.CountCharacters(1), 0);
    EXPECT_EQ(f.ctrl.GetFlags(), 0u);
}

}  // namespace
