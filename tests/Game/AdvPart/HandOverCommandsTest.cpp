/*
 * Runs the script commands that hand control to a dialog, movie, game menu or battle, and checks
 * how the scenario waits for them and goes on. A test starts a list of cases with Start, enters
 * one with Jump, then steps frames until CaseReached passes that case's index. While a command
 * waits, Wait gives its work object from the scenario, and answers and results are read back from
 * the script variable rv. The battle tests need game data, a save and a party, and the party has
 * to be set after the start. Mode flags, system settings and save data are globals shared by the
 * tests.
 */
#include "Game/AdvPart/HandOverCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battleSubTask/BattleDrawRunking.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/DialogKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MovieKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

TEST(DialogTextTest, EscapesGiveTheirCharactersAndAFullBufferCutsTheText) {
    const struct {
        // The C++ literal doubles each backslash, so the function sees a single one. A backslash
        // before an unknown letter goes together with the letter, and a lone one at the end is
        // dropped.
        std::u16string text;
        // Counts the terminating null, and limits the text after its escapes are replaced:
        // "ab\\n\\nc" is seven characters as written but five unescaped, so with capacity 5 only
        // the c is lost.
        DWORD capacity;
        std::u16string shown;
        HRESULT hr;
    } rows[] = {
        {u"a\\\\b", DIALOG_TEXT_CHARS, u"a\\b", S_OK},
        {u"一\\n二", DIALOG_TEXT_CHARS, u"一\n二", S_OK},
        {u"\\q灯\\q", DIALOG_TEXT_CHARS, u"\"灯\"", S_OK},
        {u"a\\xb", DIALOG_TEXT_CHARS, u"ab", S_OK},
        {u"end\\", DIALOG_TEXT_CHARS, u"end", S_OK},
        // Room for four characters: the fifth is cut.
        {u"abcd", 5, u"abcd", S_OK},
        {u"abcde", 5, u"abcd", E_FAIL},
        {u"ab\\n\\nc", 5, u"ab\n\n", E_FAIL},
    };
    for (const auto& row : rows) {
        // The trace label narrows each UTF-16 unit to a char, so only the ASCII rows read well in
        // a failure message. The comparisons use the full text.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        TestSupport::LogCapture log;
        // Filled with a visible character, so that units left unwritten or a missing terminator
        // give a wrong text instead of passing as an end.
        std::vector<WCHAR> out(row.capacity, u'?');
        EXPECT_EQ(UnescapeDialogText(row.text, out.data(), row.capacity), row.hr);
        EXPECT_EQ(std::u16string(out.data()), row.shown);
        bool logged = false;
        for (const auto& line : log.Lines())
            logged |= line.text.find("error") != std::string::npos;
        // Works both ways: a cut text must be reported, and a text that fits must not log an
        // error.
        EXPECT_EQ(logged, FAILED(row.hr));
    }
}

class HandOverCommandsTest : public ::testing::Test {
protected:
    // Done before a script starts, since the commands under test open dialogs that draw with this
    // art.
    HandOverCommandsTest() { TestSupport::SetUpDialogArt(world.ui); }
    // The waiting command's work is taken off the scenario first, a frame then runs with nothing
    // waiting, and the textures go last. The world is still alive here, because members are
    // destroyed only after this body.
    ~HandOverCommandsTest() override {
        if (world.Scenario()) world.Scenario()->SetWork(nullptr);
        world.Frame();
        ReleaseDialogTextures();
    }
    // A failed assertion in this helper, as in Jump, returns from the helper only. The test
    // records the failure but runs on.
    void Start(const std::vector<std::string>& cases) { ASSERT_TRUE(world.StartCases(cases)); }
    void Jump(size_t i) { ASSERT_EQ(world.JumpToCase(i), S_OK); }
    // CaseReached is 0 while case 0 still waits and i + 1 once case i has been passed, so
    // Reached(0) waits for 1. A small limit also checks how quickly the command steps.
    bool Reached(size_t i, int limit = 200) {
        return world.ui.FrameUntil([&] { return world.CaseReached() == i + 1; }, limit);
    }
    void Frames(int n, DWORD ms = 16) {
        for (int i = 0; i < n; ++i)
            world.Frame(ms);
    }
    // Read anew through the variable at each call, so it gives the value of this moment. It is
    // unsigned, so a negative result would appear wrapped.
    DWORD Rv() const { return *world.Variable(u"rv"); }
    // Gives null when the scenario waits for nothing or for another kind of command, so the same
    // call serves to check what is waited for and to reach into it. The scenario itself must
    // exist.
    template <class T>
    T* Wait() const {
        return dynamic_cast<T*>(world.Scenario()->GetWork());
    }
    // The query dialog of the waiting command, once it waits for the player.
    bool QueryShown() {
        return world.ui.FrameUntil([&] {
            // The dialog sits two tasks deep: the command's work holds the task of the Es work,
            // which in turn holds the task of the dialog proper. Each link can still be null in
            // the first frames, so the chain is walked afresh in each frame.
            auto* wait = Wait<CQavWork_Dialog>();
            auto* es = wait && wait->m_Task ? dynamic_cast<CTWork_QueryDialogEs*>(wait->m_Task->GetWork()) : nullptr;
            auto* dialog = es && es->m_pDialog ? dynamic_cast<CTWork_QueryDialog*>(es->m_pDialog->GetWork()) : nullptr;
            return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
        });
    }

    // Belongs to the base fixture, so derived constructors can already add files to its directory
    // and derived destructors still find it alive.
    CAdvWorld world;
};

TEST_F(HandOverCommandsTest, ClickWaitWithoutPassOnEndsAutoModeAndWaitsForAClick) {
    Start({"ClickWait 0"});
    // Switched on before the jump, so that it is the command itself that has to end it.
    g_ScenarioAutoMode = 1;
    Jump(0);
    // Three seconds in all, 30 frames of 100 ms, during which nothing but a click may let the
    // script go on.
    Frames(30, 100);
    EXPECT_EQ(g_ScenarioAutoMode, 0);
    EXPECT_EQ(world.CaseReached(), 0u) << "waits although auto mode was on";
    // The wait raises the push count by one and must give it back: it is 1 here and 0 again after
    // the click.
    EXPECT_EQ(world.Work()->Windows().waitIconPush, 1);
    world.ui.Press(INPUT_LEFT_CLICK);
    EXPECT_TRUE(Reached(0, 3));
    EXPECT_EQ(world.Work()->Windows().waitIconPush, 0);
}

TEST_F(HandOverCommandsTest, FastForwardHeldFromBeforeKeepsWaitingUntilPressedAgain) {
    Start({"ClickWait 0"});
    // Goes down a frame before the command starts, so the command meets a key that is already held
    // and sees no new press.
    world.ui.Hold(INPUT_FAST_FORWARD);
    world.Frame();
    Jump(0);
    for (int i = 0; i < 10; ++i) {
        // Given again for each frame, so that the key stays down without a gap that could count as
        // a new press.
        world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
    }
    EXPECT_EQ(world.CaseReached(), 0u);
    world.ui.Press(INPUT_FAST_FORWARD);
    EXPECT_TRUE(Reached(0, 3));
}

TEST_F(HandOverCommandsTest, ClickWaitWithPassOnPassesInAutoAndSkipMode) {
    Start({"ClickWait 1"});
    for (const bool autoMode : {true, false}) {
        SCOPED_TRACE(autoMode ? "auto" : "skip");
        // Exactly one of the two modes is on in each round, so a pass can be put down to that mode
        // alone.
        g_ScenarioAutoMode = autoMode ? 1 : 0;
        g_ScenarioSkipMode = autoMode ? 0 : 1;
        Jump(0);
        // Auto mode passes once the bar's countdown has run.
        EXPECT_TRUE(world.ui.FrameUntil([&] { return world.CaseReached() == 1; }, 200, 100));
        // The opposite of ClickWait 0, which ends auto mode as it starts to wait.
        EXPECT_EQ(autoMode ? g_ScenarioAutoMode : g_ScenarioSkipMode, 1) << "the mode stays on";
    }
}

TEST_F(HandOverCommandsTest, QueryPutsTheAnswerIntoRv) {
    // The 7 marks rv, so that a value written too early would show. The script text holds two
    // backslashes and an n, and the logged question has a line break in their place.
    Start({"Set rv, 7\nQuery \"本当に\\\\nいいの？\""});
    const struct {
        // Pressed one per frame. Decide alone takes the first button and gives 1; right and then
        // decide takes the second and gives 0.
        std::vector<ULONGLONG> keys;
        DWORD rv;
    } rows[] = {{{INPUT_DECIDE}, 1}, {{INPUT_RIGHT, INPUT_DECIDE}, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rv);
        Jump(0);
        ASSERT_TRUE(QueryShown());
        // The log is kept over both rounds, so the same question is found once in the first round
        // and twice in the second.
        EXPECT_EQ(world.CountLog("adventure : query \"本当に\nいいの？\""), 1 + (row.rv == 0 ? 1 : 0));
        EXPECT_EQ(Rv(), 7u) << "no answer before the dialog closes";
        for (const ULONGLONG key : row.keys) {
            world.ui.Press(key);
            // A frame after each key, so that right has moved the focus before decide is pressed.
            world.Frame();
        }
        ASSERT_TRUE(Reached(0));
        EXPECT_EQ(Rv(), row.rv);
    }
}

TEST_F(HandOverCommandsTest, QueryConfirmSwitchedOffShowsNothingAndAnswersTheSecondButton) {
    Start({"Set rv, 7\nQueryConfirm \"行く？\""});
    // Must be off before the jump, since the command then opens no dialog at all.
    ASSERT_TRUE(g_SystemInf.SetConfirm(13, false));
    Jump(0);
    // The command still leaves its work with the scenario, only without a dialog task, and goes
    // through the usual wait.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return Wait<CQavWork_Dialog>() != nullptr; }, 3));
    EXPECT_EQ(Wait<CQavWork_Dialog>()->m_Task, nullptr) << "no dialog";
    // The answer isn't written when the wait begins but in the frame after: rv is still 7 here and
    // becomes 0 with the next frame.
    EXPECT_EQ(Rv(), 7u);
    world.Frame();
    EXPECT_EQ(Rv(), 0u);
    EXPECT_TRUE(Reached(0, 2));
}

TEST_F(HandOverCommandsTest, MessageFormatTypesItsArgumentsByTheWord) {
    // Builds a command with 33 values for a format that uses two. The surplus is reported, yet the
    // text still comes out right as "1-2".
    std::string many = "MessageFormat 0, \"%d-%d\"";
    for (int i = 1; i <= 33; ++i)
        many += ", " + std::to_string(i);
    const struct {
        std::string command;
        std::string shown;
        const char* report;  // null: none
    } rows[] = {
        {"MessageFormat 0, \"%sは%d個\", \"薬草\", 3", "薬草は3個", nullptr},
        {"MessageFormat 5, \"五\"", "五", "第１引数の値が不正です。"},
        {many, "1-2", "33 arguments, 32 used"},
        // Conversions that don't fit their arguments: the text as written.
        {"MessageFormat 0, \"%s個\", 3", "%s個", "does not fit its 1 arguments"},
        {"MessageFormat 0, \"%s と %s\", \"灯\"", "%s と %s", "does not fit its 1 arguments"},
        {"Message \"一\\\\q二\\\\q\"", "一\"二\"", nullptr},
    };
    std::vector<std::string> cases;
    for (const auto& row : rows)
        cases.push_back(row.command);
    Start(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        // The log line carries the finished text, so this one search covers both the formatting
        // and the fallback to the text as written.
        const std::string shown = "adventure : message \"" + rows[i].shown + "\"";
        // Counted before the jump because rows share texts: two of them report "does not fit its 1
        // arguments", so only the rise by one belongs to this row.
        const int before = world.CountLog(shown);
        const int reportsBefore = rows[i].report ? world.CountLog(rows[i].report) : 0;
        // No key answers the dialogs, so from the second row on the jump leaves a command that is
        // still waiting.
        Jump(i);
        Frames(2);
        EXPECT_EQ(world.CountLog(shown), before + 1);
        if (rows[i].report) {
            EXPECT_EQ(world.CountLog(rows[i].report), reportsBefore + 1);
        }
        // Asserted because the next line goes through the pointer.
        ASSERT_NE(Wait<CQavWork_Dialog>(), nullptr);
        // Bad arguments change the text or add a report, but they don't keep the dialog from
        // opening.
        EXPECT_TRUE(IsTaskAlive(Wait<CQavWork_Dialog>()->m_Task)) << "the dialog is shown";
    }
}

TEST_F(HandOverCommandsTest, MovieInSkipModePlaysNothingAndStepsInTheNextFrame) {
    // No movie file is written for this test: in skip mode the command must get by without one.
    Start({"Movie 3, 1"});
    g_ScenarioSkipMode = 1;
    Jump(0);
    world.Frame();
    ASSERT_NE(Wait<CQavWork_Movie>(), nullptr);
    // The wait exists for a frame although no movie task was made for it.
    EXPECT_EQ(Wait<CQavWork_Movie>()->m_Task, nullptr);
    EXPECT_EQ(world.CountLog("adventure : movie 3 skipped"), 1);
    EXPECT_TRUE(Reached(0, 3));
}

TEST_F(HandOverCommandsTest, TheScriptWaitsForTheMovieUntilAClickSkipsIt) {
    ASSERT_EQ(DsmvLoad(u""), S_OK);
    // The file's number matches the command's first argument, so that Movie 3 finds it.
    TestSupport::WriteMovieFile(world.ui.dir.Path(), 3, TestSupport::CardMovie(64, 48, 10, 100));
    Start({"Movie 3, 1"});
    Jump(0);
    // Ten frames of 16 ms, 160 ms in all. The movie must still run after them, so that the click
    // below is what ends it.
    Frames(10);
    ASSERT_NE(Wait<CQavWork_Movie>(), nullptr);
    EXPECT_TRUE(IsTaskAlive(Wait<CQavWork_Movie>()->m_Task));
    EXPECT_EQ(world.CaseReached(), 0u);
    world.ui.Press(INPUT_LEFT_CLICK);
    EXPECT_TRUE(Reached(0, 10));
    EXPECT_EQ(world.CountLog("adventure : movie over"), 1);
}

// A movie has the screen alone: the bar, shown before it, leaves its strip to the movie's picture.
TEST_F(HandOverCommandsTest, TheBarLeavesTheScreenToTheMovie) {
    ASSERT_EQ(DsmvLoad(u""), S_OK);
    TestSupport::WriteMovieFile(world.ui.dir.Path(), 3, TestSupport::CardMovie(64, 48, 10, 100));
    // The setting is global, so the old value is kept here and put back at the end of the test.
    const bool autoHide = g_SystemInf.IsSystemTrayAutoHide();
    // With hiding off the bar stays up by itself, so only the movie can take it off the screen.
    g_SystemInf.SetSystemTrayAutoHide(false);
    Start({"Movie 3, 1"});
    ShowTask(world.Work()->Windows().systemTray);
    Frames(2);
    // Counts the samples in the bar's strip that differ from the pixel at (400, 300), the middle
    // of the 800 x 600 screen. Taking every fourth column gives 200 samples a row. A movie of one
    // colour over the whole screen gives 0, while a bar drawn on top would give more.
    const auto stripLit = [&] {
        const std::vector<DWORD> screen = world.ui.Screen();
        const DWORD middle = screen[300 * 800 + 400];
        int differing = 0;
        for (INT y = TRAY_Y; y < TRAY_Y + TRAY_HEIGHT; ++y)
            for (INT x = 0; x < 800; x += 4)
                differing += screen[static_cast<size_t>(y) * 800 + x] != middle;
        return differing;
    };
    Jump(0);
    ASSERT_TRUE(world.ui.FrameUntil([&] {
        return Wait<CQavWork_Movie>() && IsTaskAliveAndShown(Wait<CQavWork_Movie>()->m_Task);
    }));
    // One more frame after the movie is first found shown, so that the screen read back holds its
    // picture.
    world.Frame();
    EXPECT_EQ(stripLit(), 0) << "the bar's strip shows the movie's card";
    world.ui.Press(INPUT_LEFT_CLICK);
    EXPECT_TRUE(Reached(0, 10));
    g_SystemInf.SetSystemTrayAutoHide(autoHide);
}

// The adventure over the sample's game data and a global save, with a party of three.
class BattleCommandsTest : public HandOverCommandsTest {
protected:
    // The archive has to be in the world's directory before the game data is loaded from it. A
    // missing directory variable is recorded with EXPECT, since ASSERT can't be used in a
    // constructor.
    BattleCommandsTest() {
        TestSupport::ResetGameDataGlobals();
        const char* bin = std::getenv("TALVONEX_BIN_DIR");
        EXPECT_NE(bin, nullptr);
        if (bin)
            std::filesystem::copy_file(std::filesystem::path(bin) / "data" / "dc.arc", world.ui.dir.File("dc.arc"),
                                       std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(g_GlobalSaveData.LoadGameData(), S_OK);
        EXPECT_EQ(LoadGameData(), S_OK);
        SetGlobalSaveData(&g_GlobalSaveData);
    }
    // Runs before the base destructor, which still steps a frame, so by then no save is set any
    // more. The ranking is cleared because tests put entries into the global save's table.
    ~BattleCommandsTest() override {
        SetGlobalSaveData(nullptr);
        g_GlobalSaveData.GetBattleRanking().ClearRanking();
        TestSupport::ResetGameDataGlobals();
    }
    // After the start, which takes the party from the (empty) save.
    void StartWithParty(const std::vector<std::string>& cases) {
        Start(cases);
        const WCHAR* presets[] = {u"灯_序章", u"蓮_序章", u"朔_序章"};
        for (DWORD i = 0; i < 3; ++i) {
            CCharData* member = nullptr;
            // The preset's name serves only to make the character, which is afterwards found under
            // its own name: "灯_序章" gives "灯".
            ASSERT_EQ(ApplyCharacterPreset(presets[i], &member), S_OK);
            ASSERT_EQ(g_StdPartyInfo.SetMember(i, member), S_OK);
        }
    }
};

TEST_F(BattleCommandsTest, BattleStartFightsThePartyAgainstThePresetAndPutsTheResultIntoRv) {
    // The command's values are checked one by one below: 3 is the field, the preset gives the
    // enemy, and 9 is the mode value.
    StartWithParty({"Set rv, 7\nBattleStart 3, \"影狼_戦闘\", 9"});
    CTWork_Adventure* work = world.Work();
    g_ScenarioAutoMode = 1;
    Jump(0);
    world.Frame();
    world.Frame();
    // Busy from the hand-over until the scene is built again, which keeps the script from going
    // on.
    EXPECT_TRUE(work->IsBusy());
    EXPECT_EQ(g_ScenarioAutoMode, 0);
    // No battle parameters can be had until the battle task runs, some frames after the command.
    ASSERT_TRUE(world.ui.FrameUntil([] { return GetRunningBattleParam() != nullptr; }, 10));
    EXPECT_EQ(work->Windows().systemTray, nullptr) << "the scene is torn down";
    EXPECT_EQ(work->Windows().message, nullptr);
    CBattleParam* param = GetRunningBattleParam();
    // The battle works on the adventure's own parameter object and not on a copy, so what it
    // writes there can be read after the task has ended.
    EXPECT_EQ(param, &work->HandOver().battleParam);
    // Compared by pointer: side 0 fights with the party's own characters, so changes to them in
    // battle reach the party.
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(param->GetMember(0, i), g_StdPartyInfo.GetMember(i));
    const CCharData* enemy = param->GetMember(1, 0);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(std::u16string(enemy->GetNameText()), u"影狼");
    EXPECT_EQ(enemy->GetSide(), 1);
    EXPECT_EQ(param->GetField(), 3);
    EXPECT_EQ(param->GetModeKind(), 0);
    EXPECT_EQ(param->GetModeValue(), 9);
    EXPECT_EQ(param->GetActiveSide(), 0);
    EXPECT_EQ(std::u16string(param->GetScriptName()), u"BtlCom");
    EXPECT_EQ(param->GetSideControl(0), 0);
    EXPECT_EQ(param->GetSideControl(1), 1);
    EXPECT_EQ(param->GetRankingIndex(), 0) << "a won story battle enters the table BattleRanking shows";
    EXPECT_EQ(Rv(), 7u);
    // Entered into the battle's own table. Category 2 of the global save must show the score only
    // once the battle is over.
    param->InsertRanking(2, 1234, 5, 6);
    // The battle itself is the battle's tests' own: here it ends won before its first move.
    param->SetResult(BATTLE_END_VICTORY);
    // The result is set first, since the adventure picks it up once the task has ended.
    EndTask(work->HandOver().battle);

    ASSERT_TRUE(Reached(0, 20));
    EXPECT_EQ(Rv(), static_cast<DWORD>(BATTLE_END_VICTORY));
    EXPECT_FALSE(work->IsBusy());
    // The enemy was made from the preset for this battle only, while the party's characters
    // outlive it.
    EXPECT_EQ(FindCharacterData(u"影狼", 0), nullptr) << "the enemy is removed";
    EXPECT_NE(FindCharacterData(u"灯", 0), nullptr);
    INT score = 0;
    ASSERT_EQ(g_GlobalSaveData.GetBattleRanking().GetRankingEntry(2, 0, &score, nullptr, nullptr), S_OK);
    EXPECT_EQ(score, 1234) << "the ranking is copied back";
    EXPECT_TRUE(IsTaskAliveAndShown(work->Windows().systemTray)) << "the scene is built again";
    EXPECT_TRUE(IsTaskAlive(work->Windows().message));
    EXPECT_EQ(work->Scene().imageBuffer.GetPageCount(), ADV_IMAGE_PAGES);
    EXPECT_EQ(world.CountLog("adventure : battle over : result 0"), 1);
}

TEST_F(BattleCommandsTest, TheOtherBattleCommandsRunTheSameWay) {
    const struct {
        std::string command;
        DWORD rv;
        const char* logged;
    } rows[] = {
        {"BattleStartEx 1, \"影狼_戦闘\", 0, 4", static_cast<DWORD>(BATTLE_END_VICTORY), "adventure : battle over : result 0"},
    };
    std::vector<std::string> cases;
    for (const auto& row : rows)
        cases.push_back(row.command);
    StartWithParty(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        Jump(i);
        // Row 0 opens a real battle, which won't end by itself here, so the test sets its result
        // and ends its task.
        if (i == 0) {
            ASSERT_TRUE(world.ui.FrameUntil([] { return GetRunningBattleParam() != nullptr; }, 10));
            GetRunningBattleParam()->SetResult(BATTLE_END_VICTORY);
            EndTask(world.Work()->HandOver().battle);
        }
        ASSERT_TRUE(Reached(i, 30));
        EXPECT_EQ(Rv(), rows[i].rv);
        // The log isn't cleared between rows, so a count of exactly one needs a logged text that
        // no other row produces.
        EXPECT_EQ(world.CountLog(rows[i].logged), 1);
        EXPECT_FALSE(world.Work()->IsBusy());
        EXPECT_TRUE(IsTaskAliveAndShown(world.Work()->Windows().systemTray));
    }
}

// The scenario's ranking shows the story's table (category 0) over the field until a decide, then
// puts the command's value into rv; input while the table counts up is ignored.
TEST_F(BattleCommandsTest, BattleRankingShowsTheStorysTableUntilADecide) {
    for (const char* archive : {"btg.arc", "bscp.arc", "btf.arc"}) ASSERT_TRUE(world.ui.CopySampleArchive(archive));
    ASSERT_EQ(g_BloomTexture[0].Create(), S_OK);
    ASSERT_EQ(g_BloomTexture[1].Create(), S_OK);
    // Category 0 is the one the command names. The score 4321 shows up in column 0 of the first
    // line and the 130 in column 2.
    g_GlobalSaveData.GetBattleRanking().InsertRanking(0, 4321, 7, 130);
    StartWithParty({"Set rv, 1\nBattleRanking 0, 5"});
    Jump(0);
    // The address of the slot is kept, not its content, because the task is only created some
    // frames after the jump.
    CTaskInfo** slot = &world.Work()->HandOver().battle;
    ASSERT_TRUE(world.ui.FrameUntilEvent([&] { return *slot != nullptr; }));
    EXPECT_TRUE(world.Work()->IsBusy());
    CWork_BattleDrawRunking* ranking = nullptr;
    ASSERT_EQ(GetTaskWorkAs(*slot, &ranking), S_OK);
    EXPECT_EQ(ranking->m_Category, 0);
    world.ui.Press(INPUT_DECIDE);
    world.Frame();
    // Proves that the press above was dropped: it neither closed the table nor cut its entry
    // short.
    EXPECT_EQ(ranking->m_Phase, BATTLE_RANKING_APPEAR) << "a decide while the table comes in is ignored";
    ASSERT_TRUE(world.ui.FrameUntilEvent([&] { return ranking->m_Phase == BATTLE_RANKING_WAIT; }));
    EXPECT_EQ(ranking->GetShownValue(0, 0), 4321);
    EXPECT_EQ(ranking->GetShownValue(0, 2), 130);
    EXPECT_EQ(Rv(), 1u) << "the scenario waits";
    world.ui.Press(INPUT_DECIDE);
    ASSERT_TRUE(world.ui.FrameUntilEvent([&] { return !world.Work()->IsBusy(); }));
    EXPECT_TRUE(IsTaskFinished(*slot));
    ASSERT_TRUE(Reached(0, 20));
    // Goes from the 1 set by the script to the command's second argument, and only after the
    // decide.
    EXPECT_EQ(Rv(), 5u);
    EXPECT_EQ(world.CountLog("battle : ranking closed"), 1);
    EXPECT_TRUE(IsTaskAliveAndShown(world.Work()->Windows().systemTray)) << "the scene is built again";
    g_BloomTexture[0].Release();
    g_BloomTexture[1].Release();
}

// The menu opened for a preset's character has that character; it goes when the menu closes.
TEST_F(BattleCommandsTest, GameMenuCharacterOpensTheMenuForThePresetsCharacter) {
    StartWithParty({"GameMenuCharacter 0, \"影狼_戦闘\""});
    Jump(0);
    // No key is pressed, so the menu has to open, close and let the script go on by itself within
    // 20 frames.
    ASSERT_TRUE(Reached(0, 20));
    EXPECT_EQ(world.CountLog("adventure : game menu 0 for \"影狼_戦闘\""), 1);
    EXPECT_EQ(world.CountLog("adventure : game menu with \"影狼\""), 1);
    EXPECT_EQ(FindCharacterData(u"影狼", 0), nullptr) << "made for the menu, deleted after it";
    EXPECT_NE(FindCharacterData(u"灯", 0), nullptr);
}

// The failed command is the scenario's fatal error; nothing of a battle was set up.
TEST_F(BattleCommandsTest, AnUnknownPresetFailsAndEndsTheScenario) {
    StartWithParty({"BattleStart 0, \"無い\", 0"});
    Jump(0);
    // Five frames are enough to show that the script stays on the failed command instead of
    // running on to the next.
    Frames(5);
    EXPECT_EQ(world.CaseReached(), 0u);
    EXPECT_GE(world.CountLog("ExitErrorReprot entry"), 1);
    EXPECT_FALSE(world.Work()->IsBusy());
    EXPECT_TRUE(IsTaskAliveAndShown(world.Work()->Windows().systemTray)) << "the scene stays";
    // The slot is still empty, so the preset was refused before a battle task was created.
    EXPECT_EQ(world.Work()->HandOver().battle, nullptr);
    EXPECT_GE(world.CountLog("error : battle preset \"無い\""), 1);
}

TEST_F(HandOverCommandsTest, GameMenuWaitsWhileTheAdventureIsBusyAndGoesOnInTheFrameItReturns) {
    Start({"GameMenu 0"});
    g_ScenarioSkipMode = 1;
    Jump(0);
    world.Frame();
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    ASSERT_NE(Wait<CQavWork_GameMenu>(), nullptr);
    // While the menu is up, the adventure runs another step function. AdvRunning set again is the
    // sign that the menu has closed.
    EXPECT_EQ(world.adventure->GetMoveFunc(), AdvGameMenuStep);
    // Set by hand, to part two things that otherwise come together: the menu's return and the end
    // of the wait.
    world.Work()->SetBusy(true);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return world.adventure->GetMoveFunc() == AdvRunning; }, 20));
    Frames(5);
    EXPECT_EQ(world.CaseReached(), 0u) << "waits while the adventure is busy";
    EXPECT_EQ(world.CountLog("adventure : game menu 0 returned"), 0);
    world.Work()->SetBusy(false);
    // This single frame must both log the return and run the next command.
    world.Frame();
    EXPECT_EQ(world.CountLog("adventure : game menu 0 returned"), 1);
    EXPECT_EQ(world.CaseReached(), 1u) << "the next command runs in the same frame";
}

TEST_F(HandOverCommandsTest, GameMenuModeOneAsksForTheBattlePreparationAndClearsTheSceneAfter) {
    const struct {
        std::string command;
        // The two modes differ in one bit, 0x10, which mode 1 adds to the flags.
        DWORD flags;
        bool windowShownAfter;
    } rows[] = {
        {"GameMenu 0", 0x10000003, true},
        {"GameMenu 1", 0x10000013, false},
    };
    std::vector<std::string> cases;
    for (const auto& row : rows)
        cases.push_back(row.command);
    Start(cases);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].command);
        // Hidden beforehand, so that a window found shown afterwards must have been shown by the
        // menu's return. Mode 0 shows it and mode 1 leaves it hidden.
        ASSERT_EQ(AdvWindow::ShowWindow(world.Work()->Windows().message, false), S_OK);
        char line[64];
        std::snprintf(line, sizeof line, "game menu : opened (flags 0x%08x)", rows[i].flags);
        Jump(i);
        ASSERT_TRUE(Reached(i, 20));
        EXPECT_EQ(world.CountLog(line), 1);
        EXPECT_EQ(AdvWindow::IsWindowShown(world.Work()->Windows().message), rows[i].windowShownAfter);
        EXPECT_EQ(world.Work()->HandOver().gameMenuMode, 0u) << "the script's mode ends with the menu";
    }
}

TEST_F(HandOverCommandsTest, BattleSetupReadsItsValuesAndOnlySteps) {
    // Seventeen values, the twelfth a text and the others numbers equal to their own position.
    Start({"BattleSetup 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, \"名\", 13, 14, 15, 16, 17"});
    g_ScenarioSkipMode = 1;
    Jump(0);
    world.Frame();
    EXPECT_EQ(world.CaseReached(), 1u) << "the next command runs in the same frame";
    // The command ends skip mode like the other hand-overs, though it opens nothing and leaves the
    // adventure free.
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    EXPECT_FALSE(world.Work()->IsBusy());
}

}  // namespace
