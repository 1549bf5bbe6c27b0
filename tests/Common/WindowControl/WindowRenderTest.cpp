/*
 * Checks how a window renderer turns a skin's list of layers into placed and blended pictures. A
 * test fills a skin description with layers, hands it to the renderer together with the texture
 * list in Setup(), sets position, size and opacity, and then calls Layout() or Draw(). Most
 * results are read from the laid-out layers, and one test reads pixels back from the screen. The
 * fixture supplies a single white 16 x 16 texture and restores the global settings that the tests
 * change.
 */
#include "Common/WindowControl/WindowRender.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/Texture.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/SkinImage.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace AdvWindow;

// A Variable layer whose every part stretches the white 16 x 16 corner of image 0.
SVariableLayerInfo WhiteFrame(SSkinAnchor left, SSkinAnchor top, SSkinAnchor right, SSkinAnchor bottom) {
    SVariableLayerInfo layer = NewVariableLayerInfo();
    // The margins go in the order left, top, right, bottom. Each is an anchor on the window plus
    // an offset in pixels.
    layer.areaMargin[0] = left;
    layer.areaMargin[1] = top;
    layer.areaMargin[2] = right;
    layer.areaMargin[3] = bottom;
    const DWORD frame[POLY_MARGIN_COUNT] = {4, 4, 4, 4, 8, 8};
    std::copy(std::begin(frame), std::end(frame), layer.frame);
    for (SPolyWindowPart& part : layer.parts)
        part = {0, 0, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    // Applies when the anchors leave less room, as in the crossed layer below, whose width of 0
    // becomes 12.
    layer.minSize = {12, 12};
    return layer;
}

class WindowRenderTest : public ::testing::Test {
protected:
    // The opacity tests change the global settings, so a copy is kept and written back in the
    // destructor.
    WindowRenderTest() : m_saved(g_SystemInf) {
        // The window's video texture is made and filled here; the list's own texture is replaced.
        const UINT sizes[] = {16};
        EXPECT_EQ(m_textures.Create(&m_gfx.Graphics(), 1, sizes), S_OK);
        TestSupport::MakeSolidTexture(m_gfx.Graphics(), m_image, 0xFFFFFFFF, 16);
        CVTexture* texture = nullptr;
        EXPECT_EQ(m_textures.GetTexture(0, &texture), S_OK);
        // The source has to be set before Upload(), which fills the video texture from it.
        EXPECT_EQ(texture->SetSource(&m_image), S_OK);
        EXPECT_EQ(m_textures.Upload(true), S_OK);
        g_SystemInf.SetWindowOpacity(255);
    }
    ~WindowRenderTest() override {
        m_textures.Release();
        g_SystemInf = m_saved;
    }

    // Layers keep the order in which they were added. The cast is unchecked, so index must name a
    // Variable layer, not a fixed one.
    const CPolyWindow& Frame(CWindowRender& render, DWORD index) {
        return static_cast<CWindowRender_VariableLayer*>(render.GetLayer(index))->Frame();
    }

    TestSupport::LogCapture m_log;
    TestSupport::CGfxTestGraphics m_gfx;
    // Declared before the list that is given its address, so it is destroyed after it.
    CSTexture m_image;
    CSkinVTextureList m_textures;
    CSystemInf m_saved;
};

TEST_F(WindowRenderTest, LayersAreAnchoredOnTheWindow) {
    CWindowSkinInfo info;
    const SVariableLayerInfo inset = WhiteFrame({SKIN_ANCHOR_BEGIN, 8}, {SKIN_ANCHOR_BEGIN, 8},
                                                {SKIN_ANCHOR_END, -8}, {SKIN_ANCHOR_END, -8});
    // Right left of left: a frame of width 0, raised to its minimum.
    const SVariableLayerInfo crossed = WhiteFrame({SKIN_ANCHOR_END, 0}, {SKIN_ANCHOR_BEGIN, 0},
                                                  {SKIN_ANCHOR_BEGIN, 0}, {SKIN_ANCHOR_END, 0});
    SFixedLayerInfo icon = NewFixedLayerInfo();
    icon.x = {SKIN_ANCHOR_END, -32};
    icon.y = {SKIN_ANCHOR_CENTER, 0};
    icon.width = icon.height = 16;
    // The layer types differ, so they are passed through pointers to their common base.
    for (const SSkinLayerInfo* layer : std::initializer_list<const SSkinLayerInfo*>{&inset, &crossed, &icon})
        ASSERT_EQ(info.AddLayer(layer), S_OK);

    CWindowRender render;
    ASSERT_EQ(render.Setup(&info, &m_textures), S_OK);
    ASSERT_EQ(render.GetLayerCount(), 3u);
    EXPECT_TRUE(render.GetLayer(2)->IsFixedLayer());
    const POINT position{100, 400};
    const SIZE size{600, 150};
    render.SetPosition(&position);
    render.SetSize(&size);
    ASSERT_EQ(render.Layout(), S_OK);
    const CPolyWindow& frame = Frame(render, 0);
    // The window spans 100 to 700 across and 400 to 550 down. With 8 pixels off each side that
    // leaves 108 to 692 and 408 to 542, which is 584 x 134.
    EXPECT_EQ(frame.GetX(), 108);
    EXPECT_EQ(frame.GetY(), 408);
    EXPECT_EQ(frame.GetWidth(), 584);
    EXPECT_EQ(frame.GetHeight(), 134);
    // The left edge falls at 700 and the right edge at 100. The frame is placed at 100 and takes
    // its width from minSize.
    EXPECT_EQ(Frame(render, 1).GetX(), 100);
    EXPECT_EQ(Frame(render, 1).GetWidth(), 12);
    const POINT drawn = static_cast<CWindowRender_FixedLayer*>(render.GetLayer(2))->GetDrawnPosition();
    // 700 - 32 = 668, and 400 + 150 / 2 = 475. The centre anchor places the icon's top edge, so
    // half its height is not taken off.
    EXPECT_EQ(drawn.x, 668);
    EXPECT_EQ(drawn.y, 475);
    const SIZE negative{-1, 5};
    EXPECT_EQ(render.SetSize(&negative), E_INVALIDARG);
}

// The opacity a layer draws at: its choice of base (the player's setting), frame or fixed
// opacity, times the window's opacity.
TEST_F(WindowRenderTest, OpacityChainsBaseSettingAndWindow) {
    // In the second row the two factors multiply: 200 * 128 / 255 is 100 after cutting. A fixed
    // opacity is stored as SKIN_OPACITY_FIXED plus its value, so the third row draws at 50
    // whatever the setting.
    const struct {
        DWORD value;
        BYTE setting, window;
        BYTE drawn;
    } cases[] = {
        {SKIN_OPACITY_BASE, 200, 255, 200},
        {SKIN_OPACITY_BASE, 200, 128, 100},
        {SKIN_OPACITY_FIXED + 50, 200, 255, 50},
        {SKIN_OPACITY_FRAME, 200, 255, 255},  // the renderer's frame opacity is 255
        {SKIN_OPACITY_LIMIT, 0, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Set before Layout(), which is where the setting is read.
        g_SystemInf.SetWindowOpacity(c.setting);
        CWindowSkinInfo info;
        SVariableLayerInfo layer = WhiteFrame({}, {}, {SKIN_ANCHOR_END, 0}, {SKIN_ANCHOR_END, 0});
        layer.opacity = c.value;
        ASSERT_EQ(info.AddLayer(&layer), S_OK);
        CWindowRender render;
        ASSERT_EQ(render.Setup(&info, &m_textures), S_OK);
        render.SetOpacity(c.window);
        ASSERT_EQ(render.Layout(), S_OK);
        EXPECT_EQ(Frame(render, 0).GetOpacity(), c.drawn);
    }
    // A change of the player's setting lays the layers out again at the next draw.
    CWindowSkinInfo info;
    const SVariableLayerInfo layer = WhiteFrame({}, {}, {SKIN_ANCHOR_END, 0}, {SKIN_ANCHOR_END, 0});
    ASSERT_EQ(info.AddLayer(&layer), S_OK);
    CWindowRender render;
    ASSERT_EQ(render.Setup(&info, &m_textures), S_OK);
    render.SetOpacity(255);
    ASSERT_EQ(render.Layout(), S_OK);
    g_SystemInf.SetWindowOpacity(64);
    // Neither position, size nor window opacity has changed since the last call, so the changed
    // setting alone must cause the new layout.
    ASSERT_EQ(render.Layout(), S_OK);
    EXPECT_EQ(Frame(render, 0).GetOpacity(), 64);
}

// Read back from the screen: a renderer never given an opacity draws its layers transparent.
TEST_F(WindowRenderTest, ARendererWithoutOpacityDrawsNothing) {
    CWindowSkinInfo info;
    const SVariableLayerInfo layer = WhiteFrame({}, {}, {SKIN_ANCHOR_END, 0}, {SKIN_ANCHOR_END, 0});
    SFixedLayerInfo image = NewFixedLayerInfo();
    image.width = image.height = 16;
    ASSERT_EQ(info.AddLayer(&layer), S_OK);
    ASSERT_EQ(info.AddLayer(&image), S_OK);
    CWindowRender render;
    ASSERT_EQ(render.Setup(&info, &m_textures), S_OK);
    const POINT position{50, 60};
    const SIZE size{100, 40};
    render.SetPosition(&position);
    render.SetSize(&size);
    // The transparent pass has to come first, because once SetOpacity() has been called the
    // renderer is no longer in its initial state.
    for (const bool opaque : {false, true}) {
        // A value above 255 counts as full opacity. Cut to a byte, 300 would be 44 and the pixels
        // would come out dark.
        if (opaque) render.SetOpacity(300);
        TestSupport::CTestFrame screen(m_gfx, 0);
        // Layout() is not called here, so drawing has to place the layers by itself.
        ASSERT_EQ(render.Draw(&m_gfx.Graphics(), nullptr), S_OK);
        const std::vector<DWORD> pixels = screen.End();
        const DWORD expected = opaque ? 0xFFFFFF : 0;
        // Pixels are stored in rows of 800. This one is (100, 80), the middle of the window; the
        // next is (52, 62), two pixels in from its corner.
        EXPECT_TRUE(TestSupport::RgbNear(pixels[80 * 800 + 100], expected)) << opaque;
        EXPECT_TRUE(TestSupport::RgbNear(pixels[62 * 800 + 52], expected)) << opaque;
    }
}

TEST_F(WindowRenderTest, ABadImageIndexLeavesNoLayers) {
    CWindowSkinInfo info;
    SVariableLayerInfo good = WhiteFrame({}, {}, {}, {});
    SFixedLayerInfo bad = NewFixedLayerInfo();
    // The list holds one texture, so 0 is the only valid index. AddLayer() accepts the 3, and it
    // is Setup() that refuses it.
    bad.image = 3;
    ASSERT_EQ(info.AddLayer(&good), S_OK);
    ASSERT_EQ(info.AddLayer(&bad), S_OK);
    CWindowRender render;
    EXPECT_EQ(render.Setup(&info, &m_textures), E_SKIN_TEXTURE_INDEX);
    // The good layer was added first and is dropped as well: Setup() keeps all layers or none.
    EXPECT_EQ(render.GetLayerCount(), 0u);
    const SSkinLayerInfo other{7};
    EXPECT_EQ(info.AddLayer(&other), E_INVALIDARG);
    EXPECT_EQ(render.AddLayer(&good), E_WINDOW_RENDER_NOT_READY);  // the failed set-up forgot the list
    // A list that was never created is refused as an argument, before the bad image index is
    // reported.
    CSkinVTextureList none;
    EXPECT_EQ(render.Setup(&info, &none), E_INVALIDARG);
}

}  // namespace
