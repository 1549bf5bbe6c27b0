#include "Common/SoundControl/SoundStack.h"

#include "Lib/app/Log.h"

namespace AdvSound {

HRESULT CSoundStack::Init(CSndManager* manager) {
    if (!manager) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_pManager = manager;
    return S_OK;
}

}  // namespace AdvSound
