// The nine-slice frame: one square texture cut into four corners, four edges and a centre, each
// drawn at its source size, stretched or tiled over its cell of a frame of any size. All quads go
// to the device in one indexed draw (two with a mask texture). Setters only mark what changed;
// the vertices are refilled once, at the next Update or Draw. Main thread only.
#pragma once

#include <memory>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/D3DX.h"

class CGraphics;
class CVTexture;

// Margins in the order of SPolyWindowDesc::margins.
constexpr DWORD POLY_MARGIN_LEFT = 0;
constexpr DWORD POLY_MARGIN_RIGHT = 1;
constexpr DWORD POLY_MARGIN_TOP = 2;
constexpr DWORD POLY_MARGIN_BOTTOM = 3;
constexpr DWORD POLY_MARGIN_HCENTER = 4;
constexpr DWORD POLY_MARGIN_VCENTER = 5;
constexpr DWORD POLY_MARGIN_COUNT = 6;

// Parts in the order of SPolyWindowDesc::parts.
constexpr DWORD POLY_PART_TOP_LEFT = 0;
constexpr DWORD POLY_PART_TOP_RIGHT = 1;
constexpr DWORD POLY_PART_BOTTOM_LEFT = 2;
constexpr DWORD POLY_PART_BOTTOM_RIGHT = 3;
constexpr DWORD POLY_PART_TOP = 4;
constexpr DWORD POLY_PART_BOTTOM = 5;
constexpr DWORD POLY_PART_LEFT = 6;
constexpr DWORD POLY_PART_RIGHT = 7;
constexpr DWORD POLY_PART_CENTER = 8;
constexpr DWORD POLY_PART_COUNT = 9;

// Sizing word of a part: a horizontal mode ORed with a vertical mode, and the skip bit.
constexpr DWORD POLY_SIZE_H_FIXED = 0;
constexpr DWORD POLY_SIZE_H_STRETCH = 1;
constexpr DWORD POLY_SIZE_H_WRAP = 2;
constexpr DWORD POLY_SIZE_H_NONE = 3;
constexpr DWORD POLY_SIZE_H_MASK = 0x3;
constexpr DWORD POLY_SIZE_V_FIXED = 0;
constexpr DWORD POLY_SIZE_V_STRETCH = 16;
constexpr DWORD POLY_SIZE_V_WRAP = 32;
constexpr DWORD POLY_SIZE_V_NONE = 48;
constexpr DWORD POLY_SIZE_V_MASK = 0x30;
constexpr DWORD POLY_SIZE_SKIP = 0x10000000;

constexpr HRESULT E_POLY_NOT_READY = MakeHr(0x80040203);  // no arrays or no texture

// Where a frame's size defaults its maximum to.
constexpr LONG POLY_DEFAULT_MAX_WIDTH = 800;
constexpr LONG POLY_DEFAULT_MAX_HEIGHT = 600;

struct SPolyWindowPart {
    LONG x, y;     // top-left source position in the texture
    DWORD sizing;  // POLY_SIZE_*
};

struct SPolyWindowDesc {
    LONG margins[POLY_MARGIN_COUNT];
    SPolyWindowPart parts[POLY_PART_COUNT];
    const POINT* statusOffsets;  // shift of every part's source position, by status
    DWORD statusCount;
    LONG minWidth, minHeight, maxWidth, maxHeight;  // negative: the default
    LONG insetLeft, insetTop, insetRight, insetBottom;
    CVTexture* texture;  // square; not owned
};

// Pre-transformed vertices of the frame pass and of the mask pass.
struct SPolyVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
struct SPolyMaskVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
    float mu, mv;
};

class CPolyWindow {
public:
    // Draws nothing until Setup has succeeded.
    CPolyWindow();
    virtual ~CPolyWindow();
    CPolyWindow(const CPolyWindow&) = delete;
    CPolyWindow& operator=(const CPolyWindow&) = delete;

    // E_INVALIDARG for a null description or texture, a negative margin or part position, or a
    // maximum below the minimum. Missing limits default to the margin sums (minimum) and to the
    // larger of that and 800 x 600 (maximum). The status goes back to 0; the size is kept.
    HRESULT Setup(const SPolyWindowDesc* desc);
    HRESULT SetPosition(LONG x, LONG y);
    HRESULT SetPositionPt(const POINT* point);
    // Each value clamped into the description's limits.
    HRESULT SetSize(LONG width, LONG height);
    HRESULT SetColorComponents(BYTE red, BYTE green, BYTE blue);
    // 0x00BBGGRR.
    HRESULT SetColor(DWORD color);
    HRESULT SetOpacity(BYTE opacity);
    // Rounded down to whole numbers.
    HRESULT SetOffset(const D3DXVECTOR2* offset);
    HRESULT SetOffsetXY(float x, float y);
    HRESULT SetScale(const D3DXVECTOR2* scale);
    HRESULT SetScaleXY(float x, float y);
    // Below 7.
    HRESULT SetBlend(DWORD blend);
    // Below the description's status count.
    HRESULT SetStatus(DWORD status);
    // A texture needs a rectangle; the mask rectangle maps onto the 800 x 600 screen.
    HRESULT SetMaskTexture(CVTexture* mask, const RECT* rect, BYTE alpha);

    // Rebuilds what changed.
    HRESULT Update();
    // Updates, then draws; a clip rectangle becomes the viewport (left set afterwards).
    HRESULT Draw(CGraphics* graphics, const RECT* clip);

    LONG GetX() const { return m_X; }
    LONG GetY() const { return m_Y; }
    LONG GetWidth() const { return m_Width; }
    LONG GetHeight() const { return m_Height; }
    LONG GetMinWidth() const { return m_Desc.minWidth; }
    LONG GetMinHeight() const { return m_Desc.minHeight; }
    LONG GetMaxWidth() const { return m_Desc.maxWidth; }
    LONG GetMaxHeight() const { return m_Desc.maxHeight; }
    DWORD GetBlend() const { return m_Blend; }
    BYTE GetOpacity() const { return m_Opacity; }
    BYTE GetMaskAlpha() const { return m_MaskAlpha; }
    // The filled vertices: four a quad (top-left, top-right, bottom-left, bottom-right).
    const SPolyVertex* GetVertices() const { return m_pVertices.get(); }
    const SPolyMaskVertex* GetMaskVertices() const { return m_pMaskVertices.get(); }
    DWORD GetVertexCount() const { return m_VertexCount; }
    DWORD GetTriangleCount() const { return m_TriangleCount; }
    // Quads the arrays hold.
    DWORD GetCapacity() const { return m_Capacity; }

private:
    struct SGrid {
        LONG colX[3], colW[3];  // left, centre, right
        LONG rowY[3], rowH[3];  // top, centre, bottom
    };

    SGrid InrGrid(LONG width, LONG height) const;
    DWORD InrCountQuads(LONG width, LONG height) const;
    HRESULT InrAllocate(DWORD quads);
    HRESULT UpdateVertices();

    SPolyWindowDesc m_Desc{};
    std::unique_ptr<POINT[]> m_pStatusOffsets;
    LONG m_X = 0, m_Y = 0;
    LONG m_Width = 0, m_Height = 0;
    LONG m_HMarginSum = 0, m_VMarginSum = 0;
    float m_OffsetX = 0.0f, m_OffsetY = 0.0f;
    float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    std::unique_ptr<SPolyVertex[]> m_pVertices;
    std::unique_ptr<SPolyMaskVertex[]> m_pMaskVertices;
    std::unique_ptr<WORD[]> m_pIndices;
    DWORD m_Capacity = 0;
    DWORD m_VertexCount = 0, m_TriangleCount = 0;
    DWORD m_Blend = 0;
    BYTE m_Red = 255, m_Green = 255, m_Blue = 255, m_Opacity = 255;
    DWORD m_Changes = 0;
    DWORD m_Status = 0;
    CVTexture* m_pMask = nullptr;
    RECT m_MaskRect{};
    BYTE m_MaskAlpha = 255;
};
