// A device object made on the real Direct3D stand-in, headless, the way the engine's device start
// makes it: a window record with a black class brush, a windowed 800x600 back buffer, a D16 depth
// surface. At the end it releases the device object, checks that nothing kept the device alive and
// puts the clear colour back to a new object's black.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Platform/win/WinWindow.h"
#include "tests/support/WindowKit.h"

namespace TestSupport {

struct SGfxGraphicsOptions {
    D3DFORMAT defaultTextureFormat = D3DFMT_A8R8G8B8;
    bool mipMaps = true;
    DWORD behaviorFlags = D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // A device object of the caller's (the program's own, for code that reaches it as a global)
    // to make the device on instead of the kit's own.
    CGraphics* target = nullptr;
    D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
};

class CGfxTestGraphics {
public:
    explicit CGfxTestGraphics(const SGfxGraphicsOptions& options = {});
    ~CGfxTestGraphics();
    CGfxTestGraphics(const CGfxTestGraphics&) = delete;
    CGfxTestGraphics& operator=(const CGfxTestGraphics&) = delete;

    CGraphics& Graphics() { return *m_pGraphics; }
    CGraphics* operator->() { return m_pGraphics; }
    IDirect3DDevice9* Device() const { return m_pGraphics->m_pDevice; }
    // The arguments the device was made with (their present parameters point into this object).
    SGraphicsCreateParams Params();
    HWND Window() const { return m_Window.Handle(); }

    // Level 0 of any texture, or any surface, as 0xAARRGGBB rows (32-bit formats), read through a
    // system-memory copy on the calling (device) thread.
    std::vector<DWORD> ReadTexture(IDirect3DTexture9* texture);
    std::vector<DWORD> ReadSurface(IDirect3DSurface9* surface);

private:
    SGfxGraphicsOptions m_Options;
    IDirect3D9* m_pD3d = nullptr;
    CRecordingWindow m_Window;  // a real, hidden window with a black class background
    D3DPRESENT_PARAMETERS m_PresentParams{};
    CGraphics m_Graphics;
    CGraphics* m_pGraphics;
};

// Runs the function on a thread of its own and waits for it.
void RunOnOtherThread(const std::function<void()>& function);

}  // namespace TestSupport
