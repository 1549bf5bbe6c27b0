/*
 * Exercises jumps, calls and returns between labels and files, along with the string class and the
 * input queries that scripts depend on. Most flow tests load a script, start it and play one
 * frame; control passes through the call stack within that frame, and the locals record which
 * commands ran and in what order. One test calls the goto, call and return functions directly to
 * reach their error results. The input test works on global settings and mode flags, so it sets
 * the ones it needs before each check and clears the input afterwards.
 */
#include "Common/ScenarioControl/ScriptControl.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/ScenarioControl/QavString.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptCommandKit.h"

namespace {

using TestSupport::CScriptCommandWorld;

// Every script ends here, one yield a frame.
const std::string kHalt = "*halt\nYield\nGoto *halt, -\n";

class ScriptControlTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so scripts, variables and the call stack
    // are not shared between tests.
    CScriptCommandWorld w;
};

TEST_F(ScriptControlTest, ACallWithoutAFileReturnsThroughTheCacheAfterTheCall) {
    // l0, l2 and l1 are set before, inside and after the call. The "-" names no file, so "*sub" is
    // looked up in the running one.
    w.Load("main", "Set l0, 1\nCall ^back, *sub, -\nSet l1, 2\n" + kHalt + "*sub\nSet l2, 3\nReturn\n");
    ASSERT_EQ(w.Start(), S_OK);
    // The return must reopen "main" from the cache: the file is gone from the disk.
    w.RemoveLoose("main");
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.Local(0), 1u);
    EXPECT_EQ(w.Local(2), 3u);
    EXPECT_EQ(w.Local(1), 2u);
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
}

// l5 goes down by reference through Outer to Twice, where 21 * 2 is written straight back as 42.
// l6 shows that Outer resumed after its inner call, and l7 that the main script resumed after
// Outer. Both levels must also take their arguments off the parameter stack again.
TEST_F(ScriptControlTest, ACallWithArgumentsLeavesTheParameterStackAsItWas) {
    w.SetLocal(5, 21);
    w.Load("main", "call Outer(l5) ^out\nSet l7, 1\n" + kHalt +
                       "function Outer(v)\ncall Twice($v) ^in\nAdd l6, 1\nReturn\nendfunction\n"
                       "function Twice(x)\nMul $x, 2\nReturn\nendfunction\n");
    ASSERT_EQ(w.Start(), S_OK);
    ASSERT_TRUE(w.Frame());
    // The argument reference wrote the caller's variable through both levels.
    EXPECT_EQ(w.Local(5), 42u);
    EXPECT_EQ(w.Local(6), 1u);
    EXPECT_EQ(w.Local(7), 1u);
    EXPECT_TRUE(w.Work()->GetParamAccess().GetParamStack().empty());
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
}

TEST_F(ScriptControlTest, AGotoWithoutATargetRestartsTheFile) {
    // Variables survive the restart: l0 counts 1, 2, 3 over three passes, and the third leaves for
    // the halt loop. All of it happens in one frame.
    w.Load("main", "Add l0, 1\nIfEq l0, 3, *halt, -\nGoto -, -\n" + kHalt);
    ASSERT_EQ(w.Start(), S_OK);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.Local(0), 3u);
}

TEST_F(ScriptControlTest, ThreeNestedCallsUnwindInOrder) {
    // Each step appends a digit: calls going in write 1 2 3 4, returns coming out 7 8 9. The
    // innermost call goes to another file, so its return reopens the first.
    const auto digit = [](int d) { return "Mul l0, 10\nAdd l0, " + std::to_string(d) + "\n"; };
    w.Load("main", digit(1) + "Call ^r1, *a, -\n" + digit(9) + kHalt + "*a\n" + digit(2) +
                       "Call ^r2, *b, -\n" + digit(8) + "Return\n*b\n" + digit(3) +
                       "Call ^r3, \"c\", \"other\"\n" + digit(7) + "Return\n");
    // The label stands after a command, so the call has to find it by name; starting at offset 0
    // would not be the same place.
    w.Load("other", "Nop\n*c\n" + digit(4) + "Return\n");
    ASSERT_EQ(w.Start(), S_OK);
    ASSERT_TRUE(w.Frame());
    // Any step that is missing, repeated or out of order changes the number: 1, 2, 3, 4 going in,
    // then 7, 8, 9 coming out.
    EXPECT_EQ(w.Local(0), 1234789u);
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
    EXPECT_EQ(std::u16string(w.scene.GetScenarioName()), u"main");
}

TEST_F(ScriptControlTest, GotoAndCallRefuseMissingTargetsAndLongNames) {
    w.Load("main", kHalt + "*there\nYield\n");
    ASSERT_EQ(w.Start(), S_OK);
    // A missing task or scene is an argument error, while a label or file that can't be found
    // fails later and is logged with its name.
    EXPECT_EQ(ScenarioGoto(nullptr, &w.scene, u"", u""), E_INVALIDARG);
    EXPECT_EQ(ScenarioGoto(w.task, nullptr, u"", u""), E_INVALIDARG);
    EXPECT_EQ(ScenarioGoto(w.task, &w.scene, u"", u"nowhere"), E_FAIL);
    EXPECT_TRUE(w.Logged("シナリオファイル \"main\" 内にラベル \"nowhere\" が存在していません。"));
    EXPECT_TRUE(FAILED(ScenarioGoto(w.task, &w.scene, u"missing", u"")));
    EXPECT_TRUE(w.Logged("シナリオファイル \"missing\" が存在していないか、無効なファイルです。"));

    // Starts "main" afresh, so that the call checks don't build on the failed jumps.
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);
    EXPECT_EQ(ScenarioCall(w.task, &w.scene, u"", nullptr, u"back"), E_INVALIDARG);
    // A return point name may have up to 128 characters. With 129 the call is refused before
    // anything is pushed, so the depth stays 0.
    const std::u16string long129(129, u'r');
    EXPECT_EQ(ScenarioCall(w.task, &w.scene, u"", u"there", long129.c_str()), MakeHr(0x8007007A));
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
    ASSERT_EQ(ScenarioCall(w.task, &w.scene, u"", u"there", std::u16string(128, u'r').c_str()), S_OK);
    EXPECT_EQ(w.scene.GetCallStackDepth(), 1u);
    // After a call the scene's offset and the parameter cursor must agree on the place where the
    // script goes on.
    EXPECT_EQ(w.scene.GetScriptOffset(), w.Work()->GetParamAccess().GetCursor().GetOffset());

    // A return point the file doesn't have.
    EXPECT_TRUE(FAILED(ScenarioReturn(w.task)));
    EXPECT_TRUE(w.Logged("シナリオファイルを開けませんでした。"));
    // The failed return has already taken its entry off the stack, so a second one finds the stack
    // empty and gets a different error.
    EXPECT_EQ(ScenarioReturn(w.task), E_CALL_STACK_EMPTY);
    EXPECT_TRUE(w.Logged("コールスタックが空です。これ以上戻ることはできません。"));
}

TEST(QavStringTest, TakesAtMost1024BytesAndKeepsItsTextOnRefusal) {
    TestSupport::LogCapture log;
    const std::string full(1024, 'a');
    const std::string over(1025, 'b');
    CQavString text;
    EXPECT_EQ(text.GetData(), nullptr);
    ASSERT_TRUE(text.Assign(full.data(), 1024));
    EXPECT_EQ(text.GetLength(), 1024);
    // Building the comparison string reads up to a NUL, so the terminator must be there even when
    // all 1024 bytes are text.
    EXPECT_EQ(std::string(text.GetData()), full);

    // The calls run while this array is being filled, one after another on the same full string;
    // the loop only reads their results.
    const struct {
        const char* name;
        bool result;
    } refused[] = {
        {"1025 bytes", text.Assign(over.data(), 1025)},
        {"1025 bytes up to the NUL", text.AssignCStr(over.c_str())},
        {"null", text.Assign(nullptr, 1)},
        {"a negative length", text.Assign("x", -1)},
        {"a null C string", text.AssignCStr(nullptr)},
        {"itself", text.CopyFrom(&text)},
        {"a null string", text.CopyFrom(nullptr)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.result);
    }
    EXPECT_EQ(std::string(text.GetData()), full);

    CQavString copy;
    // The C string form stops at the first NUL, so only "ab" is taken.
    ASSERT_TRUE(copy.AssignCStr("ab\0cd"));
    EXPECT_EQ(copy.GetLength(), 2);
    ASSERT_TRUE(copy.CopyFrom(&text));
    EXPECT_EQ(copy.GetLength(), 1024);
    text.Release();
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(text.GetData(), nullptr);
    EXPECT_FALSE(copy.CopyFrom(&text));  // a released string has no bytes to copy
    EXPECT_EQ(copy.GetLength(), 1024);
    // An empty text differs from a released one: it has a buffer holding just the terminator,
    // where a released string returns null.
    ASSERT_TRUE(copy.Assign("", 0));
    EXPECT_EQ(std::string(copy.GetData()), "");
}

// Three questions are asked of the same input: does it interrupt, is it any action, does it
// advance text. They overlap without matching: the back log key only interrupts, while a direction
// key only counts as an action.
TEST_F(ScriptControlTest, InputTestsFollowTheActionsAndSettings) {
    g_SystemInf.SetWheelAdvancesText(true);
    struct SCase {
        const char* name;
        ULONGLONG pressed;
        ULONGLONG held;
        int wheel;  // notches; negative toward the player
        bool interrupt, anyAction, advance, byPlayer;
    } cases[] = {
        {"nothing", 0, 0, 0, false, false, false, false},
        {"left click", INPUT_LEFT_CLICK, 0, 0, true, true, true, true},
        {"decide", INPUT_DECIDE, 0, 0, true, true, true, true},
        {"right click", INPUT_RIGHT_CLICK, 0, 0, true, true, false, false},
        {"back log", INPUT_BACK_LOG, 0, 0, true, false, false, false},
        {"a direction", INPUT_DOWN, 0, 0, false, true, false, false},
        {"settings", INPUT_SETTINGS, 0, 0, false, true, false, false},
        {"fast-forward held", 0, INPUT_FAST_FORWARD, 0, true, true, true, false},
        {"the wheel toward the player", 0, 0, -1, true, true, true, true},
        {"the wheel away", 0, 0, 1, true, true, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        w.Press(c.pressed, c.held);
        if (c.wheel) w.Wheel(c.wheel);
        EXPECT_EQ(IsInterruptInput(), c.interrupt);
        EXPECT_EQ(IsAnyActionInput(), c.anyAction);
        // Starts as the opposite of the expected answer, so a query that fails to write it is
        // caught.
        bool byPlayer = !c.byPlayer;
        EXPECT_EQ(IsTextAdvanceInput(&byPlayer), c.advance);
        if (c.advance) {
            EXPECT_EQ(byPlayer, c.byPlayer);
        }
        // Asking about the input must not by itself mark the scenario as interrupted.
        EXPECT_FALSE(IsScenarioInterrupted());
        TestSupport::ClearScriptInput();
    }

    // The wheel counts only with its setting on; skip mode advances text by itself.
    g_SystemInf.SetWheelAdvancesText(false);
    w.Wheel(-1);
    EXPECT_FALSE(IsInterruptInput());
    TestSupport::ClearScriptInput();
    g_ScenarioSkipMode = 1;
    bool byPlayer = true;
    EXPECT_TRUE(IsTextAdvanceInput(&byPlayer));
    EXPECT_FALSE(byPlayer);
    EXPECT_TRUE(IsScenarioSkipping());

    // A click ends skip and auto mode only where the settings say so.
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops);
        // Both modes are switched on again in each pass, because the pass before turned one of
        // them off.
        g_ScenarioSkipMode = 1;
        g_ScenarioAutoMode = 1;
        g_SystemInf.SetClickStopsSkip(stops);
        // The two settings are always opposite, so a pass shows that the click ends only the mode
        // whose setting is on. With stops true, skip goes to 0 and auto stays 1.
        g_SystemInf.SetClickStopsAuto(!stops);
        w.Press(INPUT_LEFT_CLICK);
        // The result is false in both passes, even though the click has just ended one of the
        // modes.
        EXPECT_FALSE(CheckScenarioInterrupt());
        EXPECT_EQ(g_ScenarioSkipMode, stops ? 0 : 1);
        EXPECT_EQ(g_ScenarioAutoMode, stops ? 1 : 0);
        TestSupport::ClearScriptInput();
    }
}

}  // namespace
