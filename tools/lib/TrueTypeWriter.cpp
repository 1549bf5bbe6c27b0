/*
 * Builds a TrueType font file from glyphs drawn as rows of cells, and parses the text source that
 * describes them. ParseTrueTypeSource fills an STrueTypeFont line by line; WriteTrueTypeFont
 * validates it, turns each glyph into outlines through BuildOutline, and derives the tables from
 * these. Glyph numbers follow code order, and glyf, loca, hmtx and cmap must agree on them. The
 * directory and checksums come last, since they depend on the finished tables. The writer reports
 * failure as an empty result, the parser as false with a line number.
 */
#include "tools/lib/TrueTypeWriter.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "Platform/win/CodePage.h"

namespace Tools {

namespace {

using Bytes = std::vector<std::uint8_t>;

// TrueType stores numbers high byte first. Only the low 16 bits are kept, so a negative value goes
// out in two's complement.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// Overwrites four bytes already in the buffer; at + 4 must not exceed its size.
void Set32(Bytes& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Sums big-endian 32-bit words, wrapping on overflow as the format expects. A short last word is
// filled with zeros, so the result equals that of the padded table: bytes 01 02 03 04 05 give
// 0x01020304 + 0x05000000 = 0x06020304.
std::uint32_t Checksum(const Bytes& b, size_t from, size_t length) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < length ? b[from + i + k] : 0);
        sum += word;
    }
    return sum;
}

struct SOutline {
    Bytes data;  // the glyf entry, empty for a glyph without contours
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint16_t points = 0, contours = 0;
    std::uint16_t advance = 0;
};

// One square contour a set cell, clockwise (y up) as TrueType's outer contours run.
bool BuildOutline(const STrueTypeFont& font, const STrueTypeGlyph& glyph, SOutline* out) {
    const int cell = font.cellUnits;
    // Puts the baseline at y = 0. With 16 cells of 64 units and a descent of 2 this is 896, so row
    // 0 spans 832 to 896 and row 14 spans -64 to 0.
    const int ascent = (font.gridCells - font.descentCells) * cell;
    // Too many rows or too long a row fails the glyph, but missing rows and cells simply count as
    // unset.
    if (glyph.rows.size() > font.gridCells) return false;
    std::vector<std::pair<int, int>> corners;  // x, y of each contour's four points
    for (size_t r = 0; r < glyph.rows.size(); ++r) {
        if (glyph.rows[r].size() > font.gridCells) return false;
        for (size_t c = 0; c < glyph.rows[r].size(); ++c) {
            if (glyph.rows[r][c] != '#') continue;
            const int x0 = static_cast<int>(c) * cell, x1 = x0 + cell;
            const int y1 = ascent - static_cast<int>(r) * cell, y0 = y1 - cell;
            corners.insert(corners.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
        }
    }
    // An advance of 0 cells means the full grid width. It is set before the early return below
    // because a blank glyph such as a space still needs its width.
    out->advance =
        static_cast<std::uint16_t>((glyph.advanceCells ? glyph.advanceCells : font.gridCells) * cell);
    // No corners leaves data empty, which the writer turns into a glyph of zero length.
    if (corners.empty()) return true;
    int xMin = corners[0].first, xMax = xMin, yMin = corners[0].second, yMax = yMin;
    for (const auto& [x, y] : corners) {
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    out->xMin = static_cast<std::int16_t>(xMin);
    out->yMin = static_cast<std::int16_t>(yMin);
    out->xMax = static_cast<std::int16_t>(xMax);
    out->yMax = static_cast<std::int16_t>(yMax);
    out->points = static_cast<std::uint16_t>(corners.size());
    out->contours = static_cast<std::uint16_t>(corners.size() / 4);
    Bytes& d = out->data;
    Put16(d, out->contours);
    Put16(d, static_cast<std::uint16_t>(xMin));
    Put16(d, static_cast<std::uint16_t>(yMin));
    Put16(d, static_cast<std::uint16_t>(xMax));
    Put16(d, static_cast<std::uint16_t>(yMax));
    // Each contour is closed by the index of its last point: 3, 7, 11 and so on.
    for (std::uint16_t c = 0; c < out->contours; ++c)
        Put16(d, c * 4u + 3);
    Put16(d, 0);  // no instructions
    for (size_t i = 0; i < corners.size(); ++i)
        d.push_back(0x01);  // on the curve, both coordinates as 16-bit deltas
    // Coordinates are stored as differences, first all x, then all y, and the chain runs on from
    // one contour into the next. A single 64-unit cell at the origin gives x steps 0, 0, 64, 0 and
    // y steps 0, 64, 0, -64.
    int previous = 0;
    for (const auto& corner : corners) {
        Put16(d, static_cast<std::uint16_t>(corner.first - previous));
        previous = corner.first;
    }
    previous = 0;
    for (const auto& corner : corners) {
        Put16(d, static_cast<std::uint16_t>(corner.second - previous));
        previous = corner.second;
    }
    // Keeps every glyph's offset in glyf a multiple of 4. One contour takes 10 + 2 + 2 + 4 + 8 + 8
    // = 34 bytes and is filled up to 36.
    while (d.size() % 4)
        d.push_back(0);
    return true;
}

// Adds one fixed-size record and its text. The offset is the size of strings before the text goes
// in, so it is relative to the string area; the length counts bytes, two per UTF-16 unit.
void PutName(Bytes& records, Bytes& strings, std::uint16_t language, std::uint16_t id,
             const std::u16string& text) {
    Put16(records, 3);  // Windows
    Put16(records, 1);  // Unicode BMP
    Put16(records, language);
    Put16(records, id);
    Put16(records, static_cast<std::uint32_t>(text.size() * 2));
    Put16(records, static_cast<std::uint32_t>(strings.size()));
    for (char16_t c : text)
        Put16(strings, c);
}

Bytes NameTable(const STrueTypeFont& font) {
    const std::u16string style = font.bold ? u"Bold" : u"Regular";
    std::u16string postscript;
    // The PostScript name may not hold spaces, so "My Font" becomes MyFont, followed by a hyphen
    // and the style.
    for (char16_t c : font.family)
        if (c > 0x20 && c < 0x7F) postscript.push_back(c);
    Bytes records, strings;
    // Must match the number of PutName calls, since the start of the string area is computed from
    // it.
    int count = 4;
    PutName(records, strings, 0x409, 1, font.family);
    PutName(records, strings, 0x409, 2, style);
    PutName(records, strings, 0x409, 4, font.family + u" " + style);
    PutName(records, strings, 0x409, 6, postscript + u"-" + style);
    // These follow the 0x409 records because name records have to be sorted by language and then
    // by name id.
    if (!font.familyLocal.empty()) {
        PutName(records, strings, 0x411, 1, font.familyLocal);
        PutName(records, strings, 0x411, 4, font.familyLocal + u" " + style);
        count += 2;
    }
    Bytes t;
    Put16(t, 0);
    Put16(t, static_cast<std::uint32_t>(count));
    // The strings start after the 6-byte header and 12 bytes a record: at 54 for four names, 78
    // for six.
    Put16(t, static_cast<std::uint32_t>(6 + 12 * count));
    t.insert(t.end(), records.begin(), records.end());
    t.insert(t.end(), strings.begin(), strings.end());
    return t;
}

// Writes a format 4 subtable with one segment a character, so start and end codes are equal. The
// map hands over codes in ascending order, which readers need for their binary search.
Bytes CmapTable(const std::map<char32_t, std::uint16_t>& glyphOf) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> segments;  // code, glyph
    for (const auto& [code, glyph] : glyphOf)
        segments.emplace_back(static_cast<std::uint16_t>(code), glyph);
    // One more than the characters, for the closing 0xFFFF segment.
    const std::uint32_t segCount = static_cast<std::uint32_t>(segments.size() + 1);
    std::uint32_t searchRange = 2, entrySelector = 0;
    // Finds the largest power of two not above segCount, doubled. Five segments give searchRange 8
    // and entrySelector 2, leaving 10 - 8 = 2 for the shift written below.
    while (searchRange * 2 <= segCount * 2) {
        searchRange *= 2;
        ++entrySelector;
    }
    Bytes sub;
    Put16(sub, 4);
    Put16(sub, 16 + 8 * segCount);
    Put16(sub, 0);
    Put16(sub, segCount * 2);
    Put16(sub, searchRange);
    Put16(sub, entrySelector);
    Put16(sub, segCount * 2 - searchRange);
    for (const auto& s : segments)
        Put16(sub, s.first);
    Put16(sub, 0xFFFF);
    // The reserved word between the end codes and the start codes.
    Put16(sub, 0);
    for (const auto& s : segments)
        Put16(sub, s.first);
    Put16(sub, 0xFFFF);
    // A reader adds this to the code modulo 65536 to get the glyph: code 0x41 as glyph 1 stores
    // 0xFFC0.
    for (const auto& s : segments)
        Put16(sub, static_cast<std::uint16_t>(s.second - s.first));
    // Maps 0xFFFF to glyph 0, as 0xFFFF + 1 wraps around to 0.
    Put16(sub, 1);
    // Zero range offsets tell the reader to use the deltas alone, so no glyph array follows.
    for (std::uint32_t i = 0; i < segCount; ++i)
        Put16(sub, 0);
    Bytes t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 3);
    Put16(t, 1);
    // The subtable begins right behind the 4-byte header and the single 8-byte encoding record.
    Put32(t, 12);
    t.insert(t.end(), sub.begin(), sub.end());
    return t;
}

}  // namespace

// An empty result means refusal: no family, a bad grid, a bad or repeated code, or a glyph larger
// than the grid. A font without glyphs is accepted and holds just the missing glyph.
std::vector<std::uint8_t> WriteTrueTypeFont(const STrueTypeFont& font) {
    const std::uint32_t units = static_cast<std::uint32_t>(font.gridCells) * font.cellUnits;
    // 16 to 16384 is the range the format allows for units per em. A descent above the grid would
    // make the ascent negative.
    if (font.family.empty() || units < 16 || units > 16384 || font.descentCells > font.gridCells) return {};
    std::map<char32_t, const STrueTypeGlyph*> byCode;
    for (const auto& glyph : font.glyphs) {
        // Code 0xFFFF is reserved for the closing cmap segment. With codes 1 to 0xFFFE at most
        // 65534 glyphs join glyph 0, so glyph numbers fit 16 bits.
        if (glyph.code == 0 || glyph.code >= 0xFFFF || !byCode.emplace(glyph.code, &glyph).second) return {};
    }
    // Glyph 0 is the empty missing glyph; the others follow in code order.
    std::vector<SOutline> outlines(1);
    outlines[0].advance = static_cast<std::uint16_t>(units);
    std::map<char32_t, std::uint16_t> glyphOf;
    for (const auto& [code, glyph] : byCode) {
        SOutline outline;
        if (!BuildOutline(font, *glyph, &outline)) return {};
        // The index is read before the push, so it is the glyph's own place in outlines.
        glyphOf[code] = static_cast<std::uint16_t>(outlines.size());
        outlines.push_back(std::move(outline));
    }
    const std::uint32_t numGlyphs = static_cast<std::uint32_t>(outlines.size());
    const std::int32_t ascent = (font.gridCells - font.descentCells) * font.cellUnits;
    const std::int32_t descent = font.descentCells * font.cellUnits;

    Bytes glyf, loca;
    // Starting from 0 keeps the origin inside the font's box, even if every glyph lies above the
    // baseline.
    std::int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint16_t maxPoints = 0, maxContours = 0, maxAdvance = 0;
    for (const auto& o : outlines) {
        // A blank glyph adds nothing to glyf, so its offset equals the next one, which is how loca
        // marks a glyph without an outline.
        Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf.insert(glyf.end(), o.data.begin(), o.data.end());
        if (!o.data.empty()) {
            xMin = std::min(xMin, o.xMin);
            yMin = std::min(yMin, o.yMin);
            xMax = std::max(xMax, o.xMax);
            yMax = std::max(yMax, o.yMax);
        }
        maxPoints = std::max(maxPoints, o.points);
        maxContours = std::max(maxContours, o.contours);
        maxAdvance = std::max(maxAdvance, o.advance);
    }
    // loca needs one entry more than there are glyphs, because a glyph's length is the difference
    // of two neighbours.
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));

    Bytes head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);  // checksum adjustment, set at the end
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0x000B);
    Put16(head, units);
    for (int i = 0; i < 4; ++i)
        Put32(head, 0);  // created and modified
    Put16(head, static_cast<std::uint16_t>(xMin));
    Put16(head, static_cast<std::uint16_t>(yMin));
    Put16(head, static_cast<std::uint16_t>(xMax));
    Put16(head, static_cast<std::uint16_t>(yMax));
    // Has to agree with the style bits in OS/2 and the style in the name table.
    Put16(head, font.bold ? 1 : 0);
    Put16(head, 8);
    Put16(head, 2);
    Put16(head, 1);  // long offsets
    Put16(head, 0);

    Bytes hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, static_cast<std::uint16_t>(ascent));
    Put16(hhea, static_cast<std::uint16_t>(-descent));
    Put16(hhea, 0);
    Put16(hhea, maxAdvance);
    Put16(hhea, static_cast<std::uint16_t>(xMin));
    Put16(hhea, 0);
    Put16(hhea, static_cast<std::uint16_t>(xMax));
    Put16(hhea, 1);
    Put16(hhea, 0);
    for (int i = 0; i < 5; ++i)
        Put16(hhea, 0);  // caret offset and reserved
    Put16(hhea, 0);
    // Equal to the glyph count, so hmtx must hold a full advance and bearing pair for each glyph.
    Put16(hhea, numGlyphs);

    Bytes hmtx;
    for (const auto& o : outlines) {
        Put16(hmtx, o.advance);
        Put16(hmtx, static_cast<std::uint16_t>(o.data.empty() ? 0 : o.xMin));
    }

    Bytes maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, numGlyphs);
    Put16(maxp, maxPoints);
    Put16(maxp, maxContours);
    Put16(maxp, 0);
    Put16(maxp, 0);
    Put16(maxp, 2);
    for (int i = 0; i < 8; ++i)
        Put16(maxp, 0);

    Bytes os2;
    Put16(os2, 4);
    Put16(os2, units / 2);
    Put16(os2, font.bold ? 700 : 400);
    Put16(os2, 5);
    Put16(os2, 0);
    for (int i = 0; i < 10; ++i)
        Put16(os2, 0);  // sub- and superscript, strike-out
    Put16(os2, 0);
    for (int i = 0; i < 10; ++i)
        os2.push_back(0);  // panose
    for (int i = 0; i < 4; ++i)
        Put32(os2, 0);
    os2.insert(os2.end(), {'T', 'V', 'X', ' '});
    // Bold or regular, never both.
    Put16(os2, font.bold ? 0x20 : 0x40);
    // byCode is sorted, so its ends are the lowest and highest codes; an empty font names the
    // space for both.
    Put16(os2, byCode.empty() ? 0x20 : static_cast<std::uint32_t>(byCode.begin()->first));
    Put16(os2, byCode.empty() ? 0x20 : static_cast<std::uint32_t>(byCode.rbegin()->first));
    Put16(os2, static_cast<std::uint16_t>(ascent));
    Put16(os2, static_cast<std::uint16_t>(-descent));
    Put16(os2, 0);
    Put16(os2, static_cast<std::uint16_t>(ascent));
    // The Windows descent is a positive distance, unlike the signed typographic one above.
    Put16(os2, static_cast<std::uint16_t>(descent));
    Put32(os2, font.familyLocal.empty() ? 0x1 : 0x20001);  // Latin 1, and JIS with a Japanese name
    Put32(os2, 0);
    Put16(os2, 0);
    Put16(os2, 0);
    Put16(os2, 0);
    Put16(os2, 0x20);
    Put16(os2, 1);

    Bytes post;
    // Version 3 carries no glyph names, so nothing follows the fixed fields.
    Put32(post, 0x00030000);
    Put32(post, 0);
    // Underlines sit one cell below the baseline and are half a cell thick.
    Put16(post, static_cast<std::uint16_t>(-static_cast<int>(font.cellUnits)));
    Put16(post, font.cellUnits / 2);
    for (int i = 0; i < 5; ++i)
        Put32(post, 0);

    // Tags in ascending order, as the directory wants them.
    const std::vector<std::pair<const char*, Bytes>> tables = {{"OS/2", os2},
                                                               {"cmap", CmapTable(glyphOf)},
                                                               {"glyf", glyf},
                                                               {"head", head},
                                                               {"hhea", hhea},
                                                               {"hmtx", hmtx},
                                                               {"loca", loca},
                                                               {"maxp", maxp},
                                                               {"name", NameTable(font)},
                                                               {"post", post}};
    Bytes file;
    const std::uint32_t count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t searchRange = 1, entrySelector = 0;
    // Ten tables give 8 and an entrySelector of 3, so the header gets 8 * 16 = 128 and a remainder
    // of 160 - 128 = 32.
    while (searchRange * 2 <= count) {
        searchRange *= 2;
        ++entrySelector;
    }
    Put32(file, 0x00010000);
    Put16(file, count);
    Put16(file, searchRange * 16);
    Put16(file, entrySelector);
    Put16(file, count * 16 - searchRange * 16);
    // The first table follows the 12-byte header and a 16-byte entry for each table: 12 + 160 =
    // 172.
    size_t offset = 12 + 16 * tables.size();
    size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), tag, tag + 4);
        Put32(file, Checksum(data, 0, data.size()));
        Put32(file, static_cast<std::uint32_t>(offset));
        Put32(file, static_cast<std::uint32_t>(data.size()));
        if (std::string(tag) == "head") headAt = offset;
        // The offset is rounded up while the entry above records the unpadded size. The loop below
        // pads in the same way, so the offsets come out right only if both keep the same order and
        // rounding.
        offset += (data.size() + 3) & ~size_t{3};
    }
    for (const auto& [tag, data] : tables) {
        file.insert(file.end(), data.begin(), data.end());
        while (file.size() % 4)
            file.push_back(0);
    }
    // Must come last: the sum covers the whole file while this field, 8 bytes into head, is still
    // 0. Any later change to the bytes would invalidate it.
    Set32(file, headAt + 8, 0xB1B0AFBAu - Checksum(file, 0, file.size()));
    return file;
}

// Checks syntax line by line, while the grid's total units and repeated codes are left to
// WriteTrueTypeFont. The result is moved to out only on success.
bool ParseTrueTypeSource(const std::string& text, STrueTypeFont* out, std::string* error) {
    STrueTypeFont font;
    std::istringstream in(text);
    std::string line;
    STrueTypeGlyph* glyph = nullptr;  // the glyph whose rows are being read
    auto fail = [&](int number, const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    auto number = [](const std::string& word, unsigned long limit, unsigned long* value) {
        // Six digits at most keeps stoul from overflowing; signs and empty words are refused as
        // well.
        if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = std::stoul(word);
        return *value <= limit;
    };
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        // Inside a glyph each line is a row, so '#' is a set cell and not a comment, and a blank
        // line is an empty row. Only "end" leaves this state.
        if (glyph) {
            if (line == "end") {
                glyph = nullptr;
            } else {
                glyph->rows.push_back(line);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        std::string rest;
        // Takes the rest of the line whole, so a family name may contain spaces.
        std::getline(words >> std::ws, rest);
        if (keyword == "family" || keyword == "family-local") {
            if (rest.empty()) return fail(lineNumber, "a name is missing");
            (keyword == "family" ? font.family : font.familyLocal) = Platform::Utf8ToUtf16(rest);
        } else if (keyword == "bold") {
            font.bold = true;
        } else if (keyword == "grid") {
            std::istringstream args(rest);
            std::string cells, units, descent;
            args >> cells >> units >> descent;
            unsigned long c = 0, u = 0, d = 0;
            // c is parsed before it serves as the limit for the descent, so the order of these
            // tests matters.
            if (!number(cells, 256, &c) || !number(units, 16384, &u) || !number(descent, c, &d) || c == 0 ||
                u == 0)
                return fail(lineNumber, "\"grid CELLS UNITS DESCENT\" expected");
            font.gridCells = static_cast<std::uint16_t>(c);
            font.cellUnits = static_cast<std::uint16_t>(u);
            font.descentCells = static_cast<std::uint16_t>(d);
        } else if (keyword == "glyph") {
            std::istringstream args(rest);
            std::string code, advance;
            args >> code >> advance;
            // Allows one to four hex digits after "U+", which keeps codes within 16 bits.
            if (code.size() < 3 || code.size() > 6 || code.compare(0, 2, "U+") != 0 ||
                code.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
                return fail(lineNumber, "\"glyph U+XXXX [ADVANCE]\" expected");
            unsigned long cells = 0;
            // Without an advance cells stays 0, which BuildOutline reads as the full grid width.
            if (!advance.empty() && !number(advance, 256, &cells)) return fail(lineNumber, "bad advance");
            font.glyphs.push_back({static_cast<char32_t>(std::stoul(code.substr(2), nullptr, 16)),
                                   {},
                                   static_cast<std::uint16_t>(cells)});
            // The pointer into the vector stays valid because no other glyph can be added before
            // "end" clears it.
            glyph = &font.glyphs.back();
        } else {
            return fail(lineNumber, "unknown statement \"" + keyword + "\"");
        }
    }
    if (glyph) return fail(lineNumber, "\"end\" missing");
    if (font.family.empty()) return fail(lineNumber, "no family");
    *out = std::move(font);
    return true;
}

}  // namespace Tools
