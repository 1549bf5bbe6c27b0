#include "Common/SoundControl/SndManager.h"

#include "Lib/app/Log.h"

namespace AdvSound {

HRESULT CSndManager::Attach(CTaskController* controller, bool attach) {
    if (!controller) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_pController = attach ? controller : nullptr;
    return S_OK;
}

}  // namespace AdvSound
