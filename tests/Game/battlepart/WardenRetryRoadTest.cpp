// End-to-end: the story's mist warden as a player may meet it. A new game on the saves the first
// game left wins against the shadow wolf by keys, loses to the warden with a pad by only guarding,
// follows the defeat branch, takes the offer to fight again and wins by striking. The won battles
// enter the story's ranking category in the global save, and the ranking screen shows the table.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ReadTextFlags.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleRoad.h"
#include "tests/support/ScreenKit.h"

namespace {

// The global save at `file` read through the game's own reader into `data`, with the sample's
// global variables (ids below 0x8000 in its list) as the names it stores.
HRESULT ReadGlobalSave(const std::filesystem::path& file, CGlobalSaveData* data) {
    SGlobalSaveBlock block{};
    CBitSwitchDynamic flags, flags2;
    CScenarioVariableNameList names;
    const char* testData = std::getenv("TALVONEX_TEST_DATA");
    std::ifstream list(std::filesystem::path(testData ? testData : ".").parent_path().parent_path() / "sample" /
                       "variables.txt");
    for (std::string line; std::getline(list, line);) {
        char name[64] = {};
        int id = 0;
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%i %63s", &id, name) != 2 || id >= 0x8000)
            continue;
        EXPECT_EQ(names.Add(Platform::Utf8ToUtf16(name).c_str(), static_cast<int>(id)), S_OK) << name;
    }
    EXPECT_FALSE(names.Names().empty()) << "the sample's variable list";
    CScenarioVariable variables;
    variables.Init(GLOBAL_VARIABLE_COUNT, &names);
    const std::u16string path = Platform::Utf8ToUtf16(file.string());
    TestSupport::LogCapture log;
    const HRESULT hr = ReadGlobalSaveFile(path.c_str(), &block, &flags, &flags2, &variables, data);
    if (FAILED(hr))
        for (const auto& line : log.Lines()) ADD_FAILURE() << line.text;
    return hr;
}

// The three values of each logged "ranking N takes" line of category 0, in log order.
std::vector<std::array<INT, 3>> RankedWins(const TestSupport::CAppRun& app) {
    std::vector<std::array<INT, 3>> wins;
    for (const auto& record : app.LogRecords()) {
        const std::string line = Platform::Utf16ToUtf8(record.Text());
        const size_t at = line.find("battle : ranking 0 takes ");
        std::array<INT, 3> v{};
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "battle : ranking 0 takes %d, %d, %d", &v[0], &v[1], &v[2]) == 3)
            wins.push_back(v);
    }
    return wins;
}

// Pixels of the rectangle brighter than 0xA0 in some channel.
int Bright(const std::vector<DWORD>& screen, RECT r) {
    return TestSupport::CountPixels(screen, r, [](DWORD p) {
        return (p >> 16 & 0xFF) > 0xA0 || (p >> 8 & 0xFF) > 0xA0 || (p & 0xFF) > 0xA0;
    });
}

// Guarding only: the pad's right (the guard of each member's row) and A in turn.
const std::string kGuardOnly = "on:battle : started against,pad:14/0:battle : over with result,";
// Striking: the pad's left (each member's strike) and A in turn.
const std::string kStrike = "on:battle : started against,pad:13/0:battle : over with result,";

TEST(WardenRetryRoadTest, ALostWardenBattleIsFoughtAgainAndTheWinEntersTheRanking) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path bin = binDir ? binDir : ".";
    std::filesystem::copy(bin / "data", app.DataDir(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(app.TakeState(bin / "road" / "clear-data")) << "the first game's run leaves it, and ctest runs that first";
    CGlobalSaveData before;
    ASSERT_EQ(before.Init(), S_OK);
    ASSERT_EQ(ReadGlobalSave(app.SaveDir() / "Talvonex000.bin", &before), S_OK);

    const std::filesystem::path opening = app.ModuleDir() / "ranking_in.ppm", table = app.ModuleDir() / "ranking.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "60000");
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", opening.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "battle : ranking of category 0 opened");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", table.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "3000");
    // Enter through the prologue and the lamp square's first answer up to the oil question, whose
    // right answer is clicked; Enter again up to "本当に行くの？", answered yes. The wolf by keys;
    // then the warden lost and, at "もう一度挑む？", yes; the warden won; the ranking, once its table
    // stands (the second picture taken), until a decide;
    // the run ends once the game has been cleared.
    const std::string steps =
        "press:13:question 1 : buttons wait,frames:2,click:584:424,"
        "press:13:adventure : query,frames:60,key:13,"
        "on:battle : started against,press:37/13:battle : over with result,"
        "on:adventure : message,frames:60,key:13," + kGuardOnly +
        "on:adventure : message,frames:60,key:13,on:adventure : query \"もう一度挑む？\",frames:60,key:13," + kStrike +
        "on:adventure : message,frames:60,key:13,"
        "on:battle : ranking of category 0 opened,on:ms after the first,press:13:battle : ranking closed,"
        "on:script : game clear,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(1100)), 0) << app.Stderr();

    TestSupport::ExpectLoggedInOrder(
        app, {"battle : started against \"影狼\"", "battle : over with result 0",
              "adventure : message \"影狼は霧の向こうへ退いた。\"", "battle : started against \"霧の番人\"",
              "test hook : virtual pad attached 1", "battle : over with result 1",
              "adventure : message \"灯たちは霧の中へ逃げ帰った……\"", "adventure : query \"もう一度挑む？\"",
              "adventure : query answered 1", "battle : started against \"霧の番人\"", "battle : over with result 0",
              "adventure : message \"霧の番人は大灯台の光の中へしりぞいた。\"",
              "battle : ranking of category 0 opened", "battle : ranking closed", "script : game clear"});

    // The global save holds the table the first game left with this game's wins entered: each
    // column takes its value below its equals.
    const std::vector<std::array<INT, 3>> wins = RankedWins(app);
    ASSERT_FALSE(wins.empty()) << "a won battle enters category 0";
    for (const auto& v : wins) {
        EXPECT_GT(v[0], 0) << "a win dealt damage";
        ASSERT_EQ(before.GetBattleRanking().InsertRanking(0, v[0], static_cast<SHORT>(v[1]), static_cast<SHORT>(v[2])),
                  S_OK);
    }
    CGlobalSaveData after;
    ASSERT_EQ(after.Init(), S_OK);
    ASSERT_EQ(ReadGlobalSave(app.SaveDir() / "Talvonex000.bin", &after), S_OK);
    for (DWORD category = 0; category < BATTLE_RANKING_TABLES; ++category)
        for (DWORD row = 0; row < 10; ++row) {
            INT expected[3] = {}, got[3] = {};
            ASSERT_EQ(before.GetBattleRanking().GetRankingEntry(category, row, &expected[0], &expected[1], &expected[2]),
                      S_OK);
            ASSERT_EQ(after.GetBattleRanking().GetRankingEntry(category, row, &got[0], &got[1], &got[2]), S_OK);
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(got[column], expected[column]) << "category " << category << ", row " << row << ", column " << column;
        }

    // The ranking screen once its counters stand: the category's banner and the first header lit,
    // the best damage's digits right-aligned in row 0.
    const std::vector<DWORD> shot = TestSupport::ReadScreenshot(table);
    ASSERT_EQ(shot.size(), 800u * 600u) << "no screenshot of the ranking";
    INT best = 0;
    ASSERT_EQ(after.GetBattleRanking().GetRankingEntry(0, 0, &best, nullptr, nullptr), S_OK);
    const LONG digits = static_cast<LONG>(std::to_string(best).size());
    EXPECT_GT(Bright(shot, {145, 15, 657, 63}), 300) << "the category's banner";
    EXPECT_GT(Bright(shot, {102, 73, 370, 109}), 100) << "the first header";
    EXPECT_GT(Bright(shot, {335 - digits * 28, 108, 335, 150}), 60 * digits) << "row 0's damage, " << best;
    EXPECT_LT(Bright(shot, {335 - (digits + 3) * 28, 108, 335 - digits * 28, 150}), 20) << "nothing left of its digits";
}

}  // namespace
