// Texture objects: one square Direct3D 9 texture with the description needed to make it again,
// guarded by an object lock of its own (the re-entrant lock of ObjectLock.h; one critical section
// shared by every texture object, separate from the surfaces').
//
// - CSTexture: one level in system memory, the lasting copy of an image. Loaders make and fill it,
//   often on the job worker; it survives a device reset. A copy whose picture can be read again
//   from its file may drop its pixels once uploaded (DropPicture): it keeps its description and its
//   bindings, and reads the file again whenever its pixels are needed (a binding, an upload after a
//   reset or a temporary release, a lock).
// - CVTexture: video memory, made only by the device object (CGraphics::CreateTexture). It may be
//   bound to one CSTexture as its upload source; Upload copies the source's dirty regions into it.
//   Released when the device is lost, made again and refilled from its source (or cleared to
//   transparent black) after a reset, and it can be released temporarily to free video memory.
//
// Every operation holds the object lock for its whole run, except CreateSystemMemory, OnLostDevice,
// Restore, RestoreAndFill and the video-memory slots, which run on the device thread under the
// device object's lock. The lock is not held between LockRect and UnlockRect. Nested order: a video
// texture's lock before its source's (DetachSource), and a system texture's before its bound
// textures' (UnbindAll, CanLock). A texture whose size is 0 has no stored description.
#pragma once

#include <atomic>
#include <vector>

#include "Common/DirectGraphics/ObjectLock.h"
#include "Common/DirectGraphics/VideoMemRes.h"
#include "Platform/gfx/D3D9.h"

class CGraphics;
class CSTexture;
class CTexture;
class CVTexture;

// Reads a dropped system texture's picture again, from where it first came, into the texture's
// storage, which is made anew (zero-filled) for it. Runs on the thread that needs the pixels (the
// device thread for an upload), under the texture's object lock.
class ITextureReader {
public:
    virtual HRESULT ReadPictureAgain(CSTexture* texture) = 0;

protected:
    ~ITextureReader() = default;
};

// The argument of CTexture::Create.
struct STextureCreateParams {
    IDirect3DDevice9* device;
    UINT size;
    UINT levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

// The object lock of a texture for a scope.
class CTextureLock {
public:
    explicit CTextureLock(CTexture* texture);
    CTextureLock(const CTextureLock&) = delete;
    CTextureLock& operator=(const CTextureLock&) = delete;

private:
    CObjectLockGuard m_Guard;
};

class CTexture {
public:
    CTexture();
    virtual ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Releases the texture, then makes a size x size texture. E_INVALIDARG for a null device,
    // nothing changed. A failure leaves no stored description.
    HRESULT Create(const STextureCreateParams& params);
    // A one-level system-memory texture of the format code (0: the default texture format, -1: the
    // back-buffer format) on the graphics object's device; this is how every image is made. A null
    // graphics object: logged, E_INVALIDARG.
    HRESULT CreateSystemMemory(CGraphics* graphics, UINT size, INT format);
    // Releases the Direct3D texture, forgets the description and makes the lock inert.
    virtual void Release();

    // Level 0. E_INVALIDARG for a null output; without a Direct3D texture the output is zeroed and
    // the answer is 1.
    HRESULT GetLevelDesc(D3DSURFACE_DESC* desc);
    // size x size x bytes per pixel, mip levels not counted; 0 without a Direct3D texture or for a
    // format without a layout.
    DWORD GetMemorySize();
    // rect null = the whole level. Null outputs: logged, E_INVALIDARG, nothing locked. E_FAIL without
    // a Direct3D texture or with too many locks outstanding. Each success counts one lock.
    HRESULT LockRect(UINT level, const RECT* rect, DWORD flags, void** bits, INT* pitch);
    // Counts one lock less (never below 0). E_FAIL without a Direct3D texture.
    HRESULT UnlockRect(UINT level);
    // E_PENDING without a Direct3D texture.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    // Every texel of every level gets the colour (0 to 1 each).
    HRESULT FillColor(float red, float green, float blue, float alpha);

    // 1 when never made; otherwise releases a default-pool Direct3D texture (the description stays)
    // and answers 0.
    virtual HRESULT OnLostDevice(IDirect3DDevice9* device);
    // 1 when never made, 0 when the Direct3D texture exists, else the result of making it again on
    // the device from the stored description.
    virtual HRESULT Restore(IDirect3DDevice9* device);

    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    UINT GetSize() const { return m_Size; }
    D3DFORMAT GetFormat() const { return m_Format; }
    UINT GetLevels() const { return m_Levels; }
    DWORD GetUsage() const { return m_Usage; }
    D3DPOOL GetPool() const { return m_Pool; }
    DWORD GetLockCount() const { return m_LockCount.load(); }

protected:
    friend class CTextureLock;

    // The creation call; it runs inside a locked operation.
    HRESULT InrCreate(const STextureCreateParams& params);
    // Before a lock or a level is handed out: a dropped picture is read again (its failure logged
    // and answered); nothing to do for other textures.
    virtual HRESULT InrNeedPixels() { return S_OK; }
    // Releases the Direct3D texture only.
    void InrReleaseTexture();

    IDirect3DTexture9* m_pTexture = nullptr;
    // The graphics object a system texture was made on (CreateSystemMemory), for reading a dropped
    // picture again; null otherwise.
    CGraphics* m_pMaker = nullptr;
    UINT m_Size = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    UINT m_Levels = 0;
    DWORD m_Usage = 0;
    D3DPOOL m_Pool = D3DPOOL_DEFAULT;
    // Read by Upload on the device thread while a loader may lock on another thread.
    std::atomic<DWORD> m_LockCount{0};
    SObjectLock m_Lock;
};

// A one-level texture in system memory: an image and the upload source of the video textures
// bound to it.
class CSTexture : public CTexture {
public:
    CSTexture() = default;
    ~CSTexture() override;

    // Refused with D3DERR_INVALIDCALL (logged) while a bound video texture belongs to another
    // thread's device: loaders on the worker thread fill only textures that are not bound yet. A
    // dropped picture is read again first (as for GetSurfaceLevel), and kept from then on.
    HRESULT LockRect(UINT level, const RECT* rect, DWORD flags, void** bits, INT* pitch);

    // The reader that can read the picture again (null: none, and the pixels are always kept). The
    // reader must outlive the texture's pixels being needed: a holder clears it before it goes.
    void SetReader(ITextureReader* reader);
    // Frees the pixels when a reader is set and nothing is locked: S_OK, the description and the
    // bindings kept; S_FALSE, nothing changed, otherwise (and when dropped already).
    HRESULT DropPicture();
    // Reads a dropped picture again: S_FALSE when the pixels are there; the reader's failure (logged,
    // the texture still dropped); E_FAIL without a reader or a description.
    HRESULT ReadPictureAgain();
    bool IsPictureDropped() const { return m_Size != 0 && !m_pTexture; }
    // True when every bound video texture is on its device thread; an unbound texture always.
    bool CanLock();
    // Removes the video texture from the bound list and clears its source; 0x80070490 (logged) for
    // one that is not bound here.
    HRESULT Unbind(CVTexture* texture);
    // Detaches every bound video texture.
    void UnbindAll();
    void Release() override;

    // The bound video textures in binding order.
    const std::vector<CVTexture*>& GetBoundTextures() const { return m_Bound; }

private:
    friend class CVTexture;

    HRESULT InrNeedPixels() override;

    std::vector<CVTexture*> m_Bound;
    ITextureReader* m_pReader = nullptr;
};

// A texture in video memory, made and listed by the device object.
class CVTexture : public CTexture, public CVideoMemRes {
public:
    CVTexture() = default;
    ~CVTexture() override;

    // Makes the default-pool texture on the graphics object's device with the format code resolved
    // (0: the default texture format, -1: the back-buffer format). levels other than 1 get
    // automatic mipmaps, unless mipmaps are off, which makes one level. Whatever the result, the
    // creator and the code are kept and the temporary-release flags cleared. The name is not used.
    // A null graphics object: E_INVALIDARG.
    HRESULT Create(CGraphics* graphics, UINT size, UINT levels, INT format, bool renderTarget,
                   const WCHAR* name);
    // Binds the system texture as upload source and marks it all dirty; nothing is copied yet. A
    // dropped source is read again first. E_INVALIDARG for a null source or one without a Direct3D
    // texture (nor a picture to read again); E_GRAPHICS_NO_DEVICE when this texture was never made;
    // 0x8007000D for a different size or format (the old binding stays).
    HRESULT SetSource(CSTexture* source);
    // Unbinds the source, when there is one.
    void DetachSource();
    // Copies the source's dirty regions (all of it with markAll). 1, nothing copied, without a
    // Direct3D texture or a source, off the device thread, or while either texture is locked;
    // E_GRAPHICS_NO_DEVICE when the source has no Direct3D texture. A dropped source is read again
    // for the upload, sent whole, and dropped again after it; its reader's failure is answered.
    HRESULT Upload(bool markAll);
    // False without a creator; else whether the caller is on the creator's device thread.
    bool IsOnDeviceThread();

    // Asks for the texture to be released at the end of the frame: 0 (the creator's pending flag
    // set), 1 when already released, E_GRAPHICS_NO_DEVICE without a creator.
    HRESULT RequestTempRelease();
    // Releases the Direct3D texture now unless already temporarily released; always 0.
    HRESULT InrTempRelease();
    // Makes a temporarily released texture again and refills it; 0 when it was not released.
    HRESULT RestoreTempRelease();
    // Restore on the graphics object's device, then refill: uploaded from the source, else (and when
    // the upload was skipped) cleared to transparent black. 1 for a null graphics object.
    HRESULT RestoreAndFill(CGraphics* graphics);
    void Release() override;

    // The video-memory slots with the creator; 0 on success.
    using CTexture::OnLostDevice;
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    // 1 for a null graphics object or a temporarily released texture; 0 for one never made;
    // otherwise releases a default-pool Direct3D texture and answers 0.
    HRESULT ResOnLostDevice(CGraphics* graphics) override;
    // Resolves the format code again with the graphics object; then 1 for a temporarily released
    // texture, else RestoreAndFill (0 on success). 1 for a null graphics object.
    HRESULT ResOnResetDevice(CGraphics* graphics) override;
    HRESULT ResQueryReserved(WORD* out) override;
    DWORD ResGetMemorySize() override { return GetMemorySize(); }

    CSTexture* GetSource() const { return m_pSource; }
    CGraphics* GetCreator() const { return m_pCreator; }
    bool IsTempReleaseRequested() const { return m_TempReleaseRequested; }
    bool IsTempReleased() const { return m_TempReleased; }

private:
    friend class CSTexture;

    // Upload's copy, with a source whose pixels are there.
    HRESULT InrUpload(bool markAll);

    CGraphics* m_pCreator = nullptr;
    CSTexture* m_pSource = nullptr;
    bool m_TempReleased = false;
    bool m_TempReleaseRequested = false;
    INT m_RequestedFormat = 0;
};
