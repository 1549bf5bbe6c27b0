/*
 * Packs the glyph planes of all registered fields into shared textures. RefreshCharTextureBuffer
 * drives the work: it empties the shelves and opens the staging copies, updates every field so
 * that strips can be placed through Allocate, then uploads each copy. Allocate asks TestFit for a
 * place and lets Put write the planes there with WriteCoverage. A field and its buffer point at
 * each other, and Register, Unregister and ReleaseTextures keep both sides in step.
 */
#include "Common/TextControl/TextFieldCharTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/GsHelpers.h"
#include "Common/TextControl/TextField.h"
#include "Lib/app/Log.h"
#include "Platform/gfx/GfxUpload.h"

// ---- One texture --------------------------------------------------------------------------------

CTextFieldCharTexture::~CTextFieldCharTexture() {
    Release();
}

HRESULT CTextFieldCharTexture::Create(CGraphics* graphics, UINT side) {
    Release();
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_pGraphics = graphics;
    // Format code 0 on both sides: the copy made at each packing resolves to the video texture's.
    const HRESULT hr = graphics->CreateTexture(&m_pVideo, side, 1, 0, false, u"TextFieldCharTexture");
    if (FAILED(hr)) {
        Release();
        return LogDxAndPass(SRC_LOC, hr);
    }
    m_Side = side;
    ResetShelf();
    return S_OK;
}

HRESULT CTextFieldCharTexture::BeginPacking() {
    // S_FALSE still counts as success, so WriteCoverage can call this before each plane without
    // remaking the copy.
    if (m_Staging.GetTexture()) return S_FALSE;
    if (!m_pVideo || !m_pGraphics) return LogAndPass(SRC_LOC, E_TEXT_NO_BUFFER);
    HRESULT hr = m_Staging.CreateSystemMemory(m_pGraphics, m_Side, 0);
    if (SUCCEEDED(hr)) hr = m_pVideo->SetSource(&m_Staging);
    if (FAILED(hr)) {
        m_Staging.Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : glyph copy of %u pixels not made", m_Side);
    }
    // The default format may have changed with a reset: the texel table is made again for this copy.
    m_TexelBytes = 0;
    return S_OK;
}

HRESULT CTextFieldCharTexture::EndPacking() {
    if (!m_pVideo) return LogAndPass(SRC_LOC, E_TEXT_NO_BUFFER);
    // What the packing wrote is marked by its locks; below the shelves nothing is drawn.
    const HRESULT hr = m_pVideo->Upload(false);
    if (hr != S_OK) return hr;
    // Only a copy that was sent goes: a skipped upload keeps it as the source of the next.
    m_SentSerial = Platform::GfxTextureSerial(m_pVideo->GetTexture());
    m_Staging.Release();
    return S_OK;
}

// A missing video texture, as during a temporary release, is not reported as remade, nor is one
// that was never sent. Only a present texture whose serial differs from the one EndPacking
// recorded counts.
bool CTextFieldCharTexture::IsRemade() const {
    return m_pVideo && m_pVideo->GetTexture() && m_SentSerial != 0 &&
           Platform::GfxTextureSerial(m_pVideo->GetTexture()) != m_SentSerial;
}

void CTextFieldCharTexture::Release() {
    // The graphics object made the texture and must take it back, so m_pGraphics is cleared only
    // after this call.
    if (m_pVideo && m_pGraphics) m_pGraphics->ReleaseTexture(m_pVideo);
    m_pVideo = nullptr;
    m_Staging.Release();
    m_pGraphics = nullptr;
    m_Side = 0;
    m_TexelBytes = 0;
    m_SentSerial = 0;
    ResetShelf();
}

// Only looks for a place; Put moves the cursor. With a side of 256, the shelf at x 200, y 0 and
// its bottom at 30, a strip 80 wide exceeds the 56 left and is offered (0, 30).
bool CTextFieldCharTexture::TestFit(INT width, INT height, POINT* place) const {
    const INT side = static_cast<INT>(m_Side);
    POINT at{m_ShelfX, m_ShelfY};
    if (side - m_ShelfX < width) {
        if (side < width) return false;
        at = POINT{0, m_ShelfBottom};
    }
    // A strip too tall for the current shelf gets no second try, because a new shelf starts no
    // higher and would leave no more room.
    if (side - at.y < height) return false;
    *place = at;
    return true;
}

HRESULT CTextFieldCharTexture::Put(const STextCharLayers& layers, POINT place) {
    // Taking over the place first is what begins a new shelf when TestFit chose one. The cursor
    // then advances plane by plane, so a failed write leaves it after the planes already written.
    m_ShelfX = place.x;
    m_ShelfY = place.y;
    for (UINT i = 0; i < layers.planeCount && i < 3; ++i) {
        const HRESULT hr = WriteCoverage(m_ShelfX, m_ShelfY, *layers.planes[i]);
        if (FAILED(hr)) return hr;
        m_ShelfX += static_cast<INT>(layers.planes[i]->GetWidth());
    }
    // The tallest strip sets where the next shelf starts: after one of height 30, another of
    // height 20 beside it leaves the bottom at 30.
    m_ShelfBottom = std::max(m_ShelfBottom, place.y + layers.height);
    return S_OK;
}

HRESULT CTextFieldCharTexture::WriteCoverage(INT x, INT y, const CAlphaSurface& plane) {
    const INT width = static_cast<INT>(plane.GetWidth()), height = static_cast<INT>(plane.GetHeight());
    if (width == 0 || height == 0) return S_OK;
    HRESULT hr = BeginPacking();
    if (FAILED(hr)) return hr;
    IDirect3DSurface9* surface = nullptr;
    // This takes a reference on the surface, so every way out from here on has to release it.
    hr = m_Staging.GetSurfaceLevel(0, &surface);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The texel of each coverage, made once: the format stays while the texture lives.
    if (m_TexelBytes == 0) {
        D3DSURFACE_DESC desc{};
        surface->GetDesc(&desc);
        SPixelFormat format{};
        // Table entries are DWORDs, so a texel wider than 4 bytes could not be held.
        if (!GetFormatMasks(desc.Format, &format) || format.bytes == 0 || format.bytes > 4) {
            surface->Release();
            return LogAndPass(SRC_LOC, E_FAIL);
        }
        // White in every colour channel; the coverage goes into the alpha channel.
        struct SChannel {
            DWORD mask;
            BYTE right = 0, left = 0;
            // Drops the low bits a narrow channel cannot hold, then moves the rest into position:
            // with right 4, left 12 and mask 0xF000, 0x80 becomes 8 and then 0x8000.
            DWORD Place(UINT value) const { return (static_cast<DWORD>(value >> right) << left) & mask; }
        };
        SChannel channels[4] = {{format.redMask}, {format.greenMask}, {format.blueMask}, {format.alphaMask}};
        for (SChannel& c : channels)
            MaskToShifts(c.mask, format.bytes, &c.right, &c.left, nullptr);
        const DWORD white = channels[0].Place(0xFF) | channels[1].Place(0xFF) | channels[2].Place(0xFF);
        for (UINT a = 0; a < 256; ++a)
            m_Texels[a] = white | channels[3].Place(a);
        m_TexelBytes = format.bytes;
    }
    const DWORD* texels = m_Texels;
    const UINT bytes = m_TexelBytes;
    // Only the plane's own rectangle is locked. The returned pointer addresses its top left
    // corner, so the loops below count from 0 and not from x and y.
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    hr = surface->LockRect(&locked, &rect, 0);
    if (FAILED(hr)) {
        surface->Release();
        return LogDxAndPass(SRC_LOC, hr);
    }
    for (INT row = 0; row < height; ++row) {
        // Source and target each step by their own pitch, since a row in memory may be longer than
        // the plane is wide.
        const BYTE* source = plane.GetTopRow() + static_cast<std::ptrdiff_t>(row) * plane.GetPitch();
        BYTE* target = static_cast<BYTE*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        if (bytes == 4) {
            for (INT col = 0; col < width; ++col) {
                const DWORD texel = texels[source[col]];
                std::memcpy(target + static_cast<size_t>(col) * 4, &texel, 4);
            }
        } else {
            // For smaller formats only the first bytes of the table entry are copied, which are
            // its low bytes on a little-endian machine and so hold the whole texel.
            for (INT col = 0; col < width; ++col)
                std::memcpy(target + static_cast<size_t>(col) * bytes, &texels[source[col]], bytes);
        }
    }
    surface->UnlockRect();
    surface->Release();
    return S_OK;
}

// ---- Buffer -------------------------------------------------------------------------------------

CTextFieldCharTextureBuffer::~CTextFieldCharTextureBuffer() {
    ReleaseTextures();
}

HRESULT CTextFieldCharTextureBuffer::Create(CGraphics* graphics, UINT count, const UINT* sizes) {
    // Arguments are checked before anything is released, so a call refused here leaves the
    // existing textures and fields alone. The sizes array must hold count entries.
    if (!graphics || count == 0 || !sizes) return LogAndPass(SRC_LOC, E_INVALIDARG);
    ReleaseTextures();
    m_pTextures.reset(new (std::nothrow) CTextFieldCharTexture[count]);
    if (!m_pTextures) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    m_Count = count;
    for (UINT i = 0; i < count; ++i) {
        const HRESULT hr = m_pTextures[i].Create(graphics, sizes[i]);
        if (FAILED(hr)) {
            ReleaseTextures();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    m_Dirty = true;
    m_Busy = false;
    m_Created = true;
    return S_OK;
}

void CTextFieldCharTextureBuffer::ReleaseTextures() {
    // Each field's pointer back is cleared before the list goes, so no field still refers to this
    // buffer and each may register again, here or elsewhere.
    for (CTextField* field : m_Fields)
        field->m_pTextureBuffer = nullptr;
    m_Fields.clear();
    m_Dirty = true;
    m_pTextures.reset();
    m_Count = 0;
    m_Current = 0;
    m_Created = false;
}

HRESULT CTextFieldCharTextureBuffer::Register(CTextField* field) {
    if (!field) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (field->m_pTextureBuffer == this) return S_FALSE;
    // A field belongs to one buffer at a time and must be unregistered from the old one before it
    // can join another.
    if (field->m_pTextureBuffer) return LogAndPass(SRC_LOC, E_FAIL);
    m_Fields.push_back(field);
    field->m_pTextureBuffer = this;
    m_Dirty = true;
    return S_OK;
}

HRESULT CTextFieldCharTextureBuffer::Unregister(CTextField* field) {
    if (!field || !field->m_pTextureBuffer) return S_OK;
    if (field->m_pTextureBuffer != this) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_Fields.erase(std::remove(m_Fields.begin(), m_Fields.end(), field), m_Fields.end());
    field->m_pTextureBuffer = nullptr;
    m_Dirty = true;
    return S_OK;
}

CVTexture* CTextFieldCharTextureBuffer::GetTexture(UINT index) const {
    if (index >= m_Count) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return m_pTextures[index].GetVideoTexture();
}

HRESULT CTextFieldCharTextureBuffer::RequestTempRelease() {
    return InrForEachVideoTexture(&CVTexture::RequestTempRelease);
}

HRESULT CTextFieldCharTextureBuffer::RestoreTempRelease() {
    return InrForEachVideoTexture(&CVTexture::RestoreTempRelease);
}

// Stops at the first failure, so textures before the failing one have already had the operation
// applied.
HRESULT CTextFieldCharTextureBuffer::InrForEachVideoTexture(HRESULT (CVTexture::*operation)()) {
    if (m_Count == 0) return E_TEXT_NO_BUFFER;
    for (UINT i = 0; i < m_Count; ++i) {
        const HRESULT hr = (m_pTextures[i].GetVideoTexture()->*operation)();
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT CTextFieldCharTextureBuffer::Allocate(const STextCharLayers& layers, UINT* index, POINT* place) {
    for (UINT i = m_Current; i < m_Count; ++i) {
        POINT at{};
        if (!m_pTextures[i].TestFit(layers.totalWidth, layers.height, &at)) continue;
        const HRESULT hr = m_pTextures[i].Put(layers, at);
        if (FAILED(hr)) return hr;
        // The current texture and the outputs change only once the strip is written; when Put
        // fails they keep their old values.
        m_Current = i;
        *index = i;
        *place = at;
        return S_OK;
    }
    // m_Current is unchanged here, so a smaller strip asked for afterwards may still find room.
    return E_TEXT_BUFFER_FULL;
}

HRESULT RefreshCharTextureBuffer(CTextFieldCharTextureBuffer* buffer) {
    if (!buffer) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A refresh requested from within a field's update ends here; otherwise it would empty the
    // shelves in the middle of the packing.
    if (buffer->m_Busy) return S_OK;
    // A video texture made anew holds no glyphs: everything is packed again.
    for (UINT i = 0; i < buffer->m_Count && !buffer->m_Dirty; ++i)
        buffer->m_Dirty = buffer->m_pTextures[i].IsRemade();
    if (!buffer->m_Dirty) return S_FALSE;
    HRESULT hr = S_OK;
    // Every texture gets its copy opened, even one that no strip reaches this time, because
    // EndPacking later runs on all of them.
    for (UINT i = 0; i < buffer->m_Count && SUCCEEDED(hr); ++i) {
        buffer->m_pTextures[i].ResetShelf();
        hr = buffer->m_pTextures[i].BeginPacking();
    }
    // Packing has to restart at the first texture; from the last one used, the room in the earlier
    // ones would be lost and the buffer would report full too soon.
    buffer->m_Current = 0;
    buffer->m_Busy = true;
    // By index, so that a field leaving the list during its update leaves no dangling iterator.
    for (size_t i = 0; i < buffer->m_Fields.size() && SUCCEEDED(hr); ++i)
        hr = buffer->m_Fields[i]->Update(true);
    for (UINT i = 0; i < buffer->m_Count && SUCCEEDED(hr); ++i)
        hr = buffer->m_pTextures[i].EndPacking();
    // Cleared before the failure return; left set, it would make each later refresh answer S_OK at
    // once without packing.
    buffer->m_Busy = false;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Cleared last, so marks set by the field updates themselves do not cause another packing at
    // the next call.
    buffer->m_Dirty = false;
    return S_OK;
}
