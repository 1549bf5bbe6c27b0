/*
 * Fills the global font table with the two test faces and sets up text fields on them.
 * STextFieldKit builds its fonts before the device, buffer and field, and drops them last.
 */
#include "tests/support/TextFieldKit.h"

#include <gtest/gtest.h>

#include "Common/TextControl/FontTable.h"

namespace TestSupport {

namespace {

void AddFace(DWORD id, const std::u16string& face, DWORD pitch) {
    SFontEntry entry{id, {}, {}, SHIFTJIS_CHARSET, pitch};
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed entry keeps its terminator.
    face.copy(entry.face, LF_FACESIZE - 1);
    EXPECT_EQ(g_FontTable.AddFont(&entry, nullptr), S_OK);
}

}  // namespace

CTextFonts::CTextFonts() {
    ReleaseFontTable();
    AddFace(kBoxFontId, u"TalvonexTextBox", FIXED_PITCH);
    AddFace(kGothicFontId, u"ＭＳ Ｐゴシック", VARIABLE_PITCH);
}

CTextFonts::~CTextFonts() {
    ReleaseFontTable();
}

STextFieldStyle TextStyle(const WCHAR* text, DWORD fontId, WORD size, DWORD placement) {
    STextFieldStyle style{};
    EXPECT_EQ(InitDefaultTextStyle(&style, 0), S_OK);
    style.text = text;
    style.fontId = fontId;
    style.size = size;
    style.placement = placement;
    return style;
}

STextFieldKit::STextFieldKit() {
    const UINT side = 256;
    EXPECT_EQ(buffer.Create(&gfx.Graphics(), 1, &side), S_OK);
    EXPECT_EQ(field.Init(&gfx.Graphics(), nullptr, nullptr, 0), S_OK);
    // Comes last, when both the glyph texture and the field have been set up.
    EXPECT_EQ(buffer.Register(&field), S_OK);
}

}  // namespace TestSupport
