/*
 * Collects quads as six ready-made vertices each in a CPU buffer and sends the whole batch to
 * Direct3D 9 in one draw call. A batch needs Create first, then a texture and blend mode, then
 * adds, then Draw. Texture coordinates and vertex colours are worked out when a quad is added, so
 * changing texture or blend between adds and Draw affects only the device states, not the quads
 * already stored. The number and frame helpers only place parts through the add methods, and the
 * free functions at the end supply the corner transform and colour arithmetic.
 */
#include "Common/DirectGraphics/DrawSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/Log.h"
#include "Platform/gfx/D3DX.h"

// InrDraw calls this after the blend functor has set its states, so these values win where both
// set the same one. With depth testing and depth writes off, the order of drawing alone decides
// what covers what.
void SetCommon2DStates(IDirect3DDevice9* device) {
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // Negative scales pass IsNonZeroScale and mirror a quad, which reverses its winding; with
    // culling on, such quads would vanish.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_WRAP0, 0);
}

// A null rectangle keeps whatever viewport the device has; it does not reset to the full target.
// Right and bottom are exclusive: {10, 20, 110, 70} gives X 10, Y 20, width 100, height 50. Left
// and top must not be negative, because they are cast to DWORD.
HRESULT SetViewportRect(IDirect3DDevice9* device, const RECT* viewport) {
    if (!viewport) return S_OK;
    const D3DVIEWPORT9 port{static_cast<DWORD>(viewport->left),
                            static_cast<DWORD>(viewport->top),
                            static_cast<DWORD>(viewport->right - viewport->left),
                            static_cast<DWORD>(viewport->bottom - viewport->top),
                            0.0f,
                            1.0f};
    const HRESULT hr = device->SetViewport(&port);
    if (FAILED(hr)) LogDxError(SRC_LOC, hr);
    return hr;
}

RECT SpritePartToRect(const SSpritePart& part) {
    return RECT{part.srcX, part.srcY, part.srcX + part.width, part.srcY + part.height};
}

// ---- Batch ------------------------------------------------------------------------------------

CGsSprite::CGsSprite() = default;

CGsSprite::~CGsSprite() {
    Release();
}

// A bad capacity is rejected before Release, so the existing batch survives that error; a failed
// allocation comes after it and leaves the sprite empty. Each quad takes six vertices, so a
// capacity of 100 allocates 600.
HRESULT CGsSprite::Create(UINT capacity) {
    if (capacity == 0 || capacity > SPRITE_MAX_CAPACITY) return LogAndPass(SRC_LOC, E_INVALIDARG);
    Release();
    m_pBuffer.reset(new (std::nothrow) SSpriteVertex[static_cast<size_t>(capacity) * 6]);
    if (!m_pBuffer) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    m_Capacity = capacity;
    m_Count = 0;
    m_pTexture = nullptr;
    m_TextureSize = 0;
    SetBlendMode(GS_BLEND_NORMAL);
    m_AutoClear = true;
    return S_OK;
}

// Drops the texture pointer without freeing the texture, which the sprite does not own. The blend
// functor stays set, so the missing buffer is what makes later adds and draws fail.
HRESULT CGsSprite::Release() {
    m_pTexture = nullptr;
    m_TextureSize = 0;
    m_pBuffer.reset();
    m_Capacity = 0;
    m_Count = 0;
    return S_OK;
}

HRESULT CGsSprite::Clear() {
    m_Count = 0;
    return S_OK;
}

// The texture is borrowed and must outlive the draw. Its size is read once here and divides the
// coordinates of later adds, so call this before adding quads.
HRESULT CGsSprite::SetTexture(CVTexture* texture) {
    m_pTexture = texture;
    m_TextureSize = texture ? texture->GetSize() : 0;
    return S_OK;
}

// A refused index leaves the previous mode in force, since both fields are written only after the
// functor has been found.
HRESULT CGsSprite::SetBlendMode(DWORD index) {
    if (index >= GS_BLEND_COUNT) return LogAndPass(SRC_LOC, E_INVALIDARG);
    GsBlendFunc::IBlendFuncBase* functor = GetBlendFunc(index);
    if (!functor) return LogAndPass(SRC_LOC, E_NOTIMPL);
    m_BlendIndex = index;
    m_pFunctor = functor;
    return S_OK;
}

HRESULT CGsSprite::InrCheckAdd(const RECT* source) {
    if (!m_pBuffer || !m_pFunctor) return LogAndPass(SRC_LOC, E_SPRITE_NOT_READY);
    // Without a texture there is no size to fall back on, so an untextured quad must bring its own
    // source rectangle.
    if (!m_pTexture && !source) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return S_OK;
}

// Writes the quad (x0, y0)-(x1, y1), already on the half-pixel grid, as the next six vertices.
void CGsSprite::InrWriteQuad(float x0, float y0, float x1, float y1, const RECT* source, COLORREF color,
                             WORD alpha) {
    // The functor of the current blend mode encodes colour and alpha together into the diffuse
    // value, so the mode must be set before the add and kept until the draw.
    DWORD diffuse = 0;
    m_pFunctor->MakeColor(&diffuse, GetRValue(color), GetGValue(color), GetBValue(color),
                          std::min<DWORD>(alpha, 255));
    float uL = 0, vT = 0, uR, vB;
    if (source) {
        uL = static_cast<float>(source->left);
        vT = static_cast<float>(source->top);
        uR = static_cast<float>(source->right);
        vB = static_cast<float>(source->bottom);
    } else {
        uR = vB = static_cast<float>(m_TextureSize);
    }
    // A texture never made has no size to divide by; its coordinates stay as they are.
    if (m_pTexture && m_TextureSize) {
        const float size = static_cast<float>(m_TextureSize);
        uL /= size;
        vT /= size;
        uR /= size;
        vB /= size;
    }
    // Fills the slot at m_Count without checking or advancing it; the callers test the capacity
    // first and count the quad afterwards.
    SSpriteVertex* v = &m_pBuffer[static_cast<size_t>(m_Count) * 6];
    // The triangles are top-left, top-right, bottom-left and top-right, bottom-right, bottom-left.
    // The top-left corner must stay first, because TransformQuad measures its pivot from vertex 0.
    v[0] = {x0, y0, 0.0f, 1.0f, diffuse, uL, vT};
    v[1] = {x1, y0, 0.0f, 1.0f, diffuse, uR, vT};
    v[2] = {x0, y1, 0.0f, 1.0f, diffuse, uL, vB};
    v[3] = v[1];
    v[4] = {x1, y1, 0.0f, 1.0f, diffuse, uR, vB};
    v[5] = v[2];
}

// Stretches the source over the given width and height, with no pivot or rotation. A full batch
// answers E_FAIL here, while AddTransformed answers E_SPRITE_FULL; neither is logged at this
// level.
HRESULT CGsSprite::AddRect(INT x, INT y, INT width, INT height, const RECT* source, COLORREF color,
                           WORD alpha) {
    const HRESULT hr = InrCheckAdd(source);
    if (FAILED(hr)) return hr;
    if (m_Count >= m_Capacity) return E_FAIL;
    const float x0 = static_cast<float>(x);
    const float y0 = static_cast<float>(y);
    const float x1 = FloorFloat(x0 + static_cast<float>(width));
    const float y1 = FloorFloat(y0 + static_cast<float>(height));
    InrWriteQuad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, source, color, alpha);
    ++m_Count;
    return S_OK;
}

HRESULT CGsSprite::AddTransformed(INT x, INT y, const RECT* source, float originX, float originY,
                                  float scaleX, float scaleY, float angle, COLORREF color, WORD alpha) {
    const HRESULT hr = InrCheckAdd(source);
    if (FAILED(hr)) return hr;
    if (m_Count >= m_Capacity) return E_SPRITE_FULL;
    // S_FALSE is a success code, so callers testing FAILED carry on; the quad is neither stored
    // nor counted.
    if (!IsNonZeroScale(scaleX) || !IsNonZeroScale(scaleY)) return S_FALSE;
    const float width = source ? static_cast<float>(source->right) - static_cast<float>(source->left)
                               : static_cast<float>(m_TextureSize);
    const float height = source ? static_cast<float>(source->bottom) - static_cast<float>(source->top)
                                : static_cast<float>(m_TextureSize);
    // Places the unscaled quad so that its origin point falls on (x, y), then scales and turns it
    // in the buffer. With x 100, origin 16 and width 32 the edges are 83.5 and 115.5 and the pivot
    // is 99.5; a scale of 2 moves them to 67.5 and 131.5.
    const float x0 = FloorFloat(static_cast<float>(x) - originX);
    const float y0 = FloorFloat(static_cast<float>(y) - originY);
    const float x1 = FloorFloat(x0 + width);
    const float y1 = FloorFloat(y0 + height);
    InrWriteQuad(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, source, color, alpha);
    TransformSpriteQuad(&m_pBuffer[static_cast<size_t>(m_Count) * 6], originX, originY, scaleX, scaleY,
                        angle);
    ++m_Count;
    return S_OK;
}

HRESULT CGsSprite::Add(INT x, INT y, const RECT* source, WORD alpha) {
    const HRESULT hr = AddTransformed(x, y, source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, RGB(255, 255, 255), alpha);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// An empty batch gives S_FALSE from InrDraw, which is answered as S_OK here.
HRESULT CGsSprite::Draw(CGraphics* graphics, const RECT* viewport) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = InrDraw(graphics->m_pDevice, viewport);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CGsSprite::InrDraw(IDirect3DDevice9* device, const RECT* viewport) {
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_pBuffer || !m_pFunctor) return LogAndPass(SRC_LOC, E_SPRITE_NOT_READY);
    // This exit leaves the quads and the texture in place even with auto-clear on, so the same
    // batch can be drawn later.
    if (m_pTexture && m_pTexture->IsTempReleased()) {
        // The address in the 32-bit form the log has always shown.
        Log(SRC_LOC, LOG_ERROR, u"テクスチャ 0x%08x \"%s\" は一時開放中です。",
            static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(m_pTexture)), u"");
        return E_SPRITE_TEXTURE_RELEASED;
    }
    if (m_Count == 0) {
        // Auto-clear forgets the texture even when nothing was queued, so SetTexture is needed
        // again before each new batch.
        if (m_AutoClear) {
            m_pTexture = nullptr;
            m_TextureSize = 0;
            m_Count = 0;
        }
        return S_FALSE;
    }
    device->SetVertexShader(nullptr);
    device->SetFVF(SPRITE_VERTEX_FVF);
    if (m_pTexture) {
        m_pFunctor->SetRenderStates(device, 255);
        m_pFunctor->SetStageStates(device, 0);
    } else {
        m_pFunctor->SetRenderStatesNoTex(device, 255);
        m_pFunctor->SetStageStatesNoTex(device, 0);
    }
    SetCommon2DStates(device);
    const HRESULT hr = SetViewportRect(device, viewport);
    // A failed viewport keeps the batch, but the render and stage states set above remain on the
    // device.
    if (FAILED(hr)) return hr;
    device->SetTexture(0, m_pTexture ? m_pTexture->GetTexture() : nullptr);
    // Two triangles per quad: 3 quads are 6 primitives from 18 vertices. DrawPrimitiveUP is
    // finished with the caller's memory when it returns, so the buffer can be refilled at once.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, m_Count * 2, m_pBuffer.get(), sizeof(SSpriteVertex));
    // A Direct3D 9 device holds a reference to a bound texture; unbinding it ends that hold.
    device->SetTexture(0, nullptr);
    // With auto-clear off, the quads and texture stay and the next Draw repeats them.
    if (m_AutoClear) {
        m_pTexture = nullptr;
        m_TextureSize = 0;
        m_Count = 0;
    }
    return S_OK;
}

// ---- Numbers and frames -----------------------------------------------------------------------

HRESULT SpriteAddNumberTransformed(CGsSprite* sprite, INT x, INT y, float originX, float originY,
                                   float scaleX, float scaleY, float angle, COLORREF color, WORD alpha,
                                   const SSpritePart* parts, DWORD flags, LONGLONG value, UINT minimum) {
    if (!sprite || !parts) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const bool negative = value < 0;
    ULONGLONG magnitude = static_cast<ULONGLONG>(value);
    // Negating in unsigned arithmetic also works for the lowest LONGLONG, whose positive value
    // does not fit the signed type.
    if (negative) magnitude = 0 - magnitude;
    minimum = std::min(minimum, SPRITE_NUMBER_MAX_MINIMUM);

    // Right to left: suffix, digits, zero padding, sign; at most 1 + 20 + 1 parts.
    UINT list[SPRITE_NUMBER_MAX_MINIMUM + 2];
    UINT count = 0;
    INT excluded = 0;
    const bool suffix = (flags & SPRITE_NUMBER_SUFFIX) != 0;
    if (suffix) {
        list[count++] = SPRITE_PART_SUFFIX;
        if (flags & SPRITE_NUMBER_SUFFIX_OUTSIDE) excluded = parts[SPRITE_PART_SUFFIX].advance;
    }
    // The loop body runs at least once, so a value of zero still yields one digit. Digits index
    // the parts directly, so entries 0 to 9 must be the digit images.
    do {
        list[count++] = static_cast<UINT>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    // The count already includes a suffix but not yet the sign: -45 with a minimum of 4 and no
    // suffix becomes -0045.
    while (count < minimum)
        list[count++] = 0;
    if (negative) {
        list[count++] = SPRITE_PART_MINUS;
    } else if ((flags & SPRITE_NUMBER_PLUS) && (!(flags & SPRITE_NUMBER_NO_PLUS_ZERO) || value != 0)) {
        list[count++] = SPRITE_PART_PLUS;
    }

    INT left[SPRITE_NUMBER_MAX_MINIMUM + 2];
    INT total = 0;
    // The list runs right to left, so walking it backwards gives each part its distance from the
    // left edge. For 123 with advances of 10, the 1 gets 0, the 2 gets 10, the 3 gets 20 and the
    // total is 30.
    for (UINT i = count; i-- > 0;) {
        left[i] = total;
        total += parts[list[i]].advance;
    }
    // A suffix marked as outside is still drawn but does not count for alignment, so the digits
    // stay where they would be without it.
    const INT width = total - excluded;
    INT start = 0;
    switch (flags & SPRITE_NUMBER_ALIGN_MASK) {
        case SPRITE_NUMBER_ALIGN_RIGHT:
            // The last pixel column lands on x itself: a width of 30 starts at -29 and ends at 0.
            start = 1 - width;
            break;
        case SPRITE_NUMBER_ALIGN_CENTER:
            start = -(width >> 1);
            break;
        default:
            break;
    }

    for (UINT i = count; i-- > 0;) {
        const SSpritePart& part = parts[list[i]];
        const RECT source = SpritePartToRect(part);
        // The part's position is subtracted from the origin instead of added to x, so the parts
        // share one pivot at (x, y) and the number scales and turns as a whole.
        const HRESULT hr = sprite->AddTransformed(
            x, y, &source,
            originX - static_cast<float>(left[i]) - static_cast<float>(start) -
                static_cast<float>(part.offsetX),
            originY - static_cast<float>(part.offsetY), scaleX, scaleY, angle, color, alpha);
        // Parts added before the failure stay in the batch.
        if (FAILED(hr)) return LogAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT SpriteAddNumber(CGsSprite* sprite, INT x, INT y, COLORREF color, WORD alpha, const SSpritePart* parts,
                        DWORD flags, LONGLONG value, UINT minimum) {
    return SpriteAddNumberTransformed(sprite, x, y, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, color, alpha, parts, flags,
                                      value, minimum);
}

// The end pieces keep their own size and the middle is stretched between them: length 100 with
// ends of 8 and 12 leaves 80. The results of the three adds are not examined, so S_OK does not
// show that they were stored.
HRESULT SpriteAddFrame3H(CGsSprite* sprite, INT x, INT y, INT length, COLORREF color, WORD alpha,
                         const SSpritePart& left, const SSpritePart& middle, const SSpritePart& right) {
    if (!sprite) return LogAndPass(SRC_LOC, S_OK);
    const RECT leftRect = SpritePartToRect(left);
    const RECT middleRect = SpritePartToRect(middle);
    const RECT rightRect = SpritePartToRect(right);
    sprite->AddTransformed(x, y, &leftRect, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, color, alpha);
    sprite->AddRect(x + left.width, y, length - left.width - right.width, middle.height, &middleRect, color,
                    alpha);
    sprite->AddTransformed(x + length - right.width, y, &rightRect, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, color,
                           alpha);
    return S_OK;
}

// Vertical counterpart of SpriteAddFrame3H: the middle piece's width is kept and its height fills
// what the top and bottom leave of the length.
HRESULT SpriteAddFrame3V(CGsSprite* sprite, INT x, INT y, INT length, COLORREF color, WORD alpha,
                         const SSpritePart& top, const SSpritePart& middle, const SSpritePart& bottom) {
    if (!sprite) return LogAndPass(SRC_LOC, S_OK);
    const RECT topRect = SpritePartToRect(top);
    const RECT middleRect = SpritePartToRect(middle);
    const RECT bottomRect = SpritePartToRect(bottom);
    sprite->AddTransformed(x, y, &topRect, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, color, alpha);
    sprite->AddRect(x, y + top.height, middle.width, length - top.height - bottom.height, &middleRect, color,
                    alpha);
    sprite->AddTransformed(x, y + length - bottom.height, &bottomRect, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, color,
                           alpha);
    return S_OK;
}

// ---- Transform and small helpers --------------------------------------------------------------

bool TransformQuad(void* vertices, UINT stride, float offsetX, float offsetY, float scaleX, float scaleY,
                   float angle) {
    auto* bytes = static_cast<BYTE*>(vertices);
    float first[2];
    std::memcpy(first, bytes, sizeof first);
    const float pivotX = first[0] + offsetX;
    const float pivotY = first[1] + offsetY;
    D3DXVECTOR3 d[6];
    for (UINT i = 0; i < 6; ++i) {
        float xy[2];
        std::memcpy(xy, bytes + static_cast<size_t>(i) * stride, sizeof xy);
        d[i] = D3DXVECTOR3(xy[0] - pivotX, xy[1] - pivotY, 0.0f);
    }
    D3DXMATRIX scaling, rotation;
    D3DXMatrixScaling(&scaling, scaleX, scaleY, 0.0f);
    D3DXMatrixRotationZ(&rotation, angle);
    // D3DX multiplies row vectors, so this product scales first and then rotates; the other order
    // would skew a turned quad with unequal scales. As y points down on the screen, a positive
    // angle turns clockwise.
    const D3DXMATRIX m = scaling * rotation;
    D3DXVec3TransformCoordArray(d, sizeof(D3DXVECTOR3), d, sizeof(D3DXVECTOR3), &m, 6);
    for (UINT i = 0; i < 6; ++i) {
        const float xy[2] = {pivotX + d[i].x, pivotY + d[i].y};
        std::memcpy(bytes + static_cast<size_t>(i) * stride, xy, sizeof xy);
    }
    return true;
}

bool TransformSpriteQuad(SSpriteVertex* vertices, float offsetX, float offsetY, float scaleX, float scaleY,
                         float angle) {
    return TransformQuad(vertices, sizeof(SSpriteVertex), offsetX, offsetY, scaleX, scaleY, angle);
}

// Negative scales count as non-zero, so mirroring is allowed. NaN fails both comparisons and is
// treated as zero.
bool IsNonZeroScale(float value) {
    return value >= 0.0001f || value <= -0.0001f;
}

// Rounds towards negative infinity, so -0.5 becomes -1 where an integer cast would give 0;
// snapping therefore runs the same way on both sides of the screen edge.
float FloorFloat(float value) {
    return std::floor(value);
}

// Blends the three low bytes separately and leaves the top byte 0, so any alpha there is lost.
// From 200 to 100 at 0.5 gives 150. Keep t within 0 to 1: a channel outside 0 to 255 would wrap
// through the mask.
DWORD LerpColor(DWORD a, DWORD b, float t) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const INT ac = static_cast<INT>((a >> shift) & 0xFF);
        const INT bc = static_cast<INT>((b >> shift) & 0xFF);
        const INT c = ac + static_cast<INT>(t * static_cast<float>(bc - ac));
        out |= (static_cast<DWORD>(c) & 0xFF) << shift;
    }
    return out;
}

// Multiplies channel by channel with 255 as one, rounding down: 128 by 128 gives 64, and 255
// leaves the other value unchanged. The top byte of the result is 0.
DWORD ModulateColor(DWORD a, DWORD b) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= (((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255) << shift;
    }
    return out;
}

// Uses only the low 16 bits of each input, read as unsigned, and drops the fraction of the step:
// from 1000 to 2000 at 0.25 gives 1250.
INT LerpWord(DWORD a, DWORD b, float t) {
    const INT a16 = static_cast<INT>(a & 0xFFFF);
    const INT b16 = static_cast<INT>(b & 0xFFFF);
    return a16 + static_cast<INT>(static_cast<float>(b16 - a16) * t);
}
