// The battle's quad renderer: textured or plain rectangles put on the screen by its drawing tasks,
// scaled (a negative scale mirrors in place) and turned by whole degrees, each with four vertex
// colours; lists of such quads; and the scene bracket of the battle's drawing tasks. Source
// rectangles are texels of square textures. Stage 0's texture is set only when it changes.
// Main thread, inside a scene.
#pragma once

#include "Lib/app/Log.h"
#include "Platform/gfx/D3D9.h"

class CTexture;

// A pre-transformed quad corner: XYZRHW | DIFFUSE | TEX1, 28 bytes.
struct SBattleQuadVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SBattleQuadVertex) == 28);
constexpr DWORD BATTLE_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class CBattleQuadDraw {
public:
    // Takes the device, forgets the current texture and sets the renderer's states (Gouraud, no
    // culling or fog, depth test and write with less-or-equal, stage 0 modulating texture and
    // diffuse), then the blend states.
    HRESULT Init(IDirect3DDevice9* device);
    // Source alpha over inverse source alpha, alpha test greater-or-equal 1; nothing without a
    // device.
    HRESULT SetBlendStates();
    // Source alpha added over the destination, alpha test greater-or-equal 16: glows and flashes.
    HRESULT SetAddBlendStates();
    // The source rectangle scaled to the screen with its top-left corner at (x, y) (or the pivot
    // there, when one was set), turned by the angle about that point when it is 1 degree or more.
    // A null source: the whole texture, (0, 0)-(1, 1) in texture coordinates. A null texture draws
    // the vertex colours alone.
    HRESULT DrawQuad(float x, float y, CTexture* texture, const RECT* source, float scaleX, float scaleY,
                     INT angle);
    // The same with (x, y) the centre: scale and rotation act about the source rectangle's centre.
    HRESULT DrawQuadCentered(float x, float y, CTexture* texture, const RECT* source, float scaleX, float scaleY,
                             INT angle);
    // As DrawQuad, with the corners' texture coordinates given instead of taken from the source
    // (u across, v down), so that a wrapping sampler can scroll a band.
    HRESULT DrawQuadUV(float x, float y, CTexture* texture, const RECT* source, float leftU, float topV,
                       float rightU, float bottomV, float scaleX, float scaleY, INT angle);
    // The source rectangle stretched over the destination rectangle.
    HRESULT DrawRect(const RECT& destination, CTexture* texture, const RECT* source);

    // The RGB of the four vertex colours, alpha kept; the alpha byte of all four; or all four.
    void SetColor(DWORD rgb);
    void SetAlpha(BYTE alpha);
    void SetColors(D3DCOLOR topLeft, D3DCOLOR topRight, D3DCOLOR bottomLeft, D3DCOLOR bottomRight);
    // Corner 0..3 (top-left, top-right, bottom-left, bottom-right); 0 for another.
    D3DCOLOR GetColor(DWORD corner) const { return corner < 4 ? m_Colors[corner] : 0; }
    // The point of the next quad that lands on its (x, y), relative to its top-left corner.
    void SetPivot(float x, float y) {
        m_PivotX = x;
        m_PivotY = y;
    }
    void SetDepth(float z) { m_Z = z; }
    // The next quad sets its texture, whatever was set before.
    void ForgetTexture() { m_pCurrent = nullptr; }

private:
    // uv: left, top, right, bottom texture coordinates in place of the source's.
    HRESULT InrDraw(float x, float y, float width, float height, CTexture* texture, const RECT* source, INT angle,
                    bool mirrorX, bool mirrorY, const float* uv = nullptr);

    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DBaseTexture9* m_pCurrent = nullptr;
    float m_Z = 0;
    D3DCOLOR m_Colors[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    float m_PivotX = 0;
    float m_PivotY = 0;
};

extern CBattleQuadDraw g_BattleQuadDraw;

// One quad of a list: its texture (null: plain), place, source rectangle, angle, scale, colour (RGB
// in the low 24 bits) and alpha (low byte).
struct SBattleQuadItem {
    CTexture* texture;
    INT x, y;
    RECT source;
    INT angle;
    float scaleX, scaleY;
    DWORD color;
    INT alpha;
};
// Each item with its colour and alpha on all four corners, by DrawQuad (its top-left at x, y) or
// DrawQuadCentered; the first failure stops the list and is logged. A null list draws nothing.
HRESULT DrawBattleQuadList(DWORD count, const SBattleQuadItem* items);
HRESULT DrawBattleQuadListCentered(DWORD count, const SBattleQuadItem* items);

// One rectangle of a list over one texture: place and size, source rectangle, colour and alpha.
struct SBattleRectItem {
    INT x, y, width, height;
    RECT source;
    DWORD color;
    BYTE alpha;
};
// Each item's rectangle at (ox + x, oy + y), or centred on that point, by DrawRect; the first
// failure stops the list and is logged. A null list draws nothing.
HRESULT DrawBattleRectList(CTexture* texture, DWORD count, const SBattleRectItem* items, INT ox, INT oy);
HRESULT DrawBattleRectListCentered(CTexture* texture, DWORD count, const SBattleRectItem* items, INT ox, INT oy);

// The device scene begins and the renderer starts afresh with the program's device; failures are
// logged and answered.
HRESULT BeginBattleScene();
HRESULT EndBattleScene();
// The drawing between the two (the scene ends whenever it began), the vertex colours white again
// afterwards; the first failure.
template <class F>
HRESULT DrawInBattleScene(F draw) {
    HRESULT hr = BeginBattleScene();
    if (FAILED(hr)) return hr;
    hr = draw();
    const HRESULT ended = EndBattleScene();
    g_BattleQuadDraw.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    return FAILED(hr) ? hr : ended;
}
