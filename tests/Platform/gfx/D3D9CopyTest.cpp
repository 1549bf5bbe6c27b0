/*
 * Checks copies between surfaces: filling a rectangle, scaling the back buffer into a texture, and
 * resolving a multisampled target. Pixels are drawn or cleared with known colours, copied with the
 * device, and read back either by Read, which goes through a system memory surface, or by the test
 * device's TargetPixel. The fixture holds the back buffer in m_back, which serves as source in one
 * test and as destination in another. Calls with a wrong pool, the same surface twice or a
 * rectangle outside the surface must give D3DERR_INVALIDCALL.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/D3DX.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

class D3D9CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dev.Device());
        ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, m_back.Out()), D3D_OK);
    }

    // Pixel (x, y) of any 32-bit surface, the default pool included, through a system copy.
    DWORD Read(IDirect3DSurface9* surface, UINT x, UINT y) {
        // The copy takes its size from the source, so D3DX need not scale; an X8R8G8B8 pixel comes
        // out with alpha 0xFF, as the tests expect.
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        CComRef<IDirect3DSurface9> copy;
        EXPECT_EQ(m_dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                     D3DPOOL_SYSTEMMEM, copy.Out(), nullptr),
                  D3D_OK);
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(copy.Get(), nullptr, nullptr, surface, nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        DWORD value = 0;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are Pitch bytes apart, which may exceed width * 4, and a pixel takes 4 bytes.
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        return value;
    }

    CGfxTestDevice m_dev;
    CComRef<IDirect3DSurface9> m_back;
};

TEST_F(D3D9CopyTest, ColorFillFillsTheRectangleOfADefaultSurface) {
    CComRef<IDirect3DSurface9> plain;
    ASSERT_EQ(
        m_dev->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, plain.Out(), nullptr),
        D3D_OK);
    // Right and bottom are exclusive: the fill covers x 4 to 7 and y 4 to 5. The reads below take
    // its first and last pixel, then the neighbours just beyond the right and bottom edges, which
    // still hold the 0 of a new surface.
    const RECT r{4, 4, 8, 6};
    ASSERT_EQ(m_dev->ColorFill(plain.Get(), &r, 0x80112233), D3D_OK);
    EXPECT_EQ(Read(plain.Get(), 4, 4), 0x80112233u);
    EXPECT_EQ(Read(plain.Get(), 7, 5), 0x80112233u);
    EXPECT_EQ(Read(plain.Get(), 8, 5), 0u);
    EXPECT_EQ(Read(plain.Get(), 4, 6), 0u);

    // Right edge 33 on a surface 32 wide: the call is refused, not clipped.
    const RECT outside{30, 30, 33, 31};
    EXPECT_EQ(m_dev->ColorFill(plain.Get(), &outside, 0), D3DERR_INVALIDCALL);
    CComRef<IDirect3DSurface9> system;
    ASSERT_EQ(
        m_dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
        D3D_OK);
    EXPECT_EQ(m_dev->ColorFill(system.Get(), nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(D3D9CopyTest, StretchRectHalvesTheScreenIntoATexture) {
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    D3DRECT topLeft{0, 0, 400, 300};
    ASSERT_EQ(m_dev->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    CComRef<IDirect3DTexture9> texture;
    ASSERT_EQ(m_dev->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   texture.Out(), nullptr),
              D3D_OK);
    CComRef<IDirect3DSurface9> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Out()), D3D_OK);
    const RECT half{0, 0, 400, 300};
    ASSERT_EQ(m_dev->StretchRect(m_back.Get(), nullptr, level.Get(), &half, D3DTEXF_LINEAR), D3D_OK);
    // At half size, (10, 10) comes from around (20, 20) in the red quarter and (390, 290) from
    // around (780, 580) in the blue. A copy turned upside down would make the first one blue.
    EXPECT_EQ(Read(level.Get(), 10, 10), 0xFFFF0000u);
    EXPECT_EQ(Read(level.Get(), 390, 290), 0xFF0000FFu);
    EXPECT_EQ(Read(level.Get(), 450, 10), 0xFF000000u);  // outside the copy: as made

    CComRef<IDirect3DSurface9> system;
    ASSERT_EQ(
        m_dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
        D3D_OK);
    EXPECT_EQ(m_dev->StretchRect(system.Get(), nullptr, level.Get(), nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_dev->StretchRect(level.Get(), nullptr, level.Get(), nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    const RECT tooBig{0, 0, 801, 600};
    EXPECT_EQ(m_dev->StretchRect(m_back.Get(), &tooBig, level.Get(), nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
}

TEST_F(D3D9CopyTest, MultisampledTargetResolvesOntoTheBackBuffer) {
    DWORD quality = 0;
    CComRef<IDirect3D9> d3d;
    ASSERT_EQ(m_dev->GetDirect3D(d3d.Out()), D3D_OK);
    if (d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                        &quality) != D3D_OK) {
        GTEST_SKIP() << "no 4x multisampling";
    }
    CComRef<IDirect3DSurface9> target, depth;
    ASSERT_EQ(m_dev->CreateRenderTarget(800, 600, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE,
                                        target.Out(), nullptr),
              D3D_OK);
    // Direct3D wants the depth surface to have the same sample count as the render target it is
    // used with.
    ASSERT_EQ(m_dev->CreateDepthStencilSurface(800, 600, D3DFMT_D16, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE,
                                               depth.Out(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    // Holds the device's own depth surface while the multisampled one is bound, so it can be put
    // back after the resolve.
    CComRef<IDirect3DSurface9> savedDepth;
    ASSERT_EQ(m_dev->GetDepthStencilSurface(savedDepth.Out()), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, target.Get()), D3D_OK);
    ASSERT_EQ(m_dev->SetDepthStencilSurface(depth.Get()), D3D_OK);
    ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // Stage 0 passes the vertex colour through, so the triangle is plain white with no texture
    // involved.
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
    // A triangle whose long edge runs diagonally through pixel centres' neighbourhoods.
    const TestSupport::STestVertex v[3] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                           {99.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                           {-0.5f, 99.5f, 0, 1, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(m_dev->SetFVF(TestSupport::kTestVertexFvf), D3D_OK);
    ASSERT_EQ(m_dev->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3D_OK);
    ASSERT_EQ(m_dev->EndScene(), D3D_OK);

    ASSERT_EQ(m_dev->StretchRect(target.Get(), nullptr, m_back.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, m_back.Get()), D3D_OK);
    ASSERT_EQ(m_dev->SetDepthStencilSurface(savedDepth.Get()), D3D_OK);
    // The long edge is the line x + y = 99 in pixel coordinates: 10 + 10 lies inside, 90 + 90
    // outside.
    EXPECT_EQ(m_dev.TargetPixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(m_dev.TargetPixel(90, 90), 0xFF000000u);
    // On the diagonal the resolved samples give a grey between the two.
    const DWORD edge = m_dev.TargetPixel(50, 49) & 0xFF;
    // 50 + 49 = 99 puts the edge through this pixel's centre, so some of its four samples are
    // white and others black. Without multisampling it would be 0 or 255.
    EXPECT_GT(edge, 0u);
    EXPECT_LT(edge, 255u);
    // A multisampled source also copies with scaling.
    CComRef<IDirect3DSurface9> small;
    ASSERT_EQ(m_dev->CreateRenderTarget(400, 300, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, small.Out(),
                                        nullptr),
              D3D_OK);
    ASSERT_EQ(m_dev->StretchRect(target.Get(), nullptr, small.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
    // (5, 5) at half size comes from around (10, 10), inside the triangle.
    EXPECT_EQ(Read(small.Get(), 5, 5), 0xFFFFFFFFu);
}

}  // namespace
