/*
 * Turns numbers into rows of glyphs cut from a texture. Each Draw method passes its arguments to
 * the Layout method of the same kind and hands the result to InrDraw. The layouts split the value
 * into digits, lowest first, sum the advances, shift the start for the alignment and then place
 * glyphs from the highest digit down; they touch no renderer, so positions can be had without
 * drawing. SetGlyphs must have supplied the table before, since both the source rectangles and the
 * spacing come from it.
 */
#include "Game/battlepart/battleSubTask/DigitSprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

namespace {

// |value| without negating past the integer range.
ULONGLONG InrMagnitude(INT value) {
    // Negating the smallest INT would overflow; widened to 64 bits and subtracted as unsigned, it
    // gives 2147483648.
    return value < 0 ? 0ULL - static_cast<ULONGLONG>(static_cast<LONGLONG>(value))
                     : static_cast<ULONGLONG>(value);
}

// The pen's start for a drawn width.
INT InrAlignX(INT x, INT width, INT align) {
    // For right alignment x is the end of the number, for centre its middle: a width of 27 centred
    // starts 13 pixels to the left.
    if (align == DIGIT_ALIGN_RIGHT) return x - width;
    if (align == DIGIT_ALIGN_CENTRE) return x - (width >> 1);
    return x;
}

void InrPut(SDigitLayout& layout, DWORD glyph, INT x, INT y, float scale) {
    // Glyphs beyond the layout's capacity are dropped instead of written past its end.
    if (layout.count < std::size(layout.places)) layout.places[layout.count++] = {glyph, x, y, scale};
}

}  // namespace

// Writes the lowest digit first and fills the rest with zeros: 305 gives 5, 0, 3 and the count 3.
// The count reaches to the highest digit that isn't zero, so 0 has the count 0 and callers raise
// it to at least 1 to show a single zero. Digits beyond the array are lost.
DWORD SplitDecimalDigits(ULONGLONG value, BYTE (&digits)[DECIMAL_DIGIT_COUNT]) {
    DWORD count = 0;
    for (DWORD i = 0; i < DECIMAL_DIGIT_COUNT; ++i) {
        digits[i] = static_cast<BYTE>(value % 10);
        value /= 10;
        if (digits[i]) count = i + 1;
    }
    return count;
}

void CDigitSprite::Clear() {
    std::memset(m_Glyphs, 0, sizeof(m_Glyphs));
}

HRESULT CDigitSprite::SetGlyphs(const SDigitGlyph* table) {
    if (!table) return E_INVALIDARG;
    // Copies the full table, so the caller must supply DIGIT_GLYPH_COUNT entries. After a null
    // table the old glyphs remain.
    std::memcpy(m_Glyphs, table, sizeof(m_Glyphs));
    return S_OK;
}

// An index outside the table gives an empty glyph of no size and no advance.
const SDigitGlyph& CDigitSprite::GetGlyph(DWORD index) const {
    static const SDigitGlyph none{};
    return index < DIGIT_GLYPH_COUNT ? m_Glyphs[index] : none;
}

// Cut to whole pixels for each glyph: an advance of 9 at scale 1.5 is 13, so three digits take 39
// and not 40. Measuring and placing have to share this rounding, or aligned numbers would drift.
INT CDigitSprite::Scaled(DWORD glyph, float scale) const {
    return static_cast<INT>(scale * static_cast<float>(GetGlyph(glyph).advance));
}

INT CDigitSprite::MeasureNumber(INT count, const BYTE* digits, float scale, bool keepCount, bool withSpare,
                                bool withPoint, bool withSuffix) const {
    // Without digits only the count matters, taken as that many zeros; the extra glyphs are not
    // added.
    if (!digits) return count * Scaled(0, scale);
    // Unless the caller's count is to be kept, leading zeros are left out by looking for the
    // highest digit that isn't zero.
    if (!keepCount) {
        count = 0;
        for (DWORD i = 0; i < DECIMAL_DIGIT_COUNT; ++i)
            if (digits[i]) count = static_cast<INT>(i) + 1;
    }
    const INT drawn = std::clamp<INT>(count, 1, DECIMAL_DIGIT_COUNT);
    INT width = 0;
    for (INT i = 0; i < drawn; ++i)
        width += Scaled(digits[i], scale);
    if (withSpare) width += Scaled(DIGIT_GLYPH_SPARE, scale);
    if (withPoint) width += Scaled(DIGIT_GLYPH_POINT, scale);
    if (withSuffix) width += Scaled(DIGIT_GLYPH_SUFFIX, scale);
    return width;
}

// Shows the magnitude only, so -42 reads 42. With an advance of 9, right aligned at 100, the width
// is 18 and the digits stand at 82 and 91.
SDigitLayout CDigitSprite::LayoutNumber(INT x, INT y, INT value, INT align) const {
    BYTE digits[DECIMAL_DIGIT_COUNT];
    const DWORD drawn = std::max<DWORD>(SplitDecimalDigits(InrMagnitude(value), digits), 1);
    INT width = 0;
    for (DWORD i = 0; i < drawn; ++i)
        width += GetGlyph(digits[i]).advance;
    x = InrAlignX(x, width, align);
    SDigitLayout layout;
    for (DWORD i = drawn; i-- > 0;) {
        InrPut(layout, digits[i], x, y, 1.0f);
        x += GetGlyph(digits[i]).advance;
    }
    return layout;
}

SDigitLayout CDigitSprite::LayoutSignedNumber(INT x, INT y, INT value, bool withSuffix, INT align) const {
    // Zero takes the plus sign.
    const DWORD sign = value < 0 ? DIGIT_GLYPH_MINUS : DIGIT_GLYPH_PLUS;
    const INT signAdvance = GetGlyph(sign).advance;
    BYTE digits[DECIMAL_DIGIT_COUNT];
    const DWORD count = SplitDecimalDigits(InrMagnitude(value), digits);
    // The sign is not part of this width and is added below. Centring halves the two separately: a
    // sign of 9 and a width of 27 shift by 4 + 13 = 17.
    const INT width = MeasureNumber(static_cast<INT>(count), digits, 1.0f, false, false, false, withSuffix);
    if (align == DIGIT_ALIGN_RIGHT)
        x -= width + signAdvance;
    else if (align == DIGIT_ALIGN_CENTRE)
        x -= (signAdvance >> 1) + (width >> 1);
    SDigitLayout layout;
    InrPut(layout, sign, x, y, 1.0f);
    x += signAdvance;
    for (DWORD i = std::max<DWORD>(count, 1); i-- > 0;) {
        InrPut(layout, digits[i], x, y, 1.0f);
        x += GetGlyph(digits[i]).advance;
    }
    if (withSuffix) InrPut(layout, DIGIT_GLYPH_SUFFIX, x, y, 1.0f);
    return layout;
}

// Enlarges each glyph around its own middle while the advances stay unscaled, so the digits keep
// their places and overlap more as the scale grows.
SDigitLayout CDigitSprite::LayoutNumberScaled(INT x, INT y, INT value, float scale, INT align) const {
    BYTE digits[DECIMAL_DIGIT_COUNT];
    const DWORD drawn = std::max<DWORD>(SplitDecimalDigits(InrMagnitude(value), digits), 1);
    INT width = 0;
    for (DWORD i = 0; i < drawn; ++i)
        width += GetGlyph(digits[i]).advance;
    const INT height = m_Glyphs[0].bottom - m_Glyphs[0].top;
    const INT scaledHeight = static_cast<INT>(static_cast<float>(height) * scale);
    // A height of 16 at scale 1.5 becomes 24, and either branch moves y up by 4, keeping the
    // number's middle line in place.
    if (align == DIGIT_ALIGN_CENTRE)
        y += (height - scaledHeight) / 2;
    else
        y -= (scaledHeight - height) / 2;
    x = InrAlignX(x, width, align);
    SDigitLayout layout;
    for (DWORD i = drawn; i-- > 0;) {
        const SDigitGlyph& glyph = GetGlyph(digits[i]);
        const INT w = glyph.right - glyph.left;
        // A glyph 10 wide at scale 1.5 becomes 15, so it starts (15 - 10) / 2 = 2 pixels further
        // left.
        InrPut(layout, digits[i], x - (static_cast<INT>(static_cast<float>(w) * scale) - w) / 2, y, scale);
        x += glyph.advance;
    }
    return layout;
}

SDigitLayout CDigitSprite::LayoutNumberScaledSuffix(INT x, INT y, INT value, float scale, INT align) const {
    BYTE digits[DECIMAL_DIGIT_COUNT];
    const DWORD drawn = std::max<DWORD>(SplitDecimalDigits(InrMagnitude(value), digits), 1);
    // Here the advances are scaled too, so the whole number widens; the width starts with the
    // suffix, which is drawn in every case.
    INT width = Scaled(DIGIT_GLYPH_SUFFIX, scale);
    for (DWORD i = 0; i < drawn; ++i)
        width += Scaled(digits[i], scale);
    // Only centred numbers keep their middle line; with the other alignments y stays the top edge
    // at any scale.
    if (align == DIGIT_ALIGN_CENTRE) {
        const INT height = m_Glyphs[0].bottom - m_Glyphs[0].top;
        y += (height - static_cast<INT>(scale * static_cast<float>(height))) / 2;
    }
    x = InrAlignX(x, width, align);
    SDigitLayout layout;
    for (DWORD i = drawn; i-- > 0;) {
        InrPut(layout, digits[i], x, y, scale);
        x += Scaled(digits[i], scale);
    }
    InrPut(layout, DIGIT_GLYPH_SUFFIX, x, y, scale);
    return layout;
}

SDigitLayout CDigitSprite::LayoutDecimal(INT x, INT y, float value, bool withSign, INT align) const {
    const DWORD sign = value < 0 ? DIGIT_GLYPH_MINUS : DIGIT_GLYPH_PLUS;
    // Tenths, truncated; a magnitude past sixteen digits (or not a number) is held at the largest.
    const float tenths = std::fabs(value) * 10.0f;
    // The checks must precede the cast, as converting a float that is not a number or is too large
    // to an integer is undefined. Truncation turns 1.25 into 12 tenths, shown as 1.2.
    const ULONGLONG bounded = std::isnan(tenths)       ? 0
                              : tenths >= 9.999999e15f ? 9999999999999999ULL
                                                       : static_cast<ULONGLONG>(tenths);
    BYTE digits[DECIMAL_DIGIT_COUNT];
    // At least two digits, so that 0.5, which is 5 tenths, gets its leading zero.
    const DWORD drawn = std::max<DWORD>(SplitDecimalDigits(bounded, digits), 2);
    INT width = withSign ? GetGlyph(sign).advance : 0;
    for (DWORD i = 0; i < drawn; ++i)
        width += GetGlyph(digits[i]).advance;
    width += GetGlyph(DIGIT_GLYPH_POINT).advance;
    x = InrAlignX(x, width, align);
    SDigitLayout layout;
    if (withSign) {
        InrPut(layout, sign, x, y, 1.0f);
        x += GetGlyph(sign).advance;
    }
    for (DWORD i = drawn; i-- > 0;) {
        // Index 0 holds the tenths, so the point goes in just before it.
        if (i == 0) {
            InrPut(layout, DIGIT_GLYPH_POINT, x, y, 1.0f);
            x += GetGlyph(DIGIT_GLYPH_POINT).advance;
        }
        InrPut(layout, digits[i], x, y, 1.0f);
        x += GetGlyph(digits[i]).advance;
    }
    return layout;
}

HRESULT CDigitSprite::InrDraw(CBattleQuadDraw* renderer, CTexture* texture, DWORD alpha,
                              const SDigitLayout& layout) const {
    if (!renderer || !texture) return E_FAIL;
    // The caller's colour is remembered and set again after the loop, also after a failure, so a
    // tint set before the call outlasts this number's alpha.
    const DWORD rgb = renderer->GetColor(0) & 0xFFFFFF;
    renderer->SetAlpha(static_cast<BYTE>(alpha));
    HRESULT hr = S_OK;
    // Stops at the first glyph that can't be drawn and answers its code; the glyphs before it
    // remain drawn.
    for (DWORD i = 0; i < layout.count && SUCCEEDED(hr); ++i) {
        const SDigitPlace& place = layout.places[i];
        const SDigitGlyph& glyph = GetGlyph(place.glyph);
        const RECT source{glyph.left, glyph.top, glyph.right, glyph.bottom};
        hr = renderer->DrawQuad(static_cast<float>(place.x), static_cast<float>(place.y), texture, &source,
                                place.scale, place.scale, 0);
    }
    renderer->SetColor(rgb);
    return hr;
}

HRESULT CDigitSprite::DrawNumber(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                                 DWORD alpha, INT align) const {
    return InrDraw(renderer, texture, alpha, LayoutNumber(x, y, value, align));
}

HRESULT CDigitSprite::DrawSignedNumber(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                                       DWORD alpha, bool withSuffix, INT align) const {
    return InrDraw(renderer, texture, alpha, LayoutSignedNumber(x, y, value, withSuffix, align));
}

HRESULT CDigitSprite::DrawNumberScaled(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                                       DWORD alpha, float scale, INT align) const {
    return InrDraw(renderer, texture, alpha, LayoutNumberScaled(x, y, value, scale, align));
}

HRESULT CDigitSprite::DrawNumberScaledSuffix(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y,
                                             INT value, DWORD alpha, float scale, INT align) const {
    return InrDraw(renderer, texture, alpha, LayoutNumberScaledSuffix(x, y, value, scale, align));
}

// The value is the factor itself and not a percentage: 1.5 is drawn as 1.5, cut to one decimal
// place.
HRESULT CDigitSprite::DrawDecimal(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, float value,
                                  DWORD alpha, bool withSign, INT align) const {
    return InrDraw(renderer, texture, alpha, LayoutDecimal(x, y, value, withSign, align));
}
