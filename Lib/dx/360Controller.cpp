#include "Lib/dx/360Controller.h"

HRESULT LoadUxi(const WCHAR*) {
    return S_OK;
}

void Apply360ControllerToInput(CInputPlus*, C360Controller*, C360KeyMap*) {}
