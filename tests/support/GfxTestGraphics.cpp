/*
 * Makes an engine device object on a hidden window, tears it down with a reference-count check and
 * reads its surfaces back as DWORD pixels. The constructor creates the Direct3D object, gathers
 * the creation arguments through Params and passes them to the fixture's own device object or to
 * the caller's target. Failures are recorded as test failures and not thrown, so a test can go on
 * with no device. Texture reads take level 0 and go through ReadSurface, which needs a live
 * device.
 */
#include "tests/support/GfxTestGraphics.h"

#include <cstring>
#include <thread>

#include "tests/support/HeadlessDevice.h"

namespace TestSupport {

CGfxTestGraphics::CGfxTestGraphics(const SGfxGraphicsOptions& options)
    : m_Options(options), m_pGraphics(options.target ? options.target : &m_Graphics) {
    m_pD3d = Direct3DCreate9(D3D_SDK_VERSION);
    // The destructor still runs after this early return, which is why it tests its pointers.
    if (!m_pD3d) {
        ADD_FAILURE() << "Direct3DCreate9 failed";
        return;
    }
    const SGraphicsCreateParams params = Params();
    const HRESULT hr = m_pGraphics->Create(params);
    if (FAILED(hr)) ADD_FAILURE() << "CGraphics::Create failed: " << std::hex << hr;
}

CGfxTestGraphics::~CGfxTestGraphics() {
    IDirect3DDevice9* device = m_pGraphics->m_pDevice;
    // The extra reference keeps the device valid past the device object's Release, so that the
    // final count can be read. Zero means nobody else holds it.
    if (device) device->AddRef();
    m_pGraphics->Release();
    if (device) {
        EXPECT_EQ(device->Release(), 0u) << "something kept the device alive";
    }
    if (m_pD3d) m_pD3d->Release();
    // Release keeps the object's settings: the program's own object must not hand a test's clear
    // colour to the next world of the same process (the program itself keeps a new object's black).
    m_pGraphics->SetClearColor(RGB(0, 0, 0));
}

SGraphicsCreateParams CGfxTestGraphics::Params() {
    // Each call starts again from the defaults, which drops whatever device creation wrote here.
    // The result points at m_PresentParams, so it must not outlive this object.
    m_PresentParams = HeadlessPresentParams({});
    m_PresentParams.hDeviceWindow = m_Window.Handle();
    return SGraphicsCreateParams{m_pD3d,
                                 0,
                                 D3DDEVTYPE_HAL,
                                 m_Window.Handle(),
                                 m_Options.behaviorFlags,
                                 &m_PresentParams,
                                 D3DFMT_X8R8G8B8,
                                 m_Options.defaultTextureFormat,
                                 1,
                                 m_Options.mipMaps,
                                 m_Options.multiSampleType,
                                 false};
}

std::vector<DWORD> CGfxTestGraphics::ReadSurface(IDirect3DSurface9* surface) {
    std::vector<DWORD> pixels;
    D3DSURFACE_DESC desc{};
    if (!surface || FAILED(surface->GetDesc(&desc))) {
        ADD_FAILURE() << "no surface to read";
        return pixels;
    }
    // A system-memory copy can be locked even where the source cannot, and A8R8G8B8 makes each
    // pixel one 0xAARRGGBB value.
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr = Device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                       D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(hr)) {
        hr = D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE,
                                        0);
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        ADD_FAILURE() << "read-back failed: " << std::hex << hr;
        if (copy) copy->Release();
        return pixels;
    }
    pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    // The pitch may exceed width * 4, so rows are copied singly and end up packed tight.
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * desc.Width],
                    static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    desc.Width * 4u);
    }
    copy->UnlockRect();
    copy->Release();
    return pixels;
}

std::vector<DWORD> CGfxTestGraphics::ReadTexture(IDirect3DTexture9* texture) {
    IDirect3DSurface9* level = nullptr;
    if (!texture || FAILED(texture->GetSurfaceLevel(0, &level))) {
        ADD_FAILURE() << "no texture to read";
        return {};
    }
    // GetSurfaceLevel added a reference; keeping it would fail the destructor's count check.
    std::vector<DWORD> pixels = ReadSurface(level);
    level->Release();
    return pixels;
}

// Joining before the return keeps locals captured by reference valid. An exception that leaves the
// function ends the process.
void RunOnOtherThread(const std::function<void()>& function) {
    std::thread thread(function);
    thread.join();
}

}  // namespace TestSupport
