// Character images for tests: styles, and images rasterised from the box font or made of planes of
// a given size, ready to pack and draw.
#pragma once

#include <memory>
#include <vector>

#include "Common/TextControl/TextCharaImage.h"
#include "tests/support/FontKit.h"

namespace TestSupport {

// White, quality 5, with the flags; shadow (1, 1) black, edge (0, 0) black, both alphas 255.
STextCharStyle TestCharStyle(DWORD flags = TEXT_CHAR_SHADOW);

// The box font registered under a name of its own while the kit lives; Rasterise draws its glyphs
// at a cell of 8, one grid cell a pixel.
class CBoxGlyphs {
public:
    CBoxGlyphs();
    CBoxGlyphs(const CBoxGlyphs&) = delete;
    CBoxGlyphs& operator=(const CBoxGlyphs&) = delete;

    // A character image of the code in the style; fails the test when it cannot be made.
    std::unique_ptr<CTextCharaImage> Make(UINT code, const STextCharStyle& style, int cellHeight = 8);

private:
    CPrivateFontFile m_File;
};

// Layers of one body plane of width x height, full coverage, drawn at the character position.
struct SPlaneLayers {
    SPlaneLayers(UINT width, UINT height);
    CAlphaSurface plane;
    STextCharLayers layers{};
};

}  // namespace TestSupport
