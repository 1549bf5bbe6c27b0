// End-to-end: the sample game hands the stage over from its script: the opening movie, skipped by
// a click, Akari's question, the part sign announcing the battle, and the battle with the shadow
// wolf, whose victory the script branches on. The prologue's own lines run up to the lamp square's
// question, so the square's block runs here as a new game's scenario of its own, over the sample's
// data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"
#include "tests/support/TevaKit.h"
#include "tools/lib/TevaWriter.h"

namespace {

// The sample's variables this scenario names.
const std::vector<Tools::SVarInput> kVariables = {{0x8000, u"rv"}};

TEST(HandOverSampleRunTest, TheMovieIsSkippedTheQueryAnsweredAndTheWolfDrivenOff) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "mv0000.bin")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const Tools::STevaImage script = TestSupport::CompileScript(R"(*start
Movie 0, 1
Query "本当に行くの？"
DebugPartSign 0
CharFromPreset "灯_序章"
PartyAdd "灯"
CharFromPreset "蓮_序章"
PartyAdd "蓮"
CharFromPreset "朔_序章"
PartyAdd "朔"
BattleStart 0, "影狼_戦闘", -1
IfEq rv, 0, *wolf_driven_off, -
Message "灯たちは霧の中へ逃げ帰った……"
Goto *rest, -
*wolf_driven_off
Message "影狼は霧の向こうへ退いた。"
*rest
Wait 1000, 1
Goto *rest, -
)",
                                                                kVariables);
    std::filesystem::create_directories(app.DataDir() / "qav");
    std::string error;
    ASSERT_TRUE(Tools::WriteTevaFile((app.DataDir() / "qav" / "main2.bin").string(), script, {}, &error)) << error;
    // The movie hook clicks at once; Enter answers the question with its first button; the battle is
    // fought with left and decide in turn (the cursor's next command, then the choice and the texts).
    // The run ends with the battle's message.
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               "on:adventure : query \"本当に行くの？\",frames:60,key:13,"
               "on:battle : started against,press:37/13:battle : over with result,on:adventure : message,end");
    // The part sign's display takes 3 s of them, the battle most of the rest.
    app.SetEnv("TALVONEX_FRAME_LIMIT", "20000");
    // A whole battle drawn in 3D: on a loaded machine, or under ThreadSanitizer, it takes minutes.
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();
    const std::vector<std::string> order = {
        "adventure : movie 0 (skippable 1)",
        "movie : mv0000 skipped",
        "adventure : movie over",
        "adventure : query \"本当に行くの？\"",
        "adventure : query answered 1",
        // The part sign announces the battle with the mode display of kind 0, and the script
        // waits for it to end.
        "script : part sign 0",
        "battle mode display : mode 4",
        "script : part sign over",
        "adventure : battle against \"影狼_戦闘\" prepared",
        "battle : judged 0",
        "battle : over with result 0",
        "adventure : battle over : result 0",
        "adventure : message \"影狼は霧の向こうへ退いた。\"",
    };
    const std::vector<Tools::SLogRecord> records = app.LogRecords();
    size_t next = 0;
    bool fled = false;
    for (const Tools::SLogRecord& record : records) {
        // The log keeps cp932.
        const std::string text = Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(record.text));
        if (next < order.size() && text.find(order[next]) != std::string::npos) ++next;
        fled |= text.find("逃げ帰った") != std::string::npos;
    }
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
    EXPECT_FALSE(fled) << "the script took the victory's branch";
}

}  // namespace
