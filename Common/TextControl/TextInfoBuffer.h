// Attribute buffers of a message: lists of entries keyed by a position (line, character) in the
// message, kept apart from its text. The line is the record index, which is the paragraph of the
// text field that shows the message; the character is a display character of that record. Filling
// a field applies every entry at or after the position where the new text starts, so attributes
// survive when a message is continued or shown again. Entries keep the order they were added in.
//
// Entries of the committing buffers are added uncommitted; CommitAll commits them, Write stores only
// committed ones and Read gives back committed entries. Font entries are always stored.
//
// Block at the file's position, little-endian, CRC-16 high byte first: magic, u32 count, CRC of
// both; per entry its fields and a CRC of that entry alone. Texts of links and ruby hold at most
// 1024 bytes. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Common/TextControl/TextField.h"

constexpr DWORD TEXT_INFO_TEXT_MAX = 1024;
constexpr HRESULT E_TEXT_INFO_CORRUPT = MakeHr(0x8007049C);

// The speaker colour category that the text takes from the position.
struct STextColorInfo {
    static constexpr bool kCommits = true;
    static constexpr bool kHasText = false;
    WORD line;
    WORD character;
    INT category;
    BYTE committed;
};

// A font, size and colour change over `count` characters: font -1 keeps the font; the size and
// colour codes are those of ResolveFontSizeCode and ResolveColourCode (TextStyle.h).
struct STextFontInfo {
    static constexpr bool kCommits = false;
    static constexpr bool kHasText = false;
    INT fontId;
    WORD line;
    WORD character;
    WORD count;
    WORD sizeCode;
    DWORD colourCode;
    DWORD subColourCode;
};

struct STextHyperlinkInfo {
    static constexpr bool kCommits = true;
    static constexpr bool kHasText = true;
    DWORD tag;
    WORD line;
    WORD character;
    WORD length;
    DWORD value1;
    DWORD value2;
    DWORD textLength;
    const char* text;  // owned by the buffer once added
    BYTE committed;
};

// The paragraph's hanging indent in characters.
struct STextIndentInfo {
    static constexpr bool kCommits = true;
    static constexpr bool kHasText = false;
    WORD line;
    WORD indent;
    BYTE committed;
};

// Ruby over `baseCount` characters from (line, column). An entry with base count 0 has no text: it
// marks its owner (see MergeShifted).
struct STextRubyInfo {
    static constexpr bool kCommits = true;
    static constexpr bool kHasText = true;
    DWORD owner;  // who added it; 0 none
    WORD line;
    WORD column;
    WORD baseCount;
    WORD flags;  // ruby flags of CTextField::AddRuby
    DWORD textLength;
    const char* text;  // cp932
    BYTE committed;
};

template <typename TEntry>
class CTextInfoBuffer {
public:
    CTextInfoBuffer() = default;
    virtual ~CTextInfoBuffer() = default;
    CTextInfoBuffer(const CTextInfoBuffer&) = delete;
    CTextInfoBuffer& operator=(const CTextInfoBuffer&) = delete;

    void Clear() { m_Entries.clear(); }
    // A copy, uncommitted. E_INVALIDARG for null; texts as AddEntry.
    HRESULT Add(const TEntry* entry);
    // A copy keeping its committed flag. A text of more than 1024 bytes is E_FAIL; a missing text
    // that the entry needs is E_INVALIDARG; E_OUTOFMEMORY.
    HRESULT AddEntry(const TEntry* entry);
    // Clear, then every entry of the other in order. E_INVALIDARG for itself or null.
    HRESULT CopyFrom(const CTextInfoBuffer* other);
    HRESULT CommitAll() requires TEntry::kCommits {
        for (SStored& stored : m_Entries)
            stored.entry.committed = 1;
        return S_OK;
    }
    // The byte count is what the block took in the file. A failed write or read answers the Win32
    // error as an HRESULT (a short read: end of file); a wrong magic, CRC or text length is
    // E_TEXT_INFO_CORRUPT, and the entries read before it stay.
    HRESULT Write(HANDLE file, DWORD* bytes) const;
    HRESULT Read(HANDLE file, DWORD* bytes);

    size_t GetCount() const { return m_Entries.size(); }
    // Entry n with its text pointing into the buffer.
    TEntry GetEntry(size_t n) const;

protected:
    struct SStored {
        TEntry entry;
        std::string text;
    };
    // Whether the entry lies at or after (line, character), by the given column of the entry.
    static bool AtOrAfter(DWORD entryLine, DWORD entryColumn, DWORD line, DWORD character) {
        return entryLine > line || (entryLine == line && entryColumn >= character);
    }
    std::vector<SStored> m_Entries;
};

class CTextCharDefColorInfoBuffer : public CTextInfoBuffer<STextColorInfo> {
public:
    // CTextField::SetCharColour with the category as the colour id. E_INVALIDARG for null.
    HRESULT Apply(CTextField* field, DWORD line, DWORD character) const;
};

class CTextFontInfoBuffer : public CTextInfoBuffer<STextFontInfo> {
public:
    // The first values stand for the message's character style, the second for its field style.
    // A refused size or colour code, or a refused change, is E_FAIL and stops the walk.
    HRESULT Apply(CTextField* field, DWORD line, DWORD character, DWORD firstFontId, DWORD secondFontId,
                  bool vertical, BYTE quality, int firstSize, int secondSize, DWORD firstColour,
                  DWORD secondColour, DWORD firstSubColour, DWORD secondSubColour) const;
};

class CTextHyperlinkInfoBuffer : public CTextInfoBuffer<STextHyperlinkInfo> {
public:
    // Links are kept and saved; no control shows them yet, so applying hands each entry to
    // ApplyLink, which takes nothing.
    HRESULT Apply(CTextField* field, DWORD line, DWORD character) const;
};

class CTextIndentInfoBuffer : public CTextInfoBuffer<STextIndentInfo> {
public:
    HRESULT Apply(CTextField* field, DWORD line, DWORD character) const;
};

class CTextRubyInfoBuffer : public CTextInfoBuffer<STextRubyInfo> {
public:
    // CTextField::AddRuby for every entry with base characters at or after (line, column), each ruby
    // character taking its base's style. A text of more than 1023 bytes is E_FAIL and stops the walk.
    HRESULT Apply(CTextField* field, DWORD line, DWORD column, DWORD fontId, WORD size, WORD weight,
                  const STextCharStyle* charStyle) const;
    // Removes the owner's entries with base characters; owner 0 does nothing.
    void RemoveByOwner(DWORD owner);
    // Entries with base characters on line 0 move by the column delta, then all of them by the line
    // delta.
    void ShiftPositions(INT lineDelta, INT columnDelta);
    // Owner marks of the source first clear their owner's entries here (owner 0: all entries); then
    // every source entry is added, uncommitted, shifted as ShiftPositions shifts.
    HRESULT MergeShifted(const CTextRubyInfoBuffer* source, INT lineDelta, INT columnDelta);
};

// Where a hyperlink entry would be handed to the field's link ranges; takes nothing yet.
HRESULT ApplyLink(CTextField* field, const STextHyperlinkInfo* link);
