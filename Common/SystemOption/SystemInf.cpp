#include "Common/SystemOption/SystemInf.h"

#include "Lib/app/Log.h"

constinit CSystemInf g_SystemInf;

DWORD CSystemInf::GetFrameInterval() const {
    static constexpr DWORD intervals[] = {66, 33, 16, 1};
    return m_frameRate < 4 ? intervals[m_frameRate] : 1;
}

bool CSystemInf::SetFrameRateIndex(DWORD index) {
    if (index > 4) {
        Log(SRC_LOC, LOG_ERROR, u"bad frame rate : %u", index);
        return false;
    }
    m_frameRate = static_cast<BYTE>(index);
    return true;
}
