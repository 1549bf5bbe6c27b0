// Font files of the data folder are registered as private fonts: the input is registered, each of
// its faces is realised at a few sizes, weights and directions, measured, and its glyphs are
// rasterised as text does it, then it is removed again.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Common/TextControl/TextCharaImage.h"
#include "Platform/font/WinFont.h"
#include "Platform/win/CodePage.h"

namespace {

// One file for the whole run, removed at the end.
struct STempFont {
    STempFont() {
        char name[] = "/tmp/talvonex-fontfuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~STempFont() { unlink(path.c_str()); }
    std::string path;
};

// The family FreeType reads first: the stand-in answers to it among its names.
std::u16string FamilyOf(const std::string& path) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0) return u"TalvonexFuzz";
    std::u16string family = face->family_name ? Platform::Utf8ToUtf16(face->family_name) : u"TalvonexFuzz";
    FT_Done_Face(face);
    return family;
}

void Exercise(const std::u16string& face, int height, int weight) {
    HDC dc = GetDC(nullptr);
    HFONT font =
        CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, face.c_str());
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    WCHAR name[LF_FACESIZE];
    GetTextFaceW(dc, LF_FACESIZE, name);
    ABC abc[4];
    GetCharABCWidthsW(dc, 'A', 'D', abc);
    static const MAT2 kTurn{{0, 0}, {0, -1}, {0, 1}, {0, 0}};
    static const MAT2 kDouble{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    BYTE bits[4096];
    for (UINT code : {0x20u, 0x41u, 0x3042u, 0xFFFFu}) {
        for (const MAT2* matrix : {&kTurn, &kDouble}) {
            GLYPHMETRICS gm{};
            for (UINT format : {GGO_BITMAP, GGO_GRAY8_BITMAP})
                GetGlyphOutlineW(dc, code, format, &gm, sizeof bits, bits, matrix);
        }
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // The character images text fields make, with both effect planes.
    STextCharStyle style{0xFFFFFF, TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE | TEXT_CHAR_SHADOW_RING,
                         5,        0,
                         -2,       3,
                         0,        255,
                         2,        -1,
                         0,        255,
                         0};
    for (UINT code : {0x41u, 0x3042u}) {
        CTextCharaImage image;
        image.SetChar(code, font, nullptr, &style);
        STextCharLayers layers{};
        image.GetLayers(&layers);
    }
    DeleteObject(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static STempFont file;
    FILE* out = std::fopen(file.path.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    const std::u16string path = Platform::Utf8ToUtf16(file.path);
    if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) <= 0) return 0;
    const std::u16string family = FamilyOf(file.path);
    Exercise(family, 24, FW_NORMAL);
    Exercise(family, -11, FW_BOLD);
    Exercise(u"@" + family, 40, FW_NORMAL);
    RemoveFontResourceW(path.c_str());
    return 0;
}
