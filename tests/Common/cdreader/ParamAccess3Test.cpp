/*
 * Checks how CParamAccess3 turns a command's parameter records into a level of values, and how
 * CParamCtrl3 reads that level. A script is compiled from text or built record by record, and
 * CParamScript puts a cursor and variable tables on it. A test then seeks a command, runs Setup or
 * ParamSetup and compares types, integers, references and text. Argument operands look into the
 * stack of calls, so a call has to be pushed before a command that uses its arguments is set up.
 */
#include "Common/cdreader/ParamAccess3.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/ParamKit.h"
#include "tests/support/TevaKit.h"

namespace {

using TestSupport::CompileScript;
using TestSupport::CParamScript;
using TestSupport::ParamTestVariables;
using Tools::STevaImage;

constexpr WORD kAnyCommand = 500;  // not in the command table: the compiler takes its parameters as given

// Pushes the arguments of the CallFunction at a label, as the call command does.
void CallAt(CParamScript& script, const char16_t* label) {
    ASSERT_TRUE(script.Access().SeekLabel(label));
    ASSERT_EQ(script.Cursor().GetCommandId(), SCMD_CALL_FUNCTION);
    ASSERT_EQ(script.Access().PushParamStack(), S_OK);
}

// One command carries twelve operands, so a single Setup covers the kinds side by side. F's call
// is pushed first: $a and $b have meaning only through that level, where a is the variable l2 and
// b is text.
TEST(ParamAccessTest, EveryKindGivesItsValue) {
    TestSupport::LogCapture log;
    CParamScript script(CompileScript(R"(
*main
call F(l2, "arg")
function F(a, b)
#500 7, -7, "text", g3, l1, ref(9), data(0x11223344, "zz"), raw(3, 0x55667788), $a, $b, copy($b), copy($a)
endfunction
)",
                                      ParamTestVariables()));
    CallAt(script, u"main");
    ASSERT_TRUE(script.Access().SeekFunction(u"F"));
    const DWORD commandAt = script.Cursor().GetOffset();
    CParamCtrl3 params(&script.Access());
    // The count is read while the cursor still stands on the command; Setup then moves the cursor
    // on by one record per parameter.
    ASSERT_EQ(params.Setup(script.Cursor().GetParamCount()), S_OK);
    EXPECT_EQ(script.Cursor().GetOffset(), commandAt + 12 * CD_RECORD_SIZE);  // on the last parameter

    // ref(9) has no variable behind it: its 9 is kept in the level, so the reference expected for
    // parameter 5 points into the level itself.
    DWORD* const cell = &params.GetLevel()->At(5)->number;
    // The test variables show their place in their value: g3 holds 1003, l1 holds 2001 and l2
    // holds 2002.
    const struct {
        DWORD type;
        LONG integer;      // GetInt, when the value has one
        DWORD* reference;  // GetVarRef
        // Bytes expected at GetString, low byte first: 0x11223344 becomes 44 33 22 11, and raw(3,
        // 0x55667788) becomes 03 00 and then 88 77 66 55. The explicit lengths keep the zero byte.
        // Empty means that GetString has to give null.
        std::string payload;
    } expected[] = {
        {PARAM_TYPE_INT, 7, nullptr, ""},
        {PARAM_TYPE_INT, -7, nullptr, ""},
        {PARAM_TYPE_STRING, 0, nullptr, "text"},
        {PARAM_TYPE_VARIABLE, 1003, &script.globals[3], ""},
        {PARAM_TYPE_VARIABLE, 2001, &script.locals[1], ""},
        {PARAM_TYPE_CELL, 9, cell, ""},
        {PARAM_TYPE_DATA, 0, nullptr, std::string("\x44\x33\x22\x11", 4)},
        {PARAM_TYPE_RECORD, 0, nullptr, std::string("\x03\x00\x88\x77\x66\x55", 6)},
        {PARAM_TYPE_ARGUMENT, 2002, &script.locals[2], ""},  // $a: the caller's l2
        {PARAM_TYPE_ARGUMENT, 0, nullptr, ""},               // $b: a string has no integer
        {PARAM_TYPE_STRING, 0, nullptr, "arg"},              // copy($b)
        {PARAM_TYPE_VARIABLE, 2002, &script.locals[2], ""},  // copy($a): the variable itself
    };
    ASSERT_EQ(params.GetCount(), std::size(expected));
    for (DWORD i = 0; i < params.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_EQ(params.GetType(i), e.type);
        // Values without an integer are passed over here, since asking GetInt for one writes a log
        // line.
        if (e.integer || e.reference) {
            EXPECT_EQ(params.GetInt(i), e.integer);
        }
        EXPECT_EQ(params.GetVarRef(i), e.reference);
        if (!e.payload.empty()) {
            EXPECT_EQ(std::memcmp(params.GetString(i), e.payload.data(), e.payload.size()), 0);
        } else {
            EXPECT_EQ(params.GetString(i), nullptr) << "a number is no text";
        }
    }
    // The data value reaches to the end of the block, its masked string included.
    EXPECT_EQ(params.GetLevel()->At(6)->length, 6u);
    // A writable integer is written in place.
    *params.GetVarRef(5) = 12;
    EXPECT_EQ(params.GetInt(5), 12);
    // No integer: 0 and a log line.
    EXPECT_EQ(params.GetInt(2), 0);
    EXPECT_EQ(params.GetInt(99), 0);
    EXPECT_EQ(params.GetString(99), nullptr);
    EXPECT_GE(TestSupport::CountLines(log, "has no integer value"), 2u);
}

// A string record marked CD_STRING_CONTINUES starts at the data cursor, where the record before it
// ended. Counted from the first string, the texts lie at 0 to 299 and 300 to 499, the data operand
// sets the cursor to 500, and the last string runs from 500 to 503.
TEST(ParamAccessTest, StringsOfOneCommandContinueBackToBack) {
    const std::string first(300, 'A'), second(200, 'B'), third = "tail";
    STevaImage image;
    image.AddRecord(kAnyCommand, 4, 0);
    const DWORD at = image.AddString(first + second);
    image.AddRecord(CD_PARAM_STRING, static_cast<WORD>(first.size()), at);
    image.AddRecord(CD_PARAM_STRING, static_cast<WORD>(second.size()), CD_STRING_CONTINUES);
    // A data place moves the data cursor too.
    image.AddRecord(CD_PARAM_DATA, 0, image.AddString(third));
    image.AddRecord(CD_PARAM_STRING, static_cast<WORD>(third.size()), CD_STRING_CONTINUES);
    CParamScript script(image);
    CParamCtrl3 params(&script.Access());
    ASSERT_EQ(params.Setup(4), S_OK);
    // The first B follows directly in the block, so exactly 300 As show that the record's length
    // was applied.
    EXPECT_EQ(params.GetString(0), first);
    EXPECT_EQ(params.GetString(1), second);
    EXPECT_EQ(params.GetString(3), third);
    EXPECT_EQ(script.Cursor().GetDataOffset(), image.data.size());
}

// One command whose only parameter is a variable index.
STevaImage VariableCommand(WORD index) {
    STevaImage image;
    image.AddRecord(kAnyCommand, 1, 0);
    image.AddRecord(CD_PARAM_VARIABLE, index, 0);
    return image;
}

// An index below the split picks a global directly; from the split on, the split is subtracted to
// give the local. With 500 locals and a split of 0x8000, 0x81F3 is local 499 and 0x81F4 would be
// 500, one too many. A split of 0xFFFFFFFF is above any WORD, so 0xFFFF counts as a global and is
// refused.
TEST(ParamAccessTest, VariableIndexesBelowTheSplitAreGlobalTheOthersLocal) {
    TestSupport::LogCapture log;
    const struct {
        DWORD split;
        WORD index;
        const char* slot;  // "g3", "l0", or "" when refused
    } cases[] = {
        {0x8000, 0, "g0"},        {0x8000, 49, "g49"},    {0x8000, 50, ""},
        {0x8000, 0x7FFF, ""},     {0x8000, 0x8000, "l0"}, {0x8000, 0x8001, "l1"},
        {0x8000, 0x81F3, "l499"}, {0x8000, 0x81F4, ""},   {50, 50, "l0"},
        {50, 549, "l499"},        {50, 550, ""},          {0xFFFFFFFF, 0xFFFF, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.split) + " " + std::to_string(c.index));
        CParamScript script(VariableCommand(c.index));
        script.Access().SetVariables(script.globals.data(), 50, c.split, script.locals.data(), 500);
        CParamCtrl3 params(&script.Access());
        const std::string slot = c.slot;
        if (slot.empty()) {
            EXPECT_EQ(params.Setup(1), E_CD_CORRUPT);
            // A refused Setup leaves the control without a level, not with a partly filled one.
            EXPECT_EQ(params.GetLevel(), nullptr);
            continue;
        }
        ASSERT_EQ(params.Setup(1), S_OK);
        DWORD* expected = slot[0] == 'g' ? &script.globals[std::stoi(slot.substr(1))]
                                         : &script.locals[std::stoi(slot.substr(1))];
        EXPECT_EQ(params.GetVarRef(0), expected);
        EXPECT_EQ(params.GetInt(0), static_cast<LONG>(*expected));
    }
}

// A's call is pushed first and lies at the back of the stack; B's call, pushed from inside A, is
// at the front. $y points at value 2 of B's level, which refers on to value 2 of A's level, and
// that holds l5 or the number 7.
TEST(ParamAccessTest, ArgumentReferencesFollowTheCallsDown) {
    const char* const source = R"(
*by_variable
call A(l5)
*by_value
call A(7)
function A(x)
call B($x)
endfunction
function B(y)
Add $y, 1
endfunction
)";
    for (const bool byVariable : {true, false}) {
        SCOPED_TRACE(byVariable ? "variable" : "value");
        CParamScript script(CompileScript(source, ParamTestVariables()));
        CallAt(script, byVariable ? u"by_variable" : u"by_value");
        ASSERT_TRUE(script.Access().SeekFunction(u"A"));
        // The cursor stands on A's call of B, so this pushes $x as a reference still to be
        // followed, not as its value.
        ASSERT_EQ(script.Access().PushParamStack(), S_OK);
        ASSERT_TRUE(script.Access().SeekFunction(u"B"));
        CParamCtrl3 params(&script.Access());
        ASSERT_EQ(params.Setup(2), S_OK);

        // B's $y is A's $x, which is the caller's value: two levels down.
        DWORD* const target =
            byVariable ? &script.locals[5] : &script.Access().GetParamStack().back()->At(2)->number;
        EXPECT_EQ(params.GetVarRef(0), target);
        *params.GetVarRef(0) += 1;
        // l5 starts at 2005 and becomes 2006; the plain argument 7 becomes 8 inside A's level, as
        // no variable stands behind it.
        EXPECT_EQ(params.GetInt(0), byVariable ? 2006 : 8);
        // One level down the same reference lands on A's own argument value, which is B's level.
        EXPECT_EQ(script.Access().ResolveRef(1, params.GetLevel()->At(0)),
                  byVariable ? &script.locals[5] : target);
        // Past the bottom of the stack it leads nowhere.
        EXPECT_EQ(script.Access().ResolveRef(2, params.GetLevel()->At(0)), nullptr);

        script.Access().PopParamStack();
        script.Access().PopParamStack();
        EXPECT_TRUE(script.Access().GetParamStack().empty());
    }
}

// copy($s) has to give the command its own text: an X written into it must leave the caller's
// argument, value 2 of the pushed level, unchanged.
TEST(ParamAccessTest, ACopiedStringArgumentIsItsOwn) {
    CParamScript script(
        CompileScript("*main\ncall F(\"灯\")\nfunction F(s)\nNote 1, copy($s)\nendfunction\n"));
    CallAt(script, u"main");
    ASSERT_TRUE(script.Access().SeekFunction(u"F"));
    CParamCtrl3 params(&script.Access());
    ASSERT_EQ(params.Setup(2), S_OK);
    params.GetLevel()->At(1)->Text()[0] = 'X';
    EXPECT_EQ(std::string(script.Access().GetParamStack().front()->At(2)->Text()),
              "\x93\x94");  // 灯 in cp932
}

// Records of a command after a call's argument level of three values has been pushed.
struct SBadCase {
    const char* name;
    // Pushes the call's level first, which gives argument and copy operands the values 0 to 2 to
    // refer to.
    bool pushFirst;
    std::vector<std::array<DWORD, 3>> records;
    WORD count;  // the command's count field
    bool good;
};

// Limits are tried from both sides with a block of 16 bytes: a string of 6 at offset 10 ends at 16
// and passes, one of 7 would end at 17 and fails. Offset 17 is refused even for an empty string.
// The continued string would start at 6 + 10 = 16, so its one byte has no room.
TEST(ParamAccessTest, BadOperandsRefuseTheWholeCommand) {
    TestSupport::LogCapture log;
    const DWORD dataSize = 16;
    const SBadCase cases[] = {
        {"data place at the end of the block", false, {{CD_PARAM_DATA, 0, dataSize}}, 1, true},
        {"data place past the block", false, {{CD_PARAM_DATA, 0, dataSize + 1}}, 1, false},
        {"string to the end of the block", false, {{CD_PARAM_STRING, 6, dataSize - 6}}, 1, true},
        {"string past the block", false, {{CD_PARAM_STRING, 7, dataSize - 6}}, 1, false},
        {"string offset past the block", false, {{CD_PARAM_STRING, 0, dataSize + 1}}, 1, false},
        {"continued string past the block",
         false,
         {{CD_PARAM_STRING, 10, 6}, {CD_PARAM_STRING, 1, CD_STRING_CONTINUES}},
         2,
         false},
        {"global index outside the set", false, {{CD_PARAM_VARIABLE, 50, 0}}, 1, false},
        {"local index outside the set", false, {{CD_PARAM_VARIABLE, 0x8000 + 500, 0}}, 1, false},
        {"argument without a call", false, {{CD_PARAM_ARGUMENT, 0, 0}}, 1, false},
        {"argument in the call", true, {{CD_PARAM_ARGUMENT, 0, 2}}, 1, true},
        {"argument outside the call", true, {{CD_PARAM_ARGUMENT, 0, 3}}, 1, false},
        {"copy without a call", false, {{CD_PARAM_COPY, 0, 0}}, 1, false},
        {"copy outside the call", true, {{CD_PARAM_COPY, 0, 3}}, 1, false},
        {"unknown kind 0", false, {{0, 0, 0}}, 1, false},
        {"unknown kind 1", false, {{1, 0, 0}}, 1, false},
        {"unknown kind 10", false, {{10, 0, 0}}, 1, false},
        {"parameters past the end of the stream", false, {{CD_PARAM_INT, 0, 1}}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STevaImage image;
        image.AddRecord(SCMD_CALL_FUNCTION, 3, 0);
        image.AddRecord(CD_PARAM_STRING, 1, image.AddString("f"));
        image.AddRecord(CD_PARAM_INT, 0, 0);
        image.AddRecord(CD_PARAM_CELL, 0, 5);
        // The text f already lies in the block; resizing after it fixes the end at 16 for the
        // limits above.
        image.data.resize(dataSize, 0);
        const DWORD commandAt = image.AddRecord(kAnyCommand, c.count, 0);
        for (const auto& r : c.records)
            image.AddRecord(static_cast<WORD>(r[0]), static_cast<WORD>(r[1]), r[2]);
        CParamScript script(image);
        if (c.pushFirst) {
            ASSERT_EQ(script.Access().PushParamStack(), S_OK);
        }
        script.Access().SeekOffset(commandAt);
        const DWORD dataBefore = script.Cursor().GetDataOffset();
        // A value that is neither null nor a usable pointer, so the null expected after a refusal
        // must have been written by ParamSetup.
        SParamStackFactor* level = reinterpret_cast<SParamStackFactor*>(1);
        const HRESULT hr = script.Access().ParamSetup(&level, c.count);
        if (c.good) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(level->count, c.count);
            // ParamSetup hands the level to its caller, who has to free it.
            FreeParamStackFactor(level);
            continue;
        }
        EXPECT_EQ(hr, E_CD_CORRUPT);
        EXPECT_EQ(level, nullptr);
        // A refusal can come after good records were read, as with the continued string, so both
        // cursors have to be put back.
        EXPECT_EQ(script.Cursor().GetOffset(), commandAt);
        EXPECT_EQ(script.Cursor().GetDataOffset(), dataBefore);
    }
    // Of the fourteen refused cases, thirteen contain an operand that is itself bad; the last has
    // a good operand and runs out of records for the second.
    EXPECT_EQ(TestSupport::CountLines(log, "is invalid"), 13u);
}

// A level on the call stack may not hold data() or raw() values; the push fails and leaves the
// stack empty. The second half uses an access without a script, and null pointers.
TEST(ParamAccessTest, CallArgumentsThatPointIntoTheScriptAreRefused) {
    TestSupport::LogCapture log;
    for (const char* argument : {"data(1)", "raw(1, 2)"}) {
        SCOPED_TRACE(argument);
        CParamScript script(
            CompileScript(std::string("CallFunction \"f\", -, ") + argument + ", ^\n*f\nNop\n"));
        EXPECT_EQ(script.Access().PushParamStack(), E_CD_CORRUPT);
        EXPECT_TRUE(script.Access().GetParamStack().empty());
    }
    CParamAccess3 access;
    // Set to 9 so that the 0 expected afterwards must have been written by the call.
    DWORD count = 9;
    EXPECT_EQ(GetCurrentCommandParamCount(&access, &count), S_OK);
    EXPECT_EQ(count, 0u);  // no script: no record
    EXPECT_EQ(GetCurrentCommandParamCount(nullptr, &count), E_INVALIDARG);
    EXPECT_EQ(access.ParamSetup(nullptr, 0), E_INVALIDARG);
    SParamStackFactor* level = nullptr;
    EXPECT_EQ(access.ParamSetup(&level, 0), E_CD_CORRUPT);
}

}  // namespace
