// The help button of the status screens' top right corner, for the mouse only: it lights while
// the pointer is over it and counts a click when the left button is pressed and released over it.
// Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"

namespace StatusWindow {
class CStatusWindowResource;
}

constexpr DWORD INFO_BUTTON_LAYERS = 4;
constexpr DWORD INFO_BUTTON_GLOW_PERIOD = 4000;
constexpr DWORD INFO_BUTTON_HOVER_MS = 200;

enum EInfoButtonState : DWORD {
    INFO_BUTTON_NONE = 0,
    INFO_BUTTON_HOVERED = 1,
    INFO_BUTTON_PRESSED = 2,
};

class CInfoButton {
public:
    // The layers: 0 label, 1 button, 2 icon, 3 glow, placed relative to the position. E_FAIL
    // (logged) without them.
    HRESULT Init(const SSpritePart* layers);
    void SetPosition(INT x, INT y);
    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }
    // The click, once: taking it clears it and the hover state.
    bool TakeClicked();
    // The blinks advance; while enabled, the pointer and the left button move the state.
    void Update(DWORD frameTime);
    // Label, button and icon from page 1 of the resource; the glow while hovered or pressed and
    // enabled, blinking.
    HRESULT Draw(CGsSprite* sprite, StatusWindow::CStatusWindowResource* resource, COLORREF colour,
                 WORD alpha);

    DWORD GetState() const { return m_State; }
    DWORD GetHoverTimer() const { return m_HoverTimer; }

private:
    bool InrIsOver(POINT pointer) const;

    SSpritePart m_Layers[INFO_BUTTON_LAYERS] = {};
    CCursorBlinkMotion m_Blinks[2];
    INT m_X = 0;
    INT m_Y = 0;
    DWORD m_State = INFO_BUTTON_NONE;
    DWORD m_HoverTimer = 0;
    BYTE m_Ready = 0;
    BYTE m_Enabled = 0;
    BYTE m_Clicked = 0;
};
