/*
 * Answers Direct3D 9 adapter and format queries on top of an OpenGL 3.3 core context made through
 * SDL. Direct3DCreate9 checks the version and calls Create, which starts SDL video, reads the
 * desktop mode and has a hidden window's context fill an SAdapterInfo. The object keeps that
 * record, and the mode, multisample and caps queries answer from it without going back to OpenGL.
 * The probe context waits in the object until a caller takes it or the destructor deletes it.
 */
#include "Platform/gfx/GlDirect3D.h"

#include <cstdlib>
#include <string>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Platform/gfx/GlApi.h"
#include "Platform/gfx/GlDevice.h"
#include "Platform/gfx/GlFormats.h"
#include "Platform/win/SdlVideo.h"

namespace Platform::Gfx {
namespace {

constexpr UINT kScreenWidth = 800;
constexpr UINT kScreenHeight = 600;

// Asks a new context what the driver offers; on success *kept is that context, current nowhere, for
// the first device to take. The caller's current context stays current.
bool ProbeOpenGl(SAdapterInfo* info, SDL_GLContext* kept) {
    // The window is saved along with the context because SDL needs both to make the old context
    // current again.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    // Creating a context also makes it current, which LoadGlApi and the queries below depend on.
    SDL_GLContext context = CreateGlContext(window);
    bool ok = context && LoadGlApi();
    if (ok) {
        // Zeroed before each query, so one that writes nothing reads as 0; for the texture size
        // that fails the 1024 test below.
        GLint value = 0;
        gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        // A negative answer would wrap to a huge UINT, so it is raised to 0 first.
        info->maxTextureSize = static_cast<UINT>(std::max(value, 0));
        value = 0;
        gl.GetIntegerv(GL_MAX_SAMPLES, &value);
        // Direct3D 9 names no multisample type above 16, so a driver that reports 32 is recorded
        // as 16.
        info->maxSamples = static_cast<UINT>(std::clamp(value, 0, 16));
        // Either extension name brings the same query. With neither, maxAnisotropy keeps its
        // initial value.
        if (SDL_GL_ExtensionSupported("GL_EXT_texture_filter_anisotropic") ||
            SDL_GL_ExtensionSupported("GL_ARB_texture_filter_anisotropic")) {
            float anisotropy = 1.0f;
            gl.GetFloatv(kGlMaxTextureMaxAnisotropy, &anisotropy);
            info->maxAnisotropy = static_cast<UINT>(std::clamp(anisotropy, 1.0f, 16.0f));
        }
        if (const GLubyte* s = gl.GetString(GL_RENDERER)) info->renderer = reinterpret_cast<const char*>(s);
        if (const GLubyte* s = gl.GetString(GL_VERSION)) info->version = reinterpret_cast<const char*>(s);
        ok = info->maxTextureSize >= 1024;
    }
    // Detached before the window goes, and on failure before the context is deleted too.
    if (context) SDL_GL_MakeCurrent(window, nullptr);
    if (context && !ok) SDL_GL_DeleteContext(context);
    // The context outlives the window: a device makes it current on its own window.
    SDL_DestroyWindow(window);
    // With no earlier context there is nothing to restore, and the thread is left with none
    // current.
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (ok) *kept = context;
    return ok;
}

// SDL's OpenGL library stays loaded for the rest of the process once it came up: SDL unloads the
// library with the last OpenGL window, and the driver does not survive that cleanly.
bool InitVideoOnce() {
    static std::mutex mutex;
    static bool up = false;
    std::lock_guard lock(mutex);
    // Video has to be up before SDL can load the OpenGL library. A failed try leaves the flag
    // false, so the next call tries again.
    if (!up) up = Inr::StartSdlVideo() && SDL_GL_LoadLibrary(nullptr) == 0;
    return up;
}

bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8;
}

// Cuts text that does not fit and always terminates it: with a size of 32, a 40-character name
// gives 31 characters and the terminator at index 31. The size must be at least 1, as 0 would wrap
// in the subtraction.
void CopyText(char* out, size_t size, const std::string& text) {
    size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// The attributes are SDL's shared state and count only for contexts created afterwards, so they
// are set again on each call. Returns null on failure; on success the context is current on the
// window and belongs to the caller.
void* CreateGlContext(SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    return SDL_GL_CreateContext(window);
}

void FillDeviceCaps(const SAdapterInfo& info, D3DCAPS9* caps) {
    *caps = D3DCAPS9{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = 0;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps->PrimitiveMiscCaps =
        D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_BLENDOP;
    // Anisotropy is advertised here and in the filter caps only above 1, so the flags agree with
    // MaxAnisotropy.
    caps->RasterCaps =
        D3DPRASTERCAPS_MIPMAPLODBIAS | (info.maxAnisotropy > 1 ? D3DPRASTERCAPS_ANISOTROPY : 0);
    caps->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                              D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
                              (info.maxAnisotropy > 1 ? D3DPTFILTERCAPS_MINFANISOTROPIC : 0);
    caps->MaxTextureWidth = info.maxTextureSize;
    caps->MaxTextureHeight = info.maxTextureSize;
    caps->MaxAnisotropy = info.maxAnisotropy;
    caps->MaxTextureBlendStages = kStages;
    caps->MaxSimultaneousTextures = kStages;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    // No programmable shaders are offered: version 0.0 of each kind.
    caps->VertexShaderVersion = 0xFFFE0000u;
    caps->PixelShaderVersion = 0xFFFF0000u;
    caps->NumSimultaneousRTs = 1;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
}

CGlDirect3D* CGlDirect3D::Create() {
    if (!InitVideoOnce()) return nullptr;
    SAdapterInfo info;
    SDL_DisplayMode mode;
    // The desktop mode is optional: if the query fails or gives an empty size, the record keeps
    // its initial values and creation goes on. SDL reports an unknown refresh rate as 0, which is
    // skipped likewise.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        info.desktopWidth = static_cast<UINT>(mode.w);
        info.desktopHeight = static_cast<UINT>(mode.h);
        if (mode.refresh_rate > 0) info.refreshRate = static_cast<UINT>(mode.refresh_rate);
    }
    if (const char* name = SDL_GetDisplayName(0)) info.displayName = name;
    SDL_GLContext context = nullptr;
    if (!ProbeOpenGl(&info, &context)) return nullptr;
    // Ownership of the probe context passes to the new object here.
    return new CGlDirect3D(info, context);
}

CGlDirect3D::~CGlDirect3D() {
    if (void* context = TakeProbeContext()) SDL_GL_DeleteContext(context);
}

// The exchange leaves null behind, so only one caller gets the context and must then delete it;
// later callers, the destructor included, get null.
void* CGlDirect3D::TakeProbeContext() {
    return m_probeContext.exchange(nullptr);
}

ULONG CGlDirect3D::AddRef() {
    return m_refs.Add();
}

ULONG CGlDirect3D::Release() {
    return m_refs.Release([this] { delete this; });
}

// The adapter number is checked first: adapter 1 is an invalid call whatever the type, while
// adapter 0 with a type other than HAL is merely not available.
HRESULT CGlDirect3D::InrCheckAdapter(UINT adapter, D3DDEVTYPE type) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CGlDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
    if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    CopyText(identifier->Driver, sizeof identifier->Driver, "OpenGL " + m_info.version);
    CopyText(identifier->Description, sizeof identifier->Description, m_info.renderer);
    CopyText(identifier->DeviceName, sizeof identifier->DeviceName, m_info.displayName);
    return D3D_OK;
}

// A desktop of 800x600 counts once, so the same mode is not listed twice.
UINT CGlDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter != 0 || !IsDisplayFormat(format)) return 0;
    return m_info.desktopWidth == kScreenWidth && m_info.desktopHeight == kScreenHeight ? 1 : 2;
}

HRESULT CGlDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
    // The count is 0 for a wrong adapter or format, so this one test refuses those too. On a
    // 1920x1080 desktop mode 0 is 800x600, mode 1 is 1920x1080 and mode 2 fails.
    if (!out || mode >= GetAdapterModeCount(adapter, format)) return D3DERR_INVALIDCALL;
    if (mode == 0) {
        *out = D3DDISPLAYMODE{kScreenWidth, kScreenHeight, m_info.refreshRate, D3DFMT_X8R8G8B8};
    } else {
        *out = D3DDISPLAYMODE{m_info.desktopWidth, m_info.desktopHeight, m_info.refreshRate, D3DFMT_X8R8G8B8};
    }
    return D3D_OK;
}

HRESULT CGlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
    *out = D3DDISPLAYMODE{m_info.desktopWidth, m_info.desktopHeight, m_info.refreshRate, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT CGlDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                     D3DFORMAT backBufferFormat, BOOL windowed) {
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // In a window, an unknown back buffer format means the display's own. Full screen it falls
    // through and is refused.
    if (windowed && backBufferFormat == D3DFMT_UNKNOWN) return D3D_OK;
    return backBufferFormat == D3DFMT_X8R8G8B8 || backBufferFormat == D3DFMT_A8R8G8B8 ? D3D_OK
                                                                                      : D3DERR_NOTAVAILABLE;
}

HRESULT CGlDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    const SFormatInfo* info = FindFormat(checkFormat);
    if (!info) return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE) {
        // Any usage bit outside these two refuses the texture, D3DUSAGE_DYNAMIC for example.
        return !info->depth && !(usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP))
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }
    if (resourceType == D3DRTYPE_SURFACE) {
        // Depth formats need exactly the depth-stencil usage, so a usage of 0 is refused; colour
        // surfaces accept 0 or render target.
        if (info->depth) return usage == D3DUSAGE_DEPTHSTENCIL ? D3D_OK : D3DERR_NOTAVAILABLE;
        return !(usage & ~D3DUSAGE_RENDERTARGET) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT CGlDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                                D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    if (!FindFormat(surfaceFormat)) return D3DERR_NOTAVAILABLE;
    // The enum values equal their sample counts, so they compare directly with maxSamples. With a
    // maximum of 8, types 2 to 8 pass, 16 fails, and the non-maskable type, whose value is 1,
    // fails the lower bound.
    bool ok = multiSample == D3DMULTISAMPLE_NONE ||
              (multiSample >= D3DMULTISAMPLE_2_SAMPLES && multiSample <= D3DMULTISAMPLE_16_SAMPLES &&
               multiSample <= m_info.maxSamples);
    if (!ok) return D3DERR_NOTAVAILABLE;
    // Written only on success; a refused type leaves the caller's value alone.
    if (qualityLevels) *qualityLevels = 1;
    return D3D_OK;
}

HRESULT CGlDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                                 D3DFORMAT targetFormat) {
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    return IsColorFormat(sourceFormat) && IsColorFormat(targetFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CGlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    if (!caps) return D3DERR_INVALIDCALL;
    FillDeviceCaps(m_info, caps);
    return D3D_OK;
}

// End-to-end tests make the start-up's Direct3D failures with TALVONEX_D3D_FAIL: "create" (no
// Direct3D object), "device" or "device-notavailable" (the device cannot be made).
std::string InrScriptedFailure() {
    // Read anew on each call. An unset variable gives null, which std::string cannot be built
    // from.
    const char* text = std::getenv("TALVONEX_D3D_FAIL");
    return text ? text : "";
}

HRESULT CGlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                  D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    // Scripted failures come before the arguments are checked, so they win over a bad adapter or
    // type. The two names give callers two different error codes to handle.
    if (InrScriptedFailure() == "device-notavailable") return D3DERR_NOTAVAILABLE;
    if (InrScriptedFailure() == "device") return D3DERR_INVALIDCALL;
    HRESULT hr = InrCheckAdapter(adapter, type);
    if (FAILED(hr)) return hr;
    return CGlDevice::Create(this, focusWindow, behaviorFlags, params, device);
}

}  // namespace Platform::Gfx

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The top bit, which the Direct3D 9 headers set for debug use, is dropped first, so 0x80000020
    // compares as 32.
    if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
    if (Platform::Gfx::InrScriptedFailure() == "create") return nullptr;
    // Null also when SDL video, the OpenGL library or the probe fails.
    return Platform::Gfx::CGlDirect3D::Create();
}
