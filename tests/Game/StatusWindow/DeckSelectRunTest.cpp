// End-to-end: in the sample's prologue, once the party of three stands together, the menu's deck
// command opens the party view of the deck screen; Saku's cell 5 picked there opens the skill
// screen on Saku. A screenshot of the party view is checked by regions.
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

// Lit pixels (any channel above 60) in the box of the 800 x 600 screenshot.
int Lit(const std::vector<DWORD>& shot, int x, int y, int width, int height) {
    int lit = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const DWORD p = shot[static_cast<size_t>(j) * 800 + i];
            lit += ((p >> 16) & 0xFF) > 60 || ((p >> 8) & 0xFF) > 60 || (p & 0xFF) > 60;
        }
    return lit;
}

TEST(DeckSelectRunTest, ThePartyViewPicksSakusCellForTheSkillScreen) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "gd.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = app.DocumentsDir() / "party.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "6000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "deck screen : input (mode 3");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    steps += "on:item notice : open,frames:90,key:13,on:script : text 13 shown,frames:60,key:32,";
    // The deck command (10, 181) 225 x 32; Saku's panel stands at (535, 74), his cell 5 at (15, 223)
    // 170 x 30 in it.
    steps += "on:main menu : shown,frames:10,click:122:197,on:deck screen : input (mode 3,frames:20,click:635:312,"
             "on:deck screen : member 2 cell 5 picked,on:skill screen : shown (member 2,frames:30,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();

    const std::vector<std::string> order = {"main menu : command 3", "deck screen : input (mode 3",
                                            "deck screen : member 2 cell 5 picked", "deck screen : result 3",
                                            "skill screen : shown (member 2"};
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("error : deck screen")) << "the deck screen failed somewhere";

    // The party view: the three members' panels side by side, each with its first cell lit.
    const std::vector<DWORD> picture = TestSupport::ReadScreenshot(shot);
    ASSERT_EQ(picture.size(), 800u * 600u);
    for (int x : {65, 300, 535}) EXPECT_GT(Lit(picture, x + 15, 74 + 43, 170, 30), 170 * 30 / 3) << "panel at " << x;
}

}  // namespace
