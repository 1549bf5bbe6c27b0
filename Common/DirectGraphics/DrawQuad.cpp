/*
 * Draws textured, solid-colour and masked quads with Direct3D 9, two triangles apiece in
 * screen-space vertices, and copies the current render target at half size into a texture. For
 * textured and solid quads a blend number picks a function from a table, and that function
 * instantiates a shared template whose blend policy supplies the vertex colour and the render and
 * stage states. The template works out unscaled corners, has the vertices scaled and rotated on
 * the CPU, sets the device states and draws from stack memory. Masked quads bypass the tables and
 * use normal blending. The draws belong between BeginScene and EndScene, and the CGraphics
 * variants only add the device, the texture size or a default rectangle.
 */
#include "Common/DirectGraphics/DrawQuad.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Add.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Multi.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Sub.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/Log.h"

namespace {

// The mask mapping is worked out in these fixed units, not in the size of the back buffer.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

// Corners and texture coordinates of a textured quad, before the transform.
struct SQuadCorners {
    // Top-left and bottom-right corner in pixels, with the half-pixel shift already applied once
    // the struct is handed on.
    float x0, y0, x1, y1;
    // Held in texels while the corners are computed, then divided down to fractions of the
    // texture. Fills leave them 0, because their vertices get no texture coordinates.
    float uL, vT, uR, vB;
};

SQuadCorners InrTexturedCorners(float x, float y, const RECT* source, UINT textureSize, float originX,
                                float originY, bool snap) {
    // One edge length serves both axes, so the texture is taken as square. It is a divisor below
    // and must not be 0.
    const float size = static_cast<float>(textureSize);
    SQuadCorners c{};
    if (source) {
        c.uL = static_cast<float>(source->left);
        c.vT = static_cast<float>(source->top);
        c.uR = static_cast<float>(source->right);
        c.vB = static_cast<float>(source->bottom);
    } else {
        // Without a source rectangle the whole texture is used: left and top stay 0 from the
        // initialisation.
        c.uR = c.vB = size;
    }
    c.x0 = x - originX;
    c.y0 = y - originY;
    // Snapping happens before the far corner is derived, so the width stays that of the source.
    // Flooring both edges independently from fractional positions could make a quad gain or lose a
    // pixel as it moves.
    if (snap) {
        c.x0 = FloorFloat(c.x0);
        c.y0 = FloorFloat(c.y0);
    }
    // Still in texels here, so one texel covers one pixel before scaling. The division by the
    // texture size therefore has to come after this.
    c.x1 = c.x0 + (c.uR - c.uL);
    c.y1 = c.y0 + (c.vB - c.vT);
    if (snap) {
        c.x1 = FloorFloat(c.x1);
        c.y1 = FloorFloat(c.y1);
    }
    // Direct3D 9 puts pixel centres at whole coordinates and texel centres at halves. Moving the
    // quad by half a pixel lines them up; without it, linear filtering would blur an unscaled
    // picture.
    c.x0 -= 0.5f;
    c.y0 -= 0.5f;
    c.x1 -= 0.5f;
    c.y1 -= 0.5f;
    c.uL /= size;
    c.vT /= size;
    c.uR /= size;
    c.vB /= size;
    return c;
}

// Six vertices of a layout that starts with x, y, z, rhw, diffuse, in the corner order of sprites.
template <class V>
void InrWriteCorners(V* v, const SQuadCorners& c, float z, D3DCOLOR diffuse) {
    // Triangles are top-left, top-right, bottom-left and then top-right, bottom-right,
    // bottom-left. Both run clockwise on screen, so they face the same way for culling.
    const float xs[6] = {c.x0, c.x1, c.x0, c.x1, c.x1, c.x0};
    const float ys[6] = {c.y0, c.y0, c.y1, c.y0, c.y1, c.y1};
    for (int i = 0; i < 6; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = z;
        v[i].rhw = 1.0f;
        v[i].diffuse = diffuse;
    }
}

// The index order must match that of InrWriteCorners, or the picture would be sheared or mirrored
// across the two triangles.
template <class V>
void InrWriteTexCoords(V* v, const SQuadCorners& c) {
    const float us[6] = {c.uL, c.uR, c.uL, c.uR, c.uR, c.uL};
    const float vs[6] = {c.vT, c.vT, c.vB, c.vT, c.vB, c.vB};
    for (int i = 0; i < 6; ++i) {
        v[i].u = us[i];
        v[i].v = vs[i];
    }
}

// Shared body of the textured draws; Mode selects how the colour is packed and which states are
// set. The answer is E_INVALIDARG for a null device or texture, S_FALSE when there is nothing to
// draw, and the viewport error if that step fails.
template <class Mode>
HRESULT InrDrawTexture(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                       IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                       float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                       bool snap) {
    using Ops = GsBlendFunc::SBlendFuncOps<Mode>;
    if (!device || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // A quad with no extent on one axis is skipped before any device state changes. S_FALSE counts
    // as success, so callers testing with FAILED do not log it.
    if (!IsNonZeroScale(scaleX) || !IsNonZeroScale(scaleY)) return S_FALSE;
    // alpha is a WORD and can reach 65535. Limiting it keeps the value within one colour byte, so
    // 300 becomes 255.
    const DWORD clamped = std::min<DWORD>(alpha, 255);
    DWORD diffuse = 0;
    // COLORREF keeps red in the low byte while a Direct3D colour keeps blue there, so the channels
    // are taken apart rather than the value being passed through.
    Ops::MakeColor(&diffuse, GetRValue(color), GetGValue(color), GetBValue(color), clamped);

    const SQuadCorners corners = InrTexturedCorners(x, y, source, textureSize, originX, originY, snap);
    SSpriteVertex v[6];
    InrWriteCorners(v, corners, 0.0f, diffuse);
    InrWriteTexCoords(v, corners);
    // The origin goes in again because the corners were placed relative to it. Only positions are
    // adjusted after this point; the texture coordinates are already final.
    TransformSpriteQuad(v, originX, originY, scaleX, scaleY, angle);

    // No vertex shader: the vertices carry rhw and are already in screen space, so the FVF alone
    // describes them.
    device->SetVertexShader(nullptr);
    device->SetFVF(SPRITE_VERTEX_FVF);
    device->SetTexture(0, texture);
    Ops::SetRenderStates(device, clamped);
    Ops::SetStageStates(device, 0);
    SetCommon2DStates(device);
    // Set last before drawing, so a viewport that can't be set stops the quad from being drawn at
    // all.
    const HRESULT hr = SetViewportRect(device, viewport);
    if (FAILED(hr)) return hr;
    // The vertices are read during the call, which is why an array on the stack is enough.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SSpriteVertex));
    // The device holds a reference to a bound texture. Unbinding drops it, so the texture can be
    // released or used as a render target afterwards.
    device->SetTexture(0, nullptr);
    return S_OK;
}

// Shared body of the solid fills. Unlike the textured draws it needs a rectangle, does not test
// for a zero scale and leaves the viewport as it finds it.
template <class Mode>
HRESULT InrDrawFillRect(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                        float scaleY, float angle, COLORREF color, WORD alpha) {
    using Ops = GsBlendFunc::SBlendFuncOps<Mode>;
    if (!device || !rect) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const DWORD clamped = std::min<DWORD>(alpha, 255);
    DWORD diffuse = 0;
    Ops::MakeColor(&diffuse, GetRValue(color), GetGValue(color), GetBValue(color), clamped);

    const float ox = static_cast<float>(originX);
    const float oy = static_cast<float>(originY);
    SQuadCorners c{};
    // Rectangle and origin are integers, so the flooring leaves these values as they are. Example:
    // left 10, right 110 and originX 10 give 0 and 100.
    c.x0 = FloorFloat(static_cast<float>(rect->left) - ox);
    c.y0 = FloorFloat(static_cast<float>(rect->top) - oy);
    c.x1 = FloorFloat(c.x0 + static_cast<float>(rect->right - rect->left));
    c.y1 = FloorFloat(c.y0 + static_cast<float>(rect->bottom - rect->top));
    // With pixel centres at whole coordinates, edges at -0.5 and 99.5 cover exactly the centres 0
    // to 99, which is 100 pixels. Edges on whole numbers would run through pixel centres and leave
    // coverage to the rasteriser's tie rule.
    c.x0 -= 0.5f;
    c.y0 -= 0.5f;
    c.x1 -= 0.5f;
    c.y1 -= 0.5f;
    SColorVertex v[6];
    InrWriteCorners(v, c, 0.5f, diffuse);
    TransformColorQuad(v, ox, oy, scaleX, scaleY, angle);

    device->SetVertexShader(nullptr);
    device->SetFVF(COLOR_VERTEX_FVF);
    // Removes whatever an earlier draw may have left bound, since the stage operations set below
    // also read a texture.
    device->SetTexture(0, nullptr);
    // The textured stage operations with no texture bound: the texture reads as white.
    Ops::SetRenderStatesNoTex(device, clamped);
    Ops::SetStageStates(device, 0);
    SetCommon2DStates(device);
    const HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SColorVertex));
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

using TextureModeFn = HRESULT (*)(IDirect3DDevice9*, const RECT*, float, float, IDirect3DTexture9*,
                                  const RECT*, UINT, float, float, float, float, float, COLORREF, WORD, bool);
using FillModeFn = HRESULT (*)(IDirect3DDevice9*, const RECT*, INT, INT, float, float, float, COLORREF, WORD);

// Indexed by blend number, so the order must follow the blend constants. Slots 4 and 5 are empty,
// and the dispatcher turns an empty slot into E_NOTIMPL; slot 6 is the alpha key.
constexpr TextureModeFn kTextureModes[GS_BLEND_COUNT] = {
    DrawTextureNormal, DrawTextureAdd, DrawTextureSub,      DrawTextureMulti,
    nullptr,           nullptr,        DrawTextureAlphaKey,
};
// Must stay parallel to kTextureModes: the same number selects the same blending for a fill, and
// the same slots are empty.
constexpr FillModeFn kFillModes[GS_BLEND_COUNT] = {
    DrawFillRectNormal,   DrawFillRectAdd, DrawFillRectSub, DrawFillRectMulti, nullptr, nullptr,
    DrawFillRectAlphaKey,
};

// Common path of the integer and float entry points. The blend number is checked before the table
// is read, and ahead of the device and texture, so a bad number answers E_INVALIDARG and an empty
// slot E_NOTIMPL whatever the other arguments are.
HRESULT InrDispatchTexture(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                           IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                           float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                           DWORD blend, bool snap) {
    if (blend >= GS_BLEND_COUNT) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const TextureModeFn mode = kTextureModes[blend];
    if (!mode) return LogAndPass(SRC_LOC, E_NOTIMPL);
    const HRESULT hr = mode(device, viewport, x, y, texture, source, textureSize, originX, originY, scaleX,
                            scaleY, angle, color, alpha, snap);
    // A failure is logged by each layer it passes through, so one error can show up several times
    // with different source locations. S_FALSE for a zero scale passes on unlogged.
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

}  // namespace

// ---- Transforms -------------------------------------------------------------------------------

bool TransformColorQuad(SColorVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                        float angle) {
    // The vertex size is handed over as the stride, which lets one routine step through layouts
    // that share their leading position fields.
    return TransformQuad(vertices, sizeof(SColorVertex), offsetX, offsetY, scaleX, scaleY, angle);
}

bool TransformMaskQuad(SMaskVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                       float angle) {
    return TransformQuad(vertices, sizeof(SMaskVertex), offsetX, offsetY, scaleX, scaleY, angle);
}

// ---- Textured quads ---------------------------------------------------------------------------

HRESULT DrawTextureNormal(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                          IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                          float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                          bool snap) {
    // The blend mode is fixed at compile time here, giving each mode a plain function whose
    // signature fits TextureModeFn. A parameter added to one of these has to be added to all of
    // them and to that alias.
    return InrDrawTexture<GsBlendFunc::Normal>(device, viewport, x, y, texture, source, textureSize, originX,
                                               originY, scaleX, scaleY, angle, color, alpha, snap);
}

HRESULT DrawTextureAdd(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                       IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                       float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                       bool snap) {
    return InrDrawTexture<GsBlendFunc::Add>(device, viewport, x, y, texture, source, textureSize, originX,
                                            originY, scaleX, scaleY, angle, color, alpha, snap);
}

HRESULT DrawTextureSub(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                       IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                       float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                       bool snap) {
    return InrDrawTexture<GsBlendFunc::Sub>(device, viewport, x, y, texture, source, textureSize, originX,
                                            originY, scaleX, scaleY, angle, color, alpha, snap);
}

HRESULT DrawTextureMulti(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                         IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                         float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                         bool snap) {
    return InrDrawTexture<GsBlendFunc::Multi>(device, viewport, x, y, texture, source, textureSize, originX,
                                              originY, scaleX, scaleY, angle, color, alpha, snap);
}

// Reached through slot 6 of the table, or directly like the other modes.
HRESULT DrawTextureAlphaKey(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                            IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                            float originY, float scaleX, float scaleY, float angle, COLORREF color,
                            WORD alpha, bool snap) {
    return InrDrawTexture<GsBlendFunc::AlphaKey>(device, viewport, x, y, texture, source, textureSize,
                                                 originX, originY, scaleX, scaleY, angle, color, alpha, snap);
}

// Integer positions ask for snapping, which still matters because the origin may be fractional: x
// 100 with originX 16.5 gives 83.5, floored to 83.
HRESULT DeviceDrawTexture(IDirect3DDevice9* device, const RECT* viewport, INT x, INT y,
                          IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                          float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                          DWORD blend) {
    return InrDispatchTexture(device, viewport, static_cast<float>(x), static_cast<float>(y), texture, source,
                              textureSize, originX, originY, scaleX, scaleY, angle, color, alpha, blend,
                              true);
}

// Positions keep their fraction, so slow movement is smooth, at the price of texels no longer
// lining up exactly with pixels.
HRESULT DeviceDrawTextureF(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                           IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                           float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                           DWORD blend) {
    return InrDispatchTexture(device, viewport, x, y, texture, source, textureSize, originX, originY, scaleX,
                              scaleY, angle, color, alpha, blend, false);
}

// Unpacks the engine objects. A null device or a texture without its Direct3D texture is not
// caught here but refused further down with E_INVALIDARG, provided the blend number is a usable
// one.
HRESULT DrawTexture(CGraphics* graphics, const RECT* viewport, INT x, INT y, CVTexture* texture,
                    const RECT* source, float originX, float originY, float scaleX, float scaleY, float angle,
                    COLORREF color, WORD alpha, DWORD blend) {
    if (!graphics || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr =
        DeviceDrawTexture(graphics->m_pDevice, viewport, x, y, texture->GetTexture(), source,
                          texture->GetSize(), originX, originY, scaleX, scaleY, angle, color, alpha, blend);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// Same as DrawTexture, but without snapping to whole pixels.
HRESULT DrawTextureF(CGraphics* graphics, const RECT* viewport, float x, float y, CVTexture* texture,
                     const RECT* source, float originX, float originY, float scaleX, float scaleY,
                     float angle, COLORREF color, WORD alpha, DWORD blend) {
    if (!graphics || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr =
        DeviceDrawTextureF(graphics->m_pDevice, viewport, x, y, texture->GetTexture(), source,
                           texture->GetSize(), originX, originY, scaleX, scaleY, angle, color, alpha, blend);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// ---- Coloured quads ---------------------------------------------------------------------------

HRESULT DrawFillRectNormal(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                           float scaleY, float angle, COLORREF color, WORD alpha) {
    // These fill functions fit FillModeFn just as the textured ones fit TextureModeFn; only the
    // blend policy differs between them.
    return InrDrawFillRect<GsBlendFunc::Normal>(device, rect, originX, originY, scaleX, scaleY, angle, color,
                                                alpha);
}
HRESULT DrawFillRectAdd(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                        float scaleY, float angle, COLORREF color, WORD alpha) {
    return InrDrawFillRect<GsBlendFunc::Add>(device, rect, originX, originY, scaleX, scaleY, angle, color,
                                             alpha);
}
HRESULT DrawFillRectSub(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                        float scaleY, float angle, COLORREF color, WORD alpha) {
    return InrDrawFillRect<GsBlendFunc::Sub>(device, rect, originX, originY, scaleX, scaleY, angle, color,
                                             alpha);
}
HRESULT DrawFillRectMulti(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                          float scaleY, float angle, COLORREF color, WORD alpha) {
    return InrDrawFillRect<GsBlendFunc::Multi>(device, rect, originX, originY, scaleX, scaleY, angle, color,
                                               alpha);
}
HRESULT DrawFillRectAlphaKey(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY,
                             float scaleX, float scaleY, float angle, COLORREF color, WORD alpha) {
    return InrDrawFillRect<GsBlendFunc::AlphaKey>(device, rect, originX, originY, scaleX, scaleY, angle,
                                                  color, alpha);
}

// Counterpart of InrDispatchTexture for fills: a number outside the table gives E_INVALIDARG, an
// empty slot E_NOTIMPL, both before the device or rectangle is looked at.
HRESULT DeviceDrawFillRect(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                           float scaleY, float angle, COLORREF color, WORD alpha, DWORD blend) {
    if (blend >= GS_BLEND_COUNT) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const FillModeFn mode = kFillModes[blend];
    if (!mode) return LogAndPass(SRC_LOC, E_NOTIMPL);
    const HRESULT hr = mode(device, rect, originX, originY, scaleX, scaleY, angle, color, alpha);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

// A null rectangle means the whole back buffer, whereas DeviceDrawFillRect answers E_INVALIDARG
// for one.
HRESULT DrawFillRect(CGraphics* graphics, const RECT* rect, INT originX, INT originY, float scaleX,
                     float scaleY, float angle, COLORREF color, WORD alpha, DWORD blend) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // For an 800 by 600 back buffer with origin 0 this becomes a quad from -0.5 to 799.5 and -0.5
    // to 599.5, covering each pixel once. It lives until the function returns, so passing its
    // address is fine.
    const RECT whole{0, 0, static_cast<LONG>(graphics->m_PresentParams.BackBufferWidth),
                     static_cast<LONG>(graphics->m_PresentParams.BackBufferHeight)};
    const HRESULT hr = DeviceDrawFillRect(graphics->m_pDevice, rect ? rect : &whole, originX, originY, scaleX,
                                          scaleY, angle, color, alpha, blend);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// ---- Masked quads -----------------------------------------------------------------------------

HRESULT SetMaskStageStates(IDirect3DDevice9* device) {
    // Touches stage 1 only. Stage 0 has to be set up separately, as DeviceDrawTextureMasked does
    // just before calling this.
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    return S_OK;
}

// Draws a textured quad whose second texture is laid over the screen rather than over the quad.
// There is no tint and no blend choice, just an alpha and normal blending. Argument checks and the
// zero-scale answer match InrDrawTexture, with the mask required too.
HRESULT DeviceDrawTextureMasked(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                                IDirect3DTexture9* texture, const RECT* source, UINT textureSize,
                                float originX, float originY, float scaleX, float scaleY, float angle,
                                WORD alpha, IDirect3DTexture9* mask, const RECT* maskRect, UINT maskSize,
                                bool snap) {
    if (!device || !texture || !mask) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!IsNonZeroScale(scaleX) || !IsNonZeroScale(scaleY)) return S_FALSE;
    const DWORD clamped = std::min<DWORD>(alpha, 255);
    // White with the alpha on top, so the vertex colour does not tint: alpha 128 gives 0x80FFFFFF.
    const D3DCOLOR diffuse = clamped << 24 | 0xFFFFFF;

    const SQuadCorners corners = InrTexturedCorners(x, y, source, textureSize, originX, originY, snap);
    SMaskVertex v[6];
    InrWriteCorners(v, corners, 0.0f, diffuse);
    InrWriteTexCoords(v, corners);
    // Must come before the mask coordinates, which are derived from the scaled and rotated
    // positions. That keeps the mask still on screen while the quad moves or turns over it.
    TransformMaskQuad(v, originX, originY, scaleX, scaleY, angle);

    // The mask rectangle stretched over the screen, sampled at the final screen positions.
    const LONG maskEdge = static_cast<LONG>(maskSize);
    // A null rectangle selects the whole mask. Like the picture, the mask is taken as square, and
    // maskSize must not be 0 because it divides below.
    const RECT m = maskRect ? *maskRect : RECT{0, 0, maskEdge, maskEdge};
    const float size = static_cast<float>(maskSize);
    // Mask texels per screen pixel, divided by the mask size to give texture units. A rectangle
    // 400 wide in a 512 mask gives 400 / (512 x 800), or 1/1024 per pixel.
    const float ku = static_cast<float>(m.right - m.left) / (size * kScreenWidth);
    const float kv = static_cast<float>(m.bottom - m.top) / (size * kScreenHeight);
    // The quarter texel offsets the half-pixel shift of the vertices. With a 400 by 300 rectangle
    // at left 0, a vertex at x -0.5 reads texel -0.5 x 400 / 800 + 0.25 = 0, and one at 799.5
    // reads texel 400.
    const float ou = (static_cast<float>(m.left) + 0.25f) / size;
    const float ov = (static_cast<float>(m.top) + 0.25f) / size;
    for (SMaskVertex& vertex : v) {
        vertex.mu = ku * vertex.x + ou;
        vertex.mv = kv * vertex.y + ov;
    }

    device->SetVertexShader(nullptr);
    device->SetFVF(MASK_VERTEX_FVF);
    device->SetTexture(0, texture);
    device->SetTexture(1, mask);
    GsBlendFunc::NormalSetRenderStates(device, clamped);
    GsBlendFunc::NormalSetStageStates(device, 0);
    SetMaskStageStates(device);
    SetCommon2DStates(device);
    const HRESULT hr = SetViewportRect(device, viewport);
    if (FAILED(hr)) return hr;
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SMaskVertex));
    // Both stages are unbound, so the device keeps no reference to the picture or the mask.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    return S_OK;
}

// Adds the device, both Direct3D textures and both sizes, and passes the result on unchanged,
// including S_FALSE for a zero scale.
HRESULT DrawTextureMasked(CGraphics* graphics, const RECT* viewport, float x, float y, CVTexture* texture,
                          const RECT* source, float originX, float originY, float scaleX, float scaleY,
                          float angle, WORD alpha, CVTexture* mask, const RECT* maskRect, bool snap) {
    if (!graphics || !texture || !mask) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return DeviceDrawTextureMasked(graphics->m_pDevice, viewport, x, y, texture->GetTexture(), source,
                                   texture->GetSize(), originX, originY, scaleX, scaleY, angle, alpha,
                                   mask->GetTexture(), maskRect, mask->GetSize(), snap);
}

// ---- Half-size capture ------------------------------------------------------------------------

HRESULT CaptureScreenHalf(CTexture* target, RECT* out) {
    // Shrinks whatever is render target 0 at the moment of the call into the top-left of the
    // texture's level 0. The texture has to be a render target at least half as wide and high as
    // the source, or StretchRect fails. E_PENDING says that the target has no Direct3D texture at
    // present.
    if (!target) return E_INVALIDARG;
    IDirect3DTexture9* texture = target->GetTexture();
    if (!texture) return E_PENDING;
    IDirect3DDevice9* device = nullptr;
    // GetDevice and GetRenderTarget each add a reference. From here on failures run through to the
    // releases at the end instead of returning early.
    HRESULT hr = texture->GetDevice(&device);
    if (FAILED(hr)) return hr;
    IDirect3DSurface9* renderTarget = nullptr;
    IDirect3DSurface9* level = nullptr;
    D3DSURFACE_DESC desc{};
    RECT to{};
    hr = device->GetRenderTarget(0, &renderTarget);
    if (SUCCEEDED(hr)) hr = renderTarget->GetDesc(&desc);
    if (SUCCEEDED(hr)) hr = target->GetSurfaceLevel(0, &level);
    if (SUCCEEDED(hr)) {
        const RECT from{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        // Integer halves: 800 by 600 becomes 400 by 300, and an odd size rounds down. Kept outside
        // the block so that it can be reported to the caller.
        to = RECT{0, 0, static_cast<LONG>(desc.Width / 2), static_cast<LONG>(desc.Height / 2)};
        // Linear filtering is needed for the reduction; point sampling would simply drop pixels.
        hr = device->StretchRect(renderTarget, &from, level, &to, D3DTEXF_LINEAR);
    }
    // The surface pointers start as null, so whichever were obtained before a failure are released
    // and the others skipped.
    if (level) level->Release();
    if (renderTarget) renderTarget->Release();
    device->Release();
    if (FAILED(hr)) return hr;
    // Written only on success, so after a failure the caller's rectangle still holds its old
    // value. It tells which part of the texture now holds the picture.
    if (out) *out = to;
    return S_OK;
}
