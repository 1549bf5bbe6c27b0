// End-to-end: the sample game runs headless to its resting place, where the message window
// shows the prologue's opening lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/AppRun.h"

namespace {

TEST(LogoPartTest, TheSampleShowsThePrologueInTheMessageWindow) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : start"));
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_FALSE(app.LogHas("no message window"));
    // The prologue opens out of black over its first picture.
    EXPECT_TRUE(app.LogHas("prologue : fade in to picture 0"));
    EXPECT_FALSE(app.LogHas("no prologue pictures"));
}

}  // namespace
