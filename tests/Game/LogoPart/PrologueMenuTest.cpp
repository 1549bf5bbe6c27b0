// End-to-end: the prologue's button bar reaches the back log and the return query through the
// system common functions; a yes fades to black and the prologue starts again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"

namespace {

TEST(PrologueMenuTest, TheBackLogOpensAndAYesToTheReturnQueryStartsThePrologueAgainFromBlack) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    // Backspace opens the back log and Escape closes it; Space asks the return query, whose
    // default is "キャンセル": Left moves to "はい" and Enter answers. A pixel is read in the frame
    // that tells the prologue the screen is black, and again once the prologue's first picture
    // has faded in.
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:logo part : message 1,frames:10,key:8,frames:30,key:27,frames:20,key:32,frames:30,key:37,"
               "frames:5,key:13,on:back to the start of the prologue,shot:400:300,"
               "on:prologue : fade in to picture 0,frames:90,shot:30:30");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "700");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(240)), 0) << app.Stderr();

    EXPECT_TRUE(app.LogHas("logo part : bar 15"));
    EXPECT_TRUE(app.LogHas("logo part : system function 4 : notice 0"));
    EXPECT_TRUE(app.LogHas("logo part : system function 4 : notice 1"));
    EXPECT_TRUE(app.LogHas("logo part : system function 4 : notice 3"));
    EXPECT_TRUE(app.LogHas("logo part : bar 17"));
    EXPECT_TRUE(app.LogHas("logo part : system function 6 : notice 6"));
    EXPECT_FALSE(app.LogHas("logo part : system function 6 : notice 3")) << "answered yes";

    std::vector<unsigned> colours;
    size_t firstPictures = 0, returnedAt = 0, fadeInAfter = 0;
    const auto records = app.LogRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string text = Platform::Utf16ToUtf8(records[i].Text());
        unsigned colour = 0;
        int x = 0, y = 0;
        if (std::sscanf(text.c_str(), "test hook : input colour 0x%x at (%d, %d)", &colour, &x, &y) == 3)
            colours.push_back(colour);
        if (text.find("back to the start of the prologue") != std::string::npos) returnedAt = i;
        if (text.find("prologue : fade in to picture 0") != std::string::npos) {
            ++firstPictures;
            if (returnedAt) fadeInAfter = i;
        }
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], 0u) << "the screen is black when the prologue is told to return";
    // The night sky at the top: dark blue.
    EXPECT_GT(colours[1] & 0xFF, (colours[1] >> 16 & 0xFF) + 8) << std::hex << colours[1];
    EXPECT_EQ(firstPictures, 2u) << "the prologue's first picture came again";
    EXPECT_GT(fadeInAfter, returnedAt);
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_FALSE(app.LogHas("not drawn"));
}


// The bar's settings button opens the sheet over the prologue (configuration mode): the decide
// action gets the N key on the keyboard page, OK applies it, and N then advances the line.
TEST(PrologueMenuTest, TheSettingsSheetRebindsTheAdvanceKeyOverThePrologue) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    // F1 for the sheet, N once the mode has ended.
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:logo part : message 1,frames:150,key:112,"
               "on:logo part : system function 5 : notice 3,frames:10,key:78,frames:60");
    // The boot dialog's OK; then in the sheet the tree's eleventh entry is the keyboard page, row 4
    // of its list is "決定" (after the four directions); N, assign, OK.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:300,select:1142:10,wait:100,select:1117:4,key:1153:78,wait:50,"
                                        "click:1120,wait:100,click:1");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "900");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();

    EXPECT_TRUE(app.LogHas("logo part : bar 19"));
    EXPECT_TRUE(app.LogHas("logo part : system function 5 : notice 0"));
    // The line shown when the mode ended, and a later line after it.
    size_t ended = 0;
    unsigned lineAtEnd = 0, lineAfter = 0;
    const auto records = app.LogRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string text = Platform::Utf16ToUtf8(records[i].Text());
        unsigned line = 0;
        if (!ended && text.find("logo part : system function 5 : notice 3") != std::string::npos) ended = i;
        if (std::sscanf(text.c_str(), "logo part : message %u", &line) == 1) (ended ? lineAfter : lineAtEnd) = line;
    }
    ASSERT_GT(ended, 0u) << "the sheet closed and the mode ended";
    EXPECT_GT(lineAfter, lineAtEnd) << "the new key advanced the line";
    EXPECT_FALSE(app.LogHas("not drawn"));
}

}  // namespace
