// Round mask areas in an 8-bit plane: a filled disc of one byte value, its rows taken from
// Bresenham's circle. The save thumbnail's mosaic mask paints its round areas with it. It keeps no
// state.
#pragma once

#include "Platform/win/WinTypes.h"

class CAlphaSurface;

// Fills the zeroed table of r + 1 entries: entry k is the half-width of the disc of radius r k rows
// away from its middle.
void CircleSpanTable(INT* table, INT r);

// The disc of |radius| around (centreX, centreY) covers the 2r rows centreY - r to centreY + r - 1;
// the row pair i rows out (i = 1..r) gets columns centreX - h to centreX + h of half-width
// h = entry i, clipped to the plane; a span that clipping leaves without width is skipped, so is a
// row outside the plane. Radius 0 writes nothing. spans, when given, holds at least |radius| + 1
// entries and stays the caller's; otherwise a table is made for the call (a failed allocation is
// logged and nothing is written). False only for a missing plane.
bool DrawEllipseMask(CAlphaSurface* plane, INT centreX, INT centreY, INT radius, BYTE value, INT* spans);
