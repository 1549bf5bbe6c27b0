// Transformed vertices (D3DFVF_XYZ) through the fixed-function states, read back and held against
// Direct3D 9's formulas computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;
using TestSupport::ColorNear;

// The member order and packing must match kXyzFvf, position first and then the colour, because
// Draw hands the array over raw with sizeof(V), 16 bytes here, as the stride.
struct SXyzVertex {
    float x, y, z;
    D3DCOLOR diffuse;
};
constexpr DWORD kXyzFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The FVF layout fixes the order position, normal, diffuse, 28 bytes in all. A member moved or
// added without a change to kLitFvf would shift the fields after it.
struct SLitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
// The background of nearly every check: a pixel still this grey was not drawn.
constexpr D3DCOLOR kGrey = 0xFF808080;

// One channel of a 0xAARRGGBB colour, 0..1.
float Channel(D3DCOLOR c, int shift) {
    // The shift picks the channel: 16 is red, 8 green, 0 blue. Channel(0xFF804020, 16) is 128 /
    // 255, about 0.502.
    return static_cast<float>((c >> shift) & 0xFF) / 255.0f;
}

// Turns computed channels back into an opaque pixel. Each one is clamped first, as the device
// clamps, and then rounded to nearest, so 1.3 gives 255 and 0.5 gives 127.5, hence 128.
D3DCOLOR PackRgb(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Gives each test a fresh device with a grey target, depth, culling and lighting off and identity
// transforms, so that a vertex position is already a clip position with w = 1. A test then turns
// on the one feature it examines, draws through Draw or DrawXyzQuad and reads pixels back from
// m_dev.
class D3D9TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dev.Device());
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        // Direct3D starts with lighting on, which would replace the vertex colours by the lighting
        // result; with it off they reach the pixels as given.
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            ASSERT_EQ(m_dev->SetTransform(t, &kIdentity), D3D_OK);
    }

    // Screen pixels (Direct3D's, centres at whole numbers) into clip space under identity transforms.
    static float ClipX(float x) { return 2.0f * x / 800.0f - 1.0f; }
    // Screen y runs down and clip y up, hence the flipped sign: ClipY(0) is 1 and ClipY(600) is
    // -1. Pixel (400, 300), which many tests read, is the clip origin.
    static float ClipY(float y) { return 1.0f - 2.0f * y / 600.0f; }

    // Draws the vertices as one triangle list in a scene of its own. Three vertices make a
    // triangle, and the integer division drops a remainder. A failed ASSERT leaves just this
    // helper, so the calling test carries on.
    template <class V>
    void Draw(DWORD fvf, const std::vector<V>& v) {
        ASSERT_EQ(m_dev->SetFVF(fvf), D3D_OK);
        ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
        // EXPECT rather than ASSERT, so that EndScene still closes the scene when the draw fails.
        EXPECT_EQ(
            m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(V)),
            D3D_OK);
        ASSERT_EQ(m_dev->EndScene(), D3D_OK);
    }

    // A quad of clip space (x0, y0)-(x1, y1) at depth z.
    void DrawXyzQuad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
        // Two triangles share the diagonal from (x1, y0) to (x0, y1) and wind the same way. With
        // y0 above y1, as the callers pass them, that way is clockwise on screen.
        Draw(kXyzFvf, std::vector<SXyzVertex>{{x0, y0, z, c},
                                              {x1, y0, z, c},
                                              {x0, y1, z, c},
                                              {x1, y0, z, c},
                                              {x1, y1, z, c},
                                              {x0, y1, z, c}});
    }

    CGfxTestDevice m_dev;
};

// Draws each rectangle twice, once in screen coordinates and once through the transforms, and
// wants the same picture to the pixel. A half-pixel error in the mapping from clip space would
// move an edge and show as a difference.
TEST_F(D3D9TransformTest, IdentityXyzQuadCoversThePixelsOfThePretransformedQuad) {
    // Three kinds of edge: halfway between pixel centres (columns 10 to 49, rows 20 to 59), at
    // uneven fractions (columns 101 to 140, rows 201 to 213), and a strip across the full width
    // whose left edge lies just outside clip space, at ClipX(-0.5) = -1.00125.
    const float rects[][4] = {
        {9.5f, 19.5f, 49.5f, 59.5f}, {100.3f, 200.7f, 140.2f, 213.9f}, {-0.5f, -0.5f, 799.5f, 3.5f}};
    for (const auto& r : rects) {
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        m_dev.DrawQuad(r[0], r[1], r[2], r[3], 0xFFFFFFFF);
        const std::vector<DWORD> pretransformed = m_dev.ReadTarget();
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        DrawXyzQuad(ClipX(r[0]), ClipY(r[1]), ClipX(r[2]), ClipY(r[3]), 0.5f, 0xFFFFFFFF);
        const std::vector<DWORD> transformed = m_dev.ReadTarget();
        // Two empty pictures would also compare equal, so some white has to be there before the
        // comparison means anything.
        const auto lit = std::count(transformed.begin(), transformed.end(), 0xFFFFFFFFu);
        EXPECT_GT(lit, 0) << r[0] << "," << r[1];
        EXPECT_TRUE(pretransformed == transformed)
            << "quad " << r[0] << "," << r[1] << " - " << r[2] << "," << r[3];
    }
}

// Lighting with light 0 directional: emissive + material ambient x (global ambient + light ambient) +
// vertex colour x light diffuse x max(N.-L, 0), each channel clamped; the vertex colour stands for the
// material's diffuse colour.
struct SLightCase {
    const char* name;
    // The way the light travels, in world space. It need not have unit length.
    D3DVECTOR direction;
    BOOL enabled;
};

// Runs on the same prepared device as the other transform tests, once for each SLightCase.
class D3D9LightingTest : public D3D9TransformTest, public ::testing::WithParamInterface<SLightCase> {};

TEST_P(D3D9LightingTest, FollowsTheLightingEquation) {
    const SLightCase& c = GetParam();
    constexpr D3DCOLOR kVertex = 0xFF804020, kGlobalAmbient = 0x00201008;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    // The channels differ from one another in the light and in the material, so a swapped channel
    // or a mixed-up term changes the result.
    light.Diffuse = {1.0f, 0.5f, 0.9f, 1.0f};
    light.Ambient = {0.1f, 0.2f, 0.05f, 1.0f};
    light.Direction = c.direction;
    D3DMATERIAL9 material{};
    material.Diffuse = {0.0f, 0.0f, 0.0f, 1.0f};  // unused: the vertex colour is the diffuse colour
    material.Ambient = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Emissive = {0.1f, 0.0f, 0.05f, 0.0f};
    ASSERT_EQ(m_dev->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(m_dev->LightEnable(0, c.enabled), D3D_OK);
    ASSERT_EQ(m_dev->SetMaterial(&material), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_AMBIENT, kGlobalAmbient), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
    // A view that turns the scene about y, so that the light must follow it into view space. World
    // points are view points times the inverse turn: (x c - z s, y, x s + z c).
    const float a = 0.6f, co = std::cos(a), si = std::sin(a);
    // Direct3D multiplies row vectors from the left, so this gives x' = x co + z si and z' = -x si
    // + z co, the exact inverse of what the world lambda below does.
    const D3DMATRIX view = {{{co, 0, -si, 0, 0, 1, 0, 0, si, 0, co, 0, 0, 0, 0, 1}}};
    ASSERT_EQ(m_dev->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    auto world = [&](float x, float y, float z) {
        return SLitVertex{x * co - z * si, y, x * si + z * co, 0, 0, 0, kVertex};
    };
    // The quad faces the camera: its normal is -z in view space.
    const float nx = si, nz = -co;
    // In view space the quad spans -0.2 to 0.2 at depth 0.5, which is pixels 320 to 480 by 240 to
    // 360 and so includes the one read below. The normals are still zero here and are filled in by
    // the loop.
    std::vector<SLitVertex> quad = {world(-0.2f, 0.2f, 0.5f),  world(0.2f, 0.2f, 0.5f),
                                    world(-0.2f, -0.2f, 0.5f), world(0.2f, 0.2f, 0.5f),
                                    world(0.2f, -0.2f, 0.5f),  world(-0.2f, -0.2f, 0.5f)};
    for (SLitVertex& v : quad) {
        v.nx = nx;
        v.nz = nz;
    }
    Draw(kLitFvf, quad);

    // N.-L in world space (the view turns both alike).
    const D3DVECTOR& d = c.direction;
    // The direction is divided by its length, since Slanted is about 4.24 long. Without that its
    // factor would be 2.48 instead of 0.58.
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The normal has no y part, so d.y counts in the length alone. Head gives cos 0.6 = 0.83.
    // Grazing comes to -0.39 and Behind to -0.83, and both clamp to 0, which leaves the emissive
    // and ambient terms.
    const float nl = c.enabled ? std::max(0.0f, -(nx * d.x + nz * d.z) / length) : 0.0f;
    // A disabled light loses its ambient share as well as its diffuse one; the global ambient and
    // the emissive colour remain.
    const float on = c.enabled ? 1.0f : 0.0f;
    // Red for Head: 0.1 + 0.5 x (0.125 + 0.1) + 0.502 x 1.0 x 0.825 = 0.627, which PackRgb turns
    // into 160.
    const float rgb[3] = {
        material.Emissive.r + material.Ambient.r * (Channel(kGlobalAmbient, 16) + on * light.Ambient.r) +
            Channel(kVertex, 16) * light.Diffuse.r * nl,
        material.Emissive.g + material.Ambient.g * (Channel(kGlobalAmbient, 8) + on * light.Ambient.g) +
            Channel(kVertex, 8) * light.Diffuse.g * nl,
        material.Emissive.b + material.Ambient.b * (Channel(kGlobalAmbient, 0) + on * light.Ambient.b) +
            Channel(kVertex, 0) * light.Diffuse.b * nl};
    EXPECT_TRUE(ColorNear(m_dev.TargetPixel(400, 300), PackRgb(rgb[0], rgb[1], rgb[2]), 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, D3D9LightingTest,
                         ::testing::Values(SLightCase{"Head", {0.0f, 0.0f, 1.0f}, TRUE},
                                           SLightCase{"Slanted", {0.0f, -3.0f, 3.0f}, TRUE},
                                           SLightCase{"Grazing", {1.0f, 0.0f, 0.2f}, TRUE},
                                           SLightCase{"Behind", {0.0f, 0.0f, -1.0f}, TRUE},
                                           SLightCase{"Disabled", {0.0f, 0.0f, 1.0f}, FALSE}),
                         [](const ::testing::TestParamInfo<SLightCase>& info) {
                             // The name becomes the suffix of the test's name, so it has to be
                             // unique among the cases and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// With identity transforms the view depth is the vertex's own z, so each z below sets the fog
// factor directly. The quads need no clear between them: depth testing is off and each one covers
// the last.
TEST_F(D3D9TransformTest, LinearVertexFogOnViewDepth) {
    constexpr D3DCOLOR kColor = 0xFF2040C0, kFog = 0xFF80FF00;
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGCOLOR, kFog), D3D_OK);
    // Render states are DWORDs, and fog distances travel as the bits of a float. A numeric cast
    // would turn 0.2 into 0.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.2f)), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(0.8f)), D3D_OK);
    // Depth in view space: the start, the middle, the end, and beyond both ends.
    for (float z : {0.2f, 0.5f, 0.8f, 0.1f, 0.95f}) {
        DrawXyzQuad(-0.1f, 0.1f, 0.1f, -0.1f, z, kColor);
        // f is the share of the vertex colour that stays: 1 at the start, 0.5 at z = 0.5, 0 at the
        // end. Depth 0.1 gives 1.17 and 0.95 gives -0.25, which the clamp brings to 1 and 0.
        const float f = std::clamp((0.8f - z) / (0.8f - 0.2f), 0.0f, 1.0f);
        // Halfway, red is 0.5 x 32 + 0.5 x 128 = 80.
        auto mix = [&](int shift) { return f * Channel(kColor, shift) + (1 - f) * Channel(kFog, shift); };
        EXPECT_TRUE(ColorNear(m_dev.TargetPixel(400, 300), PackRgb(mix(16), mix(8), mix(0)), 2)) << "z " << z;
    }
    // Fog off leaves the colour.
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, FALSE), D3D_OK);
    // At z = 0.8 full fog would show kFog, so finding kColor proves that the fog is off.
    DrawXyzQuad(-0.1f, 0.1f, 0.1f, -0.1f, 0.8f, kColor);
    EXPECT_TRUE(ColorNear(m_dev.TargetPixel(400, 300), kColor, 1));
}

TEST_F(D3D9TransformTest, AlphaTestGreaterEqualSixteen) {
    // Passes the vertex alpha through the stage unchanged, so the value tested is the one in the
    // case table.
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHAREF, 16), D3D_OK);
    const struct {
        DWORD alpha;
        bool drawn;
    } cases[] = {{0, false}, {15, false}, {16, true}, {17, true}, {255, true}};
    for (const auto& c : cases) {
        // Without a clear for each case a rejected quad would show the red of an earlier one
        // instead of grey.
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        // Alpha 15 makes 0x0FFF0000, one below the reference, and 16 makes 0x10FF0000, just on it.
        // The test turns no blending on, so a quad that passes writes full red however low its
        // alpha.
        DrawXyzQuad(-0.1f, 0.1f, 0.1f, -0.1f, 0.5f, c.alpha << 24 | 0x00FF0000u);
        EXPECT_EQ(m_dev.TargetPixel(400, 300), c.drawn ? 0xFFFF0000u : kGrey) << "alpha " << c.alpha;
    }
}

// A red quad at depth 0.3 is followed by a green one at secondZ, and the overlap shows which of
// them won. At 0.6 LESSEQUAL keeps red, at an equal 0.3 the later green wins, and ALWAYS lets
// green through from behind.
TEST_F(D3D9TransformTest, OverlappingQuadsUnderDepthFunctions) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE), D3D_OK);
    const struct {
        DWORD func;
        float secondZ;
        D3DCOLOR overlap;
    } cases[] = {{D3DCMP_LESSEQUAL, 0.6f, 0xFFFF0000},
                 {D3DCMP_LESSEQUAL, 0.3f, 0xFF00FF00},
                 {D3DCMP_LESSEQUAL, 0.2f, 0xFF00FF00},
                 {D3DCMP_ALWAYS, 0.6f, 0xFF00FF00}};
    for (const auto& c : cases) {
        // Depth goes back to 1.0 for each case; otherwise the 0.2 left by the third case would
        // still be there for the next.
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_ZFUNC, c.func), D3D_OK);
        // Red covers columns 200 to 440 and green 360 to 600. Column 400 is therefore in both, 300
        // in red alone and 500 in green alone.
        DrawXyzQuad(-0.5f, 0.5f, 0.1f, -0.5f, 0.3f, 0xFFFF0000);
        DrawXyzQuad(-0.1f, 0.5f, 0.5f, -0.5f, c.secondZ, 0xFF00FF00);
        EXPECT_EQ(m_dev.TargetPixel(400, 300), c.overlap) << "func " << c.func << " z " << c.secondZ;
        EXPECT_EQ(m_dev.TargetPixel(300, 300), 0xFFFF0000u);
        EXPECT_EQ(m_dev.TargetPixel(500, 300), 0xFF00FF00u);
    }
}

// Culling and flat shading give one picture whether drawn into the back buffer or into a texture
// level, read back top row first.
TEST_F(D3D9TransformTest, CullingAndFlatShadingAlikeOnBackBufferAndTexture) {
    // Sets its states again on each call, so both targets get the same clear, states and vertices.
    auto drawScene = [&] {
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGrey, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT), D3D_OK);
        // Drops triangles that run counter-clockwise on screen. A target drawn upside down without
        // the winding taken into account would keep the lower triangle and lose the upper one.
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW), D3D_OK);
        // Clockwise on screen (kept): the first vertex's red fills it. Counter-clockwise (culled) below.
        Draw(kXyzFvf, std::vector<SXyzVertex>{{-0.9f, 0.9f, 0.5f, 0xFFFF0000},
                                              {0.1f, 0.9f, 0.5f, 0xFF00FF00},
                                              {-0.9f, 0.1f, 0.5f, 0xFF0000FF},
                                              {-0.9f, -0.1f, 0.5f, 0xFFFFFF00},
                                              {-0.9f, -0.9f, 0.5f, 0xFF00FFFF},
                                              {0.1f, -0.1f, 0.5f, 0xFFFF00FF}});
    };
    // The back buffer through a 256x256 viewport, so that both targets map clip space alike.
    const D3DVIEWPORT9 viewport{0, 0, 256, 256, 0.0f, 1.0f};
    ASSERT_EQ(m_dev->SetViewport(&viewport), D3D_OK);
    drawScene();
    // Taken as a copy now, because the texture's picture is later written over the same corner of
    // the back buffer.
    std::vector<DWORD> back = m_dev.ReadTarget();

    CComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(m_dev->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   texture.Out(), nullptr),
              D3D_OK);
    CComRef<IDirect3DSurface9> level, backSurface;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), D3D_OK);
    // Held so that the back buffer can be set as the target again after the texture pass.
    ASSERT_EQ(m_dev->GetRenderTarget(0, backSurface.Out()), D3D_OK);
    // Setting a render target resets the viewport to the whole of it, here 256x256, the size set
    // by hand for the back buffer.
    ASSERT_EQ(m_dev->SetRenderTarget(0, level.Get()), D3D_OK);
    drawScene();
    // The texture level comes back through a copy into the lockable back buffer.
    ASSERT_EQ(m_dev->SetRenderTarget(0, backSurface.Get()), D3D_OK);
    const RECT square{0, 0, 256, 256};
    ASSERT_EQ(m_dev->StretchRect(level.Get(), &square, backSurface.Get(), &square, D3DTEXF_NONE), D3D_OK);
    std::vector<DWORD> fromTexture = m_dev.ReadTarget();

    int differ = 0;
    // Rows are 800 pixels apart in both pictures, while the comparison stays within the 256x256
    // square that was drawn.
    for (UINT y = 0; y < 256; ++y) {
        for (UINT x = 0; x < 256; ++x)
            differ += back[y * 800 + x] != fromTexture[y * 800 + x];
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(back[40 * 800 + 40], 0xFFFF0000u);  // flat: the first vertex's colour
    EXPECT_EQ(back[50 * 800 + 60], 0xFFFF0000u);  // and away from it
    // This point lies inside the second triangle, whose left edge is near column 13 and whose rows
    // run from about 141 to 243, so grey means it was dropped and not merely missed.
    EXPECT_EQ(back[200 * 800 + 20], kGrey);       // culled
}

// Counts compiled programs around whole frames. The first frame may compile what it needs; the
// second and third repeat the same mix of states and must find it all ready.
TEST_F(D3D9TransformTest, SteadyFrameCompilesNoProgram) {
    // Each frame clears to its own grey, so that the device draws it rather than keep the last picture.
    D3DCOLOR clear = kGrey;
    // One frame goes through lit, fogged and pretransformed drawing, and puts the lighting and fog
    // switches back off, so each repetition meets the same states in the same order.
    auto frame = [&] {
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ++clear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, TRUE), D3D_OK);
        Draw(kLitFvf, std::vector<SLitVertex>{{-0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                                              {0.5f, 0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF},
                                              {-0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFFFFFFFF}});
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
        DrawXyzQuad(-0.2f, 0.2f, 0.2f, -0.2f, 0.5f, 0xFF00FF00);
        ASSERT_EQ(m_dev->SetRenderState(D3DRS_FOGENABLE, FALSE), D3D_OK);
        m_dev.DrawQuad(9.5f, 9.5f, 19.5f, 19.5f, 0xFFFFFFFF);
        ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    const ULONGLONG before = Platform::GfxCompiledPrograms(m_dev.Device());
    frame();
    const ULONGLONG afterFirst = Platform::GfxCompiledPrograms(m_dev.Device());
    EXPECT_GT(afterFirst, before);  // the lit and fogged programs are new
    frame();
    frame();
    EXPECT_EQ(Platform::GfxCompiledPrograms(m_dev.Device()), afterFirst);
    EXPECT_EQ(Platform::GfxGlErrorCount(m_dev.Device()), 0u);
}

}  // namespace
