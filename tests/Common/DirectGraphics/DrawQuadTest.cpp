/*
 * Draws single quads straight to the device and checks them by reading the frame back. A typical
 * test makes a small texture, opens a frame with a known clear colour, draws, and ends the frame
 * to get its 800 x 600 pixels. Probes then sit on both sides of an expected edge, so an error of
 * one pixel shows. The refusal test needs no open frame, since it looks only at results and the
 * log. The last test goes the other way and copies the finished screen into a texture.
 */
#include "Common/DirectGraphics/DrawQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::BlendedColor;
using TestSupport::CGfxTestGraphics;
using TestSupport::CTestFrame;
using TestSupport::MakeSolidTexture;
using TestSupport::RgbNear;

constexpr DWORD kTexel = 0xC86428;  // (200, 100, 40)
constexpr DWORD kBackground = 0x3C78B4;
// The same colour as kBackground in COLORREF byte order, with red lowest: the first serves to
// clear the frame, the second to compare pixels.
constexpr COLORREF kBackgroundRef = RGB(0x3C, 0x78, 0xB4);

// Rows are 800 pixels long, so (9, 12) is index 12 * 800 + 9 = 9609. at() throws on a bad index,
// and the top byte is masked off because the tests compare colour only.
DWORD Pixel(const std::vector<DWORD>& pixels, UINT x, UINT y) {
    return pixels.at(static_cast<size_t>(y) * 800 + x) & 0xFFFFFF;
}

TEST(DrawQuadTest, BlendIndexesOutsideTheTableAreRefused) {
    CGfxTestGraphics gfx;
    CSTexture image;
    CVTexture* texture = MakeSolidTexture(gfx.Graphics(), image, 0xFFFFFFFF);
    ASSERT_NE(texture, nullptr);
    IDirect3DDevice9* device = gfx.Device();
    IDirect3DTexture9* d3dTexture = texture->GetTexture();
    const RECT rect{0, 0, 10, 10};
    struct SCase {
        DWORD blend;
        HRESULT expected;
    };
    // Indexes 4 and 5 are recognised but have no implementation, while 7 lies outside the table,
    // so the two kinds give different errors. The device-level and graphics-level functions must
    // agree on them.
    for (const SCase& c : {SCase{4, E_NOTIMPL}, SCase{5, E_NOTIMPL}, SCase{7, E_INVALIDARG}}) {
        SCOPED_TRACE(c.blend);
        // A new capture for every index, so a record left by the previous one cannot satisfy the
        // check at the end.
        TestSupport::LogCapture log;
        EXPECT_EQ(
            DeviceDrawTexture(device, nullptr, 0, 0, d3dTexture, nullptr, 16, 0, 0, 1, 1, 0, 0, 255, c.blend),
            c.expected);
        EXPECT_EQ(DeviceDrawTextureF(device, nullptr, 0, 0, d3dTexture, nullptr, 16, 0, 0, 1, 1, 0, 0, 255,
                                     c.blend),
                  c.expected);
        EXPECT_EQ(
            DrawTexture(&gfx.Graphics(), nullptr, 0, 0, texture, nullptr, 0, 0, 1, 1, 0, 0, 255, c.blend),
            c.expected);
        EXPECT_EQ(DeviceDrawFillRect(device, &rect, 0, 0, 1, 1, 0, 0, 255, c.blend), c.expected);
        EXPECT_EQ(DrawFillRect(&gfx.Graphics(), &rect, 0, 0, 1, 1, 0, 0, 255, c.blend), c.expected);
        EXPECT_TRUE(log.HasRecord("error"));
    }

    TestSupport::LogCapture log;
    EXPECT_EQ(DeviceDrawTexture(nullptr, nullptr, 0, 0, d3dTexture, nullptr, 16, 0, 0, 1, 1, 0, 0, 255, 0),
              E_INVALIDARG);
    EXPECT_EQ(DeviceDrawTexture(device, nullptr, 0, 0, nullptr, nullptr, 16, 0, 0, 1, 1, 0, 0, 255, 0),
              E_INVALIDARG);
    EXPECT_EQ(DrawTexture(nullptr, nullptr, 0, 0, texture, nullptr, 0, 0, 1, 1, 0, 0, 255, 0), E_INVALIDARG);
    EXPECT_EQ(DrawTexture(&gfx.Graphics(), nullptr, 0, 0, nullptr, nullptr, 0, 0, 1, 1, 0, 0, 255, 0),
              E_INVALIDARG);
    // The device-level fill refuses a null rectangle. DrawFillRect accepts one and takes it as the
    // whole back buffer, so its refusal on the next line comes from the null graphics object.
    EXPECT_EQ(DeviceDrawFillRect(device, nullptr, 0, 0, 1, 1, 0, 0, 255, 0), E_INVALIDARG);
    EXPECT_EQ(DrawFillRect(nullptr, nullptr, 0, 0, 1, 1, 0, 0, 255, 0), E_INVALIDARG);
    // A near-zero scale draws nothing and answers 1.
    EXPECT_EQ(
        DeviceDrawTexture(device, nullptr, 0, 0, d3dTexture, nullptr, 16, 0, 0, 0.00005f, 1, 0, 0, 255, 0),
        S_FALSE);
}

TEST(DrawQuadTest, IntegerPositionsSnapTheCornersAndFloatPositionsDoNot) {
    CGfxTestGraphics gfx;
    CSTexture image;
    CVTexture* texture = MakeSolidTexture(gfx.Graphics(), image, 0xFFFFFFFF);
    ASSERT_NE(texture, nullptr);
    // Both quads share one frame. They are 16 rows high and start at rows 10 and 40, so they do
    // not overlap.
    CTestFrame frame(gfx, RGB(0, 0, 0));
    // Origin 0.4: the snapped left edge is floor(9.6) - 0.5 = 8.5, the unsnapped one 9.1.
    ASSERT_EQ(DeviceDrawTexture(gfx.Device(), nullptr, 10, 10, texture->GetTexture(), nullptr, 16, 0.4f, 0, 1,
                                1, 0, RGB(255, 255, 255), 255, GS_BLEND_NORMAL),
              S_OK);
    ASSERT_EQ(DrawTextureF(&gfx.Graphics(), nullptr, 10.0f, 40.0f, texture, nullptr, 0.4f, 0, 1, 1, 0,
                           RGB(255, 255, 255), 255, GS_BLEND_NORMAL),
              S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // Snapped: pixels 9 to 24.
    EXPECT_EQ(Pixel(pixels, 8, 12), 0u);
    // Direct3D 9 has its pixel centres at whole coordinates. The snapped quad runs from 8.5 to 8.5
    // + 16 = 24.5, so 9 is the first centre inside and 24 the last.
    EXPECT_EQ(Pixel(pixels, 9, 12), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 24, 12), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 25, 12), 0u);
    // Unsnapped: 9.1 to 25.1 covers the pixel centres 10 to 25.
    EXPECT_EQ(Pixel(pixels, 9, 42), 0u);
    EXPECT_EQ(Pixel(pixels, 10, 42), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 25, 42), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 26, 42), 0u);
    // Rows: y 10 and 40 with no vertical origin.
    EXPECT_EQ(Pixel(pixels, 12, 9), 0u);
    EXPECT_EQ(Pixel(pixels, 12, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 12, 25), 0xFFFFFFu);
    EXPECT_EQ(Pixel(pixels, 12, 26), 0u);
}

TEST(DrawQuadTest, AnAlphaKeyQuadWritesOnlyTexelsAtOrAboveTheKeyWithoutBlending) {
    CGfxTestGraphics gfx;
    CSTexture image;
    // Columns of four texels with alpha 0, 127, 128 and 255.
    CVTexture* texture = TestSupport::MakeFilledTexture(gfx.Graphics(), image, 16, [](UINT x, UINT) {
        // Dividing x by 4 picks the alpha: texels 0 to 3 get 0, 4 to 7 get 127, 8 to 11 get 128
        // and 12 to 15 get 255.
        const DWORD alphas[4] = {0x00, 0x7F, 0x80, 0xFF};
        return alphas[x / 4] << 24 | kTexel;
    });
    ASSERT_NE(texture, nullptr);
    CTestFrame frame(gfx, kBackgroundRef);
    // In this mode the alpha argument, 128, is the key to compare with and not an opacity.
    ASSERT_EQ(DrawTexture(&gfx.Graphics(), nullptr, 100, 100, texture, nullptr, 0, 0, 1, 1, 0,
                          RGB(255, 255, 255), 128, GS_BLEND_ALPHAKEY),
              S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // The quad starts at x 100, so the probes at 101, 105, 109 and 113 read texels 1, 5, 9 and 13,
    // one from each alpha band.
    EXPECT_EQ(Pixel(pixels, 101, 105), kBackground);
    EXPECT_EQ(Pixel(pixels, 105, 105), kBackground);
    EXPECT_EQ(Pixel(pixels, 109, 105), kTexel);  // alpha 128: written as it is, not blended
    EXPECT_EQ(Pixel(pixels, 113, 105), kTexel);
}

TEST(DrawQuadTest, FillsCoverTheBackBufferAndTurnAboutTheirTopLeftCorner) {
    CGfxTestGraphics gfx;
    {
        CTestFrame frame(gfx, RGB(0, 0, 0));
        // The null rectangle stands for the whole back buffer, so every pixel is checked and not
        // just a sample.
        ASSERT_EQ(
            DrawFillRect(&gfx.Graphics(), nullptr, 0, 0, 1, 1, 0, RGB(10, 200, 30), 255, GS_BLEND_NORMAL),
            S_OK);
        const std::vector<DWORD> pixels = frame.End();
        ASSERT_EQ(pixels.size(), 800u * 600u);
        EXPECT_TRUE(
            std::all_of(pixels.begin(), pixels.end(), [](DWORD p) { return (p & 0xFFFFFF) == 0x0AC81E; }));
    }
    CTestFrame frame(gfx, RGB(0, 0, 0));
    // A zero scale is not refused: the quad is degenerate and draws nothing.
    const RECT whole{0, 0, 800, 600};
    // White over the whole screen would be seen by the black probes below if the zero scale drew
    // anything. The textured functions answer S_FALSE for such a scale; this one answers S_OK.
    EXPECT_EQ(
        DeviceDrawFillRect(gfx.Device(), &whole, 0, 0, 0, 0, 0, RGB(255, 255, 255), 255, GS_BLEND_NORMAL),
        S_OK);
    // Origin (10, 10) at scale 2: the rectangle's point (10, 10) stays on (100, 100).
    const RECT rect{100, 100, 150, 120};
    // The left edge is 100 - 10 * 2 = 80 and so is the top. The 50 x 20 rectangle doubles to 100 x
    // 40, so it covers columns 80 to 179 and rows 80 to 119.
    ASSERT_EQ(DeviceDrawFillRect(gfx.Device(), &rect, 10, 10, 2, 2, 0, RGB(255, 0, 0), 255, GS_BLEND_NORMAL),
              S_OK);
    const std::vector<DWORD> pixels = frame.End();
    EXPECT_EQ(Pixel(pixels, 79, 90), 0u);
    EXPECT_EQ(Pixel(pixels, 80, 80), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 179, 119), 0xFF0000u);
    EXPECT_EQ(Pixel(pixels, 180, 100), 0u);
    EXPECT_EQ(Pixel(pixels, 100, 120), 0u);
    EXPECT_EQ(Pixel(pixels, 400, 300), 0u);
}

TEST(DrawQuadTest, FillsBlendByTheirMode) {
    // Colour (200, 100, 40) at alpha 128 over the background.
    const auto expected = [](DWORD mode) {
        if (mode == GS_BLEND_MULTI) {
            // The colour lightened towards white by the inverse alpha, times the destination.
            DWORD lightened = 0;
            // Works on one channel at a time, with 127 = 255 - 128 as the inverse alpha. Red 200
            // becomes 200 + 55 * 127 / 255 = 227, green 100 becomes 177 and blue 40 becomes 147.
            for (int shift = 0; shift < 24; shift += 8) {
                const DWORD c = (kTexel >> shift) & 0xFF;
                lightened |= (c + (255 - c) * 127 / 255) << shift;
            }
            return BlendedColor(mode, lightened, 128, kBackground);
        }
        // AlphaKey: vertex alpha 255 passes the key 128 and is written as it is.
        return BlendedColor(mode, kTexel, mode == GS_BLEND_ALPHAKEY ? 255 : 128, kBackground);
    };
    CGfxTestGraphics gfx;
    for (DWORD mode : {GS_BLEND_NORMAL, GS_BLEND_ADD, GS_BLEND_SUB, GS_BLEND_MULTI, GS_BLEND_ALPHAKEY}) {
        SCOPED_TRACE(mode);
        CTestFrame frame(gfx, kBackgroundRef);
        const RECT rect{10, 10, 20, 20};
        ASSERT_EQ(DrawFillRect(&gfx.Graphics(), &rect, 0, 0, 1, 1, 0, RGB(200, 100, 40), 128, mode), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        // Blending rounds on the device, so the colour is compared with a tolerance. The pixel at
        // x 20 must match exactly, since the rectangle's right edge is exclusive.
        EXPECT_TRUE(RgbNear(Pixel(pixels, 15, 15), expected(mode)));
        EXPECT_EQ(Pixel(pixels, 20, 15), kBackground);
    }
}

TEST(DrawQuadTest, AMaskStretchedOverTheScreenGivesTheColour) {
    CGfxTestGraphics gfx;
    CSTexture shapeImage, maskImage;
    CVTexture* shape =
        MakeSolidTexture(gfx.Graphics(), shapeImage, 0xFF000000);  // opaque: the colour comes from the mask
    // The texel's colour encodes its own position, red from x and green from y, so a mask that is
    // shifted or scaled wrongly gives a visibly different value.
    CVTexture* mask = TestSupport::MakeFilledTexture(gfx.Graphics(), maskImage, 1024, [](UINT x, UINT y) {
        return 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
    });
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(mask, nullptr);
    CTestFrame frame(gfx, RGB(0, 0, 0));
    // Point filtering keeps neighbouring texels from mixing, which the exact comparison below
    // depends on.
    gfx->SetPointFilter(1);
    const RECT screen{0, 0, 800, 600};
    ASSERT_EQ(DrawTextureMasked(&gfx.Graphics(), nullptr, 100, 50, shape, nullptr, 0, 0, 1, 1, 0, 255, mask,
                                &screen, true),
              S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // The shape covers (100, 50) to (115, 65), and the mask is laid over the screen one texel to a
    // pixel. Pixel (107, 58) must therefore show 0x6B3A40.
    for (auto [x, y] : {std::pair{100u, 50u}, {107u, 58u}, {115u, 65u}})
        EXPECT_EQ(Pixel(pixels, x, y), (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40) << x << "," << y;
    EXPECT_EQ(Pixel(pixels, 116, 60), 0u);

    // Opened only after the good draw, so the record must come from the call with the null mask.
    TestSupport::LogCapture log;
    EXPECT_EQ(DrawTextureMasked(&gfx.Graphics(), nullptr, 0, 0, shape, nullptr, 0, 0, 1, 1, 0, 255, nullptr,
                                &screen, true),
              E_INVALIDARG);
    EXPECT_TRUE(log.HasRecord("error"));
}

TEST(DrawQuadTest, TheHalfSizeCaptureShrinksTheRenderTarget) {
    CGfxTestGraphics gfx;
    CVTexture* target = nullptr;
    // Made as a render target, which the copy needs: the plain texture at the end of the test is
    // refused. Its 1024 texels leave a margin around the 400 x 300 picture.
    ASSERT_EQ(gfx->CreateTexture(&target, 1024, 1, -1, true, u"screen"), S_OK);
    {
        CTestFrame frame(gfx, RGB(0, 0, 255));
        const RECT left{0, 0, 400, 600};
        const RECT corner{0, 0, 100, 100};
        ASSERT_EQ(DrawFillRect(&gfx.Graphics(), &left, 0, 0, 1, 1, 0, RGB(255, 0, 0), 255, 0), S_OK);
        // Drawn after the red half, because it must lie on top of it.
        ASSERT_EQ(DrawFillRect(&gfx.Graphics(), &corner, 0, 0, 1, 1, 0, RGB(0, 255, 0), 255, 0), S_OK);
        frame.End();
    }
    // Seeded with -1 so that the zeros expected for left and top can only come from the call.
    RECT out{-1, -1, -1, -1};
    ASSERT_EQ(CaptureScreenHalf(target, &out), S_OK);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 400);
    EXPECT_EQ(out.bottom, 300);
    const std::vector<DWORD> texels = gfx.ReadTexture(target->GetTexture());
    ASSERT_EQ(texels.size(), 1024u * 1024u);
    const auto texel = [&](UINT x, UINT y) { return texels[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFF; };
    // Texel (x, y) shows screen pixel (2x, 2y). (25, 25) comes from (50, 50) in the green corner,
    // (25, 75) from (50, 150) below it, and (250, 150) from (500, 300) on the blue background.
    EXPECT_EQ(texel(25, 25), 0x00FF00u);
    EXPECT_EQ(texel(25, 75), 0xFF0000u);
    EXPECT_EQ(texel(150, 150), 0xFF0000u);
    EXPECT_EQ(texel(250, 150), 0x0000FFu);
    EXPECT_EQ(texel(399, 299), 0x0000FFu);
    EXPECT_EQ(texel(400, 100), 0u);  // beyond the half-size copy
    EXPECT_EQ(texel(100, 300), 0u);

    // Failures answer their error and leave the out rectangle alone.
    CVTexture neverMade;
    RECT untouched{7, 7, 7, 7};
    EXPECT_EQ(CaptureScreenHalf(nullptr, &untouched), E_INVALIDARG);
    // A texture object that was never created answers E_PENDING, which tells it apart from a null
    // pointer.
    EXPECT_EQ(CaptureScreenHalf(&neverMade, &untouched), E_PENDING);
    CSTexture image;
    CVTexture* plain = MakeSolidTexture(gfx.Graphics(), image, 0);  // not a render target
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CaptureScreenHalf(plain, &untouched), D3DERR_INVALIDCALL);
    EXPECT_EQ(untouched.left, 7);
}

}  // namespace
