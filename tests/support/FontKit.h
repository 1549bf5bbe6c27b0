// Fonts for tests: a device context with one font selected, and a small font file of square-cell
// glyphs registered for the process while the object lives.
#pragma once

#include <string>
#include <vector>

#include "Platform/font/WinFont.h"
#include "tests/support/TempDir.h"
#include "tools/lib/TrueTypeWriter.h"

namespace TestSupport {

constexpr MAT2 kIdentityMatrix{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

class CFontDc {
public:
    CFontDc(int height, const char16_t* face, int weight = FW_NORMAL);
    ~CFontDc();
    CFontDc(const CFontDc&) = delete;
    CFontDc& operator=(const CFontDc&) = delete;

    HDC Dc() const { return m_dc; }
    HFONT Font() const { return m_font; }
    std::u16string Face() const;
    TEXTMETRICW Metrics() const;
    // GetGlyphOutlineW's answer, with the bits fetched when there are any.
    DWORD Glyph(UINT code, UINT format, GLYPHMETRICS* metrics, std::vector<BYTE>* bits = nullptr,
                const MAT2& matrix = kIdentityMatrix) const;

private:
    HDC m_dc = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// An 8 x 8 grid font: the em is 1024 units, ascent 896, descent 128, so at a cell height of 8
// one grid cell is one pixel. Glyphs:
//   'A'  #.#   (3 x 3, top row of the grid)
//        #.#
//        .#.
//   'I'  a bar one cell wide, the full height of the grid, in column 3
//   U+3042 ('あ') a full 8 x 8 block, and the same for 。「」ゃー
// and a space with an advance of 4 cells.
Tools::STrueTypeFont BoxFont(const std::u16string& family, const std::u16string& familyLocal = u"");

class CPrivateFontFile {
public:
    explicit CPrivateFontFile(const Tools::STrueTypeFont& font);
    ~CPrivateFontFile();
    CPrivateFontFile(const CPrivateFontFile&) = delete;
    CPrivateFontFile& operator=(const CPrivateFontFile&) = delete;

    const std::u16string& Path() const { return m_path; }
    // AddFontResourceExW's answer.
    int Added() const { return m_added; }
    // Removes it now (RemoveFontResourceW's answer); the destructor then does nothing.
    BOOL Remove();

private:
    CTempDir m_dir;
    std::u16string m_path;
    int m_added = 0;
    bool m_removed = false;
};

}  // namespace TestSupport
