// End-to-end: the sample game runs headless to its resting place: the opening movie, then the
// message window with the prologue's opening lines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/LogoPart/LogoPart.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/TevaKit.h"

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

// The lines come every four seconds: the first is blurred and the second bursts; the warden's growl
// (the seventh) shakes the screen and rumbles the pad and starts the focus lines, the relit lamps
// (the eighth) flash. At the end the lines still converge on the warden: bright where they enter
// at the screen's edges, faded to nothing round the point they converge on.
TEST_F(LogoPartTest, TheLampSquareShakesAtTheGrowlAndFlashesWhenTheLampsRelight) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2200");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_REGIONS", "60:0:680:8,0:40:8:260,792:40:8:260,392:152:16:16");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(240)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : smooth : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : surprise : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : message 7"));
    EXPECT_TRUE(app.LogHas("logo part : shake and vibrate : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : focus lines : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : flash : hr=0x00000000"));
    std::vector<unsigned> means;
    for (const auto& record : app.LogRecords()) {
        int x = 0, y = 0, w = 0, h = 0;
        unsigned colour = 0;
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        if (std::sscanf(text.c_str(), "test hook : region (%d, %d, %d, %d) mean 0x%x", &x, &y, &w, &h, &colour) == 5)
            means.push_back(colour);
    }
    ASSERT_EQ(means.size(), 4u) << app.Stderr();
    const auto green = [](unsigned c) { return static_cast<int>(c >> 8 & 0xFF); };
    // The night sky is dark up there (green 0x0a at the top, about 0x15 down the sides to the
    // tower's top); the white lines at least double it at the edges.
    const int sky[3] = {0x0a, 0x15, 0x15};
    for (size_t edge = 0; edge < 3; ++edge)
        EXPECT_GT(green(means[edge]), 2 * sky[edge]) << edge << " " << std::hex << means[edge];
    EXPECT_LT(green(means[3]), 0x30) << std::hex << means[3];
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

// A line of more lines than the window holds is reported once and passed over: the next line is
// shown when its time comes, and the log does not grow each frame meanwhile.
TEST_F(LogoPartTest, ALineTooLongForTheWindowIsReportedOnceAndPassedOver) {
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    std::string longLine;
    for (int i = 0; i < 150; ++i)
        longLine += "あ";
    // The loose file stands in for the archive's entry.
    const Tools::STevaImage script = TestSupport::CompileScript(
        "*start\nNote 1, \"はじめの行。\"\nNote 2, \"" + longLine + "\"\nNote 3, \"三つ目の行。\"\nGoto *start, -\n");
    std::filesystem::create_directories(app.DataDir() / "qav");
    std::string error;
    ASSERT_TRUE(Tools::WriteTevaFile((app.DataDir() / "qav" / "main.bin").string(), script, {}, &error)) << error;
    app.SetEnv("TALVONEX_FRAME_LIMIT", "720");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(240)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_TRUE(app.LogHas("logo part : message 3")) << "the part went on";
    EXPECT_FALSE(app.LogHas("logo part : message 2"));
    size_t refusals = 0;
    const std::vector<Tools::SLogRecord> records = app.LogRecords();
    for (const Tools::SLogRecord& record : records)
        refusals += record.text.find("message 1 needs") != std::string::npos;
    EXPECT_EQ(refusals, 1u);
    EXPECT_LT(records.size(), 200u) << "no record a frame";
}

// A line written 名「…」 shows its speaker in the name plate; the quote stays with the message.
TEST(LogoPartSpeakerTest, ASpokenLineGivesItsSpeakersName) {
    const struct {
        const char16_t* line;
        size_t nameChars;
    } cases[] = {
        {u"灯「……夜明けまでに」", 1},
        {u"霧の番人「去れ」", 4},
        {u"その夜、町の大灯台の火が消えた。", 0},
        {u"「名前のない声」", 0},
        {u"とても長い名前の九文字目「はい」", 0},  // more than 16 bytes before the quote
        {u"ﾚﾝ「ｵｳ」", 2},
        // メ (0x83 0x81) then u (0x75): bytes 0x81 0x75 across two characters are not the quote.
        {u"メu「え」", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(c.line));
        const std::string line = Platform::Utf16ToCp932(c.line);
        const size_t length = SpeakerNameLength(line);
        EXPECT_EQ(Platform::Cp932ToUtf16(line.substr(0, length)).size(), c.nameChars);
    }
}

}  // namespace
