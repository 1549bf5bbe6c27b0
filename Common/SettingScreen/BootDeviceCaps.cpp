/*
 * Tests a Direct3D 9 device's caps against fixed minimums, one after the other without stopping at
 * the first failure. The boot dialog hands this function to its device enumeration as the test to
 * apply.
 */
#include "Common/SettingScreen/BootDeviceCaps.h"

#include "Lib/app/Log.h"

bool CheckBootDeviceCaps(const D3DCAPS9* caps, DWORD /*userValue*/) {
    if (!caps) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    bool ok = true;
    // Every shortfall gets its own line, so that one run of the dialog names them all.
    auto need = [&ok](bool met, const WCHAR* text, bool required) {
        if (met) return;
        Log(SRC_LOC, LOG_ERROR, text);
        if (required) ok = false;
    };
    need(caps->PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP, u"no support : D3DPMISCCAPS_BLENDOP", true);
    need(caps->MaxTextureWidth >= 1024, u"no support : MaxTextureWidth 1024", true);
    need(caps->MaxTextureHeight >= 1024, u"no support : MaxTextureHeight 1024", true);
    need(caps->MaxStreams >= 1, u"no support : MaxStreams 1", true);
    need(caps->MaxStreamStride >= 128, u"no support : MaxStreamStride 128", true);
    need(caps->NumSimultaneousRTs >= 1, u"no support : NumSimultaneousRTs 1", true);
    // From here on the last argument is false: a shortfall is logged but leaves `ok` alone, so a
    // device with one blend stage still passes.
    need(caps->MaxTextureBlendStages >= 2, u"no support : MaxTextureBlendStages 2", false);
    need(caps->DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES,
         u"no support : D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES", false);
    return ok;
}
