#include "Common/TextControl/TextField.h"

#include "Lib/app/Log.h"

CTextField::~CTextField() {
    if (m_pTextureBuffer) m_pTextureBuffer->Unregister(this);
}

HRESULT CTextField::Update(bool all) {
    if (all) m_DirtyFlags |= TEXT_FIELD_DIRTY_IMAGES | TEXT_FIELD_DIRTY_CHANGED;
    const HRESULT hr = UpdateImages();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (m_DirtyFlags & TEXT_FIELD_DIRTY_CHANGED) {
        m_DirtyFlags &= ~TEXT_FIELD_DIRTY_CHANGED;
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CTextField::UpdateImages() {
    if (!(m_DirtyFlags & TEXT_FIELD_DIRTY_IMAGES)) return S_OK;
    if (!m_pTextureBuffer) return LogHr(E_TEXT_NO_BUFFER, SRC_LOC, LOG_ERROR, u"error");
    m_DirtyFlags = (m_DirtyFlags & ~TEXT_FIELD_DIRTY_IMAGES) | TEXT_FIELD_DIRTY_CHANGED;
    return S_OK;
}

HRESULT CTextField::PlaceCharImage(const CTextCharaImage* character, STextCharPlacement* placement) {
    if (!m_pTextureBuffer) return E_TEXT_NO_BUFFER;
    if (!character || !placement) return E_INVALIDARG;
    STextCharLayers layers;
    if (!character->GetLayers(&layers)) return E_FAIL;
    UINT index = 0;
    POINT place{};
    const HRESULT hr = m_pTextureBuffer->Allocate(layers, &index, &place);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *placement = STextCharPlacement{layers, index, place.x, place.y};
    return S_OK;
}
