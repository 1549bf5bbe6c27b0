/*
 * Turns the bytes of a definition file into statements, in either of two forms. CDefByteSource
 * hands out buffered bytes and keeps to the size it was given. On top of it CDefStatementReader
 * gathers tokens up to ';', '{' or '}' in the text form, or decodes CRC-checked records in the
 * compiled one, and both fill the same SDefArgs, so later steps don't depend on the form.
 * ReadHeader must come before the first Next, as it moves past the compiled header. Problems in
 * the data go to CDefReporter for the user and to the log with an HRESULT.
 */
#include "Lib/user/DefFileStatements.h"

#include <algorithm>
#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// ERROR_HANDLE_EOF as an HRESULT; also used where a read comes back short without an error.
constexpr HRESULT kPastEnd = MakeHr(0x80070026);

constexpr const WCHAR* kMsgNoTerminator =
    u"%u 行目 : ステートメント終端 ';' がありません。予期しないファイル終端です。";
constexpr const WCHAR* kMsgNoBlockEnd = u"%u 行目 : ブロック終端がありません。予期しないファイル終端です。";
constexpr const WCHAR* kMsgBadToken = u"%u 行目 : \"%s\" は使用できない文字を含んでいます。";
constexpr const WCHAR* kMsgNoBlockStart = u"対応するブロック開始がありません。";
constexpr const WCHAR* kMsgOtherFormat = u"異なるファイル形式か、ファイルが壊れています。";
constexpr const WCHAR* kMsgBroken = u"ファイルが壊れています。";
constexpr const WCHAR* kMsgVersion = u"未対応のファイルバージョンです。";
constexpr const WCHAR* kMsgReadFailed = u"ファイル読み込みに失敗しました。";
constexpr const WCHAR* kMsgLongToken = u"%u 行目 : トークンが長すぎます。%u バイト、%u 文字までです。";
constexpr const WCHAR* kMsgWideOutside = u"%u 行目 : 引用符の外に２バイト文字があります。";
constexpr const WCHAR* kMsgCutCharacter = u"%u 行目 : 文字の途中でファイルが終わっています。";
constexpr const WCHAR* kMsgNoKeyword = u"%u 行目 : キーワードのないステートメントです。";
constexpr const WCHAR* kMsgManyArgs = u"%u 行目 : 引数が多すぎます。キーワードを含めて %u 個までです。";

// Space and the control characters from tab to carriage return. Written out so that the result
// doesn't depend on the C locale.
bool IsSpace(BYTE b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}
// First bytes of double-byte cp932 characters. The gap from 0xA0 to 0xDF holds single-byte codes,
// among them the half-width katakana that IsLetter accepts.
bool IsLeadByte(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsAsciiLetter(BYTE b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
// The Japanese locale's letters: the Latin ones and the half-width katakana.
bool IsLetter(BYTE b) {
    return IsAsciiLetter(b) || (b >= 0xA6 && b <= 0xDF);
}
// What may follow a token's first byte outside quotes. Signs and dots are not in the set, so they
// can begin a token but not continue it.
bool ContinuesToken(BYTE b) {
    return IsLetter(b) || (b >= '0' && b <= '9') || b == '_';
}

DWORD Le16(const BYTE* p) {
    return p[0] | (p[1] << 8);
}
// The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24 as an
// int would reach the sign bit.
DWORD Le32(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

}  // namespace

// Refills the buffer from memory when m_data is set, else from the file. m_left counts the bytes
// not yet fetched, and capping by it keeps the file position from going past the given size. The
// counters change after a successful fetch, so a failed one leaves them as they were.
HRESULT CDefByteSource::InrFill() {
    const DWORD count = std::min<DWORD>(m_left, static_cast<DWORD>(m_buffer.size()));
    if (m_data) {
        std::memcpy(m_buffer.data(), m_data, count);
        m_data += count;
    } else {
        DWORD read = 0;
        // A read at the file's end succeeds with fewer bytes and sets no error. Clearing the old
        // one first lets the code below tell this case, answered with kPastEnd, from a real
        // failure.
        SetLastError(0);
        if (!ReadFile(m_file, m_buffer.data(), count, &read, nullptr) || read != count) {
            const HRESULT hr = GetLastError() ? HResultFromLastError() : kPastEnd;
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    m_left -= count;
    m_pos = 0;
    m_end = count;
    return S_OK;
}

// S_OK with the byte, S_FALSE at the end of the data, or a failure. S_FALSE passes both SUCCEEDED
// and !FAILED, so callers that care about the end must compare for it.
HRESULT CDefByteSource::Peek(BYTE* out) {
    if (m_pos == m_end) {
        if (m_left == 0) return S_FALSE;
        const HRESULT hr = InrFill();
        if (FAILED(hr)) return hr;
    }
    *out = m_buffer[m_pos];
    return S_OK;
}

HRESULT CDefByteSource::Next(BYTE* out) {
    const HRESULT hr = Peek(out);
    if (hr == S_OK) ++m_pos;
    return hr;
}

HRESULT CDefByteSource::Read(void* out, DWORD count) {
    // Refused before a byte is taken, so the caller's buffer and the position stay untouched.
    if (count > Left()) return kPastEnd;
    auto* p = static_cast<BYTE*>(out);
    while (count > 0) {
        if (m_pos == m_end) {
            const HRESULT hr = InrFill();
            if (FAILED(hr)) return hr;
        }
        // A request may span refills: for 10 bytes with 4 left in the buffer, 4 are copied, the
        // buffer is filled and the other 6 follow.
        const DWORD n = std::min(count, m_end - m_pos);
        std::memcpy(p, m_buffer.data() + m_pos, n);
        m_pos += n;
        p += n;
        count -= n;
    }
    return S_OK;
}

void CDefReporter::ReportV(const SSrcLoc* location, const WCHAR* format, Platform::FormatArgs args) {
    // Skips the formatting when there is neither a callback nor a listener for the default log.
    if (!m_proc && !LogDefFileErrorHeard()) return;
    WCHAR message[LOG_MAX_MESSAGE + 1];
    Platform::FormatToBuffer(message, std::size(message), format, args);
    if (m_proc) {
        m_proc(location, message, m_user);
    } else {
        // Passed as an argument, not as the format, so a '%' quoted from the file is not taken for
        // a placeholder.
        LogDefFileError(location, u"%s", message);
    }
}

HRESULT CDefStatementReader::ReadHeader() {
    if (!m_compiled) return S_OK;
    BYTE head[DTFA_HEADER_SIZE];
    // The tag is read and compared by itself, so a file of another kind is reported as such and
    // not as a damaged one.
    HRESULT hr = InrCompiledRead(head, 4);
    if (FAILED(hr)) return hr;
    if (std::memcmp(head, DTFA_MAGIC, 4) != 0) {
        m_reporter->Report(SRC_LOC, kMsgOtherFormat);
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    hr = InrCompiledRead(head + 4, DTFA_HEADER_SIZE - 4);
    if (FAILED(hr)) return hr;
    // The ten bytes are tag, version and the stored CRC; running the CRC over its own stored value
    // gives 0 when nothing changed. The version is looked at afterwards, so a damaged version
    // field is reported as damage.
    if (Crc16Update(head, DTFA_HEADER_SIZE, nullptr) != 0) return InrCorrupt();
    if (Le32(head + 4) != DTFA_VERSION) {
        m_reporter->Report(SRC_LOC, kMsgVersion);
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Reads one statement without judging it: brace balance and a missing keyword are left to Next.
// The arguments of the previous call are dropped first, also when this one fails.
HRESULT CDefStatementReader::NextAsWritten(SDefArgs* args, DWORD* kind) {
    args->Clear();
    try {
        return m_compiled ? InrReadCompiled(args, kind) : InrReadText(args, kind);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
}

// Adds the structure checks shared by both forms. m_depth counts open blocks: for "a { b { } }" it
// goes 1, 2, 1, 0, and the data may end only at 0.
HRESULT CDefStatementReader::Next(SDefArgs* args, DWORD* kind) {
    const HRESULT hr = NextAsWritten(args, kind);
    if (FAILED(hr)) return hr;
    switch (*kind) {
        case DEF_STATEMENT:
        case DEF_BLOCK_BEGIN:
            // Nothing to look up without a keyword.
            if (args->Count() == 0) {
                m_reporter->Report(SRC_LOC, kMsgNoKeyword, Line());
                return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            }
            if (*kind == DEF_BLOCK_BEGIN) ++m_depth;
            break;
        case DEF_BLOCK_END:
            if (m_depth == 0) {
                m_reporter->Report(SRC_LOC, kMsgNoBlockStart);
                return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            }
            --m_depth;
            break;
        case DEF_END_OF_DATA:
            if (m_depth != 0) {
                m_reporter->Report(SRC_LOC, kMsgNoBlockEnd, Line());
                return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            }
            break;
        // A compiled record can carry another number as its kind. It passes through here and is
        // refused by the dispatcher.
        default:
            break;
    }
    return S_OK;
}

HRESULT CDefStatementReader::InrReadText(SDefArgs* args, DWORD* kind) {
    for (;;) {
        bool atEnd = false;
        HRESULT hr = InrSkipSpace(&atEnd);
        if (FAILED(hr)) return hr;
        if (atEnd) {
            // The end of the data is a proper end only between statements; with tokens already
            // gathered, the ';' is missing.
            if (args->Count() == 0) {
                *kind = DEF_END_OF_DATA;
                return S_OK;
            }
            m_reporter->Report(SRC_LOC, kMsgNoTerminator, m_line);
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        }
        BYTE b = 0;
        // InrSkipSpace has just seen this byte and left it in place, so the peek can't meet the
        // end.
        m_source->Peek(&b);
        if (b == ';' || b == '{' || b == '}') {
            m_source->Next(&b);
            *kind = b == ';' ? DEF_STATEMENT : b == '{' ? DEF_BLOCK_BEGIN : DEF_BLOCK_END;
            return S_OK;
        }
        // Tested after the terminators, so a statement of exactly 256 slots still closes; a
        // further token is what fails.
        if (args->Count() == DEF_MAX_ARGS) {
            m_reporter->Report(SRC_LOC, kMsgManyArgs, m_line, DEF_MAX_ARGS);
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        }
        hr = InrReadToken(args);
        if (FAILED(hr)) return hr;
    }
}

// Stops in front of the first byte that is neither space nor comment. A '#' starts a comment that
// runs to the end of the line, so a ';' or brace inside it has no effect.
HRESULT CDefStatementReader::InrSkipSpace(bool* atEnd) {
    bool inComment = false;
    for (;;) {
        BYTE b = 0;
        const HRESULT hr = m_source->Peek(&b);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE) {
            *atEnd = true;
            return S_OK;
        }
        if (b == '\n' || b == '\r') {
            inComment = false;
        } else if (b == '#') {
            inComment = true;
        } else if (!inComment && !IsSpace(b)) {
            *atEnd = false;
            return S_OK;
        }
        m_source->Next(&b);
        // Lines are counted by '\n' alone, so a CR LF pair counts once.
        if (b == '\n') ++m_line;
    }
}

// Reads one token, dropping its quotes. Quoted and plain parts that touch become one token: ab"c
// d"e gives the string "abc de". The text is gathered as cp932 bytes and converted in one go at
// the end.
HRESULT CDefStatementReader::InrReadToken(SDefArgs* args) {
    char bytes[DEF_MAX_TOKEN_BYTES];
    DWORD length = 0;
    bool quoted = false;
    bool inQuote = false;
    bool first = true;
    const auto append = [&](BYTE c) {
        if (length == DEF_MAX_TOKEN_BYTES) {
            m_reporter->Report(SRC_LOC, kMsgLongToken, m_line, DEF_MAX_TOKEN_BYTES, DEF_MAX_TOKEN_CHARS);
            return false;
        }
        bytes[length++] = static_cast<char>(c);
        return true;
    };
    for (;;) {
        BYTE c = 0;
        HRESULT hr = m_source->Peek(&c);
        if (FAILED(hr)) return hr;
        // An open quote at the end of the data also stops here; InrReadText then meets the end and
        // reports the missing ';'.
        if (hr == S_FALSE) break;
        if (inQuote) {
            m_source->Next(&c);
            if (c == '"') {
                inQuote = false;
                continue;
            }
            // Lines inside a quoted part count too, so later messages name the right line.
            if (c == '\n') ++m_line;
            if (!append(c)) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            // The second byte is taken together with the first and not tested for a quote, so a
            // character is not split.
            if (IsLeadByte(c)) {
                hr = m_source->Next(&c);
                if (FAILED(hr)) return hr;
                if (hr == S_FALSE) {
                    m_reporter->Report(SRC_LOC, kMsgCutCharacter, m_line);
                    return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
                }
                if (c == '\n') ++m_line;
                if (!append(c)) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            }
        } else if (c == '"') {
            m_source->Next(&c);
            inQuote = quoted = true;
        } else if (first || ContinuesToken(c)) {
            if (IsLeadByte(c)) {
                m_reporter->Report(SRC_LOC, kMsgWideOutside, m_line);
                return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
            }
            m_source->Next(&c);
            if (!append(c)) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        } else {
            break;
        }
        first = false;
    }

    const std::u16string text = Platform::Cp932ToUtf16(std::string_view(bytes, length));
    if (text.size() > DEF_MAX_TOKEN_CHARS) {
        m_reporter->Report(SRC_LOC, kMsgLongToken, m_line, DEF_MAX_TOKEN_BYTES, DEF_MAX_TOKEN_CHARS);
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    DWORD type = DEF_ARG_STRING;
    if (!quoted) {
        // An unquoted token has at least one byte, since its first was appended above. An empty ""
        // has none but counts as quoted and doesn't get here.
        const BYTE b0 = static_cast<BYTE>(bytes[0]);
        // The first byte decides: letters, '_' and half-width katakana make an identifier,
        // anything else must parse as a number. A quote anywhere in the token has already made it
        // a string, so "12" in quotes is not a number.
        if (b0 >= 0x80 || IsAsciiLetter(b0) || b0 == '_') {
            type = DEF_ARG_IDENTIFIER;
        } else if (IsValidDefNumber(text)) {
            type = DEF_ARG_NUMBER;
        } else {
            m_reporter->Report(SRC_LOC, kMsgBadToken, m_line, text);
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    args->Add(text, type);
    return S_OK;
}

HRESULT CDefStatementReader::InrCompiledRead(void* out, DWORD count) {
    const HRESULT hr = m_source->Read(out, count);
    if (FAILED(hr)) {
        m_reporter->Report(SRC_LOC, kMsgReadFailed);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CDefStatementReader::InrPastEnd() {
    m_reporter->Report(SRC_LOC, kMsgReadFailed);
    return LogHr(kPastEnd, SRC_LOC, LOG_ERROR, u"error : the data ends early");
}

HRESULT CDefStatementReader::InrCorrupt() {
    m_reporter->Report(SRC_LOC, kMsgBroken);
    return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
}

// Decodes one record: the head with the kind at byte 4, the argument count at byte 8 and a CRC in
// the last two bytes, then that many arguments. The CRC is checked before the count is used.
HRESULT CDefStatementReader::InrReadCompiled(SDefArgs* args, DWORD* kind) {
    BYTE head[DTFA_RECORD_HEAD_SIZE];
    HRESULT hr = InrCompiledRead(head, sizeof head);
    if (FAILED(hr)) return hr;
    if (Crc16Update(head, sizeof head, nullptr) != 0) return InrCorrupt();
    const DWORD count = Le16(head + 8);
    if (count > DEF_MAX_ARGS) {
        m_reporter->Report(SRC_LOC, kMsgManyArgs, Line(), DEF_MAX_ARGS);
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    // Every argument record takes at least its head and its text's CRC.
    if (count * (DTFA_ARG_HEAD_SIZE + 2) > m_source->Left()) return InrPastEnd();
    for (DWORD i = 0; i < count; ++i) {
        hr = InrReadCompiledArg(args);
        if (FAILED(hr)) return hr;
    }
    *kind = Le32(head + 4);
    return S_OK;
}

HRESULT CDefStatementReader::InrReadCompiledArg(SDefArgs* args) {
    BYTE head[DTFA_ARG_HEAD_SIZE];
    HRESULT hr = InrCompiledRead(head, sizeof head);
    if (FAILED(hr)) return hr;
    if (Crc16Update(head, sizeof head, nullptr) != 0) return InrCorrupt();
    const DWORD length = Le16(head + 2);
    // Keeps the read below within the text buffer, which has two bytes more for the CRC.
    if (length > DEF_MAX_TOKEN_BYTES) return InrCorrupt();
    if (length + 2 > m_source->Left()) return InrPastEnd();
    BYTE text[DEF_MAX_TOKEN_BYTES + 2];
    hr = InrCompiledRead(text, length + 2);
    if (FAILED(hr)) return hr;
    // The CRC covers the bytes as stored, so it has to be checked before the XOR below changes
    // them.
    if (Crc16Update(text, length + 2, nullptr) != 0) return InrCorrupt();
    for (DWORD i = 0; i < length; ++i)
        text[i] ^= DTFA_TEXT_XOR;
    const std::u16string wide =
        Platform::Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(text), length));
    // The writer never stores a text the text form refuses.
    if (wide.size() > DEF_MAX_TOKEN_CHARS) return InrCorrupt();
    // The type is taken as stored. A value other than the three known ones fails 'n', 's' and 'i'
    // in the dispatcher's check and passes only '?' and '*'.
    args->Add(wide, Le32(head + 4));
    return S_OK;
}
