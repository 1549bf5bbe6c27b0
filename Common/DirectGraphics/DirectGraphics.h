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
#include <set>
#include <vector>

#include "Common/DirectGraphics/IGraphicsDevice.h"
#include "Common/DirectGraphics/ObjectLock.h"
#include "Platform/gfx/D3DX.h"

class CGraphics;
class CTexture;
class CVTexture;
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
    // window or the present parameters, or with a filter index above 6. A multisample type other
    // than none is not offered yet (logged, E_NOTIMPL, nothing changed). Otherwise everything held
    // is released first; a failure leaves the object without a device and answers the error.
    HRESULT Create(const SGraphicsCreateParams& params);
    // Releases every resource made here, the state block and the device. Afterwards the lock is
    // inert and there is no device thread or device window; other fields keep their values.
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
    HRESULT ResolveRenderTarget() override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND overrideWindow,
                    const RGNDATA* dirtyRegion);

    // Copies the finished frame into the surface: with StretchRect (the destination must be in the
    // back-buffer format, else 0x8007000D) when the device can, else CaptureScreenD3DX.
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
    // Stores where the windowed window goes, and moves it there at once when a device window exists
    // in windowed mode. Off the device thread: logged, nothing changed.
    void SetWindowedPosition(INT x, INT y);

    // Device state (device thread). TestCooperativeLevel answers 0 without a device or while a
    // change runs; otherwise the device's answer, which sets or clears GRAPHICS_LOST.
    HRESULT TestCooperativeLevel() override;
    // Restoring a lost device by a reset is not offered yet: logged, E_NOTIMPL. Answers 0 without
    // a device, while a change runs, in windowed mode unless forced, and while the device can't be
    // reset yet; the device's answer when it is not lost.
    HRESULT TryRestoreDevice(bool force) override;
    // Switches to mode 0 (windowed) or 1 (full-screen), or with the current mode resets the device.
    // keepWindow leaves the window's style and place alone. Without a device the mode is only
    // stored and the answer is 0x80040203.
    HRESULT ChangeScreenMode(DWORD mode, bool keepWindow);

    // Video-memory resources. Any thread may make and release them. A factory that fails leaves
    // nothing behind and does not write *out: E_INVALIDARG for a null out, E_FAIL without a device
    // or memory, else the Direct3D error.
    HRESULT CreateTexture(CVTexture** out, UINT size, UINT levels, INT format, bool renderTarget,
                          const WCHAR* name);
    HRESULT CreateSurface(CVSurface** out, UINT width, UINT height, INT format, bool renderTarget,
                          bool lockable, const WCHAR* name);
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
    // The screen copies into textures and surfaces of the copy targets are not offered yet: logged,
    // E_NOTIMPL.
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
    // Keyed by address, ascending.
    std::set<CVTexture*> m_TextureList;
    std::set<CVSurface*> m_SurfaceList;
    // In creation order.
    std::vector<CVideoMemRes*> m_Resources;
    IDirect3DStateBlock9* m_pStateBlock = nullptr;
    D3DCOLOR m_ClearColor = 0;
};

// Bytes per pixel and channel masks of an engine format: true for the formats of the table; any
// other format (or a null out) is logged and answers false, with out->bytes 0 when out is given.
bool GetFormatMasks(D3DFORMAT format, SPixelFormat* out);

// out = a x b x translation(1, -1, 0) x scaling(400, -300, 0): normalised x and y in [-1, 1] become
// pixels of the 800x600 screen, z becomes 0.
void BuildScreenMatrix(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
