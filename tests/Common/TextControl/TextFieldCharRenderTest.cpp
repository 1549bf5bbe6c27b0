/*
 * Checks how character quads are gathered into vertices and batches, and how they look once drawn.
 * Prepare sets the capacity in characters and batches, DrawChar appends six vertices for each
 * layer that has a width and opens a batch when the texture changes, and Flush draws what was
 * gathered. The CharRenderTest cases read the vertices, batches and counts back without drawing a
 * frame. The CharRenderDrawTest cases put a strip into a glyph texture, upload it, draw it into an
 * 800 x 600 frame and compare pixels.
 */
#include "Common/TextControl/TextFieldCharRender.h"

#include <gtest/gtest.h>

#include "Common/TextControl/TextField.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextKit.h"

namespace {

using TestSupport::CGfxTestGraphics;
using TestSupport::CTestFrame;
using TestSupport::RgbNear;
using TestSupport::SPlaneLayers;
using TestSupport::TestCharStyle;

// Two 64-pixel glyph textures on a headless device.
struct SRenderKit {
    SRenderKit() {
        const UINT sides[] = {64, 64};
        EXPECT_EQ(buffer.Create(&gfx.Graphics(), 2, sides), S_OK);
    }
    // Declared before the buffer, so the device exists when the textures are made and outlives
    // them.
    CGfxTestGraphics gfx;
    CTextFieldCharTextureBuffer buffer;
};

// An image with no planes that carries the style its layers are drawn with.
std::unique_ptr<CTextCharaImage> StyledImage(const STextCharStyle& style) {
    auto image = std::make_unique<CTextCharaImage>();
    EXPECT_TRUE(image->ApplyStyle(&style, nullptr));
    return image;
}

// Shadow and edge keep a width of zero and add no quad, so each character drawn with this takes
// six vertices.
STextCharPlacement BodyOnly(INT width, INT height) {
    STextCharPlacement placement{};
    placement.layers.body = STextLayerRect{0, 0, 0, 0, width, height};
    return placement;
}

TEST(CharRenderTest, PrepareTakesOneTo2047Characters) {
    TestSupport::LogCapture log;
    CTextFieldCharRender render;
    EXPECT_EQ(render.Prepare(0, 1), E_INVALIDARG);
    EXPECT_EQ(render.Prepare(2048, 1), E_INVALIDARG);
    EXPECT_EQ(render.Prepare(1, 0), E_INVALIDARG);
    EXPECT_EQ(render.Prepare(2047, 1), S_OK);
    // Prepare may be called again on a renderer that already has a capacity.
    EXPECT_EQ(render.Prepare(1024, 30), S_OK);
}

TEST(CharRenderTest, QuadsAreOnThePixelGridWithTheirLayerColours) {
    SRenderKit kit;
    STextCharStyle style = TestCharStyle(TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE);
    style.colour = RGB(1, 2, 3);
    style.shadowColour = RGB(4, 5, 6);
    style.shadowAlpha = 100;
    style.edgeColour = RGB(7, 8, 9);
    style.edgeAlpha = 300;  // counts as 255
    const auto image = StyledImage(style);
    STextCharPlacement placement{};
    // A layer rectangle holds the offset from the character, the position within the strip and the
    // size. The edge layer below starts 5 texels into the strip, right after the body, and the
    // shadow reuses the texels of the body.
    placement.layers.body = STextLayerRect{3, 4, 0, 0, 5, 6};
    placement.layers.shadow = STextLayerRect{4, 5, 0, 0, 5, 6};
    placement.layers.edge = STextLayerRect{2, 3, 5, 0, 7, 8};
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(4, 2), S_OK);
    CVTexture* texture = kit.buffer.GetTexture(0);
    // The position drops to whole pixels, then the layer offset is added and half a pixel taken
    // off, which lines texels up with Direct3D 9 pixel centres. For the left side of the body,
    // 100.7 becomes 100, plus 3, minus 0.5: 102.5. Its u starts at the strip's 10 and ends at 10 +
    // 5, over the texture side of 64.
    ASSERT_EQ(render.DrawChar(100.7f, 50.2f, 0, 0, 1, 1, 0, image.get(), &placement, texture, 10, 20, 128),
              S_OK);
    ASSERT_EQ(render.GetVertexCount(), 18u);
    struct SQuad {
        float left, top, right, bottom, u0, v0, u1, v1;
        D3DCOLOR colour;
    };
    // Shadow, edge, body; alphas scaled by the opacity 128.
    const SQuad quads[] = {
        {103.5f, 54.5f, 108.5f, 60.5f, 10 / 64.0f, 20 / 64.0f, 15 / 64.0f, 26 / 64.0f, 0x32040506},
        {101.5f, 52.5f, 108.5f, 60.5f, 15 / 64.0f, 20 / 64.0f, 22 / 64.0f, 28 / 64.0f, 0x80070809},
        {102.5f, 53.5f, 107.5f, 59.5f, 10 / 64.0f, 20 / 64.0f, 15 / 64.0f, 26 / 64.0f, 0x80010203},
    };
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(q);
        const SSpriteVertex* v = render.GetVertices() + q * 6;
        const SQuad& e = quads[q];
        // Two triangles without an index buffer: top left, top right, bottom left, then top right,
        // bottom right, bottom left.
        const float xs[6] = {e.left, e.right, e.left, e.right, e.right, e.left};
        const float ys[6] = {e.top, e.top, e.bottom, e.top, e.bottom, e.bottom};
        const float us[6] = {e.u0, e.u1, e.u0, e.u1, e.u1, e.u0};
        const float vs[6] = {e.v0, e.v0, e.v1, e.v0, e.v1, e.v1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, xs[i]) << i;
            EXPECT_FLOAT_EQ(v[i].y, ys[i]) << i;
            EXPECT_FLOAT_EQ(v[i].u, us[i]) << i;
            EXPECT_FLOAT_EQ(v[i].v, vs[i]) << i;
            EXPECT_EQ(v[i].diffuse, e.colour) << i;
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(v[i].rhw, 1.0f);
        }
    }
    // Layers without a width add nothing; a scale works about the given centre.
    const STextCharPlacement body = BodyOnly(4, 4);
    // The half pixel comes off before the scaling. The left side is -0.5, and 2 + (-0.5 - 2) * 2
    // gives -3; the right side is 3.5, and 2 + (3.5 - 2) * 2 gives 5.
    ASSERT_EQ(render.DrawChar(0, 0, 2, 2, 2, 2, 0, image.get(), &body, texture, 0, 0, 255), S_OK);
    ASSERT_EQ(render.GetVertexCount(), 24u);
    // Skips the 18 vertices of the first character. Vertex 0 is the top left corner and vertex 4
    // the bottom right.
    const SSpriteVertex* v = render.GetVertices() + 18;
    EXPECT_FLOAT_EQ(v[0].x, -3.0f);
    EXPECT_FLOAT_EQ(v[0].y, -3.0f);
    EXPECT_FLOAT_EQ(v[4].x, 5.0f);
    EXPECT_FLOAT_EQ(v[4].y, 5.0f);
    // Both characters used the same texture, so they share a batch, whose end is one past its last
    // vertex.
    EXPECT_EQ(render.GetBatchCount(), 1u);
    EXPECT_EQ(render.GetBatches()[0].end, 24);
}

TEST(CharRenderTest, TheCharacterCapacityHoldsAndRefusesTheNext) {
    TestSupport::LogCapture log;
    SRenderKit kit;
    const auto image = StyledImage(TestCharStyle(0));
    const STextCharPlacement placement = BodyOnly(2, 2);
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(1024, 30), S_OK);
    // One texture throughout keeps this to a single batch, so the refusal that follows comes from
    // the character limit.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, kit.buffer.GetTexture(0), 0,
                                  0, 255),
                  S_OK);
    EXPECT_EQ(
        render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, kit.buffer.GetTexture(0), 0, 0, 255),
        E_FAIL);
    EXPECT_EQ(render.GetCharCount(), 1024u);
    EXPECT_EQ(render.GetBatchCount(), 1u);
    // Even with the renderer full, a null image gives E_INVALIDARG: the arguments are checked
    // before the capacity.
    EXPECT_EQ(render.DrawChar(0, 0, 0, 0, 1, 1, 0, nullptr, &placement, kit.buffer.GetTexture(0), 0, 0, 255),
              E_INVALIDARG);
    // Reset empties the renderer but keeps its capacity, so drawing goes on without another
    // Prepare.
    render.Reset();
    EXPECT_EQ(
        render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, kit.buffer.GetTexture(0), 0, 0, 255),
        S_OK);
}

TEST(CharRenderTest, EveryChangeOfTextureTakesABatchUpToTheLimit) {
    TestSupport::LogCapture log;
    SRenderKit kit;
    const auto image = StyledImage(TestCharStyle(0));
    const STextCharPlacement placement = BodyOnly(2, 2);
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(100, 30), S_OK);
    for (int i = 0; i < 30; ++i) {
        // Alternating textures open a new batch on every pass. The 60 characters stay below the
        // capacity of 100, so the batch limit is the one that is reached.
        CVTexture* texture = kit.buffer.GetTexture(i % 2);
        ASSERT_EQ(render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, texture, 0, 0, 255), S_OK)
            << i;
        // The same texture again stays in the batch.
        ASSERT_EQ(render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, texture, 0, 0, 255), S_OK)
            << i;
    }
    EXPECT_EQ(render.GetBatchCount(), 30u);
    // A batch holds two characters of six vertices, hence 12: the last one runs from 348 up to
    // 360.
    EXPECT_EQ(render.GetBatches()[29].first, 29 * 12);
    EXPECT_EQ(render.GetBatches()[29].end, 30 * 12);
    // The last batch used texture 1, so texture 0 would need a 31st batch. The refused character
    // isn't counted.
    EXPECT_EQ(
        render.DrawChar(0, 0, 0, 0, 1, 1, 0, image.get(), &placement, kit.buffer.GetTexture(0), 0, 0, 255),
        E_FAIL);
    EXPECT_EQ(render.GetCharCount(), 60u);
}

TEST(CharRenderTest, FlushNeedsADevice) {
    TestSupport::LogCapture log;
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(1, 1), S_OK);
    EXPECT_EQ(render.Flush(nullptr, nullptr), E_INVALIDARG);
    // A graphics object without a device is a valid argument that can't draw, so the error differs
    // from the one for null.
    CGraphics none;
    EXPECT_EQ(render.Flush(&none, nullptr), E_FAIL);
}

TEST(CharRenderDrawTest, APixelStripLightsOneColumn) {
    SRenderKit kit;
    SPlaneLayers strip(1, 16);
    STextCharPlacement placement{strip.layers, 0, 0, 0};
    POINT place{};
    // Allocate fills in the texture index and the place of the strip, both of which DrawChar needs
    // later.
    ASSERT_EQ(kit.buffer.Allocate(strip.layers, &placement.textureIndex, &place), S_OK);
    CVTexture* texture = kit.buffer.GetTexture(placement.textureIndex);
    // The strip was written to the system-memory copy; until the upload the video texture doesn't
    // have it.
    ASSERT_EQ(texture->Upload(true), S_OK);
    const auto image = StyledImage(TestCharStyle(0));
    struct SCase {
        float x;
        UINT opacity;
        UINT column;
        BYTE level;
    };
    // Fractional positions go down to the pixel; the opacity scales the strip's full alpha.
    const SCase cases[] = {{100, 255, 100, 255}, {100.75f, 255, 100, 255}, {300, 128, 300, 128}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.x);
        CTextFieldCharRender render;
        ASSERT_EQ(render.Prepare(4, 1), S_OK);
        CTestFrame frame(kit.gfx, RGB(0, 0, 0));
        ASSERT_EQ(render.DrawChar(c.x, 50, 0, 0, 1, 1, 0, image.get(), &placement, texture, place.x, place.y,
                                  c.opacity),
                  S_OK);
        ASSERT_EQ(render.Flush(&kit.gfx.Graphics(), nullptr), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        ASSERT_EQ(pixels.size(), 800u * 600u);
        // The multiplication repeats the level in red, green and blue: 128 gives 0x808080.
        const DWORD lit = 0x010101u * c.level;
        // The window reaches two pixels past the strip on each side, so a quad that is shifted or
        // blurred into its neighbours fails too. The strip itself covers rows 50 to 65.
        for (UINT y = 48; y < 68; ++y) {
            for (UINT x = c.column - 2; x <= c.column + 2; ++x) {
                const bool inside = x == c.column && y >= 50 && y < 66;
                EXPECT_TRUE(RgbNear(pixels[y * 800 + x], inside ? lit : 0, 1)) << x << "," << y;
            }
        }
    }
}

TEST(CharRenderDrawTest, ATemporarilyReleasedTextureDrawsNothing) {
    SRenderKit kit;
    SPlaneLayers strip(4, 4);
    STextCharPlacement placement{strip.layers, 0, 0, 0};
    POINT place{};
    ASSERT_EQ(kit.buffer.Allocate(strip.layers, &placement.textureIndex, &place), S_OK);
    CVTexture* texture = kit.buffer.GetTexture(placement.textureIndex);
    ASSERT_EQ(texture->Upload(true), S_OK);
    // The request just marks the textures; ProcessTempReleases is what lets them go.
    ASSERT_EQ(kit.buffer.RequestTempRelease(), S_OK);
    ASSERT_EQ(kit.gfx->ProcessTempReleases(), S_OK);
    const auto image = StyledImage(TestCharStyle(0));
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(1, 1), S_OK);
    CTestFrame frame(kit.gfx, RGB(0, 0, 0));
    ASSERT_EQ(render.DrawChar(10, 10, 0, 0, 1, 1, 0, image.get(), &placement, texture, place.x, place.y, 255),
              S_OK);
    // Without its texture the quad would come out as a white box.
    EXPECT_EQ(render.Flush(&kit.gfx.Graphics(), nullptr), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // The 4 x 4 strip would cover 10 to 13 both ways, so this pixel lies well inside it.
    EXPECT_TRUE(RgbNear(pixels[11 * 800 + 11], 0));
}

TEST(CharRenderDrawTest, AGlyphDrawsItsBodyOverItsEdge) {
    TestSupport::CBoxGlyphs glyphs;
    SRenderKit kit;
    CTextField field;
    // PlaceCharImage takes its room from the buffer that the field is registered with and fails
    // without one.
    ASSERT_EQ(kit.buffer.Register(&field), S_OK);
    STextCharStyle style = TestCharStyle(TEXT_CHAR_EDGE);
    style.colour = RGB(255, 0, 0);
    style.edgeColour = RGB(0, 0, 255);
    style.edgeX = style.edgeY = 1;
    // The full 8 x 8 block of the box font: its body lands at the character position.
    const auto image = glyphs.Make(u'あ', style);
    STextCharPlacement placement{};
    ASSERT_EQ(field.PlaceCharImage(image.get(), &placement), S_OK);
    CVTexture* texture = kit.buffer.GetTexture(placement.textureIndex);
    ASSERT_EQ(texture->Upload(true), S_OK);
    CTextFieldCharRender render;
    ASSERT_EQ(render.Prepare(1, 1), S_OK);
    CTestFrame frame(kit.gfx, RGB(0, 0, 0));
    // With a scale of 1 and no rotation the centre at (4, 4) has no effect on the result.
    ASSERT_EQ(render.DrawChar(200, 100, 4, 4, 1, 1, 0, image.get(), &placement, texture, placement.x,
                              placement.y, 255),
              S_OK);
    ASSERT_EQ(render.Flush(&kit.gfx.Graphics(), nullptr), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    auto at = [&](UINT x, UINT y) { return pixels[y * 800 + x]; };
    // The body covers 200 to 207 across and 100 to 107 down. These are two opposite corners, which
    // the edge would tint if it were drawn last.
    EXPECT_TRUE(RgbNear(at(200, 100), 0xFF0000));
    EXPECT_TRUE(RgbNear(at(207, 107), 0xFF0000));
    EXPECT_TRUE(RgbNear(at(199, 103), 0x0000FF));  // the outline beside the middle of a side
    EXPECT_TRUE(RgbNear(at(208, 104), 0x0000FF));
    EXPECT_TRUE(RgbNear(at(203, 108), 0x0000FF));
    // An edge of 1 ends one pixel out, so the second pixel from the body is background again.
    EXPECT_TRUE(RgbNear(at(198, 103), 0));
    EXPECT_TRUE(RgbNear(at(209, 104), 0));
}

}  // namespace
