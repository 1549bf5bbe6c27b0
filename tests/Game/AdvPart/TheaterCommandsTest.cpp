/*
 * Drives the theater commands of the adventure scripts end to end: a test writes a short scenario,
 * runs it frame by frame in a CAdvSceneWorld and reads the outcome from markers, log lines and the
 * theater player itself. The scenario sets the markers g1 and g2, so reaching one proves that the
 * commands before it have let go. Where a wait is tested, the marker is first seen to stay unset,
 * then the test changes something from the C++ side and sees it set. The skip tests also write the
 * global g_ScenarioSkipMode and put it back to 0.
 */
#include "Game/AdvPart/TheaterCommands.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"
#include "Game/AdvPart/AdventureWork.h"
#include "tests/support/AdvSceneKit.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace {

using TestSupport::CAdvSceneWorld;

// The marker shows that the commands under test were passed; the long wait after it keeps the
// scenario from running off its end while the test looks at the state.
constexpr char kRest[] = "Set g1, 1\nWait 600000, 0\n";

// Looks the player up afresh from the scene's theater slot on each call, so the result follows a
// start or an end of the theater. The static_cast passes a null on as null.
AdvPart::CAdvTheaterPlayer* Player(const CAdvSceneWorld& w) {
    return static_cast<AdvPart::CAdvTheaterPlayer*>(
        AdvPart::GetTheaterPlayer(w.world.Work()->Scene().theater));
}

// Theater scripts hold at their one command (ids 0 to 9 hold).
void WriteTheaterScript(CAdvSceneWorld& w, const std::string& name) {
    // The held command keeps the script loaded and running, so an anchor wait lasts until the test
    // acts; one StepScript then takes the script to its end.
    w.world.WriteScript(name, "Nop\n");
}

TEST(TheaterCommandsTest, StartTwiceMakesOneTheaterOnOnePageAndEndBringsFourBack) {
    CAdvSceneWorld w;
    // Background 1 is made before the theater starts and background 2 while it runs, so each
    // missing background later proves a separate clearing, one by the start and one by the end.
    ASSERT_TRUE(w.Run("BgColor 1, 1, 1, 0x102030\nTheaterStart\nTheaterStart\nSet g1, 1\n"
                      "BgColor 2, 1, 2, 0x203040\nTheaterEnd\nSet g2, 1\nWait 600000, 0\n"));
    ASSERT_TRUE(w.RunUntil(u"g2", 1));
    EXPECT_EQ(w.world.CountLog("theater : started"), 1);
    EXPECT_EQ(w.world.CountLog("theater : ended"), 1);
    EXPECT_EQ(w.Bg(1), nullptr) << "the start took the screen objects away";
    EXPECT_EQ(w.Bg(2), nullptr) << "the end did too";
    EXPECT_EQ(w.world.Work()->Scene().imageBuffer.GetPageCount(), AdvPart::ADV_IMAGE_PAGES);
    w.world.Frame();
    EXPECT_EQ(w.world.Work()->Scene().theater, nullptr) << "released at the end of the frame";
}

TEST(TheaterCommandsTest, WhileRunningItHasOnePageAndNoSave) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("TheaterStart\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    AdvPart::CTWork_Adventure* adventure = w.world.Work();
    EXPECT_TRUE(IsTaskAlive(adventure->Scene().theater));
    EXPECT_EQ(adventure->Scene().imageBuffer.GetPageCount(), AdvPart::ADV_THEATER_IMAGE_PAGES);
    // Saving is masked out while loading stays possible, so the two bits are tested apart.
    EXPECT_EQ(adventure->AvailableFunctions() & AdvPart::ADV_CAN_SAVE, 0u);
    EXPECT_NE(adventure->AvailableFunctions() & AdvPart::ADV_CAN_LOAD, 0u);
    EXPECT_FALSE(adventure->IsQuickSaveAllowedNow());
    ASSERT_NE(Player(w), nullptr);
    // Ends the theater by a direct call instead of TheaterEnd; the save bit is looked at after one
    // further frame.
    ASSERT_EQ(adventure->EndTheater(), S_OK);
    w.world.Frame();
    EXPECT_NE(adventure->AvailableFunctions() & AdvPart::ADV_CAN_SAVE, 0u);
}

TEST(TheaterCommandsTest, StartAndEndWaitWhileTheAdventureIsBusy) {
    for (const char* command : {"TheaterStart", "TheaterEnd"}) {
        SCOPED_TRACE(command);
        CAdvSceneWorld w;
        // The label takes no entry in the offsets: index 0 is the Wait and index 1 the command
        // under test.
        const std::vector<DWORD> offsets =
            w.world.WriteScript("main2", "*start\nWait 600000, 0\n" + std::string(command) + "\n" + kRest);
        ASSERT_EQ(w.world.Start(), S_OK);
        ASSERT_TRUE(w.world.RunUntilRunning());
        w.world.Work()->SetBusy(true);
        // Jumping straight to the command after SetBusy makes it the first thing the scenario runs
        // while the adventure is busy; from the start it would sit behind a wait of 600000.
        ASSERT_EQ(StartScenarioAtOffset(w.world.Work()->ScenarioTask(), u"main2", offsets[1]), S_OK);
        // TheaterEnd goes through the same steps with no theater started: it too holds while busy
        // and then goes on.
        ASSERT_FALSE(w.RunUntil(u"g1", 1, 20));
        w.world.Work()->SetBusy(false);
        ASSERT_TRUE(w.RunUntil(u"g1", 1));
    }
}

TEST(TheaterCommandsTest, CommandsWithoutATheaterLogAndGoOn) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("TheaterScriptLoad 0, \"stage\"\nTheaterScriptUnload 0\nTheaterAnchorWait 0, 3\n" +
                      std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    // One line for each of the three commands. The anchor wait has to step on as well, since
    // without a theater nothing could meet it.
    EXPECT_EQ(w.world.CountLog("theater : no theater task"), 3);
}

// A script that does not load leaves a theater that can't meet an anchor: the wait on it says so
// and the scenario goes on.
TEST(TheaterCommandsTest, ScriptThatDoesNotLoadIsReportedAndTheScenarioGoesOn) {
    CAdvSceneWorld w;
    WriteTheaterScript(w, "stage");
    // The Wait between the two loads gives the test a point, at g1, where the first script is
    // still loaded, before the second load drops it.
    ASSERT_TRUE(w.Run("TheaterStart\nTheaterScriptLoad 0, \"stage\"\nSet g1, 1\nWait 500, 0\n"
                      "TheaterScriptLoad 0, \"missing\"\nTheaterAnchorWait 0, 3\nSet g2, 1\nWait 600000, 0\n"));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    ASSERT_NE(Player(w), nullptr);
    EXPECT_TRUE(Player(w)->IsScriptLoaded());
    ASSERT_TRUE(w.RunUntil(u"g2", 1));
    EXPECT_TRUE(w.Logged("スクリプト \"missing\" をロードできませんでした。"));
    EXPECT_TRUE(w.Logged("script : theater anchor 3 not met : the theater's script is not running"));
    EXPECT_FALSE(Player(w)->IsScriptLoaded()) << "the previous script went first";
    EXPECT_FALSE(Player(w)->HasAnchor());
}

TEST(TheaterCommandsTest, AnchorOfAllBitsIsReportedAndDoesNotWait) {
    CAdvSceneWorld w;
    ASSERT_TRUE(w.Run("TheaterStart\nTheaterAnchorWait 0, 0xFFFFFFFF\n" + std::string(kRest)));
    ASSERT_TRUE(w.RunUntil(u"g1", 1));
    EXPECT_TRUE(w.Logged("アンカーのＩＤに 0xffffffff は指定できません。"));
    EXPECT_FALSE(Player(w)->HasAnchor());
}

// The anchor wait ends as the theater side meets it: an anchor command clearing the id, or for
// anchor 0 also the end of the theater script; or when the theater is gone.
TEST(TheaterCommandsTest, AnchorWaitEndsWhenTheTheaterMeetsIt) {
    // Captureless lambdas convert to the plain function pointer; the world comes in as a parameter
    // because each case builds its own.
    const struct {
        const char* name;
        DWORD anchor;
        void (*meet)(CAdvSceneWorld& w);
    } cases[] = {
        {"anchor command", 5, [](CAdvSceneWorld& w) { Player(w)->ClearAnchor(); }},
        {"anchor command for 0", 0, [](CAdvSceneWorld& w) { Player(w)->ClearAnchor(); }},
        {"script end for 0", 0, [](CAdvSceneWorld& w) { ASSERT_EQ(Player(w)->StepScript(), S_OK); }},
        {"theater ended", 5, [](CAdvSceneWorld& w) { ASSERT_EQ(w.world.Work()->EndTheater(), S_OK); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAdvSceneWorld w;
        WriteTheaterScript(w, "stage");
        ASSERT_TRUE(w.Run("TheaterStart\nTheaterScriptLoad 0, \"stage\"\nTheaterAnchorWait 0, " +
                          std::to_string(c.anchor) + "\n" + kRest));
        // The wait must be seen to hold first, or reaching g1 later would not show that the
        // meeting ended it.
        ASSERT_FALSE(w.RunUntil(u"g1", 1, 20));
        ASSERT_NE(Player(w), nullptr);
        EXPECT_EQ(Player(w)->GetAnchor(), static_cast<INT>(c.anchor));
        EXPECT_EQ(w.world.CountLog("script : theater anchor " + std::to_string(c.anchor) + " waits"), 1);
        // An ASSERT inside a lambda returns from that lambda alone, so after a failure there the
        // test body still goes on to the next check.
        c.meet(w);
        // The tight limit of 3 ties the end of the wait to the meeting just made.
        ASSERT_TRUE(w.RunUntil(u"g1", 1, 3));
    }
}

TEST(TheaterCommandsTest, SkippingScenarioSkipsTheTheaterUntilTheAnchorIsMet) {
    CAdvSceneWorld w;
    WriteTheaterScript(w, "stage");
    ASSERT_TRUE(w.Run("TheaterStart\nTheaterScriptLoad 0, \"stage\"\nTheaterAnchorWait 0, 2\n" + std::string(kRest)));
    ASSERT_FALSE(w.RunUntil(u"g1", 1, 5));
    EXPECT_FALSE(Player(w)->IsSkipping());
    // Set once the wait already holds, so the next frame shows that a running wait picks up the
    // change.
    g_ScenarioSkipMode = 1;
    w.world.Frame();
    EXPECT_TRUE(Player(w)->IsSkipping());
    Player(w)->ClearAnchor();
    ASSERT_TRUE(w.RunUntil(u"g1", 1, 3));
    EXPECT_FALSE(Player(w)->IsSkipping()) << "cleared when the wait ended";
    g_ScenarioSkipMode = 0;
}

// A scenario skipping at its anchors runs the theater through its long waits to the script's end:
// without the skip the first anchor is still far off.
TEST(TheaterCommandsTest, SkippingAtTheAnchorsRunsTheTheaterToItsEnd) {
    Tools::STevaImage image;
    std::string error;
    std::vector<BYTE> bytes;
    // A real script is needed here, as the held Nop has no anchors of its own; its bytes are built
    // once and written into each world's directory.
    ASSERT_TRUE(Tools::CompileTeva("stage.teva", "Wait 600000\nAnchor 1\nWait 600000\nAnchor 2\n", {}, &image,
                                   &error, nullptr, nullptr, Tools::ETevaCommands::Theater))
        << error;
    ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipping" : "not skipping");
        CAdvSceneWorld w;
        w.world.ui.dir.Write("qav/stage.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(w.Run("TheaterStart\nTheaterScriptLoad 0, \"stage\"\nTheaterAnchorWait 0, 1\n"
                          "TheaterAnchorWait 0, 2\nSet g1, 1\nWait 600000, 0\n"));
        g_ScenarioSkipMode = skip ? 1 : 0;
        EXPECT_EQ(w.RunUntil(u"g1", 1, 60), skip);
        // Put back ahead of the ASSERT below, since a fatal failure returns from the test at once.
        g_ScenarioSkipMode = 0;
        if (!skip) continue;
        AdvPart::CAdvTheaterPlayer* player = Player(w);
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->IsScriptEnded());
        EXPECT_FALSE(player->IsSkipping()) << "the skip ends with the anchor's wait";
        EXPECT_EQ(w.world.CountLog("script : theater anchor met"), 2);
    }
}

}  // namespace
