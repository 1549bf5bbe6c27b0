// Colours packed into the engine's pixel formats. A channel value v of 8 bits goes into a channel
// mask as (v >> (8 - mask width)) << lowest bit of the mask (MaskToShifts); a channel whose mask is
// empty contributes nothing, so alpha never reaches a format without alpha.
#pragma once

#include "Platform/gfx/D3D9.h"

// The pixel of a COLORREF (red in the low byte) with the alpha; 0 for a format that GetFormatMasks
// refuses.
DWORD PackColor(D3DFORMAT format, COLORREF color, BYTE alpha);
// The pixel of 0xAARRGGBB; 0 for a format that GetFormatMasks refuses.
DWORD PackColorArgb(D3DFORMAT format, DWORD argb);
