// End-to-end: in the sample's prologue, once the party of three stands together, the menu key opens
// the in-game menu over the story; Saku's skill row is chosen on the menu itself, the save command
// opens the save screen over the menu, where no.03 is saved with a comment typed into its dialog and
// Enter (the slot file then loads back), cancel goes back to the line, and a second opening returns
// to the title through its query's "はい". A screenshot of the opened menu is checked by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/SaveControl/LocalSaveFile.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"

namespace {

struct SPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned Luma(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] * 299u + p[1] * 587u + p[2] * 114u) / 1000u;
    }
};

bool ReadPpm(const std::filesystem::path& path, SPicture* out) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int max = 0;
    file >> magic >> out->width >> out->height >> max;
    file.get();
    if (magic != "P6" || out->width <= 0 || out->height <= 0 || max != 255) return false;
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    file.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
    return static_cast<size_t>(file.gcount()) == out->rgb.size();
}

// Pixels of the box brighter than the luma.
int Lit(const SPicture& picture, int x, int y, int width, int height, unsigned luma) {
    int lit = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            lit += picture.Luma(i, j) > luma;
    return lit;
}

TEST(GameMenuRunTest, TheMenuOverTheStorySetsARowOpensTheSaveScreenAndReturnsToTheTitle) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "gd.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = app.DocumentsDir() / "menu.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "6000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "main menu : shown");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    // The boot dialog takes the click; the comment dialog then waits for the player's keys, where a
    // dialog without steps left would be cancelled at once.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    // The prologue to the street, where the party is three; the menu key (Space) opens the menu.
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    steps += "on:item notice : open,frames:90,key:13,on:script : text 13 shown,frames:60,key:32,";
    // Saku's second row button, on his panel (289, 384) at (35, 55); then the save command, its
    // save screen's no.03 (the third slot at (43, 233)), a comment and Enter in the comment dialog;
    // Escape closes the save screen again.
    steps += "on:main menu : shown,frames:10,click:336:451,on:main menu : member 2 takes row 1,frames:10,"
             "click:122:275,on:save screen : page 0 shown (mode 0),frames:30,click:143:273,"
             "on:save comment : dialog opened for slot 3,frames:30,text:広場にて,frames:10,key:13,"
             "on:save screen : saved into slot 3,frames:30,key:27,";
    // Cancel closes the menu; the story goes on at its line; the menu again, the title command and
    // its query's "はい" at (315, 347).
    steps += "frames:120,key:27,on:adventure : game menu closed (result 0),"
             "frames:60,key:32,on:game menu : opened,on:main menu : shown,frames:10,click:122:424,"
             "on:main menu : system function 6,frames:30,click:315:347,on:title : menu ready,end";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();

    const std::vector<std::string> order = {
        "party : add : 灯, 蓮, 朔",        "game menu : opened (flags 0x10000003)", "main menu : member 2 takes row 1",
        "main menu : system function 0", "save screen : page 0 shown (mode 0)",
        "save comment : dialog opened for slot 3", "save screen : saved into slot 3", "game menu : closed (result 0)",
        "adventure : game menu closed (result 0)", "main menu : system function 6",
        "adventure : game menu closed (result 3)", "title : enter"};
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("error : game menu")) << "the menu failed somewhere";
    int commentDialogs = 0;
    for (const auto& record : app.LogRecords())
        commentDialogs += Platform::Utf16ToUtf8(record.Text()).find("save comment : dialog opened") != std::string::npos;
    EXPECT_EQ(commentDialogs, 1) << "the Enter that closed the comment dialog opened it again";

    // No.03 reads back: its digest holds, its play time is the prologue's so far and its comment the
    // one typed.
    const std::u16string slot = Platform::Utf8ToUtf16((app.SaveDir() / "Talvonex003.bin").string());
    ASSERT_TRUE(std::filesystem::exists(app.SaveDir() / "Talvonex003.bin")) << "no.03 was not written";
    EXPECT_EQ(VerifyLocalSaveDigest(slot.c_str()), S_OK);
    SLocalSaveHeader header{};
    const HANDLE file = CreateFileW(slot.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HRESULT read = ReadLocalSaveHeader(file, &header, false, nullptr, nullptr);
    CloseHandle(file);
    ASSERT_EQ(read, S_OK);
    EXPECT_GT(header.playTime, 1000u) << "the prologue takes seconds before the menu opens";
    EXPECT_LT(header.playTime, 600000u);
    EXPECT_EQ(std::u16string(header.comment), u"広場にて");

    // The opened menu: the lit command labels in their column, three party panels with a face (the
    // lamp light's glow) and a name plate, the play time and the guide.
    SPicture picture;
    ASSERT_TRUE(ReadPpm(shot, &picture));
    ASSERT_EQ(picture.width, 800);
    const struct {
        const char* what;
        int x, y, width, height;
        unsigned luma;
        int minimum;
    } regions[] = {
        {"the status command's label", 60, 112, 120, 20, 200, 40},
        {"the settings command's label", 60, 376, 120, 20, 200, 20},
        {"member 0's name plate", 495, 98, 269, 34, 200, 40},
        {"member 1's name plate", 495, 248, 269, 34, 200, 40},
        {"member 2's name plate", 495, 398, 269, 34, 200, 40},
        {"member 0's face", 299, 90, 150, 118, 120, 200},
        {"member 1's face", 299, 240, 150, 118, 120, 200},
        {"member 2's face", 299, 390, 150, 118, 120, 200},
        {"the play time", 5, 556, 240, 22, 200, 20},
        {"the guide", 590, 576, 200, 20, 200, 20},
    };
    for (const auto& region : regions)
        EXPECT_GE(Lit(picture, region.x, region.y, region.width, region.height, region.luma), region.minimum)
            << region.what;
    // The play time's digits (hours ending at x 174, minutes at 205, seconds at 236, advancing 13) and
    // the version's four numbers (ending at 124, 137, 150 and 163, advancing 11) stand at their places,
    // each a bright glyph on a dark plate that the lit floor does not show through.
    const struct {
        const char* what;
        int x, y, width, height;
    } digits[] = {
        {"the hours", 161, 560, 13, 15},       {"the minutes' tens", 179, 560, 13, 15},
        {"the minutes' units", 192, 560, 13, 15}, {"the seconds' tens", 210, 560, 13, 15},
        {"the seconds' units", 223, 560, 13, 15}, {"the version's first number", 113, 580, 11, 12},
        {"the version's second number", 126, 580, 11, 12}, {"the version's third number", 139, 580, 11, 12},
        {"the version's fourth number", 152, 580, 11, 12},
    };
    for (const auto& digit : digits) {
        const int cell = digit.width * digit.height;
        const int bright = Lit(picture, digit.x, digit.y, digit.width, digit.height, 150);
        const int dark = cell - Lit(picture, digit.x, digit.y, digit.width, digit.height, 70);
        EXPECT_GE(bright, 10) << digit.what << ": no glyph";
        EXPECT_GE(dark, cell / 3) << digit.what << ": no dark plate under the glyph";
    }
    // The build's version stand-in is 1.0.0.0: the three zeros draw alike (but for the floor's shading
    // through their plates), the one apart from them.
    const auto differing = [&](int x1, int x2) {
        int count = 0;
        for (int j = 580; j < 592; ++j)
            for (int i = 0; i < 11; ++i)
                count += (picture.Luma(x1 + i, j) > 120) != (picture.Luma(x2 + i, j) > 120);
        return count;
    };
    EXPECT_LE(differing(126, 139), 3) << "the version's second and third numbers differ";
    EXPECT_LE(differing(139, 152), 3) << "the version's third and fourth numbers differ";
    EXPECT_GE(differing(113, 126), 8) << "the version's first number draws as its second";
    // Nothing of the menu below the party panels on the right, where the background shows.
    EXPECT_LT(Lit(picture, 500, 520, 80, 30, 230), 40) << "a menu picture where none belongs";
}

}  // namespace
