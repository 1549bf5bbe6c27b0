/*
 * Adds a text field's colours, link and effect to the glyph image that each character inherits
 * from CTextCharaImage. Restyle and Rerasterise both send the wanted colour through InrColour
 * before handing the style to the image. GetStyle reports the base colour instead of that resolved
 * colour, so a later Restyle can resolve it afresh.
 */
#include <algorithm>

#include "Common/TextControl/TextField.h"
#include "Lib/app/Log.h"

namespace {

bool Fail(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return false;
}

}  // namespace

RECT GetTextCellBox(const CTextCharaImage& image) {
    POINT offset{};
    image.GetCellOffset(&offset);
    return RECT{offset.x, offset.y, offset.x + image.GetBoxWidth(), offset.y + image.GetBoxHeight()};
}

bool CTextField::CChar::SetChar(UINT code, HFONT font, const TEXTMETRICW* metrics,
                                const STextCharStyle* style) {
    return CTextCharaImage::SetChar(code, font, metrics, style);
}

bool CTextField::CChar::GetStyle(STextCharStyle* style) const {
    if (!CTextCharaImage::GetStyle(style)) return Fail(SRC_LOC);
    style->colour = m_BaseColour;
    return true;
}

// The owner's answer for the colour id comes first, then the style's colour, then the base colour;
// an id of -1 skips the owner.
DWORD CTextField::CChar::InrColour(DWORD styleColour) const {
    if (m_ColourId != -1) {
        const DWORD resolved = m_pOwner->ResolveColour(static_cast<DWORD>(m_ColourId));
        if (resolved != TEXT_COLOUR_UNRESOLVED) return resolved;
    }
    return styleColour == TEXT_COLOUR_UNRESOLVED ? m_BaseColour : styleColour;
}

bool CTextField::CChar::Restyle(const STextCharStyle* style, bool* changed) {
    STextCharStyle next{};
    if (style) {
        next = *style;
        // Stored before InrColour changes it, so Restyle(nullptr) starts from the unresolved
        // choice and picks up a new answer from the owner.
        m_BaseColour = style->colour;
    } else if (!GetStyle(&next)) {
        return Fail(SRC_LOC);
    }
    next.colour = InrColour(next.colour);
    if (!ApplyStyle(&next, changed)) return Fail(SRC_LOC);
    return true;
}

bool CTextField::CChar::Rerasterise(HFONT font, const TEXTMETRICW* metrics, const STextCharStyle* style) {
    if (!style) return Fail(SRC_LOC);
    STextCharStyle next = *style;
    next.colour = InrColour(next.colour);
    if (!Rasterise(font, metrics, &next)) return Fail(SRC_LOC);
    return true;
}

bool CTextField::CChar::GetImageRectWithLink(RECT* rect) const {
    if (!GetImageRect(rect)) return Fail(SRC_LOC);
    if (!m_pLink) return true;
    const RECT cell = GetTextCellBox(*this);
    const STextCharStyle& style = Style();
    const INT shadow = (style.flags & TEXT_CHAR_SHADOW) ? style.shadowY : 0;
    rect->left = std::min(rect->left, cell.left);
    rect->right = std::max(rect->right, cell.right);
    // One row below the cell is included, plus the shadow's drop: a cell bottom of 20 with shadowY
    // 2 gives at least 23.
    rect->bottom = std::max<LONG>(rect->bottom, cell.bottom + 1 + shadow);
    return true;
}

HRESULT CTextField::CChar::UpdateEffect(DWORD elapsed) {
    if (m_pEffectUnit) m_pEffectUnit->Update(elapsed);
    return S_OK;
}
