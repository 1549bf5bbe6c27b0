// A task controller's graphics device that draws nothing, for targets that run tasks without a
// screen.
#pragma once

#include "Common/DirectGraphics/IGraphicsDevice.h"

namespace FuzzSupport {

// Reports that it has no device, yet each call that returns an HRESULT answers S_OK, so a caller
// that checks results carries on as if the frame had been drawn. It holds no state: the flags read
// 0 whatever was cleared.
class CNoGraphics final : public IGraphicsDevice {
public:
    bool HasDevice() override { return false; }
    DWORD GetStateFlags() override { return 0; }
    void ClearStateFlags(DWORD) override {}
    bool ResetViewport() override { return true; }
    void ApplyDefaultStates() override {}
    void SetDefaultTransforms() override {}
    HRESULT ClearScreen() override { return S_OK; }
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT ResolveRenderTarget() override { return S_OK; }
    HRESULT TestCooperativeLevel() override { return S_OK; }
    HRESULT TryRestoreDevice(bool) override { return S_OK; }
    HRESULT ProcessTempReleases() override { return S_OK; }
    // Neither copy looks at its target, so the contents stay as they were and null is accepted.
    HRESULT CopyScreenToTexture(CTexture*) override { return S_OK; }
    HRESULT CopyScreenToSurface(CSurface*) override { return S_OK; }
};

}  // namespace FuzzSupport
