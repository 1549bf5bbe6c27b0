// Text styles: the record every caller fills to append text to a text field, its defaults, and the
// relative size levels and the size and colour codes that stored text attributes use.
#pragma once

#include "Common/TextControl/TextCharaImage.h"

struct STextFieldStyle {
    const WCHAR* text;  // zero-terminated
    DWORD fontId;       // see FontTable.h
    WORD size;          // the cell height in pixels
    WORD weight;        // a GDI weight; 0 the default
    STextCharStyle charStyle;
    DWORD placement;  // placement flags, stored in every character
};

constexpr WORD TEXT_DEFAULT_SIZE = 24;

// White with a one-pixel black shadow at quality 5, no edge. E_INVALIDARG (logged) for a null style
// or a non-zero reserved argument.
HRESULT InitDefaultCharStyle(STextCharStyle* style, DWORD reserved);
// Font 0, size 24, the default weight and the default character style; the text and the placement
// are the caller's.
HRESULT InitDefaultTextStyle(STextFieldStyle* style, DWORD reserved);

// The size scaled by level 1 to 7 (25, 50, 75, 100, 150, 200, 300 %), truncated toward zero; a
// level of 0 counts as 1 and one above 7 as 7.
int ScaleFontSize(int size, DWORD level);

// Size codes: 1 to 7 the default size at that level, -1 none (0), -2 the default size, -3 the
// current one. False (logged, size 0) for any other code.
bool ResolveFontSizeCode(int* size, int defaultSize, int currentSize, int code);

constexpr DWORD TEXT_COLOUR_NONE = 0xFF000000;
constexpr DWORD TEXT_COLOUR_DEFAULT = 0xFF000001;
constexpr DWORD TEXT_COLOUR_CURRENT = 0xFF000002;
// Colour codes: up to 0xFFFFFF the colour itself, then none (-1), the default and the current
// colour. False (logged, colour -1) for any other code.
bool ResolveColourCode(DWORD* colour, DWORD defaultColour, DWORD currentColour, DWORD code);
