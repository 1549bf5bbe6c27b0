// The theater script run by the player: holding and ending, a bad command, the commands' reports
// and effects, and the waits with the skip, the anchor and the rolling swap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Common/cdreader/TheaterCommandTable.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterWaits.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScriptAnswer.h"
#include "tests/support/ScriptCommandKit.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace {

using namespace AdvPart;
using TestSupport::CountLines;
using TestSupport::EsoPart;

// 2 s long, with the line marker from 0.5 s.
const std::string kActor = EsoPart(2, "0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                      "2 0.5 0.5 object 0 0 0 0 0 8 8 1 0 \"\" 0 1 1 1 1 65536 -1 -1 0\n");
// The fifth parameter is 0 here and gives an actor that does not loop; the tests that need a
// looping one write their own line with 1.
const std::string kCreate1 = "EsoCreate 1, \"actor.eso\", \"p\", \"\", 0, 0, 0\n";
// Placed after the command under test as a probe: actor 2 is on the stage only once the script has
// got past that command, so the tests read Actor(2) as the script's progress.
const std::string kCreate2 = "EsoCreate 2, \"actor.eso\", \"p\", \"\", 0, 0, 0\n";

// One player serves a whole test, and the tests that loop over cases load a new script into it
// each time. They count on a load clearing the stage, since an actor 2 left by the last case would
// pass for progress in the next. The log is not cleared, so those loops compare counts taken
// before and after.
class AdvTheaterScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Tools::Bytes actor = TestSupport::EsoBytes(kActor);
        eso.world.dir.Write("atcp/actor.eso", std::string(actor.begin(), actor.end()));
        SetEsoArchive(u"atsg.arc", u"atcp");
        ASSERT_EQ(player.Reset(), S_OK);
    }

    // Compiles the theater source as "stage.bin" of the script archive and loads it; `patch` may
    // change the compiled records first, and `map` gets the line map.
    HRESULT Load(const std::string& source, const std::function<void(Tools::STevaImage&)>& patch = {},
                 std::string* map = nullptr) {
        // A gtest ASSERT can only be used in a function returning void, so the steps here use
        // EXPECT: a source that does not compile is recorded as a failure and the load is still
        // tried.
        Tools::STevaImage image;
        std::string error;
        std::vector<BYTE> bytes;
        std::vector<Tools::STevaLine> lines;
        EXPECT_TRUE(Tools::CompileTeva("stage.teva", source, {}, &image, &error, &lines, nullptr,
                                       Tools::ETevaCommands::Theater))
            << error;
        // The map is taken before the patch, so it describes the records as compiled. A patch must
        // not move the start of a record whose offset is looked up in it later.
        if (map) *map = Tools::TevaLineMap("stage.teva", image, lines);
        if (patch) patch(image);
        EXPECT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
        // Each load overwrites the same file, so the name in the log is "stage" whichever source
        // was compiled.
        eso.world.dir.Write("qav/stage.bin", std::string(bytes.begin(), bytes.end()));
        return player.LoadScript(u"stage");
    }

    CAdvTheaterEso* Actor(DWORD id) const { return player.FindEso(id); }
    // The actor must be on the stage, as the pointer is used without a check. The angle is in
    // degrees, while EsoRotate takes hundredths: 3000 in a script reads back as 30.
    float RotationY(DWORD id) const {
        float x = 0, y = 0, z = 0;
        EXPECT_EQ(Actor(id)->GetRotation(&x, &y, &z), S_OK);
        return y;
    }

    // The order of these members matters: the log is a reference into the world, so the world is
    // built first, and the player, declared after it, is destroyed before it.
    TestSupport::CEsoWorld eso;
    CAdvTheaterPlayer player;
    const TestSupport::LogCapture& log = eso.world.log;
};

TEST_F(AdvTheaterScriptTest, HoldCommandsKeepTheScriptAndAStepPastTheLastEndsIt) {
    for (int id = 0; id <= 9; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(Load(kCreate1 + "#" + std::to_string(id) + "\nEsoCreate 2, \"actor.eso\", \"p\", \"\", 0, 0, 0\n"),
                  S_OK);
        // The first update creates actor 1 and reaches the hold; the other two show that the
        // script does not slip past it on a later frame.
        for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(player.Update(16), S_OK);
        EXPECT_NE(Actor(1), nullptr);
        EXPECT_EQ(Actor(2), nullptr) << "held on the command";
        EXPECT_FALSE(player.IsScriptFinished());
    }
    ASSERT_EQ(Load(kCreate1), S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_TRUE(player.IsScriptFinished());
    EXPECT_TRUE(player.IsScriptEnded());
    // Actor 1 is removed by hand so that a second run would show: the script's only command would
    // create it again.
    ASSERT_EQ(player.DeleteEso(1), S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_EQ(Actor(1), nullptr) << "an ended script is not run again";
}

// Every command of the theater's list is sent one parameter too few and one too many: the script
// refuses each when it fetches it, before its handler reads a parameter, naming the command, and
// the offset it logs is the source line's through the compiler's line map. The script stops; the
// game goes on.
TEST_F(AdvTheaterScriptTest, EveryCommandIsRefusedAtDispatchWithOneParameterTooFewOrTooMany) {
    // Line 2 becomes the command under test; its record is the stream's second.
    const std::string source = "SceneUnload\nSceneUnload\nSceneUnload\n";
    for (const SScriptCommandInfo& row : THEATER_COMMANDS) {
        std::vector<size_t> counts;
        // The counts tried lie just outside the row's range: 1 and 5 for a range of 2 to 4. A row
        // that takes none has no count below it, and one with no upper limit has no count above
        // it.
        if (row.minParams > 0) counts.push_back(row.minParams - 1u);
        if (row.maxParams != SCRIPT_PARAMS_ANY) counts.push_back(row.maxParams + 1u);
        for (const size_t n : counts) {
            SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(n));
            std::string map;
            ASSERT_EQ(Load(source,
                           [&](Tools::STevaImage& image) {
                               // Records count from 0, so index 1 is the second record. The first
                               // stays as compiled, which keeps the start of the second where the
                               // line map has it.
                               TestSupport::SetRecordId(image, 1, row.id);
                               TestSupport::SetRecordCount(image, 1, static_cast<WORD>(n));
                           },
                           &map),
                      S_OK);
            const std::string refusal = "theater : command \"" + std::string(row.name) + "\" at 0x";
            const size_t before = CountLines(log, refusal);
            EXPECT_EQ(player.Update(16), S_OK);
            EXPECT_TRUE(player.IsScriptFinished());
            ASSERT_EQ(CountLines(log, refusal) - before, 1u);
            std::string line;
            // The last match is kept, because the command's earlier round, with one parameter too
            // few, has left a line with the same beginning.
            for (const auto& entry : log.Lines())
                if (entry.text.find(refusal) != std::string::npos) line = entry.text;
            const std::string counted = "of \"stage\" has " + std::to_string(n) + " parameters, needs ";
            EXPECT_NE(line.find(counted), std::string::npos) << line;
            // The 4 skips the space, "at" and the next space, so the position is that of the "0x".
            // Ten characters cover it and eight digits; stoul takes the prefix in base 16 and
            // stops at the first character that is not a hex digit.
            const size_t at = line.find(" at 0x") + 4;
            std::string where;
            std::string error;
            const DWORD offset = std::stoul(line.substr(at, 10), nullptr, 16);
            ASSERT_TRUE(Tools::LocateTevaOffset(map, offset, &where, &error)) << error;
            EXPECT_EQ(where, "stage.teva:2");
        }
    }
}

TEST_F(AdvTheaterScriptTest, AnUnknownCommandShowsTheFatalBoxAndFailsTheUpdate) {
    std::u16string shown;
    // The hook answers OK in place of a real box and keeps its text. It writes to a local by
    // reference, so it is taken off again before the test returns.
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view text, std::u16string_view, UINT) {
        shown = text;
        return IDOK;
    });
    ASSERT_EQ(Load("#40\n"), S_OK);
    // The bad ID is logged by the load, which still succeeds; the failure comes from the update
    // that reaches the command.
    EXPECT_EQ(CountLines(log, "スクリプトのコマンドＩＤが不正です。スクリプトハンドラが存在しません。\nID=40"), 1u);
    EXPECT_EQ(player.Update(16), E_FAIL);
    Platform::SetMessageBoxHook(nullptr);
    EXPECT_NE(shown.find(u"無効な、または利用禁止されているコマンドが使用されました。\nアプリケーションを強制終了します。"),
              std::u16string::npos);
    EXPECT_NE(shown.find(u"info : unknown, 0x"), std::u16string::npos);
}

// Damaged or missing stage data: a stage that does not load is left out and the script goes on; an
// actor that does not load stops the script, which then counts as ended, and the update goes on.
TEST_F(AdvTheaterScriptTest, DamagedStageDataCostsTheStageOrTheScriptNotTheGame) {
    const Tools::Bytes actor = TestSupport::EsoBytes(kActor);
    eso.world.dir.Write("atcp/cut.eso", std::string(actor.begin(), actor.begin() + actor.size() / 2));
    eso.world.dir.Write("btf/empty.vgs", "");
    const struct {
        const char* what;
        std::string command;
        bool goesOn;
        const char* logged;
    } cases[] = {
        {"an empty scene", "SceneLoad \"empty\", 0\nSceneLoadWait\n", true,
         "scene \"empty\" not loaded, the stage goes on without it"},
        {"a missing scene", "SceneLoad \"nowhere\", 0\nSceneLoadWait\n", true,
         "scene \"nowhere\" not loaded, the stage goes on without it"},
        {"a cut actor", "EsoCreate 3, \"cut.eso\", \"p\", \"\", 0, 0, 0\n", false, "script \"stage\" stopped"},
        {"a missing actor", "EsoCreate 3, \"none.eso\", \"p\", \"\", 0, 0, 0\n", false, "script \"stage\" stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = CountLines(log, c.logged);
        // The hold at the end keeps a script that goes on from ending by itself; without it
        // IsScriptEnded would be true in all four cases and tell nothing.
        ASSERT_EQ(Load(kCreate1 + c.command + kCreate2 + "#0\n"), S_OK);
        ASSERT_EQ(player.Update(16), S_OK);
        // A second update shows that the player still runs after the script has stopped, and that
        // the message is not logged again on the next frame.
        ASSERT_EQ(player.Update(16), S_OK);
        EXPECT_EQ(CountLines(log, c.logged) - before, 1u);
        EXPECT_EQ(Actor(2) != nullptr, c.goesOn);
        EXPECT_EQ(player.IsScriptEnded(), !c.goesOn);
        EXPECT_FALSE(player.IsSceneRequested());
    }
}

// The commands that report through a script message box, with actor 1 on the stage.
const struct {
    // Written without a line end, which the tests add. Actor 9 is never created, so the rows that
    // name it reach the report of a missing actor.
    const char* command;
    const char* report;
} kReportedCommands[] = {
    {"Unimplemented29 1, 2, 3, 4", "このコマンドは実装されていません。"},
    {"Unimplemented30 1, 2, 3, 4", "このコマンドは実装されていません。"},
    {"Unimplemented31 1, 2", "このコマンドは実装されていません。"},
    {"Unimplemented32 1, 2, 3, 4", "このコマンドは実装されていません。"},
    {"EsoCamPresetMove 1, 5, 0, 0, 0", "第２引数：eso 1 にインデックス 5 のカメラは存在していません。"},
    {"Anchor 0", "第１引数：アンカー番号に 0 を指定できません。"},
    {"EsoShow 9, 1", "指定された id=9 の eso は存在していません。"},
    {"EsoMove 9, 0, 0, 0, 100", "指定された id=9 の eso は存在していません。"},
    {"EsoSwingStop 9", "指定された id=9 の eso は存在していません。"},
    {"EsoWait 9", "指定された id=9 の eso は存在していません。"},
    {"EsoRollingSwap 1, 1, 0, 0, 0", "第１引数-第２引数：同じＩＤは指定できません。"},
    {"EsoRollingSwap 1, 9, 0, 0, 0", "指定された id=9 の eso は存在していません。"},
};

TEST_F(AdvTheaterScriptTest, ReportedCommandsLogTheirTextAndGoOn) {
    for (const auto& c : kReportedCommands) {
        SCOPED_TRACE(c.command);
        // Several rows share one report text, so only the growth of the count belongs to this row.
        const size_t before = CountLines(log, c.report);
        ASSERT_EQ(Load(kCreate1 + c.command + "\n" + kCreate2), S_OK);
        player.SetAnchor(0);  // the anchor of 0 is met at once
        ASSERT_EQ(player.Update(16), S_OK);
        EXPECT_EQ(CountLines(log, c.report) - before, 1u);
        EXPECT_NE(Actor(2), nullptr) << "the script went on";
    }
}

TEST_F(AdvTheaterScriptTest, TheAbortAnswerToAReportEndsTheRunWithEAbort) {
    // While this object lives, the script's message boxes are answered with Abort, and it counts
    // how often it was asked.
    const TestSupport::CScriptAnswer abort(IDABORT);
    for (const auto& c : kReportedCommands) {
        SCOPED_TRACE(c.command);
        const int asked = abort.Asked();
        ASSERT_EQ(Load(kCreate1 + c.command + "\n" + kCreate2), S_OK);
        player.SetAnchor(0);
        EXPECT_EQ(player.Update(16), E_ABORT);
        EXPECT_EQ(abort.Asked() - asked, 1);
        EXPECT_EQ(Actor(2), nullptr) << "the script stopped at the command";
    }
}

// The camera move reads its parameters once: the next command's records are not taken for them.
TEST_F(AdvTheaterScriptTest, CamPresetMoveSwitchesTheCameraAndTheScriptGoesOnToTheNextCommand) {
    const Tools::Bytes camera = TestSupport::EsoBytes(
        EsoPart(2, "0 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                   "1 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 1 0\n"
                   "1 0 1 eye 400 300 -900 0 0 0 0 0 0 0 0\n"));
    eso.world.dir.Write("atcp/camera.eso", std::string(camera.begin(), camera.end()));
    const std::string create = "EsoCreate 3, \"camera.eso\", \"p\", \"\", 0, 0, 0\nEsoPlay 3\n";
    // The second parameter is the camera's index, read back below as the current preset. The
    // closing hold is part of the check: the script is unfinished only if it went through the
    // creation and stopped exactly there.
    ASSERT_EQ(Load(create + "EsoCamPresetMove 3, 1, 1, 0, 0\n" + kCreate2 + "#0\n"), S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    ASSERT_NE(Actor(3), nullptr);
    EXPECT_EQ(Actor(3)->GetCurrentCameraPreset(), 1);
    EXPECT_NE(Actor(2), nullptr) << "the command after the move ran";
    EXPECT_FALSE(player.IsScriptFinished());
}

// Each bad swing differs from the valid one further down, 100, 200, 100, 200, in a single value:
// 36001 as the second 200, or 0 as the second 100. With no motion on the actor afterwards, both
// are known to have been dropped.
TEST_F(AdvTheaterScriptTest, CreateReplacesAnActorDeleteOfNoneIsSilentAndABadRandomSwingDoesNothing) {
    ASSERT_EQ(Load(kCreate1 + "EsoCreate 1, \"actor.eso\", \"p\", \"\", 1, 0, 0\nEsoDelete 7\n" +
                   "EsoRandomSwing 1, 100, 36001, 100, 200\nEsoRandomSwing 1, 100, 200, 0, 200\n" + kCreate2),
              S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    ASSERT_NE(Actor(1), nullptr);
    EXPECT_TRUE(Actor(1)->IsLooping()) << "the second creation stands";
    // Other commands report a missing actor with this text; deleting actor 7, which was never
    // made, must not.
    EXPECT_EQ(CountLines(log, "存在していません"), 0u);
    EXPECT_EQ(Actor(1)->GetMotion(), nullptr);
    EXPECT_NE(Actor(2), nullptr);
    // A valid random swing and a swing both go on at once and keep running.
    ASSERT_EQ(Load(kCreate1 + "EsoRandomSwing 1, 100, 200, 100, 200\n" + kCreate2), S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_NE(Actor(1)->GetMotion(), nullptr);
    EXPECT_NE(Actor(2), nullptr);
}

// Neither actor would ever reach an end to wait for: the first is created but not played, the
// second plays in a loop.
TEST_F(AdvTheaterScriptTest, EsoWaitOnAStoppedOrLoopingActorWarnsAndGoesOn) {
    const struct {
        const char* setup;
        const char* warning;
    } cases[] = {
        {"", "指定された id=1 の eso は停止中なのでコマンドをスキップします。"},
        {"EsoCreate 1, \"actor.eso\", \"p\", \"\", 1, 0, 0\nEsoPlay 1\n",
         "指定された id=1 の eso はループ再生になっているのでコマンドをスキップします。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        const size_t before = CountLines(log, c.warning);
        ASSERT_EQ(Load(kCreate1 + c.setup + "EsoWait 1\n" + kCreate2), S_OK);
        ASSERT_EQ(player.Update(16), S_OK);
        EXPECT_EQ(CountLines(log, c.warning) - before, 1u);
        EXPECT_NE(Actor(2), nullptr);
    }
}

TEST_F(AdvTheaterScriptTest, SkippingEndsAnimationMotionAndTimeWaitsAtOnce) {
    // Unskipped, this would take minutes: the animation lasts 2 s, the move 10 s and the time wait
    // 100 s. With the skip on, one update of 16 ms has to run through them all and reach the
    // second creation.
    ASSERT_EQ(Load(kCreate1 + "EsoPlay 1\nEsoWait 1\nEsoMove 1, 0, 128, 500, 10000\nEsoMessageWait 1\n"
                              "Wait 100000\n" + kCreate2),
              S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_EQ(Actor(2), nullptr) << "waits for the animation";
    player.SetSkip(true);
    ASSERT_EQ(player.Update(16), S_OK);
    ASSERT_NE(Actor(2), nullptr);
    EXPECT_TRUE(Actor(1)->HasEnded());
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(Actor(1)->GetPosition(&x, &y, &z), S_OK);
    EXPECT_FLOAT_EQ(z, 500) << "the move finished";
}

TEST_F(AdvTheaterScriptTest, SkippingEndsAtTheAnchorItRanTo) {
    // EsoMove holds the script until it is done, so actor 2 is missing while the second move runs.
    ASSERT_EQ(Load(kCreate1 + "EsoMove 1, 0, 128, 500, 10000\nAnchor 2\nEsoMove 1, 0, 128, 0, 10000\n" + kCreate2),
              S_OK);
    player.SetAnchor(2);
    player.SetSkip(true);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_FALSE(player.IsSkipping());
    EXPECT_EQ(Actor(2), nullptr) << "the move after the anchor still runs";
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(Actor(1)->GetPosition(&x, &y, &z), S_OK);
    // The second move heads back to 0, and 16 of its 10000 ms take off about 0.8 of the 500 at an
    // even speed. A first move left unfinished, or a skip that ran on past the anchor, would leave
    // z near 0.
    EXPECT_GT(z, 490.0f) << "the move before the anchor finished";
}

TEST_F(AdvTheaterScriptTest, TimeWaitsEndWhenNoMoreThanAFrameIsLeft) {
    const struct {
        DWORD ms;
        int frames;  // of 16 ms until the script goes on
    } cases[] = {{0, 1}, {16, 1}, {17, 2}, {100, 7}};
    // A wait ends in the frame that finds 16 ms or less left. Of 17 ms the first frame leaves 1,
    // so the second ends it; of 100 ms the sixth frame still finds 20, and the seventh finds 4 and
    // ends it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(Load("Wait " + std::to_string(c.ms) + "\n" + kCreate2), S_OK);
        int frames = 0;
        // The limit of 20 frames turns a wait that never ends into a failed count instead of an
        // endless loop.
        while (!Actor(2) && frames < 20) {
            ASSERT_EQ(player.Update(16), S_OK);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(AdvTheaterScriptTest, AnAnchorIsClearedBeforeTheScriptStepsOn) {
    // The same number twice shows the order: if the anchor were cleared only after stepping on,
    // one SetAnchor would let the script through both commands in a single update.
    ASSERT_EQ(Load("Anchor 3\nAnchor 3\n" + kCreate2), S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_EQ(CountLines(log, "theater : anchor 3 reached"), 0u);
    player.SetAnchor(3);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_EQ(CountLines(log, "theater : anchor 3 reached"), 1u);
    EXPECT_FALSE(player.HasAnchor());
    EXPECT_EQ(Actor(2), nullptr) << "the second anchor waits again";
    player.SetAnchor(3);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_NE(Actor(2), nullptr);
}

TEST_F(AdvTheaterScriptTest, RollingSwapTurnsHalfATurnAndShowsTheIncomingActor) {
    // At once: the incoming actor plays at the base rotation, the outgoing one is hidden.
    ASSERT_EQ(Load(kCreate1 + kCreate2 + "EsoShow 1, 1\nEsoRotate 1, 0, 3000, 0, 0\nEsoRollingSwap 1, 2, 1, 1, 0\n"),
              S_OK);
    ASSERT_EQ(player.Update(16), S_OK);
    EXPECT_FALSE(Actor(1)->IsVisible());
    EXPECT_TRUE(Actor(2)->IsVisible());
    EXPECT_TRUE(Actor(2)->IsPlaying());
    EXPECT_FLOAT_EQ(RotationY(1), 30);
    // Actor 2 was never turned itself, so its 30 degrees come from actor 1, whose rotation is the
    // base of the swap.
    EXPECT_FLOAT_EQ(RotationY(2), 30);
    // Over 100 ms, half way the turn is ±90 and the incoming actor half a turn behind.
    for (const int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        ASSERT_EQ(Load(kCreate1 + kCreate2 + "EsoShow 1, 1\nEsoRollingSwap 1, 2, " + std::to_string(direction) +
                       ", 0, 100\n"),
                  S_OK);
        ASSERT_EQ(player.Update(50), S_OK);
        // For direction 1, half way, the outgoing actor stands at 90 and the incoming one at 90 -
        // 180 = -90; direction 0 mirrors both. At the end the incoming actor arrives at 0, and the
        // outgoing one is put back to 0 rather than left at 180.
        const float turn = direction ? 180.0f : -180.0f;
        EXPECT_FLOAT_EQ(RotationY(1), turn / 2);
        EXPECT_FLOAT_EQ(RotationY(2), turn / 2 - turn);
        ASSERT_EQ(player.Update(50), S_OK);
        EXPECT_FLOAT_EQ(RotationY(1), 0) << "both back at the base";
        EXPECT_FLOAT_EQ(RotationY(2), 0);
        EXPECT_TRUE(Actor(2)->IsVisible());
        EXPECT_FALSE(Actor(1)->IsVisible());
        EXPECT_TRUE(player.IsScriptFinished());
    }
}

// At yaw 0 the front looks along -z, towards the eye, and at 90 along -x. At a quarter turn an eye
// straight ahead would see the actor edge on, so the side the eye stands on decides: at yaw 90 an
// eye at x 300 sees the back, one at -300 the front. The angle alone could not tell these apart.
TEST(IsEsoFacingAwayTest, TheBackFacesTheEyeOnlyWhenTurnedAway) {
    // The actor at the origin, the eye in front of it (z -750), straight on or to a side.
    const struct {
        float yaw;
        float eyeX;
        bool away;
    } cases[] = {{0, 0, false}, {180, 0, true}, {-180, 0, true}, {0, 300, false},
                 {90, 300, true}, {90, -300, false}, {-90, 300, false}, {-90, -300, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsEsoFacingAway(D3DXVECTOR3(0, c.yaw, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(c.eyeX, 0, -750)), c.away)
            << "yaw " << c.yaw << ", eye x " << c.eyeX;
}

}  // namespace
