/*
 * Makes, locks, fills and rebuilds Direct3D 9 surfaces through a base class and two derived ones,
 * for system memory and for video memory. Creation empties the object, opens its lock, makes the
 * surface and copies what Direct3D reports into the members. Those members are the recipe from
 * which Restore builds the same surface after a device loss. In the video-memory class a loss
 * drops only the Direct3D surface, and a reset resolves the format code again, restores and
 * clears. A width or height of 0 marks an object without a recipe, which the loss and restore
 * steps pass by.
 */
#include "Common/DirectGraphics/Surface.h"

#include <algorithm>
#include <cstring>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsCopy.h"
#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT E_SURFACE_NO_LAYOUT = MakeHr(0x80040202);  // a format whose pixels can't be written

// The function-local static is built on first use, so a surface constructed during static
// initialisation still finds it ready. It is private to this source file; textures lock through a
// section of their own.
CObjectLockSection& InrSection() {
    static CObjectLockSection section;
    return section;
}

}  // namespace

// The guard lives as long as this object, so a method that returns early on an error still lets go
// of the lock.
CSurfaceLock::CSurfaceLock(CSurface* surface) : m_Guard(InrSection().Get(), &surface->m_Lock, SRC_LOC) {}

// ---- CSurface ---------------------------------------------------------------------------------

CSurface::CSurface() {
    InrSection().AddObject();
}

CSurface::~CSurface() {
    // For a CSSurface or CVSurface this is a second Release, on an object their destructors have
    // already emptied, so Release has to cope with a null surface.
    CSurface::Release();
    // Comes after Release, which still locks through the section.
    InrSection().RemoveObject();
}

HRESULT CSurface::Create(const SSurfaceCreateParams& params) {
    CSurfaceLock lock(this);
    if (!params.device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A virtual call: on a CVSurface it also clears the creator and the format code. It closes the
    // object lock too, which is why the lock is opened again before anything is made.
    Release();
    HRESULT hr = OpenObjectLock(InrSection().Get(), &m_Lock);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = InrCreate(params);
    // Runs whether InrCreate succeeded or not, as the counterpart of OpenObjectLock; a return
    // added between the two would skip it.
    ReleaseObjectLock(InrSection().Get(), &m_Lock);
    return hr;
}

HRESULT CSurface::CreateDepth(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                              D3DMULTISAMPLE_TYPE multiSampleType) {
    CSurfaceLock lock(this);
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Same order as in Create: check the device, release, open the lock, make the surface, release
    // the lock on both outcomes.
    Release();
    HRESULT hr = OpenObjectLock(InrSection().Get(), &m_Lock);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = InrCreateDepth(device, width, height, format, multiSampleType);
    ReleaseObjectLock(InrSection().Get(), &m_Lock);
    return hr;
}

HRESULT CSurface::CreateSystemMemory(CGraphics* graphics, UINT width, UINT height, INT format) {
    // Without a graphics object there is nothing to make the surface on: a failure, not a success.
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // The lockable argument is false but has no effect here: InrCreate hands it to
    // CreateRenderTarget alone, and a plain system-memory surface can be locked without it.
    return Create(SSurfaceCreateParams{graphics->m_pDevice, width, height,
                                       graphics->ResolveSurfaceFormat(format), D3DPOOL_SYSTEMMEM, false,
                                       false, D3DMULTISAMPLE_NONE});
}

HRESULT CSurface::InrCreate(const SSurfaceCreateParams& params) {
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr;
    if (params.renderTarget) {
        // CreateRenderTarget has no pool argument and makes its surface in the default pool, so
        // another pool is refused rather than silently ignored.
        if (params.pool != D3DPOOL_DEFAULT) return LogAndPass(SRC_LOC, E_INVALIDARG);
        hr = params.device->CreateRenderTarget(params.width, params.height, params.format,
                                               params.multiSampleType, 0, params.lockable ? TRUE : FALSE,
                                               &surface, nullptr);
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            Log(SRC_LOC, LOG_ERROR, u"w=%u, h=%u, f=%u(%s), lock=%s", params.width, params.height,
                static_cast<DWORD>(params.format), FormatDepthName(static_cast<DWORD>(params.format)),
                YesNoText(params.lockable));
            return hr;
        }
    } else {
        hr = params.device->CreateOffscreenPlainSurface(params.width, params.height, params.format,
                                                        params.pool, &surface, nullptr);
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
            Log(SRC_LOC, LOG_ERROR, u"w=%u, h=%u, f=%u(%s), p=%u(%s)", params.width, params.height,
                static_cast<DWORD>(params.format), FormatDepthName(static_cast<DWORD>(params.format)),
                static_cast<DWORD>(params.pool), PoolName(static_cast<DWORD>(params.pool)));
            return hr;
        }
    }
    // Stored before GetDesc so that the object owns the reference from here on: if GetDesc fails,
    // a later Release or the destructor still frees it.
    m_pSurface = surface;
    D3DSURFACE_DESC desc{};
    hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // Size and format come from the surface itself, not from the request; Restore later passes
    // them back in as creation arguments.
    m_Width = desc.Width;
    m_Height = desc.Height;
    m_Format = desc.Format;
    m_Pool = params.pool;
    m_RenderTarget = params.renderTarget;
    m_Lockable = params.lockable;
    // A plain surface is made without a multisample type, so the requested one is not kept for it.
    m_MultiSampleType = params.renderTarget ? params.multiSampleType : D3DMULTISAMPLE_NONE;
    // Restore chooses between InrCreate and InrCreateDepth by this flag, so both set it, which
    // matters when one object is reused for the other kind.
    m_DepthStencil = false;
    return S_OK;
}

HRESULT CSurface::InrCreateDepth(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                 D3DMULTISAMPLE_TYPE multiSampleType) {
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = device->CreateDepthStencilSurface(width, height, format, multiSampleType, 0, FALSE, &surface,
                                                   nullptr);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_pSurface = surface;
    D3DSURFACE_DESC desc{};
    hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_Width = desc.Width;
    m_Height = desc.Height;
    m_Format = desc.Format;
    m_Pool = D3DPOOL_DEFAULT;
    m_RenderTarget = false;
    m_Lockable = false;
    m_MultiSampleType = multiSampleType;
    m_DepthStencil = true;
    return S_OK;
}

void CSurface::InrReleaseSurface() {
    // A null pointer beside a non-zero size is the mark by which Restore knows that there is
    // something to rebuild.
    if (m_pSurface) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
}

void CSurface::Release() {
    CSurfaceLock lock(this);
    InrReleaseSurface();
    m_Width = 0;
    m_Height = 0;
    m_Format = D3DFMT_UNKNOWN;
    m_Pool = D3DPOOL_DEFAULT;
    m_Lockable = false;
    // Last, because it makes the lock inert: the members above have to be cleared while the lock
    // still guards them.
    CloseObjectLock(InrSection().Get(), &m_Lock);
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* desc) {
    CSurfaceLock lock(this);
    if (!desc) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pSurface) return LogAndPass(SRC_LOC, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    const HRESULT hr = m_pSurface->GetDesc(desc);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

HRESULT CSurface::LockRect(const RECT* rect, DWORD flags, void** bits, INT* pitch) {
    CSurfaceLock lock(this);
    // Locking with nowhere to put the pixels is a caller's error, never a success.
    if (!bits || !pitch) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pSurface) return LogAndPass(SRC_LOC, E_FAIL);
    D3DLOCKED_RECT locked{};
    const HRESULT hr = m_pSurface->LockRect(&locked, rect, flags);
    // On failure the caller's bits and pitch keep their old values.
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    *bits = locked.pBits;
    *pitch = locked.Pitch;
    return S_OK;
}

HRESULT CSurface::UnlockRect() {
    CSurfaceLock lock(this);
    if (!m_pSurface) return LogAndPass(SRC_LOC, E_FAIL);
    const HRESULT hr = m_pSurface->UnlockRect();
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

HRESULT CSurface::FillArgb(DWORD argb) {
    CSurfaceLock lock(this);
    if (!m_pSurface) return LogAndPass(SRC_LOC, E_FAIL);
    // The device fills default-pool surfaces itself, without a lock, so this path also serves
    // render targets that were not made lockable.
    if (m_Pool == D3DPOOL_DEFAULT) {
        IDirect3DDevice9* device = nullptr;
        HRESULT hr = m_pSurface->GetDevice(&device);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        hr = device->ColorFill(m_pSurface, nullptr, argb);
        // GetDevice added a reference to the device. It is given back before hr is tested, so the
        // failure path returns it too.
        device->Release();
        if (FAILED(hr)) LogDxError(SRC_LOC, hr);
        return hr;
    }
    SPixelFormat layout{};
    // fillRow advances by layout.bytes, so a size of 0 would put every pixel on top of the first;
    // such a format is refused before anything is locked.
    if (!GetFormatMasks(m_Format, &layout) || layout.bytes == 0 || layout.bytes > 8) {
        return LogAndPass(SRC_LOC, E_SURFACE_NO_LAYOUT);
    }
    const DWORD pixel = PackColorArgb(m_Format, argb);
    D3DLOCKED_RECT locked{};
    HRESULT hr = m_pSurface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    const auto fillRow = [&](BYTE* p) {
        for (UINT x = 0; x < m_Width; ++x, p += layout.bytes) {
            switch (layout.bytes) {
                case 1:
                    *p = static_cast<BYTE>(pixel);
                    break;
                case 2: {
                    const WORD value = static_cast<WORD>(pixel);
                    std::memcpy(p, &value, 2);
                    break;
                }
                case 4:
                    std::memcpy(p, &pixel, 4);
                    break;
                default:
                    // For 3-byte pixels min(3, 4) copies the three low bytes, so the write does
                    // not spill into the next pixel.
                    std::memcpy(p, &pixel, std::min<DWORD>(layout.bytes, sizeof(pixel)));
                    break;
            }
        }
    };
    BYTE* const first = static_cast<BYTE*>(locked.pBits);
    BYTE* row = first;
    // The step is the pitch Direct3D reported, not width times pixel size: 3 pixels of 2 bytes
    // make 6 bytes of colour, yet the next row may begin at byte 8.
    for (UINT y = 0; y < m_Height; ++y, row += locked.Pitch) {
        // Where the value covers whole pixels, every row after the first is a copy of it.
        if (y > 0 && layout.bytes <= sizeof(pixel))
            std::memcpy(row, first, static_cast<size_t>(m_Width) * layout.bytes);
        else
            fillRow(row);
    }
    hr = m_pSurface->UnlockRect();
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return S_OK;
}

HRESULT CSurface::FillRgb(COLORREF color, BYTE alpha) {
    // The two layouts hold red and blue in opposite places, so the channels are taken apart and
    // put together again: COLORREF 0x000000FF (red) with alpha 0x80 becomes 0x80FF0000.
    return FillArgb(D3DCOLOR_ARGB(alpha, GetRValue(color), GetGValue(color), GetBValue(color)));
}

HRESULT CSurface::OnLostDevice(IDirect3DDevice9* /*device*/) {
    CSurfaceLock lock(this);
    if (m_Width == 0 || m_Height == 0) return S_FALSE;
    // IDirect3DDevice9::Reset fails while default-pool resources still exist, so these have to go;
    // a system-memory surface keeps its pixels.
    if (m_Pool == D3DPOOL_DEFAULT) InrReleaseSurface();
    return S_OK;
}

HRESULT CSurface::Restore(IDirect3DDevice9* device) {
    CSurfaceLock lock(this);
    if (m_Width == 0 || m_Height == 0) return S_FALSE;
    // System-memory surfaces arrive here after a reset with their surface still in place, and so
    // do repeated calls; neither is made again.
    if (m_pSurface) return S_OK;
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (m_DepthStencil) return InrCreateDepth(device, m_Width, m_Height, m_Format, m_MultiSampleType);
    // The lock needs no opening here: Create opened it, and a device loss does not close it as
    // Release does.
    return InrCreate(SSurfaceCreateParams{device, m_Width, m_Height, m_Format, m_Pool, m_RenderTarget,
                                          m_Lockable, m_MultiSampleType});
}

HRESULT CSurface::RestoreAndClear(CGraphics* graphics) {
    if (!graphics) return S_FALSE;
    const HRESULT hr = Restore(graphics->m_pDevice);
    if (FAILED(hr)) return hr;
    // The pointer test covers S_FALSE from Restore, where nothing was ever made. Depth surfaces
    // are left out because FillArgb writes colours.
    if (m_pSurface && !m_DepthStencil && FAILED(FillArgb(0))) Log(SRC_LOC, LOG_ERROR, u"error");
    return hr;
}

// ---- CSSurface --------------------------------------------------------------------------------

CSSurface::~CSSurface() {
    CSSurface::Release();
}

void CSSurface::Release() {
    CSurfaceLock lock(this);
    CSurface::Release();
}

// ---- CVSurface --------------------------------------------------------------------------------

CVSurface::~CVSurface() {
    CVSurface::Release();
}

void CVSurface::InrStoreCreator(CGraphics* graphics, INT format) {
    m_pCreator = graphics;
    m_TempReleased = false;
    m_TempReleaseRequested = false;
    m_RequestedFormat = format;
}

HRESULT CVSurface::Create(CGraphics* graphics, UINT width, UINT height, INT format, bool renderTarget,
                          bool lockable, D3DMULTISAMPLE_TYPE multiSampleType) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // The resolved format makes the surface, while InrStoreCreator keeps the raw code, so that a
    // reset can resolve it afresh.
    const D3DFORMAT resolved = graphics->ResolveSurfaceFormat(format);
    CSurfaceLock lock(this);
    const HRESULT hr =
        CSurface::Create(SSurfaceCreateParams{graphics->m_pDevice, width, height, resolved, D3DPOOL_DEFAULT,
                                              renderTarget, lockable, multiSampleType});
    // Has to follow CSurface::Create, whose virtual Release call lands in CVSurface::Release and
    // stores a null creator and code 0. Values stored earlier would be wiped.
    InrStoreCreator(graphics, format);
    return hr;
}

HRESULT CVSurface::CreateDepth(CGraphics* graphics, UINT width, UINT height, INT format,
                               D3DMULTISAMPLE_TYPE multiSampleType) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const D3DFORMAT resolved = graphics->ResolveSurfaceFormat(format);
    CSurfaceLock lock(this);
    const HRESULT hr = CSurface::CreateDepth(graphics->m_pDevice, width, height, resolved, multiSampleType);
    InrStoreCreator(graphics, format);
    return hr;
}

void CVSurface::Release() {
    CSurfaceLock lock(this);
    InrStoreCreator(nullptr, 0);
    CSurface::Release();
}

HRESULT CVSurface::OnLostDevice() {
    const HRESULT hr = ResOnLostDevice(m_pCreator);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CVSurface::OnResetDevice() {
    const HRESULT hr = ResOnResetDevice(m_pCreator);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CVSurface::ResOnLostDevice(CGraphics* graphics) {
    if (!graphics || m_TempReleased) return S_FALSE;
    const HRESULT hr = CSurface::OnLostDevice(graphics->m_pDevice);
    // S_FALSE, the answer for an object with no size, is folded into S_OK; only errors pass
    // through.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CVSurface::ResOnResetDevice(CGraphics* graphics) {
    if (!graphics) return S_FALSE;
    // A surface made for the back-buffer format follows a new back-buffer format.
    const CGraphics* resolver = m_pCreator ? m_pCreator : graphics;
    // Set before the restore, which builds from m_Format. With code 0 and a back buffer that went
    // from a 16-bit to a 32-bit format, the surface is made again as 32-bit.
    m_Format = resolver->ResolveSurfaceFormat(m_RequestedFormat);
    if (m_TempReleased) return S_FALSE;
    const HRESULT hr = RestoreAndClear(graphics);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CVSurface::ResQueryReserved(WORD* out) {
    // The leading :: picks the free function; without it this method would call itself.
    return ::ResQueryReserved(out);
}

HRESULT CVSurface::InrTempRelease() {
    CSurfaceLock lock(this);
    if (!m_TempReleased) {
        // Size, format and creator stay, so the object still describes the surface it gave up.
        InrReleaseSurface();
        m_TempReleased = true;
        m_TempReleaseRequested = false;
    }
    return S_OK;
}
