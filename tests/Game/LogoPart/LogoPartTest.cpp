// End-to-end: the sample game runs headless: the opening movie, then a new game whose adventure
// plays the prologue ("main2") with the opening lines in its message window over the night sky
// and the bust-ups.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Common/vgs/VGSElements.h"
#include "Game/LogoPart/LampSquareScene.h"
#include "Game/LogoPart/Prologue.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/TevaKit.h"

namespace {

using TestSupport::ReadScreenshot;

// The input step that closes Saku's item-get notice, which holds the prologue until a key: once
// it has faded in, Enter.
const std::string kCloseItemNotice = "on:item notice : open,frames:12,key:13";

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
// (the eighth) flash and end them. Akari and Ren, who stepped in at their first lines, have left
// before the lamp square: the run ends on the night sky, back from the backdrop's changes, under the
// lamp square's question: its last frame by regions, away from the windows. The lamp's flame burns
// over the square from the growl on.
TEST_F(LogoPartTest, TheLampSquareShakesFlashesAndEndsOnTheNightSkyAfterTheBustUpsLeft) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2200");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    // The great lamp's flame over the square: its region read a few frames after it starts, one
    // frame later, and after the relit lamps' line (over 4 s later: the 2 s part has looped) once
    // their flash has faded most of the way.
    const std::string flameShots = "shot:400:350,shot:392:330";
    app.SetEnv("TALVONEX_TEST_INPUT", kCloseItemNotice + ",on:logo part : flame : hr=0x00000000,frames:3," +
                                          flameShots + ",frames:1," + flameShots +
                                          ",on:logo part : message 8,frames:25," + flameShots);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();
    const std::vector<unsigned> flame = InputShots();
    ASSERT_EQ(flame.size(), 6u);
    // Lit: at one point of each pair at least a warm colour, red well above blue.
    const auto lit = [](unsigned c) { return (c >> 16 & 0xFF) > 0x80 && (c >> 16 & 0xFF) > (c & 0xFF) + 0x20; };
    for (size_t i = 0; i < flame.size(); i += 2)
        EXPECT_TRUE(lit(flame[i]) || lit(flame[i + 1])) << i << std::hex << " 0x" << flame[i] << " 0x" << flame[i + 1];
    EXPECT_FALSE(std::equal(flame.begin(), flame.begin() + 2, flame.begin() + 2)) << "the flame breathes";
    EXPECT_TRUE(app.LogHas("logo part : flame : hr=0x00000000"));
    EXPECT_FALSE(app.LogHas("effect animation : not drawn"));
    EXPECT_TRUE(app.LogHas("logo part : smooth : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : surprise : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : message 7"));
    EXPECT_TRUE(app.LogHas("logo part : shake and vibrate : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : focus lines : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("logo part : flash : hr=0x00000000"));
    // The lamp square's 3D scene came with its line and was drawn without a failure.
    EXPECT_TRUE(app.LogHas("lamp square : scene shown"));
    EXPECT_FALSE(app.LogHas("lamp square : not drawn"));

    EXPECT_TRUE(app.LogHas("logo part : focus lines end : hr=0x00000000"));
    EXPECT_TRUE(app.LogHas("prologue : mosaic to picture 0"));
    EXPECT_FALSE(app.LogHas("not drawn"));
    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    // The sky: dark blue at the top, lighter lower down; the crescent moon's lit edge.
    const DWORD top = Around(screen, 30, 30), low = Around(screen, 20, 360);
    EXPECT_GT(top & 0xFF, (top >> 16 & 0xFF) + 8) << std::hex << top;
    EXPECT_LT(top & 0xFF, 0x50u) << std::hex << top;
    EXPECT_GT(low & 0xFF, (top & 0xFF) + 0x10) << std::hex << low;
    EXPECT_TRUE(TestSupport::RgbNear(Around(screen, 588, 118), 0xF5EEC8));
    // Where Akari's and Ren's faces stood there is no face now.
    for (const auto& face : {std::pair{220, 0xF4D8BCu}, {580, 0xF0D2B4u}})
        EXPECT_FALSE(TestSupport::RgbNear(Around(screen, face.first, 375), face.second)) << face.first;
    EXPECT_FALSE(app.LogHas("update failed"));
    EXPECT_FALSE(app.LogHas("存在していません"));
}

// Picking the lamp square's first answer makes the choice point's automatic save: auto.01 (slot
// 101, the rotation's first) alone, whole by its digest, with a history entry. Its thumbnail, taken
// with the choices shown, is the screen shrunk by 8: by regions away from the windows it shows the
// night sky of the run's last frame, dark blue above and lighter below, the moon, and where the
// bust-ups of Akari and Ren stood before they left, the sky and no face.
TEST_F(LogoPartTest, TheAnswerToTheLampSquaresQuestionWritesAuto01WithTheSkyAsItsThumbnail) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2400");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_TEST_INPUT", kCloseItemNotice + ",on:logo part : question : hr=0x00000000,frames:60,key:13");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();
    ASSERT_TRUE(app.LogHas("logo part : answer 0"));
    EXPECT_TRUE(app.LogHas("logo part : auto save : hr=0x00000000"));
    EXPECT_FALSE(app.LogHas("Save failed"));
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

// The prologue's script places the bust-ups: Akari fades in at her line, then Ren walks in from the
// right, and his line waits for him. The player moves on from Akari's line at once, once the
// backdrop's mosaic, which comes with her line, has ended (over a second of frames), so that no
// transition covers the bust-ups before the street turns in three seconds after it; the frame in
// which Ren's line comes shows him standing at his place, with his clear ground at its top left
// showing the sky, and Akari standing beside him.
TEST_F(LogoPartTest, RensLineWaitsUntilTheScriptHasWalkedHimIn) {
    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "900");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "logo part : message 4");
    // Enter finishes typing Akari's line, then moves on from it.
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:prologue : mosaic to picture 0,frames:64,key:13,frames:2,key:13,frames:2,key:13");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(300)), 0) << app.Stderr();
    EXPECT_TRUE(app.LogHas("adventure : running \"main2\" at 0x00000000"));
    ASSERT_TRUE(app.LogHas("logo part : message 4"));
    EXPECT_TRUE(app.LogHas("test hook : screenshot"));
    const std::vector<DWORD> screen = ReadScreenshot(shot);
    ASSERT_EQ(screen.size(), 800u * 600u) << "no screenshot";
    const DWORD sky = Around(screen, 30, 130);
    const struct {
        int x, y;
        DWORD colour;
    } regions[] = {{220, 375, 0xF4D8BC}, {150, 365, 0x3A2418}, {70, 130, sky},
                   {580, 375, 0xF0D2B4}, {664, 365, 0xAAB0BC}, {430, 130, sky}};
    for (const auto& r : regions)
        EXPECT_TRUE(TestSupport::RgbNear(Around(screen, r.x, r.y), r.colour)) << r.x << "," << r.y;
    // The line came after the key that let the script walk him in.
    const auto records = app.LogRecords();
    size_t key = records.size(), line = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string text = Platform::Utf16ToUtf8(records[i].Text());
        if (key == records.size() && text.find("test hook : input key 0x0d") != std::string::npos) key = i;
        if (text.find("logo part : message 4") != std::string::npos) line = i;
    }
    EXPECT_LT(key, line);
    EXPECT_FALSE(app.LogHas("update failed"));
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
    ASSERT_TRUE(Tools::WriteTevaFile((app.DataDir() / "qav" / "main2.bin").string(), script, {}, &error)) << error;
    app.SetEnv("TALVONEX_FRAME_LIMIT", "720");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();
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

// The logo part starts a new game: the adventure runs "main2" from its start, and the back-log key
// the bar takes opens the back log over the waiting first line, which holds (its time does not run)
// until the back log has closed; then the lines go on.
TEST_F(LogoPartTest, ANewGameRunsMain2AndTheBarOpensTheBackLogOverTheWaitingLine) {
    // Backspace opens the back log; Escape closes it after longer than a line's time.
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT", "on:logo part : message 1,frames:10,key:8,frames:400,key:27");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "800");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(300)), 0) << app.Stderr();
    const std::vector<std::string> order = {"logo part : new game", "adventure part : enter",
                                            "adventure : running \"main2\" at 0x00000000", "logo part : message 1",
                                            "adventure : back log opened", "adventure : back log closed",
                                            "logo part : message 2"};
    size_t next = 0;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        if (next < order.size() && text.find(order[next]) != std::string::npos) ++next;
        if (next < 6) {
            EXPECT_EQ(text.find("logo part : message 2"), std::string::npos) << "the line holds while the back log is open";
        }
    }
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << (next < order.size() ? order[next] : "");
    EXPECT_FALSE(app.LogHas("not drawn"));
}

// The bar's settings button opens the sheet over the adventure (configuration mode): "決定" gets the
// N key on the keyboard page, OK applies it, and N then advances the waiting line. N is pressed
// twice on each side (the first press of a line may only finish its typing), a few frames apart,
// so neither side can be the line's own four-second time-out: before the rebinding no line
// follows the presses up to F1, after it one follows them before the next marker shot.
TEST_F(LogoPartTest, TheSettingsSheetRebindsTheAdvanceKeyOverTheAdventure) {
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_TEST_INPUT",
               "on:logo part : message 1,frames:10,key:78,frames:2,key:78,frames:2,key:112,"
               "on:adventure : settings closed,frames:2,key:78,frames:2,key:78,frames:3,shot:1:1,frames:30");
    // The boot dialog's OK; then in the sheet the tree's eleventh entry is the keyboard page, row 4
    // of its list is "決定" (after the four directions); N, assign, OK.
    app.SetEnv("TALVONEX_DIALOG_STEPS", "click:1,wait:300,select:1142:10,wait:100,select:1117:4,key:1153:78,wait:50,"
                                        "click:1120,wait:100,click:1");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "900");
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
        if (std::sscanf(text.c_str(), "logo part : message %u", &line) == 1) lines.emplace_back(i, line);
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

// The lamp square as the whole program draws it, in the frame of the scene's first draw: the great
// lamp's lantern, found through WorldToScreen, is lit, and the bloom's glow spreads a few pixels
// past its outline into the sky, which keeps its own colour further out.
TEST_F(LogoPartTest, TheGreatLampIsLitAndItsGlowSpreadsPastItsOutline) {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    ASSERT_EQ(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params), S_OK);
    CVGSCamera camera;
    const auto screenOf = [&](DWORD ms, float x, float y, float z) {
        D3DXVECTOR3 eye, target;
        GetLampSquareCamera(ms, &eye, &target);
        camera.SetEyeV(&eye);
        camera.SetTargetV(&target);
        EXPECT_EQ(camera.Apply(device), S_OK);
        POINT at{};
        EXPECT_TRUE(camera.WorldToScreen(&at, nullptr, nullptr, nullptr, x, y, z, SIZE{800, 600}, nullptr));
        return at;
    };
    // The lantern is a box of 2 x 2.4 x 2 standing on (0, 10, 0).
    const POINT lanternTop = screenOf(0, 0, 12.4f, 0), lantern = screenOf(0, 0, 11.2f, 0);
    device->Release();
    d3d->Release();

    const std::filesystem::path shot = app.ModuleDir() / "shot.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2200");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "lamp square : scene shown");
    app.SetEnv("TALVONEX_TEST_INPUT", kCloseItemNotice);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();
    ASSERT_TRUE(app.LogHas("lamp square : scene shown"));
    EXPECT_FALSE(app.LogHas("lamp square : not drawn"));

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
}
