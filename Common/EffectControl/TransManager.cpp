#include "Common/EffectControl/TransManager.h"

HRESULT SetupTransManager() {
    return S_OK;
}

void ReleaseTransManager() {}
