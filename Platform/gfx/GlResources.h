// Surfaces, textures and state blocks of the Direct3D stand-in. Internal to Platform/gfx.
//
// Reference counts: a resource has public references (AddRef/Release) and bindings (the device's
// render target, depth surface and stage textures, and state blocks, hold bindings). It holds one
// reference on its device while it has public references and is deleted when both counts are 0.
// A texture's level surfaces share the texture's counts. The back buffer and the automatic depth
// surface belong to the device: their public references only keep the device alive.
#pragma once

#include <GL/glcorearb.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GlFormats.h"
#include "Platform/win/RefCount.h"

namespace Platform::Gfx {

class CGlDevice;
class CGlTexture;

// The counting shared by every resource.
class CGlRefCount {
public:
    explicit CGlRefCount(CGlDevice* device) : m_device(device) {}
    virtual ~CGlRefCount() = default;
    CGlDevice* Device() const { return m_device; }

    // A binding keeps the object alive without keeping the device alive.
    void BindRef() { m_total.fetch_add(1); }
    void UnbindRef() {
        if (m_total.fetch_sub(1) == 1) delete this;
    }
    ULONG PublicCount() const { return m_public.Get(); }

protected:
    ULONG InrAddRef();
    // Deletes the object when the last count goes; answers the public count left.
    ULONG InrRelease();

    CGlDevice* m_device;
    CAtomicRefCount m_public{0};
    std::atomic<ULONG> m_total{0};
};

class CGlSurface final : public IDirect3DSurface9, public CGlRefCount {
public:
    enum class EKind { Plain, RenderTarget, Depth, TextureLevel, BackBuffer, AutoDepth };

    // Makes the object only: CPU memory is zero-filled at once, OpenGL storage by the device when needed.
    CGlSurface(CGlDevice* device, EKind kind, const D3DSURFACE_DESC& desc, bool lockable,
               CGlTexture* container = nullptr, UINT level = 0);
    ~CGlSurface();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    // Internal: everything below runs under the device lock.
    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    const SFormatInfo& Format() const { return *m_format; }
    EKind Kind() const { return m_kind; }
    bool IsGl() const { return m_desc.Pool == D3DPOOL_DEFAULT; }
    bool IsDepth() const { return m_format->depth; }
    bool IsMultisampled() const { return m_desc.MultiSampleType != D3DMULTISAMPLE_NONE; }
    bool IsImplicit() const { return m_kind == EKind::BackBuffer || m_kind == EKind::AutoDepth; }
    bool IsLocked() const { return m_locked; }
    CGlTexture* Container() const { return m_container; }
    UINT Level() const { return m_level; }
    BYTE* CpuBits() { return m_cpu.get(); }
    UINT CpuPitch() const { return m_pitch; }
    const RECT& Touched() const { return m_touched; }

    // The device's bookkeeping: the object counts as a live default-pool resource of bytes.
    void SetVideoAccount(ULONGLONG bytes) { m_videoBytes = bytes; }
    std::uint64_t Uid() const { return m_uid; }

    // The pixels of rect in the surface's CPU layout, top row first. CPU surfaces on any thread,
    // OpenGL ones on the device thread (multisampled ones resolved first).
    HRESULT ReadRect(const RECT& rect, BYTE* out, UINT pitch);
    HRESULT WriteRect(const RECT& rect, const BYTE* in, UINT pitch);

private:
    EKind m_kind;
    D3DSURFACE_DESC m_desc;
    const SFormatInfo* m_format;
    bool m_lockable;
    CGlTexture* m_container;
    UINT m_level;
    // System memory (own surfaces and the levels of system-memory textures), zero-filled. A large
    // block is a mapping of its own: its pages are zero without being written, so no page costs
    // memory before the surface is written there, and they go back to the system with the surface,
    // but for a few kept for the next surface of the same size.
    // From malloc a block of that size can be a recycled one, cleared whole, once its threshold for
    // own mappings has grown past the size (it grows with each such block freed).
    struct SFree {
        size_t mappedBytes;  // 0: from calloc
        void operator()(BYTE* p) const;
    };
    std::unique_ptr<BYTE[], SFree> m_cpu;
    UINT m_pitch = 0;
    // The box of system memory that a lock handed out or a write reached (empty: all zeros).
    RECT m_touched{};
    void InrTouch(const RECT& r);
    // Video memory.
    GLuint m_tex = 0;
    GLuint m_rbo = 0;
    GLuint m_fbo = 0;
    std::uint64_t m_uid;
    std::uint64_t m_attachedDepth = 0;
    // A depth surface's clear of all of it, not made yet: depth shows only through the depth test, so
    // it is made when a draw first tests against the surface.
    bool m_depthClearPending = false;
    float m_depthClearValue = 1.0f;
    ULONGLONG m_videoBytes = 0;
    ULONGLONG m_glBytes = 0;  // the OpenGL storage made for it
    // Lock state; OpenGL surfaces lock through a CPU shadow of the locked rows, which lives only
    // while the lock does: most surfaces are locked once or seldom, and a kept copy of a screen-sized
    // target would stay resident for nothing.
    bool m_locked = false;
    RECT m_lockRect{};
    DWORD m_lockFlags = 0;
    std::unique_ptr<BYTE[]> m_shadow;

    friend class CGlTexture;
    friend class CGlDevice;
};

class CGlTexture final : public IDirect3DTexture9, public CGlRefCount {
public:
    CGlTexture(CGlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
               D3DPOOL pool);
    ~CGlTexture();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return static_cast<DWORD>(m_levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT* rect) override;

    // Internal, under the device lock.
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    D3DFORMAT FormatCode() const { return m_format; }
    D3DPOOL Pool() const { return m_pool; }
    // Unique among every texture the layer makes: a texture made again (a reset, a temporary release)
    // is another texture, even where it takes the old one's address.
    ULONGLONG Serial() const { return m_serial; }
    DWORD Usage() const { return m_usage; }
    bool AutoGenMips() const { return (m_usage & D3DUSAGE_AUTOGENMIPMAP) != 0; }
    CGlSurface* LevelSurface(UINT level) { return m_levels[level].get(); }
    // Levels that OpenGL holds (the whole chain for automatic mipmaps).
    UINT GlLevels() const { return m_glLevels; }
    GLuint GlName() const { return m_tex; }
    // Level 0 changed on the GPU: automatic mipmaps are made again before the next sampling.
    void MarkWritten() {
        m_mipsStale = AutoGenMips();
        m_glNonzero = {0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
        m_glOpaque = {};
    }
    void SetVideoAccount(ULONGLONG bytes) { m_videoBytes = bytes; }

    // Dirty regions of level 0 of a system-memory texture, for UpdateTexture.
    void AddDirty(const RECT* rect);
    bool DirtyAll() const { return m_dirtyAll; }
    const std::vector<RECT>& DirtyRects() const { return m_dirty; }
    void ClearDirty() {
        m_dirtyAll = false;
        m_dirty.clear();
    }

private:
    UINT m_width;
    UINT m_height;
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
    ULONGLONG m_serial;
    UINT m_glLevels;
    std::vector<std::unique_ptr<CGlSurface>> m_levels;
    GLuint m_tex = 0;
    ULONGLONG m_glBytes = 0;
    bool m_mipsStale = false;
    // The box of level 0's OpenGL storage that may hold anything but zeros.
    RECT m_glNonzero{};
    // A box of level 0's OpenGL storage known to hold alpha 255 throughout (within m_glNonzero).
    RECT m_glOpaque{};
    bool m_dirtyAll = true;
    std::vector<RECT> m_dirty;
    ULONGLONG m_videoBytes = 0;

    friend class CGlSurface;
    friend class CGlDevice;
};

}  // namespace Platform::Gfx
