#include "Common/SaveControl/LocalSceneParam.h"

#include <cstring>
#include <new>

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
    m_ScriptOffset = 0;
    m_ScriptTaskValue = 0;
    SetScenarioDigest(nullptr);
    m_FontScale = 100;
    m_FontColor = 0xFFFFFF;
    m_FontSubColor = 0;
    m_TextOutput = 0;
    m_CallStack.clear();
}

HRESULT CLocalSceneParam::SetScenarioName(const WCHAR* name) {
    return InrCopyName(m_ScenarioName, name);
}

HRESULT CLocalSceneParam::SetRecoveryName(const WCHAR* name) {
    return InrCopyName(m_RecoveryName, name);
}

void CLocalSceneParam::SetScenarioDigest(const BYTE* digest) {
    if (digest)
        std::memcpy(m_ScenarioDigest, digest, SCENE_DIGEST_SIZE);
    else
        std::memset(m_ScenarioDigest, 0, SCENE_DIGEST_SIZE);
}

HRESULT CLocalSceneParam::PushCallFrame(const SScriptCallFrame* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    try {
        m_CallStack.push_back(*frame);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CLocalSceneParam::PopCallFrame(SScriptCallFrame* frame) {
    if (!frame) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_CallStack.empty()) return LogHr(E_CALL_STACK_EMPTY, SRC_LOC, LOG_ERROR, u"error");
    *frame = m_CallStack.back();
    m_CallStack.pop_back();
    return S_OK;
}
