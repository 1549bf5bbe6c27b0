#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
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

}  // namespace
