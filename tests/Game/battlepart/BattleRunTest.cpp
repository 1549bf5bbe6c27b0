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

// The wolf, down to its last HP once the battle has set up, falls to Akari's first strike (the
// menu's left skill): the result reaches the caller, with the banner, the closing line and the
// release. A party that enters without HP, or with nobody, has lost before any phase: the judge, not
// an idle task or an enemy acting on no one for ever.
TEST(BattleRunTest, ResultsReachTheCaller) {
    const struct {
        const char* what;
        bool weakWolf;
        bool partyDown;
        bool noParty;
        LONG limit;
        LONG result;
        const char* logged;
    } rows[] = {
        {"victory", true, false, false, -1, BATTLE_END_VICTORY, "says its closing line"},
        {"defeat", false, true, false, -1, BATTLE_END_DEFEAT, "battle : judged 1 (code 2)"},
        {"nobody in the party", false, false, true, -1, BATTLE_END_DEFEAT, "battle : judged 1 (code 2)"},
        {"time up", false, false, false, 40, BATTLE_END_NONE, "battle : judged 2 (code 0)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBattleRunWorld w;
        if (row.noParty)
            w.Fill({.party = {}, .timeLimit = row.limit});
        else
            w.Fill({.timeLimit = row.limit});
        if (row.partyDown)
            for (DWORD i = 0; i < 3; ++i) w.param.GetMember(0, i)->SetHp(0);
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.RunPressing([&] { return w.Logged("battle : set up") || !w.Running(); }, {INPUT_DECIDE}));
        if (row.weakWolf) CBattleRunWorld::Fighter(1, 0)->SetHp(1);
        ASSERT_TRUE(w.RunPressing([&] { return !w.Running(); }, {INPUT_LEFT, INPUT_DECIDE})) << w.LogText();
        EXPECT_EQ(w.param.GetResult(), row.result);
        EXPECT_TRUE(w.Logged(row.logged)) << w.LogText();
        EXPECT_TRUE(AreBattleSubTasksReleased());
        EXPECT_FALSE(HasExitError());
    }
}

}  // namespace
