// The sprite batcher: CGsSprite collects quads of one texture (or none) and one blend mode and
// draws them all with one DrawPrimitiveUP of pre-transformed vertices. Beside it: functions that
// queue several quads at once (numbers from a digit strip, three-part frames), the quad transform
// shared with the immediate draws, and three small colour functions.
//
// Quads are in screen pixels: corners are taken to whole pixels and shifted by -0.5, so texels map
// one to one. Colours are COLORREFs (red in the low byte); alphas above 255 count as 255. Each quad
// is six vertices of a triangle list: top-left, top-right, bottom-left, top-right, bottom-right,
// bottom-left.
//
// Main thread only, no locking. Queuing never allocates: the capacity is fixed by Create.
#pragma once

#include <memory>

#include "Platform/gfx/D3D9.h"

class CGraphics;
class CVTexture;

namespace GsBlendFunc {
class IBlendFuncBase;
}

constexpr UINT SPRITE_MAX_CAPACITY = 1000;
constexpr HRESULT E_SPRITE_NOT_READY = MakeHr(0x80040203);         // no buffer or no blend mode
constexpr HRESULT E_SPRITE_TEXTURE_RELEASED = MakeHr(0x80040202);  // texture temporarily released
constexpr HRESULT E_SPRITE_FULL = MakeHr(0x80070103);              // HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS)

// Flags of SpriteAddNumber.
constexpr DWORD SPRITE_NUMBER_ALIGN_MASK = 0x3;
constexpr DWORD SPRITE_NUMBER_ALIGN_RIGHT = 0x1;
constexpr DWORD SPRITE_NUMBER_ALIGN_CENTER = 0x2;
constexpr DWORD SPRITE_NUMBER_PLUS = 0x10;             // a plus sign before positive values...
constexpr DWORD SPRITE_NUMBER_NO_PLUS_ZERO = 0x20;     // ...but not before zero
constexpr DWORD SPRITE_NUMBER_SUFFIX = 0x100;          // the suffix part after the digits
constexpr DWORD SPRITE_NUMBER_SUFFIX_OUTSIDE = 0x200;  // with SUFFIX: not counted in the aligned width
// Parts of a number's table.
constexpr UINT SPRITE_PART_PLUS = 10;
constexpr UINT SPRITE_PART_MINUS = 11;
constexpr UINT SPRITE_PART_SUFFIX = 12;
constexpr UINT SPRITE_NUMBER_PARTS = 13;
constexpr UINT SPRITE_NUMBER_MAX_MINIMUM = 20;

// Pre-transformed vertex: D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28 bytes.
struct SSpriteVertex {
    float x, y;
    float z;    // 0
    float rhw;  // 1
    D3DCOLOR diffuse;
    float u, v;  // 0..1 with a texture; source pixels without one
};
static_assert(sizeof(SSpriteVertex) == 28);
constexpr DWORD SPRITE_VERTEX_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A piece of a texture strip: its placement offset, its source rectangle and the horizontal
// distance to the next piece.
struct SSpritePart {
    INT offsetX, offsetY;
    INT srcX, srcY;
    INT width, height;
    INT advance;
};

// {srcX, srcY, srcX + width, srcY + height}.
RECT SpritePartToRect(const SSpritePart& part);

class CGsSprite {
public:
    // Unusable until Create: no buffer, no blend functor, no texture, auto-clear on.
    CGsSprite();
    virtual ~CGsSprite();
    CGsSprite(const CGsSprite&) = delete;
    CGsSprite& operator=(const CGsSprite&) = delete;

    // Room for capacity quads (1 to 1000), empty, no texture, blend index 0, auto-clear on.
    // E_INVALIDARG (logged, nothing changed) for another capacity; E_OUTOFMEMORY (logged) leaves
    // the sprite released.
    HRESULT Create(UINT capacity);
    // Forgets the texture and frees the buffer; capacity and count 0.
    HRESULT Release();
    // Empties the batch; texture and blend mode stay.
    HRESULT Clear();
    UINT GetCapacity() const { return m_Capacity; }
    UINT GetCount() const { return m_Count; }
    // The texture is not owned; null clears it. Always 0.
    HRESULT SetTexture(CVTexture* texture);
    // E_INVALIDARG for an index above 6, E_NOTIMPL for the empty 4 and 5 (both logged; the mode
    // stays).
    HRESULT SetBlendMode(DWORD index);
    DWORD GetBlendMode() const { return m_BlendIndex; }
    // When on (the default), a draw empties the batch and forgets the texture.
    void SetAutoClear(bool autoClear) { m_AutoClear = autoClear; }
    CVTexture* GetTexture() const { return m_pTexture; }
    // The queued vertices, six per quad.
    const SSpriteVertex* GetVertices() const { return m_pBuffer.get(); }

    // Queues the source rectangle (the whole texture when null) stretched over x, y, width, height.
    // E_SPRITE_NOT_READY before Create (logged); E_INVALIDARG without texture and source (logged);
    // E_FAIL when full.
    HRESULT AddRect(INT x, INT y, INT width, INT height, const RECT* source, COLORREF color, WORD alpha);
    // Queues a source-sized quad whose origin point lies at (x, y), scaled and rotated (radians)
    // about that point; a negative scale mirrors it. Errors as AddRect, but E_SPRITE_FULL when
    // full; 1, nothing queued, for a scale within 0.0001 of zero.
    HRESULT AddTransformed(INT x, INT y, const RECT* source, float originX, float originY, float scaleX,
                           float scaleY, float angle, COLORREF color, WORD alpha);
    // AddTransformed unscaled and white; a failure is logged; success is 0.
    HRESULT Add(INT x, INT y, const RECT* source, WORD alpha);

    // Draws the batch on the graphics object's device: E_INVALIDARG (logged) without one; a
    // failure of InrDraw is logged and answered; anything else is 0.
    HRESULT Draw(CGraphics* graphics, const RECT* viewport);
    // The draw: E_INVALIDARG without a device, E_SPRITE_NOT_READY before Create (both logged);
    // E_SPRITE_TEXTURE_RELEASED (logged) while the texture is temporarily released, the batch kept;
    // 1 for an empty batch; a failed viewport's error with the batch kept; else 0. The viewport
    // (when given) stays set afterwards; stage 0's texture is set to none.
    HRESULT InrDraw(IDirect3DDevice9* device, const RECT* viewport);

private:
    HRESULT InrCheckAdd(const RECT* source);
    void InrWriteQuad(float x0, float y0, float x1, float y1, const RECT* source, COLORREF color, WORD alpha);

    std::unique_ptr<SSpriteVertex[]> m_pBuffer;
    UINT m_Capacity = 0;
    UINT m_Count = 0;
    DWORD m_BlendIndex = 0;
    GsBlendFunc::IBlendFuncBase* m_pFunctor = nullptr;
    CVTexture* m_pTexture = nullptr;
    UINT m_TextureSize = 0;
    bool m_AutoClear = true;
};

// Queues the glyphs of a number from a 13-part table (0-9 digits, 10 plus, 11 minus, 12 suffix),
// at least minimum parts (the suffix counts, the sign does not; capped at 20) zero-padded, aligned
// by the flags about x, each glyph turned and scaled about (x, y). E_INVALIDARG (logged) without a
// sprite or a table; the first failing add is logged and answered, the glyphs before it stay.
HRESULT SpriteAddNumberTransformed(CGsSprite* sprite, INT x, INT y, float originX, float originY,
                                   float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                                   const SSpritePart* parts, DWORD flags, LONGLONG value, UINT minimum);
HRESULT SpriteAddNumber(CGsSprite* sprite, INT x, INT y, COLORREF color, WORD alpha, const SSpritePart* parts,
                        DWORD flags, LONGLONG value, UINT minimum);
// Three-part frames: the caps at their natural size, the middle stretched over the rest of length.
// Offsets and advances are not used; the adds' results are not examined. Always 0.
HRESULT SpriteAddFrame3H(CGsSprite* sprite, INT x, INT y, INT length, COLORREF color, WORD alpha,
                         const SSpritePart& left, const SSpritePart& middle, const SSpritePart& right);
HRESULT SpriteAddFrame3V(CGsSprite* sprite, INT x, INT y, INT length, COLORREF color, WORD alpha,
                         const SSpritePart& top, const SSpritePart& middle, const SSpritePart& bottom);

// Scales, then rotates (radians) six vertices about the pivot (first vertex + offset); only x and y
// change. Always true.
bool TransformSpriteQuad(SSpriteVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                         float angle);
// The same over six vertices of any layout that starts with f32 x, y, stride bytes apart.
bool TransformQuad(void* vertices, UINT stride, float offsetX, float offsetY, float scaleX, float scaleY,
                   float angle);
// The render states every 2D quad draws with: clipping on, no lighting, no depth, no culling,
// no texture wrapping. Shared with the immediate quads.
void SetCommon2DStates(IDirect3DDevice9* device);
// The viewport of the rectangle (left, top, width, height, depth 0 to 1); null leaves the viewport
// as it is and answers 0. A refusal is logged and returned.
HRESULT SetViewportRect(IDirect3DDevice9* device, const RECT* viewport);
// True when the value is at least 0.0001 or at most -0.0001.
bool IsNonZeroScale(float value);
float FloorFloat(float value);

// Per channel of the three low bytes: (a + trunc(t x (b - a))) & 0xFF; top byte 0.
DWORD LerpColor(DWORD a, DWORD b, float t);
// Per channel of the three low bytes: a x b / 255; top byte 0.
DWORD ModulateColor(DWORD a, DWORD b);
// a + trunc((b - a) x t) over the low 16 bits of a and b.
INT LerpWord(DWORD a, DWORD b, float t);
