// Character images: one character rasterised once on the CPU through the glyph-outline interface
// into an 8-bit coverage plane, with two planes derived from it for effects (a dilated outline and
// the ring of that outline without the body) and the metrics that place it. Text fields pack the
// planes side by side into shared glyph textures and draw them as tinted quads.
//
// Coordinates: an image's layers are placed relative to the character position by the image
// offset; the body lies at the margins inside the image. Colours are GDI-ordered (red in the low
// byte). An image is used by one thread at a time; rasterising may run on any thread, since the font
// layer serialises its calls.
#pragma once

#include <array>

#include "Common/DirectGraphics/AlphaSurface.h"
#include "Platform/font/WinFont.h"

// Style flags. The low 16 bits are fixed when the glyph is rasterised; the others pick effects.
constexpr DWORD TEXT_CHAR_ROTATE = 0x1;  // a quarter turn clockwise, for vertical writing
constexpr DWORD TEXT_CHAR_RASTER_FLAGS = 0xFFFF;
constexpr DWORD TEXT_CHAR_SHADOW = 0x10000;
constexpr DWORD TEXT_CHAR_EDGE = 0x20000;            // builds the dilated outline; draws an edge layer
constexpr DWORD TEXT_CHAR_EDGE_RING = 0x40000;       // with EDGE: the edge is the ring, the body not drawn
constexpr DWORD TEXT_CHAR_SHADOW_DILATED = 0x80000;  // with SHADOW and EDGE: the shadow is the outline
constexpr DWORD TEXT_CHAR_SHADOW_RING = 0x100000;    // with SHADOW and EDGE: the shadow is the ring
constexpr DWORD TEXT_CHAR_FIXED_CELL = 0x200000;     // the cell height is the style's, not the font's

// Qualities 0-3 rasterise directly (1 bit, 2, 4 and 8-bit gray); 4-6 at twice the size in gray and
// reduce by a 2 x 2 box filter. Above 6 counts as 6.
constexpr UINT TEXT_QUALITY_MAX = 6;

struct STextCharStyle {
    COLORREF colour;
    DWORD flags;
    BYTE quality;
    BYTE reserved;
    SHORT shadowX;
    SHORT shadowY;
    COLORREF shadowColour;
    WORD shadowAlpha;  // 0-255
    SHORT edgeX;       // reach of the outline on each side, in pixels
    SHORT edgeY;
    COLORREF edgeColour;
    WORD edgeAlpha;
    SHORT fixedCellHeight;
};

// What the rasteriser measures: the black box and its origin (y up from the baseline) and the
// advance after the rotation (y down).
struct STextGlyphMetrics {
    INT blackBoxX;
    INT blackBoxY;
    INT originX;
    INT originY;
    SHORT cellIncX;
    SHORT cellIncY;
};

// One layer to draw: where it goes relative to the character position, and where its plane lies
// in the packed strip of the image's planes.
struct STextLayerRect {
    INT destX;
    INT destY;
    INT srcX;
    INT srcY;
    INT width;  // 0: the layer is not drawn
    INT height;
};

// What packing and drawing need of an image.
struct STextCharLayers {
    INT totalWidth;                  // the planes side by side
    INT height;                      // the tallest plane
    const CAlphaSurface* planes[3];  // the planes that are not empty: body, dilated outline, ring
    UINT planeCount;
    STextLayerRect body;
    STextLayerRect shadow;
    STextLayerRect edge;
};

// Brightens mid-level coverage: entry i is min(255, trunc(sqrt(i / 255) x 255 x 1.1)), 0 and 255
// kept. Made once, on first use.
const std::array<BYTE, 256>& TextGammaTable();

// Rasterises a glyph of the font selected into dc at the quality (above 6 counts as 6) with the
// raster flags (TEXT_CHAR_ROTATE) into destination, a plane of the black box's size (top row and
// pitch), only inside clip when one is given. With a null destination only the metrics are made.
// False (logged) when the glyph cannot be had, or for an empty glyph with neither a destination
// nor a metrics output.
bool RasterGlyph(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT quality, DWORD flags,
                 STextGlyphMetrics* metrics);
// Quality 0-3.
bool RasterGlyphDirect(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT quality,
                       DWORD flags, STextGlyphMetrics* metrics);
// Level 1-3 (quality - 3): 2, 4 or 8-bit gray at twice the size, halved by BoxFilter2x2.
bool RasterGlyphSupersampled(BYTE* destination, INT pitch, const RECT* clip, HDC dc, UINT code, UINT level,
                             DWORD flags, STextGlyphMetrics* metrics);
// Halves a plane of rows x columns in place: each pixel is the sum of a 2 x 2 block shifted right
// by 2. An odd last column takes the top pixel of its pair shifted right by 1, an odd last row the
// left pixel of its pair shifted right by 1, the odd corner its pixel shifted right by 2.
void BoxFilter2x2(UINT rows, UINT columns, BYTE* plane, INT pitch);

class CTextCharaImage {
public:
    CTextCharaImage() = default;
    virtual ~CTextCharaImage() = default;
    CTextCharaImage(const CTextCharaImage&) = delete;
    CTextCharaImage& operator=(const CTextCharaImage&) = delete;

    void SetCode(UINT code) { m_Code = code; }
    // Stores the code, then Rasterise.
    bool SetChar(UINT code, HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style);
    // Rasterises the stored code with the font (selected into the main window's device context for
    // the call) and builds the effect planes of the style; metrics null reads the font's. Code 0
    // gives an empty image. A failure is logged and leaves the planes freed.
    bool Rasterise(HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style);
    // Takes a new style, keeping the quality, fixed cell height and raster flags the glyph was made
    // with. The effect planes are built again only when the flags or (with an edge) the edge size
    // change; changed says whether they were. A colour, alpha or shadow offset change alone never
    // touches the planes.
    bool ApplyStyle(const STextCharStyle* style, bool* changed);
    bool GetStyle(STextCharStyle* style) const;
    // The cell in image coordinates: margins plus cell offset, box width x box height.
    bool GetCellRect(RECT* rect) const;
    // The image relative to the character position.
    bool GetImageRect(RECT* rect) const;
    bool GetCellOffset(POINT* offset) const;
    bool GetLayers(STextCharLayers* layers) const;

    UINT GetCode() const { return m_Code; }
    POINT GetImageOffset() const { return m_ImageOffset; }
    const CAlphaSurface& GetBodyPlane() const { return m_Planes[0]; }
    const CAlphaSurface& GetDilatedPlane() const { return m_Planes[1]; }
    const CAlphaSurface& GetRingPlane() const { return m_Planes[2]; }
    INT GetAbcA() const { return m_AbcA; }
    INT GetAbcB() const { return m_AbcB; }
    INT GetAbcC() const { return m_AbcC; }
    SHORT GetCellHeight() const { return m_CellHeight; }
    SHORT GetAdvance() const { return m_Advance; }
    SHORT GetBoxWidth() const { return m_BoxWidth; }
    SHORT GetBoxHeight() const { return m_BoxHeight; }
    SHORT GetAscent() const { return m_Ascent; }
    SHORT GetInternalLeading() const { return m_InternalLeading; }
    SHORT GetCellIncX() const { return m_CellIncX; }
    SHORT GetCellIncY() const { return m_CellIncY; }
    const STextCharStyle& Style() const { return m_Style; }
    POINT GetMargin() const { return POINT{m_MarginX, m_MarginY}; }
    POINT GetGlyphOrigin() const { return POINT{m_GlyphOriginX, m_GlyphOriginY}; }

protected:
    // For newlines, which are never rasterised.
    void SetBoxWidth(SHORT width) { m_BoxWidth = width; }
    void SetBoxHeight(SHORT height) { m_BoxHeight = height; }

private:
    struct SExtents {
        INT marginX = 0;
        INT marginY = 0;
        INT width = 0;
        INT height = 0;
    };

    void FreePlanes();
    // Rasterise with the font selected into dc.
    bool InrRasterise(HDC dc, const TEXTMETRICW* metrics, const STextCharStyle& style);
    // Builds the effect planes of the style around the body and stores the style. Always succeeds:
    // an effect plane that cannot be made is logged and left empty.
    SExtents BuildEffects(const STextCharStyle& style);
    SExtents ComputeExtents(INT width, INT height, const STextCharStyle& style) const;
    bool BuildEdgeLayers(const STextCharStyle& style);
    void SetMetrics(const SExtents& extents, const STextCharStyle& style);

    POINT m_ImageOffset{};
    UINT m_Code = 0;
    CAlphaSurface m_Planes[3];  // body, dilated outline, ring
    RECT m_ImageRect{};
    INT m_AbcA = 0;
    INT m_AbcB = 0;
    INT m_AbcC = 0;
    SHORT m_CellHeight = 0;
    SHORT m_Advance = 0;
    SHORT m_BoxHeight = 0;
    SHORT m_BoxWidth = 0;
    SHORT m_Ascent = 0;
    SHORT m_InternalLeading = 0;
    SHORT m_CellIncX = 0;
    SHORT m_CellIncY = 0;
    STextCharStyle m_Style{};
    SHORT m_MarginX = 0;
    SHORT m_MarginY = 0;
    SHORT m_CellOffsetX = 0;
    SHORT m_CellOffsetY = 0;
    SHORT m_GlyphOriginX = 0;
    SHORT m_GlyphOriginY = 0;
};
