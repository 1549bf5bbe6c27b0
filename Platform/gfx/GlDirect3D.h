// The Direct3D object of the stand-in: one HAL adapter described by an OpenGL probe. Internal.
#pragma once

#include <atomic>
#include <string>

#include "Platform/gfx/D3D9.h"
#include "Platform/win/RefCount.h"

struct SDL_Window;

namespace Platform::Gfx {

// A new OpenGL 3.3 core context on the window, current on the calling thread; null on failure.
void* CreateGlContext(SDL_Window* window);

struct SAdapterInfo {
    UINT desktopWidth = 800;
    UINT desktopHeight = 600;
    UINT refreshRate = 60;
    UINT maxTextureSize = 0;
    UINT maxSamples = 0;
    UINT maxAnisotropy = 1;
    std::string renderer;
    std::string version;
    std::string displayName;
};

// The caps every device of the adapter reports.
void FillDeviceCaps(const SAdapterInfo& info, D3DCAPS9* caps);

class CGlDirect3D final : public IDirect3D9 {
public:
    // Null when SDL video or an OpenGL 3.3 core context is not available.
    static CGlDirect3D* Create();

    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                        D3DFORMAT targetFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

    const SAdapterInfo& Info() const { return m_info; }
    // The context the adapter was probed with, current nowhere, for the first device to make
    // current on its window and own; null once taken. Any thread.
    void* TakeProbeContext();

private:
    CGlDirect3D(const SAdapterInfo& info, void* probeContext) : m_info(info), m_probeContext(probeContext) {}
    ~CGlDirect3D();
    // D3D_OK for adapter 0 and HAL; the error otherwise.
    static HRESULT InrCheckAdapter(UINT adapter, D3DDEVTYPE type);

    CAtomicRefCount m_refs{1};
    SAdapterInfo m_info;
    std::atomic<void*> m_probeContext;
};

}  // namespace Platform::Gfx
