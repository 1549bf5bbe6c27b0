#include <algorithm>
#include <new>

#include "Common/TextControl/FontTable.h"
#include "Common/TextControl/TextField.h"
#include "Lib/app/Log.h"

// One line of the break pass.
struct CTextField::SWorkLine {
    size_t first;
    size_t end;  // the character after the line, or the newline that ended it
    INT extent;
    INT height;
    DWORD align;
    DWORD count;
    INT indent;
};

namespace {

constexpr DWORD kAlignStart = 0x10;
constexpr DWORD kAlignCentre = 0x11;
constexpr DWORD kAlignEnd = 0x12;
constexpr DWORD kInLineTop = 0x20;
constexpr DWORD kInLineBottom = 0x28;
constexpr DWORD kRubyDistribution = 0x3;

void PlaceCharInLine(CTextField::CChar& character, INT x, INT lineHeight, SHORT* outX, SHORT* outY) {
    *outX = static_cast<SHORT>(x);
    const DWORD flags = character.GetPlacementFlags();
    if (!(flags & TEXT_PLACE_IN_LINE)) return;
    const INT spare = lineHeight - character.GetBoxHeight();
    switch (flags & TEXT_PLACE_IN_LINE_BITS) {
        case kInLineTop:
            *outY = 0;
            break;
        case kInLineBottom:
            *outY = static_cast<SHORT>(spare);
            break;
        default:
            *outY = static_cast<SHORT>(spare >> 1);
            break;
    }
}

}  // namespace

HRESULT CTextField::Layout() {
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_LAYOUT)) return S_FALSE;
    // Vertical writing is laid out as horizontal lines for now.
    std::vector<SWorkLine> lines;
    INT total = 0;
    try {
        lines.reserve(10);
        BreakLinesHorizontal(&lines, &total);
        AlignLinesHorizontal(lines);
        PlaceLineBlockHorizontal(lines, total);
        m_Lines.clear();
        for (const SWorkLine& line : lines)
            m_Lines.push_back(STextLine{line.first, line.count, line.extent, line.height});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    LayoutRubyGroups();
    m_DirtyFlags = (m_DirtyFlags & ~TEXT_FIELD_DIRTY_LAYOUT) | TEXT_FIELD_DIRTY_LINKS |
                   TEXT_FIELD_DIRTY_IMAGES | TEXT_FIELD_DIRTY_CHANGED | TEXT_FIELD_DIRTY_BOUNDS;
    return S_OK;
}

void CTextField::BreakLinesHorizontal(std::vector<SWorkLine>* lines, INT* total) {
    const INT spacing = m_CharSpacing;
    const bool edgeAdvance = (m_LayoutFlags & TEXT_FIELD_EDGE_ADVANCE) != 0;
    DWORD align = m_DefaultPlacement;
    const size_t count = m_Chars.size();
    size_t i = 0;
    // Without hanging indents every line starts at 0.
    for (;;) {
        SWorkLine line{i, i, 0, 0, align, 0, 0};
        INT x = 0;
        bool endedByNewline = false, endedByWidth = false;
        while (i < count) {
            CChar& character = *m_Chars[i];
            character.m_X = character.m_Y = 0;
            if (character.GetCode() == u'\n') {
                line.height = std::max<INT>(line.height, character.GetBoxHeight());
                endedByNewline = true;
                break;
            }
            INT w = character.GetBoxWidth(), h = character.GetBoxHeight();
            if (edgeAdvance) {
                w += character.Style().edgeX;
                h += 2 * character.Style().edgeY;
            }
            // The first character of a line is always taken, however wide.
            if (x + spacing + w > m_Width && line.count > 0) {
                endedByWidth = true;
                break;
            }
            x += spacing + w;
            line.height = std::max(line.height, h);
            character.m_AdvanceX = static_cast<SHORT>(w);
            character.m_AdvanceY = 0;
            const DWORD flags = character.GetPlacementFlags();
            if (flags & TEXT_PLACE_ALIGN)
                align = (align & ~TEXT_PLACE_ALIGN_BITS) | (flags & TEXT_PLACE_ALIGN_BITS);
            if (flags & TEXT_PLACE_IN_LINE)
                align = (align & ~TEXT_PLACE_IN_LINE_BITS) | (flags & TEXT_PLACE_IN_LINE_BITS);
            ++line.count;
            ++i;
        }
        if (line.count == 0 && !endedByNewline && !endedByWidth) return;
        line.end = i;
        line.extent = x;
        line.align = align;
        line.indent = 0;
        lines->push_back(line);
        *total += line.height;
        if (endedByNewline) ++i;  // the newline belongs to its line
    }
}

void CTextField::AlignLinesHorizontal(const std::vector<SWorkLine>& lines) {
    const INT spacing = m_CharSpacing;
    for (const SWorkLine& line : lines) {
        if (!(line.align & TEXT_PLACE_ALIGN)) continue;
        const INT spare = m_Width - line.extent;
        const size_t end = line.first + line.count;
        const DWORD mode = line.align & TEXT_PLACE_ALIGN_BITS;
        if (mode == (kAlignStart | kAlignCentre | kAlignEnd) && line.count > 1) {
            // Distributed: the spare space spread evenly over the gaps, 10 fractional bits.
            const long long step = static_cast<long long>(spare) * 1024 / (line.count - 1);
            long long position = static_cast<long long>(line.indent) * 1024;
            for (size_t i = line.first; i < end; ++i) {
                CChar& character = *m_Chars[i];
                PlaceCharInLine(character, static_cast<INT>(position >> 10), line.height, &character.m_X,
                                &character.m_Y);
                position += step + static_cast<long long>(character.m_AdvanceX + spacing) * 1024;
            }
            continue;
        }
        INT position = line.indent;
        if (mode == kAlignCentre) position = spare >> 1;
        if (mode == kAlignEnd) position = spare;
        for (size_t i = line.first; i < end; ++i) {
            CChar& character = *m_Chars[i];
            PlaceCharInLine(character, position, line.height, &character.m_X, &character.m_Y);
            position += character.m_AdvanceX + spacing;
        }
    }
}

void CTextField::PlaceLineBlockHorizontal(const std::vector<SWorkLine>& lines, INT total) {
    const DWORD mode = m_LayoutFlags & TEXT_FIELD_BLOCK_MASK;
    INT offset = 0;
    // A distributed block of several lines is stacked from the top for now.
    if (mode == 1 || (mode == 3 && lines.size() == 1)) offset = (m_Height - total) >> 1;
    if (mode == 2) offset = m_Height - total;
    for (const SWorkLine& line : lines) {
        for (size_t i = line.first; i < line.end; ++i)
            m_Chars[i]->m_Y = static_cast<SHORT>(m_Chars[i]->m_Y + offset);
        offset += line.height + m_LineSpacing;
    }
}

HRESULT CTextField::AddRuby(const STextRubyRequest* request) {
    if (!request || !request->text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        SRubyGroup group{*request, m_RubyChars.size(), 0, 0, 0, TEXT_NO_CHAR};
        group.request.text = nullptr;
        m_RubyGroups.push_back(group);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    const size_t groupIndex = m_RubyGroups.size() - 1;
    const CPrivateFont font(CreateFontById(request->fontId, request->size,
                                           (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0, request->weight));
    if (!font.Get()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    TEXTMETRICW metrics{};
    const HRESULT hr = GetFontMetrics(font.Get(), &metrics);
    if (FAILED(hr)) return hr;
    for (const WCHAR* p = request->text; *p; ++p) {
        try {
            auto ruby = std::make_unique<CRubyChar>();
            if (!ruby->SetChar(*p, font.Get(), &metrics, &request->charStyle))
                return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : code 0x%04x", *p);
            ruby->m_Group = groupIndex;
            m_RubyChars.push_back(std::move(ruby));
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        SRubyGroup& group = m_RubyGroups[groupIndex];
        ++group.count;
    }
    // The run's size: the cell increments of all but the last character, and the last one's box.
    SRubyGroup& group = m_RubyGroups[groupIndex];
    for (DWORD k = 0; k < group.count; ++k) {
        const CRubyChar& ruby = *m_RubyChars[group.firstRuby + k];
        const bool last = k + 1 == group.count;
        group.width += last ? ruby.GetBoxWidth() : ruby.GetCellIncX();
        group.height += last ? ruby.GetBoxHeight() : ruby.GetCellIncY();
    }
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
    return S_OK;
}

void CTextField::ClearRuby() {
    m_RubyChars.clear();
    m_RubyGroups.clear();
    m_DirtyFlags |= TEXT_FIELD_DIRTY_LAYOUT;
}

void CTextField::LayoutRubyGroups() {
    const INT spacing = m_CharSpacing;
    const size_t paragraphs = m_Paragraphs.size();
    for (SRubyGroup& group : m_RubyGroups) {
        // The first base character; none when the position lies past the text.
        const DWORD p = group.request.paragraph, index = group.request.index;
        size_t start = TEXT_NO_CHAR;
        if (p < paragraphs) {
            const STextParagraph& own = m_Paragraphs[p];
            if (index < own.count) {
                start = own.first + index;
            } else if (p + 1 < paragraphs) {
                start = m_Paragraphs[p + 1].first + index;
            }
            if (start != TEXT_NO_CHAR && start >= m_Chars.size()) start = TEXT_NO_CHAR;
        }
        group.firstBase = start;
        for (DWORD k = 0; k < group.count; ++k) {
            CRubyChar& ruby = *m_RubyChars[group.firstRuby + k];
            ruby.m_X = ruby.m_Y = 0;
            ruby.m_pBase = nullptr;
        }
        if (start == TEXT_NO_CHAR || group.count == 0) continue;

        // The base characters' centres along the unwrapped text, in 1/256 pixel.
        std::vector<CChar*> bases;
        long long acc = 0, extent = 0;
        for (size_t i = start; i < m_Chars.size() && bases.size() < group.request.baseCount; ++i) {
            CChar& base = *m_Chars[i];
            if (base.GetCode() == u'\n') {
                base.m_RubyMark = 0;
                continue;
            }
            base.m_RubyMark = static_cast<INT>((base.GetBoxWidth() + 2 * acc) * 128);
            extent = acc + base.GetBoxWidth();
            acc += base.m_AdvanceX + spacing;
            bases.push_back(&base);
        }
        if (bases.empty()) continue;

        // Positions in 32.32 fixed point.
        const long long spare = extent - group.width;
        long long position = 0, step = 0;
        switch (group.request.flags & kRubyDistribution) {
            case 1:
                position = spare * (1LL << 31);
                break;
            case 2:
                position = spare * (1LL << 32);
                break;
            case 3:
                if (spare < 0) {
                    position = spare * (1LL << 31);
                } else {
                    step = spare * (1LL << 32) / group.count;
                    position = step >> 1;
                }
                break;
            default:
                break;
        }
        for (DWORD k = 0; k < group.count; ++k) {
            CRubyChar& ruby = *m_RubyChars[group.firstRuby + k];
            if (ruby.GetCode() == u'\n') continue;
            const long long centre = (position >> 24) + ruby.GetBoxWidth() * 128;
            const CChar* nearest = bases.front();
            long long difference = centre - nearest->m_RubyMark;
            for (const CChar* base : bases) {
                const long long d = centre - base->m_RubyMark;
                if ((d < 0 ? -d : d) < (difference < 0 ? -difference : difference)) {
                    nearest = base;
                    difference = d;
                }
            }
            ruby.m_X = static_cast<SHORT>(
                nearest->m_X + (((nearest->GetBoxWidth() - ruby.GetBoxWidth()) * 128 + difference) >> 8));
            ruby.m_Y = static_cast<SHORT>(nearest->m_Y - ruby.GetBoxHeight());
            ruby.m_pBase = nearest;
            if (group.request.flags & TEXT_RUBY_BASE_STYLE) {
                STextCharStyle style{};
                if (nearest->GetStyle(&style)) ruby.ApplyStyle(&style, nullptr);
            }
            position += step + static_cast<long long>(ruby.GetCellIncX()) * (1LL << 32);
        }
    }
}
