// Font files of the data folder are registered as private fonts. Each input is registered (the
// font's tables checked: faces, outlines, units, character map, family names, style), one of its
// faces is realised in one of a few ways that the input's size picks, measured, and one glyph is
// drawn as text draws it; then it is removed. One way an input keeps each run to a fraction of a
// millisecond, and the corpus still reaches every way.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "Common/TextControl/TextCharaImage.h"
#include "Platform/font/WinFont.h"
#include "Platform/win/CodePage.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// The family FreeType reads first (the stand-in answers to it among its names), and the first
// character the font maps, so that a glyph is drawn from the input and not from a system font
// that stands in for a missing one (opening that costs far more than the input's own glyph).
struct SFontInfo {
    std::u16string family = u"TalvonexFuzz";
    UINT code = 0x41;
};

SFontInfo InfoOf(const std::string& path) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    SFontInfo info;
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) return info;
    if (face->family_name) info.family = Platform::Utf8ToUtf16(face->family_name);
    FT_UInt glyph = 0;
    const FT_ULong first = face->charmap ? FT_Get_First_Char(face, &glyph) : 0;
    if (glyph != 0 && first <= 0xFFFF) info.code = static_cast<UINT>(first);
    FT_Done_Face(face);
    return info;
}

struct SWay {
    int height;
    int weight;
    bool vertical;
    UINT code;  // 0: the font's first character
    UINT format;
    const MAT2* matrix;
    bool charImage;  // a text field's character image, with both effect planes, instead of a glyph
};

constexpr MAT2 kPlain{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
constexpr MAT2 kTurn{{0, 0}, {0, -1}, {0, 1}, {0, 0}};
constexpr MAT2 kDouble{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
constexpr SWay kWays[] = {
    {24, FW_NORMAL, false, 0, GGO_GRAY8_BITMAP, &kPlain, false},
    {-11, FW_BOLD, false, 0, GGO_BITMAP, &kDouble, false},
    {40, FW_NORMAL, true, 0, GGO_GRAY8_BITMAP, &kTurn, false},
    {24, FW_NORMAL, false, 0xFFFF, GGO_BITMAP, &kPlain, false},
    {24, FW_NORMAL, false, 0x20, GGO_GRAY8_BITMAP, &kDouble, false},
    // Small: the character image's effect planes cost per pixel, and a few pixels reach them all.
    {8, FW_NORMAL, false, 0, 0, nullptr, true},
};

constexpr BYTE kCharQuality = 5;
constexpr long long kCharImagePixels = 64 * 64;

void Exercise(const SFontInfo& info, const SWay& way) {
    const std::u16string face = way.vertical ? u"@" + info.family : info.family;
    const UINT code = way.code ? way.code : info.code;
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(way.height, 0, 0, 0, way.weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                             face.c_str());
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    WCHAR name[LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, name);
    ABC abc[4];
    GetCharABCWidthsW(dc, 'A', 'D', abc);
    if (!way.charImage) {
        BYTE bits[4096];
        GLYPHMETRICS gm{};
        GetGlyphOutlineW(dc, code, way.format, &gm, sizeof bits, bits, way.matrix);
    }
    // The character image costs per pixel of its glyph, which a damaged font's outline can make
    // up to 4096 pixels a side at any height; its planes are reached as well by a small glyph.
    // Measured as the image measures it, so that the image finds the glyph made.
    bool small = true;
    if (way.charImage) {
        STextGlyphMetrics gm{};
        small = !RasterGlyph(nullptr, 0, nullptr, dc, code, kCharQuality, 0, &gm) ||
                static_cast<long long>(gm.blackBoxX) * gm.blackBoxY <= kCharImagePixels;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    if (way.charImage && small) {
        STextCharStyle style{0xFFFFFF,
                             TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE | TEXT_CHAR_SHADOW_RING,
                             kCharQuality,
                             0,
                             -2,
                             3,
                             0,
                             255,
                             2,
                             -1,
                             0,
                             255,
                             0};
        CTextCharaImage image;
        image.SetChar(code, font, nullptr, &style);
        STextCharLayers layers{};
        image.GetLayers(&layers);
    }
    DeleteObject(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("fuzz.ttf", std::string_view(reinterpret_cast<const char*>(data), size));
    if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) <= 0) return 0;
    Exercise(InfoOf(FuzzSupport::InputFolder() + "fuzz.ttf"), kWays[size % std::size(kWays)]);
    RemoveFontResourceW(path.c_str());
    return 0;
}
