/*
 * Fills the device list from the boot parameters' size and shader limits, then gives the centre of
 * the stored window as the position; no window is created and the parameters are left unchanged.
 */
#include "Common/SystemOption/BootSettingDialog.h"

#include "Common/DirectGraphics/DeviceCaps.h"
#include "Common/SystemOption/BootDeviceCaps.h"
#include "Common/SystemOption/BootParam.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"

bool RunBootSettingDialog(HINSTANCE, HWND owner, IDirect3D9* d3d, SBootParam* params,
                          CDeviceInfoList* devices, POINT* position) {
    if (!owner || !params || !position) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The dialog's list of adapters and modes is what the device start reads, opened or not.
    if (devices && d3d) {
        // Without a list or a Direct3D object this step is skipped and the call still succeeds.
        devices->Enumerate(d3d, params->width, params->height, params->pixelShaderLimit,
                           params->vertexShaderLimit, CheckBootDeviceCaps, 0);
    }
    position->x = g_SystemInf.GetWindowX() + 400;
    position->y = g_SystemInf.GetWindowY() + 300;
    return true;
}
