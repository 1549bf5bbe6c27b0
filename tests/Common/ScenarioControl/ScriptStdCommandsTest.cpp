/*
 * Checks the commands that steer a script: conditionals, multi-way branches, waits, yields and
 * markers, and how malformed ones end it. Each test builds a small script whose locals act as
 * counters, plays one or more frames and reads the counters to see which path was taken. The jump
 * targets end in a shared halt loop or return to their caller, so the paths don't run into one
 * another. Where a test needs a damaged command or its own handler, it supplies it before the
 * first frame.
 */
#include "Common/ScenarioControl/ScriptStdCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/ScriptCommandKit.h"

namespace {

using TestSupport::CScriptCommandWorld;

// Where a finished path waits: one yield a frame keeps the script alive and stops it from falling
// into the labels placed below.
const std::string kHalt = "*halt\nYield\nGoto *halt, -\n";

// Each condition runs four ways: as goto and as call, holding and failing. Pairs such as "-1, 1"
// for "IfLt" would come out the other way round if compared as unsigned, since -1 would be
// 0xFFFFFFFF.
TEST(ScriptStdCommandsTest, ConditionalsJumpOrCallWhenTheyHoldAndFallThroughOtherwise) {
    const struct {
        const char* command;
        const char* holds;  // operands that make the condition true
        const char* fails;
    } conditions[] = {
        // "rv" is -7; signed comparisons throughout.
        {"IfRv", "-7", "7"},         {"IfEq", "5, 5", "5, 6"},   {"IfNe", "5, 6", "5, 5"},
        {"IfLt", "-1, 1", "1, -1"},  {"IfGt", "1, -1", "-1, 1"}, {"IfLe", "-2, -2", "2, -2"},
        {"IfGe", "-2, -2", "-2, 2"},
    };
    for (const auto& c : conditions) {
        for (const bool call : {false, true}) {
            for (const bool holds : {false, true}) {
                SCOPED_TRACE(std::string(c.command) + (call ? " call " : " goto ") +
                             (holds ? "holds" : "fails"));
                CScriptCommandWorld w;
                // Index 499 is "rv", which "IfRv" compares with its single operand; the other
                // conditions bring both operands themselves.
                w.SetLocal(499, static_cast<DWORD>(-7));
                const std::string command = std::string(call ? "Call" : "") + c.command;
                // l0 counts the commands after the conditional, l1 the target's.
                w.Load("main", command + " " + (holds ? c.holds : c.fails) + ", *target, -" +
                                   (call ? ", ^back" : "") + "\nAdd l0, 1\n" + kHalt +
                                   "*target\nAdd l1, 1\n" + (call ? "Return\n" : "Goto *halt, -\n"));
                ASSERT_EQ(w.Start(), S_OK);
                ASSERT_TRUE(w.Frame());
                EXPECT_EQ(w.Local(1), holds ? 1u : 0u);
                // A goto that holds skips the command after the conditional, so l0 stays 0. A call
                // that holds comes back to it through the return, and a condition that fails
                // simply falls through; both leave 1.
                EXPECT_EQ(w.Local(0), !holds || call ? 1u : 0u);
                EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
            }
        }
    }
}

// After the value and the default's label and file come groups of three: case value, label, file.
// The call form adds its return point at the end. With two cases for 2, the earlier label wins, so
// l1 becomes 2 and not 3.
TEST(ScriptStdCommandsTest, MultiWayBranchTakesTheFirstMatchOrTheDefault) {
    const std::string targets =
        "*def\nSet l1, 10\nGoto *halt, -\n*one\nSet l1, 1\nGoto *halt, -\n"
        "*two\nSet l1, 2\nGoto *halt, -\n*dup\nSet l1, 3\nGoto *halt, -\n";
    const struct {
        const char* branch;
        DWORD value;
        // What l1 holds afterwards; each target sets its own number, so this tells which label was
        // reached.
        DWORD taken;
    } cases[] = {
        {"Switch l0, *def, -", 1, 10},  // no cases: always the default
        {"Switch l0, *def, -, 1, *one, -, 2, *two, -, 2, *dup, -", 1, 1},
        {"Switch l0, *def, -, 1, *one, -, 2, *two, -, 2, *dup, -", 2, 2},
        {"Switch l0, *def, -, 1, *one, -, 2, *two, -, 2, *dup, -", 7, 10},
        {"CallSwitch l0, *def, -, 2, *one, -, ^back", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.branch) + " with " + std::to_string(c.value));
        CScriptCommandWorld w;
        w.SetLocal(0, c.value);
        w.Load("main", std::string(c.branch) + "\n" + kHalt + targets);
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.Local(1), c.taken);
    }
}

// A switch needs 3 parameters plus whole groups of 3, so 5 is refused as 3 + 2. The call form
// needs one more for its return point, and 3 is too few there. The labels used by the edited cases
// do exist, so the edited count or jump kind is what ends the script.
TEST(ScriptStdCommandsTest, BadCountsKindsAndTargetsEndTheScript) {
    using Tools::STevaImage;
    const struct {
        const char* name;
        std::string source;
        // Overwrites the count or jump kind in record 0, the first command; empty where the source
        // is already enough to fail.
        std::function<void(STevaImage&)> edit;
        const char* logged;
    } cases[] = {
        {"a switch with too few parameters", "Switch l0, *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 2); }, "has 2 parameters, needs 3"},
        {"a switch with a case cut short", "Switch l0, *h, -, 1, *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 5); }, "has 5 parameters, needs 3 plus groups of 3"},
        {"a call switch without its return point", "CallSwitch l0, *h, -, ^r\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 3); }, "has 3 parameters, needs 4"},
        {"a conditional with too few parameters", "IfEq 1, 1, *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 3); }, "has 3 parameters, needs 4"},
        {"a goto with too few parameters", "Goto *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 1); }, "has 1 parameters, needs 2"},
        {"a wait with too few parameters", "Wait 1, 1\n",
         [](STevaImage& i) { TestSupport::SetRecordCount(i, 0, 1); }, "has 1 parameters, needs 2"},
        {"a jump kind of 3", "IfEq 1, 1, *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordWord(i, 0, 3); }, "jump kind 3"},
        {"a call command marked as goto", "Call ^r, *h, -\n*h\nYield\n",
         [](STevaImage& i) { TestSupport::SetRecordWord(i, 0, SCRIPT_JUMP_GOTO); }, "jump kind 1"},
        {"a call whose return point is no name",
         "CallIfEq 1, 1, *h, -, 0\n*h\nYield\n",
         {},
         "names no return point"},
        {"a missing label", "Goto \"nowhere\", -\n", {}, "ラベル \"nowhere\" が存在していません"},
        {"a missing function", "CallFunction \"Nobody\", -, ^r\n", {}, "function \"Nobody\" is not in"},
        {"a return with nothing to return to",
         "Return\n",
         {},
         "コールスタックが空です。これ以上 return/ret を実行することはできません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptCommandWorld w;
        w.Load("main", c.source, c.edit);
        // The start succeeds even with a damaged record: the fault comes to light only when the
        // command runs, in the frame below.
        ASSERT_EQ(w.Start(), S_OK);
        EXPECT_FALSE(w.Frame());
        EXPECT_TRUE(w.Logged(c.logged));
    }
}

// The frame that meets the wait never finishes it, not even at 0 ms. For 40 ms, frames 2, 3 and 4
// add 16 each, and 48 is the first sum to reach 40, so the next command runs in frame 4. A click
// that ends a wait lets the script go on in the same frame.
TEST(ScriptStdCommandsTest, TimedWaitsLastAtLeastAFrameAndAClickEndsAFlaggedOne) {
    const struct {
        const char* wait;
        ULONGLONG press;  // pressed in the third frame
        // 0 means the wait is still running after the ten frames played. 1000 ms would take more
        // than 60 frames, so only input can end those waits here.
        int framesToEnd;  // frames of 16 ms until the command after the wait runs
    } cases[] = {
        {"Wait 0, 0", 0, 2},
        {"Wait 40, 0", 0, 4},  // 16 ms a frame from the second frame on
        {"Wait 1000, 1", INPUT_LEFT_CLICK, 3},
        {"Wait 1000, 0", INPUT_LEFT_CLICK, 0},  // the click doesn't end it
        {"Wait 1000, 1", INPUT_DOWN, 0},        // nor does input that doesn't interrupt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wait) + " press " + std::to_string(c.press));
        CScriptCommandWorld w;
        w.Load("main", std::string(c.wait) + "\nSet l0, 1\n" + kHalt);
        ASSERT_EQ(w.Start(), S_OK);
        int ended = 0;
        for (int frame = 1; frame <= 10 && !ended; ++frame) {
            if (frame == 3) w.Press(c.press);
            ASSERT_TRUE(w.Frame(16));
            if (w.Local(0) == 1) ended = frame;
        }
        EXPECT_EQ(ended, c.framesToEnd);
    }
}

// Value l<n> stores the skip mode in the variable without checking input itself.
HRESULT SkipModeProbe(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CParamCtrl3 params(&work->GetParamAccess());
    // The command has a single parameter, the variable to write; a failed setup ends the script
    // before the reference is used.
    const HRESULT hr = params.Setup(1);
    if (FAILED(hr)) return hr;
    *params.GetVarRef(0) = g_ScenarioSkipMode;
    // Moves past the command and keeps the frame going, so several probes can run between two
    // yields.
    return StepScriptAndContinue(task, more);
}

// With the setting on, a click is waiting while the first frame runs. The markers and the probe
// leave it alone, so l5 reads 1. "Nop" acts on it, so l6 reads 0. Each yield then ends a frame,
// and l0 grows by one per frame.
TEST(ScriptStdCommandsTest, YieldSplitsFramesAndOnlyMarkersLeaveSkipModeOn) {
    CScriptCommandWorld w;
    g_SystemInf.SetClickStopsSkip(true);
    g_ScenarioSkipMode = 1;
    w.Load("main",
           "Marker2\nMarker3\nMarker9\nMarker11\nValue l5\nNop\nValue l6\nAdd l0, 1\nYield\nAdd l0, 1\n"
           "Note 1, \"text\"\nYield\nAdd l0, 1\n" +
               kHalt);
    std::vector<ScriptCommandHandler> table = TestSupport::ScriptCommandTable();
    // Replaces the handler for "Value" in a copy of the table, which has to be complete before the
    // start below receives it.
    table[SCMD_VALUE] = SkipModeProbe;
    ASSERT_EQ(w.Start("main", table), S_OK);
    w.Press(INPUT_LEFT_CLICK);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.Local(5), 1u);  // the markers passed the click by
    EXPECT_EQ(w.Local(6), 0u);  // the no-operation ended skip mode
    EXPECT_EQ(w.Local(0), 1u);
    // "Note" does not end a frame: this one runs from the first yield through the note to the
    // second.
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.Local(0), 2u);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(w.Local(0), 3u);
}

// The command shows one message box and ends the frame, but it does step: the next frame starts at
// the command after it.
TEST(ScriptStdCommandsTest, UnimplementedSlotsShowItAndGoOnNextFrame) {
    for (const char* command : {"Unimplemented21", "Unimplemented31"}) {
        SCOPED_TRACE(command);
        CScriptCommandWorld w;
        w.Load("main", std::string(command) + "\nSet l0, 1\n" + kHalt);
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.Local(0), 0u);
        ASSERT_EQ(w.boxes.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // box text begins with the message.
        EXPECT_EQ(w.boxes[0].text.rfind("このコマンドはまだ実装されていません。", 0), 0u);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.Local(0), 1u);
    }
}

}  // namespace
