// The device object: owns the one Direct3D 9 device of the program, the default states of a frame,
// scenes and present, screen capture, and every video-memory texture and surface it makes.
//
// Threads: the thread that calls Create is the device thread. State and drawing calls from any
// other thread are logged and answer E_GRAPHICS_WRONG_THREAD; resources may be made and released,
// the lock taken and the getters read on any thread. Every operation holds the object lock (the
// re-entrant lock of ObjectLock.h) for its whole run unless its comment says otherwise; the lock is
// inert before Create and after Release.
//
// Fields that other code reads directly (the device, the present parameters, the screen mode, the
// windowed-only flag, the state flags, the default texture format, the filter states and the
// multisample type) are public and read on the device thread.
#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include "Common/DirectGraphics/IGraphicsDevice.h"
#include "Common/DirectGraphics/ObjectLock.h"
#include "Platform/gfx/D3DX.h"

class CGraphics;
class CTexture;
class CVTexture;
class CSTexture;
class CSurface;
class CVSurface;
class CVideoMemRes;

constexpr HRESULT E_GRAPHICS_WRONG_THREAD = MakeHr(0x80040202);  // not the device thread
constexpr HRESULT E_GRAPHICS_NO_DEVICE = MakeHr(0x80040203);     // no device (or no Direct3D object)

constexpr DWORD GRAPHICS_THREAD_NONE = 0xFFFFFFFFu;
constexpr DWORD GRAPHICS_MODE_WINDOWED = 0;
constexpr DWORD GRAPHICS_MODE_FULLSCREEN = 1;
constexpr DWORD GRAPHICS_FILTER_COUNT = 7;  // filter indexes 0 to 6

// The argument of CGraphics::Create. The present parameters are filled in by the caller and
// written back by Direct3D.
struct SGraphicsCreateParams {
    IDirect3D9* d3d;
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND window;
    DWORD behaviorFlags;
    D3DPRESENT_PARAMETERS* presentParams;
    D3DFORMAT fullScreenFormat;
    D3DFORMAT defaultTextureFormat;
    DWORD filterIndex;  // 0 to 6
    bool mipMaps;
    D3DMULTISAMPLE_TYPE multiSampleType;
    bool windowedOnly;
};

// The pixel layout of one of the engine's formats.
struct SPixelFormat {
    DWORD bytes;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
    DWORD alphaMask;
};

// Window style pair of a screen mode: index 0 windowed, 1 full-screen.
struct SWindowStyle {
    DWORD style;
    DWORD exStyle;
};

// Called on the device thread, with the device object locked, at the end of the lost step and of
// the reset step of a screen-mode change; false fails the change.
using GraphicsDeviceCallback = bool (*)(CGraphics* graphics, DWORD userValue);

// The object lock of a device object for a scope.
class CGraphicsLock {
public:
    explicit CGraphicsLock(CGraphics* graphics);
    CGraphicsLock(const CGraphicsLock&) = delete;
    CGraphicsLock& operator=(const CGraphicsLock&) = delete;

private:
    CObjectLockGuard m_Guard;
};

class CGraphics : public IGraphicsDevice {
public:
    CGraphics();
    ~CGraphics() override;
    CGraphics(const CGraphics&) = delete;
    CGraphics& operator=(const CGraphics&) = delete;

    // True without a device thread or on it; otherwise logged, false. No lock.
    bool IsOwnerThread();

    // Makes the device: E_INVALIDARG (logged, nothing changed) without the Direct3D object, the
    // window or the present parameters, or with a filter index above 6. Otherwise everything held
    // is released first; a failure leaves the object without a device and answers the error. The
    // window takes the style and place of the stored screen mode and is shown. With a multisample
    // type, frames are drawn into a multisampled render target and depth surface of the back
    // buffer's size, which Present resolves onto the back buffer.
    HRESULT Create(const SGraphicsCreateParams& params);
    // Releases every resource made here, the state block and the device; a multisampled device gets
    // its own back buffer and depth surface back as targets first. Afterwards the lock is inert and
    // there is no device thread or device window; other fields keep their values.
    void Release();

    // Formats: code 0 is the default texture format for textures, -1 the back-buffer format; for
    // surfaces both are the back-buffer format. Any other code is a D3DFORMAT. No lock.
    D3DFORMAT ResolveTextureFormat(INT code) const;
    D3DFORMAT ResolveSurfaceFormat(INT code) const;
    // Textures are then made with one level. No lock.
    bool IsMipMapDisabled() const { return !m_MipMaps; }

    // Frame set-up (device thread).
    bool ResetViewport() override;
    void SetDefaultTransforms() override;
    void ApplyDefaultStates() override;
    HRESULT ClearScreen() override;
    // Clear colour = opaque colour of the COLORREF (red in the low byte).
    void SetClearColor(COLORREF color);
    HRESULT SetPointFilter(DWORD stage);
    HRESULT SetDefaultFilter(DWORD stage);
    // Linear mip filter (with a -0.5 LOD bias when the caps allow it) when enabled and mipmaps are
    // on, else none; always 0.
    HRESULT SetMipFilter(DWORD stage, bool enable);
    // Multisample antialiasing while a multisampled device exists; 0 otherwise. No lock.
    HRESULT EnableMultiSampleAntiAlias(bool enable);
    void DisableMultiSampleAntiAlias();
    bool IsHardwareVertexProcessing();
    bool IsVSync();

    // Scenes and present (device thread). Without a device BeginScene and EndScene answer E_FAIL,
    // the others E_GRAPHICS_NO_DEVICE. A failed BeginScene updates the lost flag.
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    // A task's drawing: default states and the whole viewport, then the drawing between BeginScene
    // and EndScene. A failed BeginScene (a lost device) draws nothing this frame and answers 0;
    // otherwise the drawing's result.
    HRESULT DrawScene(const std::function<HRESULT()>& draw);
    // With multisampling, copies the multisampled target onto the back buffer; else nothing.
    HRESULT ResolveRenderTarget() override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND overrideWindow,
                    const RGNDATA* dirtyRegion);

    // Copies the finished frame (the multisampled target when multisampling is on) into the surface:
    // with StretchRect (the destination must be in the back-buffer format, else 0x8007000D) when the
    // device can, else CaptureScreenD3DX.
    HRESULT CaptureScreen(IDirect3DSurface9* destination);
    // The copy through D3DXLoadSurfaceFromSurface, converting formats (device thread).
    HRESULT CaptureScreenD3DX(IDirect3DSurface9* destination);
    // CaptureScreen into level 0; E_INVALIDARG for a texture without a Direct3D texture.
    HRESULT CaptureScreenToTexture(CTexture* texture);

    // Draws nothing; 0.
    HRESULT DrawDebugOverlayStub(INT x, INT y, D3DCOLOR color, D3DCOLOR background, const WCHAR* text);

    // Screen modes: the present parameters of a mode (0 or 1; another is logged and changes nothing),
    // the window's style, size and place for a mode, and the window's class background presented.
    void SetupPresentParams(DWORD mode, D3DPRESENT_PARAMETERS* params);
    void ApplyWindowStyle(HWND window, DWORD mode, UINT width, UINT height, bool show);
    void PresentWindowBackground();
    // The style pair of mode 0 (windowed) or 1 (full-screen); another index or no pair: logged, false.
    bool SetWindowStyles(DWORD index, const SWindowStyle* styles);
    // Stores where the windowed window goes, and moves it there at once when a device window exists
    // in windowed mode. Off the device thread: logged, nothing changed.
    void SetWindowedPosition(INT x, INT y);
    // Null callbacks become ones that answer true. Always true.
    bool SetDeviceCallbacks(GraphicsDeviceCallback lost, GraphicsDeviceCallback reset, DWORD userValue);

    // Device state (device thread). TestCooperativeLevel answers 0 without a device or while a
    // change runs; otherwise the device's answer, which sets or clears GRAPHICS_LOST.
    HRESULT TestCooperativeLevel() override;
    // Resets a lost device in the current mode, keeping the window as it is. Answers 0 without a
    // device, while a change runs, in windowed mode unless forced (the device is not asked), and
    // while the device can't be reset yet; the device's answer when it is not lost; else the result
    // of ChangeScreenMode.
    HRESULT TryRestoreDevice(bool force) override;
    // Switches to mode 0 (windowed) or 1 (full-screen), or with the current mode resets the device:
    // every video-memory resource is released, the device reset, and everything made again (video
    // textures with a source refilled, all others cleared to transparent black); the callbacks run
    // in between. keepWindow leaves the window's style and place alone. 0 on success, with
    // GRAPHICS_LOST cleared and GRAPHICS_RESET_DONE set. Off the device thread 0x80040202; a mode
    // of 2 or more E_INVALIDARG; while a change runs 0, doing nothing. Without a device the mode
    // is only stored (for the coming Create) and the answer is 0x80040203. A failure answers the
    // device's error or E_FAIL; resources released stay released and the lost flag is left as it
    // was. GRAPHICS_CHANGING is clear again on every return.
    HRESULT ChangeScreenMode(DWORD mode, bool keepWindow);

    // Video-memory resources. Any thread may make and release them. A factory that fails leaves
    // nothing behind and does not write *out: E_INVALIDARG for a null out, E_FAIL without a device
    // or memory, else the Direct3D error.
    HRESULT CreateTexture(CVTexture** out, UINT size, UINT levels, INT format, bool renderTarget,
                          const WCHAR* name);
    // A video texture of the source's size in the default texture format, bound to the source and,
    // with uploadNow, filled from all of it. Null out or source: logged, E_INVALIDARG. A failure
    // after the texture was made leaves it made, with *out set. No lock of its own.
    HRESULT CreateTextureFrom(CVTexture** out, CSTexture* source, UINT levels, bool renderTarget,
                              const WCHAR* name, bool uploadNow);
    // Never multisampled.
    HRESULT CreateSurface(CVSurface** out, UINT width, UINT height, INT format, bool renderTarget,
                          bool lockable, const WCHAR* name);
    // A render target, not lockable, and a depth-stencil surface, both with the object's multisample
    // type.
    HRESULT CreateRenderTarget(CVSurface** out, UINT width, UINT height, INT format, const WCHAR* name);
    HRESULT CreateDepthSurface(CVSurface** out, UINT width, UINT height, INT format, const WCHAR* name);
    // Unlists, unregisters and deletes the object; false (logged) for one not made here, false
    // without a log for a null texture.
    bool ReleaseTexture(CVTexture* texture);
    bool ReleaseSurface(CVSurface* surface);
    bool IsResourceRegistered(CVideoMemRes* resource);
    // Removes the first registration of the resource. No lock: the caller holds it.
    void UnregisterResource(CVideoMemRes* resource);
    // 0 when the resource was registered (now no longer); E_FAIL (logged) otherwise.
    HRESULT DetachResource(CVideoMemRes* resource);
    // Sets or clears GRAPHICS_TEMP_RELEASE_PENDING (device thread).
    void SetTempReleasePending(bool pending);
    // Releases every texture, then every surface, whose temporary release was asked for; the first
    // failure is returned with the pending flag left set. 0 without a device.
    HRESULT ProcessTempReleases() override;

    // The task controller's view of the state flags.
    bool HasDevice() override { return m_pDevice != nullptr; }
    DWORD GetStateFlags() override { return m_StateFlags; }
    void ClearStateFlags(DWORD flags) override { m_StateFlags &= ~flags; }
    // The top-left part of the finished frame that the target holds, into its top-left corner (the
    // render target resolved first for a texture). E_INVALIDARG for a null target.
    HRESULT CopyScreenToTexture(CTexture* texture) override;
    HRESULT CopyScreenToSurface(CSurface* surface) override;

    IDirect3DDevice9* m_pDevice = nullptr;
    D3DPRESENT_PARAMETERS m_PresentParams{};
    DWORD m_ScreenMode = GRAPHICS_MODE_WINDOWED;
    bool m_WindowedOnly = false;
    DWORD m_StateFlags = 0;
    D3DFORMAT m_DefaultTextureFormat = D3DFMT_UNKNOWN;
    DWORD m_MagFilter = 0;
    DWORD m_MinFilter = 0;
    DWORD m_MaxAnisotropy = 0;
    D3DMULTISAMPLE_TYPE m_MultiSampleType = D3DMULTISAMPLE_NONE;

private:
    friend class CGraphicsLock;

    void InrReleaseAllTextures();
    void InrReleaseAllSurfaces();
    void InrClearResourceList();
    // The halves of a reset: false at the first failure (logged), what was done staying done.
    bool InrOnLostDevice();
    bool InrOnResetDevice();
    // Makes the multisampled render target and depth surface, saves the device's own targets and
    // sets the new ones.
    HRESULT InrCreateMultiSampleTargets(UINT width, UINT height);
    // The finished frame with one reference: the multisampled target, else the back buffer.
    HRESULT InrCaptureSource(IDirect3DSurface9** source);
    // Every video-memory factory: makes the texture or surface, lists it, registers it for the
    // lost and reset steps and creates its Direct3D object with make. A failure is logged (the line
    // after an out-of-memory failure comes from describe) and leaves nothing behind.
    template <class T, class MakeFn, class DescribeFn>
    HRESULT InrMakeResource(std::set<T*>& list, T** out, MakeFn make, DescribeFn describe);

    SObjectLock m_Lock;
    HWND m_hDeviceWindow = nullptr;
    std::atomic<DWORD> m_DeviceThread{GRAPHICS_THREAD_NONE};
    D3DFORMAT m_FullScreenFormat = D3DFMT_UNKNOWN;
    INT m_Adapter = -1;
    bool m_HardwareVertexProcessing = false;
    bool m_MipMaps = false;
    SWindowStyle m_WindowStyles[2]{};
    POINT m_WindowedPosition{};
    D3DADAPTER_IDENTIFIER9 m_AdapterIdentifier{};
    D3DCAPS9 m_Caps{};
    // The device's own targets, each with one reference, while the multisampled ones are set.
    IDirect3DSurface9* m_pSavedBackBuffer = nullptr;
    IDirect3DSurface9* m_pSavedDepthSurface = nullptr;
    CVSurface* m_pMultiSampleTarget = nullptr;
    CVSurface* m_pMultiSampleDepth = nullptr;
    // Keyed by address, ascending.
    std::set<CVTexture*> m_TextureList;
    std::set<CVSurface*> m_SurfaceList;
    // In creation order.
    std::vector<CVideoMemRes*> m_Resources;
    GraphicsDeviceCallback m_LostCallback;
    GraphicsDeviceCallback m_ResetCallback;
    DWORD m_CallbackUserValue = 0;
    IDirect3DStateBlock9* m_pStateBlock = nullptr;
    D3DCOLOR m_ClearColor = 0;
};

// Bytes per pixel and channel masks of an engine format: true for the formats of the table; any
// other format (or a null out) is logged and answers false, with out->bytes 0 when out is given.
bool GetFormatMasks(D3DFORMAT format, SPixelFormat* out);

// out = a x b x translation(1, -1, 0) x scaling(400, -300, 0): normalised x and y in [-1, 1] become
// pixels of the 800x600 screen, z becomes 0.
void BuildScreenMatrix(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// The one device object.
extern CGraphics g_Graphics;
// The Direct3D object: made by the application's initialisation, released by the shutdown.
extern IDirect3D9* g_pDirect3D9;
