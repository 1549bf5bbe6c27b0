// Draws packed characters: each character adds up to three tinted quads (shadow, edge, body) of
// pre-transformed vertices, batched per glyph texture, and Flush draws every batch with the Normal
// blend mode. Capacities are fixed by Prepare, so drawing never allocates. Main thread only.
#pragma once

#include <memory>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TextControl/TextFieldCharTexture.h"

constexpr UINT TEXT_RENDER_MAX_CHARS = 2047;
constexpr UINT TEXT_RENDER_VERTICES_PER_CHAR = 18;

// Vertices first to end (exclusive) are drawn with the texture.
struct STextCharBatch {
    WORD first;
    WORD end;
    CVTexture* texture;
};

class CTextFieldCharRender {
public:
    CTextFieldCharRender() = default;
    virtual ~CTextFieldCharRender() = default;
    CTextFieldCharRender(const CTextFieldCharRender&) = delete;
    CTextFieldCharRender& operator=(const CTextFieldCharRender&) = delete;

    // Room for characters (1 to 2047) in up to batches texture batches (at least 1, at most one a
    // character). E_INVALIDARG otherwise; E_OUTOFMEMORY leaves it freed.
    HRESULT Prepare(UINT characters, UINT batches);
    // Empties it for the next draw.
    void Reset();
    void Free();
    // Queues the character's layers at (x, y), each corner whole pixels shifted by -0.5 so texels
    // map one to one, then scaled and turned (radians) about (x + centreX, y + centreY). The texture
    // is the one the placement points into, its strip at (textureX, textureY). Layer colours come
    // from the character's style; their alphas are scaled by the opacity. E_INVALIDARG for a null
    // character, placement or texture; E_FAIL (logged) past the character or batch capacity.
    HRESULT DrawChar(float x, float y, float centreX, float centreY, float scaleX, float scaleY, float angle,
                     const CTextCharaImage* character, const STextCharPlacement* placement,
                     CVTexture* texture, INT textureX, INT textureY, UINT opacity);
    // Draws every batch on the graphics object's device, inside clip when given. E_INVALIDARG
    // without a graphics object, E_FAIL without a device; a batch whose texture is released for the
    // moment is left out.
    HRESULT Flush(CGraphics* graphics, const RECT* clip);

    UINT GetCharCount() const { return m_CharCount; }
    UINT GetVertexCount() const { return m_VertexCount; }
    UINT GetBatchCount() const { return m_BatchCount; }
    const SSpriteVertex* GetVertices() const { return m_pVertices.get(); }
    const STextCharBatch* GetBatches() const { return m_pBatches.get(); }

private:
    void AddQuad(const STextLayerRect& layer, float x, float y, float centreX, float centreY, float scaleX,
                 float scaleY, float angle, INT textureX, INT textureY, float side, COLORREF colour,
                 UINT alpha, UINT opacity);

    UINT m_CharCapacity = 0;
    UINT m_CharCount = 0;
    std::unique_ptr<SSpriteVertex[]> m_pVertices;
    UINT m_VertexCapacity = 0;
    UINT m_VertexCount = 0;
    std::unique_ptr<STextCharBatch[]> m_pBatches;
    UINT m_BatchCapacity = 0;
    UINT m_BatchCount = 0;
};
