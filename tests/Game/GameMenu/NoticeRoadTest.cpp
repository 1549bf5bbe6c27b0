// End-to-end: Saku's gift in the sample's prologue arrives with the item-get notice, whose window,
// title and the item's name show over the scene until a key closes it; and Ren's skill from the
// first battle, which the first game never opened the menu to see, is announced by the menu's next
// opening, in the game the clear data starts, and by no opening after that.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"

#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"

namespace {

// Pixels of the box brighter than the threshold in every channel.
int Bright(const std::vector<DWORD>& screen, INT x, INT y, INT w, INT h, DWORD threshold) {
    int n = 0;
    for (INT row = y; row < y + h; ++row)
        for (INT column = x; column < x + w; ++column) {
            const DWORD p = screen.at(static_cast<size_t>(row) * 800 + column);
            if ((p & 0xFF) > threshold && (p >> 8 & 0xFF) > threshold && (p >> 16 & 0xFF) > threshold) ++n;
        }
    return n;
}

TEST(NoticeRoadTest, TheGiftsNoticeShowsTheItemsName) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "gd.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path before = app.DataDir() / "notice_opening.ppm";
    const std::filesystem::path open = app.DataDir() / "notice_open.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3300");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", before.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "item notice : open");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", open.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "400");
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    steps += "on:item notice : open,frames:90,key:13,on:item notice : closed,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();
    ASSERT_TRUE(app.LogHas("item notice : closed \"薬草のメモリ\""));

    const std::vector<DWORD> shot = TestSupport::ReadScreenshot(open);
    ASSERT_EQ(shot.size(), 800u * 600u);
    // The frame's light border along the window's top edge, the title's letters, the name's letters
    // on the dark plate.
    EXPECT_GT(Bright(shot, 20, 220, 760, 4, 0xA0), 760) << "the window's top border";
    EXPECT_GT(Bright(shot, 120, 215, 300, 30, 0xA0), 30) << "the title";
    EXPECT_GT(Bright(shot, 273, 318, 251, 30, 0xC0), 30) << "the item's name";
}

// The first game of the road gave Ren "烈風" after its first battle and never opened the menu. The
// clear data loaded at the second game's first line, the menu's first opening announces the skill
// in the notice window (its title, Ren's line and the skill's button inside the window) before the
// main menu; a decide moves past it. Closed and opened again, the menu shows no notice.
TEST(NoticeRoadTest, RensSkillFromTheFirstBattleIsAnnouncedByTheMenusNextOpeningOnly) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path bin = binDir ? binDir : ".";
    std::filesystem::copy(bin / "data", app.DataDir(), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(app.TakeState(bin / "road" / "clear-data")) << "the first game's run leaves it, and ctest runs that first";
    const std::filesystem::path before = app.ModuleDir() / "skill_notice_in.ppm";
    const std::filesystem::path shown = app.ModuleDir() / "skill_notice.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "4000");
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", before.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "skill notice : \"烈風\"");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", shown.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "600");
    // F3 at the first line loads no.01 (the clear data) after its query's "はい"; at the first line
    // of the new night Space opens the menu. Once the notice's button has come to rest (its picture
    // taken), Enter moves past it until the notice has closed; Escape closes the menu, and Space
    // opens it again over the same line.
    const std::string steps =
        "on:script : text 1 shown,frames:120,key:114,on:save screen : page 0 shown (mode 1),frames:2,key:13,"
        "on:dialog : taking input,frames:2,key:37,frames:5,key:13,on:script : text 19 shown,frames:120,key:13,"
        "on:script : text 1 shown,frames:60,key:32,on:game menu : opened,"
        "on:skill notice : \"烈風\",on:ms after the first,press:13:skill notice : closed,on:main menu : shown,frames:30,key:27,"
        "on:adventure : game menu closed (result 0),frames:60,key:32,on:game menu : opened,"
        "on:main menu : shown,frames:30,key:27,on:adventure : game menu closed (result 0),end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();

    // Once, at the first opening, before its main menu; none at the second.
    std::vector<std::string> menu;
    for (const auto& record : app.LogRecords()) {
        const std::string line = Platform::Utf16ToUtf8(record.Text());
        if (line.starts_with("test hook")) continue;  // the hook names the lines it waits for
        for (const char* event : {"game menu : opened", "skill notice : \"", "skill notice : closed", "main menu : shown"})
            if (line.find(event) != std::string::npos)
                menu.push_back(event[0] == 's' ? line.substr(line.find(event)) : event);
    }
    const std::vector<std::string> expected = {"game menu : opened",
                                               "skill notice : \"烈風\" of \"レン\"",
                                               "skill notice : closed, 0 not shown",
                                               "main menu : shown",
                                               "game menu : opened",
                                               "main menu : shown"};
    EXPECT_EQ(menu, expected);
    EXPECT_FALSE(app.LogHas("error : game menu"));

    // The notice with the button at rest: the title's letters and Ren's line inside the window
    // (below its top edge), the skill's plate lit in the button's place.
    const std::vector<DWORD> shot = TestSupport::ReadScreenshot(shown);
    ASSERT_EQ(shot.size(), 800u * 600u);
    EXPECT_GT(Bright(shot, 20, 220, 760, 4, 0xA0), 760) << "the window's top border";
    EXPECT_GT(Bright(shot, 60, 226, 260, 24, 0x90), 30) << "the title's yellow letters, inside the window";
    EXPECT_GT(Bright(shot, 150, 264, 480, 36, 0xC0), 30) << "Ren's line";
    EXPECT_GT(Bright(shot, 329, 312, 120, 18, 0xC0), 20) << "the skill's name on its button";
}

}  // namespace
