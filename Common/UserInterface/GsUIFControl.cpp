#include "Common/UserInterface/GsUIFControl.h"

#include <climits>

#include "Lib/app/Log.h"

namespace GsUIF {

bool CControl::Init() {
    Release();
    return true;
}

void CControl::Release() {
    delete m_pLevelOwner;
    m_pLevelOwner = nullptr;
    m_GlobalLevel = 0;
    m_OwnerLevel = 0;
}

INT CControl::GetInputLevel(BYTE owner) const {
    return owner ? m_OwnerLevel : m_GlobalLevel;
}

INT* CControl::InrCounter(const DWORD* token) {
    if (!token) return &m_GlobalLevel;
    if (token != m_pLevelOwner) return nullptr;
    return &m_OwnerLevel;
}

bool CControl::PushInputLevel(const DWORD* token) {
    INT* counter = InrCounter(token);
    if (!counter || *counter == INT_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    ++*counter;
    return true;
}

bool CControl::PopInputLevel(const DWORD* token) {
    INT* counter = InrCounter(token);
    if (!counter || *counter <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    --*counter;
    return true;
}

bool CControl::Update(CInputPlus* input, const SWheelState* wheel, DWORD, bool) {
    if (!input || !wheel) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // No items yet: nothing takes the input.
    return true;
}

}  // namespace GsUIF
