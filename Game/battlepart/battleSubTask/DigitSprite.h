// Numbers of the battle screens drawn from sixteen glyphs cut out of a battle texture: digits 0 to
// 9, a spare width (11), the decimal point (12), a suffix (13), plus (14) and minus (15). Each user
// fills the table with its own glyph set and keeps the object on its stack.
//
// Every drawing operation sets the renderer's alpha to the given alpha's low byte, draws each glyph
// top-left at its pen position with its source rectangle and angle 0, and afterwards gives all four
// vertex colours the RGB the first one had before the call, keeping the new alpha. Align: 0 left
// (x is the left edge), 1 right (x is the right edge), 2 centre. A negative value is drawn from its
// magnitude. Main thread, between the battle's scene bracket.
#pragma once

#include "Platform/win/WinError.h"

class CBattleQuadDraw;
class CTexture;

constexpr DWORD DIGIT_GLYPH_COUNT = 16;
constexpr DWORD DIGIT_GLYPH_SPARE = 11;
constexpr DWORD DIGIT_GLYPH_POINT = 12;
constexpr DWORD DIGIT_GLYPH_SUFFIX = 13;
constexpr DWORD DIGIT_GLYPH_PLUS = 14;
constexpr DWORD DIGIT_GLYPH_MINUS = 15;
constexpr DWORD DECIMAL_DIGIT_COUNT = 16;

constexpr INT DIGIT_ALIGN_LEFT = 0;
constexpr INT DIGIT_ALIGN_RIGHT = 1;
constexpr INT DIGIT_ALIGN_CENTRE = 2;

struct SDigitGlyph {
    INT left, top, right, bottom;  // texels
    INT advance;                   // pixels the pen moves after the glyph
};

// The sixteen decimal digits of the value, least significant first (a value of 10^16 or more keeps
// its lowest sixteen); answers the significant count: the highest non-zero digit's position + 1, 0
// for 0.
DWORD SplitDecimalDigits(ULONGLONG value, BYTE (&digits)[DECIMAL_DIGIT_COUNT]);

// One glyph a drawing operation puts: its top-left pen position and its scale in x and y.
struct SDigitPlace {
    DWORD glyph;
    INT x, y;
    float scale;
};
// The glyphs of one drawing operation in drawing order: a sign, sixteen digits, a point or a suffix.
struct SDigitLayout {
    SDigitPlace places[DECIMAL_DIGIT_COUNT + 2];
    DWORD count = 0;
};

class CDigitSprite {
public:
    void Clear();
    // Copies sixteen glyphs; E_INVALIDARG without a table.
    HRESULT SetGlyphs(const SDigitGlyph* table);
    // Glyph 0..15; a zero glyph above.
    const SDigitGlyph& GetGlyph(DWORD index) const;

    // Without digits: count x (int)(scale x advance of glyph 0). With them (sixteen, least
    // significant first, as SplitDecimalDigits writes them), the significant count of the digits
    // unless keepCount; then the sum of (int)(scale x advance) over the max(count, 1) lowest digits
    // (at most sixteen), plus that of glyphs 11, 12 and 13 where asked.
    INT MeasureNumber(INT count, const BYTE* digits, float scale, bool keepCount, bool withSpare,
                      bool withPoint, bool withSuffix) const;

    // Where each drawing operation below puts its glyphs.
    SDigitLayout LayoutNumber(INT x, INT y, INT value, INT align) const;
    SDigitLayout LayoutSignedNumber(INT x, INT y, INT value, bool withSuffix, INT align) const;
    // Each digit grows about its own centre; the pen moves by the unscaled advances.
    SDigitLayout LayoutNumberScaled(INT x, INT y, INT value, float scale, INT align) const;
    // The pen moves by the scaled advances; glyph 13 follows the digits.
    SDigitLayout LayoutNumberScaledSuffix(INT x, INT y, INT value, float scale, INT align) const;
    // One decimal of the truncated magnitude, at least "0.d"; the sign glyph first when asked (minus
    // for a negative value, else plus).
    SDigitLayout LayoutDecimal(INT x, INT y, float value, bool withSign, INT align) const;

    // The same drawn; E_FAIL without a renderer or a texture, else the first failed draw's result.
    HRESULT DrawNumber(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value, DWORD alpha,
                       INT align) const;
    HRESULT DrawSignedNumber(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                             DWORD alpha, bool withSuffix, INT align) const;
    HRESULT DrawNumberScaled(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                             DWORD alpha, float scale, INT align) const;
    HRESULT DrawNumberScaledSuffix(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, INT value,
                                   DWORD alpha, float scale, INT align) const;
    HRESULT DrawDecimal(CBattleQuadDraw* renderer, CTexture* texture, INT x, INT y, float value, DWORD alpha,
                        bool withSign, INT align) const;

private:
    HRESULT InrDraw(CBattleQuadDraw* renderer, CTexture* texture, DWORD alpha,
                    const SDigitLayout& layout) const;
    INT Scaled(DWORD glyph, float scale) const;

    SDigitGlyph m_Glyphs[DIGIT_GLYPH_COUNT] = {};
};
