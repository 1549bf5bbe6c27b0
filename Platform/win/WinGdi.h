// Brushes in the GDI shape, the only GDI objects the program uses: a window class carries one
// as its background, and the device clears the window with its colour. Only solid brushes and
// the stock brushes exist; nothing is drawn with them here.
#pragma once

#include "Platform/win/WinTypes.h"

struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

// Null when the table cannot take one more (never in practice).
HBRUSH CreateSolidBrush(COLORREF color);
// Brushes and fonts (Platform/font). Stock objects are never deleted (FALSE), as on Windows.
BOOL DeleteObject(HGDIOBJ object);
// The stock brushes WHITE_BRUSH to NULL_BRUSH; null for anything else.
HGDIOBJ GetStockObject(int object);
// For a brush and a buffer of at least sizeof(LOGBRUSH) bytes: fills it and answers the bytes
// written; 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);
