/*
 * Keeps lists of text annotations (colours, fonts, links, indents and ruby), stores them as blocks
 * with CRCs and applies them to a text field. Entries come in through Add, CopyFrom or Read, which
 * all end in AddEntry; it checks the text and copies it into a string the buffer owns. Write and
 * Read share the SLayout and Sync helpers, so one list of fields fixes the file format in both
 * directions. The Apply methods filter the entries by a starting position, hand the rest to the
 * field and stop at the first failure.
 */
#include "Common/TextControl/TextInfoBuffer.h"

#include <cstring>
#include <new>

#include "Common/SaveRecord/SaveSync.h"
#include "Common/TextControl/TextStyle.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"

namespace {

// Per entry type: its block's tag, its name in log lines and its stored fields in file order,
// the text length included; the text itself follows the fields.
template <typename TEntry>
struct SLayout;

template <>
struct SLayout<STextColorInfo> {
    static constexpr char kMagic[5] = "CDCl";
    static constexpr const WCHAR* kRecord = u"text colour block CDCl";
    // The order and types of these values are the file format: a change here alters what Write
    // produces and what Read expects at once.
    static void Sync(CSaveSync& s, STextColorInfo& e) {
        s.Value(e.line, u"line").Value(e.character, u"character").Value(e.category, u"category");
    }
};

template <>
struct SLayout<STextFontInfo> {
    static constexpr char kMagic[5] = "FONT";
    static constexpr const WCHAR* kRecord = u"text font block FONT";
    static void Sync(CSaveSync& s, STextFontInfo& e) {
        s.Value(e.fontId, u"font").Value(e.line, u"line").Value(e.character, u"character");
        s.Value(e.count, u"count").Value(e.sizeCode, u"size code");
        s.Value(e.colourCode, u"colour code").Value(e.subColourCode, u"sub colour code");
    }
};

template <>
struct SLayout<STextHyperlinkInfo> {
    static constexpr char kMagic[5] = "HYLK";
    static constexpr const WCHAR* kRecord = u"text link block HYLK";
    static void Sync(CSaveSync& s, STextHyperlinkInfo& e) {
        s.Value(e.tag, u"tag").Value(e.line, u"line").Value(e.character, u"character");
        s.Value(e.length, u"length").Value(e.value1, u"value 1").Value(e.value2, u"value 2");
        s.Count(e.textLength, TEXT_INFO_TEXT_MAX, u"text length");
    }
};

template <>
struct SLayout<STextIndentInfo> {
    static constexpr char kMagic[5] = "INDT";
    static constexpr const WCHAR* kRecord = u"text indent block INDT";
    static void Sync(CSaveSync& s, STextIndentInfo& e) { s.Value(e.line, u"line").Value(e.indent, u"indent"); }
};

template <>
struct SLayout<STextRubyInfo> {
    static constexpr char kMagic[5] = "RUBY";
    static constexpr const WCHAR* kRecord = u"text ruby block RUBY";
    // An owner mark (base count 0) is kept without its text, so its stored length is 0.
    static void Sync(CSaveSync& s, STextRubyInfo& e) {
        s.Value(e.line, u"line").Value(e.column, u"column").Value(e.baseCount, u"base count");
        s.Value(e.flags, u"flags").Value(e.owner, u"owner");
        s.Count(e.textLength, TEXT_INFO_TEXT_MAX, u"text length");
    }
};

// Magic, entry count, CRC of both. The count only drives the loop of entries, each read whole
// before the next, so a count larger than the file ends at the file's end.
template <typename TEntry>
HRESULT SyncHead(CSaveSync& s, DWORD& count) {
    s.StartCrc().Tag(MakeSaveTag(SLayout<TEntry>::kMagic), u"magic");
    s.Count(count, 0xFFFFFFFF, u"entry count").Crc(u"header CRC");
    return s.Result();
}

// An entry's fields, its text (the buffer keeps it apart from the entry) and their CRC.
template <typename TEntry>
HRESULT SyncEntry(CSaveSync& s, DWORD n, TEntry& entry, std::string& text) {
    s.SetEntry(n);
    SLayout<TEntry>::Sync(s.StartCrc(), entry);
    if constexpr (TEntry::kHasText) s.Text(text, entry.textLength, u"text");
    s.Crc(u"entry CRC");
    return s.Result();
}

// Does the entry need a text, and is the one it has acceptable?
template <typename TEntry>
HRESULT CheckText(const TEntry& entry) {
    if constexpr (TEntry::kHasText) {
        // A link needs a text only when its length is not 0. Ruby with bases needs a pointer even
        // for a length of 0, while an owner mark passes without a look at its text or length.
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
    // Entries added here start uncommitted, and Write leaves them out while the mark is 0.
    // AddEntry keeps the mark as given, which Read and CopyFrom rely on.
    if constexpr (TEntry::kCommits) copy.committed = 0;
    return AddEntry(&copy);
}

// The text is copied by its length, so it needs no terminating zero.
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
            // The caller's pointer is not kept; GetEntry fills in one to the buffer's own string.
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
    // Here n must be below GetCount(). The text pointer in the result leads into the buffer's
    // string, so use it before the list changes.
    TEntry entry = m_Entries[n].entry;
    if constexpr (TEntry::kHasText) entry.text = m_Entries[n].text.data();
    return entry;
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::CopyFrom(const CTextInfoBuffer* other) {
    // Copying from itself is refused because Clear would empty the source first. A failure
    // part-way leaves the entries copied so far.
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
    const auto written = [](const SStored& stored) {
        if constexpr (TEntry::kCommits) return stored.entry.committed != 0;
        return true;
    };
    // The count precedes the entries in the file, so it takes a pass of its own, and both loops
    // must apply the same test. Of three entries with one uncommitted, the header says 2 and the
    // entries are numbered 0 and 1.
    DWORD count = 0;
    for (const SStored& stored : m_Entries)
        count += written(stored) ? 1 : 0;
    CSaveSync s(file, SAVE_SYNC_WRITE, SLayout<TEntry>::kRecord);
    HRESULT hr = SyncHead<TEntry>(s, count);
    DWORD n = 0;
    for (const SStored& stored : m_Entries) {
        if (FAILED(hr)) return hr;
        if (!written(stored)) continue;
        // Working copies, because the Sync helpers take references that a read fills in, while
        // Write is const.
        TEntry entry = stored.entry;
        std::string text = stored.text;
        hr = SyncEntry(s, n++, entry, text);
    }
    if (FAILED(hr)) return hr;
    if (bytes) *bytes = s.GetSize();
    return S_OK;
}

template <typename TEntry>
HRESULT CTextInfoBuffer<TEntry>::Read(HANDLE file, DWORD* bytes) {
    // The old entries are gone even if the read then fails, and those read before a failure stay
    // in the list; *bytes is set on success alone.
    Clear();
    CSaveSync s(file, SAVE_SYNC_READ, SLayout<TEntry>::kRecord);
    DWORD count = 0;
    HRESULT hr = SyncHead<TEntry>(s, count);
    if (FAILED(hr)) return hr;
    for (DWORD n = 0; n < count; ++n) {
        TEntry entry{};
        std::string text;
        hr = SyncEntry(s, n, entry, text);
        if (FAILED(hr)) return hr;
        if constexpr (TEntry::kHasText) entry.text = text.data();
        // Write stores only committed entries, so what comes from a file counts as committed.
        if constexpr (TEntry::kCommits) entry.committed = 1;
        hr = AddEntry(&entry);
        // An entry that CheckText refuses here came from the file and is reported as corrupt data;
        // lack of memory keeps its own code.
        if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : E_TEXT_INFO_CORRUPT;
    }
    if (bytes) *bytes = s.GetSize();
    return S_OK;
}

// The template's members are defined in this source file, so other sources link against these
// instantiations. A new entry type needs a line here and an SLayout specialisation.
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

// Builds one change per entry; the mask names the attributes to change, and fields without a bit
// stay at the zero of change{}.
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
        // A font of -1 means no font change; likewise a resolved size of 0 or
        // TEXT_COLOUR_UNRESOLVED leaves its mask bits clear.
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
        // Goes through GetEntry because the text pointer in the stored entry itself is null.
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
        // The value is a number of characters: BreakLines puts the hanging indent where that many
        // characters of the paragraph end.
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
        // One byte tighter than the limit in CheckText.
        if (stored.text.size() > TEXT_INFO_TEXT_MAX - 1)
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : ruby of %u bytes", DWORD(stored.text.size()));
        WCHAR text[kWideMax + 1] = {};
        // Code page 932 is Shift-JIS. The call is left out for an empty text because it fails on a
        // length of 0. Given an explicit length it adds no terminator, so the next statement does;
        // the array has one place more than kWideMax for it.
        const int n = stored.text.empty()
                          ? 0
                          : MultiByteToWideChar(932, 0, stored.text.data(),
                                                static_cast<int>(stored.text.size()), text, kWideMax);
        // A failed conversion returns 0 and gives an empty ruby text, not an error.
        text[n > 0 ? n : 0] = 0;
        // The added flag makes LayoutRubyGroups give each ruby character the style of its nearest
        // base. The text can be a local array because AddRuby does not keep the pointer.
        const STextRubyRequest request{
            e.line, e.column, e.baseCount, DWORD(e.flags) | TEXT_RUBY_BASE_STYLE, text, fontId,
            size,   weight,   *charStyle};
        const HRESULT hr = field->AddRuby(&request);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Owner 0 removes nothing, and owner marks stay even when they carry the given owner.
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

// The owner marks in source first clear out the entries they replace; then all of source is
// appended at shifted positions, marks included. The other order would delete entries just added.
// A merge with itself is refused because the list would change while being read.
HRESULT CTextRubyInfoBuffer::MergeShifted(const CTextRubyInfoBuffer* source, INT lineDelta, INT columnDelta) {
    if (!source || source == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (const SStored& stored : source->m_Entries) {
        if (stored.entry.baseCount != 0) continue;
        // A mark with owner 0 replaces the whole list, which makes the marks after it irrelevant.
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
        // The text in e still belongs to source, and Add makes this buffer's own copy. Entries
        // added before a failure remain.
        const HRESULT hr = Add(&e);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}
