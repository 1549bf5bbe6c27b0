#include <gtest/gtest.h>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

class D3D9LossTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dev.Device()); }
    HRESULT Reset() { return m_dev->Reset(&m_dev.Params()); }
    CGfxTestDevice m_dev;
};

TEST_F(D3D9LossTest, LostThenNotResetThenResetOnceTheDefaultPoolIsEmpty) {
    CComRef<IDirect3DTexture9> video;
    ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);
    CComRef<IDirect3DTexture9> system;
    ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    ASSERT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);

    ASSERT_EQ(Platform::GfxLoseDevice(m_dev.Device(), 3), D3D_OK);
    EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(Reset(), D3DERR_DEVICELOST);  // too early: the device cannot be reset yet
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    EXPECT_EQ(Reset(), D3DERR_INVALIDCALL);  // the default-pool texture is alive
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    video.Reset();
    EXPECT_EQ(Reset(), D3D_OK);  // a system-memory texture does not hold it back
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_dev.TargetPixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D9LossTest, ResetIsRefusedWhileAnythingOfTheDefaultPoolLives) {
    {
        CComRef<IDirect3DSurface9> back;
        ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
        EXPECT_EQ(Reset(), D3DERR_INVALIDCALL);
    }
    {
        CComRef<IDirect3DStateBlock9> block;
        ASSERT_EQ(m_dev->CreateStateBlock(D3DSBT_ALL, block.Out()), D3D_OK);
        EXPECT_EQ(Reset(), D3DERR_INVALIDCALL);
    }
    {
        // A render target that the device still holds counts although the caller let go of it.
        CComRef<IDirect3DSurface9> target;
        ASSERT_EQ(m_dev->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                            target.Out(), nullptr),
                  D3D_OK);
        ASSERT_EQ(m_dev->SetRenderTarget(0, target.Get()), D3D_OK);
    }
    EXPECT_EQ(Reset(), D3DERR_INVALIDCALL);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    ASSERT_EQ(m_dev->SetRenderTarget(0, back.Get()), D3D_OK);
    back.Reset();
    EXPECT_EQ(Reset(), D3D_OK);
}

TEST_F(D3D9LossTest, ResetBringsDefaultStatesAndTheNewSize) {
    ASSERT_EQ(m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    m_dev.Params().BackBufferWidth = 640;
    m_dev.Params().BackBufferHeight = 480;
    m_dev.Params().BackBufferFormat = D3DFMT_UNKNOWN;
    m_dev.Params().BackBufferCount = 0;
    ASSERT_EQ(Reset(), D3D_OK);
    EXPECT_EQ(m_dev.Params().BackBufferFormat, D3DFMT_X8R8G8B8);  // written back
    EXPECT_EQ(m_dev.Params().BackBufferCount, 1u);
    DWORD value = TRUE;
    EXPECT_EQ((m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &value), value), static_cast<DWORD>(FALSE));
    D3DVIEWPORT9 viewport;
    ASSERT_EQ(m_dev->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
}

TEST_F(D3D9LossTest, HooksFailResetsAndVideoAllocations) {
    ASSERT_EQ(Platform::GfxFailNextResets(m_dev.Device(), 2), D3D_OK);
    EXPECT_EQ(Reset(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(Reset(), D3DERR_DEVICELOST);
    EXPECT_EQ(Reset(), D3D_OK);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);

    ASSERT_EQ(Platform::GfxFailNextVideoAllocations(m_dev.Device(), 1), D3D_OK);
    CComRef<IDirect3DTexture9> system;
    EXPECT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    IDirect3DTexture9* untouched = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &untouched, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(untouched, reinterpret_cast<IDirect3DTexture9*>(0x1));
    CComRef<IDirect3DTexture9> video;
    EXPECT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);
}

}  // namespace
