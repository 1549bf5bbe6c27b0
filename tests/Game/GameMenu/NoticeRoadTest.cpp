// End-to-end: Saku's gift in the sample's prologue arrives with the item-get notice, whose window,
// title and the item's name show over the scene until a key closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
