/*
 * Makes, fills and rebuilds square Direct3D 9 textures and copies pictures from system memory to
 * video memory. A system-memory texture can be the source of several video textures: it lists
 * them, and each points back to it. Upload sends the source's changed pixels with UpdateTexture,
 * on the thread that owns the device. A source with a reader may drop its pixels and have them
 * read again when they are needed. After a device loss or a temporary release, a video texture is
 * made again from its stored description, then refilled from its source or cleared.
 */
#include "Common/DirectGraphics/Texture.h"

#include <algorithm>

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Lib/app/Log.h"
#include "Platform/gfx/D3DX.h"

namespace {

// More outstanding locks than this is a caller that never unlocks.
constexpr DWORD TEXTURE_LOCK_LIMIT = 0x10000000;

// One section serves sources and video textures alike; SetSource, CanLock and DetachSource hold
// the locks of two textures at once.
CObjectLockSection& InrSection() {
    static CObjectLockSection section;
    return section;
}

// D3DX calls this for the texels it fills. Position and texel size are ignored, which gives one
// flat colour; data has to point at four floats in the order red, green, blue, alpha.
void InrFillTexel(D3DXVECTOR4* out, const D3DXVECTOR2* /*texCoord*/, const D3DXVECTOR2* /*texelSize*/,
                  void* data) {
    const float* color = static_cast<const float*>(data);
    *out = D3DXVECTOR4(color[0], color[1], color[2], color[3]);
}

}  // namespace

CTextureLock::CTextureLock(CTexture* texture) : m_Guard(InrSection().Get(), &texture->m_Lock, SRC_LOC) {}

// ---- CTexture ---------------------------------------------------------------------------------

CTexture::CTexture() {
    InrSection().AddObject();
}

CTexture::~CTexture() {
    CTexture::Release();
    // Comes after Release, which still locks through the section.
    InrSection().RemoveObject();
}

HRESULT CTexture::Create(const STextureCreateParams& params) {
    CTextureLock lock(this);
    if (!params.device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Release();
    HRESULT hr = OpenObjectLock(InrSection().Get(), &m_Lock);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = InrCreate(params);
    if (SUCCEEDED(hr)) {
        D3DSURFACE_DESC desc{};
        hr = m_pTexture->GetLevelDesc(0, &desc);
        if (FAILED(hr)) {
            LogDxError(SRC_LOC, hr);
        } else {
            // One side is enough, because InrCreate passes the same size for width and height.
            m_Size = desc.Width;
            m_Format = desc.Format;
            // The requested count is kept, not the number of levels made: 0 asks Direct3D for a
            // full chain, so Restore passes 0 again and gets a full chain again.
            m_Levels = params.levels;
            m_Usage = params.usage;
            m_Pool = params.pool;
            m_LockCount.store(0);
        }
    }
    // Runs on success and failure alike, as the counterpart of OpenObjectLock.
    ReleaseObjectLock(InrSection().Get(), &m_Lock);
    return hr;
}

HRESULT CTexture::CreateSystemMemory(CGraphics* graphics, UINT size, INT format) {
    // Without a graphics object there is nothing to make the texture on: a failure, not a success.
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = Create(STextureCreateParams{graphics->m_pDevice, size, 1, 0,
                                                   graphics->ResolveTextureFormat(format), D3DPOOL_SYSTEMMEM});
    // Set after Create, because the Release inside it clears m_pMaker. ReadPictureAgain takes the
    // device from here to rebuild a dropped texture.
    if (SUCCEEDED(hr)) m_pMaker = graphics;
    return hr;
}

HRESULT CTexture::InrCreate(const STextureCreateParams& params) {
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = params.device->CreateTexture(params.size, params.size, params.levels, params.usage,
                                                    params.format, params.pool, &texture, nullptr);
    if (FAILED(hr)) {
        LogDxError(SRC_LOC, hr);
        Log(SRC_LOC, LOG_ERROR, u"w=%u, h=%u, lv=%u, us=0x%08x, f=%u(%s), p=%u(%s)", params.size, params.size,
            params.levels, params.usage, static_cast<DWORD>(params.format),
            FormatDepthName(static_cast<DWORD>(params.format)), static_cast<DWORD>(params.pool),
            PoolName(static_cast<DWORD>(params.pool)));
        return hr;
    }
    // The object takes over the reference. The description is left to Create, so Restore can call
    // this without changing size, levels or format.
    m_pTexture = texture;
    return S_OK;
}

void CTexture::InrReleaseTexture() {
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

void CTexture::Release() {
    CTextureLock lock(this);
    InrReleaseTexture();
    m_pMaker = nullptr;
    m_Size = 0;
    m_Format = D3DFMT_UNKNOWN;
    m_Levels = 0;
    m_Usage = 0;
    m_Pool = D3DPOOL_DEFAULT;
    // A stale count would make later DropPicture and Upload calls refuse to work.
    m_LockCount.store(0);
    CloseObjectLock(InrSection().Get(), &m_Lock);
}

HRESULT CTexture::GetLevelDesc(D3DSURFACE_DESC* desc) {
    CTextureLock lock(this);
    if (!desc) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pTexture) {
        *desc = D3DSURFACE_DESC{};
        // Having no texture is an expected state here, for example after a device loss, so the
        // caller gets a zeroed description and S_FALSE instead of an error.
        return S_FALSE;
    }
    const HRESULT hr = m_pTexture->GetLevelDesc(0, desc);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

DWORD CTexture::GetMemorySize() {
    CTextureLock lock(this);
    SPixelFormat layout{};
    if (!m_pTexture || !GetFormatMasks(m_Format, &layout)) return 0;
    // Counts the top level only: 256 texels square at 4 bytes each give 262144. Without a Direct3D
    // texture the answer is 0, even if the description is still stored.
    return m_Size * m_Size * layout.bytes;
}

HRESULT CTexture::LockRect(UINT level, const RECT* rect, DWORD flags, void** bits, INT* pitch) {
    CTextureLock lock(this);
    // Locking with nowhere to put the pixels is a caller's error, never a success.
    if (!bits || !pitch) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Comes before the null test, since a step that brings dropped pixels back has to run before
    // m_pTexture is looked at.
    if (FAILED(InrNeedPixels())) return E_FAIL;
    if (!m_pTexture || m_LockCount.load() > TEXTURE_LOCK_LIMIT) return LogAndPass(SRC_LOC, E_FAIL);
    D3DLOCKED_RECT locked{};
    const HRESULT hr = m_pTexture->LockRect(level, &locked, rect, flags);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    *bits = locked.pBits;
    *pitch = locked.Pitch;
    // Counts the locks of all levels together. DropPicture and InrUpload refuse to act until it is
    // back at 0, so it rises only after a lock that succeeded.
    m_LockCount.fetch_add(1);
    return S_OK;
}

HRESULT CTexture::UnlockRect(UINT level) {
    CTextureLock lock(this);
    if (!m_pTexture) return LogAndPass(SRC_LOC, E_FAIL);
    const HRESULT hr = m_pTexture->UnlockRect(level);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // An unlock that was never counted leaves the count at 0 rather than taking it below.
    if (m_LockCount.load() > 0) m_LockCount.fetch_sub(1);
    return S_OK;
}

HRESULT CTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    CTextureLock lock(this);
    if (!surface) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (FAILED(InrNeedPixels())) return E_PENDING;
    if (!m_pTexture) return LogAndPass(SRC_LOC, E_PENDING);
    // On success the surface carries a reference of its own, which the caller has to release.
    const HRESULT hr = m_pTexture->GetSurfaceLevel(level, surface);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

HRESULT CTexture::FillColor(float red, float green, float blue, float alpha) {
    CTextureLock lock(this);
    if (!m_pTexture) return LogAndPass(SRC_LOC, E_FAIL);
    // Can live on the stack, because D3DXFillTexture has finished its callbacks by the time it
    // returns.
    float color[4] = {red, green, blue, alpha};
    const HRESULT hr = D3DXFillTexture(m_pTexture, InrFillTexel, color);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

HRESULT CTexture::OnLostDevice(IDirect3DDevice9* /*device*/) {
    if (m_Size == 0) return S_FALSE;
    // The description stays, which is what lets Restore make the texture again.
    if (m_Pool == D3DPOOL_DEFAULT) InrReleaseTexture();
    return S_OK;
}

HRESULT CTexture::Restore(IDirect3DDevice9* device) {
    if (m_Size == 0) return S_FALSE;
    if (m_pTexture) return S_OK;
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Brings back the texture object but not its pixels; ReadPictureAgain and RestoreAndFill see
    // to those afterwards.
    return InrCreate(STextureCreateParams{device, m_Size, m_Levels, m_Usage, m_Format, m_Pool});
}

// ---- CSTexture --------------------------------------------------------------------------------

CSTexture::~CSTexture() {
    CSTexture::Release();
}

HRESULT CSTexture::LockRect(UINT level, const RECT* rect, DWORD flags, void** bits, INT* pitch) {
    CTextureLock lock(this);
    if (!CanLock()) return LogAndPass(SRC_LOC, D3DERR_INVALIDCALL);
    return CTexture::LockRect(level, rect, flags, bits, pitch);
}

HRESULT CSTexture::InrNeedPixels() {
    // Without a reader the answer is S_OK, and the caller's own null test then reports the missing
    // texture.
    return IsPictureDropped() && m_pReader ? ReadPictureAgain() : S_OK;
}

void CSTexture::SetReader(ITextureReader* reader) {
    CTextureLock lock(this);
    // The pointer is only borrowed: Release sets it to null without freeing it, so the reader has
    // to outlive its use here.
    m_pReader = reader;
}

HRESULT CSTexture::DropPicture() {
    CTextureLock lock(this);
    // A picture may go only if it can come back, hence the reader, and only while no lock is
    // outstanding, since a caller would still hold a pointer into the pixels.
    if (!m_pReader || !m_pTexture || m_Pool != D3DPOOL_SYSTEMMEM || m_LockCount.load() != 0) return S_FALSE;
    InrReleaseTexture();
    return S_OK;
}

HRESULT CSTexture::ReadPictureAgain() {
    CTextureLock lock(this);
    if (m_pTexture) return S_FALSE;
    if (!m_pReader || m_Size == 0 || !m_pMaker) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : a dropped picture of %u pixels has no reader", m_Size);
    }
    // The empty texture is made first, then the reader fills it through the pointer it is given.
    HRESULT hr = Restore(m_pMaker->m_pDevice);
    if (SUCCEEDED(hr)) hr = m_pReader->ReadPictureAgain(this);
    if (FAILED(hr)) {
        // Half a picture is never shown: the texture stays dropped, and the next need tries again.
        InrReleaseTexture();
        // A reader that failed between its lock and its unlock would leave the count above 0
        // although the texture is gone.
        m_LockCount.store(0);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : picture of %u pixels not read again", m_Size);
    }
    return S_OK;
}

bool CSTexture::CanLock() {
    CTextureLock lock(this);
    // all_of is true for an empty list, so a source bound to nothing passes on whichever thread.
    // Otherwise each bound texture has to report the current thread as its device's owner; one
    // without a creator reports false and blocks the lock.
    return std::all_of(m_Bound.begin(), m_Bound.end(), [](CVTexture* bound) {
        CTextureLock boundLock(bound);
        return bound->IsOnDeviceThread();
    });
}

HRESULT CSTexture::Unbind(CVTexture* texture) {
    CTextureLock lock(this);
    auto it = std::find(m_Bound.begin(), m_Bound.end(), texture);
    if (it == m_Bound.end()) return LogAndPass(SRC_LOC, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    m_Bound.erase(it);
    // Both ends of the link are cut here, so the video texture does not keep a pointer to a source
    // that no longer lists it.
    texture->m_pSource = nullptr;
    return S_OK;
}

void CSTexture::UnbindAll() {
    CTextureLock lock(this);
    // DetachSource calls back into Unbind, which erases from m_Bound, so an iterator held across
    // the call would become invalid. Taking the front each time avoids that: with A and B bound, A
    // goes, B moves to the front, then the list is empty.
    while (!m_Bound.empty()) {
        CVTexture* first = m_Bound.front();
        first->DetachSource();
        // A texture that no longer names this source as its own must not hold the loop.
        if (!m_Bound.empty() && m_Bound.front() == first) m_Bound.erase(m_Bound.begin());
    }
}

void CSTexture::Release() {
    CTextureLock lock(this);
    // Done first, or the bound video textures would keep pointing at an emptied or destroyed
    // source.
    UnbindAll();
    m_pReader = nullptr;
    CTexture::Release();
}

// ---- CVTexture --------------------------------------------------------------------------------

CVTexture::~CVTexture() {
    CVTexture::Release();
}

HRESULT CVTexture::Create(CGraphics* graphics, UINT size, UINT levels, INT format, bool renderTarget,
                          const WCHAR* /*name*/) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const D3DFORMAT resolved = graphics->ResolveTextureFormat(format);
    CTextureLock lock(this);
    DetachSource();
    DWORD usage = renderTarget ? D3DUSAGE_RENDERTARGET : 0;
    // For levels 0 the texture gets a full chain with automatic mip generation; with mip maps
    // disabled the same request becomes 1 level without it. A request for 1 level is the same in
    // both cases.
    if (graphics->IsMipMapDisabled()) {
        levels = 1;
    } else if (levels != 1) {
        usage |= D3DUSAGE_AUTOGENMIPMAP;
    }
    const HRESULT hr = CTexture::Create(
        STextureCreateParams{graphics->m_pDevice, size, levels, usage, resolved, D3DPOOL_DEFAULT});
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error");
    // These are stored even when creation failed. The raw format code is kept beside the resolved
    // format so that ResOnResetDevice can resolve it again.
    m_pCreator = graphics;
    m_TempReleased = false;
    m_TempReleaseRequested = false;
    m_RequestedFormat = format;
    return hr;
}

HRESULT CVTexture::SetSource(CSTexture* source) {
    CTextureLock lock(this);
    // A dropped source has no Direct3D texture and would be turned away by the next test, so its
    // picture is read first.
    if (source && source->IsPictureDropped()) {
        const HRESULT hr = source->ReadPictureAgain();
        if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    }
    if (!source || !source->GetTexture()) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (m_Size == 0) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    CTextureLock sourceLock(source);
    // UpdateTexture does not convert formats, so the two have to match. Sizes are held equal as
    // well: a 256 source is refused for a 512 texture.
    if (source->GetSize() != m_Size || source->GetFormat() != m_Format) {
        return LogAndPass(SRC_LOC, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    }
    // Only after the checks, so a refused source leaves the old binding in place. It also keeps
    // this texture from being listed twice when the same source is set again.
    DetachSource();
    // UpdateTexture copies only regions marked dirty, so the whole source is marked for a texture
    // that has not received it yet.
    const HRESULT hr = source->GetTexture()->AddDirtyRect(nullptr);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    m_pSource = source;
    source->m_Bound.push_back(this);
    return S_OK;
}

void CVTexture::DetachSource() {
    CTextureLock lock(this);
    if (m_pSource && FAILED(m_pSource->Unbind(this))) Log(SRC_LOC, LOG_ERROR, u"error");
    // Unbind has already cleared this when it succeeded; the line matters when it failed.
    m_pSource = nullptr;
}

HRESULT CVTexture::Upload(bool markAll) {
    CTextureLock lock(this);
    if (!m_pTexture || !m_pSource) return S_FALSE;
    if (m_pSource->IsPictureDropped()) {
        // Tested before the read, so another thread does not pay for a picture that InrUpload
        // would then refuse to send.
        if (!m_pCreator || !m_pCreator->IsOwnerThread()) return LogAndPass(SRC_LOC, S_FALSE);
        // Read for this upload only: the picture is dropped again once it is sent.
        HRESULT hr = m_pSource->ReadPictureAgain();
        if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
        // The whole picture is sent whatever markAll says, as it has just been read in full.
        hr = InrUpload(true);
        m_pSource->DropPicture();
        return hr;
    }
    return InrUpload(markAll);
}

HRESULT CVTexture::InrUpload(bool markAll) {
    IDirect3DTexture9* source = m_pSource->GetTexture();
    if (!source) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    if (!m_pCreator || !m_pCreator->IsOwnerThread()) return LogAndPass(SRC_LOC, S_FALSE);
    // S_FALSE means skipped, not failed: pixels on either side are still locked. RestoreAndFill
    // relies on that difference.
    if (m_LockCount.load() != 0 || m_pSource->GetLockCount() != 0) return LogAndPass(SRC_LOC, S_FALSE);
    // Earlier uploads use up the dirty marks, so a newly made video texture would stay partly or
    // wholly unfilled without marking everything again.
    if (markAll) {
        const HRESULT hr = source->AddDirtyRect(nullptr);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    const HRESULT hr = m_pCreator->m_pDevice->UpdateTexture(source, m_pTexture);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

bool CVTexture::IsOnDeviceThread() {
    CTextureLock lock(this);
    return m_pCreator && m_pCreator->IsOwnerThread();
}

HRESULT CVTexture::RequestTempRelease() {
    CTextureLock lock(this);
    if (!m_pCreator) return LogAndPass(SRC_LOC, E_GRAPHICS_NO_DEVICE);
    if (m_TempReleased) return S_FALSE;
    // Only a request: the Direct3D texture stays until InrTempRelease runs.
    m_TempReleaseRequested = true;
    m_pCreator->SetTempReleasePending(true);
    return S_OK;
}

HRESULT CVTexture::InrTempRelease() {
    CTextureLock lock(this);
    if (!m_TempReleased) {
        // Size, format and source binding stay, so RestoreTempRelease can rebuild and refill the
        // texture.
        InrReleaseTexture();
        m_TempReleased = true;
        m_TempReleaseRequested = false;
    }
    return S_OK;
}

HRESULT CVTexture::RestoreTempRelease() {
    CTextureLock lock(this);
    if (!m_TempReleased) return S_OK;
    const HRESULT hr = RestoreAndFill(m_pCreator);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    // Cleared only after the restore, so after a failure the texture still counts as temporarily
    // released and the call can be repeated.
    m_TempReleased = false;
    m_TempReleaseRequested = false;
    return S_OK;
}

HRESULT CVTexture::RestoreAndFill(CGraphics* graphics) {
    if (!graphics) return S_FALSE;
    HRESULT hr = Restore(graphics->m_pDevice);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    if (!m_pTexture) return hr;  // never made: nothing to fill
    if (m_pSource) {
        hr = Upload(true);
        if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
        // Compares with S_OK exactly, because S_FALSE is no failure either but means that nothing
        // was copied, and has to go on to the clear.
        if (hr == S_OK) return S_OK;
        // The refill was skipped: the new texture is cleared, never left undefined, until the owner
        // uploads again.
    }
    hr = FillColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

void CVTexture::Release() {
    CTextureLock lock(this);
    m_pCreator = nullptr;
    m_TempReleased = false;
    m_TempReleaseRequested = false;
    m_RequestedFormat = 0;
    // Takes this texture off its source's list; otherwise CanLock and UnbindAll of the source
    // would go on using a pointer to it, even after its destruction.
    DetachSource();
    CTexture::Release();
}

HRESULT CVTexture::OnLostDevice() {
    const HRESULT hr = ResOnLostDevice(m_pCreator);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CVTexture::OnResetDevice() {
    const HRESULT hr = ResOnResetDevice(m_pCreator);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CVTexture::ResOnLostDevice(CGraphics* graphics) {
    // A temporarily released texture has no Direct3D object left to give up.
    if (!graphics || m_TempReleased) return S_FALSE;
    if (m_Size == 0) return S_OK;
    if (m_Pool == D3DPOOL_DEFAULT) InrReleaseTexture();
    return S_OK;
}

HRESULT CVTexture::ResOnResetDevice(CGraphics* graphics) {
    if (!graphics) return S_FALSE;
    // A texture made for format code 0 or -1 follows the current default or back-buffer format.
    m_Format = graphics->ResolveTextureFormat(m_RequestedFormat);
    // Tested after the format is stored, because RestoreTempRelease later builds from m_Format and
    // should then use the format resolved for the current device state.
    if (m_TempReleased) return S_FALSE;
    const HRESULT hr = RestoreAndFill(graphics);
    if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CVTexture::ResQueryReserved(WORD* out) {
    // The leading :: picks the free function; without it this method would call itself.
    return ::ResQueryReserved(out);
}
