#include "Common/AdvObject/AdvObjectManager.h"

#include "Lib/app/Log.h"

namespace AdvObject {

HRESULT CManager::Setup(INT width, INT height, CTaskController* controller, CGraphics* graphics,
                        DWORD layers) {
    if (!controller || !graphics || width <= 0 || height <= 0) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    }
    m_Width = width;
    m_Height = height;
    m_pController = controller;
    m_pGraphics = graphics;
    m_Layers = layers;
    return S_OK;
}

void CManager::Release() {
    m_Width = 0;
    m_Height = 0;
    m_pController = nullptr;
    m_pGraphics = nullptr;
    m_Layers = 0;
}

}  // namespace AdvObject
