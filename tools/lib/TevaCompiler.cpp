/*
 * Translates the text of a script, one statement a line, into a binary image of command and
 * parameter records, with the strings and data they point at and tables of named places. The bytes
 * are first settled as UTF-8 or cp932 and turned into UTF-8; then one pass parses each line and
 * emits its records at once, and names used are checked only after the last line, so a jump may
 * point forward. A parse error is thrown and turned into a "file:line:column" message. Beside the
 * image the pass collects a map from stream offsets to source lines, and the message texts, whose
 * wrapped line count can be checked against a window's size.
 */
#include "tools/lib/TevaCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "Common/cdreader/BattleCommandTable.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Common/cdreader/TheaterCommandTable.h"
#include "Lib/user/LineBreakRule.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"

namespace Tools {
namespace {

// Thrown from any depth of the parser and caught in Compile alone, so the parsing methods need no
// failure results. Line and column count from 1, and the column counts characters, not bytes.
struct SCompileError {
    size_t line;
    size_t column;
    std::string message;
};

// One parameter as written, before its bytes go into the data block.
struct SParam {
    // A default-made SParam is the integer 0, which is also what a written "-" gives and what a
    // call without "from" stores as its file.
    WORD kind = CD_PARAM_INT;
    // The 16-bit half of the record: a variable's id, the first operand of raw(), or the name flag
    // of a text's info record. Strings leave it at 0, as EmitRecord writes their byte length there
    // instead.
    WORD shortOperand = 0;
    DWORD longOperand = 0;
    std::string text;         // a string's cp932 bytes
    std::vector<BYTE> bytes;  // a data place's bytes
    // Set for a number written directly, not for "-" or ref(n). Emit needs it to accept a command
    // word, and CallSugar to turn the number into a cell.
    bool integerLiteral = false;
    // The text is also entered in the return point table, at the offset of the command that
    // carries it.
    bool returnPoint = false;
    bool special = false;  // data(), raw(): not allowed as call arguments
    bool label = false;    // *name
    size_t column = 0;
    std::string name;  // a label's, as written
};

// Bytes from 0x80 up are all accepted, so each byte of a multi-byte UTF-8 character counts as part
// of a name and Japanese names work without decoding.
bool IsNameByte(unsigned char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c >= 0x80;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Holds the state of one compilation: the cursor on the current line, the names seen so far and
// the image being built. Nothing is reset between runs and the results are moved out at the end,
// so each source needs a new object.
class CCompiler {
public:
    // The table chosen here decides both which command names are known and which special
    // statements exist.
    CCompiler(const std::string& fileName, const std::vector<SVarInput>& variables, ETevaCommands commands)
        : m_fileName(fileName),
          m_theater(commands == ETevaCommands::Theater),
          m_battle(commands == ETevaCommands::Battle),
          m_scenario(commands == ETevaCommands::Scenario) {
        // Keys are UTF-8 because the source is parsed as UTF-8, so Parameter can look a name up as
        // written.
        for (const SVarInput& v : variables)
            m_variables[Platform::Utf16ToUtf8(v.name)] = v.id;
    }

    // The UTF-8 text, without a BOM.
    bool Compile(const std::string& text, STevaImage* out, std::vector<STevaLine>* lines,
                 std::vector<STevaMessage>* messages, std::string* error) {
        // The outputs are assigned only after Finish has passed, so a failed compile leaves the
        // caller's image, lines and messages untouched.
        try {
            size_t start = 0;
            // With "<=" a text that ends in a newline, or an empty one, still gives a last empty
            // line, which Statement skips. The loop ends because that line sets start to
            // text.size() + 1.
            while (start <= text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(start, end - start);
                // Accepts CRLF files: the carriage return is neither a blank nor the end of the
                // line to the lexer, and would be reported as unexpected text.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                ++m_lineNumber;
                Statement(line);
                start = end + 1;
            }
            Finish();
        } catch (const SCompileError& e) {
            if (error)
                *error = m_fileName + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
                         e.message;
            return false;
        }
        *out = std::move(m_image);
        if (lines) *lines = std::move(m_lines);
        if (messages) *messages = std::move(m_messages);
        return true;
    }

private:
    // A label or function name read but not yet placed. It has no offset until the next command is
    // emitted, so it keeps its own position for the error given when no command follows.
    struct SPendingName {
        ECdNameTable table;
        std::string name;  // cp932
        size_t line, column;
    };
    // A name that must exist in this source, kept until Finish because its definition may come
    // later.
    struct SNameUse {
        std::string name;  // UTF-8
        size_t line, column;
        // Empty for a *name, which may be a label or a function; filled for a call, which must be
        // a function with this many arguments.
        std::optional<size_t> arguments;  // a call's argument count
    };

    // The row of an id in the table this source is written against.
    const SScriptCommandInfo* FindCommand(WORD id) const {
        if (m_theater) return FindTheaterCommand(id);
        if (m_battle) return FindBattleCommand(id);
        return FindScriptCommand(id);
    }

    // Reports at the cursor. Callers that want the start of a token move m_pos back first, or
    // throw SCompileError with a column they saved.
    [[noreturn]] void Error(const std::string& message) const {
        throw SCompileError{m_lineNumber, Column(), message};
    }
    size_t Column() const { return ColumnAt(m_pos); }
    // Counts the bytes before pos that are not UTF-8 continuation bytes (10xxxxxx), so a
    // three-byte character moves the column by one.
    size_t ColumnAt(size_t pos) const {
        size_t column = 1;
        for (size_t i = 0; i < pos && i < m_line.size(); ++i)
            if ((static_cast<unsigned char>(m_line[i]) & 0xC0) != 0x80) ++column;
        return column;
    }

    // Lexing over the current line.
    bool AtEnd() const { return m_pos >= m_line.size() || m_line.compare(m_pos, 2, "//") == 0; }
    char Peek() const { return m_pos < m_line.size() ? m_line[m_pos] : '\0'; }
    void SkipSpace() {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }
    // Blanks are skipped even when the character does not match, so after a failed Accept the
    // cursor stands on the next token.
    bool Accept(char c) {
        SkipSpace();
        if (Peek() != c) return false;
        ++m_pos;
        return true;
    }
    void Expect(char c) {
        if (!Accept(c)) Error(std::string("'") + c + "' expected");
    }
    void ExpectEnd() {
        SkipSpace();
        if (!AtEnd()) Error("unexpected text at the end of the line");
    }
    // A name may hold digits but not start with one, which keeps names and numbers apart by their
    // first character. On failure the cursor goes back, so the error points at the token's start.
    std::string Name(const char* what) {
        SkipSpace();
        const size_t begin = m_pos;
        while (m_pos < m_line.size() && IsNameByte(static_cast<unsigned char>(m_line[m_pos])))
            ++m_pos;
        if (m_pos == begin || IsDigit(m_line[begin])) {
            m_pos = begin;
            Error(std::string(what) + " expected");
        }
        return m_line.substr(begin, m_pos - begin);
    }
    // Looks ahead without taking the name; only blanks are consumed.
    bool NextIsName() {
        SkipSpace();
        const auto c = static_cast<unsigned char>(Peek());
        return IsNameByte(c) && !IsDigit(static_cast<char>(c));
    }

    // UTF-8 text as cp932, refused when a character has no cp932 form.
    std::string ToCp932(const std::string& utf8, size_t column) const {
        const std::u16string wide = Platform::Utf8ToUtf16(utf8);
        const std::string bytes = Platform::Utf16ToCp932(wide);
        // Converts back and compares, since a conversion may put a substitute for a character it
        // cannot express. The second test does the same for the step from UTF-8 to UTF-16.
        if (Platform::Cp932ToUtf16(bytes) != wide || Platform::Utf16ToUtf8(wide) != utf8)
            throw SCompileError{m_lineNumber, column,
                                "\"" + utf8 + "\" has a character that cp932 cannot hold"};
        return bytes;
    }

    // Reads decimal or 0x hexadecimal into 32 bits. The accepted range runs from -0x80000000 to
    // 0xFFFFFFFF, so signed and unsigned spellings share one bit pattern: -1 and 0xFFFFFFFF give
    // the same result.
    DWORD Integer() {
        SkipSpace();
        const size_t begin = m_pos;
        const bool negative = Accept('-');
        SkipSpace();
        unsigned long long value = 0;
        size_t digits = 0;
        if (m_line.compare(m_pos, 2, "0x") == 0 || m_line.compare(m_pos, 2, "0X") == 0) {
            m_pos += 2;
            while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
                const char c = Peek();
                // Setting bit 0x20 folds capitals to small letters: 'B' becomes 'b', and 'b' - 'a'
                // + 10 is 11.
                value = value * 16 + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
                ++m_pos;
                // Stopping after a few digits keeps the 64-bit value from wrapping, so the range
                // test below sees the true size of what was read.
                if (++digits > 8) break;
            }
        } else {
            while (IsDigit(Peek())) {
                value = value * 10 + (Peek() - '0');
                ++m_pos;
                if (++digits > 10) break;
            }
        }
        if (digits == 0) {
            m_pos = begin;
            Error("number expected");
        }
        if (digits > 10 || (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull)) {
            m_pos = begin;
            Error("number out of range");
        }
        // The subtraction is done unsigned and then cut to 32 bits, giving two's complement: for
        // -3 it is 0xFFFFFFFD.
        return static_cast<DWORD>(negative ? 0 - value : value);
    }

    // Scans bytes, which works because no byte of a multi-byte UTF-8 character equals a quote or
    // backslash; in cp932 a second byte can be 0x5C. A "//" inside the quotes is plain text, as
    // AtEnd is not asked here.
    std::string QuotedString() {
        SkipSpace();
        const size_t column = Column();
        Expect('"');
        std::string utf8;
        for (;;) {
            if (m_pos >= m_line.size()) Error("the string does not end on its line");
            const char c = m_line[m_pos++];
            if (c == '"') break;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            const char e = m_pos < m_line.size() ? m_line[m_pos++] : '\0';
            switch (e) {
                case '"':
                case '\\':
                    utf8 += e;
                    break;
                case 'n':
                    utf8 += '\n';
                    break;
                case 't':
                    utf8 += '\t';
                    break;
                default:
                    --m_pos;
                    Error("unknown escape");
            }
        }
        std::string bytes = ToCp932(utf8, column);
        // The limit applies to the converted bytes, not to the characters written: a kanji takes
        // two of them.
        if (bytes.size() > CD_MAX_LOOKUP_BYTES)
            throw SCompileError{m_lineNumber, column, "the string is longer than 1024 bytes in cp932"};
        return bytes;
    }

    // Chooses the kind by the first character. Names come last, since a bare name can be a form
    // such as copy( or a variable, and only the following '(' tells them apart.
    SParam Parameter() {
        SkipSpace();
        SParam p;
        const char c = Peek();
        const size_t column = Column();
        p.column = column;
        // A minus directly followed by a digit is a negative number; any other minus stands for an
        // omitted parameter. So "-5" is a literal and "-," is the default integer 0.
        if (c == '-' && (m_pos + 1 >= m_line.size() || !IsDigit(m_line[m_pos + 1]))) {
            ++m_pos;  // omitted: the integer 0
        } else if (c == '-' || IsDigit(c)) {
            p.longOperand = Integer();
            p.integerLiteral = true;
        } else if (c == '"') {
            p.kind = CD_PARAM_STRING;
            p.text = QuotedString();
        } else if (c == '$') {
            ++m_pos;
            p.kind = CD_PARAM_ARGUMENT;
            p.longOperand = ArgumentIndex();
        } else if (c == '*') {
            ++m_pos;
            const std::string name = Name("label name");
            p.kind = CD_PARAM_STRING;
            p.text = ToCp932(name, column);
            p.label = true;
            p.name = name;
            // The name is only noted here; Finish checks that this source defines it as a label or
            // function.
            m_targets.push_back({name, m_lineNumber, column, std::nullopt});
        } else if (c == '^') {
            ++m_pos;
            p.kind = CD_PARAM_STRING;
            p.returnPoint = true;
            // With no name after '^', the compiler makes one, so the command still has a return
            // point of its own.
            if (NextIsName()) {
                const std::string name = Name("return point name");
                if (Platform::Utf8ToUtf16(name).size() > TEVA_MAX_RETURN_POINT_CHARS)
                    throw SCompileError{m_lineNumber, column,
                                        "a return point name has at most 64 characters"};
                p.text = ToCp932(name, column);
            } else {
                p.text = NextAutoReturnPoint();
            }
        } else if (NextIsName()) {
            const std::string name = Name("parameter");
            if (Accept('(')) return Form(name, column);
            const auto v = m_variables.find(name);
            if (v == m_variables.end())
                throw SCompileError{m_lineNumber, column, "unknown variable \"" + name + "\""};
            p.kind = CD_PARAM_VARIABLE;
            p.shortOperand = static_cast<WORD>(v->second);
        } else {
            Error("parameter expected");
        }
        return p;
    }

    // "@1", "@2", ...: names that no written name can take.
    std::string NextAutoReturnPoint() {
        std::string name = std::to_string(++m_autoReturnPoints);
        // '@' is not a name byte, so a generated name cannot collide with one from the source.
        name.insert(name.begin(), '@');
        return name;
    }

    // A plain number is taken as the index itself. A name is looked up among the arguments of the
    // function being parsed, so it works only between "function" and "endfunction".
    DWORD ArgumentIndex() {
        if (IsDigit(Peek())) return Integer();
        const size_t column = Column();
        const std::string name = Name("argument name");
        if (!m_arguments)
            throw SCompileError{m_lineNumber, column, "argument \"" + name + "\" outside a function"};
        // The 2 matches the parameter order CallSugar writes: function name, file, then the
        // arguments. In "function f(a, b)", $a is 2 and $b is 3.
        for (size_t i = 0; i < m_arguments->size(); ++i)
            if ((*m_arguments)[i] == name) return static_cast<DWORD>(2 + i);
        throw SCompileError{m_lineNumber, column, "the function has no argument \"" + name + "\""};
    }

    // copy($a), ref(n), data(...), raw(a, b); the name and '(' are read.
    SParam Form(const std::string& form, size_t column) {
        SParam p;
        if (form == "copy") {
            SkipSpace();
            Expect('$');
            p.kind = CD_PARAM_COPY;
            p.longOperand = ArgumentIndex();
        } else if (form == "ref") {
            p.kind = CD_PARAM_CELL;
            p.longOperand = Integer();
        } else if (form == "raw") {
            p.kind = CD_PARAM_RECORD;
            // The two numbers are the record's 16-bit and 32-bit operands exactly as written, with
            // no lookup or check of what they refer to.
            const DWORD first = Integer();
            if (first > 0xFFFF) Error("the first operand of raw() is 16 bits");
            p.shortOperand = static_cast<WORD>(first);
            Expect(',');
            p.longOperand = Integer();
            p.special = true;
        } else if (form == "data") {
            p.kind = CD_PARAM_DATA;
            p.special = true;
            // Items are joined without padding or a length between them. Strings are masked byte
            // by byte, while integers go in unmasked, lowest byte first: 0x102 gives 02 01 00 00.
            do {
                SkipSpace();
                if (Peek() == '"') {
                    const std::string bytes = QuotedString();
                    for (char b : bytes)
                        p.bytes.push_back(static_cast<BYTE>(b) ^ CD_BYTE_MASK);
                } else {
                    const DWORD v = Integer();
                    for (int i = 0; i < 4; ++i)
                        p.bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
                }
            } while (Accept(','));
        } else {
            throw SCompileError{m_lineNumber, column, "unknown form \"" + form + "(\""};
        }
        Expect(')');
        return p;
    }

    // An empty rest of line means no parameters, but after a comma another parameter is required.
    // ExpectEnd makes leftover text an error.
    std::vector<SParam> ParameterList() {
        std::vector<SParam> params;
        SkipSpace();
        if (AtEnd()) return params;
        do {
            params.push_back(Parameter());
        } while (Accept(','));
        ExpectEnd();
        return params;
    }

    // The special first characters are tested before Name, which would refuse them. The order
    // after that matters too: theater and battle sources return before the scenario statements, so
    // "function" or "call" there is looked up as an ordinary command name.
    void Statement(const std::string& line) {
        m_line = line;
        m_pos = 0;
        SkipSpace();
        if (AtEnd()) return;
        const size_t column = Column();
        if (Accept('*')) {
            const std::string name = Name("label name");
            ExpectEnd();
            Define(CD_TABLE_LABEL, name, column);
            return;
        }
        if (Accept('#')) {
            // A command given by number may be absent from the table. Emit then gets no row, skips
            // the parameter count check and writes a word of 0 with the plain count.
            const DWORD id = Integer();
            if (id > 0xFFFF) throw SCompileError{m_lineNumber, column, "command number above 65535"};
            const SScriptCommandInfo* info = FindCommand(static_cast<WORD>(id));
            Emit(static_cast<WORD>(id), info, ParameterList(), column);
            return;
        }
        const std::string word = Name("command");
        // A theater script has its own table and none of the scenario's functions or texts.
        if (m_theater) {
            const SScriptCommandInfo* info = FindTheaterCommand(word);
            if (!info) throw SCompileError{m_lineNumber, column, "unknown theater command \"" + word + "\""};
            return Emit(info->id, info, ParameterList(), column);
        }
        // A battle script has the texts, but neither functions nor their calls.
        if (m_battle) {
            if (word == "Text" || word == "Text43") return TextSugar(word == "Text" ? BCMD_TEXT : BCMD_TEXT43, column);
            const SScriptCommandInfo* info = FindBattleCommand(word);
            if (!info) throw SCompileError{m_lineNumber, column, "unknown battle command \"" + word + "\""};
            return Emit(info->id, info, ParameterList(), column);
        }
        if (word == "function") return Function(column);
        if (word == "endfunction") {
            ExpectEnd();
            if (!m_arguments) throw SCompileError{m_lineNumber, column, "endfunction outside a function"};
            // Writes no record; it only ends the scope in which argument names can be used.
            m_arguments.reset();
            return;
        }
        if (word == "call") return CallSugar(column);
        if (word == "Text" || word == "Text60") return TextSugar(word == "Text" ? SCMD_TEXT : SCMD_TEXT60, column);
        const SScriptCommandInfo* info = FindScriptCommand(word);
        if (!info) throw SCompileError{m_lineNumber, column, "unknown command \"" + word + "\""};
        Emit(info->id, info, ParameterList(), column);
    }

    // Emits nothing itself: the name waits in m_pending and receives the offset of the next
    // command.
    void Function(size_t column) {
        if (m_arguments) throw SCompileError{m_lineNumber, column, "function inside a function"};
        const std::string name = Name("function name");
        std::vector<std::string> arguments;
        Expect('(');
        if (!Accept(')')) {
            do {
                SkipSpace();
                const size_t at = Column();
                std::string argument = Name("argument name");
                for (const std::string& a : arguments)
                    if (a == argument)
                        throw SCompileError{m_lineNumber, at, "argument \"" + argument + "\" named twice"};
                arguments.push_back(std::move(argument));
            } while (Accept(','));
            Expect(')');
        }
        ExpectEnd();
        Define(CD_TABLE_FUNCTION, name, column);
        // Kept apart from the name table, because the image's entry holds just name and offset,
        // while Finish needs the count to check calls.
        m_functionArguments[name] = arguments.size();
        m_arguments = std::move(arguments);
    }

    // Turns call NAME(args) [from "FILE"] [^point] into the parameters name, file, arguments,
    // return point. For example, call f(7, $0) becomes string "f", integer 0, cell 7, argument 0,
    // string "@1", if no return point was generated before.
    void CallSugar(size_t column) {
        SkipSpace();
        const size_t nameColumn = Column();
        const std::string name = Name("function name");
        std::vector<SParam> params(2);
        params[0].kind = CD_PARAM_STRING;
        params[0].text = ToCp932(name, nameColumn);
        Expect('(');
        if (!Accept(')')) {
            do {
                SkipSpace();
                const size_t at = Column();
                SParam p = Parameter();
                // These are refused where the mistake is written: a return point belongs after the
                // closing bracket, and data and raw records are not values a call can pass.
                if (p.special || p.returnPoint)
                    throw SCompileError{m_lineNumber, at,
                                        "data, raw and return points cannot be call arguments"};
                // A literal passed to a function is written as a cell holding the same number. An
                // omitted argument is not a literal and stays the integer 0.
                if (p.integerLiteral) p.kind = CD_PARAM_CELL;
                params.push_back(std::move(p));
            } while (Accept(','));
            Expect(')');
        }
        // Taken before the return point is added, so it counts the written arguments alone.
        const size_t arguments = params.size() - 2;
        SkipSpace();
        const size_t fromAt = m_pos;
        bool fromFile = false;
        // A name other than "from" is put back by resetting the cursor, so ExpectEnd later reports
        // it at its own column.
        if (NextIsName() && Name("from") == "from") {
            SkipSpace();
            const size_t fileColumn = Column();
            params[1].kind = CD_PARAM_STRING;
            params[1].text = QuotedString();
            if (Platform::Cp932ToUtf16(params[1].text).size() > TEVA_MAX_SCRIPT_NAME_CHARS)
                throw SCompileError{m_lineNumber, fileColumn, "a script name has at most 64 characters"};
            fromFile = true;
        } else {
            m_pos = fromAt;
        }
        SkipSpace();
        // Each call carries a return point as its last parameter; one is generated when none is
        // written. Other leftover text also comes this way and is then refused by ExpectEnd.
        if (Peek() != '^') {
            SParam ret;
            ret.kind = CD_PARAM_STRING;
            ret.returnPoint = true;
            ret.text = NextAutoReturnPoint();
            params.push_back(std::move(ret));
        } else {
            params.push_back(Parameter());
        }
        ExpectEnd();
        // A function in another file cannot be checked here, so neither its name nor its argument
        // count is.
        if (!fromFile) m_targets.push_back({name, m_lineNumber, nameColumn, arguments});
        Emit(SCMD_CALL_FUNCTION, FindScriptCommand(SCMD_CALL_FUNCTION), params, column);
    }

    static void PutU16(std::vector<BYTE>* out, DWORD v) {
        out->push_back(static_cast<BYTE>(v));
        out->push_back(static_cast<BYTE>(v >> 8));
    }
    static void PutU32(std::vector<BYTE>* out, DWORD v) {
        PutU16(out, v & 0xFFFF);
        PutU16(out, v >> 16);
    }

    DWORD Word16(const char* what) {
        const DWORD v = Integer();
        if (v > 0xFFFF) Error((std::string(what) + " above 65535").c_str());
        return v;
    }

    // Text NUMBER, VOICE [, name("NAME")] [, "LINE"]... [, ruby(LINE, COLUMN, BASE, TYPE, "RUBY")]...
    void TextSugar(WORD id, size_t column) {
        // The info record first; its name flag is set once a name is read.
        std::vector<SParam> params(1);
        // Built apart from params, whose first place is reserved for it, because its name flag may
        // still change while the rest of the line is read.
        SParam info;
        info.kind = CD_PARAM_DATA;
        // The number and the voice are stored as two 32-bit values, lowest byte first.
        PutU32(&info.bytes, Integer());
        Expect(',');
        PutU32(&info.bytes, Integer());
        std::vector<SParam> rubies;
        std::string message;
        while (Accept(',')) {
            SkipSpace();
            const size_t at = Column();
            if (Peek() == '"') {
                if (!rubies.empty()) throw SCompileError{m_lineNumber, at, "the lines come before the ruby"};
                SParam line;
                line.kind = CD_PARAM_STRING;
                line.column = at;
                line.text = QuotedString();
                // Decides whether a line came before this one. An empty message is not enough,
                // since the first line may be "". Without a name, params.size() is 1 at the first
                // line and 2 at the second, so only the second gets a newline; with a name both
                // sides grow by one.
                if (!message.empty() || params.size() > 1 + (info.shortOperand ? 1u : 0u)) message += '\n';
                message += line.text;
                params.push_back(std::move(line));
                continue;
            }
            const std::string form = Name("name(), ruby() or a line");
            Expect('(');
            if (form == "name") {
                // The name must directly follow the info record, since the flag is all that tells
                // it from a first line.
                if (params.size() != 1) throw SCompileError{m_lineNumber, at, "the name comes before the lines"};
                SParam name;
                name.kind = CD_PARAM_STRING;
                name.text = QuotedString();
                info.shortOperand = 1;
                params.push_back(std::move(name));
            } else if (form == "ruby") {
                SParam ruby;
                ruby.kind = CD_PARAM_DATA;
                const DWORD line = Word16("the ruby's line");
                Expect(',');
                const DWORD col = Word16("the ruby's column");
                Expect(',');
                const DWORD base = Word16("the ruby's base count");
                Expect(',');
                const DWORD type = Word16("the ruby's type");
                Expect(',');
                const std::string text = QuotedString();
                // The type is left out of this test and may be 0.
                if (line == 0 || col == 0 || base == 0 || text.empty())
                    throw SCompileError{m_lineNumber, at, "ruby line, column, base count and text start at 1"};
                // The ruby's layout is four 16-bit fields, the masked byte length, then the masked
                // text. The length counts cp932 bytes, not characters.
                PutU16(&ruby.bytes, line);
                PutU16(&ruby.bytes, col);
                PutU16(&ruby.bytes, base);
                PutU16(&ruby.bytes, type);
                PutU32(&ruby.bytes, static_cast<DWORD>(text.size()) ^ CD_LENGTH_MASK);
                for (char b : text)
                    ruby.bytes.push_back(static_cast<BYTE>(b) ^ CD_BYTE_MASK);
                rubies.push_back(std::move(ruby));
            } else {
                throw SCompileError{m_lineNumber, at, "unknown form \"" + form + "(\""};
            }
            Expect(')');
        }
        ExpectEnd();
        params[0] = std::move(info);
        // The name is counted as a line here, as it is a string record like the others.
        const DWORD lines = static_cast<DWORD>(params.size() - 1);
        if (lines > 0xFFFF || rubies.size() > 0xFFFF) Error("too many lines or ruby");
        // The low half counts the strings and the high half the ruby: a name, two lines and one
        // ruby give 0x00010003.
        const DWORD word = lines | static_cast<DWORD>(rubies.size()) << 16;
        // Ruby records are added after the strings, so the two counts are enough to split the
        // list.
        for (SParam& r : rubies)
            params.push_back(std::move(r));
        Emit(id, FindCommand(id), params, column, word);
        // The name and the ruby are not part of the measured text, and a text without lines is not
        // recorded at all.
        if (!message.empty()) m_messages.push_back({m_lineNumber, column, message});
    }

    void Define(ECdNameTable table, const std::string& name, size_t column) {
        const std::string bytes = ToCp932(name, column);
        // Each table has its own set, so a label and a function may share a name, but two labels
        // may not. The key is the cp932 form, the one stored in the image.
        if (!m_defined[table].insert(bytes).second)
            throw SCompileError{m_lineNumber, column, "\"" + name + "\" is defined twice"};
        m_pending.push_back({table, bytes, m_lineNumber, column});
    }

    // `wordOverride`: the record's word, for commands whose word is data (the text's counts).
    void Emit(WORD id, const SScriptCommandInfo* info, const std::vector<SParam>& params, size_t column,
              std::optional<DWORD> wordOverride = std::nullopt) {
        // From here to the end the command's word and parameter count are settled. Later cases
        // replace earlier ones, so their order is part of the result.
        const size_t n = params.size();
        // A label is followed by its file, or "-" for this one: *name names this file's labels only.
        for (size_t i = 0; i + 1 < n; ++i) {
            const SParam& file = params[i + 1];
            if (params[i].label && file.kind == CD_PARAM_STRING && !file.label && !file.returnPoint)
                throw SCompileError{m_lineNumber, params[i].column,
                                    "a label of another file is written as a string: \"" + params[i].name +
                                        "\", \"" + Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(file.text)) + "\""};
        }
        DWORD word = 0;
        size_t count = n;
        if (info) {
            if (!CommandTakesParams(*info, n))
                throw SCompileError{
                    m_lineNumber, column,
                    std::string(info->name) + " does not take " + std::to_string(n) + " parameters"};
            // For commands with repeated groups the word is the number of groups: with minParams 3
            // and paramStep 2, seven parameters give (7 - 3) / 2 = 2.
            word = info->word == SCRIPT_WORD_GROUPS ? static_cast<DWORD>((n - info->minParams) / info->paramStep)
                                                    : info->word;
            // The bias lowers only the count in the record; every parameter is still written after
            // it.
            count = n - info->countBias;
        }
        // A choice's word is its answer count.
        if (m_scenario && id == SCMD_CHOICE) word = static_cast<DWORD>(n);
        if (m_scenario && id == SCMD_CHOICE_EX) word = static_cast<DWORD>(n / 2);
        // A battle jump that leaves out its file says so in the word's high half.
        if (m_battle && info && IsBattleJumpCommand(id) && n == info->minParams)
            word = BattleJumpWord(static_cast<WORD>(info->word), BATTLE_JUMP_NO_FILE);
        // MessageFormat's word types its arguments: bit i set, argument i is a number.
        if (m_scenario && id == SCMD_MESSAGE_FORMAT) {
            word = 0;
            // The format's arguments start at the third parameter. With a number, a string and a
            // variable there, bits 0 and 2 are set and the word is 5. Arguments beyond the 32nd
            // have no bit.
            for (size_t i = 2; i < n && i - 2 < 32; ++i)
                if (params[i].kind != CD_PARAM_STRING) word |= 1u << (i - 2);
        }
        if (wordOverride) word = *wordOverride;
        // The first parameter of such a command is its word, so it is removed from the list and
        // from the count. It must be a written number, since the word is fixed when compiling and
        // cannot come from a variable.
        if (info && info->wordParam) {
            if (!params[0].integerLiteral)
                throw SCompileError{m_lineNumber, params[0].column,
                                    std::string(info->name) + " takes an integer for its command word"};
            word = params[0].longOperand;
            return EmitRecord(id, n - 1, word, std::vector<SParam>(params.begin() + 1, params.end()), column);
        }
        EmitRecord(id, count, word, params, column);
    }

    // Writes the command record, then one record for each parameter in order. The offset of the
    // command record is what the line map and all name tables refer to.
    void EmitRecord(WORD id, size_t count, DWORD word, const std::vector<SParam>& params, size_t column) {
        if (count > 0xFFFF) throw SCompileError{m_lineNumber, column, "more than 65535 parameters"};
        const DWORD at = m_image.AddRecord(id, static_cast<WORD>(count), word);
        m_lines.push_back({at, m_lineNumber});
        // A note's second parameter is message text too, so it is collected for the fit check. A
        // label or return point in that place is a name, not text.
        if (m_scenario && id == SCMD_NOTE && params.size() == 2 && params[1].kind == CD_PARAM_STRING && !params[1].label &&
            !params[1].returnPoint)
            m_messages.push_back({m_lineNumber, params[1].column, params[1].text});
        // Names waiting since the last command all get this offset, so several labels in a row
        // mark the same place.
        for (SPendingName& pending : m_pending)
            m_image.names[pending.table].push_back({pending.name, at});
        m_pending.clear();

        // Strings of one command that lie back to back continue at the data cursor.
        bool cursorKnown = false;
        DWORD dataCursor = 0;
        for (const SParam& p : params) {
            DWORD operand = p.longOperand;
            if (p.kind == CD_PARAM_STRING) {
                // The length goes into a 16-bit operand, so a longer string would be cut silently
                // by the cast below.
                if (p.text.size() > 0xFFFF) throw SCompileError{m_lineNumber, column, "string too long"};
                const DWORD offset = m_image.AddString(p.text);
                // If the first string lies at offset 10 and has 4 bytes, the cursor is 14; a
                // second string at 14 is written as a continuation, while at any other offset it
                // is written out. The first string of a command always carries its offset.
                operand = cursorKnown && dataCursor == offset ? CD_STRING_CONTINUES : offset;
                dataCursor = offset + static_cast<DWORD>(p.text.size());
                cursorKnown = true;
                if (p.returnPoint) {
                    // Return points are registered here rather than in Define because they belong
                    // to the command carrying them, whose offset is already known.
                    if (!m_defined[CD_TABLE_RETURN_POINT].insert(p.text).second)
                        throw SCompileError{m_lineNumber, column,
                                            "return point \"" +
                                                Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(p.text)) +
                                                "\" is defined twice"};
                    m_image.names[CD_TABLE_RETURN_POINT].push_back({p.text, at});
                }
                m_image.AddRecord(p.kind, static_cast<WORD>(p.text.size()), operand);
                continue;
            }
            if (p.kind == CD_PARAM_DATA) {
                operand = m_image.AddData(p.bytes);
                // Data moves the place of storage on, so the next string must state its offset
                // again. Integers, variables and the like store nothing there and leave the cursor
                // valid.
                cursorKnown = false;
            }
            m_image.AddRecord(p.kind, p.shortOperand, operand);
        }
        // Offsets are 32-bit, so the stream is stopped just short of that limit.
        if (m_image.stream.size() > 0xFFFFFFF0u)
            throw SCompileError{m_lineNumber, column, "the script is too large"};
    }

    // Runs after the last line, when all names of the source are known. The first problem found
    // ends the compile, as everywhere in this class.
    void Finish() {
        // The reader would step an empty stream for ever.
        if (m_image.stream.empty()) throw SCompileError{m_lineNumber, 1, "the script has no commands"};
        if (!m_pending.empty()) {
            const SPendingName& p = m_pending.front();
            throw SCompileError{p.line, p.column, "no command follows this label or function"};
        }
        if (m_arguments) throw SCompileError{m_lineNumber, 1, "endfunction missing at the end of the file"};
        for (const SNameUse& use : m_targets) {
            // The defined names are kept as cp932, so the use is converted before the search;
            // m_functionArguments is keyed by the UTF-8 spelling instead.
            const std::string bytes = Platform::Utf16ToCp932(Platform::Utf8ToUtf16(use.name));
            if (use.arguments) {
                const auto f = m_functionArguments.find(use.name);
                if (f == m_functionArguments.end())
                    throw SCompileError{use.line, use.column, "unknown function \"" + use.name + "\""};
                if (f->second != *use.arguments)
                    throw SCompileError{
                        use.line, use.column,
                        "\"" + use.name + "\" takes " + std::to_string(f->second) + " arguments"};
            } else if (!m_defined[CD_TABLE_LABEL].count(bytes) &&
                       !m_defined[CD_TABLE_FUNCTION].count(bytes)) {
                throw SCompileError{use.line, use.column, "unknown label \"" + use.name + "\""};
            }
        }
    }

    std::string m_fileName;
    bool m_theater = false;
    bool m_battle = false;
    bool m_scenario = true;
    std::map<std::string, DWORD> m_variables;
    STevaImage m_image;
    std::string m_line;
    size_t m_pos = 0;
    size_t m_lineNumber = 0;
    std::vector<SPendingName> m_pending;
    std::set<std::string> m_defined[CD_NAME_TABLES];  // cp932
    std::vector<SNameUse> m_targets;
    std::map<std::string, size_t> m_functionArguments;
    // Holding a value, even an empty list, means a function is open; this is how nesting and a
    // missing endfunction are noticed.
    std::optional<std::vector<std::string>> m_arguments;  // inside a function
    size_t m_autoReturnPoints = 0;
    std::vector<STevaLine> m_lines;
    std::vector<STevaMessage> m_messages;
};

// Returns false so that callers can report and leave in one statement; a null error is allowed and
// drops the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Where a source stops being text of its encoding: the byte, its line and column (in characters,
// from 1).
struct SBadByte {
    // npos means that no bad byte was found. Describe reads text[at], so it may be called only
    // when this is set, and with the same text that was searched.
    size_t at = std::string::npos;
    int line = 1;
    int column = 1;
    std::string Describe(std::string_view text) const {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
        return std::string("byte ") + hex + " at line " + std::to_string(line) + ", column " + std::to_string(column);
    }
};

// The length of the character of the encoding that starts at `at`, 0 when none does.
using CharLength = size_t (*)(std::string_view text, size_t at);

size_t Utf8CharLength(std::string_view text, size_t at) {
    // Reading past the end gives 0, which lies below every continuation range, so a character cut
    // off by the end of the text is refused without separate length tests.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range, narrowed against overlong forms and surrogates
    if (lead < 0x80) return 1;
    // Leads C0 and C1 could only start overlong forms, and F5 and above lie past U+10FFFF, as does
    // F4 with a second byte above 8F. E0 80 80 fails because E0 needs a second byte from A0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Whether the bytes read as cp932 with nothing replaced: the conversion puts '?' for a byte it
// cannot read, so a clean read holds exactly the '?' the bytes hold.
bool ReadsAsCp932(std::string_view bytes) {
    const std::u16string wide = Platform::Cp932ToUtf16(bytes);
    // '?' is 0x3F, below the range of cp932 second bytes, so counting it by bytes cannot hit half
    // of a character. Empty input counts as unreadable.
    return !wide.empty() && std::count(wide.begin(), wide.end(), u'?') == std::count(bytes.begin(), bytes.end(), '?');
}

size_t Cp932CharLength(std::string_view text, size_t at) {
    const unsigned lead = static_cast<unsigned char>(text[at]);
    // Leads 81 to 9F and E0 to FC start two-byte characters. The bytes A1 to DF between them are
    // half-width katakana, one byte each; whether a single byte is valid is left to ReadsAsCp932.
    const size_t length = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
    if (at + length > text.size()) return 0;
    return ReadsAsCp932(text.substr(at, length)) ? length : 0;
}

// Walks whole characters, so line and column come out in the units the parser's errors use. A
// length of 0 stops the walk; any other length moves it on, so it ends.
SBadByte FirstBadByte(std::string_view text, CharLength charLength) {
    SBadByte bad;
    for (size_t at = 0; at < text.size();) {
        const size_t length = charLength(text, at);
        if (length == 0) {
            bad.at = at;
            return bad;
        }
        if (text[at] == '\n') {
            ++bad.line;
            bad.column = 1;
        } else {
            ++bad.column;
        }
        at += length;
    }
    return bad;
}

// UTF-8 when it is valid (a BOM dropped); else cp932 when it reads cleanly as cp932 and has no
// BOM; names the one taken. Anything else is refused, naming the first byte that is neither:
// one bad byte in a UTF-8 file must not turn every string into another script's characters.
bool DecodeSource(const std::string& fileName, const std::string& text, std::string* utf8, const char** taken,
                  std::string* error) {
    // A BOM marks the source as UTF-8, so no cp932 reading is tried after it. It is cut off before
    // positions are counted and does not shift the first line's columns.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string_view body = std::string_view(text).substr(bom ? 3 : 0);
    // UTF-8 is tested first because its rules are strict, while many UTF-8 byte sequences also
    // read as cp932, only as different characters.
    const SBadByte notUtf8 = FirstBadByte(body, Utf8CharLength);
    if (notUtf8.at == std::string::npos) {
        *taken = "read as UTF-8";
        *utf8 = std::string(body);
        return true;
    }
    if (!bom && ReadsAsCp932(text)) {
        *taken = "read as cp932, not being valid UTF-8";
        *utf8 = Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(text));
        return true;
    }
    std::string why = "not UTF-8: " + notUtf8.Describe(body);
    if (!bom) {
        const SBadByte notCp932 = FirstBadByte(text, Cp932CharLength);
        // The whole text can fail to read as cp932 though each character passes alone; then no
        // position is named.
        why += "; nor cp932" + (notCp932.at == std::string::npos ? std::string() : ": " + notCp932.Describe(text));
    }
    return Fail(error, fileName + ":" + std::to_string(notUtf8.line) + ":" + std::to_string(notUtf8.column) +
                           ": the source is " + why);
}

}  // namespace

bool CompileTeva(const std::string& fileName, const std::string& text,
                 const std::vector<SVarInput>& variables, STevaImage* out, std::string* error,
                 std::vector<STevaLine>* lines, std::vector<STevaMessage>* messages, ETevaCommands commands) {
    // Set by DecodeSource on success and added to compile errors, so that a message about strange
    // characters also shows which encoding was assumed.
    const char* taken = nullptr;
    std::string utf8;
    if (!DecodeSource(fileName, text, &utf8, &taken, error)) return false;
    if (CCompiler(fileName, variables, commands).Compile(utf8, out, lines, messages, error)) return true;
    if (error) *error += std::string(" (") + taken + ")";
    return false;
}

// Writes plain text for LocateTevaOffset to read back: a head line with the source path, the
// stream size, then one "offset line" pair for each command, in rising offset order.
std::string TevaLineMap(const std::string& sourcePath, const STevaImage& image,
                        const std::vector<STevaLine>& lines) {
    std::string map = "teva-map " + sourcePath + "\nsize " + std::to_string(image.stream.size()) + "\n";
    for (const STevaLine& l : lines)
        map += std::to_string(l.offset) + " " + std::to_string(l.line) + "\n";
    return map;
}

bool LocateTevaOffset(const std::string& map, DWORD offset, std::string* where, std::string* error) {
    std::istringstream in(map);
    std::string head, sizeWord;
    unsigned long long size = 0;
    // The head is read as a whole line, so a path with blanks survives; the size and the pairs
    // after it are read as words.
    if (!std::getline(in, head) || head.compare(0, 9, "teva-map ") != 0 || !(in >> sizeWord >> size) ||
        sizeWord != "size")
        return Fail(error, "not a teva line map");
    // Without this test an offset beyond the stream would be credited to the last command.
    if (offset >= size)
        return Fail(error, "offset " + std::to_string(offset) + " is past the stream (" + std::to_string(size) +
                               " bytes)");
    // Records are in stream order; the last command at or before the offset holds it.
    unsigned long long at = 0, line = 0, found = 0;
    while (in >> at >> line && at <= offset)
        found = line;
    if (found == 0) return Fail(error, "offset " + std::to_string(offset) + " is before the first command");
    *where = head.substr(9) + ":" + std::to_string(found);
    return true;
}

// Counts the lines a cp932 text takes when wrapped to a number of columns. Paragraphs split at
// '\n' are wrapped one by one: "a\n\nb" takes three lines, "a\n" one and an empty text none.
size_t CountMessageLines(const std::string& text, size_t columns) {
    const std::u16string chars = Platform::Cp932ToUtf16(text);
    // ASCII and half-width katakana (U+FF61 to U+FF9F) take one column, everything else two.
    const auto width = [](char16_t c) -> size_t { return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2; };
    const auto codeAt = [&chars](size_t k) { return static_cast<char32_t>(chars[k]); };
    size_t lines = 0;
    for (size_t first = 0;;) {
        size_t end = chars.find(u'\n', first);
        const bool last = end == std::u16string::npos;
        if (last) end = chars.size();
        // An empty paragraph is a line of its own, unless it is the text's end.
        if (first == end && !last) ++lines;
        for (size_t i = first; i < end;) {
            // The first character of a line is always taken, however wide.
            size_t used = width(chars[i]), k = i + 1;
            // Fills the line greedily. With 4 columns and three full-width characters, two fit (2
            // + 2) and the third would make 6, so it starts the next line.
            while (k < end && used + width(chars[k]) <= columns)
                used += width(chars[k++]);
            // Asked only when text is left over, as the paragraph's end needs no break rule. It
            // may move the break, but the result has to stay beyond i, or the loop would not
            // advance.
            if (k < end) k = FindLineBreak(i, k, codeAt);
            ++lines;
            i = k;
        }
        if (last) return lines;
        first = end + 1;
    }
}

std::vector<std::string> CheckMessageFit(const std::string& fileName, const std::vector<STevaMessage>& messages,
                                         const STevaFit& fit) {
    std::vector<std::string> warnings;
    // A window of 0 lines turns the check off.
    if (fit.lines == 0) return warnings;
    for (const STevaMessage& m : messages) {
        const size_t lines = CountMessageLines(m.text, fit.columns);
        // Too long a message gives a warning, not an error; the compile result does not depend on
        // it.
        if (lines > fit.lines)
            warnings.push_back(fileName + ":" + std::to_string(m.line) + ":" + std::to_string(m.column) +
                               ": warning: the message takes " + std::to_string(lines) +
                               " lines; the message window holds " + std::to_string(fit.lines) + " of " +
                               std::to_string(fit.columns) + " columns and will not show it");
    }
    return warnings;
}

bool CompileTevaFile(const std::string& sourcePath, const std::string& varListPath,
                     const std::string& outPath, std::string* error, const STevaFit& fit,
                     std::vector<std::string>* warnings, ETevaCommands commands) {
    // The script's name is the output file's name without extension. It is checked before anything
    // is read or written, against the same limit as the file name in a call's "from".
    const std::string name = std::filesystem::path(outPath).stem().string();
    if (name.empty() || Platform::Utf8ToUtf16(name).size() > TEVA_MAX_SCRIPT_NAME_CHARS)
        return Fail(error, outPath + ": a script name has 1 to 64 characters");
    std::string source, list;
    if (!ReadFileText(sourcePath, &source, error)) return false;
    std::vector<SVarInput> variables;
    // The variable list is optional; without one, any variable name in the source is reported as
    // unknown.
    if (!varListPath.empty()) {
        if (!ReadFileText(varListPath, &list, error)) return false;
        std::string why;
        if (!ParseVarList(list, &variables, &why)) return Fail(error, varListPath + ": " + why);
    }
    STevaImage image;
    std::vector<STevaLine> lines;
    std::vector<STevaMessage> messages;
    if (!CompileTeva(sourcePath, source, variables, &image, error, &lines, &messages, commands) ||
        !WriteTevaFile(outPath, image, {}, error))
        return false;
    if (warnings) *warnings = CheckMessageFit(sourcePath, messages, fit);
    // The map goes beside the compiled file under the same name with .map. It is written last, so
    // when this step fails the compiled file already exists.
    const std::string map = std::filesystem::path(outPath).replace_extension(".map").string();
    // Binary mode keeps '\n' as a single byte on Windows.
    std::ofstream out(map, std::ios::binary | std::ios::trunc);
    out << TevaLineMap(sourcePath, image, lines);
    // A failed open or write leaves the stream in a failed state, so this one test covers both.
    if (!out.flush()) return Fail(error, "cannot write " + map);
    return true;
}

}  // namespace Tools
