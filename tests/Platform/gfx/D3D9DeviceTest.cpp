/*
 * Checks device-level behaviour through IDirect3DDevice9 and the test device's own helpers. One
 * test clears the back buffer and locks it to read the bytes; the other resets the device to full
 * screen, draws, and resets it to windowed.
 */
#include <gtest/gtest.h>

#include "Platform/gfx/D3D9.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;

TEST(D3D9DeviceTest, ClearReadsBackInTheCorners) {
    CGfxTestDevice dev;
    ASSERT_TRUE(dev.Device());
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.0f, 0), D3D_OK);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
    // Pitch is the byte distance between rows and may exceed 800 * 4, so rows step by it, while x
    // steps by the 4 bytes of an X8R8G8B8 pixel.
    auto pixel = [&](UINT x, UINT y) {
        return *reinterpret_cast<const DWORD*>(bits + y * locked.Pitch + x * 4);
    };
    EXPECT_EQ(pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(pixel(799, 599), 0xFF123456u);
    EXPECT_EQ(back->UnlockRect(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(D3D9DeviceTest, SwitchesToFullScreenAndBack) {
    CGfxTestDevice dev;
    ASSERT_TRUE(dev.Device());
    dev.Params().Windowed = FALSE;
    ASSERT_EQ(dev->Reset(&dev.Params()), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(dev.TargetPixel(799, 599), 0xFF00FF00u);
    dev.Params().Windowed = TRUE;
    EXPECT_EQ(dev->Reset(&dev.Params()), D3D_OK);
    // Direct3D 9 takes a source rectangle only from a swap chain made with D3DSWAPEFFECT_COPY; the
    // test expects this one to be refused.
    RECT dummy{1, 1, 2, 2};
    EXPECT_EQ(dev->Present(&dummy, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
