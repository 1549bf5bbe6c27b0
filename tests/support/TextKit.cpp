/*
 * Makes character images in two ways: glyphs rasterised from a privately registered box font, and
 * plain full-coverage planes that need no font.
 */
#include "tests/support/TextKit.h"

#include <gtest/gtest.h>

namespace TestSupport {

STextCharStyle TestCharStyle(DWORD flags) {
    return STextCharStyle{RGB(255, 255, 255), flags, 5, 0, 1, 1, 0, 255, 0, 0, 0, 255, 0};
}

CBoxGlyphs::CBoxGlyphs() : m_File(BoxFont(u"TalvonexTextBox")) {
    EXPECT_EQ(m_File.Added(), 1);
}

std::unique_ptr<CTextCharaImage> CBoxGlyphs::Make(UINT code, const STextCharStyle& style, int cellHeight) {
    auto image = std::make_unique<CTextCharaImage>();
    HFONT font = CreateFontW(cellHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH,
                             u"TalvonexTextBox");
    EXPECT_TRUE(image->SetChar(code, font, nullptr, &style)) << "code " << code;
    // The font is needed only while SetChar runs, so it is freed here, whether or not that worked.
    DeleteObject(font);
    return image;
}

SPlaneLayers::SPlaneLayers(UINT width, UINT height) {
    EXPECT_TRUE(plane.Create(width, height, 4, false));
    plane.Fill(255);
    layers.totalWidth = static_cast<INT>(width);
    layers.height = static_cast<INT>(height);
    // Points into this same object: the layers are valid only while it lives, and a copy's pointer
    // would still lead to the original's plane.
    layers.planes[0] = &plane;
    layers.planeCount = 1;
    layers.body = STextLayerRect{0, 0, 0, 0, static_cast<INT>(width), static_cast<INT>(height)};
}

}  // namespace TestSupport
