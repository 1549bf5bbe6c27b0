/*
 * Builds and draws a window from nine pieces of one texture: corners, edges and centre, each
 * stretched, tiled or left out. The setters only store values and mark what changed; Draw calls
 * Update, which rebuilds the vertices when something is marked and otherwise reuses the arrays of
 * the last frame. Setup comes first, since it supplies the texture, the size limits that SetSize
 * clamps to and the largest size the arrays are made for. A failed rebuild leaves its marks set,
 * so the next Draw tries again.
 */
#include "Common/WindowControl/PolyWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/Log.h"

namespace {

// Bits of m_Changes. Update treats only kChangeSetup differently, because it needs new arrays;
// each of the others leads to the same full rebuild of the vertices.
constexpr DWORD kChangeColor = 0x1;
constexpr DWORD kChangeSetup = 0x2;
constexpr DWORD kChangePosition = 0x4;
constexpr DWORD kChangeSize = 0x8;
constexpr DWORD kChangeOffset = 0x10;
constexpr DWORD kChangeScale = 0x20;
constexpr DWORD kChangeStatus = 0x40;
constexpr DWORD kChangeMask = 0x100;

// 16-bit indices reach 65536 vertices, four a quad.
constexpr DWORD kMaxQuads = 0x10000 / 4;
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

// Column and row of each part: 0 left/top, 1 centre, 2 right/bottom.
constexpr int kPartColumn[POLY_PART_COUNT] = {0, 2, 0, 2, 1, 1, 0, 2, 1};
// Read both tables at the same index: part 4 is column 1, row 0, the top edge, and part 8 is
// column 1, row 1, the centre. Their order has to follow the POLY_PART values.
constexpr int kPartRow[POLY_PART_COUNT] = {0, 0, 2, 2, 0, 2, 1, 1, 1};

// Tiles along an axis for a sizing mode of 0 fixed, 1 stretch, 2 wrap, 3 none.
DWORD InrTiles(DWORD mode, LONG cell, LONG source) {
    // Wrapping rounds up so that the last tile may be cut: a cell of 100 with a source of 18 takes
    // (100 + 17) / 18 = 6 tiles. The division needs a source above 0, and the callers skip smaller
    // ones before they get here.
    if (mode == 3) return 0;
    if (mode != 2) return 1;
    return static_cast<DWORD>((static_cast<LONGLONG>(cell) + source - 1) / source);
}

// One quad's span along an axis and its texture coordinates.
struct SSpan {
    float from, to;
    float texFrom, texTo;
};

// Tile k of a cell along one axis; a tile past the cell's far edge is cut there, from the source's
// near side in the far column or row (so the cut keeps its outer edge), else from its far side.
SSpan InrSpan(DWORD mode, LONG cellStart, LONG cellSize, LONG origin, LONG source, DWORD k, bool farSide,
              float side) {
    if (mode == 1) {
        // Drawn at another size, a filtered sample near the cell's edge would blend in the texel
        // beside the source (a neighbouring part, or a transparent gutter) and show a seam at the
        // join: the stretch runs between the centres of the source's edge texels instead.
        const float inset = cellSize != source ? 0.5f : 0.0f;
        return {static_cast<float>(cellStart), static_cast<float>(cellStart + cellSize), (origin + inset) / side,
                (origin + source - inset) / side};
    }
    // Fixed and wrapped pieces keep their size and are cut where they overrun. With a cell of 100
    // and a source of 18, tile 5 would run from 90 to 108, so overflow is 8 and the quad ends at
    // 100. A fixed piece is tile 0 alone, and one smaller than its cell leaves the rest of the
    // cell uncovered.
    const LONGLONG from = cellStart + static_cast<LONGLONG>(k) * source;
    LONGLONG to = from + source;
    float texFrom = origin / side, texTo = (origin + source) / side;
    const LONGLONG overflow = to - (cellStart + cellSize);
    if (overflow > 0) {
        to = cellStart + cellSize;
        if (farSide) {
            // For that overflow of 8 the far side drops the first 8 texels and shows the last 10;
            // the other branch shows the first 10.
            texFrom = (origin + overflow) / side;
        } else {
            texTo = (origin + source - overflow) / side;
        }
    }
    return {static_cast<float>(from), static_cast<float>(to), texFrom, texTo};
}

}  // namespace

CPolyWindow::CPolyWindow() = default;

CPolyWindow::~CPolyWindow() = default;

// Checks the description, fills in its open limits and takes it over. Everything that can fail is
// done on local copies, so a rejected description leaves the window as it was.
HRESULT CPolyWindow::Setup(const SPolyWindowDesc* desc) {
    if (!desc || !desc->texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    for (LONG margin : desc->margins) {
        if (margin < 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : margin=%d", margin);
    }
    for (const SPolyWindowPart& part : desc->parts) {
        if (part.x < 0 || part.y < 0)
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : part=(%d, %d)", part.x, part.y);
    }
    SPolyWindowDesc copy = *desc;
    const LONG hSum = desc->margins[POLY_MARGIN_LEFT] + desc->margins[POLY_MARGIN_RIGHT] +
                      desc->margins[POLY_MARGIN_HCENTER];
    const LONG vSum = desc->margins[POLY_MARGIN_TOP] + desc->margins[POLY_MARGIN_BOTTOM] +
                      desc->margins[POLY_MARGIN_VCENTER];
    // A negative limit asks for a default. The minimum becomes the size at which each piece is
    // drawn 1:1, the sum of both margins and the centre: 46 + 46 + 18 = 110, for example. The
    // maximum becomes the preset one, or the minimum if that is larger.
    if (copy.minWidth < 0) copy.minWidth = hSum;
    if (copy.minHeight < 0) copy.minHeight = vSum;
    if (copy.maxWidth < 0)
        copy.maxWidth = copy.minWidth >= POLY_DEFAULT_MAX_WIDTH ? copy.minWidth : POLY_DEFAULT_MAX_WIDTH;
    if (copy.maxHeight < 0)
        copy.maxHeight = copy.minHeight >= POLY_DEFAULT_MAX_HEIGHT ? copy.minHeight : POLY_DEFAULT_MAX_HEIGHT;
    // Limits given by the caller can still contradict each other, and SetSize could not satisfy
    // both.
    if (copy.maxWidth < copy.minWidth || copy.maxHeight < copy.minHeight) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : min=%dx%d, max=%dx%d", copy.minWidth,
                     copy.minHeight, copy.maxWidth, copy.maxHeight);
    }
    std::unique_ptr<POINT[]> offsets;
    if (!desc->statusOffsets || desc->statusCount == 0) {
        copy.statusOffsets = nullptr;
        copy.statusCount = 0;
    } else {
        // The status offsets are copied, so the caller's array may go away after the call. copy
        // points at the new array, which stays where it is when its ownership moves into the
        // member.
        offsets.reset(new (std::nothrow) POINT[desc->statusCount]);
        if (!offsets) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
        std::memcpy(offsets.get(), desc->statusOffsets, sizeof(POINT) * desc->statusCount);
        copy.statusOffsets = offsets.get();
    }
    m_Desc = copy;
    m_pStatusOffsets = std::move(offsets);
    m_HMarginSum = hSum;
    m_VMarginSum = vSum;
    // The old status may not exist in the new description, while 0 is the one UpdateVertices
    // ignores when there are no offsets at all.
    m_Status = 0;
    // The position bit is more than a formality: Update clears the setup bit once the arrays
    // exist, and if the vertices then can't be built, this bit makes the next Update try again.
    m_Changes |= kChangeSetup | kChangePosition;
    return S_OK;
}

HRESULT CPolyWindow::SetPosition(LONG x, LONG y) {
    m_X = x;
    m_Y = y;
    m_Changes |= kChangePosition;
    return S_OK;
}

HRESULT CPolyWindow::SetPositionPt(const POINT* point) {
    if (!point) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return SetPosition(point->x, point->y);
}

HRESULT CPolyWindow::SetSize(LONG width, LONG height) {
    // Clamped to the limits of the last Setup, so the stored size can differ from the one asked
    // for.
    m_Width = width < m_Desc.minWidth ? m_Desc.minWidth : width > m_Desc.maxWidth ? m_Desc.maxWidth : width;
    m_Height = height < m_Desc.minHeight   ? m_Desc.minHeight
               : height > m_Desc.maxHeight ? m_Desc.maxHeight
                                           : height;
    m_Changes |= kChangeSize;
    return S_OK;
}

HRESULT CPolyWindow::SetColorComponents(BYTE red, BYTE green, BYTE blue) {
    m_Red = red;
    m_Green = green;
    m_Blue = blue;
    m_Changes |= kChangeColor;
    return S_OK;
}

HRESULT CPolyWindow::SetColor(DWORD color) {
    // Red is in the lowest byte, unlike in a D3DCOLOR: 0x00332211 gives red 0x11, green 0x22 and
    // blue 0x33. The top byte is ignored, as opacity has its own setter.
    return SetColorComponents(static_cast<BYTE>(color), static_cast<BYTE>(color >> 8),
                              static_cast<BYTE>(color >> 16));
}

HRESULT CPolyWindow::SetOpacity(BYTE opacity) {
    m_Opacity = opacity;
    m_Changes |= kChangeColor;
    return S_OK;
}

HRESULT CPolyWindow::SetOffset(const D3DXVECTOR2* offset) {
    if (!offset) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return SetOffsetXY(offset->x, offset->y);
}

HRESULT CPolyWindow::SetOffsetXY(float x, float y) {
    // Rounded down to whole pixels, also below zero: 2.7 becomes 2 and -0.5 becomes -1.
    m_OffsetX = std::floor(x);
    m_OffsetY = std::floor(y);
    m_Changes |= kChangeOffset;
    return S_OK;
}

HRESULT CPolyWindow::SetScale(const D3DXVECTOR2* scale) {
    if (!scale) return LogAndPass(SRC_LOC, E_INVALIDARG);
    return SetScaleXY(scale->x, scale->y);
}

HRESULT CPolyWindow::SetScaleXY(float x, float y) {
    m_ScaleX = x;
    m_ScaleY = y;
    m_Changes |= kChangeScale;
    return S_OK;
}

HRESULT CPolyWindow::SetBlend(DWORD blend) {
    // The number selects a blend functor in UpdateVertices and Draw, so one out of range is
    // stopped here. The blend also decides how the vertex colour is made, hence the colour bit
    // below.
    if (blend >= GS_BLEND_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : blend=%u", blend);
    m_Blend = blend;
    m_Changes |= kChangeColor;
    return S_OK;
}

HRESULT CPolyWindow::SetStatus(DWORD status) {
    // With no status offsets the count is 0, and every status is refused, 0 included.
    if (status >= m_Desc.statusCount)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status=%u, count=%u", status,
                     m_Desc.statusCount);
    m_Status = status;
    m_Changes |= kChangeStatus;
    return S_OK;
}

HRESULT CPolyWindow::SetMaskTexture(CVTexture* mask, const RECT* rect, BYTE alpha) {
    // A null mask needs no rect and turns masking off: Draw then leaves out its first pass.
    if (mask && !rect) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (mask != m_pMask || (mask && std::memcmp(rect, &m_MaskRect, sizeof m_MaskRect) != 0))
        m_Changes |= kChangeMask;
    m_pMask = mask;
    if (mask) m_MaskRect = *rect;
    m_MaskAlpha = alpha;
    return S_OK;
}

// Splits the window, less its insets, into three columns and three rows of cells. Positions are in
// screen pixels and already contain m_X and m_Y; offset and scale are applied later by
// UpdateVertices.
CPolyWindow::SGrid CPolyWindow::InrGrid(LONG width, LONG height) const {
    SGrid grid{};
    const LONG* m = m_Desc.margins;
    const auto axis = [](LONG inner, LONG nearMargin, LONG farMargin, LONG start, LONG(&pos)[3],
                         LONG(&size)[3]) {
        // When the two margins don't fit, the centre vanishes and the sides share the space: with
        // margins of 46 and 46, an inner width of 81 gives 40, 0 and 41. An inner width of 200
        // gives 46, 108 and 46. A negative inner size yields no positive cell, and the callers
        // skip those.
        if (inner < nearMargin + farMargin) {
            size[0] = inner / 2;
            size[1] = 0;
            size[2] = inner - inner / 2;
        } else {
            size[0] = nearMargin;
            size[1] = inner - nearMargin - farMargin;
            size[2] = farMargin;
        }
        pos[0] = start;
        pos[1] = pos[0] + size[0];
        pos[2] = pos[1] + size[1];
    };
    axis(width - m_Desc.insetLeft - m_Desc.insetRight, m[POLY_MARGIN_LEFT], m[POLY_MARGIN_RIGHT],
         m_X + m_Desc.insetLeft, grid.colX, grid.colW);
    axis(height - m_Desc.insetTop - m_Desc.insetBottom, m[POLY_MARGIN_TOP], m[POLY_MARGIN_BOTTOM],
         m_Y + m_Desc.insetTop, grid.rowY, grid.rowH);
    return grid;
}

namespace {

LONG InrSourceWidth(const LONG* margins, int column) {
    return column == 0   ? margins[POLY_MARGIN_LEFT]
           : column == 1 ? margins[POLY_MARGIN_HCENTER]
                         : margins[POLY_MARGIN_RIGHT];
}

LONG InrSourceHeight(const LONG* margins, int row) {
    return row == 0   ? margins[POLY_MARGIN_TOP]
           : row == 1 ? margins[POLY_MARGIN_VCENTER]
                      : margins[POLY_MARGIN_BOTTOM];
}

}  // namespace

// Quads of every part with positive cell and source sizes (skipped parts too) at that size.
DWORD CPolyWindow::InrCountQuads(LONG width, LONG height) const {
    const SGrid grid = InrGrid(width, height);
    DWORD quads = 0;
    for (DWORD i = 0; i < POLY_PART_COUNT; ++i) {
        const int column = kPartColumn[i], row = kPartRow[i];
        const LONG cellW = grid.colW[column], cellH = grid.rowH[row];
        const LONG srcW = InrSourceWidth(m_Desc.margins, column), srcH = InrSourceHeight(m_Desc.margins, row);
        if (cellW <= 0 || cellH <= 0 || srcW <= 0 || srcH <= 0) continue;
        const DWORD sizing = m_Desc.parts[i].sizing;
        const ULONGLONG tiles = ULONGLONG{InrTiles(sizing & POLY_SIZE_H_MASK, cellW, srcW)} *
                                InrTiles((sizing & POLY_SIZE_V_MASK) >> 4, cellH, srcH);
        // Held at the largest DWORD instead of wrapping round, so that a huge count is still
        // refused by InrAllocate.
        quads = static_cast<DWORD>(std::min<ULONGLONG>(quads + tiles, 0xFFFFFFFF));
    }
    // At least 1, so the arrays are never empty.
    return quads ? quads : 1;
}

// Makes room for that many quads: four vertices and six indices each, so 9 quads take 36 and 54.
// The old arrays are replaced only when all three new ones exist, and their contents are not
// carried over.
HRESULT CPolyWindow::InrAllocate(DWORD quads) {
    // At the limit of 16384 quads the last vertex has index 65535, the highest a WORD can hold.
    if (quads > kMaxQuads) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u quads", quads);
    std::unique_ptr<SPolyVertex[]> vertices(new (std::nothrow) SPolyVertex[quads * 4]);
    std::unique_ptr<SPolyMaskVertex[]> maskVertices(new (std::nothrow) SPolyMaskVertex[quads * 4]);
    std::unique_ptr<WORD[]> indices(new (std::nothrow) WORD[quads * 6]);
    if (!vertices || !maskVertices || !indices) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    m_pVertices = std::move(vertices);
    m_pMaskVertices = std::move(maskVertices);
    m_pIndices = std::move(indices);
    m_Capacity = quads;
    // The new arrays hold nothing yet, so the counts drop to 0 until UpdateVertices has filled
    // them.
    m_VertexCount = 0;
    m_TriangleCount = 0;
    return S_OK;
}

HRESULT CPolyWindow::Update() {
    // After a Setup the arrays are made for the largest allowed size, so ordinary size changes
    // need no new memory. The insets are added because InrGrid takes them off again.
    if (m_Changes & kChangeSetup) {
        const HRESULT hr =
            InrAllocate(InrCountQuads(m_Desc.maxWidth + m_Desc.insetLeft + m_Desc.insetRight,
                                      m_Desc.maxHeight + m_Desc.insetTop + m_Desc.insetBottom));
        if (FAILED(hr)) return hr;
        m_Changes &= ~kChangeSetup;
        return UpdateVertices();
    }
    if (m_Changes) return UpdateVertices();
    return S_OK;
}

HRESULT CPolyWindow::UpdateVertices() {
    if (!m_pVertices || !m_Desc.texture) return LogAndPass(SRC_LOC, E_POLY_NOT_READY);
    // A size below the margin sums splits a side column or row, which can then take more tiles
    // than the maximum size did: the arrays grow to what this size needs.
    const DWORD needed = InrCountQuads(m_Width, m_Height);
    // With wrapped sides, margins of 10 and 90 and an inner width of 80, the halves are 40 each:
    // the left column then needs 4 tiles, where any width from 100 up needs 1.
    if (needed > m_Capacity) {
        const HRESULT hr = InrAllocate(needed);
        if (FAILED(hr)) return hr;
    }
    GsBlendFunc::IBlendFuncBase* functor = GetBlendFunc(m_Blend);
    if (!functor) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : blend=%u", m_Blend);
    DWORD color = 0;
    functor->MakeColor(&color, m_Red, m_Green, m_Blue, m_Opacity);
    // Texture coordinates are texels divided by this side, so a size of 0 has to be refused before
    // the division.
    const float side = static_cast<float>(m_Desc.texture->GetSize());
    if (side <= 0.0f) return LogAndPass(SRC_LOC, E_POLY_NOT_READY);
    const float maskSide = m_pMask ? static_cast<float>(m_pMask->GetSize()) : 0.0f;
    const SGrid grid = InrGrid(m_Width, m_Height);
    POINT shift{0, 0};
    // A status moves the source position of all nine pieces by the same amount, so the pictures of
    // the different states must have the same layout within the texture.
    if (m_Desc.statusCount && m_Status < m_Desc.statusCount) shift = m_Desc.statusOffsets[m_Status];
    // The offset is the point of the window that lands on m_X and stays put under scaling. With
    // m_X 100, offset 10 and scale 2, the edge at 110 goes to 100 and the edge at 130 to 100 + 20
    // * 2 = 140. The last half pixel lines texels up with pixel centres, as Direct3D 9 requires
    // for pre-transformed vertices.
    const auto placeX = [this](float e) { return m_X + (e - m_X - m_OffsetX) * m_ScaleX - 0.5f; };
    const auto placeY = [this](float e) { return m_Y + (e - m_Y - m_OffsetY) * m_ScaleY - 0.5f; };

    DWORD quad = 0;
    for (DWORD i = 0; i < POLY_PART_COUNT; ++i) {
        const SPolyWindowPart& part = m_Desc.parts[i];
        const int column = kPartColumn[i], row = kPartRow[i];
        const LONG cellW = grid.colW[column], cellH = grid.rowH[row];
        const LONG srcW = InrSourceWidth(m_Desc.margins, column), srcH = InrSourceHeight(m_Desc.margins, row);
        // The same test as in InrCountQuads, plus the skip flag: a skipped piece was counted but
        // writes nothing, so the capacity can't be exceeded.
        if (cellW <= 0 || cellH <= 0 || srcW <= 0 || srcH <= 0 || (part.sizing & POLY_SIZE_SKIP)) continue;
        const DWORD hMode = part.sizing & POLY_SIZE_H_MASK, vMode = (part.sizing & POLY_SIZE_V_MASK) >> 4;
        const DWORD nx = InrTiles(hMode, cellW, srcW), ny = InrTiles(vMode, cellH, srcH);
        const LONG originX = part.x + shift.x, originY = part.y + shift.y;
        for (DWORD ty = 0; ty < ny; ++ty) {
            // Only the last row and the last column are cut from the near side, which keeps the
            // outer border of the frame whole.
            const SSpan v = InrSpan(vMode, grid.rowY[row], cellH, originY, srcH, ty, row == 2, side);
            for (DWORD tx = 0; tx < nx; ++tx, ++quad) {
                const SSpan h =
                    InrSpan(hMode, grid.colX[column], cellW, originX, srcW, tx, column == 2, side);
                const float x0 = placeX(h.from), x1 = placeX(h.to), y0 = placeY(v.from), y1 = placeY(v.to);
                const SPolyVertex corners[4] = {
                    {x0, y0, 0.5f, 1.0f, color, h.texFrom, v.texFrom},
                    {x1, y0, 0.5f, 1.0f, color, h.texTo, v.texFrom},
                    {x0, y1, 0.5f, 1.0f, color, h.texFrom, v.texTo},
                    {x1, y1, 0.5f, 1.0f, color, h.texTo, v.texTo},
                };
                SPolyVertex* out = &m_pVertices[quad * 4];
                std::memcpy(out, corners, sizeof corners);
                WORD* index = &m_pIndices[quad * 6];
                const WORD base = static_cast<WORD>(quad * 4);
                // Two triangles over the corners top left, top right, bottom left and bottom
                // right, both clockwise. Quad 2 starts at vertex 8 and gets 8, 9, 10, 9, 11, 10.
                const WORD order[6] = {0, 1, 2, 1, 3, 2};
                for (int n = 0; n < 6; ++n)
                    index[n] = static_cast<WORD>(base + order[n]);
                // Mask vertices are filled in only while a mask is set; Draw doesn't touch them
                // otherwise.
                if (!m_pMask) continue;
                // Repeats the four corners with a second pair of texture coordinates taken from
                // the screen position, so the mask stays fixed to the screen while the window
                // moves over it. The mask's rect covers 800 x 600: with a rect from 0 to 256 on a
                // mask of side 256, x 400 falls on 0.5, plus the quarter texel.
                for (int n = 0; n < 4; ++n) {
                    const SPolyVertex& c = out[n];
                    m_pMaskVertices[quad * 4 + n] = {
                        c.x,
                        c.y,
                        c.z,
                        c.rhw,
                        static_cast<D3DCOLOR>(m_MaskAlpha) << 24 | 0xFFFFFF,
                        c.u,
                        c.v,
                        (m_MaskRect.left + 0.25f) / maskSide +
                            c.x * (m_MaskRect.right - m_MaskRect.left) / (maskSide * kScreenWidth),
                        (m_MaskRect.top + 0.25f) / maskSide +
                            c.y * (m_MaskRect.bottom - m_MaskRect.top) / (maskSide * kScreenHeight),
                    };
                }
            }
        }
    }
    m_VertexCount = quad * 4;
    m_TriangleCount = quad * 2;
    // Clears every mark except a pending setup, because only Update makes the arrays that a setup
    // asks for.
    m_Changes &= kChangeSetup;
    return S_OK;
}

// Brings the vertices up to date and draws them in one or two passes: with a mask set, a pass with
// both textures and normal blending comes first; the pass with the window's own blend follows in
// either case. Both send the class's arrays straight from system memory, so there are no vertex or
// index buffers to restore after a device reset.
HRESULT CPolyWindow::Draw(CGraphics* graphics, const RECT* clip) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    HRESULT hr = Update();
    if (FAILED(hr)) return hr;
    // Happens when every piece is skipped or has no size; that is not an error.
    if (m_TriangleCount == 0) return S_OK;
    IDirect3DDevice9* device = graphics->m_pDevice;
    if (!device) return LogAndPass(SRC_LOC, E_INVALIDARG);
    hr = SetViewportRect(device, clip);
    if (FAILED(hr)) return hr;
    IDirect3DTexture9* texture = m_Desc.texture->GetTexture();
    if (m_pMask) {
        graphics->ApplyDefaultStates();
        graphics->SetDefaultFilter(0);
        graphics->SetDefaultFilter(1);
        device->SetVertexShader(nullptr);
        // The vertex format must match SPolyMaskVertex, which has two pairs of texture
        // coordinates; the second pass uses SPolyVertex with one.
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
        device->SetTexture(0, texture);
        device->SetTexture(1, m_pMask->GetTexture());
        GsBlendFunc::IBlendFuncBase* normal = GetBlendFunc(GS_BLEND_NORMAL);
        normal->SetRenderStates(device, m_MaskAlpha);
        normal->SetStageStates(device, 0);
        SetMaskStageStates(device);
        SetCommon2DStates(device);
        hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, m_VertexCount, m_TriangleCount,
                                            m_pIndices.get(), D3DFMT_INDEX16, m_pMaskVertices.get(),
                                            sizeof(SPolyMaskVertex));
        // The mask is unbound right away, also after a failed draw, so that stage 1 doesn't hold
        // it during later drawing.
        device->SetTexture(1, nullptr);
        if (FAILED(hr)) {
            device->SetTexture(0, nullptr);
            return LogDxAndPass(SRC_LOC, hr);
        }
    }
    // The first pass changed render and stage states, so the second starts again from the
    // defaults.
    graphics->ApplyDefaultStates();
    graphics->SetDefaultFilter(0);
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetTexture(0, texture);
    GsBlendFunc::IBlendFuncBase* functor = GetBlendFunc(m_Blend);
    if (!functor) {
        device->SetTexture(0, nullptr);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : blend=%u", m_Blend);
    }
    functor->SetRenderStates(device, m_Opacity);
    functor->SetStageStates(device, 0);
    SetCommon2DStates(device);
    hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, m_VertexCount, m_TriangleCount,
                                        m_pIndices.get(), D3DFMT_INDEX16, m_pVertices.get(),
                                        sizeof(SPolyVertex));
    // Unbound before the result is looked at, so the device doesn't keep the texture on either
    // path.
    device->SetTexture(0, nullptr);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}
