// Drawing of a skinned window: one layer renderer per layer record of a window skin info, placed
// whenever the window's position, size or opacity (or the player's window-opacity setting)
// changes, and drawn in order. A Variable layer is a nine-slice frame whose edges are anchored in
// the window; a Fixed layer an image anchored at one point. Both draw from the window's skin
// video textures by the layer's image index. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Common/WindowControl/PolyWindow.h"
#include "Common/WindowControl/SkinInfo.h"

class CGraphics;
class CVTexture;

namespace AdvWindow {

class CSkinVTextureList;

constexpr HRESULT E_WINDOW_RENDER_NOT_READY = MakeHr(0x80040203);

// The opacity a layer draws at: its choice (ChooseSkinOpacity) x window opacity / 255.
BYTE LayerDrawnOpacity(DWORD value, BYTE base, BYTE frame, BYTE window);

class CWindowLayerRender {
public:
    CWindowLayerRender() = default;
    virtual ~CWindowLayerRender() = default;
    CWindowLayerRender(const CWindowLayerRender&) = delete;
    CWindowLayerRender& operator=(const CWindowLayerRender&) = delete;

    virtual bool IsFixedLayer() const = 0;
    virtual HRESULT Draw(CGraphics* graphics, const RECT* clip) = 0;
    virtual HRESULT Layout(const POINT& position, const SIZE& size, BYTE base, BYTE frame, BYTE window) = 0;
    virtual HRESULT SetMaskTexture(CVTexture* mask, const RECT* rect) = 0;
};

class CWindowRender_VariableLayer : public CWindowLayerRender {
public:
    // E_INVALIDARG for a null record or texture; else the frame set up from the record.
    HRESULT Setup(const SVariableLayerInfo* record, CVTexture* texture);

    bool IsFixedLayer() const override { return false; }
    HRESULT Draw(CGraphics* graphics, const RECT* clip) override;
    HRESULT Layout(const POINT& position, const SIZE& size, BYTE base, BYTE frame, BYTE window) override;
    HRESULT SetMaskTexture(CVTexture* mask, const RECT* rect) override;

    const CPolyWindow& Frame() const { return m_Frame; }

private:
    CPolyWindow m_Frame;
    SSkinAnchor m_Edges[4]{};  // left, top, right, bottom
    DWORD m_Opacity = 0;
    DWORD m_Blend = 0;
    BYTE m_LastWindowOpacity = 255;
};

class CWindowRender_FixedLayer : public CWindowLayerRender {
public:
    HRESULT Setup(const SFixedLayerInfo* record, CVTexture* texture);

    bool IsFixedLayer() const override { return true; }
    HRESULT Draw(CGraphics* graphics, const RECT* clip) override;
    HRESULT Layout(const POINT& position, const SIZE& size, BYTE base, BYTE frame, BYTE window) override;
    HRESULT SetMaskTexture(CVTexture* mask, const RECT* rect) override;

    POINT GetDrawnPosition() const { return m_Drawn; }
    WORD GetDrawnOpacity() const { return m_DrawnOpacity; }

private:
    SSkinAnchor m_X{}, m_Y{};
    DWORD m_Opacity = 0;
    DWORD m_Blend = 0;
    POINT m_StatusOffset[SKIN_STATUS_COUNT]{};
    CVTexture* m_pTexture = nullptr;
    LONG m_SrcX = 0, m_SrcY = 0, m_Width = 0, m_Height = 0;
    POINT m_Drawn{};
    WORD m_DrawnOpacity = 0;
    CVTexture* m_pMask = nullptr;
    RECT m_MaskRect{};
    BYTE m_MaskAlpha = 255;
};

class CWindowRender {
public:
    CWindowRender() = default;
    virtual ~CWindowRender();
    CWindowRender(const CWindowRender&) = delete;
    CWindowRender& operator=(const CWindowRender&) = delete;

    // Replaces the layers with one per layer record of the info. E_INVALIDARG for a null info or
    // list or a list without textures; a failure leaves no layers and no list.
    HRESULT Setup(const CWindowSkinInfo* info, CSkinVTextureList* textures);
    // Kind 0 or 1; another kind or a null record E_INVALIDARG.
    HRESULT AddLayer(const SSkinLayerInfo* record);
    // 0x80040203 without a texture list; the list's answer for a bad image index.
    HRESULT AddVariableLayer(const SVariableLayerInfo* record);
    HRESULT AddFixedLayer(const SFixedLayerInfo* record);
    HRESULT SetPosition(const POINT* position);
    // E_INVALIDARG for null or a negative value.
    HRESULT SetSize(const SIZE* size);
    // Above 255 counts as 255. Until it is called the layers draw transparent.
    HRESULT SetOpacity(DWORD opacity);
    HRESULT Layout();
    HRESULT Draw(CGraphics* graphics, const RECT* clip);
    void ClearLayers();

    DWORD GetLayerCount() const { return static_cast<DWORD>(m_Layers.size()); }
    CWindowLayerRender* GetLayer(DWORD index) const {
        return index < m_Layers.size() ? m_Layers[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<CWindowLayerRender>> m_Layers;
    CSkinVTextureList* m_pTextures = nullptr;
    DWORD m_Changes = 0;
    POINT m_Position{};
    SIZE m_Size{};
    LONG m_LastSetting = -1;
    LONG m_FrameOpacity = -1;
    DWORD m_Opacity = 256;
};

}  // namespace AdvWindow
