// End-to-end: the sample game runs headless to its resting place: the opening movie, then the
// message window with the prologue's opening lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"

namespace {

class LogoPartTest : public ::testing::Test {
protected:
    LogoPartTest() {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
        EXPECT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
        EXPECT_TRUE(std::filesystem::exists(sample / "mv0000.bin")) << "the opening movie is built with the program";
        std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
        app.SetEnv("ALSOFT_DRIVERS", "null");
    }
    // The colours the movie hook logged, by the movie time it logged them at.
    std::vector<std::pair<unsigned, unsigned>> MovieShots() const {
        std::vector<std::pair<unsigned, unsigned>> shots;
        for (const auto& record : app.LogRecords()) {
            unsigned ms = 0, colour = 0;
            int x = 0, y = 0;
            const std::string text = Platform::Utf16ToUtf8(record.Text());
            if (std::sscanf(text.c_str(), "test hook : movie %u ms colour 0x%x at (%d, %d)", &ms, &colour, &x, &y) == 4)
                shots.emplace_back(ms, colour);
        }
        return shots;
    }

    TestSupport::CAppRun app;
};

TEST_F(LogoPartTest, TheSampleShowsThePrologueInTheMessageWindow) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : start"));
    EXPECT_TRUE(app.LogHas("movie : mv0000 skipped"));
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_FALSE(app.LogHas("no message window"));
    // The night sky and both bust-ups were made as screen objects and drawn without a failure.
    EXPECT_FALSE(app.LogHas("no pictures"));
    EXPECT_FALSE(app.LogHas("not drawn"));
    EXPECT_FALSE(app.LogHas("update failed"));
    // The prologue opens out of black over its first picture.
    EXPECT_TRUE(app.LogHas("prologue : fade in to picture 0"));
    EXPECT_FALSE(app.LogHas("no prologue pictures"));
}

// The lines come every four seconds: the warden's growl (the seventh) shakes the screen and
// rumbles the pad, the relit lamps (the eighth) flash.
TEST_F(LogoPartTest, TheLampSquareShakesAtTheGrowlAndFlashesWhenTheLampsRelight) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2200");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(240)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : message 7"));
    EXPECT_TRUE(app.LogHas("logo part : shake and vibrate : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : flash : hr=0x00000000"));
}

// The opening movie plays full screen: the night sky is dark blue at first and warm once the
// great lamp is lit; a click ends it and the prologue follows.
TEST_F(LogoPartTest, TheOpeningMoviePlaysUntilAClickAndThePrologueFollows) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "450");
    app.SetEnv("TALVONEX_TEST_MOVIE", "shot:500:80:80,shot:4000:80:80,click:4200");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("movie : mv0000 playing"));
    const auto shots = MovieShots();
    ASSERT_EQ(shots.size(), 2u) << app.Stderr();
    const auto [darkMs, dark] = shots[0];
    const auto [litMs, lit] = shots[1];
    // Before the spark (2 s) and after the flame is lit (3.2 s); the frame after the time passed.
    EXPECT_LT(darkMs, 2000u);
    EXPECT_GE(litMs, 4000u);
    EXPECT_LT(litMs, 6000u);
    const auto red = [](unsigned c) { return static_cast<int>(c >> 16 & 0xFF); };
    const auto blue = [](unsigned c) { return static_cast<int>(c & 0xFF); };
    EXPECT_LT(red(dark), 48) << std::hex << dark;
    EXPECT_GT(blue(dark), red(dark) + 16) << std::hex << dark;
    EXPECT_GT(red(lit), 150) << std::hex << lit;
    EXPECT_GT(red(lit), blue(lit) + 60) << std::hex << lit;
    EXPECT_TRUE(app.LogHas("test hook : movie"));
    EXPECT_TRUE(app.LogHas("movie : mv0000 skipped"));
    EXPECT_FALSE(app.LogHas("movie : mv0000 ended"));
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
}

}  // namespace
