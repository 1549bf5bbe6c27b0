// Colours packed into the engine's pixel formats, and pixels filled and copied between surfaces and
// textures on the CPU, converting formats. A channel value v of 8 bits goes into a channel
// mask as (v >> (8 - mask width)) << lowest bit of the mask (MaskToShifts); a channel whose mask is
// empty contributes nothing, so alpha never reaches a format without alpha.
#pragma once

#include "Platform/gfx/D3D9.h"

class CGraphics;
class CTexture;

// The pixel of a COLORREF (red in the low byte) with the alpha; 0 for a format that GetFormatMasks
// refuses.
DWORD PackColor(D3DFORMAT format, COLORREF color, BYTE alpha);
// The pixel of 0xAARRGGBB; 0 for a format that GetFormatMasks refuses.
DWORD PackColorArgb(D3DFORMAT format, DWORD argb);

// Rows of 1-, 2- or 4-byte pixels set to the value; rows of 0 or fewer pixels are skipped.
// Always 0.
int FillRows8(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows);
int FillRows16(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows);
int FillRows32(BYTE* row, INT pitch, DWORD value, INT pixels, INT rows);

// Copies width x height pixels, converting formats channel by channel (a channel the source
// lacks reads 0, alpha 255). False (logged) for a format GetFormatMasks refuses.
bool ConvertPixels(INT sourcePitch, INT destinationPitch, D3DFORMAT destinationFormat, BYTE* destination,
                   const BYTE* source, D3DFORMAT sourceFormat, DWORD width, DWORD height);

// Copies the source rectangle (null: the whole source) to x, y of the destination. The
// destination rectangle is not clipped: one that leaves the destination makes its lock fail. A
// source rectangle of no width or height: E_INVALIDARG.
HRESULT CopySurfaceRect(IDirect3DSurface9* destination, INT x, INT y, IDirect3DSurface9* source,
                        const RECT* rect);
// The same between, or into, level 0 of textures.
HRESULT CopyTextureRect(IDirect3DTexture9* destination, INT x, INT y, IDirect3DTexture9* source,
                        const RECT* rect);
HRESULT CopySurfaceToTexture(IDirect3DTexture9* destination, INT x, INT y, IDirect3DSurface9* source,
                             const RECT* rect);
// A rectangle of the back buffer (null: all of it) to x, y of the surface, through a system-memory
// copy of the whole back buffer.
HRESULT CopyScreenToSurface(IDirect3DSurface9* destination, INT x, INT y, IDirect3DDevice9* device,
                            const RECT* rect);
// The render target resolved first, then CopyScreenToSurface into level 0.
HRESULT CopyScreenToTexture(CTexture* destination, INT x, INT y, CGraphics* graphics, const RECT* rect);

// Fills the rectangle (clipped to the surface; null: all of it) with the packed colour.
HRESULT FillSurfaceRect(IDirect3DSurface9* surface, COLORREF color, BYTE alpha, const RECT* rect);
HRESULT FillTextureRect(CTexture* texture, COLORREF color, BYTE alpha, const RECT* rect);
