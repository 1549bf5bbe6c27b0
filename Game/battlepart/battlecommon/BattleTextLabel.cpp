/*
 * Draws a text label through a text field whose glyph textures are either its own or borrowed.
 * Create must succeed first; a set m_pGraphics marks that, and the other calls fail without it.
 * Draw lays the text out again through SetText only when the text or colour differs, otherwise it
 * just moves and draws the field.
 */
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "Lib/app/Log.h"

CBattleTextLabel::CBattleTextLabel() {
    // The style points at the label's buffer, so SetText only has to rewrite m_Text.
    m_Style.text = m_Text;
    m_Style.fontId = 0;
    m_Style.size = BATTLE_LABEL_FONT_SIZE;
    m_Style.weight = 400;
    m_Style.charStyle = STextCharStyle{0xFFFFFF, TEXT_CHAR_SHADOW, 5, 0, 1, 1, BATTLE_LABEL_EDGE_COLOUR,
                                       BATTLE_LABEL_EDGE_LEVEL, 0, 0, 0, 0, 0};
    m_Style.placement = TEXT_FIELD_DEFAULT_PLACEMENT;
}

HRESULT CBattleTextLabel::Create(CGraphics* graphics, CTextFieldCharTextureBuffer* borrowed, DWORD count,
                                 const SIZE* sizes) {
    // Lets Create be called again on a label in use, and clears the old limit.
    Release();
    if (count && sizes) {
        std::vector<UINT> sides(count);
        // One square side per texture, the larger dimension and at least 1: 24 by 30 gives 30.
        for (DWORD i = 0; i < count; ++i)
            sides[i] = static_cast<UINT>(std::max<LONG>({sizes[i].cx, sizes[i].cy, 1}));
        m_pOwnBuffer = std::make_unique<CTextFieldCharTextureBuffer>();
        if (FAILED(m_pOwnBuffer->Create(graphics, count, sides.data()))) {
            m_pOwnBuffer.reset();
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : battle label glyph textures");
        }
        m_pBuffer = m_pOwnBuffer.get();
        // Only the first size limits the text length; a borrowed buffer sets no such limit.
        m_Limit = sizes[0];
    } else {
        m_pBuffer = borrowed;
    }
    if (!m_pBuffer) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle label without glyph textures");
    HRESULT hr = m_Field.Init(graphics, nullptr, nullptr, 0);
    if (SUCCEEDED(hr)) hr = m_Field.SetPosition(0, 0);
    if (SUCCEEDED(hr)) hr = m_Field.SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = m_pBuffer->Register(&m_Field);
    if (FAILED(hr)) {
        Release();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle label field");
    }
    // Set last, so a label that failed halfway still counts as not created.
    m_pGraphics = graphics;
    return S_OK;
}

// Counts whole character cells: a limit of 128 by 64 at font size 16 keeps 4 * 8 = 32 characters,
// unless BATTLE_LABEL_TEXT_CHARS is lower. m_Text needs room for one more, the terminator.
size_t CBattleTextLabel::InrKeptLength(const WCHAR* text) const {
    size_t limit = BATTLE_LABEL_TEXT_CHARS;
    if (m_Limit.cx > 0 && m_Limit.cy > 0)
        limit = std::min<size_t>(limit, static_cast<size_t>(m_Limit.cy / m_Style.size) *
                                            static_cast<size_t>(m_Limit.cx / m_Style.size));
    return std::min(std::u16string_view(text).size(), limit);
}

// A null text or colour keeps the present one.
HRESULT CBattleTextLabel::SetText(const WCHAR* text, const DWORD* colour) {
    if (!m_pGraphics) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle label not created");
    if (text) {
        const size_t length = InrKeptLength(text);
        std::copy_n(text, length, m_Text);
        m_Text[length] = 0;
    }
    if (colour) m_Style.charStyle.colour = *colour & 0xFFFFFF;
    HRESULT hr = m_Field.SetText(&m_Style);
    if (SUCCEEDED(hr)) hr = UpdateTextField(&m_Field, false);
    return FAILED(hr) ? LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle label \"%s\"", m_Text) : S_OK;
}

HRESULT CBattleTextLabel::Draw(INT x, INT y, const WCHAR* text, INT alpha, DWORD colour) {
    if (!m_pGraphics) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle label not created");
    const WCHAR* wanted = text ? text : u"";
    // Compares the shortened text, since an overlong one would never equal m_Text and would be
    // laid out again at every draw.
    const std::u16string_view kept(wanted, InrKeptLength(wanted));
    HRESULT hr = S_OK;
    if (kept != std::u16string_view(m_Text) || (colour & 0xFFFFFF) != m_Style.charStyle.colour)
        hr = SetText(wanted, &colour);
    if (SUCCEEDED(hr)) hr = m_Field.SetPosition(x, y);
    if (SUCCEEDED(hr)) hr = DrawTextField(&m_Field, static_cast<UINT>(std::clamp(alpha, 0, 255)));
    return FAILED(hr) ? LogHr(hr, SRC_LOC, LOG_ERROR, u"error : battle label at (%d, %d)", x, y) : S_OK;
}

HRESULT CBattleTextLabel::GetImageBounds(RECT* rect) {
    if (!m_pGraphics || !rect) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : battle label not created");
    return GetTextFieldImageBounds(&m_Field, rect, false);
}

void CBattleTextLabel::Release() {
    // The field leaves the buffer while both still exist. A borrowed buffer is only unregistered
    // from; the label's own also gives up its textures.
    if (m_pBuffer) m_pBuffer->Unregister(&m_Field);
    m_Field.Release();
    if (m_pOwnBuffer) m_pOwnBuffer->ReleaseTextures();
    m_pOwnBuffer.reset();
    m_pBuffer = nullptr;
    m_pGraphics = nullptr;
    m_Limit = SIZE{};
}
