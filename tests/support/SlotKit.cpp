#include "tests/support/SlotKit.h"

#include "Common/SaveControl/SaveThumbnail.h"

namespace TestSupport {

HRESULT CMarkSaveData::Init() {
    return CreateThumbnailSurface(&m_Thumbnail);
}

HRESULT CMarkSaveData::AddHistory() {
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
