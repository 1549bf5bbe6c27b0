/*
 * Turns battle quads and rectangles into four pre-transformed vertices and hands them to Direct3D
 * 9. BeginBattleScene opens the scene and resets the device states through Init; the draw calls
 * then work out size, mirroring and pivot, and InrDraw places, turns, textures and submits the
 * quad. The list functions set the colours per item on the shared g_BattleQuadDraw and go through
 * the same calls. Colours and depth stay until changed, whereas the pivot serves one quad only.
 */
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

#include <cmath>
#include <utility>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/ScenarioControl/SinDegree.h"

namespace {

// Two triangles sharing the diagonal from top-right (1) to bottom-left (2). Mirroring reverses
// their winding, so they rely on Init turning culling off.
constexpr WORD kQuadIndices[6] = {2, 1, 0, 3, 1, 2};
// Keeps the last texel column and row inside the sampled range.
constexpr float kUvEdge = 0.00005f;

// Keeps just the low byte of alpha and does not clamp: 255 stays opaque, 256 becomes 0 and -1
// becomes 255.
D3DCOLOR InrItemColor(DWORD rgb, INT alpha) {
    return (static_cast<DWORD>(alpha & 0xFF) << 24) | (rgb & 0xFFFFFF);
}

}  // namespace

// The device is stored before the null check, so after a null one the blend setters do nothing and
// drawing fails with E_FAIL. The first state that fails stops the remaining ones.
HRESULT CBattleQuadDraw::Init(IDirect3DDevice9* device) {
    m_pDevice = device;
    m_pCurrent = nullptr;
    if (!device) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle quads without a device");
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_CULLMODE, D3DCULL_NONE},
                        {D3DRS_FOGENABLE, FALSE},           {D3DRS_ZWRITEENABLE, TRUE},
                        {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}};
    const struct {
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } stageStates[] = {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                       {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                       {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}};
    HRESULT hr = S_OK;
    for (const auto& s : renderStates)
        if (SUCCEEDED(hr)) hr = device->SetRenderState(s.state, s.value);
    // Multiplying texture by diffuse, in colour and alpha alike, is what lets the vertex colours
    // tint and fade a quad.
    for (const auto& s : stageStates)
        if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, s.state, s.value);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return SetBlendStates();
}

HRESULT CBattleQuadDraw::SetBlendStates() {
    if (!m_pDevice) return S_OK;
    HRESULT hr = m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // With greater-or-equal, a reference of 1 rejects only pixels of alpha 0. As depth writing is
    // on, those pixels would otherwise hide later quads lying behind them.
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    return FAILED(hr) ? LogDxAndPass(SRC_LOC, hr) : S_OK;
}

// The destination is kept whole, so overlapping quads can only brighten: a source of 200 at alpha
// 128 adds about 100. These states hold until SetBlendStates or the next Init.
HRESULT CBattleQuadDraw::SetAddBlendStates() {
    if (!m_pDevice) return S_OK;
    HRESULT hr = m_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    if (SUCCEEDED(hr)) hr = m_pDevice->SetRenderState(D3DRS_ALPHAREF, 16);
    return FAILED(hr) ? LogDxAndPass(SRC_LOC, hr) : S_OK;
}

namespace {

// The source rectangle's size, or the whole texture's without one.
void InrSourceSize(const CTexture* texture, const RECT* source, float* w, float* h) {
    // Without both source and texture the size is 0, and the quad collapses to nothing.
    const float side = static_cast<float>(texture ? texture->GetSize() : 0);
    *w = source ? static_cast<float>(source->right - source->left) : side;
    *h = source ? static_cast<float>(source->bottom - source->top) : side;
}

}  // namespace

// The sign of a scale becomes a mirror flag and its magnitude the size: 32 texels at -2 give a 64
// pixel quad, flipped.
HRESULT CBattleQuadDraw::DrawQuad(float x, float y, CTexture* texture, const RECT* source, float scaleX,
                                  float scaleY, INT angle) {
    float w = 0, h = 0;
    InrSourceSize(texture, source, &w, &h);
    return InrDraw(x, y, std::fabs(scaleX) * w, std::fabs(scaleY) * h, texture, source, angle, scaleX < 0,
                   scaleY < 0);
}

// Here the source supplies only the size in pixels; the sampled area comes entirely from the four
// coordinates.
HRESULT CBattleQuadDraw::DrawQuadUV(float x, float y, CTexture* texture, const RECT* source, float leftU, float topV,
                                    float rightU, float bottomV, float scaleX, float scaleY, INT angle) {
    float w = 0, h = 0;
    InrSourceSize(texture, source, &w, &h);
    const float uv[4] = {leftU, topV, rightU, bottomV};
    return InrDraw(x, y, std::fabs(scaleX) * w, std::fabs(scaleY) * h, texture, source, angle, scaleX < 0,
                   scaleY < 0, uv);
}

HRESULT CBattleQuadDraw::DrawQuadCentered(float x, float y, CTexture* texture, const RECT* source, float scaleX,
                                          float scaleY, INT angle) {
    const LONG w = source ? source->right - source->left : static_cast<LONG>(texture ? texture->GetSize() : 0);
    const LONG h = source ? source->bottom - source->top : static_cast<LONG>(texture ? texture->GetSize() : 0);
    // Halves in whole texels, scales, then truncates, so the pivot is a whole number: a 33 texel
    // width at 1.5 gives 16 * 1.5 = 24, though the quad is 49.5 wide. Any pivot the caller had set
    // is replaced.
    SetPivot(std::trunc(static_cast<float>(w >> 1) * std::fabs(scaleX)),
             std::trunc(static_cast<float>(h >> 1) * std::fabs(scaleY)));
    return DrawQuad(x, y, texture, source, scaleX, scaleY, angle);
}

HRESULT CBattleQuadDraw::DrawRect(const RECT& destination, CTexture* texture, const RECT* source) {
    // Drops a pivot left pending by the caller, which would shift the rectangle off its
    // destination.
    SetPivot(0, 0);
    return InrDraw(static_cast<float>(destination.left), static_cast<float>(destination.top),
                   static_cast<float>(destination.right - destination.left),
                   static_cast<float>(destination.bottom - destination.top), texture, source, 0, false, false);
}

void CBattleQuadDraw::SetColor(DWORD rgb) {
    for (D3DCOLOR& c : m_Colors)
        c = (c & 0xFF000000) | (rgb & 0xFFFFFF);
}

void CBattleQuadDraw::SetAlpha(BYTE alpha) {
    for (D3DCOLOR& c : m_Colors)
        c = (c & 0xFFFFFF) | (static_cast<DWORD>(alpha) << 24);
}

void CBattleQuadDraw::SetColors(D3DCOLOR topLeft, D3DCOLOR topRight, D3DCOLOR bottomLeft, D3DCOLOR bottomRight) {
    m_Colors[0] = topLeft;
    m_Colors[1] = topRight;
    m_Colors[2] = bottomLeft;
    m_Colors[3] = bottomRight;
}

// The common end of all the draw calls. Corners are first laid out around the pivot as origin,
// then turned, and only then moved to (x, y), which makes the pivot the centre of rotation.
HRESULT CBattleQuadDraw::InrDraw(float x, float y, float width, float height, CTexture* texture,
                                 const RECT* source, INT angle, bool mirrorX, bool mirrorY, const float* uv) {
    // A 32 by 32 quad with pivot (16, 16) runs from -16 to 16 on both axes.
    float x0 = -m_PivotX, y0 = -m_PivotY;
    float x1 = x0 + width, y1 = y0 + height;
    // Swapping the edges moves the vertices while their texture coordinates and colours stay with
    // them, so the image and its colour gradient flip together and the covered area is unchanged.
    if (mirrorX) std::swap(x0, x1);
    if (mirrorY) std::swap(y0, y1);
    SBattleQuadVertex v[4] = {{x0, y0, m_Z, 1.0f, m_Colors[0], 0, 0},
                              {x1, y0, m_Z, 1.0f, m_Colors[1], 0, 0},
                              {x0, y1, m_Z, 1.0f, m_Colors[2], 0, 0},
                              {x1, y1, m_Z, 1.0f, m_Colors[3], 0, 0}};
    // Zero and negative angles are both drawn unturned; a turn to the left must be given as its
    // positive equivalent, such as 270 for -90.
    if (angle < 1) {
        for (SBattleQuadVertex& p : v) {
            p.x += x;
            p.y += y;
        }
    } else {
        // The cosine is taken as the sine 90 degrees further on. With y growing downwards,
        // positive angles turn clockwise: at 90 the point (1, 0) goes to (0, 1), below the pivot.
        const float s = static_cast<float>(SinDegree(angle)), c = static_cast<float>(SinDegree(angle + 90));
        for (SBattleQuadVertex& p : v) {
            // Both old coordinates are needed for the new y, after p.x has been overwritten.
            const float vx = p.x, vy = p.y;
            p.x = vx * c - vy * s + x;
            p.y = vx * s + vy * c + y;
        }
    }
    // The pivot is used up here, ahead of the device check, so that even a failed draw cannot
    // leave it to the next quad.
    SetPivot(0, 0);

    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const UINT size = texture ? texture->GetSize() : 0;
    // Direct3D 9 puts pixel centres on whole screen coordinates, so half a texel is added to
    // sample texel centres. For texels 0 to 32 of a 256 texture, u runs from 0.5 / 256 to 32.5 /
    // 256. One side serves both axes, and a size of 0 skips the division.
    if (source && size) {
        const float side = static_cast<float>(size);
        u0 = (static_cast<float>(source->left) + 0.5f) / side;
        v0 = (static_cast<float>(source->top) + 0.5f) / side;
        u1 = (static_cast<float>(source->right) + 0.5f) / side;
        v1 = (static_cast<float>(source->bottom) + 0.5f) / side;
    }
    u1 += kUvEdge;
    v1 += kUvEdge;
    // Given coordinates are taken as they are, without the half texel or the edge margin.
    if (uv) {
        u0 = uv[0];
        v0 = uv[1];
        u1 = uv[2];
        v1 = uv[3];
    }
    v[0].u = v[2].u = u0;
    v[1].u = v[3].u = u1;
    v[0].v = v[1].v = v0;
    v[2].v = v[3].v = v1;

    if (!m_pDevice) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle quad without a device");
    IDirect3DBaseTexture9* wanted = texture ? texture->GetTexture() : nullptr;
    HRESULT hr = S_OK;
    // A null m_pCurrent means the bound texture is unknown, not that none is bound, so a null
    // texture is set every time. Skipping it after Init could leave an older texture on an
    // untextured quad.
    if (!wanted || wanted != m_pCurrent) {
        hr = m_pDevice->SetTexture(0, wanted);
        // After a failure the binding counts as unknown, and the next quad sets its texture again.
        m_pCurrent = SUCCEEDED(hr) ? wanted : nullptr;
    }
    if (SUCCEEDED(hr)) hr = m_pDevice->SetFVF(BATTLE_QUAD_FVF);
    if (SUCCEEDED(hr))
        hr = m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices, D3DFMT_INDEX16, v,
                                               sizeof(SBattleQuadVertex));
    return FAILED(hr) ? LogDxAndPass(SRC_LOC, hr) : S_OK;
}

namespace {

HRESULT InrQuadList(DWORD count, const SBattleQuadItem* items, bool centered) {
    if (!items) return S_OK;
    for (DWORD i = 0; i < count; ++i) {
        const SBattleQuadItem& item = items[i];
        const D3DCOLOR color = InrItemColor(item.color, item.alpha);
        // Overwrites the renderer's colours, and the last item's remain after the list;
        // DrawInBattleScene turns them white again.
        g_BattleQuadDraw.SetColors(color, color, color, color);
        const float x = static_cast<float>(item.x), y = static_cast<float>(item.y);
        // The source's address is never null, so a list item cannot ask for the whole texture by
        // leaving it out; an all-zero rectangle gives an empty quad.
        const HRESULT hr =
            centered ? g_BattleQuadDraw.DrawQuadCentered(x, y, item.texture, &item.source, item.scaleX, item.scaleY,
                                                         item.angle)
                     : g_BattleQuadDraw.DrawQuad(x, y, item.texture, &item.source, item.scaleX, item.scaleY,
                                                 item.angle);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle quad %u of %u", i, count);
    }
    return S_OK;
}

HRESULT InrRectList(CTexture* texture, DWORD count, const SBattleRectItem* items, INT ox, INT oy, bool centered) {
    if (!items) return S_OK;
    for (DWORD i = 0; i < count; ++i) {
        const SBattleRectItem& item = items[i];
        const D3DCOLOR color = InrItemColor(item.color, item.alpha);
        g_BattleQuadDraw.SetColors(color, color, color, color);
        // Half sizes are whole pixels: with ox 100, x 20 and width 33, the centred rectangle runs
        // from 120 - 16 = 104 to 137.
        const LONG left = ox + item.x - (centered ? item.width / 2 : 0);
        const LONG top = oy + item.y - (centered ? item.height / 2 : 0);
        const RECT destination{left, top, left + item.width, top + item.height};
        const HRESULT hr = g_BattleQuadDraw.DrawRect(destination, texture, &item.source);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle rectangle %u of %u", i, count);
    }
    return S_OK;
}

}  // namespace

HRESULT DrawBattleQuadList(DWORD count, const SBattleQuadItem* items) {
    return InrQuadList(count, items, false);
}

HRESULT DrawBattleQuadListCentered(DWORD count, const SBattleQuadItem* items) {
    return InrQuadList(count, items, true);
}

HRESULT DrawBattleRectList(CTexture* texture, DWORD count, const SBattleRectItem* items, INT ox, INT oy) {
    return InrRectList(texture, count, items, ox, oy, false);
}

HRESULT DrawBattleRectListCentered(CTexture* texture, DWORD count, const SBattleRectItem* items, INT ox, INT oy) {
    return InrRectList(texture, count, items, ox, oy, true);
}

HRESULT BeginBattleScene() {
    HRESULT hr = g_Graphics.BeginScene();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // Repeating Init for every scene undoes additive blending and the remembered texture of the
    // one before. Depth is not reset and carries over.
    hr = g_BattleQuadDraw.Init(g_Graphics.m_pDevice);
    return FAILED(hr) ? LogAndPass(SRC_LOC, hr) : S_OK;
}

// DrawInBattleScene calls this after a failed drawing too, and then answers the drawing's error
// rather than this one.
HRESULT EndBattleScene() {
    const HRESULT hr = g_Graphics.EndScene();
    return FAILED(hr) ? LogDxAndPass(SRC_LOC, hr) : S_OK;
}
