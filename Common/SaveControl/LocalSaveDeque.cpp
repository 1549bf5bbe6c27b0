#include "Common/SaveControl/LocalSaveDeque.h"

#include "Lib/app/Log.h"

HRESULT CLocalSaveDeque::Init(DWORD count, DWORD first, const WCHAR*) {
    if (count == 0 || count > SAVE_SLOT_LIMIT || first == 0 || first >= SAVE_SLOT_LIMIT - count) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : count=%u, first=%u", count, first);
    }
    Clear();
    m_Count = count;
    m_First = first;
    return S_OK;
}

void CLocalSaveDeque::Clear() {
    m_Count = 0;
    m_First = 0;
    m_Used = 0;
}
