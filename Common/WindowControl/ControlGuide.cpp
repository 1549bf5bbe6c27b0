#include "Common/WindowControl/ControlGuide.h"

HRESULT LoadControlGuideResources() {
    g_UserControlGuide.Release();
    return S_OK;
}
