/*
 * Reads definitions as cp932 text and in compiled form and compares the exact sequence of handler
 * calls and messages. Keyword tables give each word an argument signature, a handler and, for a
 * block, the table that applies inside it. The handlers and the error callback append to one
 * SRecorder, which reaches them as the user pointer. Read puts the bytes into a temporary file and
 * returns the result together with the recorded events. The statement and block cases run in both
 * forms, and the compiled form has to give the same events apart from line numbers.
 */
#include "Lib/user/DefFileFormA.h"

#include <gtest/gtest.h>

#include <regex>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/lib/DtfaWriter.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr HRESULT kPastEnd = MakeHr(0x80070026);
// Differs from the other results used here, so finding it as the result of a read shows that the
// handler's answer was passed on unchanged.
constexpr HRESULT kRefused = MakeHr(0x80041234);

// Every handler call and every message, in order: "keyword:i arg:s 12:n=12 /kind" for a call
// (with the end handler's table before it) and "! message" for a message.
struct SRecorder {
    std::vector<std::string> events;
};

// Argument 0 is the keyword, except for an end handler, which gets just the words before '}'. The
// kind is 0 for a statement ended by ';', 1 for a block opened by '{' and 2 for a block's end.
std::string Describe(const SDefArgs& args, DWORD kind) {
    std::string s;
    for (DWORD i = 0; i < args.Count(); ++i) {
        s += Platform::Utf16ToUtf8(args.At(i));
        switch (args.TypeAt(i)) {
            case DEF_ARG_IDENTIFIER:
                s += ":i ";
                break;
            case DEF_ARG_STRING:
                s += ":s ";
                break;
            default:
                // The value is shown as signed, so 0xFFFFFFFF appears as -1 and -7 as -7.
                s += ":n=" + std::to_string(static_cast<int32_t>(ParseDefNumber(args.At(i)))) + " ";
                break;
        }
    }
    return s + "/" + std::to_string(kind);
}

// The tables hold plain function pointers, which can carry no data of their own. Making the prefix
// a template argument gives each table a separate end handler, so the events show whose was
// called.
template <const char* Prefix>
HRESULT Record(const SDefArgs& args, DWORD kind, void* user) {
    static_cast<SRecorder*>(user)->events.push_back(Prefix + Describe(args, kind));
    return S_OK;
}
// These are named arrays because a string literal can't be a template argument.
constexpr char kCall[] = "";
constexpr char kEndRoot[] = "endRoot ";
constexpr char kEndA[] = "endA ";
constexpr char kEndB[] = "endB ";

// Records the call first, so the events show that the handler ran before its negative answer ended
// the reading.
HRESULT Refuse(const SDefArgs& args, DWORD kind, void* user) {
    Record<kCall>(args, kind, user);
    return kRefused;
}
// S_FALSE is a success code other than S_OK, and the reader must not take it for a failure.
HRESULT AnswerFalse(const SDefArgs& args, DWORD kind, void* user) {
    Record<kCall>(args, kind, user);
    return S_FALSE;
}

// The location is expected for every message, even for those whose text names no line.
int OnError(const SSrcLoc* location, const WCHAR* message, void* user) {
    EXPECT_NE(location, nullptr);
    static_cast<SRecorder*>(user)->events.push_back("! " + Platform::Utf16ToUtf8(message));
    return 0;
}

extern const SDefKeyword kTableA[];
// Sub switches to this table, which has an end handler of its own. A row of null pointers ends
// each table.
const SDefKeyword kTableB[] = {
    {u"item", u"n", Record<kCall>, nullptr},
    {DEF_END_BLOCK, u"", Record<kEndB>, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// Block leads back to this same table, so blocks can nest inside each other. The "*" of the end
// row lets arguments stand before '}', which the empty signature in the other tables does not ask
// for.
const SDefKeyword kTableA[] = {
    {u"item", u"n", Record<kCall>, nullptr},  {u"Sub", u"", Record<kCall>, kTableB},
    {u"Block", u"s", Record<kCall>, kTableA}, {u"fail", u"", Refuse, nullptr},
    {u"soft", u"", AnswerFalse, nullptr},     {DEF_END_BLOCK, u"*", Record<kEndA>, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
// In a signature s wants a string, n a number and i an identifier, ? takes any one argument and *
// takes all the rest. The x in "bad" is deliberately no such letter. Leaf has no table, so a '{'
// after it is an error. No expected event contains "endRoot": a '}' outside any block is reported
// without calling the root's end handler.
const SDefKeyword kRoot[] = {
    {u"char", u"snn", Record<kCall>, nullptr}, {u"any", u"*", Record<kCall>, nullptr},
    {u"opt", u"?n", Record<kCall>, nullptr},   {u"name", u"i", Record<kCall>, nullptr},
    {u"bad", u"nx", Record<kCall>, nullptr},   {u"Block", u"s", Record<kCall>, kTableA},
    {u"Leaf", u"", Record<kCall>, nullptr},    {DEF_END_BLOCK, u"", Record<kEndRoot>, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// cp932 bytes of UTF-8 text.
std::string J(const std::string& utf8) {
    return Platform::Utf16ToCp932(Platform::Utf8ToUtf16(utf8));
}

// The compiled form has no lines: its messages name line 1.
std::vector<std::string> AsCompiled(std::vector<std::string> events) {
    // Only messages that begin with a line number change: "! 5 行目 : char" becomes "! 1 行目 : char".
    // Calls, and messages without a line, stay as they are.
    static const std::regex line("^! [0-9]+ 行目");
    for (auto& e : events)
        e = std::regex_replace(e, line, "! 1 行目");
    return events;
}

struct SRun {
    HRESULT hr;
    std::vector<std::string> events;
};

class DefFileFormATest : public ::testing::Test {
protected:
    // Reads the bytes from a file, `skip` bytes into it, with the given size (default: the rest).
    SRun Read(const std::string& bytes, bool compiled, std::optional<DWORD> size = {}, DWORD skip = 0,
              bool callback = true) {
        // Each call gets a new file name, so a test can read several times without overwriting an
        // earlier file.
        const auto path = m_dir.Write("def" + std::to_string(m_files++), bytes);
        HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // The reader starts at the handle's current position, so moving it is how a test skips
        // leading bytes.
        SetFilePointer(file, static_cast<LONG>(skip), nullptr, FILE_BEGIN);
        SRecorder recorder;
        // The recorder is passed even without a callback, because the handlers need it as well.
        const HRESULT hr = ReadDefinitionFile(file, size.value_or(static_cast<DWORD>(bytes.size() - skip)),
                                              compiled, kRoot, callback ? OnError : nullptr, &recorder);
        CloseHandle(file);
        return {hr, recorder.events};
    }
    SRun ReadCompiled(const std::vector<BYTE>& bytes, std::optional<DWORD> size = {}) {
        return Read(std::string(bytes.begin(), bytes.end()), true, size);
    }
    // For input that has to compile. Cases the compiler is meant to refuse call
    // CompileDefinitionText themselves.
    std::vector<BYTE> Compile(const std::string& cp932, Tools::SDtfaFaults faults = {}) {
        std::vector<BYTE> out;
        std::string error;
        EXPECT_TRUE(Tools::CompileDefinitionText(cp932, faults, &out, &error)) << error;
        return out;
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    int m_files = 0;
};

// The events are those of the text form; AsCompiled derives the ones expected of the compiled
// form.
struct SCase {
    const char* what;
    std::string text;  // cp932
    std::vector<std::string> events;
    HRESULT hr;
    // A token the text form can't take: the compiler refuses it with the same message.
    bool tokenError = false;
};

std::string Many(const std::string& item, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += item;
    return s;
}

// Calls made before a failing statement stay in the list, and nothing follows the message that
// ended the reading. Line feeds advance the line number even in comments and quoted parts, but a
// carriage return does not. Too few arguments are an error, while each surplus one only gives a
// message: char "A" 1 2 3 4; has two more than "snn" allows, so two messages come before a call
// with all five.
std::vector<SCase> StatementCases() {
    // A token may have 260 bytes in cp932 and 259 characters, and both limits are tried. These 129
    // characters take 258 bytes: one more letter makes 259 bytes, one more kanji makes 260 and
    // still passes, and a kanji with a letter makes 261 and fails. 260 plain letters keep to the
    // byte limit but break the character limit. For arguments the limit is 256 with the keyword,
    // hence 255 after it.
    const std::string kanji129 = Many(J("灯"), 129);
    return {
        {"keyword, string and numbers", J("char \"A\" 1 2;"), {"char:i A:s 1:n=1 2:n=2 /0"}, S_OK},
        {"quoted parts and identifiers",
         J("any \"a b\" \"日本語\" ab\"cd\"ef \"\" \"x;y{}#\" _id ｱｲ x1_;"),
         {"any:i a b:s 日本語:s abcdef:s :s x;y{}#:s _id:i ｱｲ:i x1_:i /0"},
         S_OK},
        {"comments and line numbers",
         J("# head\n\nchar \"A\" 1 2; # tail\n# more\nchar 1 1 1;"),
         {"char:i A:s 1:n=1 2:n=2 /0", "! 5 行目 : char : 第 1 引数は文字列でなければなりません。"},
         kCorrupt},
        {"a carriage return ends a comment without a line",
         J("# c\rnope;"),
         {"! 1 行目 : nope は無効な識別子です。"},
         E_FAIL},
        {"lines inside a quoted part count",
         J("any \"a\nb\";\nnope;"),
         {"any:i a\nb:s /0", "! 3 行目 : nope は無効な識別子です。"},
         E_FAIL},
        {"numbers in every base and lone signs",
         J("any 0b101 0o17 0x1F 0X1f 0B11 0O7 05 -7 +3 - + 0xFFFFFFFF;"),
         {"any:i 0b101:n=5 0o17:n=15 0x1F:n=31 0X1f:n=31 0B11:n=3 0O7:n=7 05:n=5 -7:n=-7 +3:n=3 -:n=0 +:n=0 "
          "0xFFFFFFFF:n=-1 /0"},
         S_OK},
        {"three characters from 0 need a prefix",
         J("any 012;"),
         {"! 1 行目 : \"012\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"a prefix alone",
         J("any 1;\nany 0x;"),
         {"any:i 1:n=1 /0", "! 2 行目 : \"0x\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"binary digit",
         J("any 0b102;"),
         {"! 1 行目 : \"0b102\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"octal digit",
         J("any 0o8;"),
         {"! 1 行目 : \"0o8\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"hexadecimal digit",
         J("any 0x1G;"),
         {"! 1 行目 : \"0x1G\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"0r is no text literal",
         J("any 0r12;"),
         {"! 1 行目 : \"0r12\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"letters after digits",
         J("any 1a;"),
         {"! 1 行目 : \"1a\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"a sign before letters",
         J("any -x;"),
         {"! 1 行目 : \"-x\" は使用できない文字を含んでいます。"},
         kCorrupt,
         true},
        {"punctuation", J("any .;"), {"! 1 行目 : \".\" は使用できない文字を含んでいます。"}, kCorrupt, true},
        {"a double-byte character outside quotes",
         J("any 日本;"),
         {"! 1 行目 : 引用符の外に２バイト文字があります。"},
         kCorrupt,
         true},
        {"the data ends inside a character",
         J("any \"") + "\x93",
         {"! 1 行目 : 文字の途中でファイルが終わっています。"},
         kCorrupt,
         true},
        {"a token of 259 bytes",
         "any " + std::string(259, 'a') + ";",
         {"any:i " + std::string(259, 'a') + ":i /0"},
         S_OK},
        {"a quoted token of 259 bytes",
         "any \"" + kanji129 + "a\";",
         {"any:i " + Many("灯", 129) + "a:s /0"},
         S_OK},
        {"a quoted token of 130 double-byte characters, 260 bytes",
         "any \"" + kanji129 + J("灯") + "\";",
         {"any:i " + Many("灯", 130) + ":s /0"},
         S_OK},
        {"a quoted token of 261 bytes",
         "any \"" + kanji129 + J("灯") + "a\";",
         {"! 1 行目 : トークンが長すぎます。260 バイト、259 文字までです。"},
         kCorrupt,
         true},
        // 260 bytes, but 260 characters do not fit a slot.
        {"a token of 260 bytes",
         "any " + std::string(260, 'a') + ";",
         {"! 1 行目 : トークンが長すぎます。260 バイト、259 文字までです。"},
         kCorrupt,
         true},
        {"255 arguments", "any" + Many(" 1", 255) + ";", {"any:i " + Many("1:n=1 ", 255) + "/0"}, S_OK},
        {"256 arguments",
         "any" + Many(" 1", 256) + ";",
         {"! 1 行目 : 引数が多すぎます。キーワードを含めて 256 個までです。"},
         kCorrupt,
         true},
        {"the end before ';'",
         J("char \"A\" 1 2"),
         {"! 1 行目 : ステートメント終端 ';' がありません。予期しないファイル終端です。"},
         kCorrupt,
         true},
        {"the end inside a quoted part",
         J("any \"abc;\n"),
         {"! 2 行目 : ステートメント終端 ';' がありません。予期しないファイル終端です。"},
         kCorrupt,
         true},
        {"an empty statement",
         J("char \"A\" 1 2;\n;"),
         {"char:i A:s 1:n=1 2:n=2 /0", "! 2 行目 : キーワードのないステートメントです。"},
         kCorrupt},
        {"a block without a keyword",
         J("{ }"),
         {"! 1 行目 : キーワードのないステートメントです。"},
         kCorrupt},
        {"an unknown keyword", J("\n\nnope;"), {"! 3 行目 : nope は無効な識別子です。"}, E_FAIL},
        {"keywords are case-sensitive",
         J("Char \"A\" 1 2;"),
         {"! 1 行目 : Char は無効な識別子です。"},
         E_FAIL},
        {"a number where a string belongs",
         J("char 1 1 1;"),
         {"! 1 行目 : char : 第 1 引数は文字列でなければなりません。"},
         kCorrupt},
        {"an identifier where a number belongs",
         J("char \"A\" x 2;"),
         {"! 1 行目 : char : 第 2 引数は数値でなければなりません。"},
         kCorrupt},
        {"a string where an identifier belongs",
         J("name \"x\";"),
         {"! 1 行目 : name : 第 1 引数は識別子でなければなりません。"},
         kCorrupt},
        {"too few arguments", J("char \"A\" 1;"), {"! 1 行目 : char の引数が足りません。"}, E_FAIL},
        {"too many arguments still reach the handler",
         J("char \"A\" 1 2 3 4;"),
         {"! 1 行目 : char の引数が多すぎます。", "! 1 行目 : char の引数が多すぎます。",
          "char:i A:s 1:n=1 2:n=2 3:n=3 4:n=4 /0"},
         S_OK},
        {"a bad signature character",
         J("bad 1 2;"),
         {"! bad : フォーマット定義に無効な文字 x が含まれています。"},
         kCorrupt},
        {"any one argument, and all the rest",
         J("opt x 1; opt \"s\" 2; any;"),
         {"opt:i x:i 1:n=1 /0", "opt:i s:s 2:n=2 /0", "any:i /0"},
         S_OK},
    };
}

TEST_F(DefFileFormATest, StatementsGiveTheSameCallsInTextAndCompiledForm) {
    for (const SCase& c : StatementCases()) {
        SCOPED_TRACE(c.what);
        const SRun text = Read(c.text, false);
        EXPECT_EQ(text.hr, c.hr);
        EXPECT_EQ(text.events, c.events);

        Tools::SDtfaFaults unchecked;
        // Lets statements through the compiler that are wrong for the tables, such as an unknown
        // keyword, so that the reader is the one to report them.
        unchecked.unchecked = true;
        std::vector<BYTE> compiled;
        std::string error;
        const bool made = Tools::CompileDefinitionText(c.text, unchecked, &compiled, &error);
        // Such a token has no compiled form to read. The compiler has no handlers, so only the
        // message, the last of the events, can be compared, and its "! " is added here because
        // OnError adds it in the text run.
        if (c.tokenError) {
            EXPECT_FALSE(made);
            EXPECT_EQ("! " + error, c.events.back());
            continue;
        }
        ASSERT_TRUE(made) << error;
        const SRun run = ReadCompiled(compiled);
        EXPECT_EQ(run.hr, c.hr);
        EXPECT_EQ(run.events, AsCompiled(c.events));
    }
}

TEST_F(DefFileFormATest, BlocksSwitchTablesAndCloseWithTheirEndHandler) {
    // In the first case Sub makes kTableB apply, so its '}' gives endB, and the two that follow
    // close "inner" and "outer" with endA. Keywords are looked up in the current block's table
    // only, so the root's char is unknown inside a Block. A negative answer from a handler ends
    // the reading at once, with neither a message nor a call of the end handler.
    const std::vector<SCase> cases = {
        {"nested tables",
         J("Block \"outer\" {\n  item 1;\n  Sub {\n    item 2;\n  }\n  Block \"inner\" { }\n}\nchar \"A\" 1 "
           "2;"),
         {"Block:i outer:s /1", "item:i 1:n=1 /0", "Sub:i /1", "item:i 2:n=2 /0", "endB /2",
          "Block:i inner:s /1", "endA /2", "endA /2", "char:i A:s 1:n=1 2:n=2 /0"},
         S_OK},
        {"arguments before '}' reach the end handler",
         J("Block \"x\" { item 1; 7 }"),
         {"Block:i x:s /1", "item:i 1:n=1 /0", "endA 7:n=7 /2"},
         S_OK},
        {"a keyword of the outer table",
         J("Block \"x\" {\n char \"A\" 1 2; }"),
         {"Block:i x:s /1", "! 2 行目 : char は無効な識別子です。"},
         E_FAIL},
        {"a block of a plain statement",
         J("Leaf { }"),
         {"! 1 行目 : 無効なブロック開始 '{' です。"},
         kCorrupt},
        {"a close without an open",
         J("char \"A\" 1 2;\n}"),
         {"char:i A:s 1:n=1 2:n=2 /0", "! 対応するブロック開始がありません。"},
         kCorrupt},
        {"an open block at the end",
         J("Block \"x\" {\n item 1;\n"),
         {"Block:i x:s /1", "item:i 1:n=1 /0",
          "! 3 行目 : ブロック終端がありません。予期しないファイル終端です。"},
         kCorrupt},
        {"a negative answer stops the reading",
         J("Block \"x\" { fail; item 1; }"),
         {"Block:i x:s /1", "fail:i /0"},
         kRefused},
        {"a positive answer goes on",
         J("Block \"x\" { soft; item 1; }"),
         {"Block:i x:s /1", "soft:i /0", "item:i 1:n=1 /0", "endA /2"},
         S_OK},
    };
    Tools::SDtfaFaults unchecked;
    // Needed here too, since some of these cases have unbalanced blocks or keywords from the wrong
    // table.
    unchecked.unchecked = true;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun text = Read(c.text, false);
        EXPECT_EQ(text.hr, c.hr);
        EXPECT_EQ(text.events, c.events);
        const SRun compiled = ReadCompiled(Compile(c.text, unchecked));
        EXPECT_EQ(compiled.hr, c.hr);
        EXPECT_EQ(compiled.events, AsCompiled(c.events));
    }
}

TEST_F(DefFileFormATest, WithoutACallbackTheMessageReachesTheLog) {
    const SRun run = Read(J("\nnope;"), false, {}, 0, false);
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_TRUE(run.events.empty());
    // The text is the one a callback would get; the "! " seen in other tests comes from OnError.
    EXPECT_TRUE(m_log.HasRecord("2 行目 : nope は無効な識別子です。"));
}

TEST_F(DefFileFormATest, BrokenCompiledFilesAreRefused) {
    const std::string source = J("char \"A\" 1 2;\nBlock \"x\" { item 1; }");
    const std::vector<std::string> all = {"char:i A:s 1:n=1 2:n=2 /0", "Block:i x:s /1", "item:i 1:n=1 /0",
                                          "endA /2"};
    struct SFault {
        const char* what;
        Tools::SDtfaFaults faults;
        std::vector<std::string> events;
        HRESULT hr;
    };
    // Each entry spoils one thing in the compiled form of the same correct source, so its result
    // can be traced to that fault.
    std::vector<SFault> faults(7);
    faults[0] = {"header CRC", {}, {"! ファイルが壊れています。"}, kCorrupt};
    faults[0].faults.badHeaderCrc = true;
    faults[1] = {"magic", {}, {"! 異なるファイル形式か、ファイルが壊れています。"}, kCorrupt};
    faults[1].faults.magic = "DTFB";
    faults[2] = {"version", {}, {"! 未対応のファイルバージョンです。"}, kCorrupt};
    faults[2].faults.version = 0x00010000;
    // This fault and the two after it leave no call at all, not even for the first statement: the
    // damage is found before a handler runs.
    faults[3] = {"flipped text byte", {}, {"! ファイルが壊れています。"}, kCorrupt};
    faults[3].faults.flipTextByte = true;
    faults[4] = {"argument CRC", {}, {"! ファイルが壊れています。"}, kCorrupt};
    faults[4].faults.badArgumentCrc = true;
    // One byte more than the 260 that a token may have.
    faults[5] = {"text of 261 bytes", {}, {"! ファイルが壊れています。"}, kCorrupt};
    faults[5].faults.longText = true;
    // All statements are whole, so every call is made before the reader misses the end record.
    // Calls already made are not taken back, and the failure shows only in the message and the
    // result.
    faults[6] = {"no end record", {}, all, kPastEnd};
    faults[6].faults.noEndRecord = true;
    faults[6].events.push_back("! ファイル読み込みに失敗しました。");
    for (const SFault& f : faults) {
        SCOPED_TRACE(f.what);
        const SRun run = ReadCompiled(Compile(source, f.faults));
        EXPECT_EQ(run.hr, f.hr);
        EXPECT_EQ(run.events, f.events);
    }
    // The same source without a fault reads to its end, which shows that the refusals above come
    // from the faults.
    const SRun whole = ReadCompiled(Compile(source));
    EXPECT_EQ(whole.hr, S_OK);
    EXPECT_EQ(whole.events, all);
}

TEST_F(DefFileFormATest, ReadsOnlyTheGivenBytesFromTheFilePosition) {
    const std::string text = J("char \"A\" 1 2;");
    // The bytes before the position and after the size are not definitions.
    SRun run = Read("junk" + text + "nope;", false, static_cast<DWORD>(text.size()), 4);
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(run.events, std::vector<std::string>{"char:i A:s 1:n=1 2:n=2 /0"});

    // A size past the file's end fails the read.
    run = Read(text, false, static_cast<DWORD>(text.size() + 5000));
    EXPECT_EQ(run.hr, kPastEnd);

    // A compiled size one short of the end record.
    const std::vector<BYTE> compiled = Compile(text);
    // The file still holds the missing byte, so the failure shows that the reader stops at the
    // given size and not at the end of the file. The statement before the end record was complete,
    // and its call is made.
    run = ReadCompiled(compiled, static_cast<DWORD>(compiled.size() - 1));
    EXPECT_EQ(run.hr, kPastEnd);
    EXPECT_EQ(run.events,
              (std::vector<std::string>{"char:i A:s 1:n=1 2:n=2 /0", "! ファイル読み込みに失敗しました。"}));

    // Cut inside the last argument's text (one byte short of its CRC), or after a record head:
    // the data ends early.
    for (const DWORD keep : {static_cast<DWORD>(compiled.size() - DTFA_RECORD_HEAD_SIZE - 1),
                             DTFA_HEADER_SIZE + DTFA_RECORD_HEAD_SIZE}) {
        SCOPED_TRACE(keep);
        run = ReadCompiled({compiled.begin(), compiled.begin() + keep});
        EXPECT_EQ(run.hr, kPastEnd);
        // A handler is called once all the arguments of its statement have been read, so a cut
        // inside the last one leaves no call.
        EXPECT_EQ(run.events, std::vector<std::string>{"! ファイル読み込みに失敗しました。"});
    }
}

TEST_F(DefFileFormATest, RefusesInvalidArguments) {
    // The file holds the four bytes "any;", so apart from the one bad argument in each call (the
    // handle, the size or the table) the request would be valid.
    const auto path = m_dir.Write("a.dtax", "any;");
    HANDLE file = CreateFileW(Platform::Utf8ToUtf16(path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(ReadDefinitionFile(INVALID_HANDLE_VALUE, 4, false, kRoot, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadDefinitionFile(file, 0, false, kRoot, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadDefinitionFile(file, 4, false, nullptr, nullptr, nullptr), E_INVALIDARG);
    CloseHandle(file);
}

TEST(DefNumberTest, ConvertsEveryForm) {
    // Text that is no number gives 0 instead of an error, and one wrong digit spoils the whole:
    // "0b12" is 0, not 1. After 0r, pairs of hexadecimal digits fill the value from its lowest
    // byte up, so 0r11223344 is 0x44332211. A single digit left at the end becomes the upper half
    // of its byte: in 0r123 the 12 is the lowest byte and the 3 makes 0x30 in the next, together
    // 0x3012.
    const struct {
        const char16_t* text;
        // Values wrap at 32 bits: -5 is 2^32 - 5, or 0xFFFFFFFB, and 4294967296, which is 2^32,
        // comes out as 0.
        DWORD value;
    } cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"-5", 0xFFFFFFFB},
        {u"+5", 5},
        {u"-", 0},
        {u"05", 5},
        {u"0b101", 5},
        {u"0o17", 15},
        {u"0x1F", 31},
        {u"0XfF", 255},
        {u"0rFF", 0x000000FF},
        {u"0r11223344", 0x44332211},
        {u"0r12345678", 0x78563412},
        {u"0r12", 0x12},
        {u"0r123", 0x3012},
        {u"0r123456789G", 0x78563412},  // past the eighth digit nothing counts
        {u"0x123456789", 0x23456789},   // past 32 bits the low bits stay
        {u"4294967296", 0},
        {u"012", 0},
        {u"0q1", 0},
        {u"0b12", 0},
        {u"0rG", 0},
        {u"0x", 0},
        {u"abc", 0},
        {u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(c.text));
        EXPECT_EQ(ParseDefNumber(c.text), c.value);
    }
    // Null is treated like text without a number.
    EXPECT_EQ(ParseDefNumber(nullptr), 0u);
}

TEST(DefArgsTest, AnIndexOutsideTheArgumentsGivesEmptyTextAndIsLogged) {
    TestSupport::LogCapture log;
    SDefArgs args;
    args.Add(u"char", DEF_ARG_IDENTIFIER);
    // Longer than a slot, so the text is cut to DEF_SLOT_CHARS - 1 characters and the last place
    // stays free for the terminator.
    args.Add(std::u16string(300, u'x'), DEF_ARG_STRING);
    EXPECT_EQ(std::u16string(args.At(1)), std::u16string(DEF_SLOT_CHARS - 1, u'x'));
    // Two arguments were added, so 1 is the last valid index and 2 the first one outside.
    EXPECT_EQ(std::u16string(args.At(2)), u"");
    EXPECT_EQ(args.TypeAt(2), DEF_ARG_NONE);
    EXPECT_EQ(log.Records().size(), 2u);
}

}  // namespace
