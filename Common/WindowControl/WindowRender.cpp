/*
 * Builds one renderer per layer record of a skin and draws them in list order as a window. Setup
 * fills the list, while the setters only store a value and raise a change flag. Draw runs Layout
 * first, which hands position, size and opacities to each layer when a flag is up or the player's
 * opacity setting has moved. Each layer resolves its anchors at that point and keeps the result
 * for its own Draw. The layers hold plain pointers to textures taken from the list given to Setup
 * and release none of them.
 */
#include "Common/WindowControl/WindowRender.h"

#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/WindowControl/SkinImage.h"
#include "Lib/app/Log.h"

namespace AdvWindow {

namespace {

// Bits of CWindowRender::m_Changes, raised by the setters and tested in Layout.
constexpr DWORD kChangePosition = 0x1;
constexpr DWORD kChangeSize = 0x2;
constexpr DWORD kChangeOpacity = 0x4;

}  // namespace

// The product is computed before the division, so little is lost to rounding: a chosen opacity of
// 200 in a window at 128 gives 200 * 128 / 255 = 100.
BYTE LayerDrawnOpacity(DWORD value, BYTE base, BYTE frame, BYTE window) {
    return static_cast<BYTE>(ChooseSkinOpacity(value, base, frame) * window / 255);
}

// ---- Variable layer

HRESULT CWindowRender_VariableLayer::Setup(const SVariableLayerInfo* record, CVTexture* texture) {
    if (!record || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    SPolyWindowDesc desc{};
    for (DWORD i = 0; i < POLY_MARGIN_COUNT; ++i)
        desc.margins[i] = static_cast<LONG>(record->frame[i]);
    for (DWORD i = 0; i < POLY_PART_COUNT; ++i)
        desc.parts[i] = record->parts[i];
    desc.statusOffsets = record->statusOffset;
    desc.statusCount = SKIN_STATUS_COUNT;
    desc.minWidth = record->minSize.cx;
    desc.minHeight = record->minSize.cy;
    desc.maxWidth = record->maxSize.cx;
    desc.maxHeight = record->maxSize.cy;
    desc.texture = texture;
    // The blend can only be applied to a frame that was set up. The layer's own fields are copied
    // last, so a failure in either call leaves them as they were.
    HRESULT hr = m_Frame.Setup(&desc);
    if (SUCCEEDED(hr)) hr = m_Frame.SetBlend(record->blend);
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < 4; ++i)
        m_Edges[i] = record->areaMargin[i];
    m_Opacity = record->opacity;
    m_Blend = record->blend;
    return S_OK;
}

HRESULT CWindowRender_VariableLayer::Draw(CGraphics* graphics, const RECT* clip) {
    return m_Frame.Draw(graphics, clip);
}

// Each edge is resolved separately against the window's span on its axis, so the frame stretches
// or moves with the window depending on its four anchors.
HRESULT CWindowRender_VariableLayer::Layout(const POINT& position, const SIZE& size, BYTE base, BYTE frame,
                                            BYTE window) {
    LONG left = CalcAnchoredPos(position.x, position.x + size.cx, m_Edges[0]);
    LONG top = CalcAnchoredPos(position.y, position.y + size.cy, m_Edges[1]);
    const LONG right = CalcAnchoredPos(position.x, position.x + size.cx, m_Edges[2]);
    const LONG bottom = CalcAnchoredPos(position.y, position.y + size.cy, m_Edges[3]);
    // In a window too small for its margins the edges can cross. The near edge is then pulled back
    // to the far one, so the size never goes negative: left 120 and right 100 become left 100 and
    // width 0.
    if (right < left) left = right;
    if (bottom < top) top = bottom;
    m_Frame.SetPosition(left, top);
    m_Frame.SetSize(right - left, bottom - top);
    m_Frame.SetOpacity(LayerDrawnOpacity(m_Opacity, base, frame, window));
    m_LastWindowOpacity = window;
    return m_Frame.Update();
}

// The mask is given the window opacity of the latest Layout, or 255 if none has run yet.
HRESULT CWindowRender_VariableLayer::SetMaskTexture(CVTexture* mask, const RECT* rect) {
    return m_Frame.SetMaskTexture(mask, rect, m_LastWindowOpacity);
}

// ---- Fixed layer

HRESULT CWindowRender_FixedLayer::Setup(const SFixedLayerInfo* record, CVTexture* texture) {
    if (!record || !texture) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_X = record->x;
    m_Y = record->y;
    m_Opacity = record->opacity;
    m_Blend = record->blend;
    for (DWORD i = 0; i < SKIN_STATUS_COUNT; ++i)
        m_StatusOffset[i] = record->statusOffset[i];
    m_pTexture = texture;
    m_SrcX = record->srcX;
    m_SrcY = record->srcY;
    m_Width = record->width;
    m_Height = record->height;
    return S_OK;
}

// Only the anchor point depends on the window; the image keeps its source size. The results are
// stored for Draw, which sees a new position or opacity only after another Layout.
HRESULT CWindowRender_FixedLayer::Layout(const POINT& position, const SIZE& size, BYTE base, BYTE frame,
                                         BYTE window) {
    m_Drawn.x = CalcAnchoredPos(position.x, position.x + size.cx, m_X);
    m_Drawn.y = CalcAnchoredPos(position.y, position.y + size.cy, m_Y);
    m_DrawnOpacity = LayerDrawnOpacity(m_Opacity, base, frame, window);
    // The mask pass follows the window and frame opacity but not the layer's own choice: window
    // 128 with frame 255 gives 128.
    m_MaskAlpha = static_cast<BYTE>(window * frame / 255);
    return S_OK;
}

// A null mask turns the masked pass off, and the old rectangle stays behind unread. The pointer is
// kept for later draws, so the mask has to remain valid until it is replaced or cleared.
HRESULT CWindowRender_FixedLayer::SetMaskTexture(CVTexture* mask, const RECT* rect) {
    if (mask && !rect) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_pMask = mask;
    if (mask) m_MaskRect = *rect;
    return S_OK;
}

// With a mask set and a mask alpha above 0 the image is drawn twice from the same source
// rectangle: first through the mask, then normally on top with the layer's blend and opacity.
HRESULT CWindowRender_FixedLayer::Draw(CGraphics* graphics, const RECT* clip) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const RECT source{m_SrcX, m_SrcY, m_SrcX + m_Width, m_SrcY + m_Height};
    const float x = static_cast<float>(m_Drawn.x), y = static_cast<float>(m_Drawn.y);
    if (m_pMask && m_MaskAlpha > 0) {
        graphics->ApplyDefaultStates();
        graphics->SetPointFilter(0);
        graphics->SetDefaultFilter(1);
        DrawTextureMasked(graphics, clip, x, y, m_pTexture, &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                          m_MaskAlpha, m_pMask, &m_MaskRect, false);
    }
    // The states are set again here because the masked pass changed the default filter, and
    // because without a mask nothing has set them yet.
    graphics->ApplyDefaultStates();
    graphics->SetPointFilter(0);
    return DrawTexture(graphics, clip, m_Drawn.x, m_Drawn.y, m_pTexture, &source, 0.0f, 0.0f, 1.0f, 1.0f,
                       0.0f, 0xFFFFFF, m_DrawnOpacity, m_Blend);
}

// ---- Window

CWindowRender::~CWindowRender() {
    ClearLayers();
}

// The arguments are checked before anything is cleared, so a rejected call keeps the present
// layers. The texture list must be stored before the loop, since adding a layer reads it.
HRESULT CWindowRender::Setup(const CWindowSkinInfo* info, CSkinVTextureList* textures) {
    if (!info || !textures || textures->GetCount() == 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    ClearLayers();
    m_pTextures = textures;
    for (DWORD i = 0; i < info->GetLayerCount(); ++i) {
        const HRESULT hr = AddLayer(info->GetLayer(i));
        if (FAILED(hr)) {
            ClearLayers();
            m_pTextures = nullptr;
            return hr;
        }
    }
    // Both flags force the next Layout to place the new layers even if the window itself has not
    // moved.
    m_Changes |= kChangePosition | kChangeSize;
    m_LastSetting = -1;
    // Layout narrows this to a BYTE, so -1 reaches the layers as 255.
    m_FrameOpacity = -1;
    return S_OK;
}

// The kind tag alone decides the downcast, so a record must really be of the type its kind names.
HRESULT CWindowRender::AddLayer(const SSkinLayerInfo* record) {
    if (!record) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (record->kind == SKIN_LAYER_VARIABLE)
        return AddVariableLayer(static_cast<const SVariableLayerInfo*>(record));
    if (record->kind == SKIN_LAYER_FIXED) return AddFixedLayer(static_cast<const SFixedLayerInfo*>(record));
    return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : kind=%u", record->kind);
}

namespace {

// A layer renderer of the type, set up from the record and the texture of its image index.
template <class Layer, class Record>
HRESULT InrAddLayer(std::vector<std::unique_ptr<CWindowLayerRender>>& layers, CSkinVTextureList* textures,
                    const Record* record) {
    if (!record) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (!textures) return LogAndPass(SRC_LOC, E_WINDOW_RENDER_NOT_READY);
    CVTexture* texture = nullptr;
    HRESULT hr = textures->GetTexture(record->image, &texture);
    if (FAILED(hr)) return hr;
    // The layer joins the list only after its Setup has succeeded. Until then the unique_ptr owns
    // it and frees it on an early return.
    std::unique_ptr<Layer> layer(new (std::nothrow) Layer);
    if (!layer) return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    hr = layer->Setup(record, texture);
    if (FAILED(hr)) return hr;
    try {
        // Growing the vector can throw. The exception is turned into an HRESULT here, and the
        // layer is freed with its pointer.
        layers.push_back(std::move(layer));
    } catch (const std::bad_alloc&) {
        return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    }
    return S_OK;
}

}  // namespace

HRESULT CWindowRender::AddVariableLayer(const SVariableLayerInfo* record) {
    return InrAddLayer<CWindowRender_VariableLayer>(m_Layers, m_pTextures, record);
}

HRESULT CWindowRender::AddFixedLayer(const SFixedLayerInfo* record) {
    return InrAddLayer<CWindowRender_FixedLayer>(m_Layers, m_pTextures, record);
}

HRESULT CWindowRender::SetPosition(const POINT* position) {
    if (!position) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_Position = *position;
    m_Changes |= kChangePosition;
    return S_OK;
}

HRESULT CWindowRender::SetSize(const SIZE* size) {
    if (!size || size->cx < 0 || size->cy < 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_Size = *size;
    m_Changes |= kChangeSize;
    return S_OK;
}

// The initial m_Opacity of 256 becomes 0 when narrowed to a BYTE, which is why a window stays
// transparent until this is called. The cap at 255 keeps a caller's value from wrapping the same
// way.
HRESULT CWindowRender::SetOpacity(DWORD opacity) {
    m_Opacity = opacity > 255 ? 255 : opacity;
    m_Changes |= kChangeOpacity;
    return S_OK;
}

// Does nothing when neither the player's setting nor a flag has changed, so it is cheap to call on
// every draw. The setting is polled and compared with the last one seen, as no setter announces
// it.
HRESULT CWindowRender::Layout() {
    const LONG setting = static_cast<LONG>(g_SystemInf.GetWindowOpacity());
    if (setting != m_LastSetting) {
        m_LastSetting = setting;
    } else if (!(m_Changes & (kChangePosition | kChangeSize | kChangeOpacity))) {
        return S_OK;
    }
    for (const auto& layer : m_Layers) {
        const HRESULT hr = layer->Layout(m_Position, m_Size, static_cast<BYTE>(m_LastSetting),
                                         static_cast<BYTE>(m_FrameOpacity), static_cast<BYTE>(m_Opacity));
        if (FAILED(hr)) return hr;
    }
    // Reached only when every layer was placed. After a failure the position and size flags stay
    // up, and the next call tries again.
    m_Changes &= ~(kChangePosition | kChangeSize);
    return S_OK;
}

// Later layers cover earlier ones, so record order is stacking order. The first failing layer ends
// the drawing.
HRESULT CWindowRender::Draw(CGraphics* graphics, const RECT* clip) {
    if (!graphics) return LogAndPass(SRC_LOC, E_INVALIDARG);
    HRESULT hr = Layout();
    if (FAILED(hr)) return hr;
    for (const auto& layer : m_Layers) {
        hr = layer->Draw(graphics, clip);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void CWindowRender::ClearLayers() {
    m_Layers.clear();
}

}  // namespace AdvWindow
