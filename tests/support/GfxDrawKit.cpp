/*
 * Prepares textures and frames for drawing tests and judges the pixels that come out. A texture is
 * filled in system memory and uploaded to a video texture; a CTestFrame sets known states and
 * clears the back buffer, the test draws, and End returns the pixels. BlendedColor works out the
 * expected colour, which RgbNear compares with some tolerance, while PixelBounds finds where
 * something was drawn. Failures are reported to the running test without ending it, so callers
 * must check for null or empty results.
 */
#include "tests/support/GfxDrawKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

namespace TestSupport {

CVTexture* MakeFilledTexture(CGraphics& graphics, CSTexture& image, UINT size, const TexelFn& texel) {
    if (FAILED(image.CreateSystemMemory(&graphics, size, 0))) {
        ADD_FAILURE() << "no system texture";
        return nullptr;
    }
    void* bits = nullptr;
    INT pitch = 0;
    if (FAILED(image.LockRect(0, nullptr, 0, &bits, &pitch))) {
        ADD_FAILURE() << "system texture not locked";
        return nullptr;
    }
    for (UINT y = 0; y < size; ++y) {
        // Rows are stepped by the pitch, which may be larger than size * 4 bytes.
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch);
        for (UINT x = 0; x < size; ++x)
            row[x] = texel(x, y);
    }
    image.UnlockRect(0);
    CVTexture* video = nullptr;
    if (FAILED(graphics.CreateTexture(&video, size, 1, 0, false, u"test")) ||
        FAILED(video->SetSource(&image)) || FAILED(video->Upload(true))) {
        ADD_FAILURE() << "video texture not made";
        return nullptr;
    }
    return video;
}

CVTexture* MakeSolidTexture(CGraphics& graphics, CSTexture& image, DWORD argb, UINT size) {
    return MakeFilledTexture(graphics, image, size, [argb](UINT, UINT) { return argb; });
}

SSpriteOverTexture::SSpriteOverTexture(UINT capacity, UINT textureSize) {
    CVTexture* made = MakeSolidTexture(gfx.Graphics(), image, 0, textureSize);
    // The batch is left uncreated when there is no texture, so a test should check texture before
    // it draws.
    if (!made) return;
    EXPECT_EQ(sprite.Create(capacity), S_OK);
    EXPECT_EQ(sprite.SetTexture(made), S_OK);
    texture = made;
}

// Works on each channel alone and rounds at the end. With source 200, alpha 128 and destination
// 100, Normal gives 150, Add 200, Sub 0 (held at zero) and Multi 78, which ignores alpha. An
// unlisted mode keeps the destination, and the top byte of the result is 0.
DWORD BlendedColor(DWORD mode, DWORD src, int alpha, DWORD dst) {
    DWORD out = 0;
    const double a = alpha / 255.0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        double c = d;
        switch (mode) {
            case GS_BLEND_NORMAL:
                c = s * a + d * (1 - a);
                break;
            case GS_BLEND_ADD:
                c = std::min(255.0, d + s * a);
                break;
            case GS_BLEND_SUB:
                c = std::max(0.0, d - s * a);
                break;
            case GS_BLEND_MULTI:
                c = s * d / 255.0;
                break;
            case GS_BLEND_ALPHAKEY:
                c = alpha == 255 ? s : d;
                break;
        }
        out |= static_cast<DWORD>(std::lround(c)) << shift;
    }
    return out;
}

bool AllTexels(const std::vector<DWORD>& texels, DWORD value) {
    // all_of is true for an empty range, so without this test a failed read-back would pass as a
    // match.
    return !texels.empty() &&
           std::all_of(texels.begin(), texels.end(), [value](DWORD t) { return t == value; });
}

// Setting every state here keeps a frame independent of what an earlier one on the same device
// left behind.
CTestFrame::CTestFrame(CGfxTestGraphics& gfx, COLORREF clear, bool scene) : m_Gfx(gfx) {
    CGraphics& g = gfx.Graphics();
    g.ApplyDefaultStates();
    g.ResetViewport();
    g.SetPointFilter(0);
    g.SetClearColor(clear);
    EXPECT_EQ(g.ClearScreen(), S_OK);
    if (!scene) return;
    EXPECT_EQ(g.BeginScene(), S_OK);
    m_InScene = true;
}

CTestFrame::~CTestFrame() {
    // Closes the scene when a test leaves early without calling End.
    if (m_InScene) m_Gfx.Graphics().EndScene();
}

std::vector<DWORD> CTestFrame::End() {
    // The scene has to end before the pixels are read. A second End skips this and reads the
    // buffer again.
    if (m_InScene) {
        EXPECT_EQ(m_Gfx.Graphics().EndScene(), S_OK);
        m_InScene = false;
    }
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_Gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        ADD_FAILURE() << "no back buffer";
        return {};
    }
    std::vector<DWORD> pixels = m_Gfx.ReadSurface(backBuffer);
    // GetBackBuffer added a reference, which must be given back or the device could not be fully
    // released.
    backBuffer->Release();
    return pixels;
}

::testing::AssertionResult RgbNear(DWORD actual, DWORD expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        // Signed values let the difference go below zero; as DWORD, 3 - 5 would wrap to a huge
        // number.
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06X is not near 0x%06X", actual & 0xFFFFFFu,
                          expected & 0xFFFFFFu);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

RECT PixelBounds(const std::vector<DWORD>& pixels, const RECT& region, const std::function<bool(DWORD)>& pick) {
    // Starts inside out so that the first hit sets all four sides: a single pixel at (10, 20)
    // gives {10, 20, 11, 21}.
    RECT box{800, 600, -1, -1};
    for (LONG y = std::max<LONG>(region.top, 0); y < std::min<LONG>(region.bottom, 600); ++y)
        for (LONG x = std::max<LONG>(region.left, 0); x < std::min<LONG>(region.right, 800); ++x) {
            const size_t at = static_cast<size_t>(y) * 800 + static_cast<size_t>(x);
            // The size check covers a short or empty picture, such as End returns on failure.
            if (at >= pixels.size() || !pick(pixels[at])) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

}  // namespace TestSupport
