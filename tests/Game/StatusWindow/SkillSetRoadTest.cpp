// End-to-end: in the sample's prologue, once the party of three stands together, the menu's skill
// command opens Akari's set (a screenshot shows it); Page Down shows Ren's and Page Up hers again,
// which cancel leaves, full; the command again
// opens Ren's, where keys move his 連斬 into the right cell of row 1, where he stands in battle, a
// swap the query confirms. Cancel leaves his full set, the menu closes, and the story runs on to
// the shadow wolf's battle, whose command cross offers 連斬 in that arm when Ren's turn comes: the
// set reached the battle through the party's own hand-over. There the battle's system commands
// lead to the status, whose side menu opens the enemy's page: the wolf with its name plate and the
// card of its first skill (a screenshot shows them); cancel closes the window and the battle asks
// Ren again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"

namespace {

// Enter on each text of the story from the first line to the lamp square's question; the menu
// opens over the first street line, where the party is three.
std::string StepsToTheMenu() {
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    return steps + "on:item notice : open,frames:90,key:13,on:script : text 13 shown,frames:60,key:32,";
}

TEST(SkillSetRoadTest, RensMovedSkillStandsInItsArmOfTheBattlesCommandCross) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "dc.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = app.DocumentsDir() / "akari.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "30000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "skill screen : grid takes input (member 0)");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    const std::filesystem::path enemyShot = app.DocumentsDir() / "enemy.ppm";
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", enemyShot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "enemy status : input");
    std::string steps = StepsToTheMenu();
    // The skill command (focused first) and the first member, Akari, whose set cancel leaves; the
    // menu comes back with her focused, and Down moves on to Ren.
    steps += "on:main menu : shown,frames:10,key:13,on:main menu : command 0,frames:40,key:13,"
             "on:skill screen : grid takes input (member 0),frames:10,key:34,"
             "on:skill screen : member 1 loaded,frames:10,key:33,"
             "on:skill screen : member 0 loaded,frames:10,key:27,"
             "on:main menu : shown,frames:40,key:40,frames:10,key:13,"
             "on:skill screen : grid takes input (member 1),frames:10,";
    // Down lands on the top cell of row 0, then its bottom cell, then the top cell of row 1; Right
    // goes to its right cell. Enter opens the list, where 連斬 is the third of his normal skills
    // (一閃 and 見切り of row 0 come first). The swap query opens on its "はい".
    steps += "key:40,frames:10,key:40,frames:10,key:40,frames:10,key:39,frames:10,key:13,"
             "on:skill screen : list takes input,frames:10,"
             "key:40,frames:10,key:40,frames:10,key:13,on:dialog : taking input,frames:2,"
             "press:13:skill screen : \"連斬\" placed,"
             "on:skill screen : grid takes input (member 1),frames:10,key:27,";
    // Back on the menu, cancel leaves the members, then the menu; the story goes on from the street
    // to the question and the wolf.
    steps += "on:main menu : shown,frames:40,key:27,frames:60,key:27,on:adventure : game menu closed (result 0),"
             "frames:30,key:13,";
    for (const char* text : {"13", "13", "7", "8", "9", "17", "18", "10"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    // The second answer, waiting for dawn; the oil's right answer, B.
    steps += "frames:120,key:40,frames:10,key:13,on:script : text 12 shown,frames:120,key:13,"
             "on:script : text 14 shown,frames:120,key:13,"
             "on:question 1 : buttons wait,frames:2,key:40,frames:10,key:13,"
             "on:script : text 16 shown,frames:120,key:13,"
             "on:adventure : query,frames:60,key:13,"
             "on:battle : started against,press:37/13:battle menu : 蓮's cross,";
    // Escape brings the system commands, up and right the status; on the character page Left leads
    // from the slot to the side tab, whose menu's third entry is the enemy. Escape closes the window.
    steps += "frames:10,key:27,on:battle menu : system commands shown,frames:10,key:38,frames:5,key:39,frames:5,"
             "key:13,on:character status : main,frames:10,key:37,frames:10,key:13,on:side menu : open,frames:10,"
             "key:40,frames:5,key:40,frames:5,key:13,on:enemy status : input,frames:30,key:27,"
             "on:status window : closed on screen 3,on:battle : command menu for 蓮,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();

    const std::vector<std::string> order = {
        "party : add : 灯, 蓮, 朔",
        "skill screen : shown (member 0 of 3",
        "skill screen : member 1 loaded",
        "skill screen : member 0 loaded",
        "skill screen : grid takes input (member 1)",
        "skill screen : \"連斬\" placed in slot 5",
        "adventure : game menu closed (result 0)",
        "adventure : battle against \"影狼_戦闘\" prepared",
        "battle menu : 蓮's cross (row 1) : left 一閃, right 連斬, top 踏み込み, bottom 飛び退き",
        "battle menu : system commands shown",
        "battle : status window mode 1",
        "character status : main",
        "side menu : open with 4 entries",
        // In the battle the wolf is shown as it stands, not healed.
        "enemy status : input (\"影狼\", 2 skills, HP ",
        "status window : closed on screen 3",
        "battle : command menu for 蓮",
    };
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("アプリセットに空欄があります")) << "a full set was held on the screen";
    EXPECT_FALSE(app.LogHas("error : skill screen"));
    EXPECT_FALSE(app.LogHas("error : enemy status"));

    // Akari's set on the screen: the twelve cells lit with their names where the grid stands.
    std::vector<DWORD> picture = TestSupport::ReadScreenshot(shot);
    ASSERT_EQ(picture.size(), 800u * 600u) << "no screenshot of Akari's set";
    const auto lit = [&](int left, int top, int width, int height) {
        int count = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const DWORD c = picture[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                count += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
            }
        return count;
    };
    const struct {
        int x, y;
    } cells[] = {{139, 69}, {21, 109}, {257, 109}, {139, 149}, {139, 233}, {21, 273},
                 {257, 273}, {139, 313}, {139, 395}, {21, 435}, {257, 435}, {139, 475}};
    for (const auto& cell : cells)
        EXPECT_GT(lit(cell.x, cell.y, 236, 40), 20) << "the cell at " << cell.x << ", " << cell.y;
    // Her own tab, the current one, carries her name lit; the others stay dim.
    EXPECT_GT(lit(2, 537, 124, 41), 20) << "Akari's tab shows no name";
    EXPECT_EQ(lit(128, 537, 124, 41), 0) << "Ren's tab is lit while Akari is shown";

    // The wolf's page: its name plate's letters at (108, 74); its two skills' buttons, the first
    // (影噛み) focused, whose card at (506, 94) lists its numbers and below them its explanation.
    picture = TestSupport::ReadScreenshot(enemyShot);
    ASSERT_EQ(picture.size(), 800u * 600u) << "no screenshot of the enemy's page";
    EXPECT_GT(lit(140, 78, 205, 26), 40) << "the wolf's name plate";
    EXPECT_GT(lit(39, 209, 100, 22), 20) << "the first skill's name on its button";
    EXPECT_GT(lit(285, 209, 100, 22), 20) << "the second skill's name on its button";
    EXPECT_GT(lit(516, 100, 280, 130), 150) << "the card's numbers";
    EXPECT_GT(lit(516, 435, 280, 40), 40) << "the card's explanation";
}

}  // namespace
