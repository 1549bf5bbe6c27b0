/*
 * Draws parsed scenes on the program's global device object and reads the pixels back. Load binds
 * the scene to a device and parses the source into it, UseBloom optionally adds the work textures,
 * and Frame clears, applies the camera, draws and reads. Load has to come before Frame for there
 * to be anything to draw.
 */
#include "tests/support/VgsDrawKit.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/VgsKit.h"

namespace TestSupport {

namespace {

SGfxGraphicsOptions ProgramDevice(D3DMULTISAMPLE_TYPE multiSample) {
    SGfxGraphicsOptions options;
    options.target = &g_Graphics;
    options.multiSampleType = multiSample;
    return options;
}

}  // namespace

CVgsSolidTexture::CVgsSolidTexture(CGraphics& graphics, DWORD argb)
    : m_Graphics(graphics), m_pTexture(MakeSolidTexture(graphics, m_Image, argb, 8)) {}

CVgsSolidTexture::~CVgsSolidTexture() {
    if (m_pTexture) m_Graphics.ReleaseTexture(m_pTexture);
}

IDirect3DTexture9* CVgsSolidTexture::GetD3DTexture() {
    return m_pTexture ? m_pTexture->GetTexture() : nullptr;
}

CVgsDrawWorld::CVgsDrawWorld(D3DMULTISAMPLE_TYPE multiSample) : gfx(ProgramDevice(multiSample)) {
    camera.m_Fov = 3.14159265f / 4;
    camera.SetEye(0, 0, -10);
    camera.SetTarget(0, 0, 0);
}

CVgsDrawWorld::~CVgsDrawWorld() {
    // The scene holds pointers to the bloom textures after UseBloom, so it is cleared before they
    // are released.
    scene.Clear();
    bloom[0].Release();
    bloom[1].Release();
}

HRESULT CVgsDrawWorld::Load(const std::string& source, IDirect3DDevice9* device) {
    scene.SetDevice(device ? device : Device(), false, false);
    return ParseVgsBytes(dir, VgsBytes(source), &scene);
}

void CVgsDrawWorld::UseBloom() {
    EXPECT_EQ(bloom[0].Create(), S_OK);
    EXPECT_EQ(bloom[1].Create(), S_OK);
    scene.SetBloomTargets(&bloom[0], &bloom[1]);
}

std::vector<DWORD> CVgsDrawWorld::Frame(bool clear, D3DCOLOR clearColor, HRESULT* result) {
    IDirect3DDevice9* device = Device();
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColor, 1, 0), S_OK);
    EXPECT_EQ(camera.Apply(device), S_OK);
    EXPECT_EQ(device->BeginScene(), S_OK);
    const HRESULT hr = scene.Draw(clear, nullptr);
    // A caller that passes `result` judges the draw itself; otherwise a result other than S_OK
    // fails the test.
    if (result) {
        *result = hr;
    } else {
        EXPECT_EQ(hr, S_OK);
    }
    device->EndScene();
    return ReadFrame();
}

std::vector<DWORD> CVgsDrawWorld::ReadFrame() {
    // A multisampled target has to be resolved first, or the back buffer would not hold the frame
    // just drawn.
    EXPECT_EQ(g_Graphics.ResolveRenderTarget(), S_OK);
    IDirect3DSurface9* back = nullptr;
    if (FAILED(Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        ADD_FAILURE() << "no back buffer";
        return {};
    }
    std::vector<DWORD> pixels = gfx.ReadSurface(back);
    // GetBackBuffer added a reference, which is given back once the pixels are copied.
    back->Release();
    return pixels;
}

}  // namespace TestSupport
