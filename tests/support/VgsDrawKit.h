// Scenes drawn headless on the program's device object: a scene parsed from a source onto the
// device (or a recording device over it), a camera from (0, 0, -10) to the origin, frames read
// back, the bloom work textures, and scene textures of one colour.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/DirectGraphics/Texture.h"
#include "Common/vgs/VGScene.h"
#include "Common/vgs/VGSTexture.h"
#include "Game/GameMain/BloomTexture.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

// A scene texture of one colour (0xAARRGGBB), 8 x 8.
class CVgsSolidTexture : public CVGSTexture {
public:
    CVgsSolidTexture(CGraphics& graphics, DWORD argb);
    ~CVgsSolidTexture();
    CVgsSolidTexture(const CVgsSolidTexture&) = delete;
    CVgsSolidTexture& operator=(const CVgsSolidTexture&) = delete;
    IDirect3DTexture9* GetD3DTexture() override;

private:
    CGraphics& m_Graphics;
    CSTexture m_Image;
    CVTexture* m_pTexture = nullptr;
};

class CVgsDrawWorld {
public:
    // The device is made on the program's device object (the bloom textures and the shared
    // screen texture live there).
    explicit CVgsDrawWorld(D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE);
    ~CVgsDrawWorld();
    CVgsDrawWorld(const CVgsDrawWorld&) = delete;
    CVgsDrawWorld& operator=(const CVgsDrawWorld&) = delete;

    IDirect3DDevice9* Device() const { return gfx.Device(); }
    // Parses the source onto the device given (default: the real one); a source that does not
    // parse fails the test.
    HRESULT Load(const std::string& source, IDirect3DDevice9* device = nullptr);
    // Makes both bloom textures and hands them to the scene.
    void UseBloom();
    // One frame: target and depth cleared to clearColor, the camera applied, then the scene drawn
    // inside a Direct3D scene; the frame's pixels (0xAARRGGBB, 800 a row) are returned and the
    // draw's result stored in *result.
    std::vector<DWORD> Frame(bool clear = true, D3DCOLOR clearColor = 0xFF000000, HRESULT* result = nullptr);
    // The back buffer as it stands (multisampled frames resolved first).
    std::vector<DWORD> ReadFrame();
    std::vector<DWORD> ReadTexture(CVGSTexture& texture) { return gfx.ReadTexture(texture.GetD3DTexture()); }

    CGfxTestGraphics gfx;
    CBloomTexture bloom[2];
    CTempDir dir;
    CVGSCamera camera;
    CVGScene scene;
};

inline DWORD PixelAt(const std::vector<DWORD>& frame, int x, int y) {
    return frame.at(static_cast<size_t>(y) * 800 + x);
}

}  // namespace TestSupport
