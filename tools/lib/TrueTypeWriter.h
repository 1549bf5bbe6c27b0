// Writes small TrueType fonts whose glyphs are drawn on a grid of square cells: what tests and the
// sample data need where a font of their own is wanted (private fonts, external characters).
// Each set cell becomes one square contour, so at a pixel size where a cell is a whole number of
// pixels the glyphs rasterise exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools {

struct STrueTypeGlyph {
    char32_t code = 0;  // BMP only
    // Rows from the top of the em box: '#' is a set cell, anything else empty. The bottom row sits
    // on the descent line.
    std::vector<std::string> rows;
    std::uint16_t advanceCells = 0;  // 0: the grid's width
};

struct STrueTypeFont {
    std::u16string family;       // English family name
    std::u16string familyLocal;  // a second, Japanese family name, or empty
    bool bold = false;
    std::uint16_t gridCells = 8;    // cells across the em, and rows of a glyph at most
    std::uint16_t cellUnits = 128;  // font units of one cell
    std::uint16_t descentCells = 1;
    std::vector<STrueTypeGlyph> glyphs;
};

// Reads a font description, UTF-8, one statement a line ('#' starts a comment line):
//   family NAME               the English family name (required)
//   family-local NAME         a Japanese family name
//   bold                      the bold style
//   grid CELLS UNITS DESCENT  cells across the em, font units a cell, cells below the baseline
//   glyph U+XXXX [ADVANCE]    a glyph, its advance in cells (default: the grid), then its rows of
//   ROW...                    '#' (set) and '.' (empty), up to a line "end"
// False with the line and the reason in error.
bool ParseTrueTypeSource(const std::string& text, STrueTypeFont* out, std::string* error);

// The font file's bytes; empty when the description cannot be written (no family, a code outside
// the BMP or given twice, a row longer than the grid, more rows than the grid).
std::vector<std::uint8_t> WriteTrueTypeFont(const STrueTypeFont& font);

}  // namespace Tools
