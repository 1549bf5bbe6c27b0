/*
 * Draws a layered bar whose fill follows a counter. Init copies the layers and sets the ready flag
 * Draw checks; SetPosition and SetValue only store what the next Draw reads, so their order does
 * not matter. Draw queues the layers in array order and asks GetFillWidth for the fill's width.
 */
#include "Game/StatusWindow/ReloadBar.h"

#include <algorithm>

#include "Lib/app/Log.h"

const SSpritePart RELOAD_BAR_CARD_LAYERS[RELOAD_BAR_LAYERS] = {{0, 3, 576, 148, 76, 13, 0},
                                                               {2, 5, 576, 162, 72, 9, 0},
                                                               {2, 5, 576, 172, 72, 9, 0},
                                                               {-48, 0, 576, 127, 44, 20, 0}};

HRESULT CReloadBar::Init(const SSpritePart* layers) {
    if (!layers) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : reload bar without layers");
    for (DWORD i = 0; i < RELOAD_BAR_LAYERS; ++i)
        m_Layers[i] = layers[i];
    m_Ready = 1;
    return S_OK;
}

void CReloadBar::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
}

void CReloadBar::SetValue(LONG current, LONG maximum) {
    m_Current = current;
    m_Maximum = maximum;
}

INT CReloadBar::GetFillWidth() const {
    if (m_Maximum <= 0) return 0;
    // The subtraction is done in 64 bits, so extreme counters cannot overflow. With a fill 72
    // wide, a maximum of 100 and a current of 25, 75 are left and 72 * 75 / 100 gives 54.
    const LONGLONG left = std::clamp<LONGLONG>(static_cast<LONGLONG>(m_Maximum) - m_Current, 0, m_Maximum);
    return static_cast<INT>(m_Layers[RELOAD_BAR_FILL].width * left / m_Maximum);
}

HRESULT CReloadBar::Draw(CGsSprite* sprite, WORD alpha) const {
    if (!m_Ready || !sprite) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : reload bar not ready");
    for (DWORD i = 0; i < RELOAD_BAR_LAYERS; ++i) {
        const SSpritePart& layer = m_Layers[i];
        const INT width = i == RELOAD_BAR_FILL ? GetFillWidth() : layer.width;
        if (width <= 0) continue;
        // The source is cut to the drawn width, so the fill is cropped from the right, not
        // squeezed.
        const RECT source{layer.srcX, layer.srcY, layer.srcX + width, layer.srcY + layer.height};
        const HRESULT hr = sprite->AddRect(m_X + layer.offsetX, m_Y + layer.offsetY, width, layer.height, &source,
                                           0xFFFFFF, alpha);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : reload bar layer %u : hr=0x%08x", i, hr);
    }
    return S_OK;
}
