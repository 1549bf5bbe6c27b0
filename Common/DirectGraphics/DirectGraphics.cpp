/*
 * Runs a Direct3D 9 device behind one lock and one owner thread, from creation through frames,
 * capture and mode changes to teardown. Create records the calling thread, and rendering calls
 * from another thread are refused. A frame goes through DrawScene and then Present, which first
 * resolves the multisampled target into the back buffer. Two sets own the textures and surfaces,
 * while m_Resources keeps the order in which they were made. ChangeScreenMode drives both mode
 * switches and recovery of a lost device: it releases what would block a reset, resets, then
 * rebuilds from m_Resources, with a flag in m_StateFlags barring re-entry.
 */
#include "Common/DirectGraphics/DirectGraphics.h"

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinWindow.h"
#include "Platform/win/WindowPos.h"

namespace {

// The section is shared by all CGraphics objects and built on first use. The CGraphics constructor
// calls this, so the section is complete before any such object is, and a CGraphics with static
// lifetime is destroyed before it.
CObjectLockSection& InrSection() {
    static CObjectLockSection section;
    return section;
}

// Default for both device callbacks. Having it in place means the lost and reset steps can call
// the pointers without a null test, and true lets the change go on.
bool InrAlwaysTrue(CGraphics* /*graphics*/, DWORD /*userValue*/) {
    return true;
}

// Drops the reference and clears the caller's pointer, so a second call on the same pointer does
// nothing.
void InrReleaseSurfaceRef(IDirect3DSurface9** surface) {
    if (*surface) {
        (*surface)->Release();
        *surface = nullptr;
    }
}

// Upper limit on Reset calls in one ChangeScreenMode; each is preceded by a Sleep(1).
constexpr UINT kResetAttempts = 10;

}  // namespace

// Methods call one another while holding this lock, for example Present calls ResolveRenderTarget,
// so the same thread must be able to take it again without blocking.
CGraphicsLock::CGraphicsLock(CGraphics* graphics) : m_Guard(InrSection().Get(), &graphics->m_Lock, SRC_LOC) {}

// ---- Life -------------------------------------------------------------------------------------

CGraphics::CGraphics() : m_LostCallback(InrAlwaysTrue), m_ResetCallback(InrAlwaysTrue) {
    // Paired with RemoveObject in the destructor.
    InrSection().AddObject();
    // Gives m_ClearColor opaque black, so ClearScreen has a defined colour before anyone sets one.
    SetClearColor(0);
}

CGraphics::~CGraphics() {
    // Has to come before RemoveObject, because Release still locks and closes m_Lock through the
    // shared section.
    Release();
    InrSection().RemoveObject();
}

// True for the thread that called Create, and for every thread while no owner is recorded, that is
// before Create and after Release. A refused call is logged here, so callers just return.
bool CGraphics::IsOwnerThread() {
    const DWORD thread = m_DeviceThread.load();
    if (thread == GRAPHICS_THREAD_NONE || thread == GetCurrentThreadId()) return true;
    Log(SRC_LOC, LOG_ERROR, u"error");
    return false;
}

// Builds the device and everything that depends on it. A failure up to the state block goes
// through Release, which leaves no half-built device behind; failing to read the adapter
// identifier or the caps is logged and tolerated.
HRESULT CGraphics::Create(const SGraphicsCreateParams& params) {
    if (!params.d3d || !params.window || !params.presentParams ||
        params.filterIndex >= GRAPHICS_FILTER_COUNT) {
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    }
    // Lets Create be called again on a live object: the old device, its resources and its lock are
    // gone before new ones are made.
    Release();
    CGraphicsLock lock(this);  // inert: there is no event yet

    HRESULT hr = OpenObjectLock(InrSection().Get(), &m_Lock);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The object stays locked by this thread until the device is ready.
    m_DeviceThread.store(GetCurrentThreadId());

    D3DPRESENT_PARAMETERS* callerParams = params.presentParams;
    m_FullScreenFormat = params.fullScreenFormat;
    // A full-screen request takes its format from fullScreenFormat, whatever the caller left in
    // BackBufferFormat. A windowed request keeps the caller's value.
    if (!callerParams->Windowed) callerParams->BackBufferFormat = m_FullScreenFormat;
    GetFilterStates(params.filterIndex, &m_MagFilter, &m_MinFilter, &m_MaxAnisotropy);

    // A copy, because SetupPresentParams overwrites the windowed flag, format, refresh rate and
    // buffer count, and the device is created from the caller's own values. Width and height come
    // through unchanged and size the window and the multisampled targets.
    D3DPRESENT_PARAMETERS modeParams = *callerParams;
    SetupPresentParams(m_ScreenMode, &modeParams);
    ApplyWindowStyle(params.window, m_ScreenMode, modeParams.BackBufferWidth, modeParams.BackBufferHeight,
                     true);

    IDirect3DDevice9* device = nullptr;
    hr = params.d3d->CreateDevice(params.adapter, params.deviceType, params.window, params.behaviorFlags,
                                  callerParams, &device);
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        Release();
        return hr;
    }
    // Keeps the success code of CreateDevice for the return value, since hr is reused below by
    // calls whose failure is tolerated.
    const HRESULT created = hr;
    m_pDevice = device;
    // Mixed processing counts as hardware here, because such a device can do either.
    m_HardwareVertexProcessing =
        (params.behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) !=
        0;
    m_hDeviceWindow = params.window;
    // Set before the copy on the next line, so that later Reset calls made with m_PresentParams
    // name the same window.
    callerParams->hDeviceWindow = params.window;
    m_PresentParams = *callerParams;
    m_DefaultTextureFormat = params.defaultTextureFormat;
    m_MipMaps = params.mipMaps;
    m_WindowedOnly = params.windowedOnly;
    m_MultiSampleType = params.multiSampleType;
    m_Adapter = static_cast<INT>(params.adapter);
    hr = params.d3d->GetAdapterIdentifier(params.adapter, 0, &m_AdapterIdentifier);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    hr = m_pDevice->GetDeviceCaps(&m_Caps);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);

    // These targets are created before callers can add resources, which puts them at the front of
    // m_Resources and so first in line when InrOnResetDevice rebuilds.
    if (m_MultiSampleType != D3DMULTISAMPLE_NONE) {
        hr = InrCreateMultiSampleTargets(modeParams.BackBufferWidth, modeParams.BackBufferHeight);
        if (FAILED(hr)) {
            Release();
            return hr;
        }
    }

    // Comes before the capture, so the default state block records antialiasing as off and
    // ApplyDefaultStates brings it back to off. InrOnResetDevice keeps the same order.
    DisableMultiSampleAntiAlias();
    hr = m_pDevice->CreateStateBlock(D3DSBT_ALL, &m_pStateBlock);
    if (SUCCEEDED(hr)) hr = m_pStateBlock->Capture();
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        Release();
        return hr;
    }

    PresentWindowBackground();
    SetDefaultTransforms();
    // Ends the hold that began with OpenObjectLock; from here on other threads can enter the
    // locked methods.
    ReleaseObjectLock(InrSection().Get(), &m_Lock);
    return created;
}

// Makes a multisampled colour and depth pair and binds them in place of the device's own surfaces.
// On failure it returns with whatever was made so far still in the members, and Create then calls
// Release to undo it.
HRESULT CGraphics::InrCreateMultiSampleTargets(UINT width, UINT height) {
    // Format code -1 is the one ResolveSurfaceFormat maps to the back buffer format.
    HRESULT hr = CreateRenderTarget(&m_pMultiSampleTarget, width, height, -1, u"");
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    hr = CreateDepthSurface(&m_pMultiSampleDepth, width, height, D3DFMT_D16, u"");
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    // The original surfaces are fetched before the new ones are bound, because
    // GetDepthStencilSurface returns whatever is bound at that moment. Both calls add a reference,
    // which the members hold until Release or InrOnLostDevice drops it.
    hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pSavedBackBuffer);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_pDevice->GetDepthStencilSurface(&m_pSavedDepthSurface);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_pDevice->SetRenderTarget(0, m_pMultiSampleTarget->GetSurface());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_pDevice->SetDepthStencilSurface(m_pMultiSampleDepth->GetSurface());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// Tears everything down and may run on an object that is empty or only partly built, since each
// member is tested before use. Resources go first, the device after them and the lock last.
void CGraphics::Release() {
    CGraphicsLock lock(this);
    if (m_pMultiSampleTarget) {
        ReleaseSurface(m_pMultiSampleTarget);
        m_pMultiSampleTarget = nullptr;
    }
    if (m_pMultiSampleDepth) {
        ReleaseSurface(m_pMultiSampleDepth);
        m_pMultiSampleDepth = nullptr;
    }
    if (m_pDevice) {
        // Binds the device's own surfaces again, so it lets go of its references to the
        // multisampled ones.
        if (m_pSavedBackBuffer) m_pDevice->SetRenderTarget(0, m_pSavedBackBuffer);
        if (m_pSavedDepthSurface) m_pDevice->SetDepthStencilSurface(m_pSavedDepthSurface);
    }
    InrReleaseSurfaceRef(&m_pSavedBackBuffer);
    InrReleaseSurfaceRef(&m_pSavedDepthSurface);
    if (m_pStateBlock) {
        m_pStateBlock->Release();
        m_pStateBlock = nullptr;
    }
    // Deletes what callers created and never released. Pointers they still hold to these textures
    // and surfaces are dangling afterwards.
    InrReleaseAllSurfaces();
    InrReleaseAllTextures();
    InrClearResourceList();
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    // With no owner recorded, a different thread may call Create next.
    m_DeviceThread.store(GRAPHICS_THREAD_NONE);
    m_hDeviceWindow = nullptr;
    CloseObjectLock(InrSection().Get(), &m_Lock);
}

// ---- Formats ----------------------------------------------------------------------------------

bool GetFormatMasks(D3DFORMAT format, SPixelFormat* out) {
    if (!out) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    switch (format) {
        // Counts as success with zero bytes, so a caller that divides by the byte count or
        // allocates from it has to look at the value as well as the result.
        case D3DFMT_UNKNOWN:
            *out = {0, 0, 0, 0, 0};
            return true;
        case D3DFMT_A8R8G8B8:
            *out = {4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
            return true;
        case D3DFMT_X8R8G8B8:
            *out = {4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
            return true;
        case D3DFMT_R5G6B5:
            *out = {2, 0xF800, 0x07E0, 0x001F, 0};
            return true;
        case D3DFMT_X1R5G5B5:
            *out = {2, 0x7C00, 0x03E0, 0x001F, 0};
            return true;
        case D3DFMT_A4R4G4B4:
            *out = {2, 0x0F00, 0x00F0, 0x000F, 0xF000};
            return true;
        case D3DFMT_X4R4G4B4:
            *out = {2, 0x0F00, 0x00F0, 0x000F, 0};
            return true;
        // A depth format has a size but no colour channels, hence the empty masks.
        case D3DFMT_D16:
            *out = {2, 0, 0, 0, 0};
            return true;
        default:
            Log(SRC_LOC, LOG_ERROR, u"error");
            // Only the byte count is cleared; the masks keep what the caller had in them.
            out->bytes = 0;
            return false;
    }
}

// Code 0 means the default texture format chosen at creation and -1 the back buffer format; any
// other value is taken as a D3DFORMAT as it stands.
D3DFORMAT CGraphics::ResolveTextureFormat(INT code) const {
    if (code == 0) return m_DefaultTextureFormat;
    if (code == -1) return m_PresentParams.BackBufferFormat;
    return static_cast<D3DFORMAT>(code);
}

// Differs from ResolveTextureFormat in code 0, which here gives the back buffer format just like
// -1.
D3DFORMAT CGraphics::ResolveSurfaceFormat(INT code) const {
    if (code == 0 || code == -1) return m_PresentParams.BackBufferFormat;
    return static_cast<D3DFORMAT>(code);
}

// ---- Frame set-up -----------------------------------------------------------------------------

bool CGraphics::ResetViewport() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return false;
    if (!m_pDevice) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Covers the whole back buffer with the full depth range 0 to 1. The size is read from
    // m_PresentParams on each call, so it follows a mode change.
    const D3DVIEWPORT9 viewport{0,    0,   m_PresentParams.BackBufferWidth, m_PresentParams.BackBufferHeight,
                                0.0f, 1.0f};
    const HRESULT hr = m_pDevice->SetViewport(&viewport);
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        return false;
    }
    return true;
}

// Sets a left-handed camera 10 units in front of the origin, looking along +z, with identity world
// and texture matrices.
void CGraphics::SetDefaultTransforms() {
    CGraphicsLock lock(this);
    if (!m_pDevice || !IsOwnerThread()) return;
    const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matrix;
    D3DXMatrixLookAtLH(&matrix, &eye, &at, &up);
    m_pDevice->SetTransform(D3DTS_VIEW, &matrix);
    // The cast comes before the division, since the sizes are integers: 800 by 600 gives 1.333 and
    // not 1.
    const float aspect = static_cast<float>(m_PresentParams.BackBufferWidth) /
                         static_cast<float>(m_PresentParams.BackBufferHeight);
    // The angle is a quarter of pi, a 45 degree vertical field of view. At the origin, 10 units
    // from the eye, the visible height is 2 * 10 * tan(22.5 degrees), about 8.28 units.
    D3DXMatrixPerspectiveFovLH(&matrix, 0.7853982f, aspect, 1.0f, 1000.0f);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &matrix);
    D3DXMatrixIdentity(&matrix);
    m_pDevice->SetTransform(D3DTS_WORLD, &matrix);
    for (D3DTRANSFORMSTATETYPE stage : {D3DTS_TEXTURE0, D3DTS_TEXTURE1, D3DTS_TEXTURE2, D3DTS_TEXTURE3}) {
        m_pDevice->SetTransform(stage, &matrix);
    }
}

// Puts the device back to the state captured by Create or InrOnResetDevice. Between a lost device
// and its rebuild there is no state block, and the call does nothing.
void CGraphics::ApplyDefaultStates() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread() || !m_pStateBlock) return;
    m_pStateBlock->Apply();
    // 3D code that wants hardware processing switches back itself.
    if (m_HardwareVertexProcessing) m_pDevice->SetSoftwareVertexProcessing(TRUE);
}

HRESULT CGraphics::ClearScreen() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    const HRESULT hr =
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m_ClearColor, 1.0f, 0);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// COLORREF keeps red in the low byte while D3DCOLOR keeps it in bits 16 to 23, so the channels are
// taken apart and put back together. Pure red 0x000000FF becomes 0xFFFF0000, with alpha forced to
// opaque.
void CGraphics::SetClearColor(COLORREF color) {
    m_ClearColor = D3DCOLOR_ARGB(0xFF, GetRValue(color), GetGValue(color), GetBValue(color));
}

namespace {

// The three filter states of one stage, in this order; the first failure is logged and returned.
HRESULT InrSetFilterStates(IDirect3DDevice9* device, DWORD stage, DWORD magnification, DWORD minification,
                           DWORD maxAnisotropy) {
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> states[] = {{D3DSAMP_MAGFILTER, magnification},
                                                            {D3DSAMP_MINFILTER, minification},
                                                            {D3DSAMP_MAXANISOTROPY, maxAnisotropy}};
    for (const auto& [type, value] : states) {
        const HRESULT hr = device->SetSamplerState(stage, type, value);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

}  // namespace

// Shows texels unblended, for pictures drawn at their own size; an anisotropy of 1 means none.
HRESULT CGraphics::SetPointFilter(DWORD stage) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    return InrSetFilterStates(m_pDevice, stage, D3DTEXF_POINT, D3DTEXF_POINT, 1);
}

// Goes back to the filters that Create obtained from GetFilterStates for the chosen filter index.
HRESULT CGraphics::SetDefaultFilter(DWORD stage) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    return InrSetFilterStates(m_pDevice, stage, m_MagFilter, m_MinFilter, m_MaxAnisotropy);
}

// Mipmapping needs both the caller's request and the mipMaps setting given to Create; if either is
// off, the stage samples without mip levels.
HRESULT CGraphics::SetMipFilter(DWORD stage, bool enable) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    if (enable && m_MipMaps) {
        m_pDevice->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        if (m_Caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS) {
            // The sampler call takes a DWORD but reads this state as a float, so the bits are
            // passed unchanged: -0.5f goes in as 0xBF000000. A numeric cast would lose the value.
            // The negative bias favours the more detailed mip level.
            m_pDevice->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(-0.5f));
        }
    } else {
        m_pDevice->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    }
    return S_OK;
}

// Without multisampling, or without a device, there is nothing to switch and the call succeeds.
HRESULT CGraphics::EnableMultiSampleAntiAlias(bool enable) {
    if (m_MultiSampleType == D3DMULTISAMPLE_NONE || !m_pDevice) return S_OK;
    return m_pDevice->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, enable ? TRUE : FALSE);
}

void CGraphics::DisableMultiSampleAntiAlias() {
    if (m_MultiSampleType != D3DMULTISAMPLE_NONE && m_pDevice) {
        m_pDevice->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    }
}

bool CGraphics::IsHardwareVertexProcessing() {
    CGraphicsLock lock(this);
    return m_HardwareVertexProcessing;
}

// Any interval other than immediate counts as waiting for the display, including the default
// interval.
bool CGraphics::IsVSync() {
    CGraphicsLock lock(this);
    return m_PresentParams.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
}

// ---- Scenes and present -----------------------------------------------------------------------

HRESULT CGraphics::BeginScene() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return E_FAIL;
    const HRESULT hr = m_pDevice->BeginScene();
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        if (!(m_StateFlags & GRAPHICS_LOST)) TestCooperativeLevel();
    }
    return hr;
}

HRESULT CGraphics::EndScene() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return E_FAIL;
    const HRESULT hr = m_pDevice->EndScene();
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// Runs one frame's drawing between BeginScene and EndScene, starting from default states and a
// full viewport so that nothing leaks in from the previous scene. It doesn't present; that is a
// separate call.
HRESULT CGraphics::DrawScene(const std::function<HRESULT()>& draw) {
    ApplyDefaultStates();
    ResetViewport();
    // A scene that can't begin is skipped and reported as success, so a lost device doesn't look
    // like a drawing error. Callers can't tell from the result whether draw ran.
    if (FAILED(BeginScene())) return S_OK;
    const HRESULT hr = draw();
    // Called whatever draw returned, because a scene left open would make the next BeginScene
    // fail.
    EndScene();
    return hr;
}

// Copies the multisampled picture into the real back buffer, which is what the device presents.
// Without multisampling, drawing already went to the back buffer and there is nothing to do.
HRESULT CGraphics::ResolveRenderTarget() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    if (m_MultiSampleType == D3DMULTISAMPLE_NONE || !m_pMultiSampleTarget) return S_OK;
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_pDevice->StretchRect(m_pMultiSampleTarget->GetSurface(), nullptr, backBuffer, nullptr,
                                D3DTEXF_LINEAR);
    // GetBackBuffer added a reference. It is dropped before the result is checked, since a back
    // buffer reference still held would make a later Reset fail.
    backBuffer->Release();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CGraphics::Present(const RECT* source, const RECT* destination, HWND overrideWindow,
                           const RGNDATA* dirtyRegion) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    // Has to come before the device's Present; otherwise a multisampled frame would stay in its
    // own target and never reach the back buffer.
    HRESULT hr = ResolveRenderTarget();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_pDevice->Present(source, destination, overrideWindow, dirtyRegion);
    // A lost device is passed back as an error without setting GRAPHICS_LOST; TestCooperativeLevel
    // does that.
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// ---- Screen capture ---------------------------------------------------------------------------

HRESULT CGraphics::InrCaptureSource(IDirect3DSurface9** source) {
    if (m_MultiSampleType != D3DMULTISAMPLE_NONE && m_pMultiSampleTarget &&
        m_pMultiSampleTarget->GetSurface()) {
        *source = m_pMultiSampleTarget->GetSurface();
        (*source)->AddRef();
        return S_OK;
    }
    const HRESULT hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, source);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// Copies the screen on the device where it can, and through D3DX on a device that isn't HAL or
// lacks the StretchRect capability. The direct path demands a destination in the back buffer
// format; the D3DX path converts.
HRESULT CGraphics::CaptureScreen(IDirect3DSurface9* destination) {
    if (!destination) return LogAndPass(SRC_LOC, E_INVALIDARG);
    CGraphicsLock lock(this);
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    if (m_Caps.DeviceType != D3DDEVTYPE_HAL ||
        !(m_Caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES)) {
        const HRESULT hr = CaptureScreenD3DX(destination);
        if (FAILED(hr)) LogDxError(SRC_LOC, hr);
        return hr;
    }
    D3DSURFACE_DESC desc{};
    HRESULT hr = destination->GetDesc(&desc);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    if (desc.Format != m_PresentParams.BackBufferFormat) {
        return LogAndPass(SRC_LOC, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    }
    IDirect3DSurface9* source = nullptr;
    hr = InrCaptureSource(&source);
    if (FAILED(hr)) return hr;
    // The same rectangle serves both sides, so the copy is one to one without scaling. The
    // destination must be at least as large as the back buffer, or StretchRect fails.
    const RECT whole{0, 0, static_cast<LONG>(m_PresentParams.BackBufferWidth),
                     static_cast<LONG>(m_PresentParams.BackBufferHeight)};
    hr = m_pDevice->StretchRect(source, &whole, destination, &whole, D3DTEXF_NONE);
    source->Release();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CGraphics::CaptureScreenD3DX(IDirect3DSurface9* destination) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    IDirect3DSurface9* source = nullptr;
    HRESULT hr = InrCaptureSource(&source);
    if (FAILED(hr)) return hr;
    // Null rectangles mean the whole surface on either side, and the filter setting copies pixels
    // without scaling them to fit.
    hr = D3DXLoadSurfaceFromSurface(destination, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE,
                                    0);
    source->Release();
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// Captures into the top mip level only; smaller levels keep their old contents.
HRESULT CGraphics::CaptureScreenToTexture(CTexture* texture) {
    if (!texture || !texture->GetTexture()) return LogAndPass(SRC_LOC, E_INVALIDARG);
    IDirect3DSurface9* level = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(0, &level);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = CaptureScreen(level);
    // GetSurfaceLevel returned a reference, which is dropped on success and failure alike.
    level->Release();
    return hr;
}

// Accepts the arguments, draws nothing and reports success.
HRESULT CGraphics::DrawDebugOverlayStub(INT /*x*/, INT /*y*/, D3DCOLOR /*color*/, D3DCOLOR /*background*/,
                                        const WCHAR* /*text*/) {
    return S_OK;
}

// Extends a transform to 800 by 600 screen coordinates. With row vectors the factors apply from
// left to right: a, b, the shift, then the scale. Clip point (-1, 1) shifts to (0, 0) and stays
// there, the top-left corner; (1, -1) shifts to (2, -2) and scales to (800, 600). The zero z scale
// flattens depth.
void BuildScreenMatrix(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX translation, scaling;
    D3DXMatrixTranslation(&translation, 1.0f, -1.0f, 0.0f);
    D3DXMatrixScaling(&scaling, 400.0f, -300.0f, 0.0f);
    *out = *a * *b * translation * scaling;
}

// ---- Screen modes -----------------------------------------------------------------------------

void CGraphics::SetupPresentParams(DWORD mode, D3DPRESENT_PARAMETERS* params) {
    CGraphicsLock lock(this);
    if (mode > GRAPHICS_MODE_FULLSCREEN || !params) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    const bool windowed = mode == GRAPHICS_MODE_WINDOWED;
    params->Windowed = windowed ? TRUE : FALSE;
    // For a windowed device, an unknown format tells Direct3D to use the current display format.
    params->BackBufferFormat = windowed ? D3DFMT_UNKNOWN : m_FullScreenFormat;
    params->FullScreen_RefreshRateInHz = 0;
    params->BackBufferCount = 1;
}

// Gives the window the style and size of a mode. Width and height describe the client area and
// count only in windowed mode; full-screen covers the primary display whatever they are.
void CGraphics::ApplyWindowStyle(HWND window, DWORD mode, UINT width, UINT height, bool show) {
    CGraphicsLock lock(this);
    if (mode > GRAPHICS_MODE_FULLSCREEN) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    const SWindowStyle& style = m_WindowStyles[mode];
    RECT outer{};
    if (mode == GRAPHICS_MODE_WINDOWED) {
        RECT client{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        // Grows the client rectangle by the frame, which can make left and top negative. If the
        // style adds 8 pixels on each side, a width of 640 becomes -8 to 648, an outer width of
        // 656. m_WindowedPosition is therefore the corner of the frame, not of the client area.
        AdjustWindowRectEx(&client, style.style, FALSE, style.exStyle);
        outer = RECT{m_WindowedPosition.x, m_WindowedPosition.y,
                     m_WindowedPosition.x + (client.right - client.left),
                     m_WindowedPosition.y + (client.bottom - client.top)};
    } else {
        outer = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // This call replaces all style bits, so visibility has to be put back explicitly for a window
    // that should show.
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(show ? style.style | WS_VISIBLE : style.style));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(style.exStyle));
    SetWindowPos(window, (style.exStyle & WS_EX_TOPMOST) ? HWND_TOP : HWND_NOTOPMOST, outer.left, outer.top,
                 outer.right - outer.left, outer.bottom - outer.top, show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
}

// Fills the window with its class background colour, so that it doesn't show stale contents after
// creation or a reset. Every failure is logged and otherwise ignored, as the picture is cosmetic.
void CGraphics::PresentWindowBackground() {
    CGraphicsLock lock(this);
    if (!m_pDevice) return;
    const UINT_PTR brush = GetClassLongPtrW(m_hDeviceWindow, GCLP_HBRBACKGROUND);
    LOGBRUSH logBrush{};
    if (!brush || !GetObjectW(reinterpret_cast<HGDIOBJ>(brush), sizeof(logBrush), &logBrush)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    // Only solid brushes exist on this platform.
    if (logBrush.lbStyle != BS_SOLID) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    const COLORREF color = logBrush.lbColor;
    // The depth value has no effect, because only the target flag is given.
    HRESULT hr =
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET,
                         D3DCOLOR_ARGB(0xFF, GetRValue(color), GetGValue(color), GetBValue(color)), 0.0f, 0);
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        return;
    }
    hr = m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
}

// Stores a copy of the style for one mode. The window itself changes at the next ApplyWindowStyle.
bool CGraphics::SetWindowStyles(DWORD index, const SWindowStyle* styles) {
    CGraphicsLock lock(this);
    if (index > GRAPHICS_MODE_FULLSCREEN || !styles) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_WindowStyles[index] = *styles;
    return true;
}

void CGraphics::SetWindowedPosition(INT x, INT y) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return;
    // Remembered even in full-screen mode, where the window isn't moved; the position takes effect
    // on the return to windowed mode.
    m_WindowedPosition = POINT{x, y};
    if (m_hDeviceWindow && m_ScreenMode == GRAPHICS_MODE_WINDOWED) {
        ApplyWindowStyle(m_hDeviceWindow, GRAPHICS_MODE_WINDOWED, m_PresentParams.BackBufferWidth,
                         m_PresentParams.BackBufferHeight, true);
    }
}

// A null pointer brings back the default that returns true. A callback that returns false makes
// ChangeScreenMode fail at that point, so it should do so only for a real error.
bool CGraphics::SetDeviceCallbacks(GraphicsDeviceCallback lost, GraphicsDeviceCallback reset,
                                   DWORD userValue) {
    CGraphicsLock lock(this);
    m_LostCallback = lost ? lost : InrAlwaysTrue;
    m_ResetCallback = reset ? reset : InrAlwaysTrue;
    m_CallbackUserValue = userValue;
    return true;
}

// ---- Device state -----------------------------------------------------------------------------

HRESULT CGraphics::TestCooperativeLevel() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    // During a change the device is expected to be unusable, so its status is neither asked for
    // nor recorded.
    if (!m_pDevice || (m_StateFlags & GRAPHICS_CHANGING)) return S_OK;
    const HRESULT hr = m_pDevice->TestCooperativeLevel();
    if (FAILED(hr)) {
        m_StateFlags |= GRAPHICS_LOST;
    } else {
        m_StateFlags &= ~GRAPHICS_LOST;
    }
    return hr;
}

// Meant to be called repeatedly until the device is back. Windowed mode is left alone unless force
// is set.
HRESULT CGraphics::TryRestoreDevice(bool force) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice || (m_StateFlags & GRAPHICS_CHANGING)) return S_OK;
    if (m_ScreenMode == GRAPHICS_MODE_WINDOWED && !force) return S_OK;
    HRESULT hr = TestCooperativeLevel();
    // Still lost means a reset can't work yet. Success is returned so that the caller simply tries
    // again later.
    if (hr == D3DERR_DEVICELOST) return S_OK;
    // The flag was refreshed by the test above; when it is clear the device works and hr is a
    // success code.
    if (!(m_StateFlags & GRAPHICS_LOST)) return hr;
    // Changing to the current mode amounts to a plain reset and rebuild, and the window keeps its
    // style and place.
    hr = ChangeScreenMode(m_ScreenMode, true);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// Order matters throughout: new parameters, release, reset, rebuild. GRAPHICS_LOST is cleared only
// at the very end, after the resources and the reset callback have succeeded.
HRESULT CGraphics::ChangeScreenMode(DWORD mode, bool keepWindow) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (mode > GRAPHICS_MODE_FULLSCREEN) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A change reached from a callback or a window message during a change does nothing.
    if (m_StateFlags & GRAPHICS_CHANGING) return S_OK;
    // Stored before the device test, so a mode chosen before Create is the one Create uses to
    // style the window, even though this call returns E_GRAPHICS_NO_DEVICE.
    m_ScreenMode = mode;
    if (!m_pDevice) return E_GRAPHICS_NO_DEVICE;

    m_StateFlags |= GRAPHICS_CHANGING;
    // Clears the flag on every return below, including the early failures. Being declared after
    // the lock, it is destroyed first, so the flag changes while the lock is still held.
    struct SChangeEnd {
        DWORD& flags;
        ~SChangeEnd() { flags &= ~GRAPHICS_CHANGING; }
    } changeEnd{m_StateFlags};
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));

    SetupPresentParams(mode, &m_PresentParams);
    // Reset fails while default-pool resources or state blocks exist, so everything has to be let
    // go first.
    if (!InrOnLostDevice()) return LogAndPass(SRC_LOC, E_FAIL);
    // The window covers the screen before the device becomes full-screen.
    if (!keepWindow && mode == GRAPHICS_MODE_FULLSCREEN) {
        ApplyWindowStyle(m_hDeviceWindow, GRAPHICS_MODE_FULLSCREEN, m_PresentParams.BackBufferWidth,
                         m_PresentParams.BackBufferHeight, true);
    }

    HRESULT hr = E_FAIL;
    for (UINT attempt = 1; attempt <= kResetAttempts; ++attempt) {
        Sleep(1);
        if (!m_pDevice) return LogAndPass(SRC_LOC, E_FAIL);
        hr = m_pDevice->Reset(&m_PresentParams);
        if (SUCCEEDED(hr)) break;
        // Only a device that can't be reset yet is worth another try; any other failure, or the
        // tenth, ends the change with the device still lost and everything still released.
        if (hr != D3DERR_DEVICELOST || attempt == kResetAttempts) return LogDxAndPass(SRC_LOC, hr);
    }

    // Reset writes the format it settled on into m_PresentParams. If no full-screen format was
    // given, the first successful reset supplies it for later switches.
    if (m_FullScreenFormat == D3DFMT_UNKNOWN) m_FullScreenFormat = m_PresentParams.BackBufferFormat;
    PresentWindowBackground();
    IDirect3D9* d3d = nullptr;
    // Adds a reference to the Direct3D object, which is dropped as soon as the adapter has been
    // read.
    hr = m_pDevice->GetDirect3D(&d3d);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = d3d->GetAdapterIdentifier(static_cast<UINT>(m_Adapter), 0, &m_AdapterIdentifier);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    d3d->Release();
    hr = m_pDevice->GetDeviceCaps(&m_Caps);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    // The window gets its frame back once the device has left full-screen.
    if (!keepWindow && mode == GRAPHICS_MODE_WINDOWED) {
        ApplyWindowStyle(m_hDeviceWindow, GRAPHICS_MODE_WINDOWED, m_PresentParams.BackBufferWidth,
                         m_PresentParams.BackBufferHeight, true);
    }
    if (!InrOnResetDevice()) return LogAndPass(SRC_LOC, E_FAIL);
    PresentWindowBackground();
    m_StateFlags &= ~GRAPHICS_LOST;
    m_StateFlags |= GRAPHICS_RESET_DONE;
    return S_OK;
}

// Lets go of everything that would block a Reset. The first failure stops it and returns false,
// leaving the steps already done undone for good; ChangeScreenMode then gives up before Reset.
bool CGraphics::InrOnLostDevice() {
    if (m_pDevice) {
        // Unbinds the textures so that the device holds no reference to them when they are
        // released below.
        for (DWORD stage = 0; stage < m_Caps.MaxSimultaneousTextures; ++stage) {
            m_pDevice->SetTexture(stage, nullptr);
        }
    }
    if (m_MultiSampleType != D3DMULTISAMPLE_NONE && m_pDevice) {
        // Each saved surface is forgotten once released, so that a failed reset that follows can't
        // release it a second time.
        if (m_pSavedBackBuffer) {
            // The device's own surface goes back in first, which makes it drop the multisampled
            // target before that surface is released through m_SurfaceList.
            const HRESULT hr = m_pDevice->SetRenderTarget(0, m_pSavedBackBuffer);
            if (FAILED(hr)) {
                LogDxError(SRC_LOC, hr);
                return false;
            }
            InrReleaseSurfaceRef(&m_pSavedBackBuffer);
        }
        if (m_pSavedDepthSurface) {
            const HRESULT hr = m_pDevice->SetDepthStencilSurface(m_pSavedDepthSurface);
            if (FAILED(hr)) {
                LogDxError(SRC_LOC, hr);
                return false;
            }
            InrReleaseSurfaceRef(&m_pSavedDepthSurface);
        }
    }
    for (CVTexture* texture : m_TextureList) {
        const HRESULT hr = texture->OnLostDevice();
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            return false;
        }
    }
    for (CVSurface* surface : m_SurfaceList) {
        const HRESULT hr = surface->OnLostDevice();
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            return false;
        }
    }
    if (m_pStateBlock) {
        m_pStateBlock->Release();
        m_pStateBlock = nullptr;
    }
    // Called last, when this class has released its own resources, so that the application can
    // release whatever else it made on the device.
    if (!m_LostCallback(this, m_CallbackUserValue)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

// Rebuilds after a successful Reset: default states, then resources, then the multisampled
// binding, and finally the application's callback, which can rely on all of those.
bool CGraphics::InrOnResetDevice() {
    DisableMultiSampleAntiAlias();
    if (m_pStateBlock) {
        Log(SRC_LOC, LOG_ERROR, u"ステートブロックが解放されていません。");
        m_pStateBlock->Release();
        m_pStateBlock = nullptr;
    }
    // Captured straight after the reset, while the device still has its initial states, so that
    // the block holds defaults and not leftovers from drawing.
    HRESULT hr = m_pDevice->CreateStateBlock(D3DSBT_ALL, &m_pStateBlock);
    if (SUCCEEDED(hr)) hr = m_pStateBlock->Capture();
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        return false;
    }
    // In creation order, so that the multisampled targets come back first.
    for (CVideoMemRes* resource : m_Resources) {
        hr = resource->ResOnResetDevice(this);
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            return false;
        }
    }
    if (m_MultiSampleType != D3DMULTISAMPLE_NONE && m_pMultiSampleTarget && m_pMultiSampleDepth) {
        // The reset made new device surfaces and InrOnLostDevice dropped the old references, so
        // both are fetched again before the multisampled pair is bound over them.
        hr = m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pSavedBackBuffer);
        if (SUCCEEDED(hr)) hr = m_pDevice->GetDepthStencilSurface(&m_pSavedDepthSurface);
        if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderTarget(0, m_pMultiSampleTarget->GetSurface());
        if (SUCCEEDED(hr)) hr = m_pDevice->SetDepthStencilSurface(m_pMultiSampleDepth->GetSurface());
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            return false;
        }
    }
    if (!m_ResetCallback(this, m_CallbackUserValue)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    return true;
}

// ---- Video-memory resources -------------------------------------------------------------------

template <class T, class MakeFn, class DescribeFn>
HRESULT CGraphics::InrMakeResource(std::set<T*>& list, T** out, MakeFn make, DescribeFn describe) {
    CGraphicsLock lock(this);
    if (!out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pDevice) return LogAndPass(SRC_LOC, E_FAIL);
    T* resource = nullptr;
    bool listed = false;
    try {
        resource = new T;
        // Listed before make runs, because the failure path below uses ReleaseTexture or
        // ReleaseSurface, and those refuse an object that isn't in its set.
        listed = list.insert(resource).second;
        m_Resources.push_back(resource);
    } catch (const std::bad_alloc&) {
        // Undoes just what was done. If new or insert threw, listed is still false; if push_back
        // threw, the set entry is removed. Deleting a null resource is harmless.
        if (listed) list.erase(resource);
        delete resource;
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no memory to list a new video-memory object");
    }
    const HRESULT hr = make(resource);
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        // The parameters and the remaining memory are logged only when video memory ran out, where
        // they help to explain the failure.
        if (hr == D3DERR_OUTOFVIDEOMEMORY) describe(m_pDevice->GetAvailableTextureMem());
        if constexpr (std::is_same_v<T, CVTexture>) {
            ReleaseTexture(resource);
        } else {
            ReleaseSurface(resource);
        }
        return hr;
    }
    *out = resource;
    return S_OK;
}

// One size serves for both sides, so these textures are square.
HRESULT CGraphics::CreateTexture(CVTexture** out, UINT size, UINT levels, INT format, bool renderTarget,
                                 const WCHAR* name) {
    return InrMakeResource(
        m_TextureList, out,
        [&](CVTexture* texture) { return texture->Create(this, size, levels, format, renderTarget, name); },
        [&](UINT left) {
            Log(SRC_LOC, LOG_ERROR,
                u"Param : left=%ubyte, size=%u, levels=%u, format=%u, render=%s, name=\"%s\"", left, size,
                levels, format, YesNoText(renderTarget), name ? name : u"");
        });
}

// Creates a texture with the size of source and ties it to that source. With uploadNow false the
// pixels aren't copied here.
HRESULT CGraphics::CreateTextureFrom(CVTexture** out, CSTexture* source, UINT levels, bool renderTarget,
                                     const WCHAR* name, bool uploadNow) {
    if (!out || !source) return LogAndPass(SRC_LOC, E_INVALIDARG);
    HRESULT hr = CreateTexture(out, source->GetSize(), levels, 0, renderTarget, name ? name : u"");
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = (*out)->SetSource(source);
    // From this point the texture exists and is listed, so on failure *out still holds it and the
    // caller can pass it to ReleaseTexture.
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    if (uploadNow) {
        hr = (*out)->Upload(true);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

// Makes a surface without multisampling even when the device uses it; CreateRenderTarget follows
// the device's sample type instead.
HRESULT CGraphics::CreateSurface(CVSurface** out, UINT width, UINT height, INT format, bool renderTarget,
                                 bool lockable, const WCHAR* name) {
    return InrMakeResource(
        m_SurfaceList, out,
        [&](CVSurface* surface) {
            return surface->Create(this, width, height, format, renderTarget, lockable, D3DMULTISAMPLE_NONE);
        },
        [&](UINT left) {
            Log(SRC_LOC, LOG_ERROR,
                u"Param : left=%ubyte, width=%u, height=%u, format=%u, render=%s, lockable=%s, name=\"%s\"",
                left, width, height, format, YesNoText(renderTarget), YesNoText(lockable), name ? name : u"");
        });
}

HRESULT CGraphics::CreateRenderTarget(CVSurface** out, UINT width, UINT height, INT format,
                                      const WCHAR* name) {
    return InrMakeResource(
        m_SurfaceList, out,
        [&](CVSurface* surface) {
            return surface->Create(this, width, height, format, true, false, m_MultiSampleType);
        },
        [&](UINT left) {
            Log(SRC_LOC, LOG_ERROR,
                u"Param : left=%ubyte, width=%u, height=%u, format=%u, sample=%s, name=\"%s\"", left, width,
                height, format, MultiSampleName(m_MultiSampleType), name ? name : u"");
        });
}

// Uses the same sample type as CreateRenderTarget, since Direct3D 9 needs the bound colour and
// depth surfaces to match in that respect.
HRESULT CGraphics::CreateDepthSurface(CVSurface** out, UINT width, UINT height, INT format,
                                      const WCHAR* name) {
    return InrMakeResource(
        m_SurfaceList, out,
        [&](CVSurface* surface) {
            return surface->CreateDepth(this, width, height, format, m_MultiSampleType);
        },
        [&](UINT left) {
            Log(SRC_LOC, LOG_ERROR,
                u"Param : left=%ubyte, width=%u, height=%u, format=%u, sample=%s, name=\"%s\"", left, width,
                height, format, MultiSampleName(m_MultiSampleType), name ? name : u"");
        });
}

// The pointer is looked up before it is used, so releasing the same texture twice logs an error
// and returns false instead of deleting it again. Null returns false without a log entry.
bool CGraphics::ReleaseTexture(CVTexture* texture) {
    if (!texture) return false;
    CGraphicsLock lock(this);
    auto it = m_TextureList.find(texture);
    if (it == m_TextureList.end()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Taken out of m_Resources before the delete, so that a later reset can't reach a deleted
    // object.
    UnregisterResource(texture);
    delete texture;
    m_TextureList.erase(it);
    return true;
}

// Works like ReleaseTexture, except that a null pointer is logged too.
bool CGraphics::ReleaseSurface(CVSurface* surface) {
    if (!surface) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    CGraphicsLock lock(this);
    auto it = m_SurfaceList.find(surface);
    if (it == m_SurfaceList.end()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    UnregisterResource(surface);
    delete surface;
    m_SurfaceList.erase(it);
    return true;
}

void CGraphics::InrReleaseAllTextures() {
    CGraphicsLock lock(this);
    for (CVTexture* texture : m_TextureList) {
        UnregisterResource(texture);
        delete texture;
    }
    // The set still holds deleted pointers during the loop and is emptied in one go afterwards,
    // since erasing inside the loop would invalidate its iterator.
    m_TextureList.clear();
}

void CGraphics::InrReleaseAllSurfaces() {
    CGraphicsLock lock(this);
    for (CVSurface* surface : m_SurfaceList) {
        UnregisterResource(surface);
        delete surface;
    }
    m_SurfaceList.clear();
}

bool CGraphics::IsResourceRegistered(CVideoMemRes* resource) {
    CGraphicsLock lock(this);
    return std::find(m_Resources.begin(), m_Resources.end(), resource) != m_Resources.end();
}

// Takes no lock itself; the methods here that call it already hold one. A resource that isn't
// listed is ignored.
void CGraphics::UnregisterResource(CVideoMemRes* resource) {
    auto it = std::find(m_Resources.begin(), m_Resources.end(), resource);
    if (it != m_Resources.end()) m_Resources.erase(it);
}

void CGraphics::InrClearResourceList() {
    CGraphicsLock lock(this);
    m_Resources.clear();
}

// Takes a resource out of the rebuild after a reset, but not out of its owning set. A listed
// texture or surface is therefore still released on a lost device and still deleted by Release,
// while ResOnResetDevice no longer runs for it.
HRESULT CGraphics::DetachResource(CVideoMemRes* resource) {
    CGraphicsLock lock(this);
    if (!IsResourceRegistered(resource)) return LogAndPass(SRC_LOC, E_FAIL);
    UnregisterResource(resource);
    return S_OK;
}

// Only records that work is waiting; ProcessTempReleases does it and clears the flag.
void CGraphics::SetTempReleasePending(bool pending) {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return;
    if (pending) {
        m_StateFlags |= GRAPHICS_TEMP_RELEASE_PENDING;
    } else {
        m_StateFlags &= ~GRAPHICS_TEMP_RELEASE_PENDING;
    }
}

// Visits every texture and surface and releases those that asked for it. The first failure ends
// the pass with the pending flag untouched, so the remaining requests can be handled by another
// call.
HRESULT CGraphics::ProcessTempReleases() {
    CGraphicsLock lock(this);
    if (!IsOwnerThread()) return E_GRAPHICS_WRONG_THREAD;
    if (!m_pDevice) return S_OK;
    for (CVTexture* texture : m_TextureList) {
        if (!texture->IsTempReleaseRequested()) continue;
        const HRESULT hr = texture->InrTempRelease();
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    for (CVSurface* surface : m_SurfaceList) {
        if (!surface->IsTempReleaseRequested()) continue;
        const HRESULT hr = surface->InrTempRelease();
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    m_StateFlags &= ~GRAPHICS_TEMP_RELEASE_PENDING;
    return S_OK;
}

// The part of the back buffer that the target holds, from the top-left corner.
static RECT InrScreenPart(const D3DPRESENT_PARAMETERS& params, UINT width, UINT height) {
    // An 800 by 600 back buffer gives 512 by 512 for a texture of size 512, and the full 800 by
    // 600 for one of size 1024.
    return RECT{0, 0, static_cast<LONG>(std::min<UINT>(params.BackBufferWidth, width)),
                static_cast<LONG>(std::min<UINT>(params.BackBufferHeight, height))};
}

HRESULT CGraphics::CopyScreenToTexture(CTexture* texture) {
    if (!texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const RECT part = InrScreenPart(m_PresentParams, texture->GetSize(), texture->GetSize());
    // The leading colons are needed: inside the class, the plain name would find this method and
    // hide the free function.
    return ::CopyScreenToTexture(texture, 0, 0, this, &part);
}

HRESULT CGraphics::CopyScreenToSurface(CSurface* surface) {
    // Tests the inner surface as well, because it is handed straight to the copy function.
    if (!surface || !surface->GetSurface()) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const RECT part = InrScreenPart(m_PresentParams, surface->GetWidth(), surface->GetHeight());
    return ::CopyScreenToSurface(surface->GetSurface(), 0, 0, m_pDevice, &part);
}
