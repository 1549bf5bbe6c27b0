/*
 * Turns a signed percentage change into a row of digit images that reads as a multiplier. Init
 * copies the parts and has to succeed before Draw. Layout works out the places alone, and Draw
 * adds each part's own offset to them as it queues the parts into the caller's sprite.
 */
#include "Game/StatusWindow/DigitBairitu.h"

#include <algorithm>
#include <cstdlib>

#include "Lib/app/Log.h"

namespace {

constexpr INT kPointX = 18;  // the width of digit 0
constexpr INT kFractionX = 26;
constexpr INT kDigitWidth = 18;

}  // namespace

// Copies BAIRITU_PARTS entries, so the table must hold at least that many; the caller's array need
// not outlive the call.
HRESULT CDigitBairitu::Init(const SSpritePart* digits, const SSpritePart& point, const SSpritePart& suffix) {
    if (!digits) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : multiplier without digits");
    std::copy_n(digits, BAIRITU_PARTS, m_Digits);
    m_Point = point;
    m_Suffix = suffix;
    m_Ready = 1;
    return S_OK;
}

void CDigitBairitu::Layout(INT x, INT y, LONG value, SBairituLayout* layout) const {
    layout->count = 0;
    const auto put = [layout](DWORD part, INT px, INT py) {
        if (layout->count < BAIRITU_LAYOUT_MAX) layout->places[layout->count++] = {part, px, py};
    };
    // Below -100 % the multiplier would be negative: its sign leads the whole part.
    const LONG whole = value + 100;
    const LONG magnitude = std::labs(whole);
    // A change of 5 gives 105: integer 1 and fraction 5, drawn as 05 with two digits. A change of
    // 20 gives 120: the fraction 20 shrinks to 2 with one digit, for 1.2 and not 1.20.
    LONG integer = magnitude / 100;
    LONG fraction = magnitude % 100;
    DWORD fractionDigits = 2;
    if (fraction % 10 == 0) {
        fraction /= 10;
        fractionDigits = 1;
    }
    // Digits come out lowest first, so they are placed from the end backwards. The do-while still
    // yields one 0 when the whole part is empty, as in 0.8.
    DWORD digits[10];
    DWORD count = 0;
    do {
        digits[count++] = static_cast<DWORD>(integer % 10);
        integer /= 10;
    } while (integer && count < 10);
    INT pen = x;
    if (whole < 0) {
        put(BAIRITU_MINUS, pen, y);
        pen += m_Digits[BAIRITU_MINUS].advance;
    }
    for (DWORD i = count; i-- > 0;) {
        put(digits[i], pen, y);
        pen += m_Digits[digits[i]].advance;
    }
    // The point's own offset puts it 10 pixels down.
    put(BAIRITU_POINT, x + kPointX, y);
    pen = x + kFractionX;
    for (DWORD i = 0; i < fractionDigits; ++i) {
        const DWORD digit = static_cast<DWORD>((fractionDigits - i == 2 ? fraction / 10 : fraction) % 10);
        put(digit, pen, y);
        pen += m_Digits[digit].advance;
    }
    put(BAIRITU_SUFFIX, x + kFractionX + kDigitWidth * static_cast<INT>(fractionDigits), y);
}

HRESULT CDigitBairitu::Draw(CGsSprite* sprite, INT x, INT y, COLORREF colour, WORD alpha, LONG value) {
    if (!m_Ready || !sprite) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : multiplier not ready");
    SBairituLayout layout;
    Layout(x, y, value, &layout);
    for (DWORD i = 0; i < layout.count; ++i) {
        const SBairituLayout::SPlace& place = layout.places[i];
        // The point and suffix numbers lie past the end of the table, so they are picked out
        // before it is indexed.
        const SSpritePart& part = place.part == BAIRITU_POINT    ? m_Point
                                  : place.part == BAIRITU_SUFFIX ? m_Suffix
                                                                 : m_Digits[place.part];
        const RECT source = SpritePartToRect(part);
        const HRESULT hr = sprite->AddRect(place.x + part.offsetX, place.y + part.offsetY, part.width,
                                           part.height, &source, colour, alpha);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : multiplier %d : hr=0x%08x", value, hr);
    }
    return S_OK;
}
