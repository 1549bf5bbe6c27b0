#include "Common/WindowControl/ControlGuide.h"

#include "Common/main/GlobalObjects.h"

HRESULT LoadControlGuideResources() {
    g_UserControlGuide.Release();
    return S_OK;
}
