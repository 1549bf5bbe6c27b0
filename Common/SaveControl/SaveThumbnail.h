// What the save thumbnails are made from: the system-memory surfaces of the capture and its
// reductions, and the mosaic shapes drawn in the captured frame. A capture is queued before a menu
// or dialog covers the game and shrunk to the 100 x 75 thumbnail when the save is written; it
// stays valid until the next capture replaces it. Main thread only.
//
// The mosaic areas of the captured frame are not mosaicked again in the reductions yet.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Lib/app/MosaicAreaEs.h"

constexpr DWORD SAVE_THUMBNAIL_SURFACES = 3;
constexpr DWORD SAVE_CAPTURE_SURFACE = 0;       // the back buffer's size
constexpr DWORD SAVE_INTERMEDIATE_SURFACE = 1;  // 400 x 300
constexpr DWORD SAVE_THUMBNAIL_SURFACE = 2;     // 100 x 75, the default destination
constexpr UINT SAVE_THUMBNAIL_WIDTH = 100;
constexpr UINT SAVE_THUMBNAIL_HEIGHT = 75;
constexpr HRESULT E_SAVE_NO_CAPTURE = MakeHr(0x80040203);

extern CSSurface SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACES];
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
// The source's pixels into the destination's top-left corner, as far as both reach; both 32-bit
// formats. E_INVALIDARG (logged) for null or a surface not made.
HRESULT CopyThumbnailPixels(CSurface* destination, CSurface* source);
