// What the save thumbnails are made from: the system-memory surfaces of the capture and its
// reductions, and the mosaic shapes drawn in the captured frame. A capture is queued before a menu
// or dialog covers the game and shrunk to the 100 x 75 thumbnail when the save is written; it
// stays valid until the next capture replaces it. Main thread only.
// The round mosaic areas of the captured frame are mosaicked again at each reduction, so that
// they stay hidden in the small picture. Pixels go through their formats' channel masks: a
// channel read as 8 bits by shifting (a 5-bit 31 reads as 248), blended scaled to 0..255.
#pragma once

#include "Common/DirectGraphics/AlphaSurface.h"
#include "Common/DirectGraphics/Surface.h"
#include "Lib/app/MosaicAreaEs.h"

constexpr DWORD SAVE_THUMBNAIL_SURFACES = 3;
constexpr DWORD SAVE_CAPTURE_SURFACE = 0;       // the back buffer's size
constexpr DWORD SAVE_INTERMEDIATE_SURFACE = 1;  // 400 x 300
constexpr DWORD SAVE_THUMBNAIL_SURFACE = 2;     // 100 x 75, the default destination
constexpr UINT SAVE_THUMBNAIL_WIDTH = 100;
constexpr UINT SAVE_THUMBNAIL_HEIGHT = 75;
constexpr HRESULT E_SAVE_NO_CAPTURE = MakeHr(0x80040203);

extern CSSurface g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACES];
extern CEsMosaicArea g_MosaicArea;

// (Re)makes the capture surface in the back buffer's size and format and the shape list, and asks
// the task controller to draw the next frame into them. The creation failure is answered (logged).
HRESULT CaptureScreenForSave();
// Shrinks the capture to 400 x 300 and that into the destination (null: the global thumbnail),
// which is made anew at 100 x 75. 0x80040203 (logged, the destination untouched) before any
// capture; a failed reduction is logged and the answer is still 0.
HRESULT MakeSaveThumbnail(CSSurface* destination);
// A 100 x 75 system-memory surface in the back-buffer format, black with alpha 0. E_INVALIDARG
// for null.
HRESULT CreateThumbnailSurface(CSSurface* surface);
// The source's pixels into the destination's top-left corner, as far as both reach; one format
// on both sides. E_INVALIDARG (logged) for null or a surface not made.
HRESULT CopyThumbnailPixels(CSurface* destination, CSurface* source);

// The destination made at width x height (transparent black) and the source shrunk into it by the
// larger ratio of the sides; then, when shapes hold any, their round areas (screen coordinates
// divided by shapeScale) show the picture mosaicked in cell x cell cells. A failure of the mosaic
// stage is answered and leaves the plain reduction.
HRESULT ScaleSurfaceFiltered(CSSurface* destination, UINT width, UINT height, CSSurface* source,
                             const CEsMosaicArea* shapes, UINT cell, INT shapeScale);
// Each destination pixel the truncated mean of its factor x factor block of the source; the
// destination must hold source / factor; E_FAIL for a format not known.
HRESULT DownscaleSurface(CSurface* destination, CSurface* source, UINT factor);
void ShrinkPixelsBox(void* to, INT toPitch, D3DFORMAT toFormat, const void* from, INT fromPitch,
                     D3DFORMAT fromFormat, UINT width, UINT height, UINT factor);
// The plane cleared, then a disc of 255 for every centred shape: centre and horizontal radius
// divided by shapeScale; rectangles are passed over. False for a missing plane or shape list.
bool DrawMosaicMask(CAlphaSurface* plane, const CEsMosaicArea* shapes, INT shapeScale);
// Cells from the top-left corner, each its pixels' mean with full alpha; cells cut by an edge
// average what lies inside. Cell sides 1 to 255 (else E_INVALIDARG).
HRESULT MosaicSurface(CSurface* surface, UINT cellWidth, UINT cellHeight);
void MosaicPixels(void* bits, INT pitch, D3DFORMAT format, UINT width, UINT height, UINT cellWidth, UINT cellHeight);
void AverageBlock(void* bits, INT pitch, D3DFORMAT format, UINT left, UINT top, UINT width, UINT height);
// Per pixel w = source alpha x mask / 255, colour = (255 - w) x destination / 255 + w x source / 255.
HRESULT BlendSurfaceThroughMask(CSurface* source, CSurface* destination, const CAlphaSurface* plane);
void BlendPixelsThroughMask(const void* from, INT fromPitch, D3DFORMAT fromFormat, void* to, INT toPitch,
                            D3DFORMAT toFormat, const CAlphaSurface* plane, UINT width, UINT height);
