// End-to-end: the sample game runs headless: the opening movie, then a new game whose adventure
// plays the prologue ("main2") by its script's commands: texts in the message window, pictures,
// bust-ups, transitions, sound and screen effects, the lamp square's question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/SaveControl/LocalSaveFile.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/Object3DKit.h"
#include "tests/support/SampleRoad.h"
#include "tests/support/TempDir.h"
#include "tests/support/TevaKit.h"
#include "tests/support/VykKit.h"

namespace {

using TestSupport::ExpectLoggedInOrder;
using TestSupport::ReadScreenshot;

// The input step that closes Saku's item-get notice, which holds the prologue until a key: once
// it has faded in, Enter.
const std::string kCloseItemNotice = "on:item notice : open,frames:12,key:13";

// A battle fought with keys: once it starts, left and Enter in turn (the next command, then the
// choice, the target and the battle's texts) until it is over.
const std::string kFightOn = "press:37/13:battle : over with result,";
const std::string kFight = "on:battle : started against," + kFightOn;
// The shadow wolf's battle as a player meets it: Enter through the opening's words; at the first
// command Escape opens the system commands, where the top button is gone (the pixel at its middle
// logged), and Escape brings the commands back (the same pixel logged again); then the fight, by
// keys.
const std::string kWolfFight = "on:battle : started against,press:13:battle : command menu for,frames:30,key:27,"
                               "on:battle menu : system commands shown,frames:10,shot:392:248,key:27,"
                               "on:battle menu : back to the commands,frames:30,shot:392:248," + kFightOn;
// The mist warden's battle fought with a pad: its left and A in turn.
const std::string kPadFight = "on:battle : started against,pad:13/0:battle : over with result,";

// Each channel's median over the 7 x 7 box around (x, y): a star of the sky does not move it.
DWORD Around(const std::vector<DWORD>& screen, int x, int y) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::vector<DWORD> values;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                values.push_back(screen.at((y + dy) * 800 + x + dx) >> shift & 0xFF);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        out |= values[values.size() / 2] << shift;
    }
    return out;
}

// Each channel's mean over the box [left, right) x [top, bottom) of a picture given by its pixels.
template <typename PixelAt>
DWORD BoxMean(PixelAt at, int left, int top, int right, int bottom) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        DWORD sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                sum += at(x, y) >> shift & 0xFF;
        out |= sum / static_cast<DWORD>((right - left) * (bottom - top)) << shift;
    }
    return out;
}

class LogoPartTest : public ::testing::Test {
protected:
    LogoPartTest() {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
        EXPECT_TRUE(std::filesystem::exists(sample / "skin.bin")) << "the sample data is built with the program";
        EXPECT_TRUE(std::filesystem::exists(sample / "mv0000.bin")) << "the opening movie is built with the program";
        std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
        // The voices lie beside the data folder.
        std::filesystem::copy(sample.parent_path() / "voice", app.ModuleDir() / "voice",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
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

    // The colours the input hook logged, in order.
    std::vector<unsigned> InputShots() const {
        std::vector<unsigned> shots;
        for (const auto& record : app.LogRecords()) {
            unsigned colour = 0;
            int x = 0, y = 0;
            const std::string text = Platform::Utf16ToUtf8(record.Text());
            if (std::sscanf(text.c_str(), "test hook : input colour 0x%x at (%d, %d)", &colour, &x, &y) == 3)
                shots.push_back(colour);
        }
        return shots;
    }

    TestSupport::CAppRun app;
};

// The texts of the prologue up to the lamp square's question, in the order the script shows them:
// the three street lamps' line comes once a lamp.
constexpr unsigned kTextsToTheQuestion[] = {1, 2, 3, 4, 5, 13, 13, 13, 7, 8, 9, 17, 18, 10};

// Input steps that move on from each text once it has typed out, up to and including the text at
// `last` of kTextsToTheQuestion, then the `after` steps. `at` puts steps (ending in a comma) into
// the wait on the text at that index, before its key.
std::string ClickThrough(size_t last, const std::string& after = "",
                         const std::vector<std::pair<size_t, std::string>>& at = {}) {
    std::string steps;
    for (size_t i = 0; i <= last; ++i) {
        steps += "on:script : text " + std::to_string(kTextsToTheQuestion[i]) + " shown,";
        for (const auto& [index, extra] : at)
            if (index == i) steps += extra;
        steps += "frames:120,key:13,";
        if (kTextsToTheQuestion[i] == 5) steps += kCloseItemNotice + ",";
    }
    return steps + after;
}

// Where a run of the road leaves its state for the next: ctest runs them in order
// (tests/CMakeLists.txt).
std::filesystem::path RoadState(const char* name) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    return std::filesystem::path(binDir ? binDir : ".") / "road" / name;
}

// The numbers of the texts shown, in log order, up to the first line holding `until` if given.
std::vector<unsigned> TextsShown(const TestSupport::CAppRun& app, const char* until = nullptr) {
    std::vector<unsigned> texts;
    for (const auto& record : app.LogRecords()) {
        const std::string line = Platform::Utf16ToUtf8(record.Text());
        if (until && line.find(until) != std::string::npos) break;
        unsigned text = 0;
        if (std::sscanf(line.c_str(), "script : text %u shown", &text) == 1) texts.push_back(text);
    }
    return texts;
}

TEST_F(LogoPartTest, TheSampleShowsThePrologueInTheMessageWindow) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "540");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + "on:script : text 1 shown,frames:60,end");
    ASSERT_EQ(app.Run(), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo part : start"));
    EXPECT_TRUE(app.LogHas("movie : mv0000 skipped"));
    // The night theme, and the night sky crossing in out of black under the first line.
    EXPECT_TRUE(app.LogHas("script : BGM 2 play, fade 2000 ms, volume 200 : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("script : transition 0 over 1000 ms"));
    EXPECT_TRUE(app.LogHas("script : text 1 shown, voice 0"));
    EXPECT_FALSE(app.LogHas("script : text 2 shown")) << "the line waits for the player";
    EXPECT_FALSE(app.LogHas("no message window"));
    EXPECT_FALSE(app.LogHas("not drawn"));
    EXPECT_FALSE(app.LogHas("update failed"));
    EXPECT_FALSE(app.LogHas("存在していません"));
}

// Clicking through the prologue to the lamp square's question and picking the second answer
// ("まだ待とう") shows the line of waiting for dawn, not the other; the back log opened over the
// question's text holds the three spoken lines' voices. On the way the chime, the growl and the relit lamp were asked
// for; a quarter swing after the growl's damped shake started, the whole screen stands its full
// range aside from where the frame it started in showed it. The road goes on: Saku's question on
// the lamp's oil is answered by a click on its second button (the right one), Akari's "本当に行くの？"
// with yes; the shadow wolf's battle is fought by keys (a look at the system commands, then the
// fight) and the mist warden's with a pad, each won and followed by its line, then the story's
// best battles until a decide. Then the
// ending: the clear data is saved into no.01 with a comment, the staff roll ends at a key, and
// the title comes back, now with the extras and the extra battle. The run leaves its saves for
// the next one of the road.
TEST_F(LogoPartTest, PickingTheSecondAnswerWaitsForDawnAndTheBackLogHoldsTheVoices) {
    const std::filesystem::path start = app.ModuleDir() / "start.ppm", peak = app.ModuleDir() / "peak.ppm";
    const std::string comment = "夜明けの灯";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "40000");
    // The boot dialog's OK; the clear data's comment dialog then waits for the player's keys.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", start.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "script : SE 23 play");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", peak.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "50");
    // At the question's text Backspace opens the back log and Escape closes it; Enter moves on,
    // then Down and Enter pick the second answer.
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame + ClickThrough(std::size(kTextsToTheQuestion) - 2,
                            "on:script : text 10 shown,on:script : waiting at the page end,key:8,frames:400,key:27,"
                            "on:adventure : back log closed,frames:120,key:13,frames:120,key:40,frames:10,key:13,"
                            "on:script : text 12 shown,frames:120,key:13,on:script : text 14 shown,frames:120,key:13,"
                            "on:question 1 : buttons wait,frames:2,click:584:424,"
                            "on:script : text 16 shown,frames:120,key:13,"
                            "on:adventure : query,frames:60,key:13," + kWolfFight +
                            "on:adventure : message,frames:60,key:13," + kPadFight +
                            "on:adventure : message,frames:60,key:13,"
                            "on:battle : ranking of category 0 opened,frames:150,key:13,"
                            "on:script : game clear,frames:60,key:13,"
                            "on:save screen : page 0 shown (mode 0),frames:2,key:13,"
                            "on:save comment : dialog opened,frames:5,text:" + comment + ",frames:5,key:13,"
                            "on:save screen : saved into slot 1,frames:10,key:27,"
                            "on:staff roll : start,frames:60,key:13,"
                            "on:script : adventure end,on:title : menu ready,end"));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();
    app.KeepState(RoadState("clear-data"));
    std::vector<unsigned> expected(std::begin(kTextsToTheQuestion), std::end(kTextsToTheQuestion));
    expected.insert(expected.end(), {12, 14, 16});
    EXPECT_EQ(TextsShown(app, "staff roll : start"), expected);
    EXPECT_TRUE(app.LogHas("question 1 : answer 1 chosen by a click, value 2"));
    EXPECT_TRUE(app.LogHas("script : question 1 answered 2"));
    EXPECT_TRUE(app.LogHas("adventure : query answered 1"));
    EXPECT_TRUE(app.LogHas("adventure : message \"影狼は霧の向こうへ退いた。\"")) << "the battle was won";
    // Both battles fought for real: the party of three on the field against each enemy, the
    // wolf's system commands opened and left by keys, blows exchanged, the warden fought with the
    // pad, and each won, with the story's line after it.
    ExpectLoggedInOrder(app, {"battle : started against \"影狼\" on field 0", "battle : set up, field 0, 3 against 1",
                              "battle : command menu for", "battle menu : system commands shown",
                              "battle menu : back to the commands", "battle : 影狼 takes", "battle : over with result 0",
                              "adventure : message \"影狼は霧の向こうへ退いた。\"",
                              "battle : started against \"霧の番人\" on field 0", "test hook : virtual pad attached 1",
                              "battle : set up, field 0, 3 against 1", "battle : 霧の番人 takes",
                              "battle : over with result 0", "adventure : message \"霧の番人は大灯台の光の中へしりぞいた。\""});
    EXPECT_TRUE(app.LogHas("hits with \"影噛み\" (target mode 0")) << "the wolf's bite reached its targets";
    {
        // The top button's middle, among the system commands and back among the skills.
        std::vector<std::string> colours;
        for (const auto& record : app.LogRecords()) {
            const std::string line = Platform::Utf16ToUtf8(record.Text());
            if (line.find("test hook : input colour") != std::string::npos && line.find("(392, 248)") != std::string::npos)
                colours.push_back(line);
        }
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_NE(colours[0], colours[1]) << "the system commands have no top button";
    }
    EXPECT_TRUE(app.LogHas("battle : ranking closed")) << "the story's best battles were shown";
    EXPECT_TRUE(app.LogHas("script : text 3 shown, voice 100001"));
    EXPECT_TRUE(app.LogHas("adventure : back log opened : voices 100001 200002 300003"));
    EXPECT_FALSE(app.LogHas("の再生を開始できませんでした")) << "the voices played";
    for (const char* request : {"script : BGM 2 play, fade 2000 ms, volume 200 : hr=0x00000000",
                                "script : SE 18 play, fade 0 ms, volume 256 : hr=0x00000000",
                                "script : SE 23 play, fade 0 ms, volume 256 : hr=0x00000000",
                                "script : SE 19 play, fade 0 ms, volume 256 : hr=0x00000000"})
        EXPECT_TRUE(app.LogHas(request)) << request;
    EXPECT_FALSE(app.LogHas("not drawn"));
    // The ending, in its order: the clear data saved, the staff roll, the title.
    const std::vector<std::string> ending = {"script : game clear",          "script : save screen opened",
                                             "save screen : saved into slot 1", "staff roll : start : kind=0",
                                             "staff roll : end : kind=0",    "script : staff roll returned",
                                             "script : adventure end",       "title : enter",
                                             "title : menu of 8 buttons, completion flags 0x00000004"};
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < ending.size() && Platform::Utf16ToUtf8(record.Text()).find(ending[found]) != std::string::npos)
            ++found;
    EXPECT_EQ(found, ending.size()) << "the ending stopped before \"" << ending[std::min(found, ending.size() - 1)]
                                    << "\"";
    // no.01 holds the clear data, marked as the script's save, with its title and the comment.
    const std::u16string clearData = Platform::Utf8ToUtf16((app.SaveDir() / "Talvonex001.bin").string());
    EXPECT_EQ(VerifyLocalSaveDigest(clearData.c_str()), S_OK);
    {
        SLocalSaveHeader header{};
        CRWFile in;
        ASSERT_EQ(in.Open(clearData.c_str(), true, false, false), S_OK) << "no.01 was written";
        ASSERT_EQ(ReadLocalSaveHeader(in.GetHandle(), &header, false, nullptr, nullptr), S_OK);
        EXPECT_EQ(std::u16string(header.title), u"クリアデータ");
        EXPECT_EQ(std::u16string(header.comment), Platform::Utf8ToUtf16(comment));
        EXPECT_EQ(header.optionByte & 1, 1) << "marked";
        // The play time is the time the adventure ran before the save, as the log's clock saw it.
        const auto msOfDay = [](const SYSTEMTIME& t) {
            return ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
        };
        long long entered = -1, saved = -1;
        for (const auto& record : app.LogRecords()) {
            const std::string text = Platform::Utf16ToUtf8(record.Text());
            if (entered < 0 && text.find("adventure part : enter") != std::string::npos)
                entered = msOfDay(record.time);
            if (saved < 0 && text.find("save screen : saved into slot 1") != std::string::npos)
                saved = msOfDay(record.time);
        }
        ASSERT_TRUE(entered >= 0 && saved >= 0);
        const long long played = (saved - entered + 86400000) % 86400000;
        EXPECT_GT(static_cast<long long>(header.playTime), played * 9 / 10 - 1000) << played << " ms of play";
        EXPECT_LT(static_cast<long long>(header.playTime), played + 1000) << played << " ms of play";
    }

    const std::vector<DWORD> before = ReadScreenshot(start), after = ReadScreenshot(peak);
    ASSERT_EQ(before.size(), 800u * 600u) << "no screenshot as the shake starts";
    ASSERT_EQ(after.size(), 800u * 600u) << "no screenshot at its first peak";
    // The shift that best lays the frame the shake started in over the peak's frame, searched over
    // the picture above the window: a quarter swing in, the screen stands its whole range (12)
    // aside.
    const auto mismatch = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b, int dx, int dy) {
        long sum = 0;
        for (int y = 40; y < 420; y += 2)
            for (int x = 40; x < 760; x += 2) {
                const DWORD p = a[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                const DWORD q = b[static_cast<size_t>(y - dy) * 800 + static_cast<size_t>(x - dx)];
                for (int shift = 0; shift <= 16; shift += 8)
                    sum += std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF));
            }
        return sum;
    };
    int bestX = 0, bestY = 0;
    long best = mismatch(after, before, 0, 0);
    const long unshifted = best;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -16; dx <= 16; ++dx)
            if (const long m = mismatch(after, before, dx, dy); m < best) {
                best = m;
                bestX = dx;
                bestY = dy;
            }
    // Sideways, where the picture's upright shapes pin it down; the pad's vibration, started with
    // it, may move the screen by up to 3 more. The scene's own motion between the two frames leaves
    // about half of the unshifted mismatch whatever the shift: a screen only partly moved leaves
    // far more.
    EXPECT_GE(std::abs(bestX), 9) << bestX << ", " << bestY;
    EXPECT_LT(best * 3, unshifted * 2) << "the whole screen moved";
}

// The next game, on the saves and the global save that the first one left. At its first line the
// bar's load key opens the screen on no.01 (the clear data), whose load (the query answered yes)
// starts "main2" again with the variables (the line of a night seen through) and the party of
// three kept. The oil question's right answer, clicked in the first game, comes tinted pale yellow
// (the face's white lines through 0x76F3FE), the other not; answered again, by keys this time, it
// takes the same branch.
TEST_F(LogoPartTest, TheClearDataStartsASecondGameWithTheAnswerClickedBeforeTinted) {
    ASSERT_TRUE(app.TakeState(RoadState("clear-data"))) << "the first game's run leaves it, and ctest runs that first";
    const std::filesystem::path asked = app.ModuleDir() / "asked.ppm";
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "5100");
    app.SetEnv("TALVONEX_SCREENSHOT", asked.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "question 1 : buttons wait");
    std::string steps = ClickThrough(std::size(kTextsToTheQuestion) - 1,
                                     "frames:120,key:40,frames:10,key:13,on:script : text 12 shown,frames:120,key:13,"
                                     "on:script : text 14 shown,frames:120,key:13,"
                                     "on:question 1 : buttons wait,frames:2,key:40,frames:10,key:13,"
                                     "on:script : text 16 shown,end",
                                     {{0, "frames:120,key:114,on:save screen : page 0 shown (mode 1),frames:2,key:13,"
                                          "on:dialog : taking input,frames:2,key:37,frames:5,key:13,"
                                          "on:script : text 19 shown,frames:120,key:13,on:script : text 1 shown,"}});
    // Saku's gift is owned since the first game: no notice comes to close.
    const size_t notice = steps.find(kCloseItemNotice);
    ASSERT_NE(notice, std::string::npos);
    steps.erase(notice, kCloseItemNotice.size() + 1);
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("question 1 : answer 1 chosen by a key, value 2"))
        << "texts shown: " << ::testing::PrintToString(TextsShown(app));
    EXPECT_TRUE(app.LogHas("script : text 16 shown"));
    // The clear data starts "main2" from its top: the line only a night seen through shows, and
    // the first member joining finds the party of three.
    const std::vector<std::string> loaded = {"save screen : load slot 1 (result 1)", "adventure : start mode 1",
                                             "adventure : running \"main2\" at 0x00000000", "party : add : "};
    std::string party;
    size_t next = 0;
    // The loaded members keep their ids: no character is made again from its preset.
    std::vector<std::string> madeAfterLoad;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        if (next < loaded.size() && text.find(loaded[next]) != std::string::npos && ++next == loaded.size())
            party = text.substr(text.find(loaded.back()) + loaded.back().size());
        if (next >= 2 && text.find("\" from preset \"") != std::string::npos) madeAfterLoad.push_back(text);
    }
    EXPECT_EQ(next, loaded.size()) << "missing or out of order: " << (next < loaded.size() ? loaded[next] : "");
    EXPECT_EQ(party, "灯, 蓮, 朔");
    EXPECT_EQ(madeAfterLoad, std::vector<std::string>{});
    const std::vector<unsigned> texts = TextsShown(app);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<unsigned>(texts.begin(), texts.begin() + 3), (std::vector<unsigned>{1, 19, 1}))
        << "the first line, then after the load the night seen through and the first line again";
    const std::vector<DWORD> question = ReadScreenshot(asked);
    ASSERT_EQ(question.size(), 800u * 600u) << "no screenshot of the question";
    // Pixels of an answer button's face, 190 x 32 from its corner, whose colour is the tint's: red
    // and green high, blue far below. The focus glow and the mark only add light that is never
    // that yellow; the untinted lines are white and pale blue.
    const auto tinted = [&](int left, int top) {
        int count = 0;
        for (int y = top; y < top + 32; ++y)
            for (int x = left; x < left + 190; ++x) {
                const DWORD c = question[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
                count += r > 150 && g > 150 && b + 80 < r;
            }
        return count;
    };
    EXPECT_GT(tinted(489, 408), 150) << "the answer clicked before";
    EXPECT_EQ(tinted(489, 371), 0) << "the other answer";
    // The panel's parts at their places, none over another: the label and the question in panel 1
    // above the answers and left of the back-log button, each answer's text across its face.
    const auto light = [&](int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const DWORD c = question[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                count += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200;
            }
        return count;
    };
    EXPECT_GT(light(517, 298, 650, 316), 30) << "QUESTION";
    EXPECT_GT(light(521, 318, 650, 366), 150) << "the question, which the message window no longer holds";
    for (const int top : {371, 408}) {
        EXPECT_GT(light(520, top + 4, 560, top + 28), 10) << "the left of the answer's text at " << top;
        EXPECT_GT(light(600, top + 4, 640, top + 28), 10) << "the right of the answer's text at " << top;
    }
}

// Picking the lamp square's first answer makes the choice point's automatic save: auto.01 (slot
// 101, the rotation's first) alone, whole by its digest, with a history entry. Its thumbnail, taken
// with the choices shown, is the screen shrunk by 8: by regions away from the windows it shows the
// night sky the mosaic came back to, dark blue above and lighter below, the moon, and where the
// bust-ups of Akari and Ren stood before they left, the sky and no face.
TEST_F(LogoPartTest, TheAnswerToTheLampSquaresQuestionWritesAuto01WithTheSkyAsItsThumbnail) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3100");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "script : text 10 shown");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               ClickThrough(std::size(kTextsToTheQuestion) - 1, "frames:120,key:13,on:script : text 11 shown,end"));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    ASSERT_TRUE(app.LogHas("script : text 11 shown"));
    EXPECT_FALSE(app.LogHas("script : text 12 shown"));
    // The theater ran at the square with the screen objects cleared; the sky below is the picture
    // the script set again after it.
    EXPECT_TRUE(app.LogHas("script : theater running, 0 screen objects"));
    EXPECT_TRUE(app.LogHas("script : theater gone, 0 screen objects"));
    // Its script met the two lines at their anchors, Akari walking before the first and Ren
    // turning in her place before the end.
    for (const char* line : {"script : theater script \"square\" loaded", "theater : anchor 1 reached",
                             "theater : anchor 2 reached", "theater : eso 1 swapped for eso 2",
                             "theater : anchor 3 reached"})
        EXPECT_TRUE(app.LogHas(line)) << line;
    EXPECT_FALSE(app.LogHas("存在していません")) << "every actor was there";
    EXPECT_FALSE(app.LogHas("Save failed"));
    EXPECT_FALSE(app.LogHas("choice point"));
    const std::filesystem::path file = app.SaveDir() / "Talvonex101.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(app.SaveDir() / "Talvonex102.bin"));
    const std::u16string path = Platform::Utf8ToUtf16(file.string());
    EXPECT_EQ(VerifyLocalSaveDigest(path.c_str()), S_OK);

    TestSupport::CGfxTestGraphics graphics{{.target = &g_Graphics}};
    CSSurface thumbnail;
    ASSERT_EQ(CreateThumbnailSurface(&thumbnail), S_OK);
    ASSERT_TRUE(thumbnail.GetFormat() == D3DFMT_X8R8G8B8 || thumbnail.GetFormat() == D3DFMT_A8R8G8B8)
        << "pixels read as 32-bit words";
    SLocalSaveHeader header{};
    {
        CRWFile in;
        ASSERT_EQ(in.Open(path.c_str(), true, false, false), S_OK);
        ASSERT_EQ(ReadLocalSaveHeader(in.GetHandle(), &header, true, &thumbnail, nullptr), S_OK);
    }
    EXPECT_NE(header.saveTime, 0u);
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(thumbnail.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    const auto small = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x] & 0xFFFFFF;
    };
    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    const auto big = [&](int x, int y) {
        return screen[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
    };
    // Thumbnail blocks of 2 x 2 (16 x 16 of the screen) by their top-left corner.
    const struct {
        const char* what;
        int x, y;
    } regions[] = {{"sky top left", 2, 2}, {"sky top right", 95, 2},  {"sky low", 2, 44},
                   {"moon", 73, 14},       {"Akari's place", 27, 46}, {"Ren's place", 72, 46}};
    std::vector<DWORD> means;
    for (const auto& r : regions) {
        const DWORD mean = BoxMean(small, r.x, r.y, r.x + 2, r.y + 2);
        means.push_back(mean);
        EXPECT_TRUE(
            TestSupport::RgbNear(mean, BoxMean(big, r.x * 8, r.y * 8, r.x * 8 + 16, r.y * 8 + 16), 10))
            << r.what;
    }
    thumbnail.UnlockRect();
    const DWORD top = means[0], low = means[2];
    EXPECT_GT(top & 0xFF, (top >> 16 & 0xFF) + 8) << std::hex << top;
    EXPECT_LT(top & 0xFF, 0x50u) << std::hex << top;
    EXPECT_GT(low & 0xFF, (top & 0xFF) + 0x10) << std::hex << low;
    EXPECT_GT(means[3] >> 16 & 0xFF, (top >> 16 & 0xFF) + 0x20)
        << "the moon lights its block " << std::hex << means[3];
    for (size_t i : {4u, 5u})
        for (const DWORD face : {0xF4D8BCu, 0xF0D2B4u})
            EXPECT_FALSE(TestSupport::RgbNear(means[i], face, 40)) << regions[i].what;
}

// The lamp square's theater. Akari's line moved on before she reaches the lamp, and a key at the
// anchor's wait, skip her walk: the theater comes to its second anchor as soon as the scenario waits
// there. Then the scene plays to its end, the theater goes and the scenario steps on. At each anchor
// the actors stand where the script puts them, read against the bare stage at the right, where no
// actor ever stands: at the first Akari by the gate; at the second Akari at the lamp and the gate
// bare; once the swap has turned, Ren at the lamp in her place and she gone. The square itself stands
// on the stage at the first: the paving before the figures' feet and the lantern of the great lamp by
// Akari's mark are not the bare night behind the bodies.
TEST_F(LogoPartTest, SkippingTheWalkLeavesEachActorWhereTheScriptPutsItAndTheSceneEnds) {
    // The actors and everything else come from the archives the code names: no theater folder, and
    // no loose folder beside an archive.
    std::vector<std::filesystem::path> loose{app.DataDir() / "atcp", app.DataDir() / "atsg"};
    for (const auto& entry : std::filesystem::directory_iterator(app.DataDir())) {
        std::filesystem::path archive = entry.path();
        if (entry.is_directory() && std::filesystem::exists(archive.replace_extension(".arc")))
            loose.push_back(entry.path());
    }
    for (const auto& folder : loose) std::filesystem::remove_all(folder);
    const std::filesystem::path first = app.ModuleDir() / "anchor1.ppm";
    // Only a guard against a run that never ends: while the worker loads the square's pictures on a
    // loaded machine the frames go on, so it lies far above the frames the road takes.
    app.SetEnv("TALVONEX_FRAME_LIMIT", "30000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", first.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "theater : anchor 1 reached");
    // The second shot only measures the game time from the walk's start to the second anchor.
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", (app.ModuleDir() / "anchor2.ppm").string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "theater : anchor 2 waits");
    // Points of the figures' bodies above the message window: the gate, the lamp, the bare stage.
    constexpr int kGate = 160, kLamp = 400, kBare = 640, kBody = 370;
    std::string shots;
    for (const int x : {kGate, kLamp, kBare})
        shots += "shot:" + std::to_string(x) + ":" + std::to_string(kBody) + ",";
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               ClickThrough(10, "on:script : text 17 shown,ms:900,key:13,"
                                                       "on:script : theater anchor 2 waits,key:13,"
                                                       "on:script : text 18 shown," + shots + "ms:1500," + shots +
                                                       "key:13,on:script : text 10 shown,end"));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<Tools::SLogRecord> records = app.LogRecords();
    const auto logIndex = [&](const std::string& text) {
        for (size_t i = 0; i < records.size(); ++i)
            if (Platform::Utf16ToUtf8(records[i].Text()).find(text) != std::string::npos) return i;
        return records.size();
    };
    // Unskipped, the 5 s walk would keep the theater from its anchor over three seconds longer.
    const size_t asked = logIndex("script : theater anchor 2 waits"), came = logIndex("theater : anchor 2 waits");
    ASSERT_LT(asked, came);
    ASSERT_LT(came, records.size());
    // In game time, which a slow machine does not stretch: the walk starts as the first anchor is
    // met and would last 5 s; skipped, it ends at the key pressed 0.9 s into Ren's line.
    unsigned long long walked = 0;
    for (const auto& record : records)
        std::sscanf(Platform::Utf16ToUtf8(record.Text()).c_str(),
                    "test hook : screenshot \"%*[^\"]\" written %llu ms after the first", &walked);
    EXPECT_GT(walked, 0u) << "no game time to the second anchor";
    EXPECT_LT(walked, 3000u) << "the walk was skipped";
    EXPECT_LT(logIndex("theater : eso 1 swapped for eso 2"), logIndex("theater : anchor 3 reached"));
    EXPECT_LT(logIndex("theater : anchor 3 reached"), logIndex("script : theater gone"));
    EXPECT_LT(logIndex("script : theater gone"), logIndex("script : text 10 shown"));
    EXPECT_FALSE(app.LogHas("存在していません"));
    EXPECT_FALSE(app.LogHas("not drawn"));

    const std::vector<DWORD> atFirst = ReadScreenshot(first);
    ASSERT_EQ(atFirst.size(), 800u * 600u) << "no screenshot at the first anchor";
    const std::vector<unsigned> later = InputShots();
    ASSERT_EQ(later.size(), 6u) << "no colours at the second anchor and after the swap";
    const auto bare = [](DWORD colour, DWORD stage) { return TestSupport::RgbNear(colour, stage, 12); };
    const DWORD stage = Around(atFirst, kBare, kBody), akari = Around(atFirst, kGate, kBody);
    EXPECT_FALSE(bare(akari, stage)) << "Akari by the gate at the first anchor";
    EXPECT_TRUE(bare(Around(atFirst, kLamp, kBody), stage)) << "no one at the lamp yet";
    const struct {
        const char* what;
        int x, y;
    } square[] = {{"the paving at the right", kBare, 400}, {"the paving at the lamp", kLamp + 100, 400},
                  {"the great lamp's lantern", 478, 75}};
    for (const auto& s : square)
        EXPECT_FALSE(TestSupport::RgbNear(Around(atFirst, s.x, s.y), stage, 24))
            << s.what << std::hex << " 0x" << Around(atFirst, s.x, s.y) << " against 0x" << stage;
    EXPECT_TRUE(bare(later[0], later[2])) << "the gate bare at the second anchor";
    EXPECT_TRUE(TestSupport::RgbNear(later[1], akari, 24)) << "Akari at the lamp at the second anchor";
    EXPECT_TRUE(bare(later[3], later[5])) << "the gate bare after the swap";
    EXPECT_FALSE(bare(later[4], later[5])) << "Ren at the lamp after the swap";
    EXPECT_FALSE(TestSupport::RgbNear(later[4], akari, 40)) << "in Akari's place, not Akari";
}

// Akari and Ren fade in as bust-ups standing on their pictures' origins (the bottom centre) at x
// 220 and 580: in the frame of Ren's line, after his cross-fade, each face and clothes are where
// the picture puts them and the clear ground above shows the sky. The square is wiped in over the
// street: half-way through the wipe one half of the screen still shows the street, as it stood when
// the wipe began, and the other the square.
TEST_F(LogoPartTest, TheBustUpsStandOnTheirOriginsAndTheWipeIsHalfWayInItsMiddleFrame) {
    const std::filesystem::path start = app.ModuleDir() / "start.ppm", middle = app.ModuleDir() / "middle.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2300");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", start.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "script : transition 10 over 1200 ms");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", middle.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "600");
    const struct {
        int x, y;
        DWORD colour;  // 0: the sky, read at (30, 130)
    } regions[] = {{220, 375, 0xF4D8BC}, {150, 365, 0x3A2418}, {70, 130, 0},
                   {580, 375, 0xF0D2B4}, {664, 365, 0xAAB0BC}, {430, 130, 0}};
    // Read in the wait on Ren's line (the fourth text).
    std::string shots = "frames:2,shot:30:130,";
    for (const auto& r : regions)
        shots += "shot:" + std::to_string(r.x) + ":" + std::to_string(r.y) + ",";
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               ClickThrough(7, "on:ms after the first,end", {{3, shots}}));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<unsigned> colours = InputShots();
    ASSERT_EQ(colours.size(), std::size(regions) + 1);
    for (size_t i = 0; i < std::size(regions); ++i)
        EXPECT_TRUE(TestSupport::RgbNear(colours[i + 1], regions[i].colour ? regions[i].colour : colours[0], 24))
            << regions[i].x << "," << regions[i].y << std::hex << " 0x" << colours[i + 1];

    const std::vector<DWORD> before = ReadScreenshot(start), half = ReadScreenshot(middle);
    ASSERT_EQ(before.size(), 800u * 600u) << "no screenshot as the wipe starts";
    ASSERT_EQ(half.size(), 800u * 600u) << "no screenshot half-way";
    // Bands of rows above the window: the same as the street, or not.
    const auto same = [&](int top) {
        int equal = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = 10; x < 790; x += 10)
                equal += TestSupport::RgbNear(before[y * 800 + x], half[y * 800 + x], 12);
        return equal * 100 / (20 * 78);
    };
    const int high = same(30), low = same(400);
    EXPECT_NE(high > 80, low > 80) << "one half still the street: " << high << "% " << low << "%";
    EXPECT_TRUE(high < 30 || low < 30) << "the other the square: " << high << "% " << low << "%";
    EXPECT_FALSE(app.LogHas("not drawn"));
    EXPECT_FALSE(app.LogHas("存在していません"));
}

// At the lamp square the flame burns over the 3D scene: its region read as the square's first line
// shows, a tenth of a second later (frames run as fast as they draw: a frame later can be too
// soon for the breath to show), and on the relit lamp's line, after its flash (seconds later: the
// 2 s part has looped). Once the square is over, the mosaic brings back the night sky for the
// lamp square's question: the run ends as the question's line is moved on from, and its last frame
// is read by regions, away from the windows, with no face where Akari and Ren stood.
TEST_F(LogoPartTest, TheFlameBurnsOverTheSquareAndTheQuestionComesOverTheNightSky) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3100");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    // The flame stands on the great lamp's post, the point the first camera looks at, and keeps to
    // it as the camera turns: its region is read where the camera beside the lamp shows the post.
    POINT post{};
    {
        IDirect3D9* d3d = nullptr;
        IDirect3DDevice9* device = nullptr;
        D3DPRESENT_PARAMETERS params{};
        ASSERT_EQ(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params), S_OK);
        post = TestSupport::Object3DScreenOf(device, {{18, 12, -18}, {6, 8, 6}}, 0, 8, 0);
        device->Release();
        d3d->Release();
    }
    const auto flameAt = [&](int dx, int dy) {
        return "shot:" + std::to_string(post.x + dx) + ":" + std::to_string(post.y + dy) + ",";
    };
    const std::string flameShots = flameAt(0, 50) + flameAt(-8, 30);
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame + ClickThrough(std::size(kTextsToTheQuestion) - 1, "end",
                            {{8, "frames:3," + flameShots + "ms:100," + flameShots},
                             {10, "frames:25," + flameShots}}));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<unsigned> flame = InputShots();
    ASSERT_EQ(flame.size(), 6u);
    // Lit: at one point of each pair at least a warm colour, red well above blue.
    const auto lit = [](unsigned c) { return (c >> 16 & 0xFF) > 0x80 && (c >> 16 & 0xFF) > (c & 0xFF) + 0x20; };
    for (size_t i = 0; i < flame.size(); i += 2)
        EXPECT_TRUE(lit(flame[i]) || lit(flame[i + 1])) << i << std::hex << " 0x" << flame[i] << " 0x" << flame[i + 1];
    EXPECT_FALSE(std::equal(flame.begin(), flame.begin() + 2, flame.begin() + 2)) << "the flame breathes";
    EXPECT_FALSE(app.LogHas("effect animation : not drawn"));
    EXPECT_TRUE(app.LogHas("3D object : scene prepared"));
    EXPECT_FALSE(app.LogHas("error : 3D object"));
    EXPECT_TRUE(app.LogHas("script : transition 38 over 1000 ms"));
    EXPECT_FALSE(app.LogHas("not drawn"));
    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    // The sky: dark blue at the top, lighter lower down; the crescent moon's lit edge.
    const DWORD top = Around(screen, 30, 30), low = Around(screen, 20, 360);
    EXPECT_GT(top & 0xFF, (top >> 16 & 0xFF) + 8) << std::hex << top;
    EXPECT_LT(top & 0xFF, 0x50u) << std::hex << top;
    EXPECT_GT(low & 0xFF, (top & 0xFF) + 0x10) << std::hex << low;
    EXPECT_TRUE(TestSupport::RgbNear(Around(screen, 588, 118), 0xF5EEC8));
    for (const auto& face : {std::pair{220, 0xF4D8BCu}, {580, 0xF0D2B4u}})
        EXPECT_FALSE(TestSupport::RgbNear(Around(screen, face.first, 375), face.second)) << face.first;
    EXPECT_FALSE(app.LogHas("update failed"));
}

// The opening movie plays full screen: the night sky is dark blue at first and warm once the
// great lamp is lit; a click ends it and the prologue follows.
TEST_F(LogoPartTest, TheOpeningMoviePlaysUntilAClickAndThePrologueFollows) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "820");
    app.SetEnv("TALVONEX_TEST_MOVIE", "shot:500:80:80,shot:4000:80:80,click:4200");
    // The boot movie is skipped by a key before the hook's first time: its times are the opening's.
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:logo : boot movie,key:13," + TestSupport::kTitleNewGame + "on:script : text 1 shown,end");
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
    EXPECT_TRUE(app.LogHas("script : text 1 shown"));
}

// The logo part starts a new game: the adventure runs "main2" from its start, and the back-log key
// the bar takes opens the back log over the waiting first line, which holds until the back log
// has closed; then Enter moves on to the next. The bar's keys go on over the prologue: on the
// third line a quick save (its notice closed by Enter), a line read on, a quick load (its query
// answered "はい", left of the default "キャンセル") back to the third line, shown again with its
// voice, then the save screen and the settings, both cancelled, after which the same line still
// waits and Enter moves on to the fourth.
TEST_F(LogoPartTest, ANewGameRunsMain2AndTheBarOpensTheBackLogOverTheWaitingLine) {
    // Backspace opens the back log; Escape closes it; Enter moves on. F8 quick save, F9 quick
    // load, F2 the save screen, F1 the settings (without scripted steps the sheet cancels itself).
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               "on:script : text 1 shown,on:script : waiting at the page end,key:8,frames:400,key:27,on:adventure : back log closed,frames:"
               "120,key:13,on:script : text 2 shown,frames:120,key:13,"
               "on:script : text 3 shown,frames:120,key:119,on:adventure : quick save,frames:60,key:13,frames:60,"
               "key:13,on:script : text 4 shown,frames:120,key:120,on:adventure : quick load query,frames:60,key:37,"
               "frames:10,key:13,"
               "on:adventure : running,on:script : text 3 shown,frames:120,key:113,"
               "on:adventure : save screen opened,frames:120,key:27,on:adventure : save screen closed,frames:30,"
               "key:112,on:adventure : settings closed,frames:60,key:13,on:script : text 4 shown,end");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3900");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<std::string> order = {"title : result 0",
                                            "adventure part : enter",
                                            "adventure : running \"main2\" at 0x00000000",
                                            "script : text 1 shown",
                                            "adventure : back log opened",
                                            "adventure : back log closed",
                                            "script : text 2 shown",
                                            "script : text 3 shown, voice 100001",
                                            "adventure : quick save (newest slot ",
                                            "script : text 4 shown",
                                            "adventure : quick load of slot ",
                                            "adventure part : ended : kind=0",
                                            "adventure : running \"main2\"",
                                            "script : text 3 shown, voice 100001",
                                            "adventure : save screen opened (mode 0",
                                            "adventure : save screen closed",
                                            "adventure : settings opened",
                                            "adventure : settings closed",
                                            "script : text 4 shown"};
    // How many of the lines in order have come once the back log has closed, the loaded line has
    // shown and the settings have closed.
    const size_t throughBackLog = 6, throughLoadedLine = 14, throughSettings = 18;
    size_t next = 0;
    int saved = -1, loaded = -2;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        const size_t at = next;  // of the lines in order, how many came before this one
        if (next < order.size() && text.find(order[next]) != std::string::npos) ++next;
        std::sscanf(text.c_str(), "adventure : quick save (newest slot %d)", &saved);
        std::sscanf(text.c_str(), "adventure : quick load of slot %d", &loaded);
        if (at < throughBackLog) {
            EXPECT_EQ(text.find("script : text 2 shown"), std::string::npos) << "the line holds while the back log is open";
        }
        if (at >= throughLoadedLine && at < throughSettings) {
            EXPECT_EQ(text.find("script : text"), std::string::npos) << "the loaded line holds: " << text;
        }
    }
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
    EXPECT_EQ(loaded, saved) << "the newest quick save loaded";
    EXPECT_FALSE(app.LogHas("not drawn"));
}

// A new game's bar saves and loads through the save screen: on the second line the save key opens
// it, Enter on no.02 (below no.01, where the focus starts) asks for a comment, which is typed and
// taken with Enter, and the save is written. Escape closes the screen and the story reads on; the
// load key opens the screen again, now in load mode, showing no.02 with its picture and comment;
// loading it (the query answered yes with the keys) brings the second line back.
TEST_F(LogoPartTest, TheBarsSaveAndLoadKeysKeepACommentedSaveAndBringItsLineBack) {
    const std::filesystem::path shot = app.ModuleDir() / "load.ppm";
    const std::string comment = "灯の広場で";
    // Enter moves on; F2 saves, F3 loads.
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               "on:script : text 1 shown,frames:120,key:13,on:script : text 2 shown,frames:120,key:113,on:save screen : page 0 shown (mode 0),"
               "frames:2,key:40,frames:5,key:13,on:save comment : dialog opened,frames:5,text:" + comment + ",frames:5,key:13,"
               "on:save screen : saved into slot 2,frames:10,key:27,on:adventure : save screen closed,frames:10,"
               "key:13,on:script : text 3 shown,frames:120,key:114,on:save screen : page 0 shown (mode 1),"
               "frames:2,key:40,frames:5,key:13,on:dialog : taking input,frames:2,key:37,frames:5,key:13,"
               "on:script : text 2 shown,end");
    // The boot dialog's OK; the comment dialog then waits for the player's keys.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "save screen : page 0 shown (mode 1)");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3300");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<std::string> order = {"title : result 0",
                                            "adventure part : enter",
                                            "adventure : running \"main2\" at 0x00000000",
                                            "script : text 1 shown",
                                            "script : text 2 shown",
                                            "adventure : save screen opened (mode 0",
                                            "save comment : dialog opened for slot 2",
                                            "save screen : saved into slot 2",
                                            "adventure : save screen closed (result 0",
                                            "script : text 3 shown",
                                            "adventure : save screen opened (mode 1",
                                            "save screen : load slot 2 (result 2)",
                                            "adventure : save screen closed (result 1, slot 2)",
                                            "script : text 2 shown"};
    size_t next = 0;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        if (next < order.size() && text.find(order[next]) != std::string::npos) ++next;
    }
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
    EXPECT_FALSE(app.LogHas("not drawn"));

    // The slot holds the typed comment and the picture of the line it was saved on.
    EXPECT_FALSE(std::filesystem::exists(app.SaveDir() / "Talvonex001.bin"));
    const std::u16string path = Platform::Utf8ToUtf16((app.SaveDir() / "Talvonex002.bin").string());
    TestSupport::CGfxTestGraphics graphics{{.target = &g_Graphics}};
    CSSurface thumbnail;
    ASSERT_EQ(CreateThumbnailSurface(&thumbnail), S_OK);
    SLocalSaveHeader header{};
    {
        CRWFile in;
        ASSERT_EQ(in.Open(path.c_str(), true, false, false), S_OK) << "no.02 was written";
        ASSERT_EQ(ReadLocalSaveHeader(in.GetHandle(), &header, true, &thumbnail, nullptr), S_OK);
    }
    EXPECT_EQ(std::u16string(header.comment), Platform::Utf8ToUtf16(comment));
    EXPECT_EQ(VerifyLocalSaveDigest(path.c_str()), S_OK);

    // The load screen, by regions: no.02 (below no.01, top left) shows that picture at 1.2 times its
    // size in its well and its title and comment under its label; no.01 shows an empty well and one
    // line.
    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    const auto big = [&](int x, int y) { return screen[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)]; };
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(thumbnail.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    const auto small = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x] & 0xFFFFFF;
    };
    constexpr int kSlotX = 43, kSavedY = 39 + 97, kEmptyY = 39;
    // Blocks clear of the last-saved mark over the picture's top left corner; the same blocks of
    // the empty well are all of one colour, where the picture's sky and window are not.
    const auto wellBlock = [&](int top, int tx, int ty) {
        const int sx = kSlotX + 3 + tx * 6 / 5, sy = top + 3 + ty * 6 / 5;
        return BoxMean(big, sx + 1, sy + 1, sx + 11, sy + 11);
    };
    for (const auto& [tx, ty] : {std::pair{80, 5}, {45, 30}, {10, 40}, {10, 60}, {80, 60}}) {
        SCOPED_TRACE(testing::Message() << "thumbnail block at " << tx << ", " << ty);
        EXPECT_TRUE(TestSupport::RgbNear(wellBlock(kSavedY, tx, ty), BoxMean(small, tx, ty, tx + 10, ty + 10), 12));
        EXPECT_TRUE(TestSupport::RgbNear(wellBlock(kEmptyY, tx, ty), wellBlock(kEmptyY, 10, 40), 8))
            << std::hex << wellBlock(kEmptyY, tx, ty);
    }
    thumbnail.UnlockRect();
    EXPECT_FALSE(TestSupport::RgbNear(wellBlock(kSavedY, 10, 40), wellBlock(kSavedY, 10, 60), 8));
    // Lit text pixels in the caption's lines below the label (the scene has no title: the comment).
    const auto litIn = [&](int top) {
        int lit = 0;
        for (int y = top + 32; y < top + 68; ++y)
            for (int x = kSlotX + 126; x < kSlotX + 350; ++x)
                if ((big(x, y) & 0xFF) > 0xC0 && (big(x, y) >> 8 & 0xFF) > 0xC0 && (big(x, y) >> 16 & 0xFF) > 0xC0)
                    ++lit;
        return lit;
    };
    EXPECT_GT(litIn(kSavedY), 40) << "the title and comment of no.02";
    EXPECT_EQ(litIn(kEmptyY), 0) << "no.01 is empty";
}

// The bar's settings button opens the sheet over the adventure (configuration mode): "決定" gets the
// N key on the keyboard page, OK applies it, and N then advances the waiting line. The keys start
// once the line waits (while it types the bar's keys do nothing). N is pressed twice on each side
// (the first press of a line may only finish its typing), a few frames apart:
// before the rebinding no line follows the presses up to F1, after it one follows them before the
// next marker shot.
TEST_F(LogoPartTest, TheSettingsSheetRebindsTheAdvanceKeyOverTheAdventure) {
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               "on:script : text 1 shown,on:script : waiting at the page end,key:78,frames:2,key:78,frames:2,key:112,"
               "on:adventure : settings closed,frames:2,key:78,frames:2,key:78,frames:3,shot:1:1,frames:30");
    // The boot dialog's OK; then in the sheet the tree's eleventh entry is the keyboard page, row 4
    // of its list is "決定" (after the four directions); N, assign, OK.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:300,select:1142:10,wait:100,select:1117:4,key:1153:78,wait:50,"
                                        "click:1120,wait:100,click:1");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "1200");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();

    // Indices of the records that matter, in log order.
    std::vector<size_t> keysN;
    size_t keyF1 = 0, opened = 0, closed = 0, marker = 0;
    std::vector<std::pair<size_t, unsigned>> lines;
    const auto records = app.LogRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string text = Platform::Utf16ToUtf8(records[i].Text());
        unsigned line = 0;
        if (text.find("test hook : input key 0x4e") != std::string::npos) keysN.push_back(i);
        if (!keyF1 && text.find("test hook : input key 0x70") != std::string::npos) keyF1 = i;
        if (!opened && text.find("adventure : settings opened") != std::string::npos) opened = i;
        if (!closed && text.find("adventure : settings closed") != std::string::npos) closed = i;
        if (!marker && text.find("test hook : input colour") != std::string::npos) marker = i;
        if (std::sscanf(text.c_str(), "script : text %u shown", &line) == 1) lines.emplace_back(i, line);
    }
    ASSERT_EQ(keysN.size(), 4u);
    ASSERT_GT(opened, keyF1) << "the bar's settings button opened the sheet";
    ASSERT_GT(closed, opened) << "the sheet closed and the mode ended";
    ASSERT_GT(keysN[2], closed);
    ASSERT_GT(marker, keysN[3]);
    EXPECT_LT(keysN[1], keyF1);
    const auto lineIn = [&](size_t from, size_t to) {
        for (const auto& [at, line] : lines)
            if (at > from && at < to) return true;
        return false;
    };
    EXPECT_FALSE(lineIn(keysN[0], opened)) << "N did not advance a line before the rebinding";
    EXPECT_FALSE(lineIn(opened, keysN[2])) << "the line held under the sheet";
    EXPECT_TRUE(lineIn(keysN[2], marker)) << "the new key advanced the line";
    EXPECT_FALSE(app.LogHas("not drawn"));
}

}  // namespace

// The lamp square as the whole program draws it, in the frame the adventure's 3D object first
// draws it: the great lamp's lantern, found through WorldToScreen with the camera the script set,
// is lit, and the bloom's glow spreads a few pixels past its outline into the sky, which keeps its
// own colour further out. In the frame of the script's second camera the view has changed: the
// lantern is lit where that camera puts it, and where it stood before is dark. Over the first,
// top right, the block indicator has counted from 01 to 02: its panel's rim runs from x 602 to the
// screen's right edge, and the number "02" ends at x 757, from y 13, in the lamp's colour the
// script set.
TEST_F(LogoPartTest, TheGreatLampIsLitAndItsGlowSpreadsPastItsOutline) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm", turned = app.ModuleDir() / "turned.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2500");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "3D object : scene prepared");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", turned.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "script : 3D object look-at point");
    app.SetEnv("TALVONEX_TEST_INPUT",
               TestSupport::kTitleNewGame +
               ClickThrough(7, "on:ms after the first,end"));
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    ASSERT_TRUE(app.LogHas("3D object : scene prepared"));
    EXPECT_FALSE(app.LogHas("error : 3D object"));
    const std::vector<TestSupport::SObject3DCamera> cameras = TestSupport::LoggedObject3DCameras(app);
    ASSERT_GE(cameras.size(), 2u) << "the script sets the camera twice";

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    ASSERT_EQ(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params), S_OK);
    // The lantern is a box of 2 x 2.4 x 2 standing on (0, 10, 0).
    const POINT lanternTop = TestSupport::Object3DScreenOf(device, cameras[0], 0, 12.4f, 0);
    const POINT lantern = TestSupport::Object3DScreenOf(device, cameras[0], 0, 11.2f, 0);
    const POINT lanternTurned = TestSupport::Object3DScreenOf(device, cameras[1], 0, 11.2f, 0);
    device->Release();
    d3d->Release();

    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    const auto at = [&](LONG x, LONG y) { return screen.at(static_cast<size_t>(y) * 800 + static_cast<size_t>(x)); };
    const auto brightness = [](DWORD c) { return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)); };
    // The mean red of a box of the frame, in tenths.
    const auto red = [&](LONG left, LONG top, LONG right, LONG bottom) {
        long sum = 0, n = 0;
        for (LONG y = top; y < bottom; ++y)
            for (LONG x = left; x < right; ++x, ++n)
                sum += static_cast<long>(at(x, y) >> 16 & 0xFF);
        return n ? static_cast<int>(sum * 10 / n) : -1;
    };
    const DWORD sky = at(40, lanternTop.y);
    EXPECT_LT(brightness(sky), 200) << "a night sky far from the lamp";
    EXPECT_GT(brightness(at(lantern.x + 10, lantern.y)), brightness(sky) + 400) << "the lantern is lit";
    // The lantern's outline down its middle: the first row from above that is clearly not sky.
    LONG top = lanternTop.y - 30;
    while (top < lantern.y && brightness(at(lantern.x, top)) < brightness(sky) + 60) ++top;
    ASSERT_LT(top, lantern.y) << "no lantern outline above " << lantern.y;
    // The glow: warmer right over the outline than a little higher, and the sky's own colour
    // further out.
    const int skyRed = static_cast<int>(sky >> 16 & 0xFF) * 10;
    const int glowNear = red(lantern.x - 15, top - 3, lantern.x + 15, top);
    const int glowFar = red(lantern.x - 15, top - 6, lantern.x + 15, top - 3);
    EXPECT_GT(glowNear, glowFar + 20) << "the glow fades away from the outline";
    EXPECT_GT(glowFar, skyRed + 10) << "and spreads past it";
    EXPECT_NEAR(red(lantern.x - 15, top - 30, lantern.x + 15, top - 20), skyRed, 15) << "the sky further out";

    // The view changed: the lantern lies well away from where it stood, lit there; its old place
    // is no longer.
    const std::vector<DWORD> second = ReadScreenshot(turned);
    ASSERT_EQ(second.size(), 800u * 600u) << "no screenshot at the second camera";
    ASSERT_GT(std::abs(lanternTurned.x - lantern.x) + std::abs(lanternTurned.y - lantern.y), 100)
        << lanternTurned.x << ", " << lanternTurned.y;
    ASSERT_TRUE(lanternTurned.x >= 10 && lanternTurned.x < 790 && lanternTurned.y >= 10 && lanternTurned.y < 590);
    const auto brightest = [&](const std::vector<DWORD>& frame, POINT p) {
        int best = 0;
        for (LONG dy = -8; dy <= 8; ++dy)
            for (LONG dx = -8; dx <= 8; ++dx)
                best = std::max(best, brightness(frame.at(static_cast<size_t>(p.y + dy) * 800 + p.x + dx)));
        return best;
    };
    EXPECT_GT(brightest(second, lanternTurned), brightness(sky) + 400) << "the lantern lit where it turned to";
    EXPECT_GT(brightest(screen, lantern), brightest(second, lantern) + 300) << "and dark where it stood";

    const auto records = app.LogRecords();
    const auto logged = [&](const char* line) {
        for (size_t i = 0; i < records.size(); ++i)
            if (Platform::Utf16ToUtf8(records[i].Text()).find(line) != std::string::npos) return i;
        return records.size();
    };
    EXPECT_LT(logged("script : block indicator show 1"), logged("script : block indicator count to 2"));
    EXPECT_LT(logged("script : block indicator count to 2"), logged("3D object : scene prepared"));
    // The panel's rim 2 pixels wide and its plate; the "0" from x 676 and the "2" from x 717 as
    // seven segments 7 pixels thick: the "0" open in the middle, the "2" without its lower right.
    constexpr DWORD kRim = 0xD0A050, kDigits = 0xFFC860;
    const struct {
        const char* what;
        LONG x, y;
        DWORD colour;
        bool is;
    } points[] = {{"left rim", 602, 45, kRim, true},         {"left of the panel", 600, 45, kRim, false},
                  {"right rim", 799, 45, kRim, true},        {"top rim", 700, 0, kRim, true},
                  {"bottom rim", 700, 91, kRim, true},       {"below the panel", 700, 93, kRim, false},
                  {"0 top", 695, 16, kDigits, true},         {"0 left", 679, 30, kDigits, true},
                  {"0 middle", 695, 38, kDigits, false},     {"2 top", 736, 16, kDigits, true},
                  {"2 middle", 736, 38, kDigits, true},      {"2 lower left", 720, 52, kDigits, true},
                  {"2 lower right", 752, 52, kDigits, false}, {"2 bottom", 736, 59, kDigits, true}};
    for (const auto& p : points)
        EXPECT_EQ(static_cast<bool>(TestSupport::RgbNear(at(p.x, p.y), p.colour, 24)), p.is)
            << p.what << std::hex << " 0x" << (at(p.x, p.y) & 0xFFFFFF);
}

namespace {

// ---- the logo and the title

// The lit pixels (each channel above `floor`) of the screenshot inside [left, right) x [top, bottom).
size_t LitIn(const std::vector<DWORD>& screen, int left, int top, int right, int bottom, DWORD floor) {
    size_t lit = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const DWORD c = screen.at(static_cast<size_t>(y) * 800 + static_cast<size_t>(x));
            lit += (c >> 16 & 0xFF) > floor && (c >> 8 & 0xFF) > floor && (c & 0xFF) > floor;
        }
    return lit;
}

// A first start, the title's intro played out: the 3D square's great lamp lights the middle of
// the screen through the title picture, whose band under the menu is dark; the logo's name stands
// in its box; the left column's four labels are white, the right column's three grey (no game
// cleared yet: nothing of them brighter than 0x7F) and there is no fourth. A click on a grey
// button is refused and changes nothing; the quit button's click starts the closing fade, which a
// second click ends at once, and the program ends.
TEST_F(LogoPartTest, TheFirstTitleShowsThePictureTheLogoAndThreeGreyButtonsAndQuits) {
    const std::filesystem::path shot = app.ModuleDir() / "title.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "title : menu ready");
    app.SetEnv("TALVONEX_TEST_INPUT", "on:title : menu ready,frames:5,click:434:442,on:title : button 4 is grey,"
                                      "frames:5,click:235:532,on:title : button 3,frames:2,click:600:300");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(300)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("logo : boot movie 2")) << "no \"nBootMovie\" above 1 yet";
    EXPECT_TRUE(app.LogHas("movie : mv0002 playing"));
    EXPECT_TRUE(app.LogHas("title : 3D background loaded"));
    EXPECT_TRUE(app.LogHas("title : menu of 7 buttons, completion flags 0x00000000"));
    EXPECT_TRUE(app.LogHas("title : menu ready : 7 buttons, focus 0")) << "no save yet: the focus on the new game";
    for (const auto& record : app.LogRecords())
        EXPECT_NE(Platform::Utf16ToUtf8(record.Text()), "title : button 4") << "a grey button is not activated";
    EXPECT_FALSE(app.LogHas("title : result 3")) << "a grey button does nothing";
    EXPECT_TRUE(app.LogHas("title : closing fade cut short"));
    EXPECT_TRUE(app.LogHas("title : result 2, value 0"));
    EXPECT_TRUE(app.LogHas("main massage loop - leave")) << "the root task's end ends the program";
    EXPECT_FALSE(app.LogHas("frame limit"));

    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u);
    // The picture: the lamp's lantern lit in the middle (its near-white core flickers with the
    // flame between about 450 and 600 pixels; covered it has none), the band under the menu dark.
    EXPECT_GT(LitIn(screen, 340, 100, 460, 220, 150), 200u) << "the 3D square's lantern";
    EXPECT_LT(LitIn(screen, 560, 555, 780, 590, 40), 20u) << "the dark band";
    // The logo: its name's strokes, near white, inside the logo's box.
    EXPECT_GT(LitIn(screen, 40, 190, 340, 290, 200), 2000u) << "the logo's name";
    // The buttons: white labels in the left column, none brighter than the grey on the right.
    for (int row = 0; row < 4; ++row) {
        const int top = 427 + 30 * row;
        EXPECT_GT(LitIn(screen, 170, top + 5, 300, top + 25, 200), 40u) << "label " << row;
        if (row < 3) {
            EXPECT_EQ(LitIn(screen, 370, top + 5, 500, top + 25, 0x90), 0u) << "grey label " << row + 4;
            EXPECT_GT(LitIn(screen, 370, top + 5, 500, top + 25, 0x60), 20u) << "grey label " << row + 4;
        }
    }
    // No fourth button on the right: no frame and no label where the extra battle would be.
    EXPECT_EQ(LitIn(screen, 338, 517, 531, 547, 0x60), 0u);
    EXPECT_GT(LitIn(screen, 139, 517, 332, 547, 0x60), 40u) << "while the quit button stands there";
}

// An intro cut short by a click leaves nothing focused; the load key opens the load screen all
// the same, and back from it without a slot the menu returns (focus on the new game: no save).
// The settings key opens the settings over the title.
TEST_F(LogoPartTest, TheLoadAndSettingsKeysWorkWithNothingFocused) {
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT", "on:title : shown,click:600:300,on:title : menu ready,frames:5,key:114,"
                                      "on:save screen : page 0 shown (mode 1),frames:5,key:27,on:title : menu ready,"
                                      "frames:5,key:112,on:title : settings opened,frames:5,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(300)), 0) << app.Stderr();
    const std::vector<std::string> order = {"title : menu ready : 7 buttons, focus -1", "title : load screen opened",
                                            "title : load screen closed : slot -1",
                                            "title : menu ready : 7 buttons, focus 0", "title : settings opened"};
    ExpectLoggedInOrder(app, order);
    EXPECT_FALSE(app.LogHas("title : result"));
}

// What the front door can't do without is a fatal error: a "logo.png" that is no picture, a
// "title.vyk" of two images (0x8007049C). Loose files of the data folder win over gd.arc.
TEST_F(LogoPartTest, ABrokenLogoOrTitleImageIsAFatalError) {
    TestSupport::CTempDir scratch;
    TestSupport::WriteVyk(scratch, "title.vyk",
                          TestSupport::CImageLoadWorld::Container(
                              {TestSupport::PatternGreyPng(16, 16), TestSupport::PatternGreyPng(16, 16)}));
    const struct {
        const char* file;
        std::filesystem::path from;
        const char* logged;
    } cases[] = {{"logo.png", {}, "error : logo : \"logo.png\" in gd.arc"},
                 {"title.vyk", scratch.File("title.vyk"), "title.vyk holds 2 images, not one"}};
    for (const auto& c : cases) {
        TestSupport::CAppRun run;
        std::filesystem::copy(app.DataDir(), run.DataDir(), std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(run.DataDir() / "gd");
        if (c.from.empty())
            std::ofstream(run.DataDir() / "gd" / c.file, std::ios::binary) << "not a picture";
        else
            std::filesystem::copy_file(c.from, run.DataDir() / "gd" / c.file);
        run.SetEnv("ALSOFT_DRIVERS", "null");
        run.SetEnv("TALVONEX_FRAME_LIMIT", "1500");
        run.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
        ASSERT_EQ(run.Run({}, std::chrono::seconds(300)), 0) << c.file;
        EXPECT_TRUE(run.LogHas(c.logged)) << c.file;
        EXPECT_NE(run.Stderr().find("アプリケーションを終了します。"), std::string::npos) << c.file;
        EXPECT_FALSE(run.LogHas("title : menu ready")) << c.file;
    }
}

// The boot logo state steps 1, 2, 3, 0 from one start to the next. Enter pressed as the logo part
// starts, before the wait screen has closed, or in the frames before the movie, skips nothing: the
// boot movie plays to its end; a fast-forward (Ctrl) held as it starts skips it.
TEST_F(LogoPartTest, TheBootLogoStateCyclesFromStartToStartAndOnlyTheMoviesOwnInputSkipsIt) {
    app.SetEnv("TALVONEX_TEST_MOVIE", "");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "1500");
    std::vector<int> states;
    for (int start = 0; start < 4; ++start) {
        const bool early = start < 2;
        // While the wait screen closes; then in the frames before the movie, which its start forgets.
        const char* earlyStep = start == 0 ? "on:logo part : start,key:13," : "on:logo : skippable,key:13,";
        app.SetEnv("TALVONEX_TEST_INPUT", early ? std::string(earlyStep) + "on:title : enter,end"
                                                : std::string("on:logo : boot movie,key:17,on:title : enter,end"));
        ASSERT_EQ(app.Run({}, std::chrono::seconds(300)), 0) << app.Stderr();
        int state = -1;
        for (const auto& record : app.LogRecords())
            std::sscanf(Platform::Utf16ToUtf8(record.Text()).c_str(), "logo : boot logo state %d", &state);
        states.push_back(state);
        EXPECT_EQ(app.LogHas("logo : movie skipped"), !early) << start;
        EXPECT_EQ(app.LogHas("movie : mv0002 ended"), early) << start;
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 0}));
}

// The road's third run, on what the first game left: the title comes with the extras and the
// extra battle, its focus on the load button since a slot file exists; Enter opens the load
// screen; back from it without a slot the menu returns focused on load again; Enter once more, and
// no.01 (the clear data) loads (yes to the query), and "main2" starts again with the line only a
// night seen through shows.
TEST_F(LogoPartTest, TheTitleLoadsTheClearDataTheFirstGameSaved) {
    ASSERT_TRUE(app.TakeState(RoadState("clear-data"))) << "the first game's run leaves it, and ctest runs that first";
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3000");
    app.SetEnv("TALVONEX_TEST_INPUT", "on:title : menu ready,frames:5,key:13,on:save screen : page 0 shown (mode 1),"
                                      "frames:5,key:27,on:title : load screen closed,on:title : menu ready,frames:5,"
                                      "key:13,on:save screen : page 0 shown (mode 1),"
                                      "frames:2,key:13,on:dialog : taking input,frames:2,key:37,frames:5,key:13,"
                                      "on:script : text 19 shown,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<std::string> order = {"title : menu of 8 buttons, completion flags 0x00000004",
                                            "title : menu ready : 8 buttons, focus 1", "title : button 1",
                                            "title : load screen opened", "title : load screen closed : slot -1",
                                            "title : menu ready : 8 buttons, focus 1", "title : load screen opened",
                                            "save screen : load slot 1",
                                            "title : result 1, value 1", "adventure : start mode 1",
                                            "script : text 19 shown"};
    ExpectLoggedInOrder(app, order);
}

// Again on the first game's saves: the gallery's button, no longer grey, opens the extras' gallery,
// where the two pictures the story showed are unlocked and new; the first, opened by keys, shows in
// the viewer, which a drag moves and a cancel closes, and its mark is gone; a cancel leaves for the
// title. The extra battle's button starts a new game in "ExtraBattle" at "_begin", where the party
// of three meets the mist warden at level 5; won, the warden's line comes, and the scenario's end
// brings the title back.
TEST_F(LogoPartTest, TheExtraBattleFacesTheStrongerWardenAndReturnsToTheTitle) {
    ASSERT_TRUE(app.TakeState(RoadState("clear-data"))) << "the first game's run leaves it, and ctest runs that first";
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:600000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "20000");
    app.SetEnv("TALVONEX_TEST_INPUT", "on:title : shown,key:13,on:title : menu ready,frames:2,click:434:442,"
                                      "frames:3,move:790:20,on:CG gallery : ready,key:39,frames:2,key:13,"
                                      "on:CG viewer : shown,frames:2,drag:400:300:460:330,on:CG viewer : drag,"
                                      "frames:4,key:27,on:CG gallery : viewer closed,frames:2,key:27,"
                                      "on:title : shown,key:13,on:title : menu ready,"
                                      "frames:2,click:434:532," + kFight +
                                      "on:adventure : message,frames:60,key:13,"
                                      "on:script : adventure end,on:title : menu ready,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    const std::vector<std::string> order = {"title : result 3, value 0", "extras : enter mode 0",
                                            "CG gallery : page 0 of category 0, 16 entries, 2 unlocked, 2 new",
                                            "CG gallery : ready", "CG gallery : entry 0 opens",
                                            "CG viewer : entry 0, variation 0 of 1", "CG viewer : shown 800x600",
                                            "CG viewer : drag",
                                            "CG gallery : page 0 of category 0, 16 entries, 2 unlocked, 1 new",
                                            "CG viewer : closed",
                                            "extras : screen closed, next mode 4", "extras : frame ends",
                                            "extras : left", "title : enter",
                                            "title : button 7", "title : result 6, value 0",
                                            "adventure : battle against \"霧の番人_挑戦\" prepared",
                                            "adventure : message \"霧の番人は光の中へしりぞいた。\"",
                                            "script : adventure end", "title : enter", "title : menu ready"};
    ExpectLoggedInOrder(app, order);
    // The story's first text, not the battle script's own first words.
    bool storyStarted = false;
    for (const auto& record : app.LogRecords())
        storyStarted |= Platform::Utf16ToUtf8(record.Text()).rfind("script : text 1 shown", 0) == 0;
    EXPECT_FALSE(storyStarted) << "the story's start is not played";
}

}  // namespace
