/*
 * Runs short scripts that do arithmetic, bit and random commands and checks the variables they
 * leave behind. RunOne seeds three locals, appends a marker command and an endless yield loop,
 * then plays a single frame, so one call shows both the result and whether the script survived.
 * The refusal cases can edit the compiled image between loading and running, which gives the
 * commands counts and indexes that the source text does not have. The last test calls the operator
 * function directly, without a script.
 */
#include "Common/ScenarioControl/ScriptCalcCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/ScriptCommandKit.h"

namespace {

using TestSupport::CScriptCommandWorld;

// Parks the script: the yield ends the frame and the jump returns to it, so a frame that reaches
// this loop succeeds instead of running off the end of the file.
const std::string kHalt = "*halt\nYield\nGoto *halt, -\n";
// "rv" is the last of the 500 locals, l0 to l499, so the tests can seed it by index like any
// other.
constexpr DWORD kRv = 499;

struct SStart {
    DWORD l0;  // the destination
    DWORD l1;
    DWORD rv;
};

// Runs one frame of the command on a fresh world: true when the script went on.
bool RunOne(CScriptCommandWorld& w, const std::string& command, const SStart& start,
            const std::function<void(Tools::STevaImage&)>& edit = {}) {
    w.SetLocal(0, start.l0);
    w.SetLocal(1, start.l1);
    w.SetLocal(kRv, start.rv);
    // The marker l9 directly follows the command under test: it becomes 1 only if the command
    // stepped on, and stays 0 if the command ended the script.
    w.Load("main", command + "\nSet l9, 1\n" + kHalt, edit);
    EXPECT_EQ(w.Start(), S_OK);
    const bool running = w.Frame();
    // The command steps exactly when the script goes on.
    EXPECT_EQ(w.Local(9), running ? 1u : 0u);
    return running;
}

// Results keep the low 32 bits: 0x10001 * 65536 is 0x100010000, which leaves 0x10000. Division is
// signed and drops the fraction toward zero, so -7 / 2 gives -3. In the "Sel" forms "rv" counts
// the candidates from 1: with "rv" 2, "SelMul l0, 3, l1" takes l1, and 6 * 7 gives 42.
TEST(ScriptCalcCommandsTest, EveryOperatorWrapsAsThirtyTwoBitValues) {
    const struct {
        const char* command;
        SStart start;
        DWORD l0;
    } cases[] = {
        {"Set l0, -5", {7, 0, 0}, static_cast<DWORD>(-5)},
        {"Add l0, 1", {0x7FFFFFFF, 0, 0}, 0x80000000},
        {"Sub l0, 1", {0x80000000, 0, 0}, 0x7FFFFFFF},
        {"Mul l0, 65536", {0x10001, 0, 0}, 0x10000},
        {"Mul l0, -1", {0x80000000, 0, 0}, 0x80000000},
        {"Div l0, 2", {static_cast<DWORD>(-7), 0, 0}, static_cast<DWORD>(-3)},
        {"Div l0, -1", {0x80000001, 0, 0}, 0x7FFFFFFF},
        {"And l0, 12", {10, 0, 0}, 8},
        {"Or l0, 12", {10, 0, 0}, 14},
        {"Xor l0, 12", {10, 0, 0}, 6},
        {"Add l0, l1", {5, static_cast<DWORD>(-9), 0}, static_cast<DWORD>(-4)},
        // "rv" picks candidate 1..n-1; 0 or past the end leaves the destination as it was.
        {"SelSet l0, 10, 20, 30", {1, 0, 2}, 20},
        {"SelSet l0, 10, 20, 30", {1, 0, 0}, 1},
        {"SelSet l0, 10, 20, 30", {1, 0, 4}, 1},
        {"SelSet l0, 10, 20, 30", {1, 0, static_cast<DWORD>(-1)}, 1},
        {"SelAdd l0, 1, 2", {0x7FFFFFFF, 0, 1}, 0x80000000},
        {"SelSub l0, 1, 2", {0, 0, 2}, static_cast<DWORD>(-2)},
        {"SelMul l0, 3, l1", {6, 7, 2}, 42},
        {"SelDiv l0, 3, -4", {9, 0, 2}, static_cast<DWORD>(-2)},
        {"SelAnd l0, 6", {5, 0, 1}, 4},
        {"SelOr l0, 6", {5, 0, 1}, 7},
        {"SelXor l0, 6", {5, 0, 1}, 3},
        {"SelDiv l0, 0", {5, 0, 0}, 5},   // a zero candidate not chosen is never divided by
        {"Add ref(5), 1", {3, 0, 0}, 3},  // a writable integer of the script takes the result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CScriptCommandWorld w;
        ASSERT_TRUE(RunOne(w, c.command, c.start));
        EXPECT_EQ(w.Local(0), c.l0);
    }
}

// A refusal must come before the write: l0 keeps its start value and the marker in RunOne stays 0.
// Besides a zero divisor, the one quotient refused is -2147483648 / -1, because 2147483648 does
// not fit a signed 32-bit value.
TEST(ScriptCalcCommandsTest, RefusedOperationsEndTheScriptWithoutAChange) {
    const struct {
        const char* command;
        SStart start;
        // Changes the compiled image before it runs; left empty where the source alone brings
        // about the refusal.
        std::function<void(Tools::STevaImage&)> edit;
        const char* logged;
    } cases[] = {
        {"Div l0, 0", {7, 0, 0}, {}, "error : 7 / 0"},
        {"Div l0, -1", {0x80000000, 0, 0}, {}, "error : -2147483648 / -1"},
        {"SelDiv l0, 0", {7, 0, 1}, {}, "error : 7 / 0"},
        {"SelDiv l0, -1", {0x80000000, 0, 1}, {}, "error : -2147483648 / -1"},
        {"Set 5, 1", {7, 0, 0}, {}, "is not a variable"},
        {"SelSet \"text\", 1", {7, 0, 1}, {}, "is not a variable"},
        {"Set l0, 1",
         {7, 0, 0},
         [](Tools::STevaImage& i) { TestSupport::SetRecordCount(i, 0, 1); },
         "has 1 parameters, needs 2"},
        {"SelSet l0",
         {7, 0, 0},
         [](Tools::STevaImage& i) { TestSupport::SetRecordCount(i, 0, 0); },
         "has 0 parameters, needs 1"},
        {"Random 5",
         {7, 0, 0},
         [](Tools::STevaImage& i) { TestSupport::SetRecordCount(i, 0, 0); },
         "has 0 parameters, needs 1"},
        // A variable index past the local set: the parameter record itself is refused.
        {"Set l0, 1",
         {7, 0, 0},
         [](Tools::STevaImage& i) {
             // Locals end at index 499, so 500 is the first one outside. With 0x8000 added it is
             // 32768 + 500 = 33268, the number the log line shows.
             const WORD index = 0x8000 + 500;
             // Record 0 is the command itself, so skipping one record size reaches its first
             // parameter; the index sits two bytes into that.
             std::memcpy(i.stream.data() + CD_RECORD_SIZE + 2, &index, sizeof index);
         },
         "(kind 6, 33268,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CScriptCommandWorld w;
        EXPECT_FALSE(RunOne(w, c.command, c.start, c.edit));
        EXPECT_EQ(w.Local(0), c.start.l0);
        EXPECT_TRUE(w.Logged(c.logged));
    }
}

// The operands are a number of variables, the first variable and then bit indexes, which run on
// across the variables: index 33 is bit 1 of the second one. The tests take an extra value before
// the variable and store it in "rv" when they hold; otherwise "rv" keeps its 5. The whole range
// must fit the variable set, even if the bits used would. A bad index fails "BitTestAny" although
// bit 0 has already matched.
TEST(ScriptCalcCommandsTest, BitArraysStayInsideTheirVariableSet) {
    const struct {
        const char* command;
        SStart start;
        bool runs;
        // Expected values afterwards, compared for failed commands too, since bits changed before
        // a bad index are not rolled back.
        DWORD l0, l1, rv;
    } cases[] = {
        {"BitSet 1, l0, 31", {0, 0, 0}, true, 0x80000000, 0, 0},
        {"BitSet 1, l0, 32", {0, 0, 0}, false, 0, 0, 0},
        {"BitSet 1, l0, -1", {0, 0, 0}, false, 0, 0, 0},
        {"BitSet 2, l0, 0, 32, 63", {0, 0, 0}, true, 1, 0x80000001, 0},
        {"BitClear 2, l0, 0, 33", {3, 3, 0}, true, 2, 1, 0},
        // Bits before a bad index stay changed.
        {"BitSet 1, l0, 4, 40", {0, 0, 0}, false, 16, 0, 0},
        {"BitSet 0, l0, 0", {0, 0, 0}, false, 0, 0, 0},
        {"BitSet 1001, l0, 0", {0, 0, 0}, false, 0, 0, 0},
        {"BitSet 1000, l0, 0", {0, 0, 0}, false, 0, 0, 0},  // the local set has 500 values from l0
        {"BitSet 2, rv, 0", {0, 0, 0}, false, 0, 0, 0},     // "rv" is the last local
        {"BitSet 1, rv, 5", {0, 0, 0}, true, 0, 0, 32},
        {"BitSet 1, 3, 0", {0, 0, 0}, false, 0, 0, 0},
        {"BitTestAll 1, 9, l0, 0, 1", {3, 0, 5}, true, 3, 0, 9},
        {"BitTestAll 1, 9, l0, 0, 1", {1, 0, 5}, true, 1, 0, 5},
        {"BitTestAll 1, 9, l0", {0, 0, 5}, true, 0, 0, 9},  // no bits: all set
        {"BitTestAny 2, 9, l0, 0, 35", {0, 8, 5}, true, 0, 8, 9},
        {"BitTestAny 2, 9, l0, 0, 34", {0, 8, 5}, true, 0, 8, 5},
        {"BitTestAny 1, 9, l0", {1, 0, 5}, true, 1, 0, 5},  // no bits: none set
        {"BitTestAny 1, 9, l0, 0, 32", {1, 0, 5}, false, 1, 0, 5},
        {"BitTestAll 2, 9, rv, 0", {0, 0, 5}, false, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        CScriptCommandWorld w;
        EXPECT_EQ(RunOne(w, c.command, c.start), c.runs);
        EXPECT_EQ(w.Local(0), c.l0);
        EXPECT_EQ(w.Local(1), c.l1);
        EXPECT_EQ(w.Rv(), c.rv);
    }

    // The global set ends at g49.
    CScriptCommandWorld globals;
    // Two variables from g49 would reach g50, so the command is refused although bit 0 itself lies
    // in g49, which must stay 0.
    EXPECT_FALSE(RunOne(globals, "BitSet 2, g49, 0", {}));
    EXPECT_EQ(globals.globals.GetValues()[49], 0u);
    CScriptCommandWorld lastGlobal;
    EXPECT_TRUE(RunOne(lastGlobal, "BitSet 1, g49, 3", {}));
    EXPECT_EQ(lastGlobal.globals.GetValues()[49], 8u);

    // More than 32 indexes.
    CScriptCommandWorld many;
    // The record is given a count of 33 and the log reports 35: the two leading operands come on
    // top of the indexes. The limit of 34 is likewise 2 + 32.
    EXPECT_FALSE(RunOne(many, "BitSet 1, l0, 0", {},
                        [](Tools::STevaImage& i) { TestSupport::SetRecordCount(i, 0, 33); }));
    EXPECT_TRUE(many.Logged("\"BitSet\" at 0x00000000 of \"main\" has 35 parameters, needs 2 to 34"));
}

// The script ORs 200 draws into l0 and counts them in l1. The loop has no yield, so a single frame
// runs them all.
TEST(ScriptCalcCommandsTest, RandomStaysBelowN) {
    for (const LONG n : {0, 1, 3, -3}) {
        SCOPED_TRACE(n);
        CScriptCommandWorld w;
        w.Load("main", "*loop\nRandom " + std::to_string(n) +
                           "\nOr l0, rv\nAdd l1, 1\nIfLt l1, 200, *loop, -\n" + kHalt);
        ASSERT_EQ(w.Start(), S_OK);
        ASSERT_TRUE(w.Frame());
        EXPECT_EQ(w.Local(1), 200u);
        // The bits ever seen: n = 0 and 1 give only 0; n = 3 gives 0..2 (bits 0 and 1 both seen).
        const DWORD seen = n == 0 || n == 1 ? 0u : 3u;
        // A negative draw, or one of 4 or more, would set a bit above bit 1 and break the
        // equality. -3 is held to the same result as 3.
        EXPECT_EQ(w.Local(0), seen);
    }
}

TEST(ScriptCalcCommandsTest, TheOperatorFunctionRefusesOnlyTheUndefinedQuotients) {
    // A recognisable value that must survive both refused divisions, showing that the output is
    // written only on success.
    DWORD out = 77;
    EXPECT_FALSE(ApplyScriptOperator(EScriptOperator::Div, 5, 0, &out));
    EXPECT_FALSE(ApplyScriptOperator(EScriptOperator::Div, 0x80000000, -1, &out));
    EXPECT_EQ(out, 77u);
    EXPECT_TRUE(ApplyScriptOperator(EScriptOperator::Div, 0x80000000, 1, &out));
    EXPECT_EQ(out, 0x80000000);
    // Negating 0x80000000 wraps to itself in 32 bits, so the product is accepted where the
    // quotient by -1 is not.
    EXPECT_TRUE(ApplyScriptOperator(EScriptOperator::Mul, 0x80000000, -1, &out));
    EXPECT_EQ(out, 0x80000000);
}

}  // namespace
