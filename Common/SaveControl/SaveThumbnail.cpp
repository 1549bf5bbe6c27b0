#include "Common/SaveControl/SaveThumbnail.h"

#include <algorithm>
#include <cstring>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskController.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kShapePool = 20;
constexpr UINT kIntermediateWidth = 400;
constexpr UINT kIntermediateHeight = 300;

bool InrIs32Bit(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

// A system-memory surface of that size in the back-buffer format, filled with transparent black.
HRESULT InrCreateBlank(CSSurface* surface, UINT width, UINT height) {
    HRESULT hr = surface->CreateSystemMemory(&g_Graphics, width, height, 0);
    if (SUCCEEDED(hr)) hr = surface->FillArgb(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : a %u x %u surface : hr=0x%08x", width, height, hr);
    return S_OK;
}

// The source locked for reading and the destination for writing; on failure neither stays locked.
HRESULT InrLockPair(CSurface* source, void** from, INT* fromPitch, CSurface* destination, void** to, INT* toPitch) {
    HRESULT hr = source->LockRect(nullptr, D3DLOCK_READONLY, from, fromPitch);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : source not locked : hr=0x%08x", hr);
    hr = destination->LockRect(nullptr, 0, to, toPitch);
    if (FAILED(hr)) {
        source->UnlockRect();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : destination not locked : hr=0x%08x", hr);
    }
    return S_OK;
}

// The destination made at width x height; every pixel the mean of its factor x factor block of
// the source, where factor is the larger ratio of the sides (alpha written as 0).
HRESULT InrScale(CSSurface* destination, UINT width, UINT height, CSSurface* source) {
    HRESULT hr = InrCreateBlank(destination, width, height);
    if (FAILED(hr)) return hr;
    const UINT factor = std::max({source->GetWidth() / width, source->GetHeight() / height, 1u});
    if (!InrIs32Bit(source->GetFormat()) || !InrIs32Bit(destination->GetFormat()))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : pixel format %u is not known",
                     static_cast<DWORD>(source->GetFormat()));
    void* from = nullptr;
    void* to = nullptr;
    INT fromPitch = 0, toPitch = 0;
    hr = InrLockPair(source, &from, &fromPitch, destination, &to, &toPitch);
    if (FAILED(hr)) return hr;
    const UINT outWidth = std::min(width, source->GetWidth() / factor);
    const UINT outHeight = std::min(height, source->GetHeight() / factor);
    for (UINT y = 0; y < outHeight; ++y) {
        auto* out = reinterpret_cast<DWORD*>(static_cast<BYTE*>(to) + static_cast<ptrdiff_t>(y) * toPitch);
        for (UINT x = 0; x < outWidth; ++x) {
            DWORD sums[3] = {};
            for (UINT by = 0; by < factor; ++by) {
                const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(from) +
                                                                 static_cast<ptrdiff_t>(y * factor + by) * fromPitch);
                for (UINT bx = 0; bx < factor; ++bx)
                    for (DWORD c = 0; c < 3; ++c)
                        sums[c] += row[x * factor + bx] >> (c * 8) & 0xFF;
            }
            DWORD pixel = 0;
            for (DWORD c = 0; c < 3; ++c)
                pixel |= sums[c] / (factor * factor) << (c * 8);
            out[x] = pixel;
        }
    }
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}

}  // namespace

HRESULT CaptureScreenForSave() {
    CSSurface& capture = SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE];
    const D3DPRESENT_PARAMETERS& screen = g_Graphics.m_PresentParams;
    HRESULT hr = capture.CreateSystemMemory(&g_Graphics, screen.BackBufferWidth, screen.BackBufferHeight, 0);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save thumbnail : no capture surface of %u x %u : hr=0x%08x",
                     screen.BackBufferWidth, screen.BackBufferHeight, hr);
    if (g_MosaicArea.Create(kShapePool, 800, 600) != 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : no mosaic shape list");
    if (!g_pTaskController)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : no task controller to draw the capture");
    return g_pTaskController->AddSurfaceCopyTarget(&capture, &g_MosaicArea);
}

HRESULT MakeSaveThumbnail(CSSurface* destination) {
    CSSurface& capture = SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE];
    if (capture.GetWidth() == 0)
        return LogHr(E_SAVE_NO_CAPTURE, SRC_LOC, LOG_ERROR, u"save thumbnail : nothing was captured");
    CSSurface& intermediate = SaveThumbnailSurfaces[SAVE_INTERMEDIATE_SURFACE];
    InrScale(&intermediate, kIntermediateWidth, kIntermediateHeight, &capture);
    InrScale(destination ? destination : &SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE], SAVE_THUMBNAIL_WIDTH,
             SAVE_THUMBNAIL_HEIGHT, &intermediate);
    return S_OK;
}

HRESULT CreateThumbnailSurface(CSSurface* surface) {
    if (!surface) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : no surface");
    return InrCreateBlank(surface, SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT);
}

HRESULT CopyThumbnailPixels(CSurface* destination, CSurface* source) {
    if (!destination || !source || destination->GetWidth() == 0 || source->GetWidth() == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save thumbnail : no surface to copy");
    if (destination == source) return S_OK;
    if (!InrIs32Bit(source->GetFormat()) || !InrIs32Bit(destination->GetFormat()))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save thumbnail : pixel format %u is not known",
                     static_cast<DWORD>(source->GetFormat()));
    void* from = nullptr;
    void* to = nullptr;
    INT fromPitch = 0, toPitch = 0;
    const HRESULT hr = InrLockPair(source, &from, &fromPitch, destination, &to, &toPitch);
    if (FAILED(hr)) return hr;
    const UINT width = std::min(destination->GetWidth(), source->GetWidth());
    const UINT height = std::min(destination->GetHeight(), source->GetHeight());
    for (UINT y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(to) + static_cast<ptrdiff_t>(y) * toPitch,
                    static_cast<const BYTE*>(from) + static_cast<ptrdiff_t>(y) * fromPitch, width * 4);
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}
