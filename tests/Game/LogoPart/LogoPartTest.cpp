// End-to-end: the sample game runs headless to its resting place, where the message window
// shows the prologue's opening lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/AppRun.h"

namespace {

// The run plays the sample data built with the program, sound into nothing.
::testing::AssertionResult UseSample(TestSupport::CAppRun& app) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    if (!std::filesystem::exists(sample / "skin.bin"))
        return ::testing::AssertionFailure() << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    app.SetEnv("ALSOFT_DRIVERS", "null");
    return ::testing::AssertionSuccess();
}

TEST(LogoPartTest, TheSampleShowsThePrologueInTheMessageWindow) {
    TestSupport::CAppRun app;
    ASSERT_TRUE(UseSample(app));
    app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : start"));
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_FALSE(app.LogHas("no message window"));
}

// The lines come every four seconds: the warden's growl (the seventh) shakes the screen and
// rumbles the pad, the relit lamps (the eighth) flash.
TEST(LogoPartTest, TheLampSquareShakesAtTheGrowlAndFlashesWhenTheLampsRelight) {
    TestSupport::CAppRun app;
    ASSERT_TRUE(UseSample(app));
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2200");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(240)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : message 7"));
    EXPECT_TRUE(app.LogHas("logo part : shake and vibrate : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : flash : hr=0x00000000"));
}

}  // namespace
