#include "Common/TextControl/TextInfoBuffer.h"

#include <cstring>
#include <new>

#include "Common/TextControl/TextStyle.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

// The stored fields of each entry, text length included, text excluded.
class CFieldWriter {
public:
    explicit CFieldWriter(BYTE* out) : m_p(out) {}
    void U16(WORD v) {
        m_p[0] = static_cast<BYTE>(v);
        m_p[1] = static_cast<BYTE>(v >> 8);
        m_p += 2;
    }
    void U32(DWORD v) {
        U16(static_cast<WORD>(v));
        U16(static_cast<WORD>(v >> 16));
    }

private:
    BYTE* m_p;
};

class CFieldReader {
public:
    explicit CFieldReader(const BYTE* in) : m_p(in) {}
    WORD U16() {
        const WORD v = static_cast<WORD>(m_p[0] | m_p[1] << 8);
        m_p += 2;
        return v;
    }
    DWORD U32() {
        const DWORD low = U16();
        return low | static_cast<DWORD>(U16()) << 16;
    }

private:
    const BYTE* m_p;
};

template <typename TEntry>
struct SLayout;

template <>
struct SLayout<STextColorInfo> {
    static constexpr char kMagic[5] = "CDCl";
    static constexpr DWORD kSize = 8;
    static void Pack(const STextColorInfo& e, CFieldWriter& w) {
        w.U16(e.line);
        w.U16(e.character);
        w.U32(static_cast<DWORD>(e.category));
    }
    static void Unpack(CFieldReader& r, STextColorInfo* e) {
        e->line = r.U16();
        e->character = r.U16();
        e->category = static_cast<INT>(r.U32());
    }
};

template <>
struct SLayout<STextFontInfo> {
    static constexpr char kMagic[5] = "FONT";
    static constexpr DWORD kSize = 20;
    static void Pack(const STextFontInfo& e, CFieldWriter& w) {
        w.U32(static_cast<DWORD>(e.fontId));
        w.U16(e.line);
        w.U16(e.character);
        w.U16(e.count);
        w.U16(e.sizeCode);
        w.U32(e.colourCode);
        w.U32(e.subColourCode);
    }
    static void Unpack(CFieldReader& r, STextFontInfo* e) {
        e->fontId = static_cast<INT>(r.U32());
        e->line = r.U16();
        e->character = r.U16();
        e->count = r.U16();
        e->sizeCode = r.U16();
        e->colourCode = r.U32();
        e->subColourCode = r.U32();
    }
};

template <>
struct SLayout<STextHyperlinkInfo> {
    static constexpr char kMagic[5] = "HYLK";
    static constexpr DWORD kSize = 22;
    static void Pack(const STextHyperlinkInfo& e, CFieldWriter& w) {
        w.U32(e.tag);
        w.U16(e.line);
        w.U16(e.character);
        w.U16(e.length);
        w.U32(e.value1);
        w.U32(e.value2);
        w.U32(e.textLength);
    }
    static void Unpack(CFieldReader& r, STextHyperlinkInfo* e) {
        e->tag = r.U32();
        e->line = r.U16();
        e->character = r.U16();
        e->length = r.U16();
        e->value1 = r.U32();
        e->value2 = r.U32();
        e->textLength = r.U32();
    }
};

template <>
struct SLayout<STextIndentInfo> {
    static constexpr char kMagic[5] = "INDT";
    static constexpr DWORD kSize = 4;
    static void Pack(const STextIndentInfo& e, CFieldWriter& w) {
        w.U16(e.line);
        w.U16(e.indent);
    }
    static void Unpack(CFieldReader& r, STextIndentInfo* e) {
        e->line = r.U16();
        e->indent = r.U16();
    }
};

template <>
struct SLayout<STextRubyInfo> {
    static constexpr char kMagic[5] = "RUBY";
    static constexpr DWORD kSize = 16;
    static void Pack(const STextRubyInfo& e, CFieldWriter& w) {
        w.U16(e.line);
        w.U16(e.column);
        w.U16(e.baseCount);
        w.U16(e.flags);
        w.U32(e.owner);
        w.U32(e.baseCount ? e.textLength : 0);
    }
    static void Unpack(CFieldReader& r, STextRubyInfo* e) {
        e->line = r.U16();
        e->column = r.U16();
        e->baseCount = r.U16();
        e->flags = r.U16();
        e->owner = r.U32();
        e->textLength = r.U32();
    }
};

HRESULT LastErrorHr() {
    const HRESULT hr = HResultFromLastError();
    return hr == S_OK ? E_FAIL : hr;
}

bool FilePosition(HANDLE file, LONGLONG* position) {
    LARGE_INTEGER zero{}, at{};
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT)) return false;
    *position = at.QuadPart;
    return true;
}

void StoreByteCount(HANDLE file, LONGLONG start, DWORD* bytes) {
    LONGLONG end = start;
    if (bytes && FilePosition(file, &end)) *bytes = static_cast<DWORD>(end - start);
}

bool WriteCrc(HANDLE file, WORD crc) {
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    return WriteFileCrc(file, stored, sizeof stored, nullptr);
}

// Does the entry need a text, and is the one it has acceptable?
template <typename TEntry>
HRESULT CheckText(const TEntry& entry) {
    if constexpr (TEntry::kHasText) {
        bool needed = entry.textLength != 0;
        if constexpr (std::is_same_v<TEntry, STextRubyInfo>) needed = entry.baseCount != 0;
        if (!needed) return S_OK;
        if (!entry.text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no text");
        if (entry.textLength > TEXT_INFO_TEXT_MAX)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : text of %u bytes", entry.textLength);
    }
    return S_OK;
}

}  // namespace

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::Add(const TEntry* entry) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    TEntry copy = *entry;
    if constexpr (TEntry::kCommits) copy.committed = 0;
    return AddEntry(&copy);
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::AddEntry(const TEntry* entry) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const HRESULT hr = CheckText(*entry);
    if (FAILED(hr)) return hr;
    try {
        SStored stored{*entry, {}};
        if constexpr (TEntry::kHasText) {
            bool kept = entry->textLength != 0;
            if constexpr (std::is_same_v<TEntry, STextRubyInfo>) kept = entry->baseCount != 0;
            if (kept) {
                stored.text.assign(entry->text, entry->textLength);
            } else {
                stored.entry.textLength = 0;
            }
            stored.entry.text = nullptr;
        }
        m_Entries.push_back(std::move(stored));
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

template <typename TEntry>
TEntry CTextInfoBuffer<TEntry>::GetEntry(size_t n) const {
    TEntry entry = m_Entries[n].entry;
    if constexpr (TEntry::kHasText) entry.text = m_Entries[n].text.data();
    return entry;
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::CopyFrom(const CTextInfoBuffer* other) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Clear();
    for (size_t i = 0; i < other->GetCount(); ++i) {
        const TEntry entry = other->GetEntry(i);
        const HRESULT hr = AddEntry(&entry);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::Write(HANDLE file, DWORD* bytes) const {
    using L = SLayout<TEntry>;
    LONGLONG start = 0;
    FilePosition(file, &start);
    DWORD count = 0;
    for (const SStored& stored : m_Entries) {
        if constexpr (TEntry::kCommits) {
            if (!stored.entry.committed) continue;
        }
        ++count;
    }
    WORD crc = Crc16Init();
    if (!WriteFileCrc(file, L::kMagic, 4, &crc) || !WriteFileCrc(file, &count, sizeof count, &crc) ||
        !WriteCrc(file, crc)) {
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    }
    for (const SStored& stored : m_Entries) {
        if constexpr (TEntry::kCommits) {
            if (!stored.entry.committed) continue;
        }
        BYTE fields[L::kSize];
        CFieldWriter writer(fields);
        L::Pack(stored.entry, writer);
        crc = Crc16Init();
        if (!WriteFileCrc(file, fields, L::kSize, &crc) ||
            (!stored.text.empty() &&
             !WriteFileCrc(file, stored.text.data(), static_cast<DWORD>(stored.text.size()), &crc)) ||
            !WriteCrc(file, crc)) {
            return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
        }
    }
    StoreByteCount(file, start, bytes);
    return S_OK;
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::Read(HANDLE file, DWORD* bytes) {
    using L = SLayout<TEntry>;
    Clear();
    LONGLONG start = 0;
    FilePosition(file, &start);
    WORD crc = Crc16Init();
    char magic[4] = {};
    DWORD count = 0;
    BYTE stored[2] = {};
    if (!ReadFileCrc(file, magic, sizeof magic, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(magic, L::kMagic, 4) != 0)
        return LogHr(E_TEXT_INFO_CORRUPT, SRC_LOC, LOG_ERROR, u"error : not this block");
    if (!ReadFileCrc(file, &count, sizeof count, &crc) || !ReadFileCrc(file, stored, sizeof stored, &crc))
        return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
    if (crc != 0) return LogHr(E_TEXT_INFO_CORRUPT, SRC_LOC, LOG_ERROR, u"error : header CRC");
    std::string text;
    for (DWORD n = 0; n < count; ++n) {
        BYTE fields[L::kSize];
        crc = Crc16Init();
        if (!ReadFileCrc(file, fields, L::kSize, &crc))
            return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
        TEntry entry{};
        CFieldReader reader(fields);
        L::Unpack(reader, &entry);
        if constexpr (TEntry::kHasText) {
            if (entry.textLength > TEXT_INFO_TEXT_MAX) {
                return LogHr(E_TEXT_INFO_CORRUPT, SRC_LOC, LOG_ERROR, u"error : text of %u bytes",
                             entry.textLength);
            }
            text.assign(entry.textLength, '\0');
            if (entry.textLength != 0 && !ReadFileCrc(file, text.data(), entry.textLength, &crc))
                return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
            entry.text = text.data();
        }
        if (!ReadFileCrc(file, stored, sizeof stored, &crc))
            return LogHr(LastErrorHr(), SRC_LOC, LOG_ERROR, u"error");
        if (crc != 0) return LogHr(E_TEXT_INFO_CORRUPT, SRC_LOC, LOG_ERROR, u"error : entry %u CRC", n);
        if constexpr (TEntry::kCommits) entry.committed = 1;
        const HRESULT hr = AddEntry(&entry);
        if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : E_TEXT_INFO_CORRUPT;
    }
    StoreByteCount(file, start, bytes);
    return S_OK;
}

template class CTextInfoBuffer<STextColorInfo>;
template class CTextInfoBuffer<STextFontInfo>;
template class CTextInfoBuffer<STextHyperlinkInfo>;
template class CTextInfoBuffer<STextIndentInfo>;
template class CTextInfoBuffer<STextRubyInfo>;

HRESULT CTextCharDefColorInfoBuffer::Apply(CTextField* field, DWORD line, DWORD character) const {
    if (!field) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (const SStored& stored : m_Entries) {
        const STextColorInfo& e = stored.entry;
        if (!AtOrAfter(e.line, e.character, line, character)) continue;
        const STextColourEntry colour{e.line, e.character, static_cast<DWORD>(e.category)};
        const HRESULT hr = field->SetCharColour(&colour);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CTextFontInfoBuffer::Apply(CTextField* field, DWORD line, DWORD character, DWORD, DWORD, bool,
                                   BYTE quality, int firstSize, int secondSize, DWORD firstColour,
                                   DWORD secondColour, DWORD firstSubColour, DWORD secondSubColour) const {
    if (!field) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (const SStored& stored : m_Entries) {
        const STextFontInfo& e = stored.entry;
        if (!AtOrAfter(e.line, e.character, line, character)) continue;
        STextAttrChange change{};
        change.paragraph = e.line;
        change.index = e.character;
        change.count = e.count;
        if (e.fontId != -1) {
            change.mask |= TEXT_ATTR_FONT;
            change.fontId = static_cast<DWORD>(e.fontId);
        }
        int size = 0;
        if (!ResolveFontSizeCode(&size, firstSize, secondSize, static_cast<SHORT>(e.sizeCode)))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : size code 0x%04x", e.sizeCode);
        if (size != 0) {
            change.mask |= TEXT_ATTR_SIZE | TEXT_ATTR_QUALITY;
            change.size = static_cast<WORD>(size);
            change.charStyle.fixedCellHeight = static_cast<SHORT>(size);
            change.charStyle.quality = quality;
        }
        DWORD colour = 0;
        if (!ResolveColourCode(&colour, firstColour, secondColour, e.colourCode))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : colour code 0x%08x", e.colourCode);
        if (colour != TEXT_COLOUR_UNRESOLVED) {
            change.mask |= TEXT_ATTR_COLOUR;
            change.charStyle.colour = colour;
        }
        if (!ResolveColourCode(&colour, firstSubColour, secondSubColour, e.subColourCode))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : colour code 0x%08x", e.subColourCode);
        if (colour != TEXT_COLOUR_UNRESOLVED) {
            change.mask |= TEXT_ATTR_SHADOW_COLOUR;
            change.charStyle.shadowColour = colour;
        }
        if (FAILED(field->ChangeCharAttributes(&change))) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT ApplyLink(CTextField*, const STextHyperlinkInfo*) {
    return S_OK;
}

HRESULT CTextHyperlinkInfoBuffer::Apply(CTextField* field, DWORD line, DWORD character) const {
    if (!field) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const STextHyperlinkInfo e = GetEntry(i);
        if (!AtOrAfter(e.line, e.character, line, character)) continue;
        const HRESULT hr = ApplyLink(field, &e);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CTextIndentInfoBuffer::Apply(CTextField* field, DWORD line, DWORD character) const {
    if (!field) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (const SStored& stored : m_Entries) {
        const STextIndentInfo& e = stored.entry;
        // An indent entry has no character of its own: its value stands in for one.
        if (!AtOrAfter(e.line, e.indent, line, character)) continue;
        const STextIndentEntry indent{e.line, e.indent};
        const HRESULT hr = field->SetIndent(&indent);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CTextRubyInfoBuffer::Apply(CTextField* field, DWORD line, DWORD column, DWORD fontId, WORD size,
                                   WORD weight, const STextCharStyle* charStyle) const {
    if (!field || !charStyle) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    constexpr int kWideMax = 1029;
    for (const SStored& stored : m_Entries) {
        const STextRubyInfo& e = stored.entry;
        if (e.baseCount == 0 || !AtOrAfter(e.line, e.column, line, column)) continue;
        if (stored.text.size() > TEXT_INFO_TEXT_MAX - 1)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : ruby of %u bytes", DWORD(stored.text.size()));
        WCHAR text[kWideMax + 1] = {};
        const int n = stored.text.empty()
                          ? 0
                          : MultiByteToWideChar(932, 0, stored.text.data(),
                                                static_cast<int>(stored.text.size()), text, kWideMax);
        text[n > 0 ? n : 0] = 0;
        const STextRubyRequest request{
            e.line, e.column, e.baseCount, DWORD(e.flags) | TEXT_RUBY_BASE_STYLE, text, fontId,
            size,   weight,   *charStyle};
        const HRESULT hr = field->AddRuby(&request);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void CTextRubyInfoBuffer::RemoveByOwner(DWORD owner) {
    if (owner == 0) return;
    std::erase_if(m_Entries,
                  [owner](const SStored& s) { return s.entry.owner == owner && s.entry.baseCount != 0; });
}

void CTextRubyInfoBuffer::ShiftPositions(INT lineDelta, INT columnDelta) {
    for (SStored& stored : m_Entries) {
        STextRubyInfo& e = stored.entry;
        if (e.baseCount == 0) continue;
        if (e.line == 0) e.column = static_cast<WORD>(e.column + columnDelta);
        e.line = static_cast<WORD>(e.line + lineDelta);
    }
}

HRESULT CTextRubyInfoBuffer::MergeShifted(const CTextRubyInfoBuffer* source, INT lineDelta, INT columnDelta) {
    if (!source || source == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (const SStored& stored : source->m_Entries) {
        if (stored.entry.baseCount != 0) continue;
        if (stored.entry.owner == 0) {
            Clear();
            break;
        }
        RemoveByOwner(stored.entry.owner);
    }
    for (size_t i = 0; i < source->GetCount(); ++i) {
        STextRubyInfo e = source->GetEntry(i);
        if (e.line == 0) e.column = static_cast<WORD>(e.column + columnDelta);
        e.line = static_cast<WORD>(e.line + lineDelta);
        const HRESULT hr = Add(&e);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}
