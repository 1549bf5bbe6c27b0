/*
 * Draws small quads through IDirect3DDevice9, reads the target back and compares the pixels with
 * fixed values or with a formula worked out on the CPU. The shared fixture supplies a grey target
 * with depth test and culling off; a test then sets its stages and states, binds textures, draws,
 * and reads back. Vertices are already in screen space, and Direct3D 9 puts pixel centres at whole
 * coordinates, so quad edges at n - 0.5 cover whole pixels and leave none half covered. The
 * parameterised suites derive from the same fixture and run one body over a table of cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;
using TestSupport::ColorNear;

// GoogleTest builds a new fixture object for each test and each parameter, so states set by one
// test don't reach the next. Tests may therefore leave render states changed when they end.
class D3D9DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dev.Device());
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        // Depth test and culling go off here so that a quad's visibility depends on neither its z
        // nor its winding; the depth and culling test turns them back on itself.
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    }

    // An A8R8G8B8 render target that reads back its alpha.
    CComRef<IDirect3DSurface9> UseAlphaTarget(UINT width, UINT height) {
        CComRef<IDirect3DSurface9> target;
        // The TRUE argument makes the surface lockable. EXPECT is used because ASSERT can't return
        // from a function that has a return value.
        EXPECT_EQ(m_dev->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                            target.Out(), nullptr),
                  D3D_OK);
        EXPECT_EQ(m_dev->SetRenderTarget(0, target.Get()), D3D_OK);
        return target;
    }

    // Setting render target 0 also resets the viewport to the size of the new target, so this
    // brings back the full 800 by 600 area as well as the surface.
    void RestoreBackBuffer() {
        CComRef<IDirect3DSurface9> back;
        ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderTarget(0, back.Get()), D3D_OK);
    }

    // Sets all six combiner states of one stage, so no operation or argument is left over from an
    // earlier call on that stage. Other stages keep theirs: stage 1 is disabled by default, which
    // ends the chain after stage 0.
    void SetStage(DWORD stage, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp,
                  DWORD alphaArg1, DWORD alphaArg2) {
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_COLORARG1, colorArg1), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_COLORARG2, colorArg2), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1), D3D_OK);
        EXPECT_EQ(m_dev->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2), D3D_OK);
    }

    // Multiplies texture by vertex colour in both colour and alpha. With no texture bound the
    // texture argument reads as opaque white, so the result is then the plain vertex colour.
    void SetModulateStage0() {
        SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                 D3DTA_DIFFUSE);
    }

    // Mid-grey leaves room in each channel for a blend to lighten or darken it, and serves as the
    // mark of a pixel that no draw has touched.
    static constexpr D3DCOLOR kGrey = 0xFF808080;
    CGfxTestDevice m_dev;
};

// Point sampling at one texel a pixel has to copy the texture unchanged; white vertices make the
// modulate an identity, so the comparison can demand equality.
TEST_F(D3D9DrawTest, CheckerQuadIsTexelExactTopRowFirst) {
    constexpr UINT kW = 64, kH = 32;
    std::vector<DWORD> texels(kW * kH);
    // Red is x * 4 (at most 252), green y * 8 (at most 248), and blue alternates between 0 and
    // 0xFF, so no channel overflows its byte. Texel (3, 2) is 0xFF0C10FF.
    for (UINT y = 0; y < kH; ++y) {
        for (UINT x = 0; x < kW; ++x) {
            // Every texel differs from its neighbours, so a shift by one shows.
            texels[y * kW + x] = 0xFF000000u | (x * 4) << 16 | (y * 8) << 8 | (((x + y) & 1) ? 0xFF : 0x00);
        }
    }
    CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(kW, kH, D3DFMT_A8R8G8B8, texels);
    ASSERT_TRUE(texture);
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    // The quad is 64 by 32 pixels, the texture's own size. Its edges at 9.5 and 73.5 take in pixel
    // columns 10 to 73, and those at 19.5 and 51.5 take in rows 20 to 51.
    m_dev.DrawQuad(9.5f, 19.5f, 73.5f, 51.5f, 0xFFFFFFFF);
    // The device holds a reference to a bound texture; clearing the slot drops it before the local
    // one goes.
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);

    std::vector<DWORD> screen = m_dev.ReadTarget();
    auto at = [&](UINT x, UINT y) { return screen[y * 800 + x]; };
    // Counting the mismatches gives one failure for the whole quad rather than up to 2048; the
    // corner checks below then help to tell a shift or a flip from a general error.
    int wrong = 0;
    for (UINT y = 0; y < kH; ++y) {
        for (UINT x = 0; x < kW; ++x)
            wrong += at(10 + x, 20 + y) != texels[y * kW + x];
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(10, 20), texels[0]);
    EXPECT_EQ(at(73, 51), texels[kW * kH - 1]);
    // Nothing spills past the quad's edges.
    EXPECT_EQ(at(9, 20), kGrey);
    EXPECT_EQ(at(74, 20), kGrey);
    EXPECT_EQ(at(10, 19), kGrey);
    EXPECT_EQ(at(10, 52), kGrey);
}

// The render states of the engine's five blend modes over grey, with an opaque white texture and a
// vertex colour made by each mode's colour rule from red 255, green 64, blue 0, alpha 128.
struct SBlendCase {
    const char* name;
    BOOL blendEnable;
    DWORD src, dst, op;
    // Compared with GREATEREQUAL: 1 drops only fragments of alpha 0, while 255 keeps only fully
    // opaque ones.
    DWORD alphaRef;
    D3DCOLOR diffuse;
    D3DCOLOR expected;
};

class D3D9BlendTest : public D3D9DrawTest, public ::testing::WithParamInterface<SBlendCase> {};

TEST_P(D3D9BlendTest, GivesTheExpectedBytes) {
    const SBlendCase& c = GetParam();
    CComRef<IDirect3DTexture9> white =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, 0xFFFFFFFF));
    // The white texture passes the vertex colour and alpha through the modulate unchanged, so
    // c.diffuse is exactly what reaches the alpha test and the blend.
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blendEnable), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, c.src), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, c.dst), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_BLENDOP, c.op), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, c.alphaRef), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, white.Get()), D3D_OK);
    // Covers pixels 0 to 15 both ways: (7, 7) lies well inside, and (16, 7) is the first column
    // outside and must keep its grey.
    m_dev.DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, c.diffuse);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    EXPECT_TRUE(ColorNear(m_dev.TargetPixel(7, 7), c.expected));
    EXPECT_EQ(m_dev.TargetPixel(16, 7), kGrey);
}

// Red and green traced: Normal gives 255 * 128/255 + 128 * 127/255 = 192 (0xC0) and 32 + 64 = 96
// (0x60). Add gives 128 + 128, clamped to 255, and 32 + 128 = 160 (0xA0). Sub takes the source
// from the target: 128 - 128 = 0 and 128 - 32 = 96. Multi gives 128 * 255/255 = 128 and 128 *
// 159/255 = 80 (0x50).
INSTANTIATE_TEST_SUITE_P(
    EngineModes, D3D9BlendTest,
    ::testing::Values(
        // src = (255, 64, 0) at alpha 128/255 over (128, 128, 128).
        SBlendCase{"Normal", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 1, 0x80FF4000,
                   0xFFC06040},
        SBlendCase{"Add", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 1, 0x80FF4000, 0xFFFFA080},
        SBlendCase{"Sub", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 1, 0x80FF4000,
                   0xFF006080},
        // Multi lightens the colour by the inverse alpha: (255, 159, 127), opaque; the result is src x dst.
        SBlendCase{"Multi", TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 1, 0xFFFF9F7F,
                   0xFF805040},
        // AlphaKey writes unblended where the alpha reaches the reference.
        SBlendCase{"AlphaKey", FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 255,
                   0xFFFF4000, 0xFFFF4000}),
    [](const ::testing::TestParamInfo<SBlendCase>& info) { return std::string(info.param.name); });

TEST_F(D3D9DrawTest, AlphaTestDropsTexelsBelowTheReference) {
    // Left half opaque, right half at alpha 0x80; the reference 255 lets only the left half through.
    std::vector<DWORD> texels(16 * 16);
    // The texture is 16 texels wide, so i % 16 is the column and columns 0 to 7 are the opaque
    // ones.
    for (UINT i = 0; i < texels.size(); ++i)
        texels[i] = (i % 16) < 8 ? 0xFFFFFFFF : 0x80FFFFFF;
    CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(16, 16, D3DFMT_A8R8G8B8, texels);
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 255), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    // The vertex alpha is 0xFF, so the modulate keeps the texel's alpha: 255 >= 255 passes on the
    // left, 128 >= 255 fails on the right. Blending is off, so what passes is written as it is.
    m_dev.DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF2040FF);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(3, 3), 0xFF2040FFu);
    EXPECT_EQ(m_dev.TargetPixel(12, 3), kGrey);
}

// Covers both ways of drawing without a texture: a modulate whose texture argument has nothing
// bound, and a stage that selects the vertex colour directly.
TEST_F(D3D9DrawTest, ModulateWithoutTextureGivesTheDiffuseColour) {
    SetModulateStage0();
    m_dev.DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xFF3366CC);
    EXPECT_EQ(m_dev.TargetPixel(5, 5), 0xFF3366CCu);
    // The untextured select of the engine's untextured draws gives the same.
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
             D3DTA_CURRENT);
    // Starts at pixel 16, just right of the first quad, so pixel 20 can only have come from this
    // draw.
    m_dev.DrawQuad(15.5f, -0.5f, 31.5f, 15.5f, 0xFF112233);
    EXPECT_EQ(m_dev.TargetPixel(20, 5), 0xFF112233u);
}

TEST_F(D3D9DrawTest, StageOneAlphaDisableKeepsStageZeroAlpha) {
    // The back buffer is X8R8G8B8 and stores no alpha, so the stage alpha can only be checked on a
    // target that does.
    CComRef<IDirect3DSurface9> target = UseAlphaTarget(32, 32);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0), D3D_OK);
    CComRef<IDirect3DTexture9> picture =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, 0x80FFFFFF));
    CComRef<IDirect3DTexture9> mask =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, 0x10FF8040));
    SetModulateStage0();
    // The colour argument is DIFFUSE, not CURRENT, so the colour of stage 0 is discarded.
    // Disabling only the alpha operation passes the alpha of stage 0 on: the result has 0x80 from
    // the picture, and would have 0x10 if the mask's alpha leaked in.
    SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
    ASSERT_EQ(m_dev->SetTexture(0, picture.Get()), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(1, mask.Get()), D3D_OK);
    // The members must follow the order the FVF below implies: position with rhw, diffuse colour,
    // then two pairs of texture coordinates. By default stage 0 reads the first pair and stage 1
    // the second.
    struct SMaskVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u, v, mu, mv;
    };
    const float e = 31.5f;
    const SMaskVertex v[6] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0}, {e, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 1, 0},
        {-0.5f, e, 0, 1, 0xFFFFFFFF, 0, 1, 0, 1},     {e, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0, 1, 0},
        {e, e, 0, 1, 0xFFFFFFFF, 1, 1, 1, 1},         {-0.5f, e, 0, 1, 0xFFFFFFFF, 0, 1, 0, 1}};
    ASSERT_EQ(m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    // DrawPrimitiveUP takes its stride from the struct and is valid only between BeginScene and
    // EndScene.
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SMaskVertex)), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(1, nullptr), D3D_OK);
    // Colour: stage 1's mask x diffuse; alpha: stage 0's picture x diffuse.
    EXPECT_TRUE(ColorNear(m_dev.TargetPixel(16, 16), 0x80FF8040));
    RestoreBackBuffer();
}

// Vertices with D3DFVF_XYZRHW are absolute screen positions: the viewport's origin isn't added to
// them, but its rectangle still cuts off what is drawn.
TEST_F(D3D9DrawTest, ViewportClipsButVerticesStayInScreenPixels) {
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
             D3DTA_CURRENT);
    // Covers columns 100 to 119 and rows 50 to 59.
    D3DVIEWPORT9 viewport{100, 50, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_dev->SetViewport(&viewport), D3D_OK);
    // The quad starts at column 110 and spans the full height, so only columns 110 to 119 of rows
    // 50 to 59 are painted. Were the vertices relative to the viewport, nothing would appear at
    // column 110.
    m_dev.DrawQuad(109.5f, -0.5f, 799.5f, 599.5f, 0xFF00FF00);
    EXPECT_EQ(m_dev.TargetPixel(110, 50), 0xFF00FF00u);
    EXPECT_EQ(m_dev.TargetPixel(119, 59), 0xFF00FF00u);
    EXPECT_EQ(m_dev.TargetPixel(109, 55), kGrey);  // left of the quad
    EXPECT_EQ(m_dev.TargetPixel(120, 55), kGrey);  // right of the viewport
    EXPECT_EQ(m_dev.TargetPixel(115, 60), kGrey);  // below the viewport
    // Clear keeps to the viewport too.
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(100, 50), 0xFF0000FFu);
    EXPECT_EQ(m_dev.TargetPixel(99, 50), kGrey);
    // 790 + 20 = 810 runs past the 800 pixels of the target, so the viewport must be refused.
    D3DVIEWPORT9 outside{790, 0, 20, 10, 0.0f, 1.0f};
    EXPECT_EQ(m_dev->SetViewport(&outside), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DrawTest, DepthTestAndCulling) {
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
             D3DTA_CURRENT);
    ASSERT_EQ(m_dev->SetFVF(TestSupport::kTestVertexFvf), D3D_OK);
    // Corners in the engine's order: top-left, top-right, bottom-left (clockwise on screen), ...
    auto quad = [&](float x0, float z, D3DCOLOR c, bool reversed) {
        // Eight pixels square: x0 = 15.5 covers columns 16 to 23 and rows 0 to 7.
        const float x1 = x0 + 8.0f, y0 = -0.5f, y1 = 7.5f;
        TestSupport::STestVertex v[6] = {{x0, y0, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 0, 0},
                                         {x0, y1, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 0, 0},
                                         {x1, y1, z, 1, c, 0, 0}, {x0, y1, z, 1, c, 0, 0}};
        // Exchanging the last two corners of each triangle turns its winding round and leaves the
        // area covered the same.
        if (reversed) {
            std::swap(v[1], v[2]);
            std::swap(v[4], v[5]);
        }
        // An ASSERT in a lambda leaves only the lambda; the test itself goes on after a failure
        // here.
        ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
        ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    };
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    // The default comparison is LESSEQUAL. Against the cleared 1.0 the red passes and stores 0.3,
    // the green fails with 0.6 > 0.3, and the blue passes and stores 0.1.
    quad(-0.5f, 0.3f, 0xFFFF0000, false);
    quad(-0.5f, 0.6f, 0xFF00FF00, false);  // behind: hidden
    EXPECT_EQ(m_dev.TargetPixel(3, 3), 0xFFFF0000u);
    quad(-0.5f, 0.1f, 0xFF0000FF, false);  // in front
    EXPECT_EQ(m_dev.TargetPixel(3, 3), 0xFF0000FFu);
    // With writes off the test still runs. Yellow at 0.0 passes but must not store its depth: had
    // it done so, cyan at 0.05 would fail against 0.0 instead of passing against 0.1.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE), D3D_OK);
    quad(-0.5f, 0.0f, 0xFFFFFF00, false);  // drawn, but the depth stays 0.1
    quad(-0.5f, 0.05f, 0xFF00FFFF, false);
    EXPECT_EQ(m_dev.TargetPixel(3, 3), 0xFF00FFFFu);
    // Depth goes off before the culling part, so that a missing quad there can only be due to its
    // winding.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);

    // The default culling drops counter-clockwise triangles and keeps the engine's order.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
    quad(15.5f, 0, 0xFF102030, false);
    quad(31.5f, 0, 0xFF102030, true);
    EXPECT_EQ(m_dev.TargetPixel(20, 3), 0xFF102030u);
    EXPECT_EQ(m_dev.TargetPixel(36, 3), kGrey);
    // The opposite setting must swap the outcome. The four quads stand on separate columns from
    // 16, 32, 48 and 64, so each sampled pixel belongs to one draw only.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3D_OK);
    quad(47.5f, 0, 0xFF102030, false);
    quad(63.5f, 0, 0xFF102030, true);
    EXPECT_EQ(m_dev.TargetPixel(52, 3), kGrey);
    EXPECT_EQ(m_dev.TargetPixel(68, 3), 0xFF102030u);
}

TEST_F(D3D9DrawTest, ManyBatchesEachDrawTheirOwnVertices) {
    // 30 batches of 1000 quads, one of them of 8000 (over a megabyte in one draw), pass through the
    // vertex streams more than once; batch i paints pixel (i, 0) in its own colour, once per quad.
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
             D3DTA_CURRENT);
    ASSERT_EQ(m_dev->SetFVF(TestSupport::kTestVertexFvf), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    constexpr UINT kBatches = 30, kQuads = 1000, kLargeBatch = 20, kLargeQuads = 8000;
    // Sized for the largest batch and reused by all of them. Each pass overwrites the vertices of
    // the one before, so a draw that still read this memory after DrawPrimitiveUP returned would
    // show a later batch's position and colour.
    std::vector<TestSupport::STestVertex> v(kLargeQuads * 6);
    for (UINT batch = 0; batch < kBatches; ++batch) {
        const UINT quads = batch == kLargeBatch ? kLargeQuads : kQuads;
        // Red rises and blue falls by 8 a batch, which stays within a byte (at most 232) and makes
        // each colour unique: batch 3 is 0xFF1800E7.
        const D3DCOLOR c = 0xFF000000u | (batch * 8) << 16 | (255 - batch * 8);
        // One pixel wide around the centre at x = batch, so neighbouring batches touch but don't
        // overlap.
        const float x0 = static_cast<float>(batch) - 0.5f, x1 = x0 + 1.0f;
        for (UINT q = 0; q < quads; ++q) {
            TestSupport::STestVertex* p = &v[q * 6];
            p[0] = {x0, -0.5f, 0, 1, c, 0, 0};
            p[1] = {x1, -0.5f, 0, 1, c, 0, 0};
            p[2] = {x0, 0.5f, 0, 1, c, 0, 0};
            p[3] = p[1];
            p[4] = {x1, 0.5f, 0, 1, c, 0, 0};
            p[5] = p[2];
        }
        // Two triangles a quad: the large batch passes 16000 primitives made of 48000 vertices.
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, quads * 2, v.data(), sizeof v[0]), D3D_OK);
    }
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    // Reads the target once for all batches; the first 800 entries are row 0, so index batch is
    // pixel (batch, 0), and index 30 is the first pixel no batch painted.
    std::vector<DWORD> screen = m_dev.ReadTarget();
    for (UINT batch = 0; batch < kBatches; ++batch) {
        EXPECT_EQ(screen[batch], 0xFF000000u | (batch * 8) << 16 | (255 - batch * 8)) << batch;
    }
    EXPECT_EQ(screen[kBatches], kGrey);
}

TEST_F(D3D9DrawTest, StateBlockRestoresChangedStates) {
    CComRef<IDirect3DTexture9> texture =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, 0xFF0000FF));
    CComRef<IDirect3DStateBlock9> block;
    // A D3DSBT_ALL block records the values in force when it is created, so it has to come before
    // the changes below. Apply then puts those values back.
    ASSERT_EQ(m_dev->CreateStateBlock(D3DSBT_ALL, block.Out()), D3D_OK);

    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    // The block was made with nothing in this slot, so applying it has to unbind the texture too.
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    D3DVIEWPORT9 viewport{10, 10, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_dev->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    D3DMATRIX scale = {{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}}};
    ASSERT_EQ(m_dev->SetTransform(D3DTS_VIEW, &scale), D3D_OK);

    ASSERT_EQ(block->Apply(), D3D_OK);
    DWORD value = 0;
    // The comma expression calls the getter first and then yields the value it stored. The
    // expected values here and below are Direct3D's defaults, which were in force when the block
    // was made.
    EXPECT_EQ((m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value), value), static_cast<DWORD>(FALSE));
    EXPECT_EQ((m_dev->GetRenderState(D3DRS_SRCBLEND, &value), value), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ((m_dev->GetTextureStageState(0, D3DTSS_COLOROP, &value), value),
              static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ((m_dev->GetTextureStageState(1, D3DTSS_ALPHAOP, &value), value),
              static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ((m_dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &value), value),
              static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ((m_dev->GetFVF(&value), value), 0u);
    D3DVIEWPORT9 got;
    ASSERT_EQ(m_dev->GetViewport(&got), D3D_OK);
    // Back to the full width of the target instead of the 10 set above; likewise _11 below is 1
    // from the identity matrix, not 2 from the scale.
    EXPECT_EQ(got.Width, 800u);
    D3DMATRIX view;
    ASSERT_EQ(m_dev->GetTransform(D3DTS_VIEW, &view), D3D_OK);
    EXPECT_EQ(view._11, 1.0f);
    // The texture went with the block: an untextured modulate shows the diffuse colour again.
    SetModulateStage0();
    m_dev.DrawQuad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF445566);
    EXPECT_EQ(m_dev.TargetPixel(3, 3), 0xFF445566u);
}

// Each stage operation against Direct3D's formula, on stage 0 (arguments TEXTURE, DIFFUSE) and on
// stage 1 (arguments TEXTURE, CURRENT, stage 0 passing the diffuse colour on).
struct SStageOpCase {
    const char* name;
    DWORD stage;
    DWORD op;
};

class D3D9StageOpTest : public D3D9DrawTest, public ::testing::WithParamInterface<SStageOpCase> {};

// Draws one flat texel under one flat vertex colour, then repeats the stage's arithmetic on the
// CPU for each channel and compares.
TEST_P(D3D9StageOpTest, FollowsTheFormula) {
    const SStageOpCase& c = GetParam();
    // The texel's channels differ from one another and from the vertex colour's, and its alpha is
    // about half, so the operations lead to clearly different colours.
    constexpr D3DCOLOR kTexel = 0x80FF8010, kDiffuse = 0xFF2040C0;
    CComRef<IDirect3DTexture9> texture =
        m_dev.MakeTexture(4, 4, D3DFMT_A8R8G8B8, std::vector<DWORD>(16, kTexel));
    // On stage 0 the second argument is the vertex colour itself; on stage 1 it is the outcome of
    // stage 0, which the setup below makes equal to the vertex colour. One formula therefore
    // serves both stages.
    const DWORD other = c.stage == 0 ? D3DTA_DIFFUSE : D3DTA_CURRENT;
    if (c.stage == 1) {
        SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                 D3DTA_CURRENT);
    }
    // The texture is argument 1 and the vertex colour argument 2. Alpha takes argument 2 in every
    // case, so only the colour operation varies.
    SetStage(c.stage, c.op, D3DTA_TEXTURE, other, D3DTOP_SELECTARG2, D3DTA_TEXTURE, other);
    ASSERT_EQ(m_dev->SetTexture(c.stage, texture.Get()), D3D_OK);
    m_dev.DrawQuad(-0.5f, -0.5f, 15.5f, 15.5f, kDiffuse);
    ASSERT_EQ(m_dev->SetTexture(c.stage, nullptr), D3D_OK);

    // BLENDTEXTUREALPHA weights by the texel's alpha, here 128/255, and not by the vertex alpha of
    // 255.
    const float ta = static_cast<float>(kTexel >> 24) / 255.0f;
    DWORD expected = 0xFF000000u;
    // Works on blue, green and red in turn. Red, with t = 255 and d = 32, becomes 32 for MODULATE,
    // 255 for SELECTARG1, 255 for ADD after clamping 287, about 144 for BLENDTEXTUREALPHA, and 32
    // for DISABLE.
    for (int shift = 0; shift < 24; shift += 8) {
        const float t = static_cast<float>((kTexel >> shift) & 0xFF) / 255.0f;
        const float d = static_cast<float>((kDiffuse >> shift) & 0xFF) / 255.0f;
        float r;
        switch (c.op) {
            case D3DTOP_MODULATE:
                r = t * d;
                break;
            case D3DTOP_SELECTARG1:
                r = t;
                break;
            case D3DTOP_ADD:
                r = std::min(t + d, 1.0f);
                break;
            case D3DTOP_BLENDTEXTUREALPHA:
                r = t * ta + d * (1.0f - ta);
                break;
            default:  // DISABLE: the stage and those after it leave the colour as it came
                r = d;
                break;
        }
        expected |= static_cast<DWORD>(std::lround(r * 255.0f)) << shift;
    }
    // Up to 2 steps of difference are accepted, since the device may round its intermediate
    // results differently from this float arithmetic.
    EXPECT_TRUE(ColorNear(m_dev.TargetPixel(7, 7), expected, 2));
}

// The lambda appends each name to its test's name. GoogleTest needs these to be unique and made of
// letters, digits and underscores, so the stage number at the end also keeps the two halves of the
// table apart.
INSTANTIATE_TEST_SUITE_P(
    Operations, D3D9StageOpTest,
    ::testing::Values(SStageOpCase{"Modulate0", 0, D3DTOP_MODULATE},
                      SStageOpCase{"SelectArg1_0", 0, D3DTOP_SELECTARG1}, SStageOpCase{"Add0", 0, D3DTOP_ADD},
                      SStageOpCase{"BlendTextureAlpha0", 0, D3DTOP_BLENDTEXTUREALPHA},
                      SStageOpCase{"Disable0", 0, D3DTOP_DISABLE},
                      SStageOpCase{"Modulate1", 1, D3DTOP_MODULATE},
                      SStageOpCase{"SelectArg1_1", 1, D3DTOP_SELECTARG1}, SStageOpCase{"Add1", 1, D3DTOP_ADD},
                      SStageOpCase{"BlendTextureAlpha1", 1, D3DTOP_BLENDTEXTUREALPHA},
                      SStageOpCase{"Disable1", 1, D3DTOP_DISABLE}),
    [](const ::testing::TestParamInfo<SStageOpCase>& info) { return std::string(info.param.name); });

// An 8-pixel strip with u from 0 to 2 over a 4-texel texture: pixel centres at u = 0.125 .. 1.875,
// so that the second half shows what each mode does beyond u = 1 (MIRROR reads 2 - u there).
TEST_F(D3D9DrawTest, AddressModesBeyondOne) {
    const std::vector<DWORD> texels = {0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(4, 1, D3DFMT_A8R8G8B8, texels);
    // Selecting the texture alone keeps the vertex colour out, and the default point filter mixes
    // no neighbours, so each pixel must equal one texel exactly.
    SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
             D3DTA_CURRENT);
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    // texel lists which texel each of the eight pixels shows. Pixel 5 has u = 5.5 / 4 = 1.375:
    // WRAP reads 0.375, texel 1; MIRROR reads 0.625, texel 2; CLAMP stays on the last, texel 3.
    const struct {
        DWORD mode;
        int texel[8];
    } cases[] = {{D3DTADDRESS_WRAP, {0, 1, 2, 3, 0, 1, 2, 3}},
                 {D3DTADDRESS_MIRROR, {0, 1, 2, 3, 3, 2, 1, 0}},
                 {D3DTADDRESS_CLAMP, {0, 1, 2, 3, 3, 3, 3, 3}}};
    for (const auto& c : cases) {
        ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode), D3D_OK);
        // Eight pixels wide and four high, with u running to 2 and v only to 1, so the V address
        // mode plays no part. The check reads row 1.
        const TestSupport::STestVertex v[6] = {
            {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, 2, 0},
            {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1},  {7.5f, -0.5f, 0, 1, 0xFFFFFFFF, 2, 0},
            {7.5f, 3.5f, 0, 1, 0xFFFFFFFF, 2, 1},   {-0.5f, 3.5f, 0, 1, 0xFFFFFFFF, 0, 1}};
        ASSERT_EQ(m_dev->SetFVF(TestSupport::kTestVertexFvf), D3D_OK);
        ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
        ASSERT_EQ(m_dev->EndScene(), D3D_OK);
        for (UINT x = 0; x < 8; ++x)
            EXPECT_EQ(m_dev.TargetPixel(x, 1), texels[c.texel[x]]) << "mode " << c.mode << " pixel " << x;
    }
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
}

// Texels that differ from each neighbour in every channel, so that any mixing or shift shows.
std::vector<DWORD> MixedTexels(UINT width, UINT height, DWORD alpha) {
    // Widening before the multiplication keeps the product in size_t.
    std::vector<DWORD> texels(static_cast<size_t>(width) * height);
    // A fixed seed gives the same texels on each run, so a failure can be repeated.
    DWORD seed = 12345;
    for (DWORD& texel : texels) {
        // Unsigned arithmetic wraps, which serves as the modulus of this linear congruential
        // generator. Its lowest bits repeat quickly, so the colour is taken from bits 8 to 31.
        seed = seed * 1103515245u + 12345u;
        texel = alpha << 24 | ((seed >> 8) & 0xFFFFFF);
    }
    return texels;
}

// Linear filtering as the sampler's formula gives it at pixel centre (px, py) of a quad whose left
// top edge is at (x0, y0) and which spans scale pixels a texel; texels outside clamp to the edge.
DWORD Bilinear(const std::vector<DWORD>& texels, int width, int height, float x0, float y0, float scale,
               int px, int py) {
    // Texel centres lie half a texel in from the edge, hence the - 0.5. At px = 10 with x0 = 9.5
    // and scale 1, u is 0 and only texel 0 counts; with x0 = 10, u is -0.5 and the weights are
    // halves.
    const float u = (static_cast<float>(px) - x0) / scale - 0.5f, v = (static_cast<float>(py) - y0) / scale - 0.5f;
    // floor, not a plain cast, because u and v can be negative: -0.5 must give index -1 with
    // weight 0.5, while a cast would give index 0 and a negative weight.
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const float a = u - static_cast<float>(i), b = v - static_cast<float>(j);
    auto at = [&](int x, int y) {
        return texels[static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    };
    DWORD out = 0;
    // Filters all four channels, alpha included: first along x in the upper and lower rows, then
    // between the two rows by b.
    for (int shift = 0; shift < 32; shift += 8) {
        auto c = [&](int x, int y) { return static_cast<float>((at(x, y) >> shift) & 0xFF); };
        const float top = c(i, j) * (1 - a) + c(i + 1, j) * a, bottom = c(i, j + 1) * (1 - a) + c(i + 1, j + 1) * a;
        out |= static_cast<DWORD>(std::lround(top * (1 - b) + bottom * b)) << shift;
    }
    return out;
}

// A linearly filtered quad over a texture: one texel a pixel on texel centres must give the texels
// exactly; a quad off the centres or scaled must still be filtered.
struct STexelMapCase {
    const char* name;
    UINT width, height;
    // x0 and y0 are the quad's top left edge on the screen, and scale is the number of pixels one
    // texel spans.
    float x0, y0, scale;
    // Difference allowed in a channel; 0 demands the texels bit for bit.
    int tolerance;
};

class D3D9TexelMapTest : public D3D9DrawTest, public ::testing::WithParamInterface<STexelMapCase> {};

TEST_P(D3D9TexelMapTest, LinearFilteringGivesItsFormula) {
    const STexelMapCase& c = GetParam();
    const std::vector<DWORD> texels = MixedTexels(c.width, c.height, 0xFF);
    CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(c.width, c.height, D3DFMT_A8R8G8B8, texels);
    ASSERT_TRUE(texture);
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    // Must match the clamping in Bilinear; the default WRAP would mix in texels from the opposite
    // edge along the quad's border.
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    ASSERT_EQ(m_dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP), D3D_OK);
    // Texels and vertices are opaque, so SRCALPHA / INVSRCALPHA weighs source and target 1 and 0
    // and the expected colour needs no share of the grey.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    const float w = static_cast<float>(c.width) * c.scale, h = static_cast<float>(c.height) * c.scale;
    m_dev.DrawQuad(c.x0, c.y0, c.x0 + w, c.y0 + h, 0xFFFFFFFF);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);

    const std::vector<DWORD> screen = m_dev.ReadTarget();
    int wrong = 0, shown = 0;
    // The pixels whose centres lie inside the quad.
    for (int y = static_cast<int>(std::ceil(c.y0)); y < static_cast<int>(std::ceil(c.y0 + h)); ++y) {
        // The bounds follow the top-left fill rule: a centre on the left or top edge is inside,
        // one on the right or bottom edge is not. A quad from 9.5 to 73.5 gives pixels 10 to 73,
        // as does one from 10 to 74.
        for (int x = static_cast<int>(std::ceil(c.x0)); x < static_cast<int>(std::ceil(c.x0 + w)); ++x) {
            const DWORD expected = Bilinear(texels, static_cast<int>(c.width), static_cast<int>(c.height), c.x0,
                                            c.y0, c.scale, x, y);
            const bool near = ColorNear(screen[static_cast<size_t>(y) * 800 + x], expected, c.tolerance);
            wrong += !near;
            // Describes the first three wrong pixels only; the rest are just counted, which keeps
            // a large quad's failure readable.
            if (!near && ++shown <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << ColorNear(screen[y * 800 + x], expected, c.tolerance).message();
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// At scale 1 with edges on .5 the filter weights are 0 and 1, so tolerance 0 is possible. In
// Shrunk, pixel 10 has u = 0.5 / 0.5 - 0.5 = 0.5 and mixes texels 0 and 1 equally; in Doubled,
// pixel 11 has u = 0.25 and takes a quarter of texel 1.
INSTANTIATE_TEST_SUITE_P(
    Quads, D3D9TexelMapTest,
    ::testing::Values(STexelMapCase{"OneToOne", 64, 32, 9.5f, 19.5f, 1.0f, 0},
                      STexelMapCase{"OneToOneOddSize", 50, 30, 99.5f, 0.5f, 1.0f, 0},
                      STexelMapCase{"OneToOneLarge", 512, 256, 99.5f, 199.5f, 1.0f, 0},
                      STexelMapCase{"HalfATexelOff", 64, 32, 10.0f, 20.0f, 1.0f, 2},
                      STexelMapCase{"Doubled", 32, 16, 9.5f, 19.5f, 2.0f, 2},
                      STexelMapCase{"Shrunk", 64, 32, 9.5f, 19.5f, 0.5f, 2}),
    [](const ::testing::TestParamInfo<STexelMapCase>& info) { return std::string(info.param.name); });

// A quad blended with SRCALPHA / INVSRCALPHA over grey: what is opaque in texture and vertex colour
// covers the grey, anything less lets it through.
struct SOpaqueCase {
    const char* name;
    D3DFORMAT format;
    // Written into the top byte of the texels. D3DFMT_X8R8G8B8 ignores that byte when sampled and
    // reads as opaque, even where it is 0x00.
    DWORD texelAlpha;
    D3DCOLOR diffuse;
    int alpha;  // the fragments' alpha out of 255
};

class D3D9OpaqueTest : public D3D9DrawTest, public ::testing::WithParamInterface<SOpaqueCase> {};

TEST_P(D3D9OpaqueTest, BlendsAsItsAlphaSays) {
    const SOpaqueCase& c = GetParam();
    constexpr UINT kW = 32, kH = 16;
    const std::vector<DWORD> texels = MixedTexels(kW, kH, c.texelAlpha);
    CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(kW, kH, c.format, texels);
    ASSERT_TRUE(texture);
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
    m_dev.DrawQuad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, c.diffuse);
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);

    const std::vector<DWORD> screen = m_dev.ReadTarget();
    int wrong = 0;
    for (UINT y = 0; y < kH; ++y) {
        for (UINT x = 0; x < kW; ++x) {
            DWORD expected = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                // The cases' vertex colours are white in red, green and blue, so the source colour
                // is the texel's own and only alpha varies.
                const int src = static_cast<int>((texels[y * kW + x] >> shift) & 0xFF);
                // Adding 127 before the division rounds to the nearest integer. For src = 255 and
                // alpha = 128 this is (32640 + 16256 + 127) / 255 = 192; at alpha = 255 it gives
                // src back, with nothing of the grey.
                expected |= static_cast<DWORD>((src * c.alpha + 0x80 * (255 - c.alpha) + 127) / 255) << shift;
            }
            wrong += !ColorNear(screen[y * 800 + x], expected, 1);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The last column is the texel's alpha times the vertex's. One factor is opaque in each row, so
// the product is simply the other one.
INSTANTIATE_TEST_SUITE_P(
    Textures, D3D9OpaqueTest,
    ::testing::Values(SOpaqueCase{"FormatWithoutAlpha", D3DFMT_X8R8G8B8, 0x00, 0xFFFFFFFF, 255},
                      SOpaqueCase{"OpaqueTexels", D3DFMT_A8R8G8B8, 0xFF, 0xFFFFFFFF, 255},
                      SOpaqueCase{"HalfAlphaTexels", D3DFMT_A8R8G8B8, 0x80, 0xFFFFFFFF, 0x80},
                      SOpaqueCase{"HalfAlphaVertex", D3DFMT_X8R8G8B8, 0x00, 0x80FFFFFF, 0x80},
                      SOpaqueCase{"OpaqueTexelsHalfAlphaVertex", D3DFMT_A8R8G8B8, 0xFF, 0x80FFFFFF, 0x80}),
    [](const ::testing::TestParamInfo<SOpaqueCase>& info) { return std::string(info.param.name); });

// A texture's opacity follows its uploads: a later transparent part shows the grey beneath, and an
// opaque part does not make the rest of the texture opaque.
TEST_F(D3D9DrawTest, OpacityFollowsPartialUploads) {
    constexpr UINT kW = 32, kH = 16;
    // UpdateTexture copies from a system memory texture to a default pool one, so texels are
    // written to the first and drawn from the second.
    CComRef<IDirect3DTexture9> system, video;
    ASSERT_EQ(m_dev->CreateTexture(kW, kH, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr), D3D_OK);
    ASSERT_EQ(m_dev->CreateTexture(kW, kH, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr), D3D_OK);
    // Writes the texels of box with alpha and uploads that box alone (the first upload is whole).
    auto upload = [&](const RECT& box, DWORD alpha) {
        // Locking with a box marks just that region as changed, and UpdateTexture copies the
        // changed regions. pBits then points at the box's own corner, so x and y count from 0
        // inside it.
        D3DLOCKED_RECT locked;
        ASSERT_EQ(system->LockRect(0, &locked, &box, 0), D3D_OK);
        for (LONG y = 0; y < box.bottom - box.top; ++y) {
            for (LONG x = 0; x < box.right - box.left; ++x) {
                const DWORD texel = alpha << 24 | 0x2060A0;
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
            }
        }
        ASSERT_EQ(system->UnlockRect(0), D3D_OK);
        ASSERT_EQ(m_dev->UpdateTexture(system.Get(), video.Get()), D3D_OK);
    };
    const RECT whole{0, 0, kW, kH}, left{0, 0, kW / 2, kH};
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(m_dev->SetTexture(0, video.Get()), D3D_OK);
    // Clears first in every step, because a transparent part shows what is beneath and would
    // otherwise let the previous step's picture through.
    auto draw = [&] {
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        m_dev.DrawQuad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0xFFFFFFFF);
    };
    // The order matters: each step changes the texture the previous one left. The last uploads an
    // opaque left half over a wholly transparent texture, so the right half must still show grey.
    const struct {
        const char* step;
        RECT box;
        DWORD alpha;
        DWORD leftPixel, rightPixel;
    } steps[] = {
        {"opaque whole", whole, 0xFF, 0xFF2060A0, 0xFF2060A0},
        {"transparent left", left, 0x00, kGrey, 0xFF2060A0},
        {"transparent whole", whole, 0x00, kGrey, kGrey},
        {"opaque left", left, 0xFF, 0xFF2060A0, kGrey},
    };
    for (const auto& step : steps) {
        upload(step.box, step.alpha);
        draw();
        // Columns 0 to 15 are the left half, so 2 samples that half and 29 the right one.
        EXPECT_EQ(m_dev.TargetPixel(2, 8), step.leftPixel) << step.step;
        EXPECT_EQ(m_dev.TargetPixel(kW - 3, 8), step.rightPixel) << step.step;
    }
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
}

// Draws without the depth test neither read nor write depth, wherever they come between a clear of it
// and the draws that test it: a large copy of a texture (which draws without the depth surface) and
// a coloured quad alike.
TEST_F(D3D9DrawTest, DepthSurvivesDrawsWithoutTheDepthTest) {
    constexpr UINT kSide = 256;
    CComRef<IDirect3DTexture9> blue =
        m_dev.MakeTexture(kSide, kSide, D3DFMT_A8R8G8B8, std::vector<DWORD>(kSide * kSide, 0xFF0000FF));
    ASSERT_TRUE(blue);
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetFVF(TestSupport::kTestVertexFvf), D3D_OK);
    // Paints rows 0 to 7 between x0 and x1 and opens no scene of its own, so the caller must have
    // called BeginScene. It counts on no texture being bound, so that c shows unchanged.
    auto quad = [&](float x0, float x1, float z, D3DCOLOR c, bool depthTest) {
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, depthTest ? D3DZB_TRUE : D3DZB_FALSE), D3D_OK);
        const float y0 = -0.5f, y1 = 7.5f;
        const TestSupport::STestVertex v[6] = {{x0, y0, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 0, 0},
                                               {x0, y1, z, 1, c, 0, 0}, {x1, y0, z, 1, c, 0, 0},
                                               {x1, y1, z, 1, c, 0, 0}, {x0, y1, z, 1, c, 0, 0}};
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
    };
    // Covers a 256 by 256 square in blue at z = 0, one texel a pixel. It unbinds the texture
    // afterwards so that the next quad shows its own colour.
    auto copy = [&] {
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
        ASSERT_EQ(m_dev->SetTexture(0, blue.Get()), D3D_OK);
        const float side = kSide - 0.5f;
        const TestSupport::STestVertex v[6] = {
            {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {side, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
            {-0.5f, side, 0, 1, 0xFFFFFFFF, 0, 1},  {side, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
            {side, side, 0, 1, 0xFFFFFFFF, 1, 1},   {-0.5f, side, 0, 1, 0xFFFFFFFF, 0, 1}};
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof v[0]), D3D_OK);
        ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
    };
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK);
    copy();
    // Passes with 0.5 against the cleared 1.0. If the copy had written its depth of 0, the red
    // would be hidden.
    quad(-0.5f, 7.5f, 0.5f, 0xFFFF0000, true);
    quad(15.5f, 23.5f, 0.0f, 0xFFFFFFFF, false);
    quad(-0.5f, 15.5f, 0.7f, 0xFF00FF00, true);  // behind the red, in front of the cleared depth
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(4, 3), 0xFFFF0000u);
    EXPECT_EQ(m_dev.TargetPixel(12, 3), 0xFF00FF00u);
    EXPECT_EQ(m_dev.TargetPixel(20, 3), 0xFFFFFFFFu);
    EXPECT_EQ(m_dev.TargetPixel(100, 100), 0xFF0000FFu);

    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    // Only the depth is cleared, to 0.2. Cyan at 0.5 fails against it, so the blue of the copy
    // must remain at all three sampled columns.
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.2f, 0), D3D_OK);
    copy();
    quad(-0.5f, 23.5f, 0.5f, 0xFF00FFFF, true);  // behind the cleared depth everywhere
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    for (UINT x : {4u, 12u, 20u})
        EXPECT_EQ(m_dev.TargetPixel(x, 3), 0xFF0000FFu) << x;

    // A clear of part of the depth after a clear of all of it keeps both.
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    const D3DRECT left{0, 0, 8, 8};
    // Lowers the depth to 0.2 in columns 0 to 7 only. The magenta quad at 0.5 fails there, leaving
    // the earlier blue, and passes against 1.0 in columns 8 to 15.
    ASSERT_EQ(m_dev->Clear(1, &left, D3DCLEAR_ZBUFFER, 0, 0.2f, 0), D3D_OK);
    quad(-0.5f, 15.5f, 0.5f, 0xFFFF00FF, true);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(4, 3), 0xFF0000FFu);
    EXPECT_EQ(m_dev.TargetPixel(12, 3), 0xFFFF00FFu);
}

// The alpha test of texel-exact quads with white vertices: opaque texels pass it or not as the test
// says of 255, transparent ones as it says of 0.
TEST_F(D3D9DrawTest, AlphaTestOfTexelExactQuads) {
    constexpr UINT kW = 16, kH = 8;
    const std::vector<DWORD> opaque = MixedTexels(kW, kH, 0xFF);
    std::vector<DWORD> halfClear = opaque;
    for (UINT y = 0; y < kH; ++y) {
        // Clears only the alpha byte of the right half; the colours stay, so a transparent texel
        // that passes the test is still recognisable.
        for (UINT x = kW / 2; x < kW; ++x)
            halfClear[y * kW + x] &= 0x00FFFFFF;
    }
    const struct {
        const char* name;
        D3DFORMAT format;
        // A reference to one of the vectors above, which must outlive this table.
        const std::vector<DWORD>& texels;
        // Whether the right half is sampled with alpha 0. It is false for the format without
        // alpha, although its texels have a zero top byte, because that byte isn't read.
        bool rightClear;
    } textures[] = {{"opaque", D3DFMT_A8R8G8B8, opaque, false},
                    {"right half clear", D3DFMT_A8R8G8B8, halfClear, true},
                    {"format without alpha", D3DFMT_X8R8G8B8, halfClear, false}};
    // The two flags say what the comparison gives for alpha 255 and alpha 0: GREATER 255 rejects
    // both, as 255 > 255 is false, while LESS 128 passes 0 alone.
    const struct {
        DWORD func, ref;
        bool passes255, passes0;
    } tests[] = {{D3DCMP_GREATEREQUAL, 1, true, false}, {D3DCMP_GREATER, 255, false, false},
                 {D3DCMP_LESS, 128, false, true}, {D3DCMP_EQUAL, 255, true, false}};
    SetModulateStage0();
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    for (const auto& t : textures) {
        CComRef<IDirect3DTexture9> texture = m_dev.MakeTexture(kW, kH, t.format, t.texels);
        ASSERT_TRUE(texture);
        ASSERT_EQ(m_dev->SetTexture(0, texture.Get()), D3D_OK);
        for (const auto& c : tests) {
            ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAFUNC, c.func), D3D_OK);
            ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, c.ref), D3D_OK);
            // Starts each combination from grey; a dropped fragment would otherwise show the
            // colour of the one before.
            ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
            m_dev.DrawQuad(-0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0xFFFFFFFF);
            const bool rightPasses = t.rightClear ? c.passes0 : c.passes255;
            // Blending is off, so a passing texel is written with its full colour even at alpha 0.
            // The top byte is forced to 0xFF because the pixels read back carry 0xFF there, while
            // a cleared texel has 0.
            EXPECT_EQ(m_dev.TargetPixel(2, 3), c.passes255 ? (t.texels[3 * kW + 2] | 0xFF000000u) : kGrey)
                << t.name << ", test " << c.func << " " << c.ref;
            EXPECT_EQ(m_dev.TargetPixel(kW - 2, 3), rightPasses ? (t.texels[3 * kW + kW - 2] | 0xFF000000u) : kGrey)
                << t.name << ", test " << c.func << " " << c.ref;
        }
    }
    ASSERT_EQ(m_dev->SetTexture(0, nullptr), D3D_OK);
}

}  // namespace
