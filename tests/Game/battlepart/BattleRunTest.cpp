// Whole battles of the sample's presets, run headless on the fake clock with scripted input.
#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleRunKit.h"

namespace {

using TestSupport::CBattleRunWorld;

TEST(BattleRunTest, ABattleSetsUpAndReachesItsFirstAction) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    ASSERT_TRUE(w.RunPressing([&] { return w.Logged("battle : set up") || !w.Running(); }, {INPUT_DECIDE}))
        << w.LogText();
    EXPECT_TRUE(w.Running());
    ASSERT_TRUE(w.RunUntil([&] { return w.Logged(" acts at tick") || !w.Running(); })) << w.LogText();
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(HasExitError());
}

}  // namespace

namespace {

TEST(BattleRunTest, DecideAloneWinsAgainstTheWolf) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    ASSERT_TRUE(w.RunPressing([&] { return !w.Running(); }, {INPUT_RIGHT, INPUT_DECIDE})) << w.LogText();
    EXPECT_EQ(w.param.GetResult(), BATTLE_END_VICTORY) << w.LogText();
    EXPECT_FALSE(HasExitError());
}

}  // namespace
