// The small text element of the status screens: one text field placed at a base position plus an
// offset, so that the text follows a moving owner (a button, a card, a window). Owners make it on
// the heap and delete it with themselves. Main thread only.
#pragma once

#include "Common/TextControl/TextField.h"
#include "Common/TextControl/TextFieldCharTexture.h"

namespace StatusWindow {

// The alignment word the status screens pass to SetText.
constexpr DWORD STATUS_TEXT_ALIGNMENT = 56;

class CStatusText {
public:
    CStatusText() = default;
    virtual ~CStatusText() = default;
    CStatusText(const CStatusText&) = delete;
    CStatusText& operator=(const CStatusText&) = delete;

    // The field on the graphics device without a control, registered with the glyph buffer (a
    // field belongs to one buffer only), sized 800 x 600 at (0, 0). Each failure is logged.
    HRESULT Init(CTextFieldCharTextureBuffer* buffer);
    // The text in white at the size with the alignment word; the spacings are the field's.
    HRESULT SetText(const WCHAR* text, WORD size, INT lineSpacing, INT charSpacing, DWORD alignment);
    // Re-colours every character (0xRRGGBB); the next SetText is white again.
    HRESULT SetColour(DWORD colour);
    HRESULT Draw(UINT alpha);
    // The field stands at base + offset, whichever is set first.
    HRESULT SetPosition(INT x, INT y);
    HRESULT SetOffset(INT x, INT y);

    CTextField& Field() { return m_Field; }

private:
    HRESULT InrPlace();

    CTextField m_Field;
    INT m_BaseX = 0;
    INT m_BaseY = 0;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
};

}  // namespace StatusWindow
