/*
 * Compiles short scripts and compares the result with the exact records, data bytes, name tables
 * and messages it should have. A compiled image has three linked parts: a stream of 8-byte
 * records, a data area that string and data records point into, and tables that give names to
 * stream offsets. Most tests call the compiler directly, while the tool tests run it through the
 * shell and look at exit codes and written files. The last tests pass another command table, which
 * changes the names and forms a script may use.
 */
#include "tools/lib/TevaCompiler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "Common/cdreader/BattleCommandTable.h"
#include "Common/cdreader/CdReader3.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TevaKit.h"
#include "tests/support/ToolRun.h"

namespace {

using Tools::STevaImage;

// The stream as records {u16, u16, u32}.
std::vector<std::array<DWORD, 3>> Records(const STevaImage& image) {
    std::vector<std::array<DWORD, 3>> records;
    // Only whole records are taken; a remainder shorter than 8 bytes would be dropped without a
    // sign.
    for (size_t at = 0; at + 8 <= image.stream.size(); at += 8) {
        const BYTE* r = image.stream.data() + at;
        records.push_back({CdGetU16(r), CdGetU16(r + 2), CdGetU32(r + 4)});
    }
    return records;
}

// The numbers are the ids that have to come back in the variable records: nBoot gives 3 and rv
// gives 0x8000. The third name shows that a variable need not be ASCII.
const std::vector<Tools::SVarInput> kVariables = {{3, u"nBoot"}, {0x8000, u"rv"}, {0x8001, u"名前"}};

TEST(TevaCompilerTest, CommandsAndParametersBecomeTheirRecords) {
    const STevaImage image = TestSupport::CompileScript(R"(
Set rv, -1           // a comment, "not a string"
#300 0x10, nBoot, 名前
BitSet 1, rv, 3, 31
CallIfEq rv, 2, *here, -, ^back
*here
#301 7, "ab", "cd", data(5), "ef"
Voice 1200034
)",
                                                        kVariables);
    using R = std::array<DWORD, 3>;
    // A command record holds its id, its parameter count and its word. A string record holds its
    // length and its offset in the data, or CD_STRING_CONTINUES when it follows the string before
    // it in the same command. Each command starts with an offset again: "ab" lies right behind
    // "back" but is written as 8. A dash in place of a file name becomes the integer 0.
    const std::vector<R> expected = {
        {SCMD_SET, 2, 0},
        {CD_PARAM_VARIABLE, 0x8000, 0},
        {CD_PARAM_INT, 0, 0xFFFFFFFF},
        {300, 3, 0},
        {CD_PARAM_INT, 0, 0x10},
        {CD_PARAM_VARIABLE, 3, 0},
        {CD_PARAM_VARIABLE, 0x8001, 0},
        {SCMD_BIT_SET, 2, 0},  // the count holds the bit indexes only
        {CD_PARAM_INT, 0, 1},
        {CD_PARAM_VARIABLE, 0x8000, 0},
        {CD_PARAM_INT, 0, 3},
        {CD_PARAM_INT, 0, 31},
        {SCMD_CALL_IF_EQ, 5, SCRIPT_JUMP_CALL},
        {CD_PARAM_VARIABLE, 0x8000, 0},
        {CD_PARAM_INT, 0, 2},
        {CD_PARAM_STRING, 4, 0},  // "here"
        {CD_PARAM_INT, 0, 0},
        {CD_PARAM_STRING, 4, CD_STRING_CONTINUES},  // "back" right behind it
        {301, 5, 0},
        {CD_PARAM_INT, 0, 7},
        {CD_PARAM_STRING, 2, 8},
        {CD_PARAM_STRING, 2, CD_STRING_CONTINUES},  // "cd" follows "ab"
        {CD_PARAM_DATA, 0, 12},
        {CD_PARAM_STRING, 2, 16},  // after a data place: an offset again
        {SCMD_VOICE, 0, 1200034},  // the voice id is the command word, with no parameter record
    };
    EXPECT_EQ(Records(image), expected);
    // Strings lie end to end without a terminator, each byte combined with the mask. The integer
    // of data(5) is stored unmasked, low byte first, in four bytes, which is why "ef" starts at
    // 16.
    const std::vector<BYTE> data = {'h' ^ CD_BYTE_MASK,
                                    'e' ^ CD_BYTE_MASK,
                                    'r' ^ CD_BYTE_MASK,
                                    'e' ^ CD_BYTE_MASK,
                                    'b' ^ CD_BYTE_MASK,
                                    'a' ^ CD_BYTE_MASK,
                                    'c' ^ CD_BYTE_MASK,
                                    'k' ^ CD_BYTE_MASK,
                                    'a' ^ CD_BYTE_MASK,
                                    'b' ^ CD_BYTE_MASK,
                                    'c' ^ CD_BYTE_MASK,
                                    'd' ^ CD_BYTE_MASK,
                                    5,
                                    0,
                                    0,
                                    0,
                                    'e' ^ CD_BYTE_MASK,
                                    'f' ^ CD_BYTE_MASK};
    EXPECT_EQ(image.data, data);
    ASSERT_EQ(image.names[CD_TABLE_RETURN_POINT].size(), 1u);
    // Offsets in the name tables are in bytes. The call is record 12, so its return point is at
    // 96; the label names the command after it, record 18, at 144.
    EXPECT_EQ(image.names[CD_TABLE_RETURN_POINT][0].value, 12 * 8u);  // the call command itself
    ASSERT_EQ(image.names[CD_TABLE_LABEL].size(), 1u);
    EXPECT_EQ(image.names[CD_TABLE_LABEL][0].value, 18 * 8u);
}

// The text's word holds its line and ruby counts, MultiSpeak's its voice, a choice's its answers.
TEST(TevaCompilerTest, TextMultiSpeakAndChoicesCarryTheirCountsInTheWord) {
    const STevaImage image = TestSupport::CompileScript(R"(
Text 9, 100002, name("灯"), "ab", ruby(1, 2, 1, 0, "x")
MultiSpeak 200001
ChoiceEx "a", 0, "b", 2
)");
    using R = std::array<DWORD, 3>;
    // The low half of the word counts the strings, with the name among them, and the high half the
    // rubies: two strings and one ruby make 2 + 65536.
    const std::vector<R> expected = {
        {SCMD_TEXT, 4, 2 | 1 << 16},
        {CD_PARAM_DATA, 1, 0},  // the info record: the name flag, the number and the voice
        {CD_PARAM_STRING, 2, 8},
        {CD_PARAM_STRING, 2, CD_STRING_CONTINUES},
        {CD_PARAM_DATA, 0, 12},
        {SCMD_MULTI_SPEAK, 0, 200001},
        {SCMD_CHOICE_EX, 4, 2},
        {CD_PARAM_STRING, 1, 25},
        {CD_PARAM_INT, 0, 0},
        {CD_PARAM_STRING, 1, CD_STRING_CONTINUES},  // "b" right behind "a"
        {CD_PARAM_INT, 0, 2},
    };
    EXPECT_EQ(Records(image), expected);
    // Guards the reads below, the last of which is byte 24.
    ASSERT_GE(image.data.size(), 25u);
    EXPECT_EQ(CdGetU32(image.data.data()), 9u);
    EXPECT_EQ(CdGetU32(image.data.data() + 4), 100002u);
    // The info record takes 8 bytes and the two strings 2 each, as the name is one double-byte
    // character, so the ruby starts at 12. Its header of 12 bytes and one letter end at 25, where
    // the "a" of the choice begins.
    const BYTE* ruby = image.data.data() + 12;
    EXPECT_EQ(CdGetU16(ruby), 1);
    EXPECT_EQ(CdGetU16(ruby + 2), 2);
    EXPECT_EQ(CdGetU32(ruby + 8) ^ CD_LENGTH_MASK, 1u);
    EXPECT_EQ(ruby[12] ^ CD_BYTE_MASK, 'x');
    std::string error;
    // A name has to come before the text and a ruby after it. Only the refusal is checked here,
    // not the message.
    for (const char* bad : {"Text 1, 0, ruby(0, 1, 1, 0, \"x\")", "Text 1, 0, \"a\", name(\"b\")",
                            "Text 1, 0, ruby(1, 1, 1, 0, \"x\"), \"a\"", "Text 1, 0, size(1)"}) {
        Tools::STevaImage out;
        EXPECT_FALSE(Tools::CompileTeva("test.teva", bad, {}, &out, &error)) << bad;
    }
}

// MessageFormat's word types the arguments after the button set and the format: bit i set, a
// number.
TEST(TevaCompilerTest, MessageFormatsWordMarksItsNumberArguments) {
    // The first argument after the format is bit 0. In the second row only the second argument is
    // a number, giving 2; in the third the first and last are, giving 1 + 4 = 5.
    const struct {
        const char* source;
        DWORD word;
    } rows[] = {
        {"MessageFormat 0, \"x\"", 0},
        {"MessageFormat 0, \"%s%d\", \"a\", 3", 2},
        {"MessageFormat 1, \"%d%s%d\", 7, \"b\", 0x10", 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        const STevaImage image = TestSupport::CompileScript(row.source);
        const auto records = Records(image);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0][0], SCMD_MESSAGE_FORMAT);
        EXPECT_EQ(records[0][2], row.word);
    }
}

TEST(TevaCompilerTest, CallsPassTheirArgumentsAsWritableValues) {
    const STevaImage image = TestSupport::CompileScript(R"(
call Light(2, rv, "x")
call Far(1) from "chapter2" ^there
function Light(count, who, what)
Add $count, $2
Set rv, copy($what)
Return
endfunction
)",
                                                        kVariables);
    using R = std::array<DWORD, 3>;
    const std::vector<R> records = Records(image);
    // The six parameters are the function's name, a 0 for the file, the three arguments and the
    // return point. The plain number 2 is passed as a cell, so the function can write to it, while
    // rv is passed as the variable itself.
    const std::vector<R> firstCall = {{SCMD_CALL_FUNCTION, 6, 0},
                                      {CD_PARAM_STRING, 5, 0},
                                      {CD_PARAM_INT, 0, 0},
                                      {CD_PARAM_CELL, 0, 2},
                                      {CD_PARAM_VARIABLE, 0x8000, 0},
                                      {CD_PARAM_STRING, 1, CD_STRING_CONTINUES},
                                      {CD_PARAM_STRING, 2, CD_STRING_CONTINUES}};
    EXPECT_EQ(std::vector<R>(records.begin(), records.begin() + 7), firstCall);
    // From another file: the file's name, no check of the function here.
    EXPECT_EQ(records[8], (R{CD_PARAM_STRING, 3, 8}));
    EXPECT_EQ(records[9], (R{CD_PARAM_STRING, 8, CD_STRING_CONTINUES}));
    // $count is argument 2, copy($what) copies argument 4.
    EXPECT_EQ(records[12], (R{SCMD_ADD, 2, 0}));
    // Arguments are numbered by their place among the call's parameters. Name and file take 0 and
    // 1, so count is 2, who is 3 and what is 4; $2 reaches the same argument as $count.
    EXPECT_EQ(records[13], (R{CD_PARAM_ARGUMENT, 0, 2}));
    EXPECT_EQ(records[14], (R{CD_PARAM_ARGUMENT, 0, 2}));
    EXPECT_EQ(records[17], (R{CD_PARAM_COPY, 0, 4}));
    ASSERT_EQ(image.names[CD_TABLE_FUNCTION].size(), 1u);
    // The first call takes 7 records and the second 5, so the function's first command is record
    // 12.
    EXPECT_EQ(image.names[CD_TABLE_FUNCTION][0].value, 12 * 8u);
    std::vector<std::string> returnPoints;
    for (const auto& n : image.names[CD_TABLE_RETURN_POINT])
        returnPoints.push_back(n.name + "@" + std::to_string(n.value));
    // The first call gives no return point and gets the generated name "@1", the two-byte string
    // at the end of its records. The second call is record 7, at byte 56.
    EXPECT_EQ(returnPoints, (std::vector<std::string>{"@1@0", "there@56"}));
}

// The handler takes the number of bust-ups from the command word, not from a parameter.
TEST(TevaCompilerTest, BustupCarriesItsEntryCountInTheCommandWord) {
    const STevaImage image = TestSupport::CompileScript(
        "Bustup 500\nBustup 0, 1, 2, 3, 4, 5, 6\nBustup 0, 1, 1, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 3, 2, 1, 9, 9\n");
    const auto records = Records(image);
    std::vector<std::array<DWORD, 3>> commands;
    // Steps over each command and its parameters. This works because the count of a Bustup equals
    // the records behind it, which does not hold for BitSet, for example.
    for (size_t i = 0; i < records.size(); i += records[i][1] + 1)
        commands.push_back(records[i]);
    using R = std::array<DWORD, 3>;
    // One parameter comes first and each entry takes six more: 7 parameters make 1 entry and 19
    // make 3, while a single parameter makes none.
    EXPECT_EQ(commands, (std::vector<R>{{SCMD_BUSTUP, 1, 0}, {SCMD_BUSTUP, 7, 1}, {SCMD_BUSTUP, 19, 3}}));
}

TEST(TevaCompilerTest, ErrorsNameTheFileLineAndColumn) {
    // One character more than a return point name may have.
    const std::string longName(65, 'r');
    std::string elevenBustups = "Bustup 0";
    // Eleven groups of six values after the first parameter make 67 parameters, one group more
    // than is accepted.
    for (int i = 0; i < 11 * 6; ++i)
        elevenBustups += ", 1";
    // Positions are line and column, both counted from 1. An unterminated string is reported just
    // behind its last character: the quote is in column 9 and abc fills 10 to 12, so the error
    // names 13. An unknown escape is reported at the letter after the backslash.
    const struct {
        const char* name;
        std::string source;
        const char* error;
    } cases[] = {
        {"unknown command", "Nop\n  Jump 1", "test.teva:2:3: unknown command \"Jump\""},
        {"unknown variable", "Set nope, 1", "test.teva:1:5: unknown variable \"nope\""},
        {"parameter count", "Goto *a, -, 3\n*a\nNop", "test.teva:1:1: Goto does not take 3 parameters"},
        {"case groups", "Switch 1, *a, -, 2\n*a\nNop", "test.teva:1:1: Switch does not take 4 parameters"},
        {"a bust-up cut short", "Bustup 0, 1, 1, 1, 0, 0", "test.teva:1:1: Bustup does not take 6 parameters"},
        {"eleven bust-ups", elevenBustups, "test.teva:1:1: Bustup does not take 67 parameters"},
        {"label twice", "*a\nNop\n*a\nNop", "test.teva:3:1: \"a\" is defined twice"},
        {"unknown label", "Goto *nowhere, -", "test.teva:1:6: unknown label \"nowhere\""},
        {"label at the end", "Nop\n*end", "test.teva:2:1: no command follows this label or function"},
        {"argument outside", "Add $x, 1", "test.teva:1:6: argument \"x\" outside a function"},
        {"unknown argument", "function f(a)\nAdd $b, 1\nendfunction",
         "test.teva:2:6: the function has no argument"},
        {"function in function", "function f()\nfunction g()\nNop\nendfunction",
         "test.teva:2:1: function inside a function"},
        {"endfunction missing", "function f()\nReturn", "test.teva:2:1: endfunction missing"},
        {"unknown function", "call g(1)", "test.teva:1:6: unknown function \"g\""},
        {"argument count", "call f(1)\nfunction f(a, b)\nReturn\nendfunction",
         "test.teva:1:6: \"f\" takes 2 arguments"},
        {"data as argument", "call f(data(1))\nfunction f(a)\nReturn\nendfunction",
         "test.teva:1:8: data, raw and return points cannot be call arguments"},
        {"not cp932", "Note 1, \"\xF0\x9F\x94\xA5\"", "test.teva:1:9: \""},
        {"long string", "Note 1, \"" + std::string(1025, 'a') + "\"",
         "test.teva:1:9: the string is longer than 1024 bytes"},
        {"long return point", "Call ^" + longName + ", *a, -\n*a\nNop",
         "test.teva:1:6: a return point name has at most 64 characters"},
        {"return point twice", "Call ^r, *a, -\nCall ^r, *a, -\n*a\nNop",
         "test.teva:2:1: return point \"r\""},
        {"unterminated string", "Note 1, \"abc", "test.teva:1:13: the string does not end on its line"},
        {"unknown escape", "Note 1, \"a\\q\"", "test.teva:1:12: unknown escape"},
        {"number range", "Value 4294967296", "test.teva:1:7: number out of range"},
        {"negative range", "Value -2147483649", "test.teva:1:7: number out of range"},
        {"trailing text", "*a b\nNop", "test.teva:1:4: unexpected text at the end of the line"},
        {"missing comma", "Set rv 1", "test.teva:1:8: unexpected text"},
        {"empty source", "", "test.teva:1:1: the script has no commands"},
        {"no commands", "// nothing\n\n", "test.teva:3:1: the script has no commands"},
        {"voice by a variable", "Voice rv", "test.teva:1:7: Voice takes an integer for its command word"},
        {"a label of another file", "Goto *start, \"other\"",
         "test.teva:1:6: a label of another file is written as a string: \"start\", \"other\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STevaImage image;
        std::string error;
        EXPECT_FALSE(Tools::CompileTeva("test.teva", c.source, kVariables, &image, &error));
        // Only the beginning is compared, because some cases leave out the rest of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(TevaCompilerTest, LimitsAreAccepted) {
    // Each value here is the last one allowed: 64 characters for a return point, 1024 bytes for a
    // string, and numbers from the lowest signed to the highest unsigned 32-bit value. The error
    // cases above go one past each of them.
    const std::string name(64, 'r');
    STevaImage image =
        TestSupport::CompileScript("Value -2147483648\nValue 0xFFFFFFFF\nNote 1, \"" +
                                   std::string(1024, 'a') + "\"\nCall ^" + name + ", *a, -\n*a\nNop\n");
    EXPECT_EQ(image.names[CD_TABLE_RETURN_POINT].size(), 1u);
}

// Sources in UTF-8 (with or without a BOM) or, when not valid UTF-8, in cp932; an error says
// which was taken.
TEST(TevaCompilerTest, SourcesAreUtf8OrCp932) {
    const std::string utf8 = "Note 1, \"灯りの下で\"\n";
    const std::string cp932 = Platform::Utf16ToCp932(Platform::Utf8ToUtf16(utf8));
    const STevaImage expected = TestSupport::CompileScript(utf8);
    // All three forms have to give the same data bytes, since strings are stored in one encoding
    // whatever the source used.
    for (const std::string& source : {utf8, "\xEF\xBB\xBF" + utf8, cp932}) {
        STevaImage image;
        std::string error;
        ASSERT_TRUE(Tools::CompileTeva("test.teva", source, kVariables, &image, &error)) << error;
        EXPECT_EQ(image.data, expected.data);
    }
    STevaImage image;
    std::string error;
    EXPECT_FALSE(Tools::CompileTeva("test.teva", Platform::Utf16ToCp932(u"Note 1, \"灯\"\n不明 1\n"), kVariables,
                                    &image, &error));
    EXPECT_EQ(error, "test.teva:2:1: unknown command \"不明\" (read as cp932, not being valid UTF-8)");
    EXPECT_FALSE(Tools::CompileTeva("test.teva", "不明 1\n", kVariables, &image, &error));
    EXPECT_EQ(error, "test.teva:1:1: unknown command \"不明\" (read as UTF-8)");

    // Text that is neither is refused at its first bad byte, not taken as cp932 garbage; a BOM
    // says UTF-8 alone.
    const struct {
        std::string source;
        const char* error;
    } refused[] = {
        {"Note 1, \"灯り\xFFの下で\"\n", "test.teva:1:12: the source is not UTF-8: byte 0xFF at line 1, column 12; nor cp932"},
        {"\xEF\xBB\xBFNote 1, \"灯\"\n\xE7\x81 1\n",
         "test.teva:2:1: the source is not UTF-8: byte 0xE7 at line 2, column 1"},
    };
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(Tools::CompileTeva("test.teva", r.source, kVariables, &image, &error));
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
    // The message still comes from the last case above, the one with the byte order mark, so that
    // case has to stay last.
    EXPECT_EQ(error.find("cp932"), std::string::npos) << error;
}

// The line map beside a compiled script turns a stream offset from a log into file:line.
TEST(TevaCompilerTest, TheLineMapTurnsAnOffsetIntoItsLine) {
    TestSupport::CTempDir dir;
    dir.Write("main.teva", "// a map\n*start\nNop\n\nValue 1\nGoto *start, -\n");
    std::string error;
    ASSERT_TRUE(Tools::CompileTevaFile(dir.File("main.teva").string(), "", dir.File("main.bin").string(), &error))
        << error;
    // The map takes its name from the output file, with .map in place of .bin.
    const std::string map = dir.Read("main.map");
    const std::string source = dir.File("main.teva").string();
    // Nop at 0; Value at 8 with its parameter at 16; Goto at 24 with its parameters to 47.
    const struct {
        DWORD offset;
        const char* line;
    } cases[] = {{0, ":3"}, {8, ":5"}, {16, ":5"}, {24, ":6"}, {40, ":6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string where;
        ASSERT_TRUE(Tools::LocateTevaOffset(map, c.offset, &where, &error)) << error;
        EXPECT_EQ(where, source + c.line);
    }
    std::string where;
    // Nop, Value and Goto take 1, 2 and 3 records, so the stream has 6 * 8 = 48 bytes and 47 is
    // the last valid offset.
    EXPECT_FALSE(Tools::LocateTevaOffset(map, 48, &where, &error));  // past the stream
    EXPECT_FALSE(Tools::LocateTevaOffset("not a map", 0, &where, &error));
}

std::string TevaTool() {
    return TestSupport::ToolPath("teva");
}

// Messages laid out as the message window lays them: 8 columns, four full-width characters.
TEST(TevaCompilerTest, MessagesCountTheLinesTheWindowGivesThem) {
    // A full-width character takes two columns and a half-width one, katakana included, takes one.
    // An empty line between two others counts, but a newline at the very end opens no further
    // line. A closing mark that does not fit moves down and costs a line.
    const struct {
        const char16_t* text;
        size_t lines;
    } cases[] = {
        {u"", 0},
        {u"ああああ", 1},
        {u"あああああ", 2},
        {u"ABCDEFGH", 1},
        {u"ABCDEFGHI", 2},
        {u"ｱｲｳｴｵｶｷｸ", 1},
        // An opening mark moves to the next line, taking that line past its width.
        {u"あああ「ああああ", 3},
        {u"あああ。", 1},
        {u"ああああ。", 2},
        {u"あ\nあ", 2},
        {u"あ\n\nあ", 3},
        {u"あ\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(c.text));
        EXPECT_EQ(Tools::CountMessageLines(Platform::Utf16ToCp932(c.text), 8), c.lines);
    }
}

// A Note that needs more lines than --fit allows is a warning with its file, line and column; the
// script still compiles.
TEST(TevaToolTest, AMessageTooLongForTheWindowIsAWarning) {
    TestSupport::CTempDir dir;
    dir.Write("main.teva", "*start\nNote 1, \"ああ\"\n  Note 2, \"ああああああああああ\"\nGoto *start, -\n");
    const std::string tool = TevaTool();
    // The value is lines by columns. Each run replaces err.txt, so what is read afterwards belongs
    // to the latest run alone.
    const auto run = [&](const std::string& fit) {
        return std::system((tool + " --fit " + fit + " '" + dir.File("main.teva").string() + "' '" +
                            dir.File("main.bin").string() + "' 2>'" + dir.File("err.txt").string() + "'")
                               .c_str());
    };
    ASSERT_EQ(run("2x8"), 0);
    // Column 11 is the opening quote of the message: two spaces of indentation and "Note 2, " come
    // before it.
    const std::string where = dir.File("main.teva").string() + ":3:11: warning: the message takes 3 lines";
    EXPECT_NE(dir.Read("err.txt").find(where), std::string::npos) << dir.Read("err.txt");
    EXPECT_EQ(dir.Read("err.txt").find(":2:"), std::string::npos) << "the short message fits";
    EXPECT_TRUE(std::filesystem::exists(dir.File("main.bin")));
    // A message that needs exactly the allowed number of lines gives no warning.
    ASSERT_EQ(run("3x8"), 0);
    EXPECT_EQ(dir.Read("err.txt"), "");
    // A value without columns and one with no lines are errors in the arguments, not warnings, so
    // the tool has to fail.
    EXPECT_NE(run("4"), 0);
    EXPECT_NE(run("0x8"), 0);
}

// The command line tool, as the sample game's build runs it.
TEST(TevaToolTest, WritesAScriptTheReaderLoads) {
    TestSupport::LogCapture log;
    TestSupport::CTempDir dir;
    // One variable per line, its id before its name; the id may be decimal or hexadecimal.
    dir.Write("vars.txt", "3 nBoot\n0x8000 rv\n");
    dir.Write("main.teva", "*start\nSet rv, nBoot\nGoto *start, -\n");
    const std::string tool = TevaTool();
    const auto run = [&](const std::string& out, const std::string& source) {
        return std::system((tool + " --vars '" + dir.File("vars.txt").string() + "' '" +
                            dir.File(source).string() + "' '" + dir.File(out).string() + "' 2>/dev/null")
                               .c_str());
    };
    ASSERT_EQ(run("main.bin", "main.teva"), 0);
    const std::string bytes = dir.Read("main.bin");
    CCdReader3Factor reader;
    ASSERT_EQ(TestSupport::LoadScriptBytes({bytes.begin(), bytes.end()}, &reader), S_OK);
    EXPECT_EQ(reader.FindOffset(CD_TABLE_LABEL, u"start"), 0);
    // Set and Goto each take one record and two parameters, which makes 6 records.
    EXPECT_EQ(reader.GetStreamSize(), 6 * 8u);

    // The limit applies to the name without its extension: with .bin this one has 68 characters
    // and is still accepted.
    EXPECT_EQ(run(std::string(64, 'n') + ".bin", "main.teva"), 0);
    EXPECT_NE(run(std::string(65, 'n') + ".bin", "main.teva"), 0);  // a save keeps 64 characters
    dir.Write("bad.teva", "Set unknown, 1\n");
    EXPECT_NE(run("bad.bin", "bad.teva"), 0);
    EXPECT_NE(run("x.bin", "missing.teva"), 0);
}

}  // namespace

namespace {

// A theater script takes the theater's own names and ids; the scenario's commands and its text
// and call forms are unknown there, and the theater's names are unknown to a scenario.
TEST(TevaCompilerTest, TheaterScriptsCompileAgainstTheTheatersOwnTable) {
    STevaImage image;
    std::string error;
    // The last argument selects the command table. The calls further up leave it out and get the
    // scenario's commands.
    ASSERT_TRUE(Tools::CompileTeva("stage.teva", "EsoCreate 1, \"a.eso\", \"p\", \"\", 0, 0, 0\nAnchor 2\n#3\n",
                                   {}, &image, &error, nullptr, nullptr, Tools::ETevaCommands::Theater))
        << error;
    const auto records = Records(image);
    ASSERT_GE(records.size(), 3u);
    // The name has to resolve to the theater's own id, 10, with all seven parameters counted.
    EXPECT_EQ(records.front()[0], 10u);
    EXPECT_EQ(records.front()[1], 7u);
    // The same EsoCreate line that compiled above is refused under the scenario's table. No
    // variables are passed, so "Set rv" has to fail on the command's name and not on rv.
    const struct {
        const char* source;
        Tools::ETevaCommands commands;
        const char* error;
    } refused[] = {
        {"Set rv, 1\n", Tools::ETevaCommands::Theater, "unknown theater command \"Set\""},
        {"Text 1, 0, \"a\"\n", Tools::ETevaCommands::Theater, "unknown theater command \"Text\""},
        {"call F()\n", Tools::ETevaCommands::Theater, "unknown theater command \"call\""},
        {"Anchor 1, 2\n", Tools::ETevaCommands::Theater, "Anchor does not take 2 parameters"},
        {"EsoCreate 1, \"a.eso\", \"p\", \"\", 0, 0, 0\n", Tools::ETevaCommands::Scenario,
         "unknown command \"EsoCreate\""},
    };
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(Tools::CompileTeva("stage.teva", r.source, {}, &image, &error, nullptr, nullptr, r.commands))
            << r.source;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

}  // namespace

namespace {

// A battle script takes the battle's names: a jump that leaves out its file says so in its word,
// a text keeps its counts there, a balloon's voice is its word; functions and the scenario's names
// are unknown there.
TEST(TevaCompilerTest, BattleScriptsCompileAgainstTheBattlesTable) {
    STevaImage image;
    std::string error;
    // The first jump leaves out its file and the second names one, so that both forms of the jump
    // word are covered.
    ASSERT_TRUE(Tools::CompileTeva("BtlA.teva",
                                   "*top\nGoto *top\nIfEq rv, 2, \"x\", \"BtlB\"\nCallIfRv 1, *top, ^back\n"
                                   "Text 7, 1300002, name(\"N\"), \"a\", ruby(1, 1, 1, 0, \"r\")\n"
                                   "Balloon 0x00030001, \"one\", \"two\"\nMotion \"a\", \"m\", 1, 0, 0\n",
                                   kVariables, &image, &error, nullptr, nullptr, Tools::ETevaCommands::Battle))
        << error;
    std::vector<std::array<DWORD, 3>> commands;
    // Keeps the commands only. The parameter records here have kinds from 2 to 9, and the commands
    // used lie outside that range; a battle command with an id inside it would be dropped from the
    // comparison without notice.
    for (const auto& r : Records(image))
        if (r[0] < 2 || r[0] > 9) commands.push_back(r);
    using R = std::array<DWORD, 3>;
    // A file left out adds no parameter and is marked in the word, so Goto has one parameter; with
    // "BtlB" written out, IfEq has four and the mark is 0. The first value of Balloon becomes its
    // word, which leaves its two texts as parameters.
    const std::vector<R> expected = {
        {BCMD_GOTO, 1, BattleJumpWord(BATTLE_JUMP_GOTO, BATTLE_JUMP_NO_FILE)},
        {BCMD_IF_EQ, 4, BattleJumpWord(BATTLE_JUMP_GOTO, 0)},
        {BCMD_CALL_IF_RV, 3, BattleJumpWord(BATTLE_JUMP_CALL, BATTLE_JUMP_NO_FILE)},
        {BCMD_TEXT, 4, 2 | 1 << 16},
        {BCMD_BALLOON, 2, 0x00030001},
        {BCMD_MOTION, 5, 0},
    };
    EXPECT_EQ(commands, expected);
    const struct {
        const char* source;
        const char* error;
    } refused[] = {
        {"function F()\n", "unknown battle command \"function\""},
        {"call F()\n", "unknown battle command \"call\""},
        {"TheaterStart\n", "unknown battle command \"TheaterStart\""},
        {"Motion \"a\", \"m\", 1, 0\n", "Motion does not take 4 parameters"},
        {"Balloon \"x\"\n", "Balloon takes an integer for its command word"},
    };
    // The variables are passed here too, so each refusal comes from the command or its parameters
    // and not from an unknown variable.
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(Tools::CompileTeva("BtlA.teva", r.source, kVariables, &image, &error, nullptr, nullptr,
                                        Tools::ETevaCommands::Battle))
            << r.source;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
}

}  // namespace
