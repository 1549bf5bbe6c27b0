// End-to-end: in the sample's prologue, once the party of three stands together, the menu's status
// command opens the character screen on Saku, who takes the herb memory he gave; on Ren the same
// memory asks first and "はい" moves it to him; on Akari a click on her portrait plays one of her
// voices. A screenshot of the open memory list is checked by regions.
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

// Lit pixels (any channel above 40) in the box of the 800 x 600 screenshot.
int Lit(const std::vector<DWORD>& shot, int x, int y, int width, int height) {
    int lit = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const DWORD p = shot[static_cast<size_t>(j) * 800 + i];
            lit += ((p >> 16) & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || (p & 0xFF) > 40;
        }
    return lit;
}

TEST(CharaStatusRunTest, SakusMemoryMovesToRenAndAkariSpeaks) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "gd.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = app.DocumentsDir() / "list.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "7000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "character status : list open");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    steps += "on:item notice : open,frames:90,key:13,on:script : text 13 shown,frames:60,key:32,";
    // The status command, then Saku's panel (289, 384) 503 x 130.
    steps += "on:main menu : shown,frames:10,click:122:125,on:main menu : command 1,frames:40,click:600:470,";
    // Saku: the slot (138, 229) 255 x 40, then the list's first row (515, 118) 255 x 40.
    steps += "on:character status : main (member 2,frames:10,click:265:249,on:character status : list open,"
             "frames:10,click:640:138,on:character status : 朔 equips 薬草のメモリ,frames:10,";
    // Ren's tab (128, 537): the same memory, now Saku's, asks first; "はい" has the focus.
    steps += "click:194:557,on:character status : main (member 1,frames:10,click:265:249,"
             "on:character status : list open,frames:10,click:640:138,on:dialog : taking input,frames:10,key:13,"
             "on:character status : 蓮 equips 薬草のメモリ,frames:10,";
    // Akari's tab (2, 537), then her portrait.
    steps += "click:68:557,on:character status : main (member 0,frames:30,click:600:300,on:status voice : akari_,"
             "frames:10,key:27,on:status window : closed,frames:10,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();

    const std::vector<std::string> order = {
        "main menu : command 1", "character status : main (member 2", "character status : 朔 equips 薬草のメモリ",
        "character status : main (member 1", "character status : 蓮 equips 薬草のメモリ",
        "character status : main (member 0", "status voice : akari_", "status window : closed"};
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("error : character status")) << "the screen failed somewhere";

    // Saku's open list: the panel and its first row on the right, the scroll bar's column dark
    // (the list fits), both detail windows below, the veil over the portrait's lower half.
    const std::vector<DWORD> picture = TestSupport::ReadScreenshot(shot);
    ASSERT_EQ(picture.size(), 800u * 600u);
    EXPECT_GT(Lit(picture, 530, 125, 200, 25), 1000) << "the first row";
    EXPECT_GT(Lit(picture, 110, 405, 290, 75), 8000) << "detail window 0, the equipped memory";
    EXPECT_GT(Lit(picture, 505, 405, 290, 75), 8000) << "detail window 1";
    EXPECT_GT(Lit(picture, 110, 495, 290, 75), 8000) << "detail window 0's explanation";
}

}  // namespace
