/*
 * Changes the look of a text field's characters after they exist: fonts and styles over a run,
 * colours by position, and link ranges that become clickable buttons. Setters only store colour
 * entries and link ranges and mark them dirty; UpdateColours and UpdateLinks later run the layout,
 * apply what was stored and clear the flag. For links, characters are first tied to ranges, then
 * each piece on a line gets a record and a button. Button notifications come back through
 * TextFieldLinkItemProc, which finds the record and calls the range's callback. Characters and
 * records point into the stored ranges, so these must be dropped or rebuilt together.
 */
#include <algorithm>
#include <new>

#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/TextControl/FontTable.h"
#include "Common/TextControl/TextField.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

namespace {

// Packs a position so that keys sort by paragraph first, then index: paragraph 2, index 5 gives
// 0x00020005. Both parts are clamped to 0xFFFF, so a long paragraph cannot spill into the
// paragraph bits; positions beyond the clamp share one key.
DWORD PositionKey(DWORD paragraph, DWORD index) {
    return (std::min<DWORD>(paragraph, 0xFFFF) << 16) | std::min<DWORD>(index, 0xFFFF);
}

// Takes the value when it differs, noting the change.
template <typename T>
void Take(T* field, T value, bool* changed) {
    if (*field == value) return;
    *field = value;
    *changed = true;
}

// The one font ChangeCharAttributes keeps while it walks a run.
struct SCachedFont {
    // Owned here. Null means the cache is empty, and the other fields mean nothing then, because
    // Reset leaves them as they were.
    HFONT font = nullptr;
    DWORD fontId = 0;
    WORD size = 0;
    WORD weight = 0;
    TEXTMETRICW metrics{};
    void Reset() {
        if (font) DeleteObject(font);
        font = nullptr;
    }
    // Frees the font on the early error returns of ChangeCharAttributes as well as at its normal
    // end.
    ~SCachedFont() { Reset(); }
};

}  // namespace

bool IsInLinkRange(DWORD position, DWORD start, DWORD length) {
    // The first test keeps the unsigned subtraction from wrapping, and comparing the difference
    // avoids overflow in start + length. Start 10 with length 3 covers 10, 11 and 12; length 0
    // covers nothing.
    return position >= start && position - start < length;
}

// Calls fn with paragraph and index counted from zero. Newlines are not passed on; they only
// advance the paragraph, so "ab\nc" yields (0,0), (0,1) and (1,0).
template <typename F>
void CTextField::InrForEachChar(F fn) {
    DWORD paragraph = 0, index = 0;
    for (const auto& character : m_Chars) {
        if (character->GetCode() == u'\n') {
            ++paragraph;
            index = 0;
            continue;
        }
        fn(*character, paragraph, index);
        ++index;
    }
}

// Applies the attributes picked by the mask to count characters from the given position. Each
// character's values are compared first, so only real differences cause work. A start past the end
// of the text is not an error, and a count that is too large stops at the last character.
HRESULT CTextField::ChangeCharAttributes(const STextAttrChange* change) {
    if (!change) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    size_t i = FindChar(change->paragraph, change->index);
    if (i >= m_Chars.size()) return S_OK;
    const DWORD mask = change->mask;
    const bool vertical = (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0;
    SCachedFont cache;
    bool imagesChanged = false;
    for (DWORD count = change->count; count > 0 && i < m_Chars.size(); ++i) {
        CChar& character = *m_Chars[i];
        // Newlines are skipped without using up count: a count of 3 from the start of "ab\ncd"
        // changes a, b and c.
        if (character.GetCode() == u'\n') continue;
        STextCharStyle style{};
        if (!character.GetStyle(&style)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        DWORD fontId = character.m_FontId;
        WORD size = character.m_Size, weight = character.m_Weight;
        const STextCharStyle& want = change->charStyle;
        bool styleChanged = false, fontChanged = false;
        if (mask & TEXT_ATTR_COLOUR) Take(&style.colour, want.colour, &styleChanged);
        if (mask & TEXT_ATTR_SHADOW_COLOUR) Take(&style.shadowColour, want.shadowColour, &styleChanged);
        if (mask & TEXT_ATTR_EDGE_COLOUR) Take(&style.edgeColour, want.edgeColour, &styleChanged);
        if (mask & TEXT_ATTR_FLAGS) Take(&style.flags, want.flags, &styleChanged);
        if (mask & TEXT_ATTR_SHADOW_OFFSET) {
            Take(&style.shadowX, want.shadowX, &styleChanged);
            Take(&style.shadowY, want.shadowY, &styleChanged);
        }
        if (mask & TEXT_ATTR_EDGE_SIZE) {
            Take(&style.edgeX, want.edgeX, &styleChanged);
            Take(&style.edgeY, want.edgeY, &styleChanged);
        }
        if (mask & TEXT_ATTR_SHADOW_ALPHA) Take(&style.shadowAlpha, want.shadowAlpha, &styleChanged);
        if (mask & TEXT_ATTR_EDGE_ALPHA) Take(&style.edgeAlpha, want.edgeAlpha, &styleChanged);
        if (mask & TEXT_ATTR_FONT) Take(&fontId, change->fontId, &fontChanged);
        if (mask & TEXT_ATTR_SIZE) Take(&size, change->size, &fontChanged);
        if (mask & TEXT_ATTR_WEIGHT) Take(&weight, change->weight, &fontChanged);
        // Quality sits in the style but counts as a font change, since it needs the glyph drawn
        // again. It is not passed to CreateFontById, so it plays no part in the cache test below.
        if (mask & TEXT_ATTR_QUALITY) Take(&style.quality, want.quality, &fontChanged);

        if (fontChanged) {
            if (mask & TEXT_ATTR_SIZE) style.fixedCellHeight = want.fixedCellHeight;
            // Neighbouring characters usually end up with the same font, so it is recreated only
            // when id, size or weight differs from the previous one.
            if (cache.font && (cache.fontId != fontId || cache.size != size || cache.weight != weight))
                cache.Reset();
            if (!cache.font) {
                cache.font = CreateFontById(fontId, size, vertical, weight);
                if (cache.font) {
                    cache.fontId = fontId;
                    cache.size = size;
                    cache.weight = weight;
                    const HRESULT hr = GetFontMetrics(cache.font, &cache.metrics);
                    if (FAILED(hr)) return hr;
                } else {
                    Log(SRC_LOC, LOG_ERROR, u"error : font 0x%08x size %u", fontId, size);
                }
            }
            if (cache.font) {
                if (!character.Rerasterise(cache.font, &cache.metrics, &style))
                    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
                character.m_BaseColour = style.colour;
                imagesChanged = true;
            }
        } else if (styleChanged) {
            bool rebuilt = false;
            if (!character.Restyle(&style, &rebuilt)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
            // Keeps an earlier true, so that one rebuilt image anywhere in the run is enough to
            // mark the buffer once after the loop.
            imagesChanged = imagesChanged || rebuilt;
        }
        character.m_FontId = fontId;
        character.m_Size = size;
        character.m_Weight = weight;
        --count;
    }
    m_DirtyFlags |= TEXT_FIELD_DIRTY_LAYOUT;
    if (imagesChanged) MarkBufferDirty();
    return S_OK;
}

// Stores a point where the colour changes, not the colour of a single character: ApplyCharColours
// carries it on until the next entry. A second entry for the same position replaces the first.
HRESULT CTextField::SetCharColour(const STextColourEntry* entry) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        m_ColourMap[PositionKey(entry->paragraph, entry->index)] = entry->colourId;
    } catch (const std::bad_alloc&) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    MarkDirty(TEXT_FIELD_DIRTY_COLOURS);
    return S_OK;
}

// Walks text and colour map side by side. Both run in ascending key order, so the map iterator
// never has to go back. With entries (0,2)=5 and (1,0)=7 over "abc\nd", a and b get -1, c gets 5
// and d gets 7.
void CTextField::ApplyCharColours() {
    auto entry = m_ColourMap.begin();
    INT id = -1;
    InrForEachChar([&](CChar& character, DWORD paragraph, DWORD index) {
        const DWORD key = PositionKey(paragraph, index);
        // A loop rather than a single test, because several entries may lie before this character,
        // for instance past the end of a shorter paragraph; the last one wins.
        for (; entry != m_ColourMap.end() && entry->first <= key; ++entry)
            id = static_cast<INT>(entry->second);
        character.m_ColourId = id;
        if (!character.Restyle(nullptr, nullptr)) Log(SRC_LOC, LOG_ERROR, u"error");
    });
    // Ruby takes the colour of its base.
    for (const auto& ruby : m_RubyChars) {
        if (!ruby->m_pBase) continue;
        // Must come after the walk above, because it reads the style the base character has by
        // then. Only the colour is replaced; the rest of the ruby's style stays.
        STextCharStyle style = ruby->Style();
        style.colour = ruby->m_pBase->Style().colour;
        if (!ruby->ApplyStyle(&style, nullptr)) Log(SRC_LOC, LOG_ERROR, u"error");
    }
}

// Returns S_FALSE when no colours were pending. Otherwise the colour flag is traded for the image
// flag, even with an empty map.
HRESULT CTextField::UpdateColours() {
    const HRESULT hr = Layout();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_COLOURS)) return S_FALSE;
    if (!m_ColourMap.empty()) ApplyCharColours();
    m_DirtyFlags = (m_DirtyFlags & ~TEXT_FIELD_DIRTY_COLOURS) | TEXT_FIELD_DIRTY_IMAGES;
    MarkBufferDirty();
    return S_OK;
}

// Keeps a copy of the range, but its callback and context are used later, on rebuilds and button
// events, so they must stay usable until the links are cleared.
HRESULT CTextField::AddLinkRange(const STextLinkRange* range) {
    if (!range) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        m_LinkRanges.push_back(*range);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    MarkDirty(TEXT_FIELD_DIRTY_LINKS);
    return S_OK;
}

// Takes things down from the users to the used: buttons refer to records, while records and
// characters point into m_LinkRanges, so the ranges go last.
void CTextField::ClearLinks() {
    if (m_pItem) m_pItem->DeleteChildren();
    for (const auto& character : m_Chars) {
        character->m_pLink = nullptr;
        character->m_LinkRun = 0;
    }
    m_LinkButtons.clear();
    m_LinkRecords.clear();
    m_LinkRanges.clear();
    m_DirtyFlags |= TEXT_FIELD_DIRTY_LINKS;
}

// Turns both positions into one running count, so a range may cross paragraphs. With paragraphs of
// 5 and 4 characters, (1,2) is 7; a range at (0,4) of length 3 covers 4 to 6, ending at (1,1).
const STextLinkRange* CTextField::FindLinkRange(DWORD paragraph, DWORD index) const {
    // Ranges count characters over paragraphs, without the newlines.
    const auto position = [this](DWORD p, DWORD i) {
        DWORD before = 0;
        for (DWORD k = 0; k < p && k < m_Paragraphs.size(); ++k)
            before += m_Paragraphs[k].count;
        return before + i;
    };
    const DWORD at = position(paragraph, index);
    // Searched from the back, so where ranges overlap the one added last wins.
    for (auto range = m_LinkRanges.rbegin(); range != m_LinkRanges.rend(); ++range) {
        if (IsInLinkRange(at, position(range->paragraph, range->index), range->length)) return &*range;
    }
    return nullptr;
}

// Sets each character's range and counts the stretches that share one. Newlines do not interrupt a
// stretch, so a link running into the next paragraph counts once.
DWORD CTextField::AssignLinks() {
    DWORD runs = 0;
    const STextLinkRange* previous = nullptr;
    InrForEachChar([&](CChar& character, DWORD paragraph, DWORD index) {
        character.m_pLink = FindLinkRange(paragraph, index);
        if (character.m_pLink && character.m_pLink != previous) ++runs;
        previous = character.m_pLink;
    });
    return runs;
}

HRESULT CTextField::AddLinkRecord(const STextLinkRange* range, size_t firstChar) {
    try {
        m_LinkRecords.push_back(SLinkRecord{range, firstChar, this});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CTextField::CreateLinkItem(DWORD id, const RECT& rect, SLinkRecord* record) {
    const bool vertical = (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0;
    GsUIF::SUIFItemDesc desc{};
    desc.id = static_cast<WORD>(id);
    desc.x = rect.left;
    desc.y = rect.top;
    desc.width = rect.right - rect.left;
    desc.height = rect.bottom - rect.top;
    desc.linkUp = GsUIF::UIF_LINK_PREVIOUS;
    desc.linkDown = GsUIF::UIF_LINK_NEXT;
    // In vertical text the lines advance from right to left, so left leads to the next button and
    // right to the previous one.
    desc.linkLeft = vertical ? GsUIF::UIF_LINK_NEXT : GsUIF::UIF_LINK_PREVIOUS;
    desc.linkRight = vertical ? GsUIF::UIF_LINK_PREVIOUS : GsUIF::UIF_LINK_NEXT;
    GsUIF::CItem* item = nullptr;
    const HRESULT hr = m_pControl->CreateItem(&item, m_pItem, u"Button", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    try {
        // The record pointer is used for as long as the button is listed, so m_LinkRecords must
        // keep its elements in place while more are added.
        m_LinkButtons.emplace_back(item, record);
    } catch (const std::bad_alloc&) {
        // Without its entry in m_LinkButtons the button could never be matched to a record, so it
        // is removed again.
        m_pControl->DeleteItem(item);
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Needs the m_pLink values set by AssignLinks. A link over "cdef" with a line break after d gives
// two records and buttons 0 and 1, while all four characters carry the same run number.
HRESULT CTextField::BuildLinkItems(DWORD) {
    // Each piece of a run on one line becomes one button; buttons are numbered in text order.
    DWORD run = 0, items = 0;
    const STextLinkRange* previous = nullptr;
    bool pending = false;
    RECT piece{};
    const auto close = [&]() -> HRESULT {
        if (!pending) return S_OK;
        pending = false;
        // Uses the newest record, so a piece has to be closed before open adds the next one.
        return CreateLinkItem(items++, piece, &m_LinkRecords.back());
    };
    const auto open = [&](size_t i, const RECT& cell) -> HRESULT {
        const HRESULT hr = AddLinkRecord(m_Chars[i]->m_pLink, i);
        if (FAILED(hr)) return hr;
        piece = cell;
        pending = true;
        return S_OK;
    };
    for (const STextLine& line : m_Lines) {
        bool lineStart = true;
        for (size_t i = line.first; i < line.first + line.count; ++i) {
            CChar& character = *m_Chars[i];
            // The cell box is relative to the character, so its position is added to get field
            // coordinates.
            RECT cell = GetTextCellBox(character);
            cell.left += character.m_X;
            cell.right += character.m_X;
            cell.top += character.m_Y;
            cell.bottom += character.m_Y;
            HRESULT hr = S_OK;
            if (character.m_pLink != previous) {
                hr = close();
                if (character.m_pLink) {
                    ++run;
                    if (SUCCEEDED(hr)) hr = open(i, cell);
                }
            } else if (character.m_pLink && lineStart) {
                // Same link carried over from the line before: a new piece begins, but the run
                // number stays.
                hr = close();
                if (SUCCEEDED(hr)) hr = open(i, cell);
            } else if (character.m_pLink) {
                UnionRect(piece, piece, cell);
            }
            if (FAILED(hr)) return hr;
            character.m_LinkRun = character.m_pLink ? run : 0;
            previous = character.m_pLink;
            lineStart = false;
        }
    }
    // A link that reaches the end of the text has no following character to close its last piece.
    return close();
}

const CTextField::SLinkRecord* CTextField::FindLinkRecord(const GsUIF::CItem* button) const {
    for (const auto& [item, record] : m_LinkButtons)
        if (item == button) return record;
    return nullptr;
}

// Sends a reset for every record, so a link split over two lines has its callback called twice.
// What the callback returns is not used here.
void CTextField::NotifyLinks() {
    for (const SLinkRecord& record : m_LinkRecords) {
        if (!record.range->callback) continue;
        STextLinkInfo info{&record, &m_Chars, &m_RubyChars, -1};
        record.range->callback(TEXT_LINK_EVENT_RESET, &info, record.range->context);
    }
}

// Rebuilds all buttons from scratch when links are dirty, and returns S_FALSE when they are not.
// The flag is cleared only on success, so after a failure the next call tries again.
HRESULT CTextField::UpdateLinks() {
    HRESULT hr = Layout();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_LINKS)) return S_FALSE;
    if (m_pItem) m_pItem->DeleteChildren();
    m_LinkButtons.clear();
    m_LinkRecords.clear();
    // Tested before the parent item, so a field without links does not need one.
    if (m_LinkRanges.empty()) {
        m_DirtyFlags &= ~TEXT_FIELD_DIRTY_LINKS;
        return S_OK;
    }
    if (!m_pItem) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"text layer",
                  u"リンクタグが利用できる状態に初期化されていません。");
        return E_TEXT_NO_LINK_ITEM;
    }
    const DWORD runs = AssignLinks();
    if (runs > 0) {
        hr = BuildLinkItems(runs);
        if (FAILED(hr)) return hr;
    }
    NotifyLinks();
    m_DirtyFlags &= ~TEXT_FIELD_DIRTY_LINKS;
    return S_OK;
}

// Handles messages for the parent item of the link buttons, whose user data is the text field.
// Only notifications sent by a child button with a known record go further; focus messages to the
// parent itself are swallowed.
int TextFieldLinkItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user) {
    switch (message) {
        case GsUIF::UIF_MSG_NOTIFY:
            break;
        case GsUIF::UIF_MSG_FOCUS_LOST:
        case GsUIF::UIF_MSG_FOCUS_GAINED:
            return 0;
        default:
            return GsUIF::DefaultItemProc(item, message, parameter, user);
    }
    const auto* notify = static_cast<const GsUIF::SUIFNotify*>(parameter);
    auto* field = static_cast<CTextField*>(item ? item->GetUserData() : nullptr);
    if (!notify || !field || !notify->sender || notify->sender == item) return 0;
    const CTextField::SLinkRecord* record = field->FindLinkRecord(notify->sender);
    if (!record || !record->range) return 0;
    DWORD event = TEXT_LINK_EVENT_NONE;
    switch (notify->code) {
        case 1:
            event = TEXT_LINK_EVENT_RESET;
            field->m_HoveredLinkId = -1;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            event = TEXT_LINK_EVENT_HOVER;
            // This is the number CreateLinkItem gave the button, in text order; -1 stands for no
            // hovered link.
            field->m_HoveredLinkId = notify->sender->GetDesc().id;
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            event = TEXT_LINK_EVENT_PRESSED;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            event = TEXT_LINK_EVENT_LEFT_PRESSED;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            event = TEXT_LINK_EVENT_LEAVE;
            field->m_HoveredLinkId = -1;
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
            event = TEXT_LINK_EVENT_CLICKED;
            break;
        case GsUIF::UIF_NOTIFY_DECIDE:
            event = TEXT_LINK_EVENT_DECIDE;
            break;
        case GsUIF::UIF_NOTIFY_CANCEL:
            event = TEXT_LINK_EVENT_CANCEL;
            break;
        default:
            // Other codes still reach the callback, as TEXT_LINK_EVENT_NONE.
            break;
    }
    // Checked after the switch, so the hovered id is kept up to date even for links without a
    // callback.
    if (!record->range->callback) return 0;
    STextLinkInfo info{record, &field->m_Chars, &field->m_RubyChars, -1};
    // The result is taken over only when the callback reports success; otherwise m_LinkResult
    // keeps its earlier value.
    if (record->range->callback(event, &info, record->range->context)) {
        field->m_LinkResult = info.result;
    } else {
        Log(SRC_LOC, LOG_ERROR, u"error : link event %u", event);
    }
    return 0;
}
