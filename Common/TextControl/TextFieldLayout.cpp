/*
 * Turns a text field's characters into positioned lines and sets ruby characters beside their
 * bases. Layout runs the passes in a fixed order: BreakLines measures the text and cuts it into
 * lines, AlignLines places characters within their line, a PlaceLineBlock pass adds the line's
 * offset in the field, and LayoutRubyGroups then reads the finished base positions. The passes
 * share m_Chars and a list of work lines; later ones add to coordinates that BreakLines has set to
 * zero, so they depend on running once and in this order.
 */
#include <algorithm>
#include <new>

#include "Common/TextControl/FontTable.h"
#include "Common/TextControl/TextField.h"
#include "Lib/app/Log.h"
#include "Lib/user/LineBreakRule.h"

// One line of the break pass.
struct CTextField::SWorkLine {
    size_t first;
    size_t end;  // the character after the line, or the newline that ended it
    // Length along the line: the starting indent, then the spacing and the advance of each
    // character taken. With spacing 1 and three characters of 10 it is 33.
    INT extent;
    INT height;
    DWORD align;
    DWORD count;
    // Where the characters of a wrapped line start; 0 on the paragraph's first line.
    INT indent;
};

namespace {

constexpr DWORD kAlignStart = 0x10;
constexpr DWORD kAlignCentre = 0x11;
constexpr DWORD kAlignEnd = 0x12;
constexpr DWORD kInLineTop = 0x20;
constexpr DWORD kInLineBottom = 0x28;
// The bits of a ruby request's flags that place the run over its bases: 0 at their start, 1
// centred, 2 at their end, 3 spread out.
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

// Returns S_FALSE when the layout is current. If memory runs out in the passes, the dirty flag
// stays set and the next call lays the text out afresh.
HRESULT CTextField::Layout() {
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_LAYOUT)) return S_FALSE;
    std::vector<SWorkLine> lines;
    INT total = 0;
    const bool vertical = (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0;
    try {
        lines.reserve(10);
        if (vertical) {
            BreakLines(true, &lines, &total);
            AlignLines(true, lines);
            PlaceLineBlockVertical(lines, total);
        } else {
            BreakLines(false, &lines, &total);
            AlignLines(false, lines);
            PlaceLineBlockHorizontal(lines, total);
        }
        m_Lines.clear();
        for (const SWorkLine& line : lines) {
            // Sizes are stored as seen on the field, so a column swaps them: its thickness is a
            // width and its extent a height.
            m_Lines.push_back(vertical ? STextLine{line.first, line.count, line.height, line.extent}
                                       : STextLine{line.first, line.count, line.extent, line.height});
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    LayoutRubyGroups();
    m_DirtyFlags = (m_DirtyFlags & ~TEXT_FIELD_DIRTY_LAYOUT) | TEXT_FIELD_DIRTY_LINKS |
                   TEXT_FIELD_DIRTY_IMAGES | TEXT_FIELD_DIRTY_CHANGED | TEXT_FIELD_DIRTY_BOUNDS;
    return S_OK;
}

namespace {

// The line's alignment follows the last character that names one; it is not reset per line.
DWORD TakeAlignment(DWORD align, DWORD flags) {
    if (flags & TEXT_PLACE_ALIGN) align = (align & ~TEXT_PLACE_ALIGN_BITS) | (flags & TEXT_PLACE_ALIGN_BITS);
    if (flags & TEXT_PLACE_IN_LINE)
        align = (align & ~TEXT_PLACE_IN_LINE_BITS) | (flags & TEXT_PLACE_IN_LINE_BITS);
    return align;
}

}  // namespace

// Lines run along x (columns along y in vertical writing); only horizontal lines have hanging
// indents.
void CTextField::BreakLines(bool vertical, std::vector<SWorkLine>* lines, INT* total) {
    // Nested loops over the paragraphs, the lines of a paragraph and up to two tries at a line. A
    // lone newline gives a line without characters, but empty text gives no line, and a newline at
    // the very end adds none after its own.
    const INT spacing = m_CharSpacing;
    const INT limit = vertical ? m_Height : m_Width;
    const bool edgeAdvance = (m_LayoutFlags & TEXT_FIELD_EDGE_ADVANCE) != 0;
    DWORD align = m_DefaultPlacement;
    const size_t count = m_Chars.size();
    size_t i = 0;
    DWORD paragraph = 0;
    for (;;) {
        // A new paragraph: its hanging indent is where its first `indentCount` characters end.
        const STextIndentEntry* entry = vertical ? nullptr : FindIndent(paragraph);
        const DWORD indentCount = entry ? entry->count : 0;
        bool continuation = false;
        INT indentX = 0;
        DWORD j = 0;
        bool endedByNewline = false;
        for (;;) {
            // A line that wraps on its side is laid once more to end earlier when the line-start
            // and line-end rules move its break.
            const size_t lineStart = i;
            // Saved for the second try: characters that move to the next line must not leave their
            // alignment or their share of the indent behind in this one.
            const DWORD alignAtStart = align, jAtStart = j;
            const INT indentAtStart = indentX;
            size_t breakAt = TEXT_NO_CHAR;
            SWorkLine line{};
            INT x = 0;
            bool endedBySide = false;
            for (;;) {
                line = SWorkLine{i, i, 0, 0, align, 0, 0};
                x = indentX;
                endedBySide = false;
                endedByNewline = false;
                while (i < count) {
                    CChar& character = *m_Chars[i];
                    character.m_X = character.m_Y = 0;
                    if (i == breakAt) {
                        endedBySide = true;
                        break;
                    }
                    if (character.GetCode() == u'\n') {
                        // The newline lends its own size, so an empty paragraph still takes up
                        // room in the block.
                        line.height = std::max<INT>(
                            line.height, vertical ? character.GetBoxWidth() : character.GetBoxHeight());
                        endedByNewline = true;
                        break;
                    }
                    INT w = character.GetBoxWidth(), h = character.GetBoxHeight();
                    if (edgeAdvance) {
                        w += character.Style().edgeX;
                        h += 2 * character.Style().edgeY;
                    }
                    const INT along = vertical ? h : w, across = vertical ? w : h;
                    // The first character of a line is always taken, however wide.
                    if (x + spacing + along > limit && line.count > 0) {
                        // With spacing 0, a limit of 35 and characters of 10, the fourth would
                        // reach 40 and is left for the next line.
                        endedBySide = true;
                        break;
                    }
                    x += spacing + along;
                    line.height = std::max(line.height, across);  // a column's thickness
                    // The advance leaves out the spacing, which AlignLines and LayoutRubyGroups
                    // add for themselves.
                    character.m_AdvanceX = static_cast<SHORT>(vertical ? 0 : along);
                    character.m_AdvanceY = static_cast<SHORT>(vertical ? along : 0);
                    // With an indent count of 2 and characters of 10 without spacing, indentX
                    // becomes 10 and then 20, and wrapped lines start at x = 20.
                    if (j < indentCount) indentX = static_cast<WORD>(x);
                    align = TakeAlignment(align, character.GetPlacementFlags());
                    ++line.count;
                    ++j;
                    ++i;
                }
                if (!endedBySide || breakAt != TEXT_NO_CHAR) break;
                // Here i is where the size alone would cut. The break that comes back has to lie
                // after lineStart, since the paragraph loop moves on only by the characters a line
                // takes.
                breakAt = FindLineBreak(lineStart, i, [this](size_t k) {
                    return static_cast<char32_t>(m_Chars[k]->GetCode());
                });
                if (breakAt == i) break;
                i = lineStart;
                align = alignAtStart;
                j = jAtStart;
                indentX = indentAtStart;
            }
            if (line.count == 0 && !endedByNewline && !endedBySide) return;
            line.end = i;
            line.extent = x;
            line.align = align;
            line.indent = continuation ? indentX : 0;
            lines->push_back(line);
            *total += line.height;
            continuation = true;
            if (endedByNewline) break;
        }
        ++i;  // the newline belongs to its line
        ++paragraph;
    }
}

namespace {

// Where the line's characters start along it, or -1 for a distributed line of several characters.
bool StartOfLine(DWORD align, INT spare, INT indent, INT* start) {
    // Leaves *start alone when it returns false, so the indent preset by AlignLines serves a
    // distributed line of one character. With 40 spare, centre starts at 20 and end at 40.
    switch (align & TEXT_PLACE_ALIGN_BITS) {
        case kAlignCentre:
            *start = spare >> 1;
            return true;
        case kAlignEnd:
            *start = spare;
            return true;
        case kAlignStart:
            *start = indent;
            return true;
        default:
            return false;
    }
}

// The column counterpart of PlaceCharInLine: the character's alignment bits, which act along the
// line in horizontal writing, here choose its place across the column.
void PlaceCharInColumn(CTextField::CChar& character, INT y, INT thickness, SHORT* outX, SHORT* outY) {
    *outY = static_cast<SHORT>(y);
    const DWORD flags = character.GetPlacementFlags();
    if (!(flags & TEXT_PLACE_ALIGN)) return;
    const INT spare = thickness - character.GetBoxWidth();
    switch (flags & TEXT_PLACE_ALIGN_BITS) {
        case kAlignStart:
            *outX = 0;
            break;
        case kAlignEnd:
            *outX = static_cast<SHORT>(spare);
            break;
        default:
            *outX = static_cast<SHORT>(spare >> 1);
            break;
    }
}

}  // namespace

void CTextField::AlignLines(bool vertical, const std::vector<SWorkLine>& lines) {
    const INT spacing = m_CharSpacing;
    // Along the line, and across it by the line's (horizontal) or the character's (vertical) bits.
    const auto place = [vertical](CChar& character, INT at, INT thickness) {
        if (vertical) {
            PlaceCharInColumn(character, at, thickness, &character.m_X, &character.m_Y);
        } else {
            PlaceCharInLine(character, at, thickness, &character.m_X, &character.m_Y);
        }
        return vertical ? character.m_AdvanceY : character.m_AdvanceX;
    };
    for (const SWorkLine& line : lines) {
        if (!(line.align & TEXT_PLACE_ALIGN)) continue;
        const INT spare = (vertical ? m_Height : m_Width) - line.extent;
        const size_t end = line.first + line.count;
        INT position = line.indent;
        // StartOfLine comes first because it sets position even for a single character; the count
        // test keeps the division below from a zero divisor.
        if (StartOfLine(line.align, spare, line.indent, &position) || line.count <= 1) {
            for (size_t i = line.first; i < end; ++i)
                position += place(*m_Chars[i], position, line.height) + spacing;
            continue;
        }
        // Distributed: the spare space spread evenly over the gaps, 10 fractional bits.
        const long long step = static_cast<long long>(spare) * 1024 / (line.count - 1);
        // Four characters of 10 with 10 spare and no spacing get a step of 10240 / 3 = 3413, which
        // puts them at 0, 13, 26 and 39. The running sum keeps the fractions, so they carry over
        // from gap to gap.
        long long at = static_cast<long long>(line.indent) * 1024;
        for (size_t i = line.first; i < end; ++i)
            at += step + static_cast<long long>(place(*m_Chars[i], static_cast<INT>(at >> 10), line.height) +
                                                spacing) *
                             1024;
    }
}

namespace {

// The offset of the first line along the block (down, or leftwards for columns from the right),
// and the gap that follows each line. A distributed block of several lines puts the first at 0 and
// the last flush with the far side, the spare space spread over the gaps; one that does not fit
// is stacked with the line spacing.
void BlockOffsets(DWORD mode, INT side, INT total, INT spacing, size_t count, std::vector<INT>* offsets) {
    // Mode 0 starts at the near side, 1 centres, 2 ends at the far side and 3 distributes. The
    // thicknesses of earlier lines are not in the results; the callers add them.
    offsets->clear();
    INT offset = 0;
    if (mode == 1 || (mode == 3 && count == 1)) offset = (side - total) >> 1;
    if (mode == 2) offset = side - total;
    const bool spread = mode == 3 && count > 1 && side >= total;
    for (size_t k = 0; k < count; ++k) {
        if (spread) {
            // A side of 100 and three lines of 20 give offsets 0, 20 and 40. With the heights
            // above added, the lines start at 0, 40 and 80, and the last ends at 100.
            offsets->push_back(
                static_cast<INT>(static_cast<long long>(side - total) * static_cast<long long>(k) /
                                 static_cast<long long>(count - 1)));
        } else {
            offsets->push_back(offset);
            offset += spacing;
        }
    }
}

}  // namespace

void CTextField::PlaceLineBlockHorizontal(const std::vector<SWorkLine>& lines, INT total) {
    std::vector<INT> offsets;
    BlockOffsets(m_LayoutFlags & TEXT_FIELD_BLOCK_MASK, m_Height, total, m_LineSpacing, lines.size(),
                 &offsets);
    INT before = 0;  // the heights of the lines above
    for (size_t k = 0; k < lines.size(); ++k) {
        const SWorkLine& line = lines[k];
        const INT offset = offsets[k] + before;
        for (size_t i = line.first; i < line.end; ++i)
            m_Chars[i]->m_Y = static_cast<SHORT>(m_Chars[i]->m_Y + offset);
        before += line.height;
    }
}

void CTextField::PlaceLineBlockVertical(const std::vector<SWorkLine>& lines, INT total) {
    const DWORD mode = m_LayoutFlags & TEXT_FIELD_BLOCK_MASK;
    std::vector<INT> offsets;
    BlockOffsets(mode, m_Width, total, -m_LineSpacing, lines.size(), &offsets);
    // Columns advance leftwards. A distributed block runs from the right side to the left one.
    const bool spread = mode == 3 && lines.size() > 1 && m_Width >= total;
    INT before = 0;  // the thicknesses of the columns to the right
    for (size_t k = 0; k < lines.size(); ++k) {
        const SWorkLine& line = lines[k];
        // Three spread columns of 20 in a width of 100 get left edges at 80, 40 and 0; taking off
        // the column's own thickness turns its right edge into its left.
        const INT offset = spread ? m_Width - before - line.height - offsets[k] : offsets[k] - before;
        for (size_t i = line.first; i < line.end; ++i)
            m_Chars[i]->m_X = static_cast<SHORT>(m_Chars[i]->m_X + offset);
        before += line.height;
    }
}

HRESULT CTextField::SetIndent(const STextIndentEntry* entry) {
    if (!entry) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        m_Indents[entry->paragraph] = *entry;
    } catch (const std::bad_alloc&) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    MarkDirty(TEXT_FIELD_DIRTY_LAYOUT);
    return S_OK;
}

const STextIndentEntry* CTextField::FindIndent(DWORD paragraph) const {
    // The keys are 16 bits wide; without this test paragraph 65536 would wrap to 0 and borrow the
    // first paragraph's indent.
    if (paragraph > 0xFFFF) return nullptr;
    const auto it = m_Indents.find(static_cast<WORD>(paragraph));
    return it == m_Indents.end() ? nullptr : &it->second;
}

// Appends the text's characters to m_RubyChars as one contiguous run, which the new group finds by
// firstRuby and count. LayoutRubyGroups positions them later.
HRESULT CTextField::AddRuby(const STextRubyRequest* request) {
    if (!request || !request->text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        SRubyGroup group{*request, m_RubyChars.size(), 0, 0, 0, TEXT_NO_CHAR};
        // The string is read during this call alone, so the group keeps no pointer to it.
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
    // Three characters with increments of 8 and a last box of 7 make a width of 8 + 8 + 7 = 23.
    // Both directions are summed, and LayoutRubyGroups picks the one it needs.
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
    // Lays each ruby run over the centres of its bases as if the text were not wrapped, then ties
    // each ruby character to the base with the nearest centre. Positions relative to that base let
    // ruby follow its text through wraps, alignment and block offsets.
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
            // Reset before the early exits below, so a group that finds no base keeps no pointer
            // or position from an earlier layout.
            ruby.m_X = ruby.m_Y = 0;
            ruby.m_pBase = nullptr;
        }
        if (start == TEXT_NO_CHAR || group.count == 0) continue;

        // The base characters' centres along the unwrapped text, in 1/256 pixel. Vertical writing
        // measures down the columns and sets the ruby to the right of them.
        const bool vertical = (m_LayoutFlags & TEXT_FIELD_VERTICAL) != 0;
        const auto along = [vertical](const CTextCharaImage& c) -> long long {
            return vertical ? c.GetBoxHeight() : c.GetBoxWidth();
        };
        std::vector<CChar*> bases;
        long long acc = 0, extent = 0;
        for (size_t i = start; i < m_Chars.size() && bases.size() < group.request.baseCount; ++i) {
            CChar& base = *m_Chars[i];
            // Newlines take no length and do not count towards baseCount, so the bases can run on
            // into the next paragraph.
            if (base.GetCode() == u'\n') {
                base.m_RubyMark = 0;
                continue;
            }
            // Two bases of 20 without spacing get (20 + 0) * 128 = 2560 and (20 + 40) * 128 =
            // 7680, which is 10 and 30 pixels.
            base.m_RubyMark = static_cast<INT>((along(base) + 2 * acc) * 128);
            extent = acc + along(base);
            acc += (vertical ? base.m_AdvanceY : base.m_AdvanceX) + spacing;
            bases.push_back(&base);
        }
        if (bases.empty()) continue;

        // Positions in 32.32 fixed point.
        const long long spare = extent - (vertical ? group.height : group.width);
        long long position = 0, step = 0;
        switch (group.request.flags & kRubyDistribution) {
            case 1:
                position = spare * (1LL << 31);
                break;
            case 2:
                position = spare * (1LL << 32);
                break;
            case 3:
                // A run too long to spread is centred. Otherwise each character gets an equal
                // share of the space, half of it in front: 20 spare for two characters makes a
                // step of 10 and a start at 5.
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
            // Shifting by 24 leaves 8 of the 32 fractional bits, the 1/256 pixel unit of the
            // marks; 128 times the length is half the character in that unit.
            const long long centre = (position >> 24) + along(ruby) * 128;
            const CChar* nearest = bases.front();
            long long difference = centre - nearest->m_RubyMark;
            for (const CChar* base : bases) {
                const long long d = centre - base->m_RubyMark;
                if ((d < 0 ? -d : d) < (difference < 0 ? -difference : difference)) {
                    nearest = base;
                    difference = d;
                }
            }
            // Centres the ruby on its base and adds the distance left between the centres. For a
            // base of 20, a ruby of 10 and equal centres this is (10 * 128 + 0) >> 8 = 5 pixels
            // from the base's start.
            const long long shift = ((along(*nearest) - along(ruby)) * 128 + difference) >> 8;
            if (vertical) {
                ruby.m_X = static_cast<SHORT>(nearest->m_X + nearest->GetBoxWidth() + 1);
                ruby.m_Y = static_cast<SHORT>(nearest->m_Y + shift);
            } else {
                ruby.m_X = static_cast<SHORT>(nearest->m_X + shift);
                ruby.m_Y = static_cast<SHORT>(nearest->m_Y - ruby.GetBoxHeight());
            }
            ruby.m_pBase = nearest;
            // The style comes from the nearest base, so one group can show several styles.
            if (group.request.flags & TEXT_RUBY_BASE_STYLE) {
                STextCharStyle style{};
                if (nearest->GetStyle(&style)) ruby.ApplyStyle(&style, nullptr);
            }
            position += step + static_cast<long long>(vertical ? ruby.GetCellIncY() : ruby.GetCellIncX()) *
                                   (1LL << 32);
        }
    }
}
