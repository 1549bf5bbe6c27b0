// Single quads drawn at once: a texture rectangle placed by an origin point with scale and
// rotation, a coloured rectangle, and a texture seen through a mask texture laid over the 800x600
// screen; and the half-size capture of the current render target.
//
// Blend indexes as sprites (GsBlendFunc.h): 0 Normal, 1 Add, 2 Sub, 3 Multi, 6 AlphaKey; an index
// above 6 is logged and answers E_INVALIDARG, the empty 4 and 5 are logged and answer E_NOTIMPL.
// Colours are COLORREFs, alphas above 255 count as 255, angles are radians. The origin point of
// the source rectangle lands on (x, y) and the quad scales and turns about it; a scale within
// 0.0001 of zero draws nothing and answers 1. Corners are shifted by -0.5 (and, where snapped,
// first taken to whole pixels) so texels map one to one.
//
// Main thread, inside a scene. Sampler (filter) states are not touched. Stage 0's texture is set to
// none after each draw; a given viewport stays set.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"

class CGraphics;
class CTexture;
class CVTexture;

// Pre-transformed coloured vertex: D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20 bytes.
struct SColorVertex {
    float x, y;
    float z;    // 0.5
    float rhw;  // 1
    D3DCOLOR diffuse;
};
static_assert(sizeof(SColorVertex) == 20);
constexpr DWORD COLOR_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Pre-transformed vertex with texture and mask coordinates: D3DFVF_XYZRHW | D3DFVF_DIFFUSE |
// D3DFVF_TEX2, 36 bytes.
struct SMaskVertex {
    float x, y;
    float z;    // 0
    float rhw;  // 1
    D3DCOLOR diffuse;
    float u, v;
    float mu, mv;
};
static_assert(sizeof(SMaskVertex) == 36);
constexpr DWORD MASK_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// TransformSpriteQuad for the other two layouts.
bool TransformColorQuad(SColorVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                        float angle);
bool TransformMaskQuad(SMaskVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                       float angle);

// One textured quad of the source rectangle (the whole texture of size textureSize when null).
// E_INVALIDARG (logged) without a device or a texture; a failed viewport's error (logged); else 0.
// The integer form snaps the corners to whole pixels, the float form does not.
HRESULT DeviceDrawTexture(IDirect3DDevice9* device, const RECT* viewport, INT x, INT y,
                          IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                          float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                          DWORD blend);
HRESULT DeviceDrawTextureF(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                           IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                           float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                           DWORD blend);
// The same with the texture object's Direct3D texture and size on the graphics object's device;
// E_INVALIDARG (logged) without either.
HRESULT DrawTexture(CGraphics* graphics, const RECT* viewport, INT x, INT y, CVTexture* texture,
                    const RECT* source, float originX, float originY, float scaleX, float scaleY, float angle,
                    COLORREF color, WORD alpha, DWORD blend);
HRESULT DrawTextureF(CGraphics* graphics, const RECT* viewport, float x, float y, CVTexture* texture,
                     const RECT* source, float originX, float originY, float scaleX, float scaleY,
                     float angle, COLORREF color, WORD alpha, DWORD blend);

// The mode functions behind the texture dispatch; snap takes the corners to whole pixels.
HRESULT DrawTextureNormal(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                          IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                          float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                          bool snap);
HRESULT DrawTextureAdd(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                       IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                       float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                       bool snap);
HRESULT DrawTextureSub(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                       IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                       float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                       bool snap);
HRESULT DrawTextureMulti(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                         IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                         float originY, float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                         bool snap);
// The alpha is also the alpha-test reference: only texels whose alpha reaches it are written, and
// they are written without blending.
HRESULT DrawTextureAlphaKey(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                            IDirect3DTexture9* texture, const RECT* source, UINT textureSize, float originX,
                            float originY, float scaleX, float scaleY, float angle, COLORREF color,
                            WORD alpha, bool snap);

// One coloured quad over the rectangle, turned and scaled about its top-left corner, the origin
// saying which point of the drawn rectangle lands there. No scale test (a zero scale draws a
// degenerate quad) and no viewport. E_INVALIDARG (logged) without a device or a rectangle; a
// failed draw's error (logged); else 0.
HRESULT DeviceDrawFillRect(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                           float scaleY, float angle, COLORREF color, WORD alpha, DWORD blend);
// The same on the graphics object's device; no rectangle means the whole back buffer. E_INVALIDARG
// (logged) without the graphics object; a negative result is logged and answered, anything else
// is 0.
HRESULT DrawFillRect(CGraphics* graphics, const RECT* rect, INT originX, INT originY, float scaleX,
                     float scaleY, float angle, COLORREF color, WORD alpha, DWORD blend);

HRESULT DrawFillRectNormal(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                           float scaleY, float angle, COLORREF color, WORD alpha);
HRESULT DrawFillRectAdd(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                        float scaleY, float angle, COLORREF color, WORD alpha);
HRESULT DrawFillRectSub(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                        float scaleY, float angle, COLORREF color, WORD alpha);
HRESULT DrawFillRectMulti(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY, float scaleX,
                          float scaleY, float angle, COLORREF color, WORD alpha);
HRESULT DrawFillRectAlphaKey(IDirect3DDevice9* device, const RECT* rect, INT originX, INT originY,
                             float scaleX, float scaleY, float angle, COLORREF color, WORD alpha);

// One textured quad in white at the alpha with the Normal blend, whose colour is taken from the
// mask: the mask rectangle (the whole mask when null) is stretched over the 800x600 screen and
// sampled at the quad's screen positions on stage 1. E_INVALIDARG (logged) without a device, a
// texture or a mask. Stage 1's operations stay set: the caller restores the default states after
// its masked pass.
HRESULT DeviceDrawTextureMasked(IDirect3DDevice9* device, const RECT* viewport, float x, float y,
                                IDirect3DTexture9* texture, const RECT* source, UINT textureSize,
                                float originX, float originY, float scaleX, float scaleY, float angle,
                                WORD alpha, IDirect3DTexture9* mask, const RECT* maskRect, UINT maskSize,
                                bool snap);
HRESULT DrawTextureMasked(CGraphics* graphics, const RECT* viewport, float x, float y, CVTexture* texture,
                          const RECT* source, float originX, float originY, float scaleX, float scaleY,
                          float angle, WORD alpha, CVTexture* mask, const RECT* maskRect, bool snap);
// Stage 1: colour = mask texel x diffuse; alpha stage off. E_INVALIDARG (logged) without a device.
HRESULT SetMaskStageStates(IDirect3DDevice9* device);

// Copies the current render target (W x H) into {0, 0, W / 2, H / 2} of the target texture's level
// 0 with linear filtering, on the texture's device; the target must be a render-target texture
// large enough. Writes the destination rectangle to out when given. A failing step's error is
// answered, nothing logged: E_INVALIDARG for a null target, E_PENDING for one never made.
HRESULT CaptureScreenHalf(CTexture* target, RECT* out);
