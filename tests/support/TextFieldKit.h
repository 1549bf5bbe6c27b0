// Text fields for tests: the font table holding the box font as id 0 (one grid cell a pixel at size
// 8) and the proportional Gothic face as id 1, a text style of either, and, for fields that update
// and draw, a headless device with one 256-pixel glyph texture.
#pragma once

#include "Common/TextControl/TextField.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/TextKit.h"

namespace TestSupport {

constexpr DWORD kBoxFontId = 0;
constexpr DWORD kGothicFontId = 1;

// The font table for the kit's lifetime (emptied before and after).
class CTextFonts {
public:
    CTextFonts();
    ~CTextFonts();
    CTextFonts(const CTextFonts&) = delete;
    CTextFonts& operator=(const CTextFonts&) = delete;

private:
    CBoxGlyphs m_Glyphs;
};

// The default style with the text, font, size and placement flags.
STextFieldStyle TextStyle(const WCHAR* text, DWORD fontId = kBoxFontId, WORD size = 8,
                          DWORD placement = TEXT_FIELD_DEFAULT_PLACEMENT);

// A field made with Init on the device and registered with the buffer.
struct STextFieldKit {
    STextFieldKit();
    CTextFonts fonts;
    CGfxTestGraphics gfx;
    CTextFieldCharTextureBuffer buffer;
    CTextField field;
};

}  // namespace TestSupport
