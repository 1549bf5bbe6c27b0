/*
 * Keeps the pixels of surfaces and textures and hands them out through locks and rectangle copies.
 * A surface outside D3DPOOL_DEFAULT has a zero-filled block of system memory, while one held by
 * OpenGL is read into a temporary copy on lock and written back on unlock. A texture owns its
 * level surfaces, which pass their reference counting on to it and report writes to level 0 as
 * dirty regions. Large memory blocks go back to a small shared pool, which relies on each surface
 * tracking the box that may have been written.
 */
#include "Platform/gfx/GlResources.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {
namespace {

// Numbers are not reused, so a new surface at the address of a freed one still has a different
// uid.
std::atomic<std::uint64_t> g_nextUid{1};

// From this size on, the system memory of a surface is a mapping of its own.
constexpr size_t kOwnMappingBytes = 64 << 10;

// Freed mappings kept for the next surface of the same size: a picture replaced by another of its
// size then costs a clear instead of a fault for every page written or read and an unmap. Few
// bytes are kept, so that what a closed screen held goes back to the system.
constexpr size_t kKeptMappingBytes = 4 << 20;

// Blocks wait here uncleared; the zeroing is put off until one is taken again. The limit covers
// the sum of all blocks: one 1024 x 1024 surface of 4-byte pixels fills it exactly, and a second
// is unmapped.
class CKeptMappings {
public:
    // A zero-filled block of exactly bytes, or nullptr when none is kept.
    void* Take(size_t bytes) {
        SBlock block{};
        {
            std::lock_guard lock(m_mutex);
            // The size must match exactly, because the new owner records its own byte count and
            // later unmaps or returns the block with it.
            const auto found = std::find_if(m_kept.begin(), m_kept.end(),
                                            [bytes](const SBlock& b) { return b.bytes == bytes; });
            if (found == m_kept.end()) return nullptr;
            block = *found;
            m_total -= bytes;
            m_kept.erase(found);
        }
        // The block has already left the list, so it is cleared without holding the mutex. An
        // empty used box clears nothing.
        for (size_t row = block.used.top; row < static_cast<size_t>(block.used.bottom); ++row)
            std::memset(static_cast<BYTE*>(block.p) + row * block.pitch + block.used.left, 0,
                        block.used.right - block.used.left);
        return block.p;
    }

    // Bytes outside used (rows, and bytes within a row of pitch) were never written: still zero.
    void Give(void* p, size_t bytes, size_t pitch, const RECT& used) {
        {
            std::lock_guard lock(m_mutex);
            if (m_total + bytes <= kKeptMappingBytes) {
                m_kept.push_back({p, bytes, pitch, used});
                m_total += bytes;
                return;
            }
        }
        munmap(p, bytes);
    }

private:
    // used counts bytes across and rows down. The pitch is that of the former surface, since the
    // next one may have another shape: 256 x 128 and 128 x 256 at 4 bytes a pixel both take 131072
    // bytes, with pitches of 1024 and 512.
    struct SBlock {
        void* p;
        size_t bytes;
        size_t pitch;
        RECT used;
    };
    std::mutex m_mutex;
    std::vector<SBlock> m_kept;
    size_t m_total = 0;
};

CKeptMappings& KeptMappings() {
    static CKeptMappings* kept = new CKeptMappings;  // outlives surfaces freed at exit
    return *kept;
}

// D3D_OK when rect lies inside width x height and is not empty.
bool RectInside(const RECT& r, UINT width, UINT height) {
    // The signed tests come first: with left not negative and right beyond it, right is positive
    // and the cast to unsigned cannot wrap. The same holds for top and bottom.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= width && static_cast<UINT>(r.bottom) <= height;
}

}  // namespace

// All public references together hold one reference on the device, taken when the public count
// reaches 1 and given back in InrRelease when it returns to 0.
ULONG CGlRefCount::InrAddRef() {
    if (m_public.Add() == 1) m_device->AddRef();
    m_total.fetch_add(1);
    return m_public.Get();
}

ULONG CGlRefCount::InrRelease() {
    ULONG left = 0;
    if (!m_public.Drop(&left)) return 0;
    // Copied first, because the object may be gone after the next line. The device is released
    // last, since the destructors still call it.
    CGlDevice* device = m_device;
    // Deletion depends on m_total and not on the public count, so an object with no public
    // reference left lives on while m_total is above zero.
    if (m_total.fetch_sub(1) == 1) delete this;
    if (left == 0) device->Release();
    return left;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

CGlSurface::CGlSurface(CGlDevice* device, EKind kind, const D3DSURFACE_DESC& desc, bool lockable,
                       CGlTexture* container, UINT level)
    : CGlRefCount(device),
      m_kind(kind),
      m_desc(desc),
      m_format(FindFormat(desc.Format)),
      m_lockable(lockable),
      m_container(container),
      m_level(level),
      m_uid(g_nextUid.fetch_add(1)) {
    // The format must be in the table of FindFormat here, as the pitch is computed from its entry.
    if (desc.Pool != D3DPOOL_DEFAULT) {
        m_pitch = RowPitch(*m_format, desc.Width);
        const size_t bytes = static_cast<size_t>(desc.Height) * m_pitch;
        // At 4 bytes a pixel, 128 x 128 has a pitch of 512 and takes 65536 bytes, which just
        // reaches the limit for a mapping; one row less goes to calloc. Whichever way it comes,
        // the block starts as zeros, and the destructor's bookkeeping counts on that.
        if (bytes >= kOwnMappingBytes) {
            void* p = KeptMappings().Take(bytes);
            if (!p) p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            m_cpu = std::unique_ptr<BYTE[], SFree>(static_cast<BYTE*>(p), SFree{bytes});
        } else {
            m_cpu = std::unique_ptr<BYTE[], SFree>(static_cast<BYTE*>(std::calloc(desc.Height, m_pitch)),
                                                   SFree{0});
            // calloc may answer null for a size of zero, which is not a failure.
            if (!m_cpu && bytes != 0) throw std::bad_alloc();
        }
    }
}

// The size kept with the pointer tells how the block was allocated: zero means calloc, anything
// else is the length of the mapping.
void CGlSurface::SFree::operator()(BYTE* p) const {
    if (mappedBytes) {
        munmap(p, mappedBytes);
    } else {
        std::free(p);
    }
}

CGlSurface::~CGlSurface() {
    if (m_cpu && m_cpu.get_deleter().mappedBytes) {
        // Only the box handed out or written can hold anything but zeros.
        RECT used{};
        if (m_touched.left < m_touched.right && m_touched.top < m_touched.bottom) {
            // From pixels to bytes across: columns 10 to 20 of a 4-byte format become bytes 40 to
            // 80. Rows stay as they are.
            used = {m_touched.left * static_cast<LONG>(m_format->bytes), m_touched.top,
                    m_touched.right * static_cast<LONG>(m_format->bytes), m_touched.bottom};
        }
        // release() gives up only the pointer; the deleter keeps its size, so the order in which
        // the arguments are evaluated does not matter.
        KeptMappings().Give(m_cpu.release(), m_cpu.get_deleter().mappedBytes, m_pitch, used);
    }
    // A texture level leaves its OpenGL side to the texture's destructor.
    if (!m_container && IsGl()) m_device->ReleaseSurfaceGl(this);
    if (m_videoBytes) {
        m_device->AddVideoBytes(-static_cast<LONGLONG>(m_videoBytes));
        m_device->OnResourceDestroyed();
    }
}

// A level belongs to its texture and has no lifetime of its own, so a reference to the level must
// keep the whole texture alive.
ULONG CGlSurface::AddRef() {
    return m_container ? m_container->AddRef() : InrAddRef();
}

ULONG CGlSurface::Release() {
    return m_container ? m_container->Release() : InrRelease();
}

HRESULT CGlSurface::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

HRESULT CGlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

// Only one lock can be open at a time, whatever its rectangle. The lock is recorded at the very
// end, so a call that fails leaves the surface unlocked.
HRESULT CGlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    std::lock_guard lock(m_device->Mutex());
    if (!locked || m_locked || !m_lockable) return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(m_desc.Width), static_cast<LONG>(m_desc.Height)};
    if (!RectInside(r, m_desc.Width, m_desc.Height)) return D3DERR_INVALIDCALL;
    const UINT bytes = m_format->bytes;
    if (IsGl()) {
        if (!m_device->EnterGl()) return D3DERR_INVALIDCALL;
        // The surface's own pitch, so that the rows are laid out as a lock of the whole would lay
        // them; left unset, since the read-back writes every byte of the rect.
        UINT pitch = RowPitch(*m_format, m_desc.Width);
        const size_t rowBytes = static_cast<size_t>(r.right - r.left) * bytes;
        // The last row needs only the bytes of the rectangle and not a full pitch: 10 x 3 pixels
        // of a surface 100 wide at 4 bytes take 2 * 400 + 40 = 840 bytes.
        m_shadow.reset(new BYTE[static_cast<size_t>(r.bottom - r.top - 1) * pitch + rowBytes]);
        HRESULT hr = m_device->ReadGlRect(this, r, m_shadow.get(), pitch);
        if (FAILED(hr)) {
            m_shadow.reset();
            return hr;
        }
        locked->pBits = m_shadow.get();
        locked->Pitch = static_cast<INT>(pitch);
    } else {
        locked->pBits =
            m_cpu.get() + static_cast<size_t>(r.top) * m_pitch + static_cast<size_t>(r.left) * bytes;
        locked->Pitch = static_cast<INT>(m_pitch);
        // Done for read-only locks too, since the pointer handed out is writable and a byte
        // written outside the box would reach the next owner of the block uncleared.
        InrTouch(r);
        // Dirty regions are in level 0 coordinates, so locks of smaller levels add none.
        if (m_container && m_level == 0 && !(flags & D3DLOCK_READONLY)) m_container->AddDirty(&r);
    }
    m_locked = true;
    m_lockRect = r;
    m_lockFlags = flags;
    return D3D_OK;
}

void CGlSurface::InrTouch(const RECT& r) {
    // The first box replaces the empty one; joining it with the initial zeros would stretch it to
    // the corner of the surface.
    if (m_touched.left >= m_touched.right || m_touched.top >= m_touched.bottom) {
        m_touched = r;
        return;
    }
    m_touched.left = std::min(m_touched.left, r.left);
    m_touched.top = std::min(m_touched.top, r.top);
    m_touched.right = std::max(m_touched.right, r.right);
    m_touched.bottom = std::max(m_touched.bottom, r.bottom);
}

HRESULT CGlSurface::UnlockRect() {
    std::lock_guard lock(m_device->Mutex());
    if (!m_locked) return D3DERR_INVALIDCALL;
    // Cleared before anything can fail, so the surface can be locked again even when the
    // write-back does not succeed.
    m_locked = false;
    if (!IsGl()) return D3D_OK;
    // Moved into a local so that the copy is freed on every way out. The pitch passed below must
    // be computed as in LockRect, which laid out these rows.
    const std::unique_ptr<BYTE[]> shadow = std::move(m_shadow);
    if (m_lockFlags & D3DLOCK_READONLY) return D3D_OK;
    if (!m_device->EnterGl()) return D3DERR_INVALIDCALL;
    return m_device->WriteGlRect(this, m_lockRect, shadow.get(), RowPitch(*m_format, m_desc.Width));
}

HRESULT CGlSurface::ReadRect(const RECT& rect, BYTE* out, UINT pitch) {
    if (!RectInside(rect, m_desc.Width, m_desc.Height) || !out) return D3DERR_INVALIDCALL;
    if (IsGl()) {
        if (!m_device->EnterGl()) return D3DERR_INVALIDCALL;
        return m_device->ReadGlRect(this, rect, out, pitch);
    }
    const size_t rowBytes = static_cast<size_t>(rect.right - rect.left) * m_format->bytes;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        std::memcpy(out + static_cast<size_t>(y - rect.top) * pitch,
                    m_cpu.get() + static_cast<size_t>(y) * m_pitch +
                        static_cast<size_t>(rect.left) * m_format->bytes,
                    rowBytes);
    }
    // Set in the caller's copy only; the surface's own memory keeps the bits as they were written.
    SetUnusedBits(*m_format, out, pitch, rect.right - rect.left, rect.bottom - rect.top);
    return D3D_OK;
}

HRESULT CGlSurface::WriteRect(const RECT& rect, const BYTE* in, UINT pitch) {
    if (!RectInside(rect, m_desc.Width, m_desc.Height) || !in || IsDepth()) return D3DERR_INVALIDCALL;
    if (IsGl()) {
        if (!m_device->EnterGl()) return D3DERR_INVALIDCALL;
        return m_device->WriteGlRect(this, rect, in, pitch);
    }
    const size_t rowBytes = static_cast<size_t>(rect.right - rect.left) * m_format->bytes;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        std::memcpy(m_cpu.get() + static_cast<size_t>(y) * m_pitch +
                        static_cast<size_t>(rect.left) * m_format->bytes,
                    in + static_cast<size_t>(y - rect.top) * pitch, rowBytes);
    }
    // Two separate records: the touched box for clearing the memory block later, the dirty region
    // for the texture's upload.
    InrTouch(rect);
    if (m_container && m_level == 0) m_container->AddDirty(&rect);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Textures

CGlTexture::CGlTexture(CGlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                       D3DPOOL pool)
    : CGlRefCount(device), m_width(width), m_height(height), m_usage(usage), m_format(format), m_pool(pool) {
    static std::atomic<ULONGLONG> serials{0};
    m_serial = ++serials;
    // Counts the halvings of the larger side down to 1: 256 x 64 gives 9 levels. Zero levels asks
    // for the whole chain, and a larger number than that is cut to it.
    UINT chain = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++chain;
    UINT count = levels == 0 ? chain : std::min(levels, chain);
    // With generated mips only level 0 exists as a surface, while m_glLevels keeps the full count.
    // Calls that name a higher level then fail.
    if (AutoGenMips()) {
        m_glLevels = count;
        count = 1;
    } else {
        m_glLevels = count;
    }
    for (UINT level = 0; level < count; ++level) {
        D3DSURFACE_DESC desc{};
        desc.Format = format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        // The shorter side reaches zero first and is held at 1: level 7 of 256 x 64 is 2 x 1.
        desc.Width = std::max(1u, width >> level);
        desc.Height = std::max(1u, height >> level);
        m_levels.push_back(std::make_unique<CGlSurface>(device, CGlSurface::EKind::TextureLevel, desc,
                                                        pool != D3DPOOL_DEFAULT, this, level));
    }
}

CGlTexture::~CGlTexture() {
    // This runs while the level surfaces still exist, as members are destroyed after the
    // destructor's body.
    if (m_pool == D3DPOOL_DEFAULT) m_device->ReleaseTextureGl(this);
    if (m_videoBytes) {
        m_device->AddVideoBytes(-static_cast<LONGLONG>(m_videoBytes));
        m_device->OnResourceDestroyed();
    }
}

ULONG CGlTexture::AddRef() {
    return InrAddRef();
}

ULONG CGlTexture::Release() {
    return InrRelease();
}

HRESULT CGlTexture::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

HRESULT CGlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    *desc = m_levels[level]->Desc();
    return D3D_OK;
}

HRESULT CGlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    // The reference goes to the texture, matching the surface's Release, which is passed on to it.
    AddRef();
    *surface = m_levels[level].get();
    return D3D_OK;
}

HRESULT CGlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= m_levels.size() || m_pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    return m_levels[level]->LockRect(locked, rect, flags);
}

HRESULT CGlTexture::UnlockRect(UINT level) {
    if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
    return m_levels[level]->UnlockRect();
}

HRESULT CGlTexture::AddDirtyRect(const RECT* rect) {
    std::lock_guard lock(m_device->Mutex());
    if (m_pool == D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (rect && !RectInside(*rect, m_width, m_height)) return D3DERR_INVALIDCALL;
    AddDirty(rect);
    return D3D_OK;
}

void CGlTexture::AddDirty(const RECT* rect) {
    // Once the whole texture is marked, single regions add nothing; a null rectangle sets that
    // mark and drops the list.
    if (m_dirtyAll) return;
    if (!rect) {
        m_dirtyAll = true;
        m_dirty.clear();
        return;
    }
    // Past a handful of regions one upload of the box around them is cheaper than many small ones;
    // many small writes near each other (a glyph packing) then send only the part they reached.
    if (m_dirty.size() >= 16) {
        // The new rectangle and the 16 listed ones become one box, so the list never exceeds 16
        // entries and starts to grow again from 1.
        RECT box = *rect;
        for (const RECT& r : m_dirty) {
            box.left = std::min(box.left, r.left);
            box.top = std::min(box.top, r.top);
            box.right = std::max(box.right, r.right);
            box.bottom = std::max(box.bottom, r.bottom);
        }
        m_dirty.assign(1, box);
        return;
    }
    m_dirty.push_back(*rect);
}

}  // namespace Platform::Gfx
