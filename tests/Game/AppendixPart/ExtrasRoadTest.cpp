#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"

namespace {

// The program on the sample's data, from the global save the story's road left.
class ExtrasRoadTest : public ::testing::Test {
protected:
    ExtrasRoadTest() {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        bin = std::filesystem::path(binDir ? binDir : ".");
        std::filesystem::copy(bin / "data", app.DataDir(), std::filesystem::copy_options::recursive);
        std::filesystem::copy(bin / "voice", app.ModuleDir() / "voice",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        app.SetEnv("ALSOFT_DRIVERS", "null");
    }
    // The log's lines of the extras, for a failure's message.
    std::string ExtrasLines() const {
        std::string lines;
        for (const auto& record : app.LogRecords()) {
            const std::string text = Platform::Utf16ToUtf8(record.Text());
            if (text.find("recollection") != std::string::npos || text.find("music room") != std::string::npos ||
                text.find("extras") != std::string::npos || text.find("error") != std::string::npos)
                lines += text + "\n";
        }
        return lines;
    }
    // Each fragment's first line after the one before; the first one missing or out of order.
    std::string FirstOutOfOrder(const std::vector<std::string>& order) const {
        size_t next = 0;
        for (const auto& record : app.LogRecords()) {
            if (next == order.size()) break;
            if (Platform::Utf16ToUtf8(record.Text()).find(order[next]) != std::string::npos) ++next;
        }
        return next == order.size() ? std::string() : order[next];
    }

    std::filesystem::path bin;
    TestSupport::CAppRun app;
};

// The first game's road opened the lamp square's question and the ending's music. The title's
// recollection button lists the question unlocked and new; decide replays it in "rm", the first
// answer is taken, and the list comes back with the mark gone. The music room's tab leads on (the
// replay started as a new game does, so no music plays and the current track is BGM 1): BGM 33,
// now playable on page 3, plays, and next walks past the locked songs to BGM 2 on page 1.
TEST_F(ExtrasRoadTest, TheQuestionIsReplayedAndTheEndingsMusicPlaysInTheMusicRoom) {
    ASSERT_TRUE(app.TakeState(bin / "road" / "clear-data")) << "the first game's run leaves it, and ctest runs that first";
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "4000");
    const std::filesystem::path list = app.ModuleDir() / "list.ppm", room = app.ModuleDir() / "room.ppm";
    app.SetEnv("TALVONEX_SCREENSHOT", list.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "recollection : back from the replay");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", room.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "music room : BGM 33 plays");
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:title : shown,key:13,on:title : menu ready,frames:2,click:434:472,"
               "on:recollection : ready,frames:2,key:13,"
               "on:script : text 10 shown,frames:120,key:13,frames:120,key:13,"
               "on:script : text 11 shown,frames:120,key:13,"
               "on:recollection : back from the replay,frames:2,click:607:582,"
               "on:music room : ready,frames:2,click:755:528,frames:30,click:755:528,"
               "on:music room : page 2,frames:30,click:221:389,on:music room : BGM 33 plays,frames:30,"
               "click:476:508,on:music room : BGM 2 plays,frames:30,key:27,on:title : menu ready,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    EXPECT_EQ(FirstOutOfOrder({"title : result 4, value 0", "extras : enter mode 1",
                               "recollection : page 0, 15 scenes, 1 unlocked, 1 new", "recollection : ready",
                               "recollection : scene 0 chosen", "recollection : replay of scene 0 at rm_lamp_question",
                               "script : text 10 shown", "script : text 11 shown", "script : sub-adventure end",
                               "recollection : replay ended : kind=3",
                               "recollection : page 0, 15 scenes, 1 unlocked, 0 new",
                               "recollection : back from the replay", "extras : screen closed, next mode 2",
                               "music room : current BGM 1, 32 playable", "music room : ready, page 0",
                               "music room : page 2, 11 tracks, 8 playable", "music room : BGM 33 plays",
                               "music room : page 0, 12 tracks, 12 playable", "music room : step to BGM 2 on page 0",
                               "music room : BGM 2 plays", "extras : screen closed, next mode 4", "title : menu ready"}),
              "")
        << ExtrasLines();
    EXPECT_FALSE(app.LogHas("script : text 12 shown")) << "the first answer was taken";

    // The list back from the replay: the question's thumbnail (the night sky) without its new mark,
    // the locked scene beside it an empty frame, and the focused question's title above.
    const std::vector<DWORD> shot = TestSupport::ReadScreenshot(list);
    ASSERT_EQ(shot.size(), 800u * 600u);
    const auto at = [](const std::vector<DWORD>& screen, int x, int y) { return screen[y * 800 + x] & 0xFFFFFF; };
    const DWORD sky = at(shot, 93, 188), mark = at(shot, 89 + 84, 184 + 70);
    EXPECT_GT(sky & 0xFF, sky >> 16 & 0xFF) << std::hex << sky;
    EXPECT_EQ(at(shot, 224, 188), 0x0C1020u) << "the locked scene's empty frame";
    EXPECT_LT(mark >> 16 & 0xFF, 0x80u) << std::hex << mark << ": the mark is gone";
    int title = 0;
    for (int y = 90; y < 126; ++y)
        for (int x = 115; x < 451; ++x)
            title += (at(shot, x, y) & 0xE0E0E0) == 0xE0E0E0;
    EXPECT_GT(title, 20) << "the title's glyphs";
    // The room playing BGM 33 (page 3, the ninth track at (56, 369)): the playing mark's gold note
    // 40 left of it and the comment panel hanging below it over the gap to the next row.
    const std::vector<DWORD> music = TestSupport::ReadScreenshot(room);
    ASSERT_EQ(music.size(), 800u * 600u);
    const DWORD note = at(music, 56 - 40 + 19, 369 - 1 + 30), panel = at(music, 54, 420);
    EXPECT_GT(note >> 16 & 0xFF, 0xC0u) << std::hex << note;
    EXPECT_GT(note >> 8 & 0xFF, 0xA0u) << std::hex << note;
    EXPECT_GT(panel & 0xFF, 0xA0u) << std::hex << panel << ": the comment panel's edge";
}

}  // namespace
