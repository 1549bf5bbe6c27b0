// End-to-end: the sample game runs headless to its resting place, where the message window
// shows the prologue's opening lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Game/LogoPart/LogoPart.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/TevaKit.h"

namespace {

// The run's data folder: the sample's, as the build made it.
void CopySampleData(TestSupport::CAppRun* app) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app->DataDir(), std::filesystem::copy_options::recursive);
    app->SetEnv("ALSOFT_DRIVERS", "null");
}

TEST(LogoPartTest, TheSampleShowsThePrologueInTheMessageWindow) {
    TestSupport::CAppRun app;
    ASSERT_NO_FATAL_FAILURE(CopySampleData(&app));
    app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : start"));
    EXPECT_TRUE(app.LogHas("logo part : message 1"));
    EXPECT_FALSE(app.LogHas("no message window"));
}

// A line of more lines than the window holds is reported once and passed over: the next line is
// shown when its time comes, and the log does not grow each frame meanwhile.
TEST(LogoPartTest, ALineTooLongForTheWindowIsReportedOnceAndPassedOver) {
    TestSupport::CAppRun app;
    ASSERT_NO_FATAL_FAILURE(CopySampleData(&app));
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
TEST(LogoPartTest, ASpokenLineGivesItsSpeakersName) {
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
