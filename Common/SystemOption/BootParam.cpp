/*
 * Carries the start-up options between the boot block of g_SystemInf and an SBootParam, field by
 * field because the two structures differ in layout and in some names, so a new option must be
 * added to both functions.
 */
#include "Common/SystemOption/BootParam.h"

#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"

// Fills only the saved options; the size, the shader limits and the two window-mode flags keep
// whatever the caller put there.
void LoadBootSettings(SBootParam* params) {
    if (!params) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    const SSystemBootSetting* boot = g_SystemInf.GetBootSetting();
    params->adapter = boot->adapter;
    params->deviceType = boot->deviceType;
    params->screenFormat = boot->screenMode;
    params->textureFormat = boot->textureFormat;
    params->textureFilter = boot->imageFilter;
    params->multiSample = boot->antialias;
    params->hardwareTnL = boot->hardwareTnL ? 1 : 0;
    params->vsync = boot->vsync ? 1 : 0;
    params->pixelShader = boot->pixelShader ? 1 : 0;
    params->vertexShader = boot->vertexShader ? 1 : 0;
    params->mipmap = boot->mipmap ? 1 : 0;
}

bool StoreBootSettings(const SBootParam* params) {
    if (!params) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Starts from a copy of the current block, so fields that the parameters do not carry keep
    // their values. Any non-zero switch is stored as 1.
    SSystemBootSetting boot = *g_SystemInf.GetBootSetting();
    boot.adapter = params->adapter;
    boot.deviceType = params->deviceType;
    boot.screenMode = params->screenFormat;
    boot.textureFormat = params->textureFormat;
    boot.imageFilter = params->textureFilter;
    boot.antialias = params->multiSample;
    boot.hardwareTnL = params->hardwareTnL ? 1 : 0;
    boot.vsync = params->vsync ? 1 : 0;
    boot.pixelShader = params->pixelShader ? 1 : 0;
    boot.vertexShader = params->vertexShader ? 1 : 0;
    boot.mipmap = params->mipmap ? 1 : 0;
    return g_SystemInf.SetBootSetting(&boot);
}
