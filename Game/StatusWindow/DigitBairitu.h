// A multiplier drawn from a signed percentage change: 20 as 1.2, 5 as 1.05, -20 as 0.8, 0 as 1.0,
// followed by a suffix part. The parts come from a texture the caller's sprite holds.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"

constexpr DWORD BAIRITU_PARTS = 13;  // digits 0..9, plus, minus, an extra part
constexpr DWORD BAIRITU_PLUS = 10;
constexpr DWORD BAIRITU_MINUS = 11;
constexpr DWORD BAIRITU_POINT = 13;   // in a layout: the point part
constexpr DWORD BAIRITU_SUFFIX = 14;  // in a layout: the suffix part
constexpr DWORD BAIRITU_LAYOUT_MAX = 16;

// Where each part of one multiplier goes, in drawing order.
struct SBairituLayout {
    struct SPlace {
        DWORD part;  // 0..12 of the table, or BAIRITU_POINT, BAIRITU_SUFFIX
        INT x, y;
    } places[BAIRITU_LAYOUT_MAX];
    DWORD count = 0;
};

class CDigitBairitu {
public:
    // E_INVALIDARG (logged) without the table or parts.
    HRESULT Init(const SSpritePart* digits, const SSpritePart& point, const SSpritePart& suffix);
    void Clear() { m_Ready = 0; }
    // Where the parts of value go from (x, y), before their own offsets (the point's table entry
    // puts it 10 pixels down): the whole part, the point 18 pixels on, the fraction from x + 26
    // (one digit when it ends in 0) by the digits' advances, the suffix 18 pixels a fraction digit
    // after x + 26.
    void Layout(INT x, INT y, LONG value, SBairituLayout* layout) const;
    // Queues the layout's parts into the sprite. E_FAIL (logged) before Init.
    HRESULT Draw(CGsSprite* sprite, INT x, INT y, COLORREF colour, WORD alpha, LONG value);

private:
    BYTE m_Ready = 0;
    SSpritePart m_Digits[BAIRITU_PARTS] = {};
    SSpritePart m_Point{};
    SSpritePart m_Suffix{};
};
