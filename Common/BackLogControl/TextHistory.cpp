/*
 * Keeps the text history as a queue of lines, newest at the back, and saves and loads it.
 * AddTextHistory and ClearTextHistory go through one shared history pointer; adding puts in a
 * separator, then cuts the message's records into lines that carry text, ruby, voices and font.
 * When the queue is full, old lines leave at the front, and whatever then precedes the first start
 * of a message goes too. MarkPageStart takes a snapshot of the counters, and Write stores that
 * snapshot and leaves out the newest lines counted since. Head and text blocks are stored with a
 * CRC that Read checks before using their contents.
 */
#include "Common/BackLogControl/TextHistory.h"

#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinDbcs.h"

// Not owned here. While it is null, AddTextHistory answers an error and ClearTextHistory does
// nothing.
CTextRecord* g_CurrentTextHistory = nullptr;

namespace {

// The tags are four characters without a terminator, so sizeof gives exactly the bytes stored and
// compared.
constexpr char kRecordTag[4] = {'T', 'R', 'E', 'C'};
constexpr char kLineTag[4] = {'T', 'L', 'I', 'N'};
// Reserved, kind, message number, font id and text length of a stored line.
constexpr DWORD kLineTailBytes = 4 + 2 + 2 + 4 + 4;

// A failed call may leave no last error, for example a read that stops short at the end of the
// file. E_FAIL then keeps the failure from being answered as S_OK.
HRESULT LastErrorHr() {
    const HRESULT hr = HResultFromLastError();
    return hr == S_OK ? E_FAIL : hr;
}

// Put and Get move the pointer on by the size of T, and memcpy lets the fields lie unaligned. Put
// takes T from its argument, so changing a member's type changes the stored layout, and the
// matching Get has to change with it.
template <typename T>
void Put(BYTE*& p, T value) {
    std::memcpy(p, &value, sizeof value);
    p += sizeof value;
}

template <typename T>
T Get(const BYTE*& p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

// High byte first: the readers run the CRC on through these two bytes and expect to end at zero.
// The null pointer keeps the stored bytes out of the running CRC.
bool WriteCrcBytes(HANDLE file, WORD crc) {
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    return WriteFileCrc(file, stored, sizeof stored, nullptr);
}

// The length of the piece of at most `limit` bytes that starts at bytes[0]: a cut never falls
// between the two bytes of a character (it takes one byte less when the last byte it would take
// starts a character), and a piece takes at least one byte.
DWORD PieceLength(const BYTE* bytes, DWORD remaining, DWORD limit) {
    if (remaining <= limit) return remaining;
    DWORD at = 0;
    // Walks from the start by whole characters, since a byte taken alone may be a lead or a trail
    // byte. With a limit of 5 and three two-byte characters, at goes 0, 2, 4; another character
    // would end at 6, so the piece is 4 bytes.
    while (at < limit) {
        const DWORD width = IsDBCSLeadByte(bytes[at]) ? 2 : 1;
        if (at + width > limit) break;
        at += width;
    }
    // Reached with at zero when the limit is 1 and the first character has two bytes. Taking one
    // byte anyway keeps the loop in AddMessage moving forward.
    return at ? at : 1;
}

}  // namespace

HRESULT CTextLine::InrSetText(const char* bytes, DWORD length) {
    if (length > TEXT_LINE_MAX_BYTES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %u bytes", length);
    // One byte more than the longest text and zeroed, so the copy is terminated at the maximum
    // length too. The bytes passed in need no terminator, and with length 0 the pointer is not
    // read.
    char buffer[TEXT_LINE_MAX_BYTES + 1] = {};
    if (length) std::memcpy(buffer, bytes, length);
    if (!m_Text.AssignCStr(buffer)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Replaces the line's contents. The old text and ruby go first, so after a failure they are lost,
// while voices, kind, number and font are set only once text and ruby have succeeded.
HRESULT CTextLine::Set(const char* bytes, DWORD length, DWORD voiceCount, const DWORD* voices,
                       WORD messageNumber, DWORD fontId, WORD kind, const CTextRubyInfoBuffer* ruby,
                       DWORD lineBase, DWORD columnBase, INT recordIndex) {
    if (voiceCount > TEXT_LINE_VOICES) {
        Log(SRC_LOC, LOG_WARNING, u"%u voices", voiceCount);
        voiceCount = TEXT_LINE_VOICES;
    }
    if (!voices) voiceCount = 0;
    m_Text.Release();
    m_Ruby.Clear();
    if (!bytes && length) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = InrSetText(bytes, length);
    if (FAILED(hr)) return hr;
    for (size_t i = 0; ruby && i < ruby->GetCount(); ++i) {
        STextRubyInfo entry = ruby->GetEntry(i);
        if (static_cast<LONGLONG>(entry.line) - lineBase != recordIndex) continue;
        if (entry.line == lineBase) {
            // An entry before the column base belongs to text shown before this message.
            if (entry.column < columnBase) continue;
            entry.column = static_cast<WORD>(entry.column - columnBase);
        }
        // Each stored line holds its own ruby, so the line number within the message no longer
        // applies.
        entry.line = 0;
        // Entries of the history are stored with it.
        entry.committed = 1;
        hr = m_Ruby.AddEntry(&entry);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby");
    }
    m_VoiceCount = voiceCount;
    if (voiceCount) std::memcpy(m_Voices, voices, voiceCount * sizeof(DWORD));
    m_Kind = kind;
    m_MessageNumber = messageNumber;
    m_FontId = fontId;
    return S_OK;
}

HRESULT CTextLine::CopyFrom(const CTextLine* other) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = InrSetText(other->GetText(), static_cast<DWORD>(other->GetTextLength()));
    if (FAILED(hr)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT rubyHr = m_Ruby.CopyFrom(&other->m_Ruby);
    if (FAILED(rubyHr)) return LogHr(rubyHr, SRC_LOC, LOG_ERROR, u"error");
    m_VoiceCount = other->m_VoiceCount;
    std::memcpy(m_Voices, other->m_Voices, sizeof m_Voices);
    m_Kind = other->m_Kind;
    m_MessageNumber = other->m_MessageNumber;
    m_FontId = other->m_FontId;
    return S_OK;
}

// Stores a chunk with the head and its CRC, the text and its CRC, then the ruby. The head takes
// just the voices in use: with two of them it is 4 + 4 + 8 + 16 = 32 bytes before the CRC. Read
// relies on this order.
HRESULT CTextLine::Write(HANDLE file) const {
    CDataChunk chunk;
    HRESULT hr = chunk.Begin(file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk");
    BYTE head[4 + 4 + 4 * TEXT_LINE_VOICES + kLineTailBytes];
    BYTE* p = head;
    std::memcpy(p, kLineTag, sizeof kLineTag);
    p += sizeof kLineTag;
    Put(p, m_VoiceCount);
    for (DWORD i = 0; i < m_VoiceCount; ++i)
        Put(p, m_Voices[i]);
    Put(p, m_Reserved);
    Put(p, m_Kind);
    Put(p, m_MessageNumber);
    Put(p, m_FontId);
    const DWORD length = static_cast<DWORD>(m_Text.GetLength());
    Put(p, length);
    WORD crc = Crc16Init();
    if (!WriteFileCrc(file, head, static_cast<DWORD>(p - head), &crc) || !WriteCrcBytes(file, crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    crc = Crc16Init();
    if (!WriteFileCrc(file, GetText(), length, &crc) || !WriteCrcBytes(file, crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error : text");
    hr = m_Ruby.Write(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby");
    hr = chunk.End();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk end");
    return S_OK;
}

// Reads in steps, because the voice count fixes where the tail lies and the tail holds the text
// length. A failure can leave the line partly filled; CTextRecord::Read then discards it.
HRESULT CTextLine::Read(HANDLE file) {
    m_Text.Release();
    m_Ruby.Clear();
    DWORD chunkLength = 0;
    HRESULT hr = ReadChunkHeader(file, &chunkLength);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : chunk");
    WORD crc = Crc16Init();
    BYTE head[8];
    if (!ReadFileCrc(file, head, sizeof head, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(head, kLineTag, sizeof kLineTag) != 0)
        return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : not a line");
    const BYTE* p = head + 4;
    const DWORD voices = Get<DWORD>(p);
    // Checked before the CRC can be, since the count sizes the read into ids.
    if (voices > TEXT_LINE_VOICES)
        return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : %u voices", voices);
    DWORD ids[TEXT_LINE_VOICES] = {};
    BYTE tail[kLineTailBytes + 2];
    if (!ReadFileCrc(file, ids, voices * sizeof(DWORD), &crc) || !ReadFileCrc(file, tail, sizeof tail, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    // The tail buffer includes the two stored CRC bytes, so an intact head brings the running CRC
    // to zero. The text length is used only after this test.
    if (crc != 0) return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : CRC");
    p = tail;
    const INT reserved = Get<INT>(p);
    const WORD kind = Get<WORD>(p);
    const WORD messageNumber = Get<WORD>(p);
    const DWORD fontId = Get<DWORD>(p);
    const DWORD length = Get<DWORD>(p);
    // Every line a history can hold (up to 1024 bytes) reads back.
    if (length > TEXT_LINE_MAX_BYTES)
        return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : %u bytes", length);
    char text[TEXT_LINE_MAX_BYTES + 2] = {};
    crc = Crc16Init();
    BYTE stored[2] = {};
    if (!ReadFileCrc(file, text, length, &crc) || !ReadFileCrc(file, stored, sizeof stored, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error : text");
    if (crc != 0) return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : text CRC");
    hr = InrSetText(text, length);
    if (FAILED(hr)) return hr;
    m_VoiceCount = voices;
    std::memcpy(m_Voices, ids, sizeof ids);
    m_Reserved = reserved;
    m_Kind = kind;
    m_MessageNumber = messageNumber;
    m_FontId = fontId;
    hr = m_Ruby.Read(file, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : ruby");
    return S_OK;
}

// Takes effect with the next AddMessage; lines already held are not cut again.
HRESULT CTextRecord::SetMaxLineBytes(DWORD bytes) {
    if (bytes == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_MaxLineBytes = bytes;
    return S_OK;
}

// Raises a value below the minimum to the minimum. When shrinking, the oldest lines go first.
HRESULT CTextRecord::SetCapacity(DWORD lines) {
    if (lines < TEXT_HISTORY_MIN_CAPACITY) lines = TEXT_HISTORY_MIN_CAPACITY;
    while (m_Lines.size() > lines)
        m_Lines.pop_front();
    m_Capacity = lines;
    InrClampUnmarked();
    return S_OK;
}

void CTextRecord::Clear() {
    m_Lines.clear();
    m_MessageCounter = 1;
    m_MarkedMessageCounter = 1;
    m_LastRecordCount = 0;
    m_UnmarkedCount = 0;
    m_MarkedRecordCount = 0;
}

void CTextRecord::InrAppend(std::unique_ptr<CTextLine> line) {
    m_Lines.push_back(std::move(line));
    if (m_Lines.size() >= m_Capacity) m_Lines.pop_front();
}

// Lines dropped at the front may be among those counted as unmarked, so the count is held to the
// lines present. InrAppend does not do this itself; the adding methods do it when they finish.
void CTextRecord::InrClampUnmarked() {
    if (m_UnmarkedCount > m_Lines.size()) m_UnmarkedCount = static_cast<DWORD>(m_Lines.size());
}

// Records are packed: a DWORD length, then that many bytes. With lengths 3 and 5 the second record
// starts at offset 7. No total size is passed, so the caller must supply recordCount complete
// records.
HRESULT CTextRecord::AddMessage(const BYTE* records, DWORD recordCount, DWORD voiceCount, const DWORD* voices,
                                DWORD /*speakerCategory*/, INT textFontId, INT nameFontId, bool nameFlag,
                                const CTextRubyInfoBuffer* ruby, DWORD lineBase, DWORD columnBase) {
    if (!records && recordCount) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const DWORD textFont = textFontId == -1 ? 0 : static_cast<DWORD>(textFontId);
    const DWORD nameFont = nameFontId == -1 ? 0 : static_cast<DWORD>(nameFontId);
    // On overflow the counter goes from 65535 to 1, since separator lines carry the number 0.
    if (++m_MessageCounter == 0) m_MessageCounter = 1;
    const BYTE* record = records;
    bool first = true;
    for (DWORD r = 0; r < recordCount; ++r) {
        DWORD length = 0;
        std::memcpy(&length, record, sizeof length);
        const BYTE* bytes = record + sizeof length;
        record = bytes + length;
        DWORD at = 0;
        // The body runs at least once, so an empty record still yields one empty line.
        do {
            const DWORD piece = PieceLength(bytes + at, length - at, m_MaxLineBytes);
            auto line = std::make_unique<CTextLine>();
            // With nameFlag, record 0 is the name and takes the name font, and the text records
            // count from 0 after it: record 1 looks up ruby with index 0. Only the first piece of
            // the whole message is marked as first; later records are continuations too.
            const HRESULT hr = line->Set(
                reinterpret_cast<const char*>(bytes + at), piece, voiceCount, voices, m_MessageCounter,
                nameFlag && r == 0 ? nameFont : textFont, first ? TEXT_LINE_FIRST : TEXT_LINE_CONTINUATION,
                ruby, lineBase, columnBase, nameFlag ? static_cast<INT>(r) - 1 : static_cast<INT>(r));
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : record %u", r);
            InrAppend(std::move(line));
            first = false;
            at += piece;
        } while (at < length);
    }
    DropLeadingPartialLines();
    m_UnmarkedCount += recordCount;
    InrClampUnmarked();
    m_LastRecordCount = recordCount;
    return S_OK;
}

HRESULT CTextRecord::AddSeparatorLines(DWORD n) {
    DWORD lines = 1;
    // 0 asks for one separator; any other n fills up the last message to n lines by its record
    // count. After 3 records, n = 5 adds 2 lines and n = 2 adds none.
    if (n != 0) lines = n > m_LastRecordCount ? n - m_LastRecordCount : 0;
    for (DWORD i = 0; i < lines; ++i) {
        auto line = std::make_unique<CTextLine>();
        const HRESULT hr = line->Set("", 0, 0, nullptr, 0, 0, TEXT_LINE_SEPARATOR, nullptr, 0, 0, 0);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        InrAppend(std::move(line));
    }
    // Added before the drop, whose clamp then covers the new count. In an empty history the
    // separators themselves are dropped there, so a history does not begin with blank lines.
    m_UnmarkedCount += lines;
    DropLeadingPartialLines();
    return S_OK;
}

// Fixes what Write stores as the message counter and record count; messages added later change the
// live values but not these.
void CTextRecord::MarkPageStart() {
    m_MarkedMessageCounter = m_MessageCounter;
    m_MarkedRecordCount = m_LastRecordCount;
    m_UnmarkedCount = 0;
}

// Removes continuations and separators until a message start is in front, as the capacity may have
// cut off the beginning of the oldest message. If no start is left, the history ends up empty.
bool CTextRecord::DropLeadingPartialLines() {
    while (!m_Lines.empty() && m_Lines.front()->GetKind() != TEXT_LINE_FIRST)
        m_Lines.pop_front();
    InrClampUnmarked();
    return true;
}

HRESULT CTextRecord::Write(HANDLE file) const {
    // With 40 lines and 6 unmarked, the oldest 34 are written. The comparison keeps the unsigned
    // subtraction from wrapping.
    const DWORD count =
        m_Lines.size() > m_UnmarkedCount ? static_cast<DWORD>(m_Lines.size()) - m_UnmarkedCount : 0;
    BYTE head[4 + 2 + 4 + 4];
    BYTE* p = head;
    std::memcpy(p, kRecordTag, sizeof kRecordTag);
    p += sizeof kRecordTag;
    Put(p, m_MarkedMessageCounter);
    Put(p, m_MarkedRecordCount);
    Put(p, count);
    WORD crc = Crc16Init();
    if (!WriteFileCrc(file, head, sizeof head, &crc) || !WriteCrcBytes(file, crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    for (DWORD i = 0; i < count; ++i) {
        const HRESULT hr = m_Lines[i]->Write(file);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : line %u", i);
    }
    return S_OK;
}

// The old history is gone even if reading fails. A bad header leaves it empty; a bad line leaves
// the lines read before it.
HRESULT CTextRecord::Read(HANDLE file) {
    Clear();
    BYTE head[4 + 2 + 4 + 4 + 2];
    WORD crc = Crc16Init();
    if (!ReadFileCrc(file, head, sizeof head, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(head, kRecordTag, sizeof kRecordTag) != 0)
        return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : not a history");
    if (crc != 0) return LogHr(E_TEXT_HISTORY_CORRUPT, SRC_LOC, LOG_ERROR, u"error : CRC");
    const BYTE* p = head + 4;
    m_MessageCounter = Get<WORD>(p);
    m_LastRecordCount = Get<DWORD>(p);
    const DWORD count = Get<DWORD>(p);
    // The count is not trusted for a size: lines are read one by one until it or the file ends.
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<CTextLine> line(new (std::nothrow) CTextLine);
        if (!line) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        const HRESULT hr = line->Read(file);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : line %u", i);
        // This history's capacity applies while loading: with more lines in the file than it can
        // hold, the oldest are dropped.
        InrAppend(std::move(line));
    }
    DropLeadingPartialLines();
    // The loaded state becomes the mark, so a Write straight afterwards leaves out no lines and
    // stores the counters just read.
    m_MarkedMessageCounter = m_MessageCounter;
    m_MarkedRecordCount = m_LastRecordCount;
    m_UnmarkedCount = 0;
    return S_OK;
}

// Makes separate copies of the lines, so the two histories share none. They go through InrAppend,
// and this history's own capacity decides how many of the newest remain.
HRESULT CTextRecord::CopyFrom(const CTextRecord* other) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Clear();
    for (const auto& source : other->m_Lines) {
        auto line = std::make_unique<CTextLine>();
        const HRESULT hr = line->CopyFrom(source.get());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        InrAppend(std::move(line));
    }
    return S_OK;
}

HRESULT AddTextHistory(const BYTE* records, DWORD recordCount, DWORD voiceCount, const DWORD* voices,
                       DWORD speakerCategory, INT textFontId, INT nameFontId, bool nameFlag,
                       const CTextRubyInfoBuffer* ruby, DWORD lineBase, DWORD columnBase) {
    CTextRecord* history = g_CurrentTextHistory;
    if (!history) return LogHr(E_TEXT_HISTORY_NOT_SET, SRC_LOC, LOG_ERROR, u"error");
    // The separator goes in before the message, so it parts the message from the one before; in an
    // empty history it vanishes at once.
    HRESULT hr = history->AddSeparatorLines(0);
    if (SUCCEEDED(hr))
        hr = history->AddMessage(records, recordCount, voiceCount, voices, speakerCategory, textFontId,
                                 nameFontId, nameFlag, ruby, lineBase, columnBase);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

void ClearTextHistory() {
    if (g_CurrentTextHistory) g_CurrentTextHistory->Clear();
}
