#include "Common/SystemOption/BootSettingDialog.h"

#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"

bool RunBootSettingDialog(HINSTANCE, HWND owner, IDirect3D9*, SBootParam* params, CDeviceInfoList*,
                          POINT* position) {
    if (!owner || !params || !position) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    position->x = g_SystemInf.GetWindowX() + 400;
    position->y = g_SystemInf.GetWindowY() + 300;
    return true;
}
