/*
 * Makes one-colour thumbnails and save data that reads and writes just its mark. Init must run
 * before SetThumbnail, which copies into the surface made there.
 */
#include "tests/support/SlotKit.h"

#include <algorithm>

#include "Common/SaveControl/SaveThumbnail.h"

namespace TestSupport {

HRESULT SolidThumbnail(CSSurface* surface, DWORD rgb) {
    HRESULT hr = CreateThumbnailSurface(surface);
    void* bits = nullptr;
    INT pitch = 0;
    if (SUCCEEDED(hr)) hr = surface->LockRect(nullptr, 0, &bits, &pitch);
    if (FAILED(hr)) return hr;
    // Rows are stepped by the pitch in bytes, which can exceed the width times 4. The OR sets full
    // alpha: 0x203040 becomes 0xFF203040.
    for (UINT y = 0; y < SAVE_THUMBNAIL_HEIGHT; ++y)
        std::fill_n(reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch),
                    SAVE_THUMBNAIL_WIDTH, 0xFF000000 | rgb);
    return surface->UnlockRect();
}

HRESULT CMarkSaveData::Init() {
    return CreateThumbnailSurface(&m_Thumbnail);
}

HRESULT CMarkSaveData::AddHistory() {
    // A refused entry is not counted in historyAdds.
    if (refuseHistory) return MakeHr(0x80040204);
    ++historyAdds;
    return S_OK;
}

HRESULT CMarkSaveData::Read(IRFile* file) {
    return file ? file->Read(&mark, sizeof mark) : E_INVALIDARG;
}

HRESULT CMarkSaveData::Write(IRWFile* file) {
    return file ? file->Write(&mark, sizeof mark) : E_INVALIDARG;
}

HRESULT CMarkSaveData::SetThumbnail(CSSurface* surface) {
    return surface ? CopyThumbnailPixels(&m_Thumbnail, surface) : E_INVALIDARG;
}

}  // namespace TestSupport
