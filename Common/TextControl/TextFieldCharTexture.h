// Shared glyph textures. A screen owns one buffer of one or more square textures; its text fields
// register with it, and when any of them changed, every registered field packs all its character
// images again, side by side on shelves, into the textures' system-memory copies, which are then
// uploaded once. Packing never frees space: each refresh starts from empty textures. The copies
// live only from the packing to its upload: a video texture made anew (a reset, a temporary
// release) has the fields packed again at the next refresh.
//
// Texels are white with the coverage as alpha, in the graphics layer's default texture format.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Common/DirectGraphics/Texture.h"
#include "Common/TextControl/TextCharaImage.h"

class CGraphics;
class CTextField;

constexpr HRESULT E_TEXT_BUFFER_FULL = MakeHr(0x80070103);  // no texture has room for a strip
constexpr HRESULT E_TEXT_NO_BUFFER = MakeHr(0x80040203);    // no buffer, or a buffer without textures

// Where a character's planes lie: its layers, then the texture and the strip's corner in it.
struct STextCharPlacement {
    STextCharLayers layers;
    UINT textureIndex;
    INT x;
    INT y;
};

// One square glyph texture: the video texture drawn from and, while a packing runs, its
// system-memory copy bound as the upload source, with the shelf packer's cursor.
class CTextFieldCharTexture {
public:
    CTextFieldCharTexture() = default;
    virtual ~CTextFieldCharTexture();
    CTextFieldCharTexture(const CTextFieldCharTexture&) = delete;
    CTextFieldCharTexture& operator=(const CTextFieldCharTexture&) = delete;

    // The video texture side x side in the default texture format; a failure is logged and
    // answered, with what was made released again.
    HRESULT Create(CGraphics* graphics, UINT side);
    void Release();
    // Makes the system-memory copy, empty, and binds it (S_FALSE when it is there).
    HRESULT BeginPacking();
    // Uploads what the packing wrote; once sent, the copy is freed.
    HRESULT EndPacking();
    // Whether the video texture was made anew since the last packing was sent.
    bool IsRemade() const;
    void ResetShelf() { m_ShelfX = m_ShelfY = m_ShelfBottom = 0; }
    // Where a strip of width x height goes: the rest of the current shelf, else the start of a new
    // shelf below everything used. False when it fits neither.
    bool TestFit(INT width, INT height, POINT* place) const;
    // Writes the strip's planes side by side at place and moves the shelf on past it.
    HRESULT Put(const STextCharLayers& layers, POINT place);
    // Writes a plane at (x, y) of the system-memory copy, made first when there is none, as white
    // texels with the coverage as alpha. E_FAIL for a format without a known layout.
    HRESULT WriteCoverage(INT x, INT y, const CAlphaSurface& plane);

    UINT GetSide() const { return m_Side; }
    CVTexture* GetVideoTexture() const { return m_pVideo; }
    CSTexture& GetStagingTexture() { return m_Staging; }
    INT GetShelfX() const { return m_ShelfX; }
    INT GetShelfY() const { return m_ShelfY; }
    INT GetShelfBottom() const { return m_ShelfBottom; }

private:
    CGraphics* m_pGraphics = nullptr;
    CVTexture* m_pVideo = nullptr;
    CSTexture m_Staging;
    INT m_ShelfX = 0;
    INT m_ShelfY = 0;
    INT m_ShelfBottom = 0;
    UINT m_Side = 0;
    // The video texture the last packing was sent to (its serial); 0 before the first.
    ULONGLONG m_SentSerial = 0;
    // The texel for each coverage in the copy's format, and its size; 0 until first written.
    DWORD m_Texels[256] = {};
    UINT m_TexelBytes = 0;
};

class CTextFieldCharTextureBuffer {
public:
    CTextFieldCharTextureBuffer() = default;
    // As ReleaseTextures.
    virtual ~CTextFieldCharTextureBuffer();
    CTextFieldCharTextureBuffer(const CTextFieldCharTextureBuffer&) = delete;
    CTextFieldCharTextureBuffer& operator=(const CTextFieldCharTextureBuffer&) = delete;

    // Releases what it had (ReleaseTextures), then makes count textures of the sides. E_INVALIDARG
    // for a null graphics object or sizes, or a count of 0; the first failure is logged and answered
    // and leaves no textures.
    HRESULT Create(CGraphics* graphics, UINT count, const UINT* sizes);
    // Forgets every registered field (clearing its buffer) and frees the textures.
    void ReleaseTextures();
    // 0 registered (the buffer dirty), 1 already registered here, E_FAIL for a field of another
    // buffer, E_INVALIDARG for null.
    HRESULT Register(CTextField* field);
    // 0 for null, a field of no buffer, or one removed (the buffer dirty); E_INVALIDARG for a field
    // of another buffer.
    HRESULT Unregister(CTextField* field);
    void SetDirty() { m_Dirty = true; }
    // Null (logged) for an index at or past the count.
    CVTexture* GetTexture(UINT index) const;
    // The temporary release of every video texture, or its restoring, for a hidden screen.
    // E_TEXT_NO_BUFFER without textures; the first failure is logged and answered.
    HRESULT RequestTempRelease();
    HRESULT RestoreTempRelease();
    // Places a strip in the first texture from the current one on that has room and writes its
    // planes there; later textures become current, earlier ones are not visited again until the next
    // refresh. E_TEXT_BUFFER_FULL when none has room.
    HRESULT Allocate(const STextCharLayers& layers, UINT* index, POINT* place);

    UINT GetTextureCount() const { return m_Count; }
    CTextFieldCharTexture* GetCharTexture(UINT index) const {
        return index < m_Count ? &m_pTextures[index] : nullptr;
    }
    const std::vector<CTextField*>& GetFields() const { return m_Fields; }
    bool IsDirty() const { return m_Dirty; }
    bool IsCreated() const { return m_Created; }

private:
    friend HRESULT RefreshCharTextureBuffer(CTextFieldCharTextureBuffer* buffer);

    HRESULT InrForEachVideoTexture(HRESULT (CVTexture::*operation)());

    std::vector<CTextField*> m_Fields;
    std::unique_ptr<CTextFieldCharTexture[]> m_pTextures;
    UINT m_Count = 0;
    UINT m_Current = 0;
    bool m_Dirty = false;
    bool m_Busy = false;
    bool m_Created = false;
};

// Packs every registered field again and uploads the textures: 0 done, 0 at once while a refresh
// runs, 1 when nothing was dirty. A field's failure or an upload's is logged and answered and
// leaves the buffer dirty, so the next refresh tries again.
HRESULT RefreshCharTextureBuffer(CTextFieldCharTextureBuffer* buffer);
