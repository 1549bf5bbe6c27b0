/*
 * Fills windowed present parameters from the options and creates a Direct3D object and a device
 * with them. The output pointers are cleared first, and the Direct3D object is handed out only
 * once the device exists.
 */
#include "tests/support/HeadlessDevice.h"

namespace TestSupport {

D3DPRESENT_PARAMETERS HeadlessPresentParams(const SGfxDeviceOptions& options) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = options.width;
    params.BackBufferHeight = options.height;
    params.BackBufferFormat = options.format;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    // Without this flag the back buffer cannot be locked to read its pixels.
    params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return params;
}

HRESULT CreateHeadlessDevice(const SGfxDeviceOptions& options, IDirect3D9** d3d, IDirect3DDevice9** device,
                             D3DPRESENT_PARAMETERS* params) {
    *d3d = nullptr;
    *device = nullptr;
    IDirect3D9* made = Direct3DCreate9(D3D_SDK_VERSION);
    if (!made) return E_FAIL;
    *params = HeadlessPresentParams(options);
    const HRESULT hr =
        made->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                           D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device);
    if (FAILED(hr)) {
        // The caller does not receive this object on failure, so its reference is dropped here.
        made->Release();
        return hr;
    }
    *d3d = made;
    return S_OK;
}

}  // namespace TestSupport
