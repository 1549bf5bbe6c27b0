/*
 * Runs Direct3D 9 calls on a headless device and reads the results back as 32-bit pixels. Tests
 * make a texture, draw a quad with it or with plain colour, then read the whole render target or
 * one pixel and compare with ColorNear. The helpers use the device without checking it, so a test
 * must first know that it was created.
 */
#include "tests/support/GfxTestDevice.h"

#include "Platform/gfx/GfxTestHooks.h"

#include <cstdlib>
#include <cstring>

namespace TestSupport {

CGfxTestDevice::CGfxTestDevice(const SGfxDeviceOptions& options) {
    const HRESULT hr = CreateHeadlessDevice(options, &m_d3d, &m_device, &m_params);
    if (FAILED(hr)) ADD_FAILURE() << "no headless device: " << std::hex << hr;
}

CGfxTestDevice::~CGfxTestDevice() {
    if (m_device) {
        // The error count needs a live device, so it is read before the release.
        EXPECT_EQ(Platform::GfxGlErrorCount(m_device), 0u) << "OpenGL refused a call of the layer";
        // Release answers the references that remain. Textures and surfaces a test holds must
        // therefore be let go before this object is destroyed.
        EXPECT_EQ(m_device->Release(), 0u) << "a test left a reference on the device";
    }
    if (m_d3d) m_d3d->Release();
}

// Default-pool textures like this one cannot be locked, so the texels go into a system-memory twin
// and are copied over by UpdateTexture. The format must have 4 bytes per texel, and argb must hold
// at least width * height values, row by row.
CComRef<IDirect3DTexture9> CGfxTestDevice::MakeTexture(UINT width, UINT height, D3DFORMAT format,
                                                       const std::vector<DWORD>& argb) {
    CComRef<IDirect3DTexture9> system;
    CComRef<IDirect3DTexture9> video;
    EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, format, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
              D3D_OK);
    EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, format, D3DPOOL_DEFAULT, video.Out(), nullptr),
              D3D_OK);
    if (!system || !video) return video;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y) {
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    &argb[y * width], width * 4u);
    }
    EXPECT_EQ(system->UnlockRect(0), D3D_OK);
    EXPECT_EQ(m_device->UpdateTexture(system.Get(), video.Get()), D3D_OK);
    return video;
}

// Two triangles share the diagonal from (x1, y0) to (x0, y1), both clockwise on screen when x0 <
// x1 and y0 < y1. The texture spans the quad once. It opens its own scene, so it must not be
// called inside another.
void CGfxTestDevice::DrawQuad(float x0, float y0, float x1, float y1, D3DCOLOR diffuse) {
    const STestVertex v[6] = {
        {x0, y0, 0, 1, diffuse, 0, 0}, {x1, y0, 0, 1, diffuse, 1, 0}, {x0, y1, 0, 1, diffuse, 0, 1},
        {x1, y0, 0, 1, diffuse, 1, 0}, {x1, y1, 0, 1, diffuse, 1, 1}, {x0, y1, 0, 1, diffuse, 0, 1},
    };
    EXPECT_EQ(m_device->SetFVF(kTestVertexFvf), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(STestVertex)), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

std::vector<DWORD> CGfxTestDevice::ReadTarget() {
    CComRef<IDirect3DSurface9> target;
    EXPECT_EQ(m_device->GetRenderTarget(0, target.Out()), D3D_OK);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    // Rows are packed without the pitch's padding, so pixel (x, y) is at y * Width + x. If the
    // lock fails, the vector keeps its full size, filled with zeros.
    std::vector<DWORD> pixels(static_cast<size_t>(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked;
    HRESULT hr = target->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(hr, D3D_OK);
    if (FAILED(hr)) return pixels;
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                    static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    desc.Width * 4u);
    }
    target->UnlockRect();
    return pixels;
}

DWORD CGfxTestDevice::TargetPixel(UINT x, UINT y) {
    CComRef<IDirect3DSurface9> target;
    EXPECT_EQ(m_device->GetRenderTarget(0, target.Out()), D3D_OK);
    // Right and bottom are exclusive, so this locks one pixel and pBits points straight at it.
    RECT r{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 1), static_cast<LONG>(y + 1)};
    D3DLOCKED_RECT locked;
    DWORD pixel = 0;
    if (target->LockRect(&locked, &r, D3DLOCK_READONLY) == D3D_OK) {
        std::memcpy(&pixel, locked.pBits, 4);
        target->UnlockRect();
    } else {
        ADD_FAILURE() << "render target not lockable";
    }
    return pixel;
}

::testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance) {
    // All four channels count here, alpha included, and a difference equal to the tolerance still
    // passes.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                                 << std::dec << tolerance << " of 0x" << std::hex << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace TestSupport
