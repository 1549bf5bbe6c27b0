// End-to-end: in the sample's prologue Ren and Saku join the lamp keeper's party from their
// presets, Saku's gift arrives with the item-get notice, which holds the story until a key closes
// it, and the party recovers before the lamp square.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"

namespace {

TEST(ProloguePartyTest, FriendsJoinAndTheGiftsNoticeHoldsTheStoryUntilItCloses) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "dc.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    app.SetEnv("ALSOFT_DRIVERS", "null");
    app.SetEnv("TALVONEX_FRAME_LIMIT", "3300");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    // Enter moves on from each text once it has typed out; the notice after Saku's line (text 5)
    // waits 90 frames for its key; the street's three texts lead to the square.
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5"})
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
    steps += "on:item notice : open,frames:90,key:13,";
    for (int lamp = 0; lamp < 3; ++lamp) steps += "on:script : text 13 shown,frames:120,key:13,";
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps + "on:party : recover,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(480)), 0) << app.Stderr();

    for (const char* line : {"character : \"蓮\" from preset \"蓮_序章\"", "character : \"朔\" from preset \"朔_序章\"",
                             "party : add : 灯, 蓮, 朔", "item : added \"薬草のメモリ\""})
        EXPECT_TRUE(app.LogHas(line)) << line;
    // In this order: the notice opens, the key comes 90 frames later and closes it, and only then
    // does the script go on to heal the party of three before the square.
    const char* order[] = {"item notice : open \"薬草のメモリ\" (-1)", "test hook : input key 0x0d",
                           "item notice : closed \"薬草のメモリ\"", "party : recover : 灯, 蓮, 朔"};
    const auto records = app.LogRecords();
    size_t next = 0;
    for (const auto& record : records) {
        if (next < std::size(order) && Platform::Utf16ToUtf8(record.Text()).find(order[next]) != std::string::npos)
            ++next;
        else if (next < 3 && Platform::Utf16ToUtf8(record.Text()).find("party : recover") != std::string::npos)
            ADD_FAILURE() << "the party recovered while the notice was open";
    }
    EXPECT_EQ(next, std::size(order)) << "missing from the log in this order: " << order[std::min<size_t>(next, 3)];
}

}  // namespace
