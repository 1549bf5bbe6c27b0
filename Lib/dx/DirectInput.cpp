#include "Lib/dx/DirectInput.h"

#include "Lib/app/Log.h"

HRESULT CDI::Init(HINSTANCE, DWORD) {
    return S_OK;
}

const SDIDevice* CDI::GetDevice(DWORD) const {
    return nullptr;
}

HRESULT CJoyStick::Setup(const SDIDevice* device, HWND window, DWORD, DWORD) {
    if (!device || !window) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return E_NOTIMPL;
}

void CJoyStick::SetMotorMapping(DWORD, DWORD) {}
