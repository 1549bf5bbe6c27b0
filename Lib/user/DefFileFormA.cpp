/*
 * Drives the reading of a definition file: ReadDefinitionFile takes statements one at a time from
 * a CDefStatementReader and hands them to a CDispatcher, which finds the keyword in the current
 * table, checks the arguments against the row's signature and calls the row's handler. Entering a
 * block switches to the row's child table, and leaving it returns to the table before. The reader
 * checks brace balance and missing keywords first, and the dispatcher relies on that. Number
 * parsing is shared: the text reader uses it to classify tokens, and ParseDefNumber turns text
 * into values.
 */
#include "Lib/user/DefFileFormA.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Lib/app/File.h"
#include "Lib/user/DefFileStatements.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

constexpr const WCHAR* kMsgBadBlockStart = u"%u 行目 : 無効なブロック開始 '{' です。";
constexpr const WCHAR* kMsgUnknownKeyword = u"%u 行目 : %s は無効な識別子です。";
constexpr const WCHAR* kMsgNeedNumber = u"%u 行目 : %s : 第 %u 引数は数値でなければなりません。";
constexpr const WCHAR* kMsgNeedString = u"%u 行目 : %s : 第 %u 引数は文字列でなければなりません。";
constexpr const WCHAR* kMsgNeedIdentifier = u"%u 行目 : %s : 第 %u 引数は識別子でなければなりません。";
constexpr const WCHAR* kMsgTooMany = u"%u 行目 : %s の引数が多すぎます。";
constexpr const WCHAR* kMsgBadSignature = u"%s : フォーマット定義に無効な文字 %c が含まれています。";
constexpr const WCHAR* kMsgTooFew = u"%u 行目 : %s の引数が足りません。";

// An invalid scan carries the value 0, which ParseDefNumber passes on as its answer.
struct SNumberScan {
    bool valid;
    DWORD value;
};

int DigitValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Arithmetic is on unsigned 32 bits, so literals past that range keep their low bits.
SNumberScan ScanNumber(std::u16string_view t, bool allowReversed) {
    // Short texts count as decimal even with a leading zero: "05" is 5, while "0x" fails on its
    // 'x'. From three characters on, a leading '0' must be followed by a prefix letter, so "007"
    // is invalid.
    if (t.size() < 3 || t[0] != u'0') {
        size_t i = 0;
        const bool negative = !t.empty() && t[0] == u'-';
        if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) i = 1;
        DWORD value = 0;
        for (; i < t.size(); ++i) {
            if (t[i] < u'0' || t[i] > u'9') return {false, 0};
            value = value * 10 + static_cast<DWORD>(t[i] - u'0');
        }
        // Negation wraps in 32 bits: "-5" gives 0xFFFFFFFB, which is -5 when read as a signed
        // value. An empty text or a lone sign has no digits to fail on and gives a valid 0.
        return {true, negative ? 0u - value : value};
    }
    int bits = 0;
    switch (t[1]) {
        case u'b':
        case u'B':
            bits = 1;
            break;
        case u'o':
        case u'O':
            bits = 3;
            break;
        case u'x':
        case u'X':
            bits = 4;
            break;
        case u'r':
        case u'R': {
            if (!allowReversed) return {false, 0};
            // Characters after the eighth digit are left out and not checked.
            const std::u16string_view digits = t.substr(2, 8);
            DWORD value = 0;
            for (WCHAR c : digits) {
                const int d = DigitValue(c);
                if (d < 0) return {false, 0};
                value = (value << 4) | static_cast<DWORD>(d);
            }
            // Padded on the right to eight digits; the text has at least one after the prefix.
            if (digits.size() < 8) value <<= 4 * (8 - digits.size());
            // Swaps the four bytes. "0r1234" is padded to 0x12340000 and comes out as 0x00003412.
            return {true,
                    (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24)};
        }
        default:
            return {false, 0};
    }
    DWORD value = 0;
    for (WCHAR c : t.substr(2)) {
        const int d = DigitValue(c);
        // The digit must fit the base: with 1 bit, '2' is refused; with 3 bits, '8' is. "0x1F"
        // runs 1, then 1 * 16 + 15 = 31.
        if (d < 0 || d >= (1 << bits)) return {false, 0};
        value = (value << bits) | static_cast<DWORD>(d);
    }
    return {true, value};
}

// Walks the rows until the one with the null name, so a table without that row would be read past
// its end. The match is exact, case included, and the first matching row wins.
const SDefKeyword* FindKeyword(const SDefKeyword* table, std::u16string_view name) {
    for (const SDefKeyword* row = table; row->name; ++row) {
        if (name == row->name) return row;
    }
    return nullptr;
}

// Tracks which keyword table applies at the present nesting level. m_stack holds the tables of the
// enclosing blocks, and the reader is asked for line numbers only. The tables, reporter and reader
// are borrowed and must outlive the object.
class CDispatcher {
public:
    CDispatcher(const SDefKeyword* table, CDefReporter* reporter, const CDefStatementReader* reader,
                void* user)
        : m_current(table), m_reporter(reporter), m_reader(reader), m_user(user) {}

    HRESULT Dispatch(const SDefArgs& args, DWORD kind);

private:
    HRESULT InrCheckAndCall(const SDefKeyword& row, const SDefArgs& args, DWORD kind);

    const SDefKeyword* m_current;
    std::vector<const SDefKeyword*> m_stack;
    CDefReporter* m_reporter;
    const CDefStatementReader* m_reader;
    void* m_user;
};

HRESULT CDispatcher::Dispatch(const SDefArgs& args, DWORD kind) {
    if (kind != DEF_STATEMENT && kind != DEF_BLOCK_BEGIN && kind != DEF_BLOCK_END)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : kind %u", kind);
    // The statement reader has refused statements without a keyword and unmatched braces.
    const WCHAR* name = kind == DEF_BLOCK_END ? DEF_END_BLOCK : args.At(0);
    // At a block's end m_current is still the inner table, so the "$EndBlock" row found is that of
    // the block being closed.
    const SDefKeyword* row = FindKeyword(m_current, name);
    if (!row) {
        m_reporter->Report(SRC_LOC, kMsgUnknownKeyword, m_reader->Line(), name);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    if (kind == DEF_BLOCK_BEGIN && !row->child) {
        m_reporter->Report(SRC_LOC, kMsgBadBlockStart, m_reader->Line());
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    // The handler runs before the table changes, so a block's opening is handled in the outer
    // table. If it fails, the nesting stays as it was.
    const HRESULT hr = InrCheckAndCall(*row, args, kind);
    if (FAILED(hr)) return hr;
    try {
        if (kind == DEF_BLOCK_BEGIN) {
            // Pushed before m_current changes, so running out of memory here leaves the current
            // table in place.
            m_stack.push_back(m_current);
            m_current = row->child;
        } else if (kind == DEF_BLOCK_END && !m_stack.empty()) {
            m_current = m_stack.back();
            m_stack.pop_back();
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Walks the signature alongside the arguments, starting at slot 1 since slot 0 is the keyword. The
// handler is called after the walk, so it can count on the types and the number of required
// arguments the signature asks for.
HRESULT CDispatcher::InrCheckAndCall(const SDefKeyword& row, const SDefArgs& args, DWORD kind) {
    const WCHAR* signature = row.signature ? row.signature : u"";
    const DWORD line = m_reader->Line();
    for (DWORD i = 1; i < args.Count(); ++i) {
        const WCHAR c = *signature;
        if (c == 0) {
            m_reporter->Report(SRC_LOC, kMsgTooMany, line, row.name);
            continue;
        }
        const WCHAR* message = nullptr;
        if (c == u'n') {
            if (args.TypeAt(i) != DEF_ARG_NUMBER) message = kMsgNeedNumber;
        } else if (c == u's') {
            if (args.TypeAt(i) != DEF_ARG_STRING) message = kMsgNeedString;
        } else if (c == u'i') {
            if (args.TypeAt(i) != DEF_ARG_IDENTIFIER) message = kMsgNeedIdentifier;
        } else if (c != u'?' && c != u'*') {
            m_reporter->Report(SRC_LOC, kMsgBadSignature, row.name, c);
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        }
        if (message) {
            m_reporter->Report(SRC_LOC, message, line, row.name, i);
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        }
        // '*' is not stepped over, so it goes on matching the arguments that follow, whatever
        // their type.
        if (c != u'*') ++signature;
    }
    // A '*' may match nothing. With "s*" one string is enough; with "sn" one string leaves 'n'
    // over and the statement is refused.
    if (*signature != 0 && *signature != u'*') {
        m_reporter->Report(SRC_LOC, kMsgTooFew, line, row.name);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    // A row without a handler still has its arguments checked, and a block row without one still
    // opens its child table.
    if (!row.handler) return S_OK;
    const HRESULT hr = row.handler(args, kind, m_user);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s", row.name);
    return S_OK;
}

}  // namespace

const WCHAR* SDefArgs::At(DWORD index) const {
    if (index >= m_slots.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : argument %u of %u", index, Count());
        return u"";
    }
    return m_slots[index].text;
}

DWORD SDefArgs::TypeAt(DWORD index) const {
    if (index >= m_slots.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error : argument %u of %u", index, Count());
        return DEF_ARG_NONE;
    }
    return m_slots[index].type;
}

void SDefArgs::Add(std::u16string_view text, DWORD type) {
    SSlot& slot = m_slots.emplace_back();
    // Cuts at 259 characters to leave room for the terminator. The statement reader refuses longer
    // tokens before they get here.
    const size_t n = std::min<size_t>(text.size(), DEF_SLOT_CHARS - 1);
    std::memcpy(slot.text, text.data(), n * sizeof(WCHAR));
    slot.text[n] = 0;
    slot.type = type;
}

DWORD ParseDefNumber(const WCHAR* text) {
    return text ? ScanNumber(text, true).value : 0;
}

bool IsValidDefNumber(std::u16string_view text) {
    // "0r" is left out here, so the text reader refuses such a token unless it is quoted; a
    // handler can still pass the string to ParseDefNumber.
    return ScanNumber(text, false).valid;
}

HRESULT ReadDefinitionFile(HANDLE file, DWORD size, bool compiled, const SDefKeyword* table,
                           DefErrorProc onError, void* user) {
    if (!IsValidFileHandle(file) || size == 0 || !table)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The reader points to the source and the reporter, and the dispatcher to the reporter and the
    // reader, so this order of construction matters.
    CDefByteSource source(file, size);
    CDefReporter reporter(onError, user);
    CDefStatementReader reader(&source, compiled, &reporter);
    HRESULT hr = reader.ReadHeader();
    if (FAILED(hr)) return hr;
    CDispatcher dispatcher(table, &reporter, &reader, user);
    // One object serves the whole file and is refilled by each Next, so a handler must copy any
    // text it wants to keep after it returns.
    SDefArgs args;
    for (;;) {
        DWORD kind = 0;
        hr = reader.Next(&args, &kind);
        if (FAILED(hr)) return hr;
        if (kind == DEF_END_OF_DATA) return S_OK;
        hr = dispatcher.Dispatch(args, kind);
        if (FAILED(hr)) return hr;
    }
}
