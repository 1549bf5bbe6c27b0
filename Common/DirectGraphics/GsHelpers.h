// Small helpers shared across the graphics code and its users.
#pragma once

#include "Platform/win/WinTypes.h"

// The shifts that place an 8-bit channel value v into a pixel as (v >> right) << left, for a
// channel mask of a pixel of bytesPerPixel bytes. width is the span from the lowest to the highest
// set bit. A span of 1 to 8 bits gives right = 8 - width and left = the lowest set bit; any other
// span (wider masks, and an empty mask, whose width reads 2 - 8 x bytesPerPixel as a byte) gives
// both shifts 0. Null outputs are skipped.
void MaskToShifts(DWORD mask, DWORD bytesPerPixel, BYTE* rightShift, BYTE* leftShift, BYTE* width);

// out = the smallest rectangle holding a and b (right and bottom exclusive). Empty rectangles widen
// the result like any other. out may be a or b.
RECT& UnionRect(RECT& out, const RECT& a, const RECT& b);

// Moves each edge of r that lies outside clip onto clip's edge. cut, when given, receives how far
// each edge moved ({left, top, right, bottom}; the right and bottom cuts are 0 or negative). True
// when r is not empty afterwards; a rectangle wholly outside clip is moved all the same.
bool ClipRectTo(RECT* cut, const RECT& clip, RECT& r);

// table[index - 1]; 0 for a null table or index 0. Other indices are the caller's to keep in range.
int GetTableEntry1Based(int index, const int* table);
