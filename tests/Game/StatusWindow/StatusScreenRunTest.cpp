// End-to-end: in the sample's prologue, once the party of three stands together, the in-game menu
// opens the status screens. The status command opens the character screen on Saku, who takes the
// herb memory he gave; on Ren the same memory asks first and "はい" moves it to him; on Akari a click
// on her portrait plays one of her voices, her page showing that portrait. From the skill screen's
// deck menu Akari's set is stored as deck 1, a cell changed and deck 1 loaded back; then the menu's
// deck command opens the deck screen's party view, where Saku's cell 5 opens the skill screen on
// Saku. Screenshots are checked by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"
#include "tests/support/ScreenKit.h"

namespace {

// The sample data in place, the screenshot taken on the log line, the story played to the street
// where the party is three, and the menu key (Space) pressed.
std::filesystem::path PrepareMenuRun(TestSupport::CAppRun& app, const std::string& shotOn) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    EXPECT_TRUE(std::filesystem::exists(sample / "gd.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path shot = app.DocumentsDir() / "shot.ppm";
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "7000");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT_ON", shotOn);
    app.SetEnv("TALVONEX_SCREENSHOT", shot.string());
    return shot;
}

std::string ToTheMenu() {
    std::string steps = TestSupport::kTitleNewGame;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    return steps + "on:item notice : open,frames:90,key:13,on:script : text 13 shown,frames:60,key:32,";
}

// How many of the lines the log holds in that order, from the first.
size_t FoundInOrder(const TestSupport::CAppRun& app, const std::vector<std::string>& order) {
    size_t found = 0;
    for (const auto& record : app.LogRecords())
        if (found < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[found]) != std::string::npos)
            ++found;
    return found;
}

// Lit pixels (any channel above 40) in the box of the 800 x 600 screenshot.
int Lit(const std::vector<DWORD>& shot, int x, int y, int width, int height) {
    int lit = 0;
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) {
            const DWORD p = shot[static_cast<size_t>(j) * 800 + i];
            lit += ((p >> 16) & 0xFF) > 40 || ((p >> 8) & 0xFF) > 40 || (p & 0xFF) > 40;
        }
    return lit;
}

TEST(CharaStatusRunTest, SakusMemoryMovesToRenAndAkariSpeaks) {
    TestSupport::CAppRun app;
    const std::filesystem::path shot = PrepareMenuRun(app, "character status : list open");
    const std::filesystem::path akari = app.DocumentsDir() / "akari.ppm";
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", akari.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "character status : main (member 0");
    // The status command, then Saku's panel (289, 384) 503 x 130.
    std::string steps = "on:main menu : shown,frames:10,click:122:125,on:main menu : command 1,frames:40,click:600:470,";
    // Saku: the slot (138, 229) 255 x 40, then the list's first row (515, 118) 255 x 40.
    steps += "on:character status : main (member 2,frames:10,click:265:249,on:character status : list open,"
             "frames:10,click:640:138,on:character status : 朔 equips 薬草のメモリ,frames:10,";
    // Ren's tab (128, 537): the same memory, now Saku's, asks first; "はい" has the focus.
    steps += "click:194:557,on:character status : main (member 1,frames:10,click:265:249,"
             "on:character status : list open,frames:10,click:640:138,on:dialog : taking input,frames:10,key:13,"
             "on:character status : 蓮 equips 薬草のメモリ,frames:10,";
    // Akari's tab (2, 537), then her portrait.
    steps += "click:68:557,on:character status : main (member 0,frames:30,click:600:300,on:status voice : akari_,"
             "frames:10,key:27,on:status window : closed,frames:10,end";
    app.SetEnv("TALVONEX_TEST_INPUT", ToTheMenu() + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();

    const std::vector<std::string> order = {
        "main menu : command 1", "character status : main (member 2", "character status : 朔 equips 薬草のメモリ",
        "character status : main (member 1", "character status : 蓮 equips 薬草のメモリ",
        "character status : main (member 0", "status voice : akari_", "status window : closed"};
    const size_t found = FoundInOrder(app, order);
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("error : character status")) << "the screen failed somewhere";

    // Saku's open list: its first row on the right, both detail windows and window 0's explanation.
    const std::vector<DWORD> picture = TestSupport::ReadScreenshot(shot);
    ASSERT_EQ(picture.size(), 800u * 600u);
    EXPECT_GT(Lit(picture, 531, 129, 60, 20), 40) << "the first row's short name";
    EXPECT_GT(Lit(picture, 110, 405, 290, 75), 8000) << "detail window 0, the equipped memory";
    EXPECT_GT(Lit(picture, 505, 405, 290, 75), 8000) << "detail window 1";
    EXPECT_GT(Lit(picture, 110, 495, 290, 75), 8000) << "detail window 0's explanation";
    // Each panel is its dark window art with light text on it, never an untextured white box.
    const struct {
        RECT box;
        const char* name;
    } panels[] = {{{505, 45, 795, 395}, "the memory list"},   {{138, 229, 393, 269}, "the slot"},
                  {{110, 405, 400, 480}, "detail window 0"},  {{505, 405, 795, 480}, "detail window 1"},
                  {{110, 495, 400, 570}, "the explanation"}, {{0, 260, 40, 420}, "the side tab"}};
    for (const auto& panel : panels) {
        const int white = TestSupport::CountPixels(picture, panel.box, [](DWORD p) {
            return ((p >> 16) & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && (p & 0xFF) > 0xE0;
        });
        const int area = (panel.box.right - panel.box.left) * (panel.box.bottom - panel.box.top);
        EXPECT_LT(white, area / 3) << panel.name << " is drawn white";
    }

    // Akari's page: her portrait stands right of the page, at (400, 0) 400 x 600, over the menu's
    // backdrop: her head, a disc of her portrait's brown (0x402818) about (600, 170), and her
    // name's letter below.
    const std::vector<DWORD> page = TestSupport::ReadScreenshot(akari);
    ASSERT_EQ(page.size(), 800u * 600u) << "no screenshot of Akari's page";
    const auto near = [](DWORD p, DWORD rgb) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 12)
                return false;
        return true;
    };
    const int head = TestSupport::CountPixels(page, {575, 145, 625, 195}, [&](DWORD p) { return near(p, 0x402818); });
    EXPECT_GT(head, 50 * 50 * 9 / 10) << "her head is not where the portrait puts it";
    const int letter = TestSupport::CountPixels(page, {560, 520, 640, 580}, [](DWORD p) {
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    });
    EXPECT_GT(letter, 60) << "her name's letter on the portrait";
}

// The first log line holding the marker, or nothing.
std::string LineWith(const TestSupport::CAppRun& app, const std::string& marker) {
    for (const auto& record : app.LogRecords()) {
        std::string text = Platform::Utf16ToUtf8(record.Text());
        if (text.find(marker) != std::string::npos) return text;
    }
    return {};
}

// What that line names after its marker, split at '/' (the deck screen's twelve cells).
std::vector<std::string> NamedAfter(const TestSupport::CAppRun& app, const std::string& marker) {
    const std::string line = LineWith(app, marker);
    if (line.empty()) return {};
    std::vector<std::string> names;
    std::string rest = line.substr(line.find(marker) + marker.size());
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1))
        names.push_back(rest.substr(0, slash));
    names.push_back(rest);
    return names;
}

TEST(DeckSelectRunTest, AkarisStoredDeckUndoesAChangeAndThePartyViewPicksSakusCell) {
    TestSupport::CAppRun app;
    const std::filesystem::path shot = PrepareMenuRun(app, "deck screen : deck 1 held beside the set");
    const std::filesystem::path party = app.DocumentsDir() / "party.ppm";
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", party.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN_ON", "deck screen : input (mode 3");
    // The skill command on Akari. Down then Left lands on her first row's left cell whether the grid
    // had a focus or not; Left from there opens the deck menu on its first entry, the deck save. Her
    // empty slot 1 (the first panel's header has the focus) stores at once; cancel goes back.
    const std::string toTheDeckMenu = "frames:10,key:40,frames:10,key:37,frames:10,key:37,"
                                      "on:skill screen : deck menu open (member 0),frames:10,";
    std::string steps = "on:main menu : shown,frames:10,key:13,on:main menu : command 0,frames:40,key:13,"
                        "on:skill screen : grid takes input (member 0)," + toTheDeckMenu + "key:13,"
                        "on:deck screen : input (mode 0,frames:10,key:13,on:deck screen : set of,"
                        "on:deck screen : input (mode 0,frames:10,key:27,";
    // That cell takes the list's third skill, a swap the query confirms.
    steps += "on:skill screen : grid takes input (member 0),frames:10,key:40,frames:10,key:37,frames:10,key:13,"
             "on:skill screen : list takes input,frames:10,key:40,frames:10,key:40,frames:10,key:13,"
             "on:dialog : taking input,frames:2,press:13:skill screen : \",";
    // The menu's second entry, the deck load: slot 1 is held beside her set, and the query's "はい"
    // loads it.
    steps += "on:skill screen : grid takes input (member 0)," + toTheDeckMenu + "key:40,frames:10,key:13,"
             "on:deck screen : input (mode 1,frames:10,key:13,on:deck screen : deck 1 held,frames:10,key:13,"
             "on:dialog : taking input,frames:2,press:13:deck screen : deck 1 loaded,";
    // Back on the menu: its deck command (10, 181) 225 x 32 opens the party view; Saku's panel
    // stands at (535, 74), his cell 5 at (15, 223) 170 x 30 in it. The skill screen opens on Saku
    // with that cell's list (cell ids start at 18).
    steps += "on:skill screen : grid takes input (member 0),frames:10,key:27,on:main menu : shown,frames:40,key:27,"
             "frames:40,click:122:197,on:deck screen : input (mode 3,frames:20,click:635:312,"
             "on:deck screen : member 2 cell 5 picked,on:skill screen : list takes input (cell 23),end";
    app.SetEnv("TALVONEX_TEST_INPUT", ToTheMenu() + steps);
    ASSERT_EQ(app.Run({}, std::chrono::seconds(900)), 0) << app.Stderr();

    const std::vector<std::string> order = {
        "main menu : command 0", "skill screen : deck menu open (member 0)", "deck screen : input (mode 0, top 0)",
        "deck screen : set of \"灯\" stored as deck 1", "deck screen : result 3", "placed in slot",
        "deck screen : input (mode 1, top 0)", "deck screen : deck 1 held beside the set",
        "deck screen : deck 1 loaded into the set of \"灯\"", "deck screen : result 3",
        "skill screen : grid takes input (member 0)", "main menu : command 3", "deck screen : input (mode 3",
        "deck screen : member 2 cell 5 picked", "deck screen : result 3", "skill screen : shown (member 2",
        "skill screen : list takes input (cell 23)"};
    const size_t found = FoundInOrder(app, order);
    EXPECT_EQ(found, order.size()) << "the run stopped before \"" << order[std::min(found, order.size() - 1)] << "\"";
    EXPECT_FALSE(app.LogHas("error : deck screen")) << "the deck screen failed somewhere";

    // The stored deck is her full set; the change put another skill in a cell of it, and the load
    // brought every cell back as it was stored.
    const std::vector<std::string> stored = NamedAfter(app, "stored as deck 1 : ");
    ASSERT_EQ(stored.size(), 12u) << "the stored deck's cells";
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "-"), 0) << "her set is full";
    std::smatch placed;
    const std::string line = LineWith(app, "\" placed in slot ");
    ASSERT_TRUE(std::regex_search(line, placed, std::regex(": \"(.+)\" placed in slot ([0-9]+)"))) << "no skill was placed";
    const std::string name = placed[1];
    const size_t slot = std::stoul(placed[2]);
    ASSERT_LT(slot, stored.size());
    EXPECT_NE(stored[slot], name) << "the change left cell " << slot << " as it was";
    EXPECT_EQ(NamedAfter(app, "loaded into the set of \"灯\" : "), stored) << "the load brought back another set";

    // The held deck at (470, 74) beside the current set at (130, 74), each with its cells lit.
    const std::vector<DWORD> held = TestSupport::ReadScreenshot(shot);
    ASSERT_EQ(held.size(), 800u * 600u);
    for (int x : {130, 470}) EXPECT_GT(Lit(held, x + 15, 74 + 43, 170, 30), 170 * 30 / 3) << "panel at " << x;
    // The party view: the three members' panels side by side, each with its first cell lit.
    const std::vector<DWORD> picture = TestSupport::ReadScreenshot(party);
    ASSERT_EQ(picture.size(), 800u * 600u);
    for (int x : {65, 300, 535}) EXPECT_GT(Lit(picture, x + 15, 74 + 43, 170, 30), 170 * 30 / 3) << "panel at " << x;
}

}  // namespace
