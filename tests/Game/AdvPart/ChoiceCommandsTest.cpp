/*
 * Plays the script commands that offer the player a choice, from the opening of the window to the
 * stored answer. Load compiles a short script with the choice between two long waits and starts it
 * at the choice itself; the tests then work the window by pointer and keys. An answer shows in two
 * places, the script variable rv and the script offset, which moves on to the command after the
 * choice. Other tests feed in malformed choices, lay the back log over a waiting choice, and check
 * the automatic save a pick makes.
 */
#include "Game/AdvPart/ChoiceCommands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/WindowControl/Dest.h"
#include "Common/WindowControl/SystemTray.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/TextWait.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ScenarioKit.h"
#include "tests/support/TevaKit.h"
#include "tools/lib/TevaWriter.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

class ChoiceCommandsTest : public ::testing::Test {
protected:
    ChoiceCommandsTest() {
        // Both modes are globals, so values left by an earlier test are cleared before the script
        // starts.
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
        // A pick may make an automatic save, so the rotation has to be set up before a choice is
        // answered.
        EXPECT_EQ(g_AutoSaveDeque.Init(10, 101, u"auto"), S_OK);
    }
    ~ChoiceCommandsTest() override { g_AutoSaveDeque.Clear(); }

    // The script as "main2" with a wait before and after; `word`, when given, replaces the choice's
    // record word (its answer count).
    void Load(const std::string& choice, std::optional<DWORD> word = std::nullopt) {
        // The label takes no entry of its own, so offsets[0] is the first wait, offsets[1] the
        // choice and offsets[2] the command after it. The long second wait keeps the script at
        // offsets[2], where Done looks for it.
        Tools::STevaImage image = TestSupport::CompileScript(
            "*start\nWait 600000, 0\n" + choice + "\nWait 600000, 0\n", {});
        offsets = TestSupport::CommandOffsets(image.stream);
        if (word) {
            // The word starts four bytes into the command and is written lowest byte first: a
            // count of 3 becomes the bytes 3, 0, 0, 0. The compiled script itself stays well
            // formed.
            for (int i = 0; i < 4; ++i)
                image.stream[offsets[1] + 4 + i] = static_cast<BYTE>(*word >> (8 * i));
        }
        std::vector<BYTE> bytes;
        ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes));
        world.ui.dir.Write("qav/main2.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_EQ(world.Start(), S_OK);
        ASSERT_TRUE(world.RunUntilRunning());
        world.Frame();
        // Starting at the choice's offset passes over the first wait, which would otherwise hold
        // the script.
        ASSERT_EQ(StartScenarioAtOffset(world.Work()->ScenarioTask(), u"main2", offsets[1]), S_OK);
    }
    DWORD Offset() const { return g_CurrentSceneParam->GetScriptOffset(); }
    CTaskInfo* Window() const { return world.Work()->Windows().choice; }
    bool Opened() {
        // The window's pictures load on the job worker.
        const bool opened = world.ui.FrameUntilEvent([&] { return Window() && !IsDestWindowInTransition(Window()); });
        if (!opened) {
            // The log lines are added to the test's output, as a window that never opened may have
            // its reason there.
            for (const auto& line : world.ui.log.Lines())
                ADD_FAILURE() << "log: " << line.text;
        }
        return opened;
    }
    // The pointer gets a frame of its own before the press, so the button is already under it when
    // the click comes. The 10 pixels put it inside the button's corner.
    void Click(const GsUIF::CItem* item) {
        world.ui.Pointer(item->GetAbsoluteX() + 10, item->GetAbsoluteY() + 10);
        world.Frame();
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        world.Frame();
    }
    bool Done() {
        return world.ui.FrameUntil([&] { return Offset() == offsets[2]; }, 200);
    }
    // Answers count from 1 in the script's order.
    DWORD Rv() const { return *world.Variable(u"rv"); }
    // The back log key opens the log, and the cancel closes it once it has opened, back to running.
    void OpenTheBackLog() {
        world.ui.Press(INPUT_BACK_LOG);
        world.Frame();
        ASSERT_TRUE(world.ui.FrameUntil([&] { return IsTaskAlive(world.Work()->HandOver().backLog); }, 20));
    }
    void CloseTheBackLog() {
        ASSERT_TRUE(world.ui.FrameUntil(
            [&] {
                // Cancel is pressed anew on each try, because a press that comes before the log
                // has opened doesn't close it.
                world.ui.Press(INPUT_CANCEL);
                return world.adventure->GetMoveFunc() == AdvRunning;
            },
            100));
    }
    void OpenAndCloseTheBackLog() {
        // A failed ASSERT leaves only the function it stands in, so the wrapper is needed to stop
        // here as well.
        ASSERT_NO_FATAL_FAILURE(OpenTheBackLog());
        ASSERT_NO_FATAL_FAILURE(CloseTheBackLog());
    }

    CAdvWorld world;
    std::vector<DWORD> offsets;
};

TEST_F(ChoiceCommandsTest, ChoiceExShowsTheShownAnswersAndStoresTheScriptsIndex) {
    // The number after each text is its condition: 2 leaves the answer out, 0 offers it, 1 shows
    // it greyed.
    Load("ChoiceEx \"消えた\", 2, \"行こう\", 0, \"灰色\", 1");
    ASSERT_TRUE(Opened());
    auto* dest = dynamic_cast<CTWork_Dest*>(Window()->GetWork());
    ASSERT_NE(dest, nullptr);
    int shown = 0;
    for (DWORD i = 0; i < dest->m_Count; ++i)
        shown += dest->m_Items[i].state != DEST_LEFT_OUT ? 1 : 0;
    EXPECT_EQ(shown, 2);
    GsUIF::CItem* first = FindDestSelectableItem(Window(), true);
    ASSERT_NE(first, nullptr);
    // True searches from the first answer and false from the last, so getting the same button from
    // both means that only one can be picked.
    EXPECT_EQ(first, FindDestSelectableItem(Window(), false)) << "the greyed answer can't be picked";
    Click(first);
    ASSERT_TRUE(Done());
    // 行こう is the first answer on the screen but the second in the script, and the left-out one
    // still counts.
    EXPECT_EQ(Rv(), 2u);
}

TEST_F(ChoiceCommandsTest, TextsOfSixtyCharactersPass) {
    std::string sixty;
    // あ takes three bytes in UTF-8, so 60 of them pass only if the limit counts characters and not
    // bytes.
    for (int i = 0; i < 60; ++i)
        sixty += "あ";
    Load("Choice \"" + sixty + "\", \"いいえ\"");
    EXPECT_TRUE(Opened());
    EXPECT_EQ(world.CountLog("選択肢のテキストが不正です。"), 0);
}

// Each case in a world of its own: a failed command ends the scenario.
struct SFailRow {
    const char* what;
    std::string choice;
    // Overwrites the answer count in the compiled command, for counts that a compiled script
    // wouldn't hold.
    std::optional<DWORD> word;
    const char* report;  // null: only "error"
};

class ChoiceFailTest : public ChoiceCommandsTest, public ::testing::WithParamInterface<SFailRow> {};

TEST_P(ChoiceFailTest, FailsWithNothingShown) {
    const SFailRow& row = GetParam();
    Load(row.choice, row.word);
    world.Frame();
    world.Frame();
    EXPECT_EQ(Window(), nullptr);
    // The script must not have reached the command after the choice, as it would with an answer.
    EXPECT_NE(Offset(), offsets[2]);
    if (row.report) {
        EXPECT_EQ(world.CountLog(row.report), 1);
    }
    EXPECT_GE(world.CountLog("error"), 1);
}

// Joins n copies with commas as command arguments, so "a" three times gives "a", "a", "a".
std::string Repeat(const std::string& item, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", " : "") + item;
    return out;
}

// The rows sit just past what is accepted: 61 characters against 60, condition 3 against 0 to 2.
// The last two put counts of 3 and 4 on choices of two answers.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceFailTest,
    ::testing::Values(
        SFailRow{"61 characters", "Choice \"" + std::string(61, 'a') + "\", \"b\"", std::nullopt,
                 "選択肢のテキストが不正です。"},
        SFailRow{"condition 3", "ChoiceEx \"a\", 0, \"b\", 3", std::nullopt, "条件の値が不正です。 usage=3"},
        SFailRow{"11 answers", "Choice " + Repeat("\"a\"", 11), std::nullopt, nullptr},
        SFailRow{"a wrong count", "Choice \"a\", \"b\"", 3u, nullptr},
        SFailRow{"ChoiceEx of a wrong count", "ChoiceEx \"a\", 0, \"b\", 0", 4u, nullptr}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in a case name, so "61 characters"
        // becomes 61_characters. The cast is there because isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(ChoiceCommandsTest, TheBackLogOverAWaitingChoiceReturnsToItWithThePickKept) {
    Load("Choice \"はい\", \"いいえ\"");
    ASSERT_TRUE(Opened());
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheBackLog());
    // The window is waited for again, since it needn't be ready for a click at the moment the log
    // has closed.
    ASSERT_TRUE(Opened());
    Click(FindDestSelectableItem(Window(), false));
    ASSERT_TRUE(Done());
    EXPECT_EQ(Rv(), 2u);
}

// The pointer's hover moves the highlight from button to button, as the keys do.
TEST_F(ChoiceCommandsTest, TheHoverMovesTheHighlight) {
    Load("Choice \"はい\", \"いいえ\", \"まだ\"");
    ASSERT_TRUE(Opened());
    auto* dest = dynamic_cast<CTWork_Dest*>(Window()->GetWork());
    ASSERT_NE(dest, nullptr);
    // The order jumps back and forth, so each step is a real move of the highlight to a button
    // that didn't have it.
    for (const INT button : {2, 0, 1}) {
        SCOPED_TRACE(button);
        const GsUIF::CItem* item = dest->m_Items[button].button;
        ASSERT_NE(item, nullptr);
        world.ui.Pointer(item->GetAbsoluteX() + 30, item->GetAbsoluteY() + 20);
        world.Frame();
        world.Frame();
        EXPECT_EQ(dest->m_Focused, button);
        EXPECT_EQ(dest->m_Items[button].look, 1u);
    }
}

// The log lies over a picture of the scene: a waiting choice's buttons do not show through it. Each
// row of the buttons' column looks as the same row beside it, where no button stands.
TEST_F(ChoiceCommandsTest, TheBackLogOverAWaitingChoiceHidesItsButtons) {
    Load("Choice \"はい\", \"いいえ\"");
    ASSERT_TRUE(Opened());
    // Counts the pixels in the buttons' area that differ from the pixel at x = 40 in the same row.
    // The screen is 800 wide, so row y starts at y * 800. It compares 93 rows of 280 pixels, 26040
    // in all, against which 1000 is a low bar.
    const auto buttonPixels = [&] {
        const std::vector<DWORD> screen = world.ui.Screen();
        int differing = 0;
        for (INT y = 254; y < 347; ++y) {
            const DWORD beside = screen[static_cast<size_t>(y) * 800 + 40];
            for (INT x = 120; x < 680; x += 2)
                differing += screen[static_cast<size_t>(y) * 800 + x] != beside;
        }
        return differing;
    };
    ASSERT_GT(buttonPixels(), 1000) << "the buttons stand out before the log";
    ASSERT_NO_FATAL_FAILURE(OpenTheBackLog());
    // A living log task doesn't mean the log is on the screen yet, so the line that reports it
    // open is awaited before the pixels are counted.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return world.CountLog("adventure : back log opened") == 1; }, 20));
    world.Frame();
    world.Frame();
    EXPECT_EQ(buttonPixels(), 0);
    ASSERT_NO_FATAL_FAILURE(CloseTheBackLog());
    world.Frame();
    EXPECT_GT(buttonPixels(), 1000) << "the buttons are back";
}

// Once answered, the choice hands the bar back to the scenario: at the next text's page end the
// back log key opens the log, whether the answer was clicked or chosen by keys.
TEST_F(ChoiceCommandsTest, TheBackLogKeyOpensTheLogAtTheTextAfterTheAnswer) {
    for (bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "by keys" : "by click");
        // Only the first round loads the script; the second sends the same world back to the
        // choice. Here offsets[2] is the text, not the closing wait.
        if (offsets.empty()) {
            Load("Choice \"はい\", \"いいえ\"\nText 20, 0, \"次の行\"");
        } else {
            ASSERT_EQ(StartScenarioAtOffset(world.Work()->ScenarioTask(), u"main2", offsets[1]), S_OK);
        }
        ASSERT_TRUE(Opened());
        if (byKeys) {
            // Down and then decide pick the second answer, the same one the click takes, so both
            // rounds expect rv to be 2.
            for (ULONGLONG key : {INPUT_DOWN, INPUT_DECIDE}) {
                world.ui.Press(key);
                world.Frame();
                world.Frame();
            }
        } else {
            Click(FindDestSelectableItem(Window(), false));
        }
        ASSERT_TRUE(Done());
        EXPECT_EQ(Rv(), 2u);
        EXPECT_TRUE(IsTaskAlive(g_AutoSaveNoticeTask)) << "the choice point's save shows its notice";
        ASSERT_TRUE(world.ui.FrameUntilEvent([&] { return world.Scenario()->GetFrameHandler() == TextPageEndWait; }));
        world.Frame();
        ASSERT_NO_FATAL_FAILURE(OpenAndCloseTheBackLog());
        EXPECT_TRUE(world.ui.FrameUntil([&] { return world.Scenario()->GetFrameHandler() == TextPageEndWait; }, 5))
            << "the text waits again";
        // Closing the log must not turn the page: the script still stands at the text.
        EXPECT_EQ(Offset(), offsets[2]);
    }
}

// The entry at 0 is the newest save; 0 is returned while there is none.
DWORD NewestAutoSlot() {
    return g_AutoSaveDeque.GetValidCount() ? g_AutoSaveDeque.GetAt(0)->GetSlot() : 0;
}

TEST_F(ChoiceCommandsTest, APickSavesTheChoicePointOnlyWhenSavingIsAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        g_AutoSaveDeque.Clear();
        ASSERT_EQ(g_AutoSaveDeque.Init(10, 101, u"auto"), S_OK);  // what the first pick saved is counted
        if (offsets.empty()) {
            Load("Choice \"はい\", \"いいえ\"");
        } else {
            ASSERT_EQ(StartScenarioAtOffset(world.Work()->ScenarioTask(), u"main2", offsets[1]), S_OK);
        }
        // Set in each round after the script has started and before the pick, which is when the
        // permission counts.
        world.Work()->Save().SetFunctionAvailable(ADV_FUNCTION_SAVE, allowed);
        // Earlier cases may have filled the rotation, so the newest slot tells a save, not the count.
        const DWORD newest = NewestAutoSlot();
        ASSERT_TRUE(Opened());
        Click(FindDestSelectableItem(Window(), true));
        ASSERT_TRUE(Done());
        EXPECT_EQ(Rv(), 1u);
        // The newest slot must change exactly when saving is allowed. The answer is stored in both
        // rounds, so a forbidden save doesn't hold up the choice.
        EXPECT_EQ(NewestAutoSlot() != newest, allowed);
    }
}

}  // namespace
