// Drawing on a test device object: textures filled texel by texel, and a frame drawn between a
// cleared back buffer and its read-back.
#pragma once

#include <functional>
#include <vector>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "tests/support/GfxTestGraphics.h"

namespace TestSupport {

// texel(x, y) as 0xAARRGGBB.
using TexelFn = std::function<DWORD(UINT x, UINT y)>;

// A size x size video texture of the default texture format (A8R8G8B8 unless the options say
// otherwise) uploaded from the system texture image, which the caller keeps alive. Null on failure.
CVTexture* MakeFilledTexture(CGraphics& graphics, CSTexture& image, UINT size, const TexelFn& texel);
// The same with every texel argb.
CVTexture* MakeSolidTexture(CGraphics& graphics, CSTexture& image, DWORD argb, UINT size = 16);

// A sprite batch over a texture: a test device object of its own, a transparent black texture of
// the size, and a batch of the capacity with that texture set. A failed step is reported and
// leaves texture null.
struct SSpriteOverTexture {
    SSpriteOverTexture(UINT capacity, UINT textureSize);

    CGfxTestGraphics gfx;
    CSTexture image;
    CVTexture* texture = nullptr;
    CGsSprite sprite;
};

// What a blend mode writes over the destination dst for a colour src at an alpha (0..255), with
// the colour a mode's vertex colour has already made of it: Normal, Add and Sub blend by the
// alpha, Multi multiplies, AlphaKey writes the colour only at alpha 255. Colours 0x00RRGGBB.
DWORD BlendedColor(DWORD mode, DWORD src, int alpha, DWORD dst);
// The texels all have the value; false for none.
bool AllTexels(const std::vector<DWORD>& texels, DWORD value);

// One frame: default states, whole viewport, point filtering on stage 0, the back buffer cleared to
// the opaque colour (a COLORREF), then BeginScene unless the frame's tasks open their own scenes
// (scene false). End reads the back buffer back, 800 per row.
class CTestFrame {
public:
    CTestFrame(CGfxTestGraphics& gfx, COLORREF clear, bool scene = true);
    ~CTestFrame();
    CTestFrame(const CTestFrame&) = delete;
    CTestFrame& operator=(const CTestFrame&) = delete;

    // Ends the scene (once) and answers the back buffer's pixels.
    std::vector<DWORD> End();

private:
    CGfxTestGraphics& m_Gfx;
    bool m_InScene = false;
};

// The smallest rectangle around the pixels of an 800-wide picture that `pick` takes, inside the
// region (right and bottom exclusive); {800, 600, -1, -1} when it takes none.
RECT PixelBounds(const std::vector<DWORD>& pixels, const RECT& region, const std::function<bool(DWORD)>& pick);

// The channels of 0xAARRGGBB colour a and b differ by at most tolerance each, alpha not compared.
::testing::AssertionResult RgbNear(DWORD actual, DWORD expected, int tolerance = 2);

}  // namespace TestSupport
