// Surface objects: one Direct3D 9 surface with the description needed to make it again, guarded
// by an object lock of its own (the re-entrant lock of ObjectLock.h, one critical section shared by
// every surface object), so that the job worker can make and fill surfaces while the main thread
// draws.
//
// - CSSurface: system memory; survives a device reset untouched.
// - CVSurface: video memory, made only by the device object (CGraphics::CreateSurface); released
//   when the device is lost and made again, cleared to transparent black, after a reset.
//
// Every operation holds the object lock for its whole run, except CreateSystemMemory and
// RestoreAndClear (their steps lock), and the video-memory slots of CVSurface, which run on the
// device thread under the device object's lock. The lock is not held between LockRect and
// UnlockRect: a caller that keeps the pixels locked must not release or re-create the surface.
// A surface whose width or height is 0 has no stored description (never made, or released).
#pragma once

#include "Common/DirectGraphics/ObjectLock.h"
#include "Common/DirectGraphics/VideoMemRes.h"
#include "Platform/gfx/D3D9.h"

class CGraphics;
class CSurface;

// The argument of CSurface::Create.
struct SSurfaceCreateParams {
    IDirect3DDevice9* device;
    UINT width;
    UINT height;
    D3DFORMAT format;
    D3DPOOL pool;
    bool renderTarget;
    bool lockable;
    D3DMULTISAMPLE_TYPE multiSampleType;
};

// The object lock of a surface for a scope.
class CSurfaceLock {
public:
    explicit CSurfaceLock(CSurface* surface);
    CSurfaceLock(const CSurfaceLock&) = delete;
    CSurfaceLock& operator=(const CSurfaceLock&) = delete;

private:
    CObjectLockGuard m_Guard;
};

class CSurface {
public:
    CSurface();
    virtual ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Releases the surface, then makes a plain surface or (default pool only, else E_INVALIDARG
    // before the device is asked) a render target. E_INVALIDARG for a null device, nothing changed.
    // A failure leaves no stored description.
    HRESULT Create(const SSurfaceCreateParams& params);
    // The same for a depth-stencil surface (default pool).
    HRESULT CreateDepth(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                        D3DMULTISAMPLE_TYPE multiSampleType);
    // A plain system-memory surface of the format code (0 and -1: the back-buffer format) on the
    // graphics object's device. A null graphics object: logged, E_INVALIDARG.
    HRESULT CreateSystemMemory(CGraphics* graphics, UINT width, UINT height, INT format);
    // Releases the Direct3D surface, forgets the description and makes the lock inert.
    virtual void Release();

    // E_INVALIDARG for a null output; 0x8007000D without a Direct3D surface.
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    // rect null = the whole surface. Null outputs: logged, E_INVALIDARG, nothing locked. E_FAIL
    // without a Direct3D surface.
    HRESULT LockRect(const RECT* rect, DWORD flags, void** bits, INT* pitch);
    HRESULT UnlockRect();
    // Fills every pixel with 0xAARRGGBB: default-pool surfaces with the device's ColorFill, others
    // by writing the colour packed in the surface's format into the width of every row (row padding
    // is left alone). E_FAIL without a Direct3D surface; 0x80040202 for a format without a layout.
    HRESULT FillArgb(DWORD argb);
    // FillArgb of the COLORREF (red in the low byte) with the alpha.
    HRESULT FillRgb(COLORREF color, BYTE alpha);

    // 1 when never made; otherwise releases a default-pool Direct3D surface (the description stays)
    // and answers 0.
    virtual HRESULT OnLostDevice(IDirect3DDevice9* device);
    // 1 when never made, 0 when the Direct3D surface exists, else the result of making it again on
    // the device from the stored description.
    virtual HRESULT Restore(IDirect3DDevice9* device);
    // Restore on the graphics object's device, then a colour surface that exists is cleared to
    // transparent black (a failed clear is logged only). 1 for a null graphics object.
    HRESULT RestoreAndClear(CGraphics* graphics);

    IDirect3DSurface9* GetSurface() const { return m_pSurface; }
    UINT GetWidth() const { return m_Width; }
    UINT GetHeight() const { return m_Height; }
    D3DFORMAT GetFormat() const { return m_Format; }
    D3DPOOL GetPool() const { return m_Pool; }
    bool IsRenderTarget() const { return m_RenderTarget; }
    bool IsDepthStencil() const { return m_DepthStencil; }

protected:
    friend class CSurfaceLock;

    // The creation steps; they run inside a locked operation.
    HRESULT InrCreate(const SSurfaceCreateParams& params);
    HRESULT InrCreateDepth(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                           D3DMULTISAMPLE_TYPE multiSampleType);
    // Releases the Direct3D surface only.
    void InrReleaseSurface();

    IDirect3DSurface9* m_pSurface = nullptr;
    UINT m_Width = 0;
    UINT m_Height = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    D3DPOOL m_Pool = D3DPOOL_DEFAULT;
    bool m_RenderTarget = false;
    bool m_Lockable = false;
    D3DMULTISAMPLE_TYPE m_MultiSampleType = D3DMULTISAMPLE_NONE;
    bool m_DepthStencil = false;
    SObjectLock m_Lock;
};

// A surface in system memory.
class CSSurface : public CSurface {
public:
    CSSurface() = default;
    ~CSSurface() override;
    void Release() override;
};

// A surface in video memory, made and listed by the device object.
class CVSurface : public CSurface, public CVideoMemRes {
public:
    CVSurface() = default;
    ~CVSurface() override;

    // Makes the surface in the default pool on the graphics object's device with the format code
    // resolved (0 and -1: the back-buffer format); whatever the result, the creator and the code
    // are kept and the temporary-release flags cleared. A null graphics object: E_INVALIDARG.
    HRESULT Create(CGraphics* graphics, UINT width, UINT height, INT format, bool renderTarget, bool lockable,
                   D3DMULTISAMPLE_TYPE multiSampleType);
    HRESULT CreateDepth(CGraphics* graphics, UINT width, UINT height, INT format,
                        D3DMULTISAMPLE_TYPE multiSampleType);
    void Release() override;

    // The video-memory slots with the creator; 0 on success.
    using CSurface::OnLostDevice;
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    // 1 for a null graphics object or a temporarily released surface; else releases a default-pool
    // Direct3D surface and answers 0.
    HRESULT ResOnLostDevice(CGraphics* graphics) override;
    // Resolves the format code again; then 1 for a temporarily released surface, else the surface is
    // made again and cleared to transparent black (0 on success). 1 for a null graphics object.
    HRESULT ResOnResetDevice(CGraphics* graphics) override;
    HRESULT ResQueryReserved(WORD* out) override;
    DWORD ResGetMemorySize() override { return 0; }

    // Releases the Direct3D surface unless already temporarily released; always 0.
    HRESULT InrTempRelease();
    bool IsTempReleaseRequested() const { return m_TempReleaseRequested; }
    bool IsTempReleased() const { return m_TempReleased; }
    CGraphics* GetCreator() const { return m_pCreator; }

private:
    void InrStoreCreator(CGraphics* graphics, INT format);

    CGraphics* m_pCreator = nullptr;
    bool m_TempReleased = false;
    bool m_TempReleaseRequested = false;
    INT m_RequestedFormat = 0;
};
