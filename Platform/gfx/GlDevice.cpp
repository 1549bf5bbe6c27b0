// Device life, reset and loss, present, resource factories and the state setters.
#include "Platform/gfx/GlDevice.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/gfx/GfxUpload.h"
#include "Platform/gfx/GlApi.h"
#include "Platform/gfx/GlOverlay.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/SdlWindow.h"

namespace Platform::Gfx {
namespace {

// The estimate that GetAvailableTextureMem works from.
constexpr LONGLONG kTextureBudget = 512ll << 20;

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// The gate of SetRenderState and GetRenderState, which index m_states.render with the state once
// it has passed. Each state listed here also gets its Direct3D default in InrSetDefaultStates; one
// added only here would start as zero, which for many states is no valid value.
bool IsOfferedRenderState(DWORD state) {
    switch (state) {
        case D3DRS_ZENABLE:
        case D3DRS_FILLMODE:
        case D3DRS_SHADEMODE:
        case D3DRS_ZWRITEENABLE:
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_LASTPIXEL:
        case D3DRS_FOGENABLE:
        case D3DRS_FOGCOLOR:
        case D3DRS_FOGTABLEMODE:
        case D3DRS_FOGSTART:
        case D3DRS_FOGEND:
        case D3DRS_AMBIENT:
        case D3DRS_FOGVERTEXMODE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_CULLMODE:
        case D3DRS_ZFUNC:
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC:
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_WRAP0:
        case D3DRS_CLIPPING:
        case D3DRS_LIGHTING:
        case D3DRS_MULTISAMPLEANTIALIAS:
        case D3DRS_BLENDOP:
            return true;
        default:
            return false;
    }
}

// The same gate for sampler states. Each of these has its default in InrSetDefaultStates too, and
// a change to one marks the sampler dirty.
bool IsOfferedSamplerState(DWORD type) {
    return type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV || type == D3DSAMP_MAGFILTER ||
           type == D3DSAMP_MINFILTER || type == D3DSAMP_MIPFILTER || type == D3DSAMP_MIPMAPLODBIAS ||
           type == D3DSAMP_MAXANISOTROPY;
}

// Packs the sparse transform numbers into the slots of m_states.transforms: view 0, projection 1,
// texture matrices 2 to 9, world 10. D3DTS_TEXTURE3, for example, gives 2 + 3 = 5. Anything else,
// further world matrices included, gives -1, which SetTransform and GetTransform refuse.
int TransformIndex(DWORD state) {
    if (state == D3DTS_VIEW) return 0;
    if (state == D3DTS_PROJECTION) return 1;
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + 8)
        return 2 + static_cast<int>(state - D3DTS_TEXTURE0);
    if (state == D3DTS_WORLD) return 10;
    return -1;
}

// Zero passes, so a caller can clear the format. Otherwise exactly one of the two position kinds
// must be there: both bits together spell a different Direct3D position format, not a mixture.
bool IsOfferedFvf(DWORD fvf) {
    if (fvf == 0) return true;
    const DWORD position = fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW);
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW) return false;
    // The mask lets the texture count through as a whole (0xF00), and the last line then limits it
    // to two sets. Normals are allowed only with untransformed positions: D3DFVF_XYZRHW with
    // D3DFVF_NORMAL leaves the normal bit outside the mask and is refused. So are the high bits
    // that give texture coordinates another size.
    const DWORD allowed = position | D3DFVF_DIFFUSE | 0xF00u | (position == D3DFVF_XYZ ? D3DFVF_NORMAL : 0);
    if ((fvf & ~allowed) != 0) return false;
    return ((fvf >> 8) & 0xF) <= 2;
}

// A texture level counts only when its texture was made as a render target. A plain surface with
// OpenGL storage passes this test, so SetRenderTarget turns that kind away itself.
bool IsColorTarget(const CGlSurface* s) {
    if (!s->IsGl() || s->IsDepth()) return false;
    return s->Kind() != CGlSurface::EKind::TextureLevel || (s->Desc().Usage & D3DUSAGE_RENDERTARGET);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life

CGlDevice::CGlDevice(CGlDirect3D* d3d) : m_d3d(d3d), m_thread(std::this_thread::get_id()) {
    // Held until the end of the destructor, because the device keeps asking m_d3d for the
    // adapter's limits.
    m_d3d->AddRef();
}

HRESULT CGlDevice::Create(CGlDirect3D* d3d, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) {
    if (!params || !out) return D3DERR_INVALIDCALL;
    DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                D3DCREATE_MIXED_VERTEXPROCESSING);
    // The masked flags are compared with single values, so exactly one kind of vertex processing
    // must be named. None gives 0 and software with hardware gives both bits; neither equals any
    // of the three.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return D3DERR_INVALIDCALL;
    }
    // The caller receives the reference the device is born with, so there is no AddRef on success.
    // When InrInit fails, Release destroys the half-made device; the destructor must therefore
    // cope with a window, context or back buffer that was never made.
    auto* device = new CGlDevice(d3d);
    HRESULT hr = device->InrInit(focusWindow, params);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    *out = device;
    return D3D_OK;
}

HRESULT CGlDevice::InrInit(HWND focusWindow, D3DPRESENT_PARAMETERS* params) {
    std::lock_guard lock(m_mutex);
    // Found before the parameters are checked, since a back-buffer size of zero is taken from this
    // window.
    m_window = GetSdlWindow(params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
    D3DPRESENT_PARAMETERS pp;
    HRESULT hr = InrValidatePresent(*params, &pp);
    if (FAILED(hr)) return hr;
    // Without a window InrValidatePresent has refused a zero size, so pp holds real dimensions
    // here.
    if (!m_window) {
        m_window =
            SDL_CreateWindow("Talvonex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight),
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) return D3DERR_NOTAVAILABLE;
        // Marks the window as the device's own: InrApplyWindowMode may resize it and the
        // destructor destroys it. A window that came from the caller gets neither treatment.
        m_ownWindow = true;
    }
    // The adapter's probe context saves making a second one; a window it cannot draw on gets its own.
    m_context = m_d3d->TakeProbeContext();
    if (m_context && SDL_GL_MakeCurrent(m_window, m_context) != 0) {
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (!m_context) m_context = CreateGlContext(m_window);
    // The entry points can only be looked up while a context is current, so this follows the
    // making of the context and comes before the first call through gl.
    if (!m_context || !LoadGlApi()) return D3DERR_NOTAVAILABLE;
    // The headless driver draws into a single buffer that a swap leaves as it is.
    const char* driver = SDL_GetCurrentVideoDriver();
    m_windowKeepsPicture = driver && Inr::IsHeadlessVideoDriver(driver);
    InrInitGlState();
    // The order from here on matters: InrMakeSwapChain reads m_params, InrSetDefaultStates reads
    // the size of the render target made there, and the caller's structure is filled in only once
    // nothing can fail any more.
    m_params = pp;
    hr = InrMakeSwapChain();
    if (FAILED(hr)) return hr;
    InrSetDefaultStates();
    InrApplyWindowMode();
    *params = pp;
    return D3D_OK;
}

CGlDevice::~CGlDevice() {
    m_destroying = true;
    // Bindings go first, then the surfaces the device owns, then the context and last the window
    // it was made on. Deleting the context earlier would leave the textures and surfaces to
    // release their OpenGL objects without one.
    InrDropRecord();
    ReleaseStateTextures(&m_states);
    InrUnbindBuffers();
    InrUnbindSurface(m_renderTarget);
    InrUnbindSurface(m_depthSurface);
    m_renderTarget = m_depthSurface = nullptr;
    if (m_resolveTemp) m_resolveTemp->UnbindRef();
    InrDropUnderLayer();
    InrDropOverlayLayer();
    delete m_backBuffer;
    delete m_autoDepth;
    // Deleting the context frees every object made in it.
    m_shaders.Abandon();
    if (m_context) {
        // Another context may be current on this thread; it is left in place, and only this
        // device's own is taken off before it is deleted.
        if (SDL_GL_GetCurrentContext() == m_context) SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    if (m_ownWindow && m_window) SDL_DestroyWindow(m_window);
    // Comes last because it may be the final reference to the object that m_d3d points to.
    m_d3d->Release();
}

ULONG CGlDevice::AddRef() {
    return m_refs.Add();
}

ULONG CGlDevice::Release() {
    return m_refs.Release([this] { delete this; });
}

// Works on a copy and writes out only on success, so a refused set of parameters changes nothing
// for the caller. Create and Reset share these rules through it.
HRESULT CGlDevice::InrValidatePresent(const D3DPRESENT_PARAMETERS& in, D3DPRESENT_PARAMETERS* out) {
    D3DPRESENT_PARAMETERS pp = in;
    // Each missing dimension is filled in by itself: width 0 and height 600 on a window of
    // 1024x500 give 1024x600. A minimised or empty window that reports no size makes the call
    // fail.
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        if (!m_window) return D3DERR_INVALIDCALL;
        int w = 0, h = 0;
        SDL_GetWindowSize(m_window, &w, &h);
        if (w <= 0 || h <= 0) return D3DERR_INVALIDCALL;
        if (!pp.BackBufferWidth) pp.BackBufferWidth = static_cast<UINT>(w);
        if (!pp.BackBufferHeight) pp.BackBufferHeight = static_cast<UINT>(h);
    }
    const UINT maxSize = m_d3d->Info().maxTextureSize;
    if (pp.BackBufferWidth > maxSize || pp.BackBufferHeight > maxSize) return D3DERR_INVALIDCALL;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The 16-bit formats are accepted in a window only; full screen needs one of the two 32-bit
    // formats. An unknown format has already become D3DFMT_X8R8G8B8 above.
    bool displayFormat = pp.BackBufferFormat == D3DFMT_X8R8G8B8 || pp.BackBufferFormat == D3DFMT_A8R8G8B8;
    bool windowedFormat = pp.BackBufferFormat == D3DFMT_R5G6B5 || pp.BackBufferFormat == D3DFMT_X1R5G5B5;
    if (!displayFormat && !(pp.Windowed && windowedFormat)) return D3DERR_INVALIDCALL;
    // One back buffer at most, and no multisampling of it. A count of zero means one, as in
    // Direct3D, and the caller reads the corrected number back.
    if (pp.BackBufferCount > 1 || pp.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
    // The range relies on the order discard, flip, copy of the enumeration; a zeroed structure,
    // whose swap effect is 0, is refused.
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pp.EnableAutoDepthStencil && pp.AutoDepthStencilFormat != D3DFMT_D16) return D3DERR_INVALIDCALL;
    if (pp.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
        pp.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        pp.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) {
        return D3DERR_INVALIDCALL;
    }
    *out = pp;
    return D3D_OK;
}

// Builds the back buffer and the optional depth surface from m_params, which must be set before.
// Both surfaces must be gone or not yet made when it is called, since the pointers are simply
// overwritten.
HRESULT CGlDevice::InrMakeSwapChain() {
    D3DSURFACE_DESC desc{};
    desc.Format = m_params.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = m_params.BackBufferWidth;
    desc.Height = m_params.BackBufferHeight;
    bool lockable = (m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    // The device's own surfaces carry a permanent binding: public references never delete them.
    m_backBuffer = new CGlSurface(this, CGlSurface::EKind::BackBuffer, desc, lockable);
    m_backBuffer->BindRef();
    // Storage is made at once here, unlike that of created resources, which waits for the first
    // use. A lack of memory thus shows as a failed CreateDevice or Reset rather than at the first
    // draw.
    if (!EnsureSurfaceGl(m_backBuffer)) return D3DERR_OUTOFVIDEOMEMORY;
    if (m_params.EnableAutoDepthStencil) {
        // The description of the back buffer is reused, so the depth surface has the same size and
        // pool.
        desc.Format = m_params.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_autoDepth = new CGlSurface(this, CGlSurface::EKind::AutoDepth, desc, false);
        m_autoDepth->BindRef();
        if (!EnsureSurfaceGl(m_autoDepth)) return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Assigned without InrBindSurface, which skips the device's own surfaces anyway. Without
    // automatic depth m_autoDepth is null, and so GetDepthStencilSurface answers D3DERR_NOTFOUND.
    m_renderTarget = m_backBuffer;
    m_depthSurface = m_autoDepth;
    return D3D_OK;
}

void CGlDevice::InrApplyWindowMode() {
    // SDL's desktop full-screen flag contains the bit of the ordinary full-screen flag, so the
    // whole mask is compared; a test for nonzero would take either mode for the desktop one.
    bool fullScreen =
        (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Switches only when the mode really differs, so a Reset that keeps the mode leaves the window
    // alone.
    if (fullScreen != !m_params.Windowed) {
        SDL_SetWindowFullscreen(m_window, m_params.Windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (m_ownWindow && m_params.Windowed) {
        SDL_SetWindowSize(m_window, static_cast<int>(m_params.BackBufferWidth),
                          static_cast<int>(m_params.BackBufferHeight));
    }
    // Not every video driver lets the interval change; the picture is the same either way.
    SDL_GL_SetSwapInterval(m_params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

void CGlDevice::InrSetDefaultStates() {
    // Must come before the memset: zeroing the pointers first would lose the textures without
    // giving back their bindings.
    ReleaseStateTextures(&m_states);
    InrUnbindBuffers();
    std::memset(&m_states, 0, sizeof m_states);
    DWORD* rs = m_states.render;
    // The depth test starts enabled only when the device made a depth surface of its own.
    rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // Float states travel as the bits of the float: 1.0f is stored as 0x3F800000, not as the
    // integer 1.
    rs[D3DRS_FOGSTART] = std::bit_cast<DWORD>(0.0f);
    rs[D3DRS_FOGEND] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_WRAP0] = 0;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (UINT s = 0; s < kStages; ++s) {
        DWORD* st = m_states.stage[s];
        // Only stage 0 starts active, and a disabled stage ends the chain. With no texture work
        // set up by the caller, colour is the texture times the incoming colour and alpha is the
        // texture's.
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        DWORD* sp = m_states.sampler[s];
        sp[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sp[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sp[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sp[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sp[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sp[D3DSAMP_MIPMAPLODBIAS] = 0;
        sp[D3DSAMP_MAXANISOTROPY] = 1;
        // Set for every stage whether or not a value differs, because after a reset nothing is
        // assumed about what OpenGL was last told.
        m_samplerDirty[s] = true;
    }
    for (D3DMATRIX& m : m_states.transforms)
        m = kIdentity;
    // Needs m_renderTarget, which is why InrMakeSwapChain runs before this in both InrInit and
    // Reset.
    m_states.viewport =
        D3DVIEWPORT9{0, 0, m_renderTarget->Desc().Width, m_renderTarget->Desc().Height, 0.0f, 1.0f};
    m_states.fvf = 0;
    // Direct3D's default light: white, pointing along +z, disabled.
    m_states.light.Type = D3DLIGHT_DIRECTIONAL;
    m_states.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    m_states.light.Direction = {0.0f, 0.0f, 1.0f};
    m_states.lightEnabled = FALSE;
    // The stamps change on every reset of the states, so whatever was derived from the earlier
    // viewport or fixed-function states no longer matches.
    ++m_viewportStamp;
    ++m_fixedStamp;
}

// ---------------------------------------------------------------------------------------------
// Loss and reset

HRESULT CGlDevice::TestCooperativeLevel() {
    // Walks the loss states. None becomes Lost when a full-screen window is minimised; Lost
    // becomes NotReset once the wanted answers are used up and the window is back; NotReset stays
    // until Reset succeeds. After GfxLoseDevice with 2, the answers are lost, lost, then not reset
    // from the third call on.
    std::lock_guard lock(m_mutex);
    bool minimised = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
    if (m_lost == ELost::None) {
        // Minimising a windowed device does not lose it.
        if (m_params.Windowed || !minimised) return D3D_OK;
        m_lost = ELost::Lost;
        m_lostByMinimise = true;
        m_lostAnswers = 0;
    }
    if (m_lost == ELost::Lost) {
        if (m_lostAnswers > 0) {
            --m_lostAnswers;
            return D3DERR_DEVICELOST;
        }
        // A loss caused by minimising lasts as long as the window is down; one made by the test
        // hook does not look at the window.
        if (m_lostByMinimise && minimised) return D3DERR_DEVICELOST;
        m_lost = ELost::NotReset;
        m_lostByMinimise = false;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT CGlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    std::lock_guard lock(m_mutex);
    if (!params || !EnterGl()) return D3DERR_INVALIDCALL;
    // The caller has to go through TestCooperativeLevel first: only that moves Lost on to
    // NotReset, from where a Reset may succeed.
    if (m_lost == ELost::Lost) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS pp;
    HRESULT hr = InrValidatePresent(*params, &pp);
    // Only a Reset with acceptable parameters uses up one of the ordered failures, so a test can
    // count on its number.
    if (SUCCEEDED(hr) && m_failResets > 0) {
        --m_failResets;
        hr = m_resetFailure;
    }
    // Direct3D 9 refuses while anything of the default pool lives, the device's own surfaces included.
    if (SUCCEEDED(hr) && (m_liveVideoResources.load() > 0 || m_backBuffer->PublicCount() > 0 ||
                          (m_autoDepth && m_autoDepth->PublicCount() > 0))) {
        hr = D3DERR_INVALIDCALL;
    }
    if (FAILED(hr)) {
        // A failed reset leaves the device lost until one succeeds.
        m_lost = ELost::NotReset;
        return hr;
    }
    // A scene left open is forgotten, and BeginScene works right after the reset.
    m_inScene = false;
    ReleaseStateTextures(&m_states);
    // Clearing the pointers is enough. The check above let no created default-pool surface live
    // on, so both can only name the device's own surfaces, which are deleted below.
    m_renderTarget = m_depthSurface = nullptr;
    // The back buffer's format or size may change with it.
    InrDropUnderLayer();
    InrDropOverlayLayer();
    delete m_backBuffer;
    delete m_autoDepth;
    m_backBuffer = m_autoDepth = nullptr;
    // Takes effect before InrMakeSwapChain, which reads the new size and format from m_params.
    m_params = pp;
    hr = InrMakeSwapChain();
    if (FAILED(hr)) {
        m_lost = ELost::NotReset;
        return hr;
    }
    // A reset returns every state to its default, and the vertex and index buffers are unbound
    // with them. It has to follow the new swap chain, whose size becomes the viewport.
    InrSetDefaultStates();
    InrApplyWindowMode();
    *params = pp;
    m_lost = ELost::None;
    m_lostByMinimise = false;
    return D3D_OK;
}

HRESULT CGlDevice::DrawOverBackBuffer(const std::function<void(UINT, UINT)>& draw) {
    std::lock_guard lock(m_mutex);
    // The recorded draws go first; the frame is then no longer known by its record.
    if (m_lost != ELost::None || !m_backBuffer || !EnterGl()) return D3DERR_INVALIDCALL;
    InrSetDrawFbo(InrSurfaceFbo(m_backBuffer));
    InrSetColorMask(0xF);
    // The callback runs under the device's lock, with the back buffer as its target and all colour
    // channels writable, and is told the size in pixels.
    draw(m_params.BackBufferWidth, m_params.BackBufferHeight);
    InrDrainGlErrors();
    return D3D_OK;
}

HRESULT CGlDevice::DrawOverlayLayer(bool changed, const RECT& at,
                                    const std::function<void(UINT, UINT)>& draw) {
    std::lock_guard lock(m_mutex);
    if (m_lost != ELost::None || !m_backBuffer || !InrEnterContext()) return D3DERR_INVALIDCALL;
    const UINT width = m_params.BackBufferWidth, height = m_params.BackBufferHeight;
    // Fresh when there is no layer yet or the back buffer has another size. The new texture starts
    // without a picture, so draw is then called even if the caller reports no change.
    const bool fresh =
        !m_overlayLayer || m_overlayLayer->Width() != width || m_overlayLayer->Height() != height;
    if (fresh) {
        InrDropOverlayLayer();
        // Made directly and not through CreateTexture, so it is not registered as a live video
        // resource and does not make Reset refuse. Reset and the destructor drop it themselves; a
        // single binding keeps it until then.
        m_overlayLayer =
            new CGlTexture(this, width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        m_overlayLayer->BindRef();
    }
    if (fresh || changed) {
        // Drawing into a texture taints the frame (EnterGl), so the picture on screen is redrawn
        // whenever the layer's picture changes.
        GLuint fbo = 0;
        if (!EnterGl() || !EnsureTextureGl(m_overlayLayer) ||
            !(fbo = InrSurfaceFbo(m_overlayLayer->LevelSurface(0)))) {
            // Dropping the layer makes the next call find none, so the picture is drawn again
            // instead of a half-made one being reused.
            InrDropOverlayLayer();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        InrSetDrawFbo(fbo);
        InrSetColorMask(0xF);
        InrSetScissor(false);
        // Cleared to transparent black: texels that draw leaves untouched then add nothing and let
        // the back buffer through.
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        draw(width, height);
        InrDrainGlErrors();
    }
    // Clipped to the back buffer: left -10 and right 200 become 0 and 200. The texture coordinates
    // below are taken from the clipped edges, so the visible part keeps its place. Nothing left to
    // show is still a success, and the layer has been refreshed by then.
    const RECT r{std::max<LONG>(at.left, 0), std::max<LONG>(at.top, 0), std::min<LONG>(at.right, LONG(width)),
                 std::min<LONG>(at.bottom, LONG(height))};
    if (r.left >= r.right || r.top >= r.bottom) return D3D_OK;
    // One quad of the premultiplied layer over the back buffer, texel for pixel, drawn as a draw of
    // the frame (kept in its record when one is kept) with states of its own; the caller's stay.
    SDeviceStates layer{};
    std::memcpy(&layer, &m_states, sizeof layer);
    // The local copy holds its textures without binding them; ApplyStates binds those it takes
    // over.
    layer.textures[0] = m_overlayLayer;
    for (UINT s = 1; s < kStages; ++s) {
        layer.textures[s] = nullptr;
        layer.stage[s][D3DTSS_COLOROP] = D3DTOP_DISABLE;
        layer.stage[s][D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
    }
    DWORD* rs = layer.render;
    rs[D3DRS_ZENABLE] = D3DZB_FALSE;
    rs[D3DRS_ZWRITEENABLE] = FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = TRUE;
    // The layer's colour is already multiplied by its alpha, hence a source factor of one. White
    // at half cover is stored as 0.5; over a back-buffer value of 0.2 it gives 0.5 + 0.2 * (1 -
    // 0.5) = 0.6.
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CULLMODE] = D3DCULL_NONE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_LIGHTING] = FALSE;
    DWORD* st = layer.stage[0];
    st[D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    DWORD* sp = layer.sampler[0];
    // Clamping and point filtering keep texels from the opposite edge or from neighbours out of
    // the picture.
    sp[D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    sp[D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    sp[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sp[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sp[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    layer.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    layer.fvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
    struct SVertex {
        float x, y, z, rhw, u, v;
    };
    // Pixel centres sit on whole coordinates: the quad's edges lie half a pixel before them.
    const float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
    const float w = float(width), h = float(height);
    // With l = 100 and a width of 800 the edge is at x = 99.5 with u = 0.125. Pixel 100 lies half
    // a pixel further in, at u = 100.5 / 800, which is the centre of texel 100.
    const SVertex a{l - 0.5f, t - 0.5f, 0, 1, l / w, t / h}, bq{rt - 0.5f, t - 0.5f, 0, 1, rt / w, t / h},
        c{l - 0.5f, b - 0.5f, 0, 1, l / w, b / h}, d{rt - 0.5f, b - 0.5f, 0, 1, rt / w, b / h};
    const SVertex quad[] = {a, bq, c, bq, d, c};
    // Stands before ApplyStates and lives until the draw has been made, so it surrounds every
    // change to the device's states.
    const CBackBufferScope scope(*this);
    ApplyStates(layer);
    return InrDrawVertices(layer.fvf, 2, quad, sizeof(SVertex));
}

void CGlDevice::InrDropOverlayLayer() {
    if (m_overlayLayer) m_overlayLayer->UnbindRef();
    m_overlayLayer = nullptr;
}

RECT CGlDevice::LastRedrawnRect() {
    std::lock_guard lock(m_mutex);
    return m_lastRedrawn;
}

// The valid flag is cleared along with the layer, so no later replay takes a missing layer for a
// usable one.
void CGlDevice::InrDropUnderLayer() {
    if (m_under) m_under->UnbindRef();
    m_under = nullptr;
    m_underValid = false;
}

size_t CGlDevice::LastReplayedCommands() {
    std::lock_guard lock(m_mutex);
    return m_lastReplayed;
}

HRESULT CGlDevice::Present(const RECT* source, const RECT* dest, HWND overrideWindow,
                           const RGNDATA* dirtyRegion) {
    std::lock_guard lock(m_mutex);
    // Partial presents and presents to another window are not offered. The context is entered
    // without EnterGl, which would draw the record before it could be compared with the frame on
    // screen.
    if (source || dest || overrideWindow || dirtyRegion || !InrEnterContext()) return D3DERR_INVALIDCALL;
    // The same rule as in TestCooperativeLevel, applied here too, so that a caller who only
    // presents also learns of the loss.
    if (m_lost == ELost::None && !m_params.Windowed &&
        (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED)) {
        m_lost = ELost::Lost;
        m_lostByMinimise = true;
        m_lostAnswers = 0;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    // Read before any drawing. If the window loses its picture while this frame is on its way, the
    // count stored at the end is already out of date and the next Present draws in full.
    const std::uint64_t losses = WindowPictureLosses();
    // The same record as the picture on screen, with nothing else drawn since then: the window and
    // the back buffer already hold this frame.
    if (m_lost == ELost::None && m_recording && !m_frameTainted && m_shownValid &&
        m_recordHash == m_shownHash && drawableWidth == m_shownWidth && drawableHeight == m_shownHeight &&
        losses == m_shownLosses) {
        // The m_shown values stay as they are, so any number of equal frames in a row can be
        // skipped.
        InrDropRecord();
        return D3D_OK;
    }
    const bool recorded = m_recording && !m_frameTainted;
    const UINT width = m_params.BackBufferWidth, height = m_params.BackBufferHeight;
    m_lastRedrawn = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // The frame differs from the one on screen, but perhaps only in some draws. When the window's
    // size and picture are unchanged, InrDamageSinceShown decides whether redrawing one box is
    // enough and gives that box.
    const bool partial = m_lost == ELost::None && recorded && m_shownValid && drawableWidth == m_shownWidth &&
                         drawableHeight == m_shownHeight && losses == m_shownLosses &&
                         InrDamageSinceShown(&m_damage, &m_firstChanged);
    if (partial) {
        m_damageLimited = true;
        m_lastRedrawn = m_damage;
    }
    // Replayed even when the device is lost, and before the flags are cleared, because the damage
    // limit applies to this replay alone.
    if (m_recording) InrReplayRecord();
    m_damageLimited = false;
    m_frameTainted = false;
    // Nothing counts as shown until the swap below has happened. After a lost Present the next
    // successful one therefore reaches the window in full.
    m_shownValid = false;
    if (m_lost != ELost::None) return D3DERR_DEVICELOST;
    RECT box = LetterboxRect(width, height, static_cast<UINT>(std::max(drawableWidth, 0)),
                             static_cast<UINT>(std::max(drawableHeight, 0)));
    InrSetReadFbo(InrSurfaceFbo(m_backBuffer));
    InrSetDrawFbo(0);
    InrSetColorMask(0xF);
    // Only the letterbox bars are cleared; the picture covers the rest. What a swap leaves in the
    // window is undefined, so they are cleared on every frame.
    const RECT bars[] = {{0, 0, drawableWidth, box.top},
                         {0, box.bottom, drawableWidth, drawableHeight},
                         {0, box.top, box.left, box.bottom},
                         {box.right, box.top, drawableWidth, box.bottom}};
    for (const RECT& bar : bars) {
        // A 640x480 picture in a 1920x1080 window has a left bar from 0 to 240 and a right one
        // from 1680 to 1920; the top and bottom bars have no height and are skipped.
        if (bar.right <= bar.left || bar.bottom <= bar.top) continue;
        // The bars are given with the top row 0, while OpenGL's scissor counts from the bottom: a
        // bar's lower edge becomes the scissor's origin.
        InrSetScissor(true, bar.left, drawableHeight - bar.bottom, bar.right - bar.left,
                      bar.bottom - bar.top);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    InrSetScissor(false);
    // Row 0 of the back buffer is the top of the picture; OpenGL's window has its row 0 at the bottom.
    bool scaled =
        static_cast<UINT>(box.right - box.left) != width || static_cast<UINT>(box.bottom - box.top) != height;
    // A window that keeps its picture across swaps takes only what was drawn again.
    RECT from{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // Needs an unscaled picture, where back-buffer and window pixels match one to one and the box
    // can simply be offset. A window that does not keep its picture must get the whole frame after
    // each swap.
    if (partial && m_windowKeepsPicture && !scaled) from = m_lastRedrawn;
    // The target's first y is larger than its second, which makes the blit flip the picture. At
    // 1080 rows without bars, source rows 0 to 1080 go to 1080 down to 0.
    gl.BlitFramebuffer(from.left, from.top, from.right, from.bottom, box.left + from.left,
                       drawableHeight - box.top - from.top, box.left + from.right,
                       drawableHeight - box.top - from.bottom, GL_COLOR_BUFFER_BIT,
                       scaled ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(m_window);
    ++m_shownFrames;
    // A frame drawn partly outside its record cannot be compared by hash, so the next Present
    // after one of those draws in full.
    m_shownValid = recorded;
    m_shownHash = m_recordHash;
    // Swapping hands this frame's keys over without copying them; the old ones are then cleared
    // for the next frame.
    if (recorded) m_shownKeys.swap(m_recordKeys);
    m_recordKeys.clear();
    m_shownWidth = drawableWidth;
    m_shownHeight = drawableHeight;
    m_shownLosses = losses;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Queries

UINT CGlDevice::GetAvailableTextureMem() {
    // Held at zero when more is in use than the budget, then rounded to the nearest whole megabyte
    // by adding half a megabyte and masking. With 3 MB and 100 KB in use, about 508.9 MB are left
    // and the answer is 509 MB.
    LONGLONG left = std::max<LONGLONG>(0, kTextureBudget - m_videoBytes.load());
    return static_cast<UINT>((left + (LONGLONG{1} << 19)) & ~((LONGLONG{1} << 20) - 1));
}

HRESULT CGlDevice::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    m_d3d->AddRef();
    *d3d = m_d3d;
    return D3D_OK;
}

HRESULT CGlDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    FillDeviceCaps(m_d3d->Info(), caps);
    return D3D_OK;
}

HRESULT CGlDevice::SetDialogBoxMode(BOOL enable) {
    std::lock_guard lock(m_mutex);
    // The dialog mode needs a lockable back buffer, as in Direct3D. Switching it off succeeds with
    // any parameters.
    if (enable && !(m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT CGlDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                 IDirect3DSurface9** surface) {
    std::lock_guard lock(m_mutex);
    if (!surface || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // Counts as a public reference to the back buffer, so Reset fails until the caller has
    // released it.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Resources

HRESULT CGlDevice::InrCheckVideoAllocation() {
    // Asked after the arguments have been checked and only for default-pool objects, so neither a
    // refused call nor a system-memory one uses up an ordered failure.
    if (m_failAllocations > 0) {
        --m_failAllocations;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

template <class T>
void CGlDevice::InrRegisterVideo(T* object, ULONGLONG bytes) {
    // The object is told the same figure that is added to the device's total, so that both sides
    // agree on its share of the texture budget.
    object->SetVideoAccount(bytes);
    AddVideoBytes(static_cast<LONGLONG>(bytes));
    OnResourceCreated();
}

template <class T, class I>
HRESULT CGlDevice::InrFinishCreate(T* object, I** out) {
    // The OpenGL storage comes with the first use (a draw, a target, an upload or a read), on
    // every thread alike: work textures made at start-up and used only by a later effect cost no
    // memory until then. The storage is cleared when made, so the first use sees zeros all the same.
    object->AddRef();
    *out = object;
    return D3D_OK;
}

HRESULT CGlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
    std::lock_guard lock(m_mutex);
    const UINT maxSize = m_d3d->Info().maxTextureSize;
    if (!texture || shared || !IsColorFormat(format) || width == 0 || height == 0 || width > maxSize ||
        height > maxSize) {
        return D3DERR_INVALIDCALL;
    }
    if (pool == D3DPOOL_DEFAULT) {
        // Default-pool textures may be render targets or generate their own mip levels;
        // system-memory ones take no usage at all. Other pools, the managed one among them, are
        // refused.
        if (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP)) return D3DERR_INVALIDCALL;
    } else if (pool != D3DPOOL_SYSTEMMEM || usage != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (pool == D3DPOOL_DEFAULT) {
        HRESULT hr = InrCheckVideoAllocation();
        if (FAILED(hr)) return hr;
    }
    auto* object = new CGlTexture(this, width, height, levels, usage, format, pool);
    if (pool == D3DPOOL_DEFAULT) {
        ULONGLONG bytes = 0;
        // Four bytes per texel are counted whatever the format, with no side shorter than one: 4x1
        // with three levels is 16 + 8 + 4 = 28 bytes. The object is asked for its level count
        // because the levels argument may be 0, Direct3D's way to request the full chain.
        for (UINT level = 0; level < object->GlLevels(); ++level) {
            bytes += 4ull * std::max(1u, width >> level) * std::max(1u, height >> level);
        }
        InrRegisterVideo(object, bytes);
    }
    return InrFinishCreate(object, texture);
}

HRESULT CGlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL lockable,
                                      IDirect3DSurface9** surface, HANDLE* shared) {
    std::lock_guard lock(m_mutex);
    const SAdapterInfo& info = m_d3d->Info();
    // The enumeration's values equal the sample counts, so they compare directly with the
    // adapter's limit. The value between none and two samples, the nonmaskable type, is refused.
    bool samplesOk = multiSample == D3DMULTISAMPLE_NONE ||
                     (multiSample >= D3DMULTISAMPLE_2_SAMPLES && multiSample <= info.maxSamples);
    if (!surface || shared || !IsColorFormat(format) || width == 0 || height == 0 ||
        width > info.maxTextureSize || height > info.maxTextureSize || !samplesOk ||
        (lockable && multiSample != D3DMULTISAMPLE_NONE)) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = InrCheckVideoAllocation();
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample, 0, width, height};
    auto* object = new CGlSurface(this, CGlSurface::EKind::RenderTarget, desc, lockable != FALSE);
    // 640x480 with four samples counts 4 * 640 * 480 * 4 = 4915200 bytes. No multisampling has the
    // value 0 and is raised to 1, or the size would come out as nothing.
    ULONGLONG bytes = 4ull * width * height * std::max<DWORD>(1, multiSample);
    InrRegisterVideo(object, bytes);
    return InrFinishCreate(object, surface);
}

HRESULT CGlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL,
                                             IDirect3DSurface9** surface, HANDLE* shared) {
    std::lock_guard lock(m_mutex);
    const SAdapterInfo& info = m_d3d->Info();
    bool samplesOk = multiSample == D3DMULTISAMPLE_NONE ||
                     (multiSample >= D3DMULTISAMPLE_2_SAMPLES && multiSample <= info.maxSamples);
    // D3DFMT_D16 is the one depth format offered, hence two bytes per sample in the sum below. The
    // quality and discard arguments are ignored.
    if (!surface || shared || format != D3DFMT_D16 || width == 0 || height == 0 ||
        width > info.maxTextureSize || height > info.maxTextureSize || !samplesOk) {
        return D3DERR_INVALIDCALL;
    }
    HRESULT hr = InrCheckVideoAllocation();
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample, 0, width, height};
    auto* object = new CGlSurface(this, CGlSurface::EKind::Depth, desc, false);
    ULONGLONG bytes = 2ull * width * height * std::max<DWORD>(1, multiSample);
    InrRegisterVideo(object, bytes);
    return InrFinishCreate(object, surface);
}

HRESULT CGlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DSurface9** surface, HANDLE* shared) {
    std::lock_guard lock(m_mutex);
    const UINT maxSize = m_d3d->Info().maxTextureSize;
    if (!surface || shared || !IsColorFormat(format) || width == 0 || height == 0 || width > maxSize ||
        height > maxSize || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM)) {
        return D3DERR_INVALIDCALL;
    }
    if (pool == D3DPOOL_DEFAULT) {
        HRESULT hr = InrCheckVideoAllocation();
        if (FAILED(hr)) return hr;
    }
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    // Plain surfaces are made lockable in either pool. Only those of the default pool are charged
    // to the budget and counted as video resources.
    auto* object = new CGlSurface(this, CGlSurface::EKind::Plain, desc, true);
    if (pool == D3DPOOL_DEFAULT) {
        ULONGLONG bytes = 4ull * width * height;
        InrRegisterVideo(object, bytes);
    }
    return InrFinishCreate(object, surface);
}

// ---------------------------------------------------------------------------------------------
// Bindings

CGlSurface* CGlDevice::InrSurface(IDirect3DSurface9* surface) {
    // An unchecked downcast: the surface must come from this layer. The setters compare its
    // Device() with this one afterwards, which tells devices of this layer apart.
    return static_cast<CGlSurface*>(surface);
}

CGlTexture* CGlDevice::InrTexture(IDirect3DBaseTexture9* texture) {
    return static_cast<CGlTexture*>(static_cast<IDirect3DTexture9*>(texture));
}

void CGlDevice::InrBindSurface(CGlSurface* surface) {
    if (!surface || surface->IsImplicit()) return;
    // A texture's level surface lives as long as its texture, so the binding is put on the
    // texture. The device's own surfaces have a permanent binding and are passed over, as is null.
    if (surface->Container()) {
        surface->Container()->BindRef();
    } else {
        surface->BindRef();
    }
}

void CGlDevice::InrUnbindSurface(CGlSurface* surface) {
    // Must make the same choices as InrBindSurface, or a binding would be taken from an object
    // that never got it.
    if (!surface || surface->IsImplicit()) return;
    if (surface->Container()) {
        surface->Container()->UnbindRef();
    } else {
        surface->UnbindRef();
    }
}

HRESULT CGlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    std::lock_guard lock(m_mutex);
    CGlSurface* s = InrSurface(surface);
    if (index != 0 || !s || s->Device() != this || !IsColorTarget(s) ||
        (s->Kind() == CGlSurface::EKind::Plain)) {
        return D3DERR_INVALIDCALL;
    }
    // The new target is bound before the old one is let go. Setting the same surface again would
    // otherwise drop its last binding and could destroy it in between.
    InrBindSurface(s);
    InrUnbindSurface(m_renderTarget);
    m_renderTarget = s;
    // As in Direct3D 9, a new render target brings a viewport of its whole size.
    m_states.viewport = D3DVIEWPORT9{0, 0, s->Desc().Width, s->Desc().Height, 0.0f, 1.0f};
    ++m_viewportStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    std::lock_guard lock(m_mutex);
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    m_renderTarget->AddRef();
    *surface = m_renderTarget;
    return D3D_OK;
}

HRESULT CGlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    std::lock_guard lock(m_mutex);
    CGlSurface* s = InrSurface(surface);
    // Null is allowed and leaves the device without a depth surface.
    if (s && (s->Device() != this || !s->IsDepth())) return D3DERR_INVALIDCALL;
    InrBindSurface(s);
    InrUnbindSurface(m_depthSurface);
    m_depthSurface = s;
    return D3D_OK;
}

HRESULT CGlDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    std::lock_guard lock(m_mutex);
    if (!surface) return D3DERR_INVALIDCALL;
    if (!m_depthSurface) return D3DERR_NOTFOUND;
    m_depthSurface->AddRef();
    *surface = m_depthSurface;
    return D3D_OK;
}

HRESULT CGlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    std::lock_guard lock(m_mutex);
    CGlTexture* t = texture ? InrTexture(texture) : nullptr;
    // Only default-pool textures can be drawn with; one from system memory first has to be copied
    // into a default-pool texture.
    if (stage >= kStages || (t && (t->Device() != this || t->Pool() != D3DPOOL_DEFAULT)))
        return D3DERR_INVALIDCALL;
    if (t == m_states.textures[stage]) return D3D_OK;
    if (t) t->BindRef();
    if (m_states.textures[stage]) m_states.textures[stage]->UnbindRef();
    m_states.textures[stage] = t;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// States

HRESULT CGlDevice::BeginScene() {
    std::lock_guard lock(m_mutex);
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT CGlDevice::EndScene() {
    std::lock_guard lock(m_mutex);
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT CGlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    std::lock_guard lock(m_mutex);
    int index = TransformIndex(state);
    if (index < 0 || !matrix) return D3DERR_INVALIDCALL;
    m_states.transforms[index] = *matrix;
    ++m_fixedStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    std::lock_guard lock(m_mutex);
    int index = TransformIndex(state);
    if (index < 0 || !matrix) return D3DERR_INVALIDCALL;
    *matrix = m_states.transforms[index];
    return D3D_OK;
}

HRESULT CGlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    std::lock_guard lock(m_mutex);
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& rt = m_renderTarget->Desc();
    const D3DVIEWPORT9& v = *viewport;
    // X and Y are tested before the subtractions, which therefore cannot wrap: on a target 800
    // wide, X 600 with Width 300 fails because 200 are left. The depth tests are written as
    // negated ranges so that a NaN is refused as well.
    if (v.Width == 0 || v.Height == 0 || v.X >= rt.Width || v.Y >= rt.Height || v.Width > rt.Width - v.X ||
        v.Height > rt.Height - v.Y || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) ||
        !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    m_states.viewport = v;
    ++m_viewportStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetViewport(D3DVIEWPORT9* viewport) {
    std::lock_guard lock(m_mutex);
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_states.viewport;
    return D3D_OK;
}

HRESULT CGlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    std::lock_guard lock(m_mutex);
    if (!IsOfferedRenderState(state)) return D3DERR_INVALIDCALL;
    m_states.render[state] = value;
    ++m_fixedStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    std::lock_guard lock(m_mutex);
    if (!IsOfferedRenderState(state) || !value) return D3DERR_INVALIDCALL;
    *value = m_states.render[state];
    return D3D_OK;
}

HRESULT CGlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    std::lock_guard lock(m_mutex);
    // The range covers the six operation and argument states, which have consecutive numbers, and
    // keeps the index inside the stage's array.
    if (stage >= kStages || type < D3DTSS_COLOROP || type > D3DTSS_ALPHAARG2 || !value)
        return D3DERR_INVALIDCALL;
    *value = m_states.stage[stage][type];
    return D3D_OK;
}

HRESULT CGlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    std::lock_guard lock(m_mutex);
    if (stage >= kStages || type < D3DTSS_COLOROP || type > D3DTSS_ALPHAARG2) return D3DERR_INVALIDCALL;
    m_states.stage[stage][type] = value;
    return D3D_OK;
}

HRESULT CGlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    std::lock_guard lock(m_mutex);
    if (sampler >= kStages || !IsOfferedSamplerState(type) || !value) return D3DERR_INVALIDCALL;
    *value = m_states.sampler[sampler][type];
    return D3D_OK;
}

HRESULT CGlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    std::lock_guard lock(m_mutex);
    if (sampler >= kStages || !IsOfferedSamplerState(type)) return D3DERR_INVALIDCALL;
    // Setting the value that is already there leaves the sampler clean, so callers may repeat
    // their settings before every draw at little cost.
    if (m_states.sampler[sampler][type] != value) {
        m_states.sampler[sampler][type] = value;
        m_samplerDirty[sampler] = true;
    }
    return D3D_OK;
}

HRESULT CGlDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    std::lock_guard lock(m_mutex);
    // One light is offered, index 0, and it must be directional.
    if (index != 0 || !light || light->Type != D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    m_states.light = *light;
    ++m_fixedStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    std::lock_guard lock(m_mutex);
    if (index != 0 || !light) return D3DERR_INVALIDCALL;
    *light = m_states.light;
    return D3D_OK;
}

HRESULT CGlDevice::LightEnable(DWORD index, BOOL enable) {
    std::lock_guard lock(m_mutex);
    if (index != 0) return D3DERR_INVALIDCALL;
    // Reduced to TRUE or FALSE, because ApplyStates compares the flag by value and would take 1
    // and 2 for different states.
    m_states.lightEnabled = enable ? TRUE : FALSE;
    ++m_fixedStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetLightEnable(DWORD index, BOOL* enable) {
    std::lock_guard lock(m_mutex);
    if (index != 0 || !enable) return D3DERR_INVALIDCALL;
    *enable = m_states.lightEnabled;
    return D3D_OK;
}

HRESULT CGlDevice::SetMaterial(const D3DMATERIAL9* material) {
    std::lock_guard lock(m_mutex);
    if (!material) return D3DERR_INVALIDCALL;
    m_states.material = *material;
    ++m_fixedStamp;
    return D3D_OK;
}

HRESULT CGlDevice::GetMaterial(D3DMATERIAL9* material) {
    std::lock_guard lock(m_mutex);
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_states.material;
    return D3D_OK;
}

HRESULT CGlDevice::SetSoftwareVertexProcessing(BOOL software) {
    std::lock_guard lock(m_mutex);
    m_softwareVertexProcessing = software ? TRUE : FALSE;
    return D3D_OK;
}

BOOL CGlDevice::GetSoftwareVertexProcessing() {
    std::lock_guard lock(m_mutex);
    return m_softwareVertexProcessing;
}

HRESULT CGlDevice::SetFVF(DWORD fvf) {
    std::lock_guard lock(m_mutex);
    if (!IsOfferedFvf(fvf)) return D3DERR_INVALIDCALL;
    m_states.fvf = fvf;
    // A vertex format set here replaces a declaration set earlier; its binding is given back so
    // that it can go away.
    if (m_declaration) {
        m_declaration->UnbindRef();
        m_declaration = nullptr;
    }
    return D3D_OK;
}

HRESULT CGlDevice::GetFVF(DWORD* fvf) {
    std::lock_guard lock(m_mutex);
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_states.fvf;
    return D3D_OK;
}

HRESULT CGlDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    // Only the fixed-function pipeline exists. Null is accepted so that callers can switch shaders
    // off as usual.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// State blocks

void CGlDevice::CaptureStates(SDeviceStates* out) {
    // Gives back the bindings of the previous capture before the plain copy overwrites the
    // pointers; the copied textures are then bound in turn. So out must be either zeroed or an
    // earlier capture. The render target, depth surface and vertex declaration are members outside
    // m_states and are not captured. The caller holds the device's lock.
    ReleaseStateTextures(out);
    *out = m_states;
    for (CGlTexture* t : out->textures) {
        if (t) t->BindRef();
    }
}

void CGlDevice::ApplyStates(const SDeviceStates& states) {
    for (UINT s = 0; s < kStages; ++s) {
        // Bound before the unbinding, so a texture that is in both sets does not lose its last
        // binding on the way.
        if (states.textures[s]) states.textures[s]->BindRef();
        if (m_states.textures[s]) m_states.textures[s]->UnbindRef();
    }
    // A replayed frame applies a state set before each of its draws, and consecutive sets mostly
    // differ in a few states: OpenGL is told again only of what changed.
    for (UINT s = 0; s < kStages; ++s) {
        if (std::memcmp(states.sampler[s], m_states.sampler[s], sizeof states.sampler[s]) != 0)
            m_samplerDirty[s] = true;
    }
    // The comparisons have to come before m_states is overwritten below. They are bytewise: 0.0
    // and -0.0 count as different, which costs a needless update but never misses a change.
    if (std::memcmp(&states.viewport, &m_states.viewport, sizeof states.viewport) != 0) ++m_viewportStamp;
    if (std::memcmp(states.render, m_states.render, sizeof states.render) != 0 ||
        std::memcmp(states.transforms, m_states.transforms, sizeof states.transforms) != 0 ||
        std::memcmp(&states.light, &m_states.light, sizeof states.light) != 0 ||
        states.lightEnabled != m_states.lightEnabled ||
        std::memcmp(&states.material, &m_states.material, sizeof states.material) != 0) {
        ++m_fixedStamp;
    }
    m_states = states;
}

void CGlDevice::ReleaseStateTextures(SDeviceStates* states) {
    for (CGlTexture*& t : states->textures) {
        if (t) t->UnbindRef();
        // Nulled as well, so that releasing the same set twice gives each binding back once.
        t = nullptr;
    }
}

HRESULT CGlDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
    std::lock_guard lock(m_mutex);
    // Only blocks of the whole state are offered.
    if (type != D3DSBT_ALL || !block) return D3DERR_INVALIDCALL;
    auto* object = new CGlStateBlock(this);
    object->AddRef();
    *block = object;
    return D3D_OK;
}

// The states are zeroed first because CaptureStates releases whatever textures it finds in them.
// No lock is taken here: CreateStateBlock already holds it.
CGlStateBlock::CGlStateBlock(CGlDevice* device) : CGlRefCount(device), m_states{} {
    // The same count that InrRegisterVideo raises for default-pool objects; the destructor lowers
    // it again.
    device->OnResourceCreated();
    device->CaptureStates(&m_states);
}

CGlStateBlock::~CGlStateBlock() {
    CGlDevice::ReleaseStateTextures(&m_states);
    m_device->OnResourceDestroyed();
}

HRESULT CGlStateBlock::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

HRESULT CGlStateBlock::Capture() {
    std::lock_guard lock(m_device->Mutex());
    m_device->CaptureStates(&m_states);
    return D3D_OK;
}

HRESULT CGlStateBlock::Apply() {
    std::lock_guard lock(m_device->Mutex());
    // The block keeps its own texture bindings, so it can be applied any number of times.
    m_device->ApplyStates(m_states);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Test hooks

void CGlDevice::HookLose(UINT lostAnswers) {
    std::lock_guard lock(m_mutex);
    m_lost = ELost::Lost;
    // Clears the mark of a loss by minimising, so TestCooperativeLevel counts down the ordered
    // answers without regard to the window.
    m_lostByMinimise = false;
    m_lostAnswers = lostAnswers;
}

void CGlDevice::HookFailResets(UINT count, HRESULT failure) {
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier order instead of adding to it; a count of 0 cancels it.
    m_failResets = count;
    m_resetFailure = failure;
}

void CGlDevice::HookFailAllocations(UINT count) {
    std::lock_guard lock(m_mutex);
    m_failAllocations = count;
}

HRESULT CGlDevice::Submit() {
    std::lock_guard lock(m_mutex);
    // EnterGl does the work by drawing what has been recorded. The frame is then no longer known
    // by its record, so its Present cannot be skipped.
    return EnterGl() ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT CGlDevice::WaitIdle() {
    std::lock_guard lock(m_mutex);
    if (!EnterGl()) return D3DERR_INVALIDCALL;
    gl.Finish();
    return D3D_OK;
}

HRESULT CGlDevice::WindowPixel(UINT x, UINT y, D3DCOLOR* pixel) {
    std::lock_guard lock(m_mutex);
    // Only the context is entered: the record of the frame under way stays untouched, and the
    // pixel is that of the last Present.
    if (!InrEnterContext()) return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    if (x >= static_cast<UINT>(std::max(width, 0)) || y >= static_cast<UINT>(std::max(height, 0)))
        return D3DERR_INVALIDCALL;
    InrSetReadFbo(0);
    // A pixel outside the surface is left unwritten: read twice over two marks, it keeps each.
    D3DCOLOR read[2] = {0x00000000, 0xFFFFFFFF};
    for (D3DCOLOR& value : read) {
        // Counted from the bottom in OpenGL: with 600 rows, y = 0 reads row 599. Blue-first bytes
        // make the 0xAARRGGBB value on a little-endian machine.
        gl.ReadPixels(static_cast<GLint>(x), height - 1 - static_cast<GLint>(y), 1, 1, GL_BGRA,
                      GL_UNSIGNED_BYTE, &value);
    }
    if (InrDrainGlErrors() || read[0] != read[1]) return D3DERR_INVALIDCALL;
    *pixel = read[0];
    return D3D_OK;
}

}  // namespace Platform::Gfx

namespace Platform {
namespace {
// Null for a null device as well as for one of another kind. The functions below then answer
// D3DERR_INVALIDCALL, or 0 where they return a count, which looks the same as a true count of
// zero.
Gfx::CGlDevice* OurDevice(IDirect3DDevice9* device) {
    return dynamic_cast<Gfx::CGlDevice*>(device);
}
}  // namespace

HRESULT GfxUpdateSurface(IDirect3DDevice9* device, IDirect3DSurface9* source, const RECT* sourceRect,
                         IDirect3DSurface9* dest, const POINT* destPoint) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->UpdateSurface(source, sourceRect, dest, destPoint) : D3DERR_INVALIDCALL;
}

ULONGLONG GfxTextureSerial(IDirect3DTexture9* texture) {
    auto* ours = dynamic_cast<Gfx::CGlTexture*>(texture);
    return ours ? ours->Serial() : 0;
}

HRESULT GfxLoseDevice(IDirect3DDevice9* device, UINT lostAnswers) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d) return D3DERR_INVALIDCALL;
    d->HookLose(lostAnswers);
    return D3D_OK;
}

HRESULT GfxFailNextResets(IDirect3DDevice9* device, UINT count, HRESULT failure) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d) return D3DERR_INVALIDCALL;
    d->HookFailResets(count, failure);
    return D3D_OK;
}

HRESULT GfxFailNextVideoAllocations(IDirect3DDevice9* device, UINT count) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d) return D3DERR_INVALIDCALL;
    d->HookFailAllocations(count);
    return D3D_OK;
}

HRESULT GfxDrawOverBackBuffer(IDirect3DDevice9* device, const std::function<void(UINT, UINT)>& draw) {
    Gfx::CGlDevice* d = OurDevice(device);
    // An empty function is refused here, since calling it would throw in the middle of the
    // drawing.
    if (!d || !draw) return D3DERR_INVALIDCALL;
    return d->DrawOverBackBuffer(draw);
}

HRESULT GfxDrawOverlayLayer(IDirect3DDevice9* device, bool changed, const RECT& at,
                            const std::function<void(UINT, UINT)>& draw) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d || !draw) return D3DERR_INVALIDCALL;
    return d->DrawOverlayLayer(changed, at, draw);
}

HRESULT GfxLastRedrawnRect(IDirect3DDevice9* device, RECT* rect) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d || !rect) return D3DERR_INVALIDCALL;
    *rect = d->LastRedrawnRect();
    return D3D_OK;
}

HRESULT GfxLastReplayedCommands(IDirect3DDevice9* device, size_t* count) {
    Gfx::CGlDevice* d = OurDevice(device);
    if (!d || !count) return D3DERR_INVALIDCALL;
    *count = d->LastReplayedCommands();
    return D3D_OK;
}

ULONGLONG GfxShownFrames(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->ShownFrames() : 0;
}

ULONGLONG GfxUploadedTexels(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->UploadedTexels() : 0;
}

ULONGLONG GfxGlStorageBytes(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->GlStorageBytes() : 0;
}

ULONGLONG GfxGlErrorCount(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->GlErrorCount() : 0;
}

ULONGLONG GfxCompiledPrograms(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->CompiledPrograms() : 0;
}

HRESULT GfxSubmit(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->Submit() : D3DERR_INVALIDCALL;
}

HRESULT GfxWindowPixel(IDirect3DDevice9* device, UINT x, UINT y, D3DCOLOR* pixel) {
    Gfx::CGlDevice* d = OurDevice(device);
    // WindowPixel writes through the pointer without testing it, so a null one has to be stopped
    // here.
    return d && pixel ? d->WindowPixel(x, y, pixel) : D3DERR_INVALIDCALL;
}

HRESULT GfxWaitIdle(IDirect3DDevice9* device) {
    Gfx::CGlDevice* d = OurDevice(device);
    return d ? d->WaitIdle() : D3DERR_INVALIDCALL;
}

}  // namespace Platform
