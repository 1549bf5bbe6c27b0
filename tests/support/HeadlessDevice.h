// A headless Direct3D device of the stand-in as tests and benchmarks make it: windowed, with its
// own hidden window (SDL_VIDEODRIVER=offscreen), a lockable back buffer, a D16 depth surface and
// no wait for the display. Nothing here depends on the test framework.
#pragma once

#include "Platform/gfx/D3D9.h"

namespace TestSupport {

struct SGfxDeviceOptions {
    UINT width = 800;
    UINT height = 600;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
};

D3DPRESENT_PARAMETERS HeadlessPresentParams(const SGfxDeviceOptions& options);

// Direct3DCreate9, then the device with HeadlessPresentParams (written to *params, which the device
// may fill in). S_OK with both objects; otherwise the failure (E_FAIL when Direct3DCreate9 gives
// nothing) with neither.
HRESULT CreateHeadlessDevice(const SGfxDeviceOptions& options, IDirect3D9** d3d, IDirect3DDevice9** device,
                             D3DPRESENT_PARAMETERS* params);

}  // namespace TestSupport
