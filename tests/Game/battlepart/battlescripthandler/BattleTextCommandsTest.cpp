// The battle's message commands in the battle message window: a text that stays while the script
// goes on, the automatic wait's delays on the fake clock, the click wait, ruby checks, choices,
// and balloons of more than four lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/Dest.h"
#include "Common/cdreader/CdFormat.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"
#include "Game/battlepart/battlescripthandler/BattleTextCommands.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleScriptKit.h"
#include "tools/lib/TevaCompiler.h"
#include "tools/lib/TevaWriter.h"

namespace {

using TestSupport::BATTLE_TEST_RV;
using TestSupport::CBattleTextWorld;

// Each test compiles a short script, loads it with Start and then drives it frame by frame through
// w; g_BattleCtrl, g_BattleMessage and the local variables are globals that the commands change.
class BattleTextCommandsTest : public ::testing::Test {
protected:
    // Start only loads the script. The commands run in the Frame or Run calls that follow, so S_OK
    // here says nothing about whether a command will succeed.
    HRESULT Start(const std::string& source) {
        w.Write("BtlText", source);
        return w.script.LoadAndStart(u"BtlText");
    }
    // Returned by reference, so that a test can clear a variable before the script sets it; n is
    // used as an index without a check.
    DWORD& Local(DWORD n) { return g_CurrentLocalVariables->GetValues()[n]; }

    CBattleTextWorld w;
};

TEST_F(BattleTextCommandsTest, WithoutWaitFlagsTheTextStaysWhileTheScriptGoesOn) {
    Local(1) = 0;
    ASSERT_EQ(Start("Face 4\nText 3, 0, name(\"Ren\"), \"Hold the line.\"\nSet l1, 1\nEndSection\n"), S_OK);
    // S_OK from a frame means the script ran to its end, while 1 means that a command is still
    // waiting.
    EXPECT_EQ(w.Frame(), S_OK);
    EXPECT_EQ(Local(1), 1u) << "the script went on in the same run";
    EXPECT_TRUE(AdvWindow::IsWindowShown(w.Window()));
    EXPECT_EQ(g_BattleMessage.pack.GetStream().GetRecordCount(), 2u) << "the name and the line";
    EXPECT_EQ(g_BattleMessage.pendingFace, 0u) << "the face went with the text";
}

// A voice-less text of the automatic mode waits 2750 ms with flag 0x8 and 250 ms without, counted
// from the end of its typing; the script then goes on.
TEST_F(BattleTextCommandsTest, TheAutomaticWaitLastsItsDelayOnTheClock) {
    for (const bool longWait : {true, false}) {
        SCOPED_TRACE(longWait);
        const DWORD delay = longWait ? BATTLE_TEXT_LONG_WAIT_MS : BATTLE_TEXT_WAIT_MS;
        // Setting 0 in the second pass also removes the long-wait flag that the first pass left in
        // the global control.
        g_BattleCtrl.SetFlags(longWait ? BATTLE_CTRL_LONG_AUTO_WAIT : 0);
        Local(1) = 0;
        // The second pass must not inherit the first one's wait, so the script is set up afresh;
        // it gets the same local variables, which keeps Local(1) the variable the script writes.
        w.script.Release();
        ASSERT_EQ(w.script.Init(&g_GlobalVariables, g_CurrentLocalVariables, 0x8000, GetBattleScriptCommandTable(),
                                BATTLE_SCRIPT_COMMAND_COUNT, nullptr),
                  S_OK);
        ASSERT_EQ(Start("AutoAdvance 1\nText 1, 0, \"Ready.\"\nSet l1, 1\nEndSection\n"), S_OK);
        // Waits for the typing to end, which starts the timer.
        ASSERT_TRUE(w.adv.ui.FrameUntilEvent([&] {
            // The script runs inside the condition, once per check, and must report that it is
            // waiting up to the check that finds the timer started.
            EXPECT_EQ(w.script.Run(nullptr, &w.work), 1);
            return w.script.GetWaitTimer().remaining > 0;
        }, 10));
        EXPECT_EQ(w.script.GetWaitTimer().remaining, static_cast<INT>(delay));
        // Ten steps have to add up to the delay exactly: 2750 gives 275 ms and 250 gives 25 ms.
        // After nine steps one step is still left (275 or 25 ms), so the text after it must not
        // have run yet.
        const DWORD step = delay / 10;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(w.Frame(step), 1);
        EXPECT_EQ(Local(1), 0u);
        EXPECT_EQ(w.Frame(step), S_OK);
        EXPECT_EQ(Local(1), 1u);
    }
}

TEST_F(BattleTextCommandsTest, TheClickWaitEndsOnADecideAndClearsTheMessage) {
    Local(1) = 0;
    ASSERT_EQ(Start("ClickWait 1\nText 1, 0, \"Wait for me.\"\nSet l1, 1\nEndSection\n"), S_OK);
    // Without input the wait must hold, however many frames pass.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.Frame(), 1);
    w.adv.ui.Press(INPUT_DECIDE);  // finishes the typing
    EXPECT_EQ(w.Frame(), 1);
    // The second press counts as the click only once the text is complete; pressed earlier, it
    // could be spent on the typing again.
    ASSERT_TRUE(w.adv.ui.FrameUntilEvent([&] { return AdvWindow::IsTextComplete(w.Window()); }));
    EXPECT_EQ(w.Frame(), 1);
    EXPECT_EQ(Local(1), 0u);
    w.adv.ui.Press(INPUT_DECIDE);
    // The same frame that takes the click also runs the rest of the script, so l1 is already set.
    EXPECT_EQ(w.Frame(), S_OK);
    EXPECT_EQ(Local(1), 1u);
    EXPECT_EQ(g_BattleMessage.pack.GetStream().GetRecordCount(), 0u);
}

// The ruby's length (masked in the data block) of 0 or 1025 makes the text corrupt.
TEST_F(BattleTextCommandsTest, ARubyOfLength0Or1025IsCorrupt) {
    for (const DWORD length : {0u, 1025u}) {
        SCOPED_TRACE(length);
        Tools::STevaImage image;
        std::string error;
        // Compiled with a valid one-character ruby first; the bad length is patched into the image
        // afterwards.
        ASSERT_TRUE(Tools::CompileTeva("BtlRuby.teva", "Text 1, 0, \"abc\", ruby(1, 2, 1, 0, \"r\")\n", {}, &image,
                                       &error, nullptr, nullptr, Tools::ETevaCommands::Battle))
            << error;
        // These are the ruby's four numbers 1, 2, 1, 0 as 16-bit values, low byte first. The
        // search finds the record by them, and its length follows directly after these eight
        // bytes.
        const BYTE header[] = {1, 0, 2, 0, 1, 0, 0, 0};
        const auto at = std::search(image.data.begin(), image.data.end(), std::begin(header), std::end(header));
        // The patch below writes through this iterator, so a failed search has to stop the test
        // here.
        ASSERT_NE(at, image.data.end());
        // The length is stored XORed with the mask, so the patch masks it too; otherwise the
        // reader would unmask it to some other number.
        const DWORD masked = length ^ CD_LENGTH_MASK;
        // Stored low byte first: before masking, 1025 (0x401) is the bytes 01 04 00 00.
        for (int i = 0; i < 4; ++i)
            at[8 + i] = static_cast<BYTE>(masked >> (8 * i));
        std::vector<BYTE> bytes;
        ASSERT_TRUE(Tools::BuildTevaFile(image, {}, &bytes, nullptr, &error)) << error;
        const std::string name = "BtlRuby" + std::to_string(length);
        w.adv.ui.dir.Write("bscp/" + name + ".bin", std::string(bytes.begin(), bytes.end()));
        const std::u16string wide(name.begin(), name.end());
        // Loading still succeeds; the bad length comes to light only when the Text command runs in
        // the next frame.
        ASSERT_EQ(w.script.LoadAndStart(wide.c_str()), S_OK);
        EXPECT_EQ(w.Frame(), MakeHr(0x8007049C));
    }
}

// Each of three items, clicked, sets "rv" to its number.
TEST_F(BattleTextCommandsTest, AChoiceOfThreeSetsRvToTheChosenNumber) {
    for (DWORD k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Cleared on each pass, so that the number found later cannot be the previous pass's
        // choice.
        Local(BATTLE_TEST_RV) = 0;
        const std::string name = "BtlChoice" + std::to_string(k);
        w.Write(name, "Choice \"Fight\", \"Guard\", \"Run\"\nEndSection\n");
        const std::u16string wide(name.begin(), name.end());
        ASSERT_EQ(w.script.LoadAndStart(wide.c_str()), S_OK);
        EXPECT_EQ(w.Frame(), 1);
        CTaskInfo* window = GetBattleSubTask(BATTLE_SUBTASK_CHOICE_WINDOW);
        ASSERT_NE(window, nullptr);
        // The item's position is read and clicked only after the window's opening transition has
        // ended.
        ASSERT_TRUE(w.adv.ui.FrameUntilEvent([&] { return !IsDestWindowInTransition(window); }));
        auto* dest = dynamic_cast<CTWork_Dest*>(window->GetWork());
        ASSERT_NE(dest, nullptr);
        const GsUIF::CItem* item = dest->m_Items[k].button;
        ASSERT_NE(item, nullptr);
        w.adv.ui.Pointer(item->GetAbsoluteX() + 10, item->GetAbsoluteY() + 10);
        // One frame passes with the pointer on the item before the button goes down.
        w.adv.Frame();
        w.adv.ui.Press(INPUT_LEFT_CLICK);
        // The condition itself runs the script, and the loop stops at the first S_OK, when the
        // choice has been taken and the section has ended.
        ASSERT_TRUE(w.adv.ui.FrameUntilEvent([&] { return w.script.Run(nullptr, &w.work) == S_OK; }));
        // Items count from 0 here but from 1 in the script: k = 2, "Run", gives 3.
        EXPECT_EQ(Local(BATTLE_TEST_RV), k + 1);
        EXPECT_EQ(w.script.GetChoiceRecord(), nullptr);
    }
}

// Eleven items would pass the ten-item record: refused before anything opens.
TEST_F(BattleTextCommandsTest, AChoiceOfElevenFailsBeforeAnythingOpens) {
    ASSERT_EQ(Start("Choice \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"11\"\n"), S_OK);
    EXPECT_EQ(w.Frame(), E_FAIL);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_CHOICE_WINDOW), nullptr);
    EXPECT_EQ(w.script.GetChoiceRecord(), nullptr);
}

TEST_F(BattleTextCommandsTest, ABalloonShowsFourLinesAndLogsTheRest) {
    // The first argument appears in the log as one decimal number: 0x00020001 is 2 * 65536 + 1 =
    // 131073. Of the five lines, four are joined into one balloon and the fifth is logged by its
    // number counted from 1, without failing the script.
    ASSERT_EQ(Start("Balloon 0x00020001, \"a\", \"b\", \"c\", \"d\", \"e\"\nEndSection\n"), S_OK);
    EXPECT_EQ(w.Frame(), S_OK);
    EXPECT_TRUE(w.adv.ui.log.HasRecord("balloon 0, voice 131073 : a\nb\nc\nd"));
    EXPECT_TRUE(w.adv.ui.log.HasRecord("balloon line 5 left out : e"));
}

}  // namespace
