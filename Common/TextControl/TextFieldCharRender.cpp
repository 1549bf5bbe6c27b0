/*
 * Queues characters as tinted triangles in a fixed vertex array and draws them one texture batch
 * at a time. Prepare sizes the arrays, DrawChar opens a batch when the texture changes and adds
 * the layers through AddQuad, and Flush sends each batch to the device. Flush leaves the queue as
 * it was, so the same characters can be drawn again; Reset must come before the next set is
 * queued.
 */
#include "Common/TextControl/TextFieldCharRender.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Lib/app/Log.h"

HRESULT CTextFieldCharRender::Prepare(UINT characters, UINT batches) {
    // The character limit keeps vertex indices within the WORD fields of a batch: 2047 * 18 =
    // 36846, below 65535.
    if (characters == 0 || characters > TEXT_RENDER_MAX_CHARS || batches == 0)
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A batch is opened only for a character, so more batches than characters could not be used.
    batches = std::min(batches, characters);
    Free();
    const UINT vertices = characters * TEXT_RENDER_VERTICES_PER_CHAR;
    m_pVertices.reset(new (std::nothrow) SSpriteVertex[vertices]);
    m_pBatches.reset(new (std::nothrow) STextCharBatch[batches]);
    if (!m_pVertices || !m_pBatches) {
        Free();
        return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    }
    m_CharCapacity = characters;
    m_VertexCapacity = vertices;
    m_BatchCapacity = batches;
    return S_OK;
}

void CTextFieldCharRender::Reset() {
    m_CharCount = 0;
    m_VertexCount = 0;
    m_BatchCount = 0;
}

void CTextFieldCharRender::Free() {
    m_pVertices.reset();
    m_pBatches.reset();
    // With the capacities at 0, DrawChar fails at its capacity check before it touches the
    // released arrays.
    m_CharCapacity = m_VertexCapacity = m_BatchCapacity = 0;
    Reset();
}

HRESULT CTextFieldCharRender::DrawChar(float x, float y, float centreX, float centreY, float scaleX,
                                       float scaleY, float angle, const CTextCharaImage* character,
                                       const STextCharPlacement* placement, CVTexture* texture, INT textureX,
                                       INT textureY, UINT opacity) {
    if (!character || !placement || !texture) return E_INVALIDARG;
    if (m_CharCount >= m_CharCapacity) return LogAndPass(SRC_LOC, E_FAIL);
    // Only the latest batch is compared, which keeps the drawing order: textures A, B, A in turn
    // take three batches, not two.
    if (m_BatchCount == 0 || m_pBatches[m_BatchCount - 1].texture != texture) {
        if (m_BatchCount >= m_BatchCapacity) return LogAndPass(SRC_LOC, E_FAIL);
        const WORD start = static_cast<WORD>(m_VertexCount);
        // The batch keeps a bare pointer, so the texture must outlive it until the last Flush that
        // draws it. Start and end are equal until quads are added.
        m_pBatches[m_BatchCount++] = STextCharBatch{start, start, texture};
    }
    const STextCharStyle& style = character->Style();
    const float side = static_cast<float>(texture->GetSize());
    const STextCharLayers& layers = placement->layers;
    // Layers are queued from back to front, because later triangles blend over earlier ones:
    // shadow, then edge, then body.
    AddQuad(layers.shadow, x, y, centreX, centreY, scaleX, scaleY, angle, textureX, textureY, side,
            style.shadowColour, style.shadowAlpha, opacity);
    AddQuad(layers.edge, x, y, centreX, centreY, scaleX, scaleY, angle, textureX, textureY, side,
            style.edgeColour, style.edgeAlpha, opacity);
    AddQuad(layers.body, x, y, centreX, centreY, scaleX, scaleY, angle, textureX, textureY, side,
            style.colour, 255, opacity);
    m_pBatches[m_BatchCount - 1].end = static_cast<WORD>(m_VertexCount);
    ++m_CharCount;
    return S_OK;
}

void CTextFieldCharRender::AddQuad(const STextLayerRect& layer, float x, float y, float centreX,
                                   float centreY, float scaleX, float scaleY, float angle, INT textureX,
                                   INT textureY, float side, COLORREF colour, UINT alpha, UINT opacity) {
    if (layer.width <= 0) return;
    // With x = 10.3 and destX = 2 the sum 12.3 is floored to 12 and the left edge becomes 11.5.
    const float left = std::floor(x + static_cast<float>(layer.destX)) - 0.5f;
    const float top = std::floor(y + static_cast<float>(layer.destY)) - 0.5f;
    const float right = left + static_cast<float>(layer.width);
    const float bottom = top + static_cast<float>(layer.height);
    const float u0 = static_cast<float>(textureX + layer.srcX) / side;
    const float v0 = static_cast<float>(textureY + layer.srcY) / side;
    const float u1 = static_cast<float>(textureX + layer.srcX + layer.width) / side;
    const float v1 = static_cast<float>(textureY + layer.srcY + layer.height) / side;
    // Both factors are capped at 255 before multiplying, so the result fits the top byte: 128 and
    // 128 give 16384 / 255 = 64.
    const DWORD a = std::min(alpha, 255u) * std::min(opacity, 255u) / 255;
    // COLORREF holds red in its lowest byte while D3DCOLOR holds blue there, so the channels are
    // moved one by one.
    const D3DCOLOR diffuse = a << 24 | static_cast<DWORD>(GetRValue(colour)) << 16 |
                             static_cast<DWORD>(GetGValue(colour)) << 8 | GetBValue(colour);
    // No bounds check is needed here: DrawChar admits at most m_CharCapacity characters, and three
    // quads of six vertices fill exactly the 18 reserved for each.
    SSpriteVertex* v = &m_pVertices[m_VertexCount];
    v[0] = {left, top, 0.0f, 1.0f, diffuse, u0, v0};
    v[1] = {right, top, 0.0f, 1.0f, diffuse, u1, v0};
    v[2] = {left, bottom, 0.0f, 1.0f, diffuse, u0, v1};
    v[3] = v[1];
    v[4] = {right, bottom, 0.0f, 1.0f, diffuse, u1, v1};
    v[5] = v[2];
    // Unscaled, unturned quads (nearly all of them) stay exactly on the pixel grid.
    if (scaleX != 1.0f || scaleY != 1.0f || angle != 0.0f)
        TransformSpriteQuad(v, x + centreX - left, y + centreY - top, scaleX, scaleY, angle);
    m_VertexCount += 6;
}

HRESULT CTextFieldCharRender::Flush(CGraphics* graphics, const RECT* clip) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    IDirect3DDevice9* device = graphics->m_pDevice;
    if (!device) return LogAndPass(SRC_LOC, E_FAIL);
    device->SetVertexShader(nullptr);
    device->SetFVF(SPRITE_VERTEX_FVF);
    GsBlendFunc::NormalSetRenderStates(device, 255);
    GsBlendFunc::NormalSetStageStates(device, 0);
    SetCommon2DStates(device);
    if (const HRESULT hr = SetViewportRect(device, clip); FAILED(hr)) return hr;
    for (UINT i = 0; i < m_BatchCount; ++i) {
        const STextCharBatch& batch = m_pBatches[i];
        IDirect3DTexture9* texture = batch.texture->GetTexture();
        // A character whose layers are all empty can leave a batch without vertices; it is passed
        // over.
        if (batch.end <= batch.first || !texture) continue;
        device->SetTexture(0, texture);
        // Each three vertices make a triangle, so one character with all its layers, 18 vertices,
        // is 6 triangles.
        const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (batch.end - batch.first) / 3u,
                                                   &m_pVertices[batch.first], sizeof(SSpriteVertex));
        // Unbound even when the draw failed, since the device holds a reference to a texture for
        // as long as it is set.
        device->SetTexture(0, nullptr);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}
