#include "Lib/user/PadVibration.h"

#include "Lib/app/Log.h"

HRESULT CPadVibration::SetMotor(DWORD motor, WORD strength, DWORD duration) {
    if (motor >= 2) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    m_Duration[motor] = duration;
    m_Strength[motor] = duration != 0 ? strength : 0;
    return S_OK;
}
