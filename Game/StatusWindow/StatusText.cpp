/*
 * Wraps one text field that keeps its base position and its offset apart. Init must succeed before
 * the other calls, since it sets up the field and registers it for glyphs. Each step passes its
 * failure code on after logging it.
 */
#include "Game/StatusWindow/StatusText.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TextControl/TextStyle.h"
#include "Lib/app/Log.h"

namespace StatusWindow {

HRESULT CStatusText::Init(CTextFieldCharTextureBuffer* buffer) {
    if (!buffer)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : status text without a glyph buffer");
    HRESULT hr = m_Field.Init(&g_Graphics, nullptr, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text field : hr=0x%08x", hr);
    hr = buffer->Register(&m_Field);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text glyph buffer : hr=0x%08x", hr);
    hr = m_Field.SetSize(800, 600);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text size : hr=0x%08x", hr);
    // Matches the zero base and offset a new object starts with.
    hr = m_Field.SetPosition(0, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text position : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CStatusText::SetText(const WCHAR* text, WORD size, INT lineSpacing, INT charSpacing,
                             DWORD alignment) {
    // Built afresh on every call, so nothing of an earlier text's style, such as a colour, carries
    // over.
    STextFieldStyle style{};
    HRESULT hr = InitDefaultTextStyle(&style, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text style : hr=0x%08x", hr);
    style.text = text;
    style.size = size;
    style.charStyle.colour = 0xFFFFFF;
    style.placement = alignment;
    // The spacings are set on the field and not through the style. If either fails, the old text
    // stays.
    hr = m_Field.SetLineSpacing(lineSpacing);
    if (SUCCEEDED(hr)) hr = m_Field.SetCharSpacing(charSpacing);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text spacing : hr=0x%08x", hr);
    hr = m_Field.SetText(&style);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text \"%s\" : hr=0x%08x", text, hr);
    return S_OK;
}

HRESULT CStatusText::SetColour(DWORD colour) {
    STextAttrChange change{};
    change.count = 0xFFFFFFFF;
    // Drops the top byte: 0xFF102030 becomes 0x102030. Transparency comes through Draw's alpha
    // instead.
    change.charStyle.colour = colour & 0xFFFFFF;
    // The mask limits the change to the colour, so the zeroed rest of the style is not applied.
    change.mask = TEXT_ATTR_COLOUR;
    const HRESULT hr = m_Field.ChangeCharAttributes(&change);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text colour 0x%06x : hr=0x%08x", colour, hr);
    return S_OK;
}

HRESULT CStatusText::Draw(UINT alpha) {
    const HRESULT hr = DrawTextField(&m_Field, alpha);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text draw : hr=0x%08x", hr);
    return S_OK;
}

// Replaces the base and keeps the offset, so an owner in motion need only update the offset.
HRESULT CStatusText::SetPosition(INT x, INT y) {
    m_BaseX = x;
    m_BaseY = y;
    return InrPlace();
}

HRESULT CStatusText::SetOffset(INT x, INT y) {
    m_OffsetX = x;
    m_OffsetY = y;
    return InrPlace();
}

HRESULT CStatusText::InrPlace() {
    // A base of (100, 40) with an offset of (0, -5) puts the field at (100, 35). The sum is taken
    // from the stored parts each time, so repeated moves do not add up.
    const HRESULT hr = m_Field.SetPosition(m_BaseX + m_OffsetX, m_BaseY + m_OffsetY);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : status text at (%d, %d) : hr=0x%08x",
                     m_BaseX + m_OffsetX, m_BaseY + m_OffsetY, hr);
    return S_OK;
}

}  // namespace StatusWindow
