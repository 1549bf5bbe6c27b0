/*
 * Runs the script commands that set scene, save header, global save and pad state, and checks the
 * resulting state together with the log. Nearly all of them are rows of one table: each row gives
 * a script, an optional preparation, an optional check and the message it must log. The rows share
 * one world and run in order, so some lean on what an earlier row left. A command that halts the
 * script has a test of its own, because it never reaches the end of its case.
 */
#include "Game/AdvPart/SceneStateCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "tests/support/AdventureKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// 200 characters that show where a cut falls.
std::string LongTitle() {
    // The character at index i is the digit i % 10, so the last digit of a shortened title tells
    // its length.
    std::string title;
    for (int i = 0; i < 200; ++i)
        title += static_cast<char>('0' + i % 10);
    return title;
}

// Gives access to the game's own save object, so what a test writes through it is what the script
// commands read.
CLocalSaveData& SaveData() {
    return *dynamic_cast<CLocalSaveData*>(GetLocalSaveData());
}

// Looks the variable up in recovery point 2 and returns its address, so a row can plant a value
// there that differs from the running script's. The lookup belongs after the cases have started,
// which is when the rows' preparations run.
DWORD* RecoveryVariable(const char16_t* name) {
    return SaveData().GetSet().GetBlock(2).GetVariables().FindValuePtr(name);
}

// The global save block and the save header outlive a test, so both are blanked before and after.
// A bit set by one test cannot then pass a check in another.
class SceneStateCommandsTest : public ::testing::Test {
protected:
    SceneStateCommandsTest() {
        g_GlobalSaveBlock = {};
        g_LocalSaveHeader = {};
    }
    ~SceneStateCommandsTest() override {
        g_GlobalSaveBlock = {};
        g_LocalSaveHeader = {};
    }

    CAdvWorld world;
};

// Each case runs through in the frame it starts; its check sees the state it left and the log
// line it must have written (none: "").
TEST_F(SceneStateCommandsTest, EachCommandSetsItsStateOrReportsItsBadParameter) {
    // One push more than the stack holds: the first ten fill it and only the eleventh must be
    // reported.
    const std::string elevenPushes = [] {
        std::string s;
        for (int i = 0; i < 11; ++i)
            s += "SceneTitlePush\n";
        return s;
    }();
    // One command case with what it needs and what it must leave.
    struct SRow {
        const char* name;
        std::string script;
        // Runs after the earlier rows and just before the jump. The row for recollection 60 uses
        // it to blank the global save, since the row for 59 has just set a bit there.
        std::function<void()> before;
        std::function<void(CAdvWorld&)> check;
        // A message that must be logged exactly once. An empty text demands instead that the count
        // of "error" lines does not change.
        std::string logged;
    };
    // Rows that expect 0 first set rv to 5, so a command that wrote nothing would be noticed.
    const auto rv = [](CAdvWorld& w) { return *w.Variable(u"rv"); };
    // The order matters. The row for pad motor 2 expects the strength set by the speed 10 row, and
    // the row for Availability 4 expects all four functions on (15), so it must come before the
    // one that switches saving off.
    const SRow rows[] = {
        {"CompletionFlag 33 sets bit 1",
         "CompletionFlag 33",
         {},
         [](CAdvWorld&) { EXPECT_EQ(g_GlobalSaveBlock.completionFlags, 2u); },
         ""},
        {"PadVibration speed 10",
         "PadVibration 1, 10, 500",
         {},
         [](CAdvWorld& w) {
             EXPECT_EQ(w.Work()->Scene().padVibration[0].GetStrength(1), 59577);
             EXPECT_EQ(w.Work()->Scene().padVibration[0].GetDuration(1), 500);
         },
         ""},
        {"PadVibration speed 0",
         "PadVibration 0, 0, 100",
         {},
         [](CAdvWorld& w) { EXPECT_EQ(w.Work()->Scene().padVibration[0].GetStrength(0), 0); },
         ""},
        {"PadVibration motor 2",
         "PadVibration 2, 5, 100",
         {},
         [](CAdvWorld& w) {
             // Motor 2 is refused, and the value from the earlier speed 10 row shows that motor 1
             // was not touched instead.
             EXPECT_EQ(w.Work()->Scene().padVibration[0].GetStrength(1), 59577) << "motor 1 as before";
         },
         "第１引数：振動タイプの値は 0 ～ 1 の範囲で指定してください。"},
        {"PadVibration speed 11",
         "PadVibration 0, 11, 100",
         {},
         {},
         "第２引数：速度は 0 ～ 10 の範囲で指定してください。"},
        {"SaveHeaderByte 0x1FF",
         "SaveHeaderByte 0x1FF",
         {},
         [](CAdvWorld&) { EXPECT_EQ(g_LocalSaveHeader.scenarioByte, 0xFF); },
         ""},
        {"SaveHeaderFlag 33 stores the header",
         "SaveHeaderFlag 33",
         {},
         [](CAdvWorld& w) {
             // Flag 33 is bit 1 of the word, since 33 - 32 = 1, and so gives the value 2. It must
             // appear both in the live header and in the copy kept in the save block.
             EXPECT_EQ(g_LocalSaveHeader.flagWord, 2u);
             EXPECT_EQ(w.Block().GetHeader().flagWord, 2u);
         },
         ""},
        {"SceneTitle of 200 characters",
         "SceneTitle \"" + LongTitle() + "\"",
         {},
         [](CAdvWorld&) {
             // 36 of the 200 characters remain, and the last is index 35, hence the 5.
             EXPECT_EQ(std::u16string(g_CurrentSceneParam->GetSceneTitle()),
                       std::u16string(u"012345678901234567890123456789012345"));
         },
         ""},
        {"an eleventh SceneTitlePush", elevenPushes, [] { g_CurrentSceneParam->ClearSceneTitleStack(); },
         [](CAdvWorld&) {
             // The depth stays at its maximum, so the refused push neither grows the stack nor
             // empties it.
             EXPECT_EQ(g_CurrentSceneParam->GetSceneTitleStackDepth(), SCENE_TITLE_STACK_DEPTH);
         },
         "error : SceneTitlePush"},
        {"SceneTitlePop of an empty stack",
         "SceneTitleClear\nSceneTitlePop",
         {},
         {},
         "error : SceneTitlePop"},
        {"SceneValue",
         "SceneValue 77",
         {},
         [](CAdvWorld&) { EXPECT_EQ(g_CurrentSceneParam->GetBlock().values[SCENE_VALUE_SCENE], 77u); },
         ""},
        {"RecollectionOpen 59",
         "RecollectionOpen 59",
         {},
         [](CAdvWorld&) { EXPECT_TRUE(IsRecollectionOpened(59)); },
         ""},
        {"RecollectionOpen 60", "RecollectionOpen 60", [] { g_GlobalSaveBlock = {}; },
         [](CAdvWorld&) { EXPECT_EQ(g_GlobalSaveBlock.recollectionOpened[1], 0u); },
         "シーン番号が不正です。"},
        {"SongOpen 3", "SongOpen 3", {}, [](CAdvWorld&) { EXPECT_TRUE(IsSongOpened(3)); }, ""},
        {"SongOpen 0", "SongOpen 0", [] { g_GlobalSaveBlock = {}; },
         [](CAdvWorld&) { EXPECT_EQ(g_GlobalSaveBlock.songOpened[0], 0u); }, "０以下の値は指定できません。"},
        {"SettingQuery 2",
         "Set rv, 5\nSettingQuery 2",
         {},
         [&](CAdvWorld& w) { EXPECT_EQ(rv(w), 0u); },
         "設定番号が不正です。: val=2"},
        {"IsSubAdventure in the main adventure",
         "Set rv, 5\nIsSubAdventure",
         {},
         [&](CAdvWorld& w) { EXPECT_EQ(rv(w), 0u); },
         ""},
        {"GlobalFlag then GetGlobalFlag",
         "GlobalFlag 1\nGetGlobalFlag l1, 1\nGetGlobalFlag l2, 0",
         {},
         [](CAdvWorld& w) {
             // Only flag 1 was set, so reading flag 0 as well shows that the two are kept apart.
             EXPECT_EQ(*w.Variable(u"l1"), 1u);
             EXPECT_EQ(*w.Variable(u"l2"), 0u);
         },
         ""},
        {"SaveSceneKind 7 is 3",
         "SaveSceneKind 7\nSaveSceneKindGet l3",
         {},
         [](CAdvWorld& w) { EXPECT_EQ(*w.Variable(u"l3"), 3u); },
         ""},
        {"Availability 4",
         "Availability 4, 0",
         {},
         [](CAdvWorld& w) { EXPECT_EQ(w.Work()->AvailableFunctions(), 15u); },
         "第１引数：設定項目の値は 0 ～ 3 の範囲で指定してください。"},
        {"Availability (0, off)",
         "Availability 0, 0",
         {},
         [](CAdvWorld& w) {
             // Only the save bit goes and loading stays on. The bar keeps button bits of its own,
             // so it is checked separately.
             EXPECT_EQ(w.Work()->AvailableFunctions() & ADV_CAN_SAVE, 0u);
             EXPECT_NE(w.Work()->AvailableFunctions() & ADV_CAN_LOAD, 0u);
             auto* bar = dynamic_cast<CTWork_SystemTray*>(w.Work()->Windows().systemTray->GetWork());
             ASSERT_NE(bar, nullptr);
             EXPECT_EQ(bar->m_AvailableButtons & ADV_CAN_SAVE, 0u) << "the bar's save button is off";
         },
         ""},
        {"RestoreLocalVariable of recovery point 2", "Set l5, 9\nRestoreLocalVariable \"l5\"",
         [] { *RecoveryVariable(u"l5") = 42; }, [](CAdvWorld& w) { EXPECT_EQ(*w.Variable(u"l5"), 42u); }, ""},
        {"RestoreLocalVariable of an unknown name",
         "RestoreLocalVariable \"nNone\"",
         {},
         {},
         "ローカルシナリオ変数 \"nNone\" は存在していません。"},
        {"AdventureCheck", "AdventureCheck", {}, {}, ""},
    };
    // The scripts are added in table order, so index i means the same row and case below.
    std::vector<std::string> cases;
    for (const SRow& row : rows)
        cases.push_back(row.script);
    ASSERT_TRUE(world.StartCases(cases));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const SRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // An empty std::function throws when called, so the optional steps are tested first.
        if (row.before) row.before();
        // The log grows across all rows, so only the lines added by this row are judged.
        const int errorsBefore = world.CountLog("error");
        const int loggedBefore = row.logged.empty() ? 0 : world.CountLog(row.logged);
        ASSERT_EQ(world.JumpToCase(i), S_OK);
        world.Frame();
        EXPECT_EQ(world.CaseReached(), i + 1) << "the case runs through in one frame";
        if (row.check) row.check(world);
        if (row.logged.empty()) {
            EXPECT_EQ(world.CountLog("error"), errorsBefore);
        } else {
            // Exactly one more line: in the push row this also proves that the first ten pushes
            // were accepted silently.
            EXPECT_EQ(world.CountLog(row.logged), loggedBefore + 1);
        }
    }
}

TEST_F(SceneStateCommandsTest, ScriptHaltNeverSteps) {
    ASSERT_TRUE(world.StartCases({"ScriptHalt"}));
    // Set to 1 beforehand, so the 0 found afterwards must come from the halt.
    world.Work()->Windows().stopAutoWait = 1;
    ASSERT_EQ(world.JumpToCase(0), S_OK);
    for (int i = 0; i < 30; ++i)
        world.Frame(100);
    EXPECT_EQ(world.CaseReached(), 0u);
    EXPECT_EQ(world.Work()->Windows().stopAutoWait, 0);
    // The halt lasts for 30 frames but is logged once, not on each frame.
    EXPECT_EQ(world.CountLog("script : halted"), 1);
}

}  // namespace
