#include "Common/SaveControl/LocalSceneParam.h"

#include "Lib/app/Log.h"

namespace {

HRESULT InrCopyName(WCHAR* destination, const WCHAR* name) {
    if (!name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD n = 0;
    for (; n < SCENE_NAME_MAX && name[n]; ++n)
        destination[n] = name[n];
    destination[n] = 0;
    if (name[n]) return LogHr(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace

CLocalSceneParam::CLocalSceneParam() {
    Reset();
}

void CLocalSceneParam::Reset() {
    InrCopyName(m_ScenarioName, u"main");
    m_RecoveryName[0] = 0;
}

HRESULT CLocalSceneParam::SetScenarioName(const WCHAR* name) {
    return InrCopyName(m_ScenarioName, name);
}

HRESULT CLocalSceneParam::SetRecoveryName(const WCHAR* name) {
    return InrCopyName(m_RecoveryName, name);
}
