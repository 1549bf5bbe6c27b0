/*
 * Puts a font within a test's reach in two ways: CFontDc selects one into a screen device context
 * and asks GDI about it, and CPrivateFontFile writes a generated font to a temporary folder and
 * registers it. BoxFont supplies glyphs whose pixels are known beforehand. A CPrivateFontFile has
 * to exist before a CFontDc can select its family by name.
 */
#include "tests/support/FontKit.h"

#include <gtest/gtest.h>

#include <fstream>

namespace TestSupport {

CFontDc::CFontDc(int height, const char16_t* face, int weight) {
    m_dc = GetDC(nullptr);
    m_font = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, face);
    EXPECT_NE(m_font, nullptr);
    m_previous = SelectObject(m_dc, m_font);
    EXPECT_NE(m_previous, nullptr);
}

CFontDc::~CFontDc() {
    // GDI does not delete a font that is still selected, so the earlier object goes back first.
    SelectObject(m_dc, m_previous);
    DeleteObject(m_font);
    ReleaseDC(nullptr, m_dc);
}

// GetTextFaceW names the font GDI really mapped to, which can differ from the face asked for.
std::u16string CFontDc::Face() const {
    WCHAR name[LF_FACESIZE] = {};
    if (GetTextFaceW(m_dc, LF_FACESIZE, name) == 0) return u"(none)";
    return name;
}

TEXTMETRICW CFontDc::Metrics() const {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(m_dc, &tm));
    return tm;
}

DWORD CFontDc::Glyph(UINT code, UINT format, GLYPHMETRICS* metrics, std::vector<BYTE>* bits,
                     const MAT2& matrix) const {
    // With no buffer the call answers the size needed and fills the caller's metrics; the second
    // call writes its own to a spare.
    const DWORD size = GetGlyphOutlineW(m_dc, code, format, metrics, 0, nullptr, &matrix);
    if (!bits || size == GDI_ERROR) return size;
    // The non-zero fill makes bytes that the call leaves unwritten stand out from empty pixels.
    bits->assign(size, 0xCC);
    if (size == 0) return size;
    GLYPHMETRICS again{};
    EXPECT_EQ(GetGlyphOutlineW(m_dc, code, format, &again, size, bits->data(), &matrix), size);
    return size;
}

Tools::STrueTypeFont BoxFont(const std::u16string& family, const std::u16string& familyLocal) {
    Tools::STrueTypeFont font;
    font.family = family;
    font.familyLocal = familyLocal;
    font.glyphs.push_back({U'A', {"#.#", "#.#", ".#."}, 4});
    std::vector<std::string> bar(8, "...#");
    font.glyphs.push_back({U'I', bar, 8});
    font.glyphs.push_back({U'あ', std::vector<std::string>(8, "########"), 8});
    // Marks of the line-start and line-end rules, boxes like 'あ'.
    for (const char32_t mark : {U'。', U'「', U'」', U'ゃ', U'ー'})
        font.glyphs.push_back({mark, std::vector<std::string>(8, "########"), 8});
    font.glyphs.push_back({U' ', {}, 4});
    return font;
}

CPrivateFontFile::CPrivateFontFile(const Tools::STrueTypeFont& font) {
    const std::vector<std::uint8_t> bytes = Tools::WriteTrueTypeFont(font);
    EXPECT_FALSE(bytes.empty());
    const auto file = m_dir.File("box.ttf");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is registered.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    m_path = m_dir.U16() + u"/box.ttf";
    m_added = AddFontResourceExW(m_path.c_str(), FR_PRIVATE, nullptr);
}

CPrivateFontFile::~CPrivateFontFile() {
    if (!m_removed && m_added > 0) RemoveFontResourceW(m_path.c_str());
}

BOOL CPrivateFontFile::Remove() {
    // Set before the call, so the destructor does not try again even if this removal fails.
    m_removed = true;
    return RemoveFontResourceW(m_path.c_str());
}

}  // namespace TestSupport
