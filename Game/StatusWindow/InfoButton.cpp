/*
 * Runs a mouse button with the states none, hovered and pressed, and leaves a click flag for its
 * owner. Update reads the frame input, moves the state and the hover timer and raises the flag;
 * TakeClicked hands the flag over and resets the state; Draw shows the result. Init comes first,
 * and the button stays disabled until SetEnabled. After a click the state stays pressed, so the
 * owner takes the click before the next Update, which would otherwise count it again.
 */
#include "Game/StatusWindow/InfoButton.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

namespace {

// Strictly inside: a pointer on the border is outside.
bool InrInside(POINT pointer, INT x, INT y, const SSpritePart& part) {
    // With x = 10 and a width of 20, pointer positions 11 to 29 are inside.
    return pointer.x > x && pointer.x < x + part.width && pointer.y > y && pointer.y < y + part.height;
}

}  // namespace

HRESULT CInfoButton::Init(const SSpritePart* layers) {
    if (!layers) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : help button without layers");
    // The layers are copied, so the caller's array need not outlive the call.
    std::copy_n(layers, INFO_BUTTON_LAYERS, m_Layers);
    m_Blinks[0].SetPeriod(INFO_BUTTON_GLOW_PERIOD);
    m_State = INFO_BUTTON_NONE;
    m_HoverTimer = 0;
    m_Clicked = 0;
    m_Ready = 1;
    return S_OK;
}

void CInfoButton::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
}

bool CInfoButton::TakeClicked() {
    if (!m_Clicked) return false;
    m_Clicked = 0;
    m_State = INFO_BUTTON_NONE;
    return true;
}

bool CInfoButton::InrIsOver(POINT pointer) const {
    const SSpritePart& label = m_Layers[0];
    return InrInside(pointer, m_X, m_Y, m_Layers[1]) ||
           InrInside(pointer, m_X + label.offsetX, m_Y + label.offsetY, label);
}

void CInfoButton::Update(DWORD frameTime) {
    for (CCursorBlinkMotion& blink : m_Blinks)
        blink.Advance(frameTime);
    // A disabled button keeps its blinks running, but its state and hover timer stand still.
    if (!m_Enabled) return;
    const STaskFrameInput& input = GetFrameInput();
    const bool over = InrIsOver(input.pointer);
    if (over) {
        if (m_State == INFO_BUTTON_NONE) {
            PlaySystemSe(SYSTEM_SE_FOCUS);
            m_State = INFO_BUTTON_HOVERED;
            m_Blinks[0].SetPhase(0.5f);
        }
    } else if (m_State != INFO_BUTTON_PRESSED) {
        m_State = INFO_BUTTON_NONE;
    }
    // A press survives the pointer leaving while the mouse button is held. A release outside drops
    // it, and a release over the button makes the click.
    if (!input.IsDown(INPUT_LEFT_CLICK)) {
        if (!over) {
            m_State = INFO_BUTTON_NONE;
        } else if (m_State == INFO_BUTTON_PRESSED) {
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Clicked = 1;
        } else {
            m_State = INFO_BUTTON_HOVERED;
        }
    } else if (m_State == INFO_BUTTON_HOVERED) {
        m_State = INFO_BUTTON_PRESSED;
    }
    // The timer climbs to 200 and runs back down. Comparing before subtracting keeps the unsigned
    // value from wrapping: 30 less a frame of 50 gives 0.
    if (m_State != INFO_BUTTON_NONE)
        m_HoverTimer = std::min(m_HoverTimer + frameTime, INFO_BUTTON_HOVER_MS);
    else
        m_HoverTimer = m_HoverTimer > frameTime ? m_HoverTimer - frameTime : 0;
}

HRESULT CInfoButton::Draw(CGsSprite* sprite, StatusWindow::CStatusWindowResource* resource, COLORREF colour,
                          WORD alpha) {
    if (!sprite || !resource) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : help button draw");
    CVTexture* page = resource->GetPageTexture(1);
    if (!page) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : help button without its page");
    sprite->SetTexture(page);
    HRESULT hr = sprite->SetBlendMode(0);
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i) {
        const SSpritePart& layer = m_Layers[i];
        const RECT source = SpritePartToRect(layer);
        hr = sprite->AddRect(m_X + layer.offsetX, m_Y + layer.offsetY, layer.width, layer.height, &source,
                             colour, alpha);
    }
    if (SUCCEEDED(hr) && m_Enabled && m_State != INFO_BUTTON_NONE) {
        const SSpritePart& glow = m_Layers[3];
        const RECT source = SpritePartToRect(glow);
        // The blink moves only the upper half of the strength: at alpha 255 a blink value of 0
        // gives 127, and 255 gives 254.
        const WORD level = static_cast<WORD>(alpha * (m_Blinks[0].GetValue() / 2 + 127) / 255);
        hr = sprite->AddRect(m_X + glow.offsetX, m_Y + glow.offsetY, glow.width, glow.height, &source, colour,
                             level);
    }
    if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : help button draw : hr=0x%08x", hr);
    return S_OK;
}
