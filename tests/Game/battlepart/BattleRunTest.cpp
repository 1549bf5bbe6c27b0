// Whole battles of the sample's presets, run headless on the fake clock with scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SndObject.h"

#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/BattleRunKit.h"

namespace {

using TestSupport::CBattleRunWorld;

// Whole battles step 30 frames a second: every wait is the game's own time, and half the frames
// halve what a sanitizer's run pays for drawing them.
constexpr DWORD kWholeBattleMs = 33;

TEST(BattleRunTest, ABattleSetsUpAndReachesItsFirstAction) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    ASSERT_TRUE(w.RunPressing([&] { return w.Logged("battle : set up") || !w.Running(); }, {INPUT_DECIDE}))
        << w.LogText();
    EXPECT_TRUE(w.Running());
    // The opening banner lies over the skill name's place: no one acts before it has gone.
    bool bannerSeen = false, actedUnderBanner = false;
    ASSERT_TRUE(w.RunUntil([&] {
        const bool banner = GetBattleSubTask(BATTLE_SUBTASK_DRAW_MODE) != nullptr;
        bannerSeen = bannerSeen || banner;
        const bool acted = w.Logged(" acts at tick");
        actedUnderBanner = actedUnderBanner || (acted && banner);
        return acted || !w.Running();
    })) << w.LogText();
    EXPECT_TRUE(w.Running());
    EXPECT_TRUE(bannerSeen) << "the banner still played once the battle had set up";
    EXPECT_FALSE(actedUnderBanner);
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
        ASSERT_TRUE(w.RunPressing([&] { return !w.Running(); }, {INPUT_LEFT, INPUT_DECIDE}, kWholeBattleMs))
            << w.LogText();
        EXPECT_EQ(w.param.GetResult(), row.result);
        EXPECT_TRUE(w.Logged(row.logged)) << w.LogText();
        EXPECT_TRUE(AreBattleSubTasksReleased());
        EXPECT_FALSE(HasExitError());
    }
}

}  // namespace

namespace {

// Akari's first strike fells the weakened wolf. A victory enters its best values into the ranking
// table its index names (none for -1) behind the result banner and panel. A training battle, which
// heals everyone after each action and so ends by its time here, shows neither, says no closing
// line and records nothing. Every battle shows the skill's name at the cast, plays on its field and
// lets the field go with it.
TEST(BattleRunTest, AVictoryEndsThroughTheBannerAndTheRankingUnlessItIsATraining) {
    const struct {
        const char* what;
        LONG mode;
        LONG limit;
        LONG ranking;
        LONG result;
        bool banner;
    } rows[] = {
        {"no ranking", 0, -1, -1, BATTLE_END_VICTORY, true},
        {"ranking 3", 0, -1, 3, BATTLE_END_VICTORY, true},
        {"training", 1, 40, 3, BATTLE_END_NONE, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBattleRunWorld w;
        w.Fill({.mode = row.mode, .timeLimit = row.limit});
        w.param.SetRankingIndex(row.ranking);
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.RunPressing([&] { return w.Logged("battle : set up") || !w.Running(); }, {INPUT_DECIDE}));
        EXPECT_NE(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND), nullptr);
        EXPECT_TRUE(g_BattleBG.GetCurrentScene()->IsLoaded());
        CBattleRunWorld::Fighter(1, 0)->SetHp(1);
        bool named = false, panel = false;
        INT best[3] = {};
        ASSERT_TRUE(w.RunPressing(
            [&] {
                named |= GetBattleSubTask(BATTLE_SUBTASK_SKILL_NAME) != nullptr;
                panel |= GetBattleSubTask(BATTLE_SUBTASK_RESULT) != nullptr;
                // The best values as the banner enters them: the finishing blow counts.
                if (!w.Logged("battle : result banner")) {
                    best[0] = g_BattleCtrl.GetBestDamageTotal();
                    best[1] = g_BattleCtrl.GetBestChainCount();
                    best[2] = g_BattleCtrl.GetBestChainRate();
                }
                return !w.Running();
            },
            {INPUT_LEFT, INPUT_DECIDE}, kWholeBattleMs))
            << w.LogText();
        EXPECT_EQ(w.param.GetResult(), row.result);
        EXPECT_TRUE(named);
        EXPECT_EQ(panel, row.banner);
        EXPECT_EQ(w.Logged("battle : result banner"), row.banner);
        EXPECT_EQ(w.Logged("battle : result banner 5"), row.banner);
        EXPECT_EQ(w.Logged("says its closing line"), row.banner);
        if (row.banner) {
            EXPECT_GT(best[0], 0);
        }
        for (DWORD table = 0; table < BATTLE_RANKING_TABLES; ++table) {
            INT score = -1, first = -1, second = -1;
            ASSERT_EQ(w.param.GetRankingEntry(table, 0, &score, &first, &second), S_OK);
            const bool entered = row.banner && static_cast<LONG>(table) == row.ranking;
            SCOPED_TRACE(table);
            EXPECT_EQ(score, entered ? best[0] : 0);
            EXPECT_EQ(first, entered ? best[1] : 0);
            EXPECT_EQ(second, entered ? best[2] : 0);
        }
        EXPECT_FALSE(g_BattleBG.GetScene(0)->IsLoaded()) << "the field goes with the battle";
        EXPECT_FALSE(HasExitError()) << w.LogText();
    }
}

}  // namespace

namespace {

// The set-up checks the block (a block reset without a mode, or without a field, stops with its
// report) and chooses the music: BGM -1 stops every BGM and leaves 4 in the block; a fighter's own
// battle music wins over the block's, in a training too.
TEST(BattleRunTest, TheSetUpChecksTheBlockAndChoosesTheMusic) {
    const struct {
        const char* what;
        LONG mode;
        LONG bgm;
        WORD ownMusic;
        bool noMode, noField;
        const char* report;  // null: the battle sets up
        LONG bgmAfter;
        LONG played;  // 0: every BGM stops
    } rows[] = {
        {"no mode", 0, 3, 0, true, false, "Mode Is [-1].", 0, 0},
        {"no field", 0, 3, 0, false, true, "Field Name is None.", 3, 0},
        {"bgm -1", 0, -1, 0, false, false, nullptr, 4, 0},
        {"own music", 0, 3, 7, false, false, nullptr, 7, 7},
        {"own music in a training", 1, 3, 7, false, false, nullptr, 7, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CBattleRunWorld w;
        w.Fill({.mode = row.mode, .field = row.noField ? -1 : 0, .bgm = row.bgm});
        if (row.ownMusic) {
            CCharData* member = w.param.GetMember(0, 1);
            member->SetPresetValues(member->GetPresetValueA(), row.ownMusic);
        }
        if (row.noMode) w.param.Reset();
        ASSERT_EQ(w.Start(), S_OK);
        const std::string report = row.report ? std::string(" - ") + row.report : "battle : set up";
        ASSERT_TRUE(w.RunPressing([&] { return w.Logged(report) || w.Logged("ParamError"); }, {INPUT_DECIDE}))
            << w.LogText();
        EXPECT_TRUE(w.Logged(report)) << w.LogText();
        EXPECT_EQ(HasExitError(), row.report != nullptr);
        if (row.report) continue;
        EXPECT_EQ(w.param.GetBgm(), row.bgmAfter);
        bool played = false;
        for (const SSoundRequest& r : w.sound.Of(AdvSound::SND_BANK_BGM))
            played |= row.played ? r.op == SOUND_OP_PLAY && r.number == row.played
                                 : r.op == SOUND_OP_STOP && r.number == 0;
        EXPECT_TRUE(played);
    }
}

}  // namespace

namespace {

// Each channel's mean over the box [left, right) x [top, bottom) of an 800-wide screen.
DWORD BoxMean(const std::vector<DWORD>& screen, int left, int top, int right, int bottom) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        DWORD sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                sum += screen.at(static_cast<size_t>(y) * 800 + x) >> shift & 0xFF;
        out |= sum / static_cast<DWORD>((right - left) * (bottom - top)) << shift;
    }
    return out;
}

// While the battle waits on the player's command, a lost device takes the field's video textures
// with it; after the reset the field shows as it did.
TEST(BattleRunTest, TheFieldComesBackAfterALostDevice) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    ASSERT_TRUE(w.RunPressing([&] { return w.Logged("battle : command menu for") || !w.Running(); }, {INPUT_DECIDE}))
        << w.LogText();
    // The camera comes to the actor and the menu opens.
    for (int i = 0; i < 120; ++i) w.ui.Frame(16);
    const std::vector<DWORD> before = w.ui.Screen();
    ASSERT_EQ(Platform::GfxLoseDevice(g_Graphics.m_pDevice, 1), S_OK);
    ASSERT_TRUE(w.ui.FrameUntil([] { return !(g_Graphics.GetStateFlags() & GRAPHICS_LOST); }, 20));
    for (int i = 0; i < 3; ++i) w.ui.Frame(16);
    const std::vector<DWORD> after = w.ui.Screen();
    // The floor of the field below the upper panels, left of the menu.
    const DWORD was = BoxMean(before, 300, 220, 560, 440), is = BoxMean(after, 300, 220, 560, 440);
    for (int shift = 0; shift <= 16; shift += 8)
        EXPECT_NEAR(static_cast<int>(was >> shift & 0xFF), static_cast<int>(is >> shift & 0xFF), 12)
            << std::hex << was << " became " << is;
    EXPECT_NE(was & 0xFFFFFF, 0u) << "the field shows before the loss";
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

}  // namespace

namespace {

// The script's end-battle command: once the script returns the view goes black and the battle
// releases with neither side's victory, rather than leaving its caller polling for ever.
TEST(BattleRunTest, TheScriptsEndBattleCommandReleasesTheBattleWithNeitherResult) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    // The opening script waits on its first text.
    ASSERT_TRUE(w.RunUntil([] { return CBattleRunWorld::Fighter(1, 0)->GetDefine() != nullptr; }));
    g_BattleCtrl.SetFlag(BATTLE_CTRL_END_REQUESTED, true);
    ASSERT_TRUE(w.RunPressing([&] { return !w.Running(); }, {INPUT_DECIDE})) << w.LogText();
    EXPECT_EQ(w.param.GetResult(), BATTLE_END_NONE);
    EXPECT_TRUE(w.Logged("battle : ended by its script"));
    EXPECT_FALSE(w.Logged("battle : set up"));
    EXPECT_TRUE(AreBattleSubTasksReleased());
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

}  // namespace

namespace {

// The lines of the log that hold the fragment, in order.
std::vector<std::string> LinesWith(const CBattleRunWorld& w, const std::string& fragment) {
    std::vector<std::string> out;
    for (const auto& line : w.ui.log.Lines())
        if (line.text.find(fragment) != std::string::npos) out.push_back(line.text);
    return out;
}

// The wolf, a computer fighter, acts without the command menu; when it cuts in before a party
// member's skill it acts first, and the member then resumes and its skill hits.
TEST(BattleRunTest, TheEnemyCutsInWithoutAMenuAndThePartyMemberResumesToTheHit) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    std::string resumed;
    ASSERT_TRUE(w.RunPressing(
        [&] {
            const std::vector<std::string> lines = LinesWith(w, " resumes");
            if (resumed.empty() && !lines.empty()) {
                const std::string& line = lines.front();
                const size_t at = line.find("battle : ") + 9;
                resumed = line.substr(at, line.find(" resumes") - at);
            }
            return (!resumed.empty() && w.Logged("battle : " + resumed + " hits with")) || !w.Running();
        },
        {INPUT_LEFT, INPUT_DECIDE}))
        << w.LogText();
    ASSERT_FALSE(resumed.empty()) << w.LogText();
    EXPECT_TRUE(w.Logged("battle : 影狼 interrupts " + resumed));
    EXPECT_TRUE(LinesWith(w, "command menu for 影狼").empty());
    EXPECT_FALSE(LinesWith(w, "battle : 影狼 uses").empty());
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

}  // namespace

namespace {

// The command menu's result 6 (the end of the battle from its system commands) goes to the judge.
TEST(BattleRunTest, TheMenusEndOfTheBattleGoesToTheJudge) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    ASSERT_TRUE(w.RunPressing([&] { return GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU) != nullptr || !w.Running(); },
                              {INPUT_DECIDE}))
        << w.LogText();
    CWork_Battle* work = nullptr;
    ASSERT_EQ(GetTaskWorkAs(w.battle, &work), S_OK);
    // The menu closes with its result as its system command would leave it.
    RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU));
    work->m_MenuResult = 6;
    ASSERT_TRUE(w.RunUntil([&] { return !w.Running(); })) << w.LogText();
    EXPECT_TRUE(w.Logged("battle : menu result 6"));
    EXPECT_TRUE(w.Logged("battle : judged 2 (code 0)"));
    EXPECT_EQ(w.param.GetResult(), BATTLE_END_NONE);
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

}  // namespace
