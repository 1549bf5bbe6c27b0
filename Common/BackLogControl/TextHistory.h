// The text history: the lines of text that the message window has shown, numbered by message
// and cut to a byte limit, kept so that the back log can list them again and replay their voices.
// Each game's save data owns one and installs it as the current history, on which the adventure
// part adds messages and the back log reads. Main thread only.
//
// Stored form at the file's position, little-endian, CRC-16 high byte first:
//   "TREC", u16 marked message counter, u32 marked record count, u32 line count n, CRC-16 of
//   those 14 bytes; then n lines, oldest first, each in a data chunk: "TLIN", u32 voice count v
//   (at most 16), v u32 voice ids, i32 reserved, u16 kind, u16 message number, u32 font id, u32
//   text length L (at most 1024), CRC-16 from the tag on; L text bytes and their own CRC-16; the
//   line's ruby block.
// Lines added since the last mark (the message the player has not advanced past) are not stored,
// and the counters stored are those of the mark.
#pragma once

#include <deque>
#include <memory>

#include "Common/ScenarioControl/QavString.h"
#include "Common/TextControl/TextInfoBuffer.h"

constexpr DWORD TEXT_LINE_VOICES = 16;
constexpr DWORD TEXT_LINE_MAX_BYTES = 1024;
constexpr WORD TEXT_LINE_CONTINUATION = 0;
constexpr WORD TEXT_LINE_FIRST = 1;
constexpr WORD TEXT_LINE_SEPARATOR = 2;
constexpr DWORD TEXT_HISTORY_MIN_CAPACITY = 4;
// What the game's save data sets.
constexpr DWORD TEXT_HISTORY_CAPACITY = 500;
constexpr DWORD TEXT_HISTORY_LINE_BYTES = 72;
constexpr HRESULT E_TEXT_HISTORY_CORRUPT = MakeHr(0x8007049C);
constexpr HRESULT E_TEXT_HISTORY_NOT_SET = MakeHr(0x80040203);

class CTextLine {
public:
    CTextLine() = default;
    virtual ~CTextLine() = default;
    CTextLine(const CTextLine&) = delete;
    CTextLine& operator=(const CTextLine&) = delete;

    // Fills the line from `length` cp932 bytes (taken up to a NUL). More than 16 voices count as
    // 16. E_INVALIDARG for more than 1024 bytes. With a ruby source, its entries on the record
    // (line - lineBase == recordIndex) come over on line 0, those on the base line with the
    // column base taken off their column; the first refused entry's error is answered.
    HRESULT Set(const char* bytes, DWORD length, DWORD voiceCount, const DWORD* voices, WORD messageNumber,
                DWORD fontId, WORD kind, const CTextRubyInfoBuffer* ruby, DWORD lineBase, DWORD columnBase,
                INT recordIndex);
    // Text, ruby, voices, kind, message number and font id; not the reserved value. E_INVALIDARG
    // for null or itself.
    HRESULT CopyFrom(const CTextLine* other);
    // The "TLIN" chunk. Read: the chunk header's length is not used to skip; E_TEXT_HISTORY_CORRUPT
    // for a wrong tag, more than 16 voices, more than 1024 text bytes or a CRC.
    HRESULT Write(HANDLE file) const;
    HRESULT Read(HANDLE file);

    DWORD GetVoiceCount() const { return m_VoiceCount; }
    const DWORD* GetVoices() const { return m_Voices; }
    WORD GetKind() const { return m_Kind; }
    WORD GetMessageNumber() const { return m_MessageNumber; }
    DWORD GetFontId() const { return m_FontId; }
    INT GetReserved() const { return m_Reserved; }
    const char* GetText() const { return m_Text.GetData() ? m_Text.GetData() : ""; }
    INT GetTextLength() const { return m_Text.GetLength(); }
    const CTextRubyInfoBuffer& GetRuby() const { return m_Ruby; }

private:
    HRESULT InrSetText(const char* bytes, DWORD length);

    DWORD m_VoiceCount = 0;
    DWORD m_Voices[TEXT_LINE_VOICES] = {};
    INT m_Reserved = -1;
    WORD m_Kind = TEXT_LINE_CONTINUATION;
    WORD m_MessageNumber = 0;
    CQavString m_Text;
    CTextRubyInfoBuffer m_Ruby;
    DWORD m_FontId = 0;
};

class CTextRecord {
public:
    CTextRecord() = default;
    virtual ~CTextRecord() = default;
    CTextRecord(const CTextRecord&) = delete;
    CTextRecord& operator=(const CTextRecord&) = delete;

    // E_INVALIDARG (logged) for 0.
    HRESULT SetMaxLineBytes(DWORD bytes);
    // Below 4 counts as 4; the oldest lines beyond it go.
    HRESULT SetCapacity(DWORD lines);
    // No lines, counters as new; capacity and line limit stay.
    void Clear();
    // The i-th line from the oldest; null past the end.
    const CTextLine* GetLine(size_t i) const { return i < m_Lines.size() ? m_Lines[i].get() : nullptr; }
    size_t GetLineCount() const { return m_Lines.size(); }

    // One message: `recordCount` records ({u32 length, cp932 bytes} end to end) cut into lines of
    // the line limit without splitting a character, all with the next message number (never 0),
    // the voices, and the name font for the name record when the name flag says the first record
    // is the speaker's name. Appending a line at the capacity drops the oldest, so the history
    // holds at most capacity - 1 lines, always starting at a message's first line. A failing
    // line stops the message; the lines before it stay.
    HRESULT AddMessage(const BYTE* records, DWORD recordCount, DWORD voiceCount, const DWORD* voices,
                       DWORD speakerCategory, INT textFontId, INT nameFontId, bool nameFlag,
                       const CTextRubyInfoBuffer* ruby, DWORD lineBase, DWORD columnBase);
    // n blank lines (0: one); a non-zero n adds only what it exceeds the last message's record
    // count by.
    HRESULT AddSeparatorLines(DWORD n);
    // The text shown so far is committed: what Write leaves out starts here.
    void MarkPageStart();
    // Drops lines at the oldest end until a message's first line leads.
    bool DropLeadingPartialLines();
    // "TREC" and its lines. Read clears first, and keeps the lines read before a failure.
    HRESULT Write(HANDLE file) const;
    HRESULT Read(HANDLE file);
    // Clear, then a copy of every line of the other; the counters stay as Clear left them.
    // E_INVALIDARG for null or itself.
    HRESULT CopyFrom(const CTextRecord* other);

    DWORD GetCapacity() const { return m_Capacity; }
    DWORD GetMaxLineBytes() const { return m_MaxLineBytes; }
    WORD GetMessageCounter() const { return m_MessageCounter; }
    DWORD GetLastRecordCount() const { return m_LastRecordCount; }
    DWORD GetUnmarkedCount() const { return m_UnmarkedCount; }
    WORD GetMarkedMessageCounter() const { return m_MarkedMessageCounter; }
    DWORD GetMarkedRecordCount() const { return m_MarkedRecordCount; }

private:
    void InrAppend(std::unique_ptr<CTextLine> line);
    void InrClampUnmarked();

    std::deque<std::unique_ptr<CTextLine>> m_Lines;
    DWORD m_Capacity = TEXT_HISTORY_MIN_CAPACITY;
    DWORD m_MaxLineBytes = 0xFFFFFFFF;
    WORD m_MessageCounter = 1;
    DWORD m_LastRecordCount = 0;
    DWORD m_UnmarkedCount = 0;
    WORD m_MarkedMessageCounter = 1;
    DWORD m_MarkedRecordCount = 0;
};

// The running game's history: the one of its save data's current block, null while no game runs.
extern CTextRecord* g_CurrentTextHistory;

// A separator line, then the message, on the current history: the adventure part's text command
// adds each message when its text goes into the message window. The first failure is logged and
// answered; E_TEXT_HISTORY_NOT_SET without a current history.
HRESULT AddTextHistory(const BYTE* records, DWORD recordCount, DWORD voiceCount, const DWORD* voices,
                       DWORD speakerCategory, INT textFontId, INT nameFontId, bool nameFlag,
                       const CTextRubyInfoBuffer* ruby, DWORD lineBase, DWORD columnBase);
// Empties the current history (a new game, a scene replay).
void ClearTextHistory();
