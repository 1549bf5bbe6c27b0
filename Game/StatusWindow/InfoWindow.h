// The explanation window of the skill set screen: a frame, tinted by the column of the selected
// cell, with that column's explanation and its heading picture. Its frames and heading come from
// the skill page (window image 0's page). Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Game/StatusWindow/StatusText.h"

constexpr DWORD INFO_WINDOW_TEXTS = 3;  // 0 attack boost, 1 defence boost, 2 move
constexpr INT INFO_WINDOW_X = 40;
constexpr INT INFO_WINDOW_Y = 122;
constexpr LONG INFO_WINDOW_WIDTH = 426;
constexpr LONG INFO_WINDOW_HEIGHT = 90;

class CInfoWindow {
public:
    // Both frames on the texture, white, 426 x 90, opaque; the text in the glyph buffer at (30, 26)
    // inside the window, which stands at (40, 122); frame 0 chosen.
    HRESULT Setup(CVTexture* texture, CTextFieldCharTextureBuffer* buffer);
    // The frames and the text move with the window.
    HRESULT SetPosition(INT x, INT y);
    // The frame to draw and the column's explanation (0..2), white at size 18.
    HRESULT SetText(DWORD frame, DWORD text);
    // Both frames take the colour (0xRRGGBB).
    HRESULT SetColour(DWORD colour);
    // The frame added twice, its inner plate twice, the text and the heading, all at the alpha.
    HRESULT Draw(CGsSprite* sprite, WORD alpha);

    DWORD GetText() const { return m_Text; }
    StatusWindow::CStatusText& Text() { return m_Explanation; }

private:
    CPolyWindow m_Frames[2];
    StatusWindow::CStatusText m_Explanation;
    CVTexture* m_pTexture = nullptr;
    DWORD m_Frame = 0;
    DWORD m_Text = 0;
    INT m_X = INFO_WINDOW_X;
    INT m_Y = INFO_WINDOW_Y;
    DWORD m_Colour = 0xFFFFFF;
};
