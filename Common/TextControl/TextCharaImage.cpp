/*
 * Turns one character into an 8-bit coverage plane through GDI's glyph outlines, derives the
 * effect planes from it, and works out where each layer is drawn. CTextCharaImage::Rasterise
 * selects the font into a screen context and InrRasterise measures the glyph, fills the body
 * plane, has BuildEffects make the outline planes and finishes with SetMetrics. ApplyStyle enters
 * later at BuildEffects, reusing the stored body and font metrics, so the image has to be
 * rasterised before restyling has any glyph to work on. GetLayers then turns the stored offsets,
 * margins and style into source and destination rectangles. The free raster functions keep no
 * state of their own apart from the shared gamma table.
 */
#include "Common/TextControl/TextCharaImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Common/DirectGraphics/GsHelpers.h"
#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

namespace {

// An outline reaching further than this would take a plane of megabytes and seconds of work per
// character; such a style (only a damaged record can hold one) draws without effect layers.
constexpr INT TEXT_EDGE_MAX = 64;

// Each FIXED is written fraction first, then whole part, so {0, 1} is 1.0.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
// x' = y, y' = -x: a quarter turn clockwise.
constexpr MAT2 kQuarterTurn{{0, 0}, {0, -1}, {0, 1}, {0, 0}};

// Logs at the caller's location and yields false, so a bool function can log and leave in one
// statement.
bool Fail(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return false;
}

// The three gray formats give coverage 0-4, 0-16 and 0-64, so full coverage is 1 << (2 x level),
// which is the shift RasterGlyphSupersampled hands to Gamma.
UINT GrayFormat(UINT level) {
    return level == 1 ? GGO_GRAY2_BITMAP : (level == 2 ? GGO_GRAY4_BITMAP : GGO_GRAY8_BITMAP);
}

// The glyph's bits for the format into a buffer of the size GDI asked for; false (logged) when the
// platform fails or answers fewer bytes than rows x stride.
std::unique_ptr<BYTE[]> FetchBits(HDC dc, UINT code, UINT format, const MAT2& matrix, DWORD size, UINT stride,
                                  UINT rows) {
    // The product is taken in 64 bits so that it can't wrap and pass. The callers index rows by
    // this stride, so a smaller buffer would be read past its end.
    if (static_cast<std::uint64_t>(stride) * rows > size) {
        Fail(SRC_LOC);
        return nullptr;
    }
    std::unique_ptr<BYTE[]> bits(new (std::nothrow) BYTE[size]);
    if (!bits) {
        Fail(SRC_LOC);
        return nullptr;
    }
    GLYPHMETRICS gm{};
    if (GetGlyphOutlineW(dc, code, format, &gm, size, bits.get(), &matrix) == GDI_ERROR) {
        OutputSystemErrorText(GetLastError());
        Fail(SRC_LOC);
        return nullptr;
    }
    return bits;
}

// The part of a w x h black box to write: all of it, or what the clip leaves.
bool DrawArea(INT width, INT height, const RECT* clip, RECT* area) {
    *area = RECT{0, 0, width, height};
    // A false result means the clip leaves nothing to write. Both rasterisers treat that as
    // success and skip fetching the bits.
    return !clip || ClipRectTo(nullptr, *clip, *area);
}

// Scales GDI's coverage to 0-255 before the table lookup: with shift 2, level 1 gives 255 >> 2 =
// 63, which the table brightens to 139, and level 4 gives exactly 255. The minimum keeps the index
// inside the table.
BYTE Gamma(UINT level, UINT shift) {
    return TextGammaTable()[std::min<UINT>((level * 255) >> shift, 255)];
}

}  // namespace

const std::array<BYTE, 256>& TextGammaTable() {
    static const std::array<BYTE, 256> table = [] {
        std::array<BYTE, 256> t{};
        t[255] = 255;
        for (int i = 1; i < 255; ++i) {
            // Entry 1 becomes 17 and entry 64 becomes 140. From 211 on the product passes 255, so
            // the minimum is needed before the narrowing to a byte, which would otherwise wrap.
            const float v = std::sqrt(static_cast<float>(i) / 255.0f) * 255.0f * 1.1f;
            t[i] = static_cast<BYTE>(std::min(255.0f, std::trunc(v)));
        }
        return t;
    }();
    return table;
}

bool RasterGlyph(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT quality, DWORD flags,
                 STextGlyphMetrics* metrics) {
    quality = std::min(quality, TEXT_QUALITY_MAX);
    if (quality < 4) return RasterGlyphDirect(destination, pitch, clip, dc, code, quality, flags, metrics);
    // Qualities 4, 5 and 6 become levels 1, 2 and 3.
    return RasterGlyphSupersampled(destination, pitch, clip, dc, code, quality - 3, flags, metrics);
}

// Asks GDI twice: first without a buffer for the size and metrics, then through FetchBits for the
// bits. Clip and destination are both in black box coordinates, so a clipped call still passes the
// address of the box's top left pixel.
bool RasterGlyphDirect(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT quality,
                       DWORD flags, STextGlyphMetrics* metrics) {
    static constexpr UINT kFormats[4] = {GGO_BITMAP, GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP, GGO_GRAY8_BITMAP};
    // The shift that matches each format's full coverage: 4, 16 and 64 for the gray ones. The
    // first entry is not used, as the 1-bit format bypasses Gamma.
    static constexpr UINT kShifts[4] = {0, 2, 4, 6};
    quality = std::min(quality, 3u);
    const MAT2& matrix = (flags & TEXT_CHAR_ROTATE) ? kQuarterTurn : kIdentity;
    GLYPHMETRICS gm{};
    // The format and matrix must be the same here and in FetchBits, or the size would belong to
    // another bitmap.
    const DWORD size = GetGlyphOutlineW(dc, code, kFormats[quality], &gm, 0, nullptr, &matrix);
    if (size == GDI_ERROR) {
        OutputSystemErrorText(GetLastError());
        return Fail(SRC_LOC);
    }
    // A size of 0 is a glyph without pixels, such as a space. Its box is forced to 0 x 0 while the
    // origin and advance are still reported.
    const INT width = size ? static_cast<INT>(gm.gmBlackBoxX) : 0;
    const INT height = size ? static_cast<INT>(gm.gmBlackBoxY) : 0;
    if (metrics)
        *metrics = STextGlyphMetrics{width,         height,       gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y,
                                     gm.gmCellIncX, gm.gmCellIncY};
    if (size == 0) return (destination || metrics) ? true : Fail(SRC_LOC);
    if (!destination) return true;
    RECT area;
    if (!DrawArea(width, height, clip, &area)) return true;
    // GDI pads rows to four bytes in both layouts: 33 pixels take 8 bytes at one bit each, and 5
    // pixels take 8 bytes at one byte each.
    const UINT stride =
        quality == 0 ? (static_cast<UINT>(width) + 31) / 32 * 4 : (static_cast<UINT>(width) + 3) & ~3u;
    const auto bits = FetchBits(dc, code, kFormats[quality], matrix, size, stride, static_cast<UINT>(height));
    if (!bits) return false;
    for (INT y = area.top; y < area.bottom; ++y) {
        const BYTE* row = bits.get() + static_cast<size_t>(y) * stride;
        BYTE* out = destination + static_cast<std::ptrdiff_t>(y) * pitch;
        for (INT x = area.left; x < area.right; ++x) {
            if (quality == 0) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            } else {
                out[x] = Gamma(row[x], kShifts[quality]);
            }
        }
    }
    return true;
}

// Works like RasterGlyphDirect, but with a matrix that doubles the glyph, so that each output
// pixel averages four gray samples. All metrics are halved again before they are handed out.
bool RasterGlyphSupersampled(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT level,
                             DWORD flags, STextGlyphMetrics* metrics) {
    level = std::clamp(level, 1u, 3u);
    const UINT format = GrayFormat(level);
    const UINT shift = level * 2;
    const MAT2 matrix = (flags & TEXT_CHAR_ROTATE) ? MAT2{{0, 0}, {0, -2}, {0, 2}, {0, 0}}
                                                   : MAT2{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc, code, format, &gm, 0, nullptr, &matrix);
    if (size == GDI_ERROR) {
        OutputSystemErrorText(GetLastError());
        return Fail(SRC_LOC);
    }
    const UINT bigWidth = size ? gm.gmBlackBoxX : 0;
    const UINT bigHeight = size ? gm.gmBlackBoxY : 0;
    // Rounds up as BoxFilter2x2 does, so the reported box matches the filtered plane: a 7 x 9 box
    // becomes 4 x 5.
    const INT width = static_cast<INT>((bigWidth + 1) >> 1);
    const INT height = static_cast<INT>((bigHeight + 1) >> 1);
    if (metrics)
        *metrics = STextGlyphMetrics{width,
                                     height,
                                     gm.gmptGlyphOrigin.x >> 1,
                                     gm.gmptGlyphOrigin.y >> 1,
                                     static_cast<SHORT>(gm.gmCellIncX >> 1),
                                     static_cast<SHORT>(gm.gmCellIncY >> 1)};
    if (size == 0) return (destination || metrics) ? true : Fail(SRC_LOC);
    if (!destination) return true;
    RECT area;
    if (!DrawArea(width, height, clip, &area)) return true;
    const UINT stride = (bigWidth + 3) & ~3u;
    const auto bits = FetchBits(dc, code, format, matrix, size, stride, bigHeight);
    if (!bits) return false;
    // Filters the whole box even when a clip is given. The rows stay a full stride apart
    // afterwards, so the loop below still steps by the old stride. The average keeps the format's
    // range, so the shift stays right: samples 64, 64, 64 and 0 give 48, which Gamma scales to 191
    // and brightens to 242.
    BoxFilter2x2(bigHeight, bigWidth, bits.get(), static_cast<INT>(stride));
    for (INT y = area.top; y < area.bottom; ++y) {
        const BYTE* row = bits.get() + static_cast<size_t>(y) * stride;
        BYTE* out = destination + static_cast<std::ptrdiff_t>(y) * pitch;
        for (INT x = area.left; x < area.right; ++x)
            out[x] = Gamma(row[x], shift);
    }
    return true;
}

void BoxFilter2x2(UINT rows, UINT columns, BYTE* plane, INT pitch) {
    const UINT outRows = (rows + 1) / 2, outColumns = (columns + 1) / 2;
    // Each output lies at or before the pixels it reads, so the halving can run in place.
    for (UINT oy = 0; oy < outRows; ++oy) {
        const BYTE* top = plane + static_cast<std::ptrdiff_t>(2 * oy) * pitch;
        // False only for the last row of an odd count, where reading a row further down would
        // leave the plane.
        const bool below = 2 * oy + 1 < rows;
        BYTE* out = plane + static_cast<std::ptrdiff_t>(oy) * pitch;
        for (UINT ox = 0; ox < outColumns; ++ox) {
            const UINT x = 2 * ox;
            const bool right = x + 1 < columns;
            UINT v;
            if (below && right) {
                v = (top[x] + top[x + 1] + top[pitch + x] + top[pitch + x + 1]) >> 2;
            } else if (below || right) {
                v = top[x] >> 1;
            } else {
                v = top[x] >> 2;
            }
            out[ox] = static_cast<BYTE>(v);
        }
    }
}

// ---- Character image ----------------------------------------------------------------------------

void CTextCharaImage::FreePlanes() {
    for (auto& plane : m_Planes)
        plane.Release();
}

bool CTextCharaImage::SetChar(UINT code, HFONT font, const TEXTMETRICW* metrics,
                              const STextCharStyle* style) {
    SetCode(code);
    return Rasterise(font, metrics, style);
}

bool CTextCharaImage::Rasterise(HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style) {
    FreePlanes();
    // Code 0 succeeds before the style and font are looked at, so both may be null. Only the image
    // offset, image rectangle and ABC widths are reset; the style, margins and box size keep their
    // values.
    if (m_Code == 0) {
        m_ImageOffset = POINT{};
        m_ImageRect = RECT{};
        m_AbcA = m_AbcB = m_AbcC = 0;
        return true;
    }
    if (!style) return Fail(SRC_LOC);
    // The screen's context: a glyph is measured and drawn without any window.
    HDC dc = GetDC(nullptr);
    if (!dc) return Fail(SRC_LOC);
    HGDIOBJ previous = SelectObject(dc, font);
    const bool done = previous ? InrRasterise(dc, metrics, *style) : Fail(SRC_LOC);
    // The font has to be out of the context before the context is released, so that its owner can
    // delete it.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // A step after the body was filled may have failed, for example reading the ABC widths, so the
    // planes are dropped again.
    if (!done) FreePlanes();
    return done;
}

// Order matters here: BuildEffects reads the body plane, and SetMetrics reads the cell height,
// advance, ascent and glyph origin stored just before it.
bool CTextCharaImage::InrRasterise(HDC dc, const TEXTMETRICW* metrics, const STextCharStyle& style) {
    TEXTMETRICW tm{};
    if (metrics) {
        tm = *metrics;
    } else if (!GetTextMetricsW(dc, &tm)) {
        return Fail(SRC_LOC);
    }
    const UINT quality = std::min<UINT>(style.quality, TEXT_QUALITY_MAX);
    const DWORD rasterFlags = style.flags & TEXT_CHAR_RASTER_FLAGS;
    STextGlyphMetrics gm{};
    // The first pass only measures, since the body plane can't be created until the black box is
    // known.
    if (!RasterGlyph(nullptr, 0, nullptr, dc, m_Code, quality, rasterFlags, &gm)) return false;
    // A glyph without pixels creates no body. This relies on Rasterise having released the planes,
    // or the previous character's body would remain.
    if (gm.blackBoxX > 0 && gm.blackBoxY > 0) {
        CAlphaSurface& body = m_Planes[0];
        if (!body.Create(static_cast<UINT>(gm.blackBoxX), static_cast<UINT>(gm.blackBoxY), 4, false) ||
            !body.Clear() ||
            !RasterGlyph(body.GetTopRow(), body.GetPitch(), nullptr, dc, m_Code, quality, rasterFlags,
                         nullptr))
            return Fail(SRC_LOC);
    }
    const SExtents extents = BuildEffects(style);
    ABC abc{};
    // First and last code are the same, so exactly one ABC structure is written.
    if (!GetCharABCWidthsW(dc, m_Code, m_Code, &abc)) {
        LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_CellHeight =
        static_cast<SHORT>((style.flags & TEXT_CHAR_FIXED_CELL) ? style.fixedCellHeight : tm.tmHeight);
    m_AbcA = abc.abcA;
    m_AbcB = static_cast<INT>(abc.abcB);
    m_AbcC = abc.abcC;
    // The A and C parts may be negative when a glyph overhangs its cell: -1 + 10 + 2 advances by
    // 11. This is the advance along the line before any rotation; SetMetrics decides which side of
    // the box it becomes.
    m_Advance = static_cast<SHORT>(m_AbcA + m_AbcB + m_AbcC);
    m_Ascent = static_cast<SHORT>(tm.tmAscent);
    m_InternalLeading = static_cast<SHORT>(tm.tmInternalLeading);
    m_CellIncX = gm.cellIncX;
    m_CellIncY = gm.cellIncY;
    m_GlyphOriginX = static_cast<SHORT>(gm.originX);
    m_GlyphOriginY = static_cast<SHORT>(gm.originY);
    SetMetrics(extents, style);
    return true;
}

// Leaves the body untouched, which is what lets ApplyStyle call it again without a font. The old
// effect planes go first, so none survives from an earlier style.
CTextCharaImage::SExtents CTextCharaImage::BuildEffects(const STextCharStyle& style) {
    m_Planes[1].Release();
    m_Planes[2].Release();
    const INT width = static_cast<INT>(m_Planes[0].GetWidth());
    const INT height = static_cast<INT>(m_Planes[0].GetHeight());
    SExtents extents{0, 0, width, height};
    if (width > 0 && height > 0) {
        extents = ComputeExtents(width, height, style);
        // On failure both planes are released, as the outline may have been made before the ring
        // failed. The extents still include the edge, so the placement is the same as with the
        // layers present.
        if ((style.flags & TEXT_CHAR_EDGE) && !BuildEdgeLayers(style)) {
            m_Planes[1].Release();
            m_Planes[2].Release();
        }
    }
    m_Style = style;
    return extents;
}

// Finds the box around body, outline and shadow with the body's top left at the origin; the
// margins are how far that box reaches left and up. For a 10 x 12 body with edge 2 and a shadow at
// (3, 3) cast by the body, the box runs from (-2, -2) to (13, 15): margins 2, size 15 x 17.
CTextCharaImage::SExtents CTextCharaImage::ComputeExtents(INT width, INT height,
                                                          const STextCharStyle& style) const {
    const INT ex = std::abs(static_cast<INT>(style.edgeX));
    const INT ey = std::abs(static_cast<INT>(style.edgeY));
    const bool edge = (style.flags & TEXT_CHAR_EDGE) != 0;
    const RECT body{0, 0, width, height};
    const RECT outline = edge ? RECT{-ex, -ey, width + ex, height + ey} : body;
    INT left = outline.left, top = outline.top, right = outline.right, bottom = outline.bottom;
    if (style.flags & TEXT_CHAR_SHADOW) {
        // A shadow cast by the outline or ring starts from the larger box. In the example above it
        // would reach (15, 17), making the image 17 x 19.
        const bool outlined = edge && (style.flags & (TEXT_CHAR_SHADOW_DILATED | TEXT_CHAR_SHADOW_RING));
        const RECT& base = outlined ? outline : body;
        left = std::min<INT>(left, base.left + style.shadowX);
        top = std::min<INT>(top, base.top + style.shadowY);
        right = std::max<INT>(right, base.right + style.shadowX);
        bottom = std::max<INT>(bottom, base.bottom + style.shadowY);
    } else {
        // A missing shadow counts as a box at the origin.
        left = std::min(left, 0);
        top = std::min(top, 0);
    }
    SExtents extents;
    extents.marginX = -left;
    extents.marginY = -top;
    extents.width = right + extents.marginX;
    extents.height = bottom + extents.marginY;
    return extents;
}

bool CTextCharaImage::BuildEdgeLayers(const STextCharStyle& style) {
    // The body sits at (ex, ey) of the effect planes and every offset stays within 0 to 2 x the
    // reach, so nothing is written outside them whatever the sign of the edge or the shadow.
    const INT ex = std::abs(static_cast<INT>(style.edgeX));
    const INT ey = std::abs(static_cast<INT>(style.edgeY));
    // Checked before any plane is created, because each body pixel is spread over (2ex + 1) x (2ey
    // + 1) cells, already 16641 at the limit.
    if (ex > TEXT_EDGE_MAX || ey > TEXT_EDGE_MAX) return Fail(SRC_LOC);
    const CAlphaSurface& body = m_Planes[0];
    const INT width = static_cast<INT>(body.GetWidth()), height = static_cast<INT>(body.GetHeight());
    CAlphaSurface& dilated = m_Planes[1];
    if (!dilated.Create(static_cast<UINT>(width + 2 * ex), static_cast<UINT>(height + 2 * ey), 4, false))
        return Fail(SRC_LOC);
    // The loop below adds to what is there, so the plane must start at zero. The ring needs no
    // clearing, since each of its rows is copied over in full.
    dilated.Clear();
    const bool ring = (style.flags & (TEXT_CHAR_EDGE_RING | TEXT_CHAR_SHADOW_RING)) != 0;
    if (ring && !m_Planes[2].Create(dilated.GetWidth(), dilated.GetHeight(), 4, false)) return Fail(SRC_LOC);

    const INT bodyPitch = body.GetPitch(), pitch = dilated.GetPitch();
    for (INT y = 0; y < height; ++y) {
        const BYTE* source = body.GetTopRow() + static_cast<std::ptrdiff_t>(y) * bodyPitch;
        for (INT x = 0; x < width; ++x) {
            // Each body pixel adds a third of its coverage to every cell within reach, so the
            // outline is soft around lone pixels and solid where three full ones overlap: 255 adds
            // 85, and three times 85 is 255. Coverage below 3 adds nothing.
            const UINT add = source[x] / 3;
            if (add == 0) continue;
            for (INT oy = 0; oy <= 2 * ey; ++oy) {
                // The block starts at the body pixel's own indices, not at minus the reach: with
                // the body shifted by (ex, ey) in this plane, the block from x to x + 2ex is
                // centred on the pixel.
                BYTE* row = dilated.GetTopRow() + static_cast<std::ptrdiff_t>(y + oy) * pitch + x;
                for (INT ox = 0; ox <= 2 * ex; ++ox)
                    row[ox] = static_cast<BYTE>(std::min<UINT>(row[ox] + add, 255));
            }
        }
    }
    // The ring is the finished outline minus the body, so it can only be made after the spreading
    // loop. Where the outline is 255, a body pixel of 90 leaves 165 and a full one leaves 0.
    if (ring) {
        CAlphaSurface& out = m_Planes[2];
        for (INT y = 0; y < static_cast<INT>(dilated.GetHeight()); ++y) {
            const BYTE* from = dilated.GetTopRow() + static_cast<std::ptrdiff_t>(y) * pitch;
            BYTE* to = out.GetTopRow() + static_cast<std::ptrdiff_t>(y) * out.GetPitch();
            std::memcpy(to, from, dilated.GetWidth());
            const INT by = y - ey;
            // Rows above and below the body have nothing to subtract and stay as copied.
            if (by < 0 || by >= height) continue;
            const BYTE* source = body.GetTopRow() + static_cast<std::ptrdiff_t>(by) * bodyPitch;
            for (INT x = 0; x < width; ++x)
                to[x + ex] = static_cast<BYTE>(std::max(0, to[x + ex] - source[x]));
        }
    }
    return true;
}

// Places image and cell from the font and glyph values that InrRasterise stored. ApplyStyle comes
// here too, with those values unchanged and new extents.
void CTextCharaImage::SetMetrics(const SExtents& extents, const STextCharStyle& style) {
    const INT mx = extents.marginX, my = extents.marginY;
    if (style.flags & TEXT_CHAR_ROTATE) {
        // In vertical writing the cell lies to the left of the character position and its sides
        // swap: a cell height of 16 gives an offset of -17 and a box 16 wide, with the advance
        // running downwards as the box height.
        m_CellOffsetX = static_cast<SHORT>(-m_CellHeight - 1);
        m_ImageOffset.x = m_GlyphOriginX - m_InternalLeading - m_Ascent - mx - 1;
        m_ImageOffset.y = -my - m_GlyphOriginY;
        m_BoxWidth = m_CellHeight;
        m_BoxHeight = m_Advance;
    } else {
        m_CellOffsetX = 0;
        m_ImageOffset.x = m_GlyphOriginX - mx;
        // The glyph origin is measured upwards from the baseline, so it is subtracted. With
        // internal leading 2, ascent 14, origin 12 and margin 2 the image starts at 2 and the
        // body, one margin further in, at 4.
        m_ImageOffset.y = m_InternalLeading + m_Ascent - m_GlyphOriginY - my;
        m_BoxWidth = m_Advance;
        m_BoxHeight = m_CellHeight;
    }
    m_MarginX = static_cast<SHORT>(mx);
    m_MarginY = static_cast<SHORT>(my);
    m_CellOffsetY = 0;
    m_Style = style;
    m_ImageRect = RECT{0, 0, extents.width, extents.height};
}

// The glyph's pixels aren't made again, so whatever shaped them is carried over from the stored
// style into the effective one.
bool CTextCharaImage::ApplyStyle(const STextCharStyle* style, bool* changed) {
    if (!style) return Fail(SRC_LOC);
    STextCharStyle effective = *style;
    effective.quality = m_Style.quality;
    effective.fixedCellHeight = m_Style.fixedCellHeight;
    effective.flags = (style->flags & ~TEXT_CHAR_RASTER_FLAGS) | (m_Style.flags & TEXT_CHAR_RASTER_FLAGS);
    // Edge sizes count only while the new style draws an edge. Switching the edge on is already
    // caught by the comparison of the flags.
    const bool edgeChanged =
        (style->flags & TEXT_CHAR_EDGE) && (style->edgeX != m_Style.edgeX || style->edgeY != m_Style.edgeY);
    const bool rebuild = style->flags != m_Style.flags || edgeChanged;
    if (rebuild) {
        // The margins may have moved with the new extents, so the metrics have to follow each
        // rebuild.
        SetMetrics(BuildEffects(effective), effective);
    } else {
        m_Style = effective;
    }
    // The output may be null; it is written only on success.
    if (changed) *changed = rebuild;
    return true;
}

bool CTextCharaImage::GetStyle(STextCharStyle* style) const {
    if (!style) return Fail(SRC_LOC);
    *style = m_Style;
    return true;
}

bool CTextCharaImage::GetCellRect(RECT* rect) const {
    if (!rect) return Fail(SRC_LOC);
    // The image's own origin is its top left including margins, so an unrotated cell starts
    // exactly at the margins.
    const INT left = m_MarginX + m_CellOffsetX, top = m_MarginY + m_CellOffsetY;
    *rect = RECT{left, top, left + m_BoxWidth, top + m_BoxHeight};
    return true;
}

bool CTextCharaImage::GetImageRect(RECT* rect) const {
    if (!rect) return Fail(SRC_LOC);
    *rect = RECT{m_ImageOffset.x, m_ImageOffset.y, m_ImageOffset.x + m_ImageRect.right,
                 m_ImageOffset.y + m_ImageRect.bottom};
    return true;
}

bool CTextCharaImage::GetCellOffset(POINT* offset) const {
    if (!offset) return Fail(SRC_LOC);
    *offset = POINT{m_CellOffsetX, m_CellOffsetY};
    return true;
}

// Describes the planes as one strip in the order body, outline, ring. With a body 10 wide and an
// edge of 2, the others are 14 wide, start at 10 and 24, and the strip is 38 wide. The plane
// pointers refer to this image's members, so the image must outlive their use, and restyling or
// rasterising changes what they show.
bool CTextCharaImage::GetLayers(STextCharLayers* layers) const {
    if (!layers) return Fail(SRC_LOC);
    *layers = STextCharLayers{};
    const CAlphaSurface& body = m_Planes[0];
    const CAlphaSurface& dilated = m_Planes[1];
    const CAlphaSurface& ring = m_Planes[2];
    const INT bw = static_cast<INT>(body.GetWidth()), dw = static_cast<INT>(dilated.GetWidth());
    layers->totalWidth = bw + dw + static_cast<INT>(ring.GetWidth());
    for (const CAlphaSurface& plane : m_Planes) {
        layers->height = std::max(layers->height, static_cast<INT>(plane.GetHeight()));
        // Empty planes are left out of the list. This doesn't disturb the source positions,
        // because those are sums of widths.
        if (plane.GetWidth() && plane.GetHeight()) layers->planes[layers->planeCount++] = &plane;
    }
    const DWORD flags = m_Style.flags;
    // The body's place relative to the character position. SetMetrics subtracted the margins from
    // the offset, so adding them back gives a point that doesn't depend on the effects.
    const INT d = m_ImageOffset.x + m_MarginX, e = m_ImageOffset.y + m_MarginY;
    const INT ex = std::abs(static_cast<INT>(m_Style.edgeX)), ey = std::abs(static_cast<INT>(m_Style.edgeY));
    auto size = [](const CAlphaSurface& plane) {
        return std::pair<INT, INT>{static_cast<INT>(plane.GetWidth()), static_cast<INT>(plane.GetHeight())};
    };
    auto layer = [](INT x, INT y, INT srcX, std::pair<INT, INT> wh) {
        return STextLayerRect{x, y, srcX, 0, wh.first, wh.second};
    };
    const bool edge = (flags & TEXT_CHAR_EDGE) != 0;
    // A layer that is not set keeps width 0 and so isn't drawn. The ring flag hides the body only
    // together with the edge flag.
    if (!(edge && (flags & TEXT_CHAR_EDGE_RING))) layers->body = layer(d, e, 0, size(body));
    if (flags & TEXT_CHAR_SHADOW) {
        const INT dx = m_Style.shadowX, dy = m_Style.shadowY;
        // The outline wins when both shadow shapes are set; without an edge the shadow falls back
        // to the body's shape. The reach is subtracted because the body begins that far inside the
        // effect planes. The shadow offset is read from the style here, so a changed offset takes
        // effect without new planes.
        if (edge && (flags & TEXT_CHAR_SHADOW_DILATED)) {
            layers->shadow = layer(d + dx - ex, e + dy - ey, bw, size(dilated));
        } else if (edge && (flags & TEXT_CHAR_SHADOW_RING)) {
            layers->shadow = layer(d + dx - ex, e + dy - ey, bw + dw, size(ring));
        } else {
            layers->shadow = layer(d + dx, e + dy, 0, size(body));
        }
    }
    if (edge) {
        layers->edge = (flags & TEXT_CHAR_EDGE_RING) ? layer(d - ex, e - ey, bw + dw, size(ring))
                                                     : layer(d - ex, e - ey, bw, size(dilated));
    }
    return true;
}
