// What the save thumbnails are made from: the system-memory surfaces of the capture and its
// reductions, and the mosaic shapes drawn in the captured frame.
#pragma once

#include "Common/DirectGraphics/Surface.h"
#include "Lib/app/MosaicAreaEs.h"

constexpr DWORD SAVE_THUMBNAIL_SURFACES = 3;

extern CSSurface SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACES];
extern CEsMosaicArea g_MosaicArea;
