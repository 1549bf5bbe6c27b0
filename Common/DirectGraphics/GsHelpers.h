// Small helpers shared across the graphics code and its users.
#pragma once

#include "Platform/win/WinTypes.h"

// The shifts that place an 8-bit channel value v into a pixel as (v >> right) << left, for a
// channel mask of a pixel of bytesPerPixel bytes. width is the span from the lowest to the highest
// set bit. A span of 1 to 8 bits gives right = 8 - width and left = the lowest set bit; any other
// span (wider masks, and an empty mask, whose width reads 2 - 8 x bytesPerPixel as a byte) gives
// both shifts 0. Null outputs are skipped.
void MaskToShifts(DWORD mask, DWORD bytesPerPixel, BYTE* rightShift, BYTE* leftShift, BYTE* width);
// Shrinks rect (right and bottom exclusive) to the clip rectangle; cuts, when given, receives how
// far each side moved (left and top 0 or positive, right and bottom 0 or negative). True when
// something remains; a rectangle wholly outside is still moved by the cuts.
bool ClipRectTo(RECT* cuts, const RECT* clip, RECT* rect);
