/*
 * Brings the input objects up and down as a group and applies the player's pad settings to them.
 * InitInputDevices starts from a full release, binds the pads and keys, and ends in
 * ApplyInputSettings, which can also run alone when only the settings change. The two pad-kind
 * flags are copies of the pad type in g_SystemInf and stay as they are until UpdatePadKinds runs
 * again.
 */
#include "Common/Initial/InputDevices.h"

#include "Common/SystemOption/AnalogKeySetting.h"
#include "Common/SystemOption/KeyAssign.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/InputObjects.h"
#include "Lib/app/Log.h"

namespace {
bool g_DirectInputPads = false;
bool g_XInputPads = false;
}  // namespace

bool IsDirectInputPads() {
    return g_DirectInputPads;
}
bool IsXInputPads() {
    return g_XInputPads;
}

void UpdatePadKinds() {
    g_DirectInputPads = g_SystemInf.GetPadType() == 1;
    g_XInputPads = g_SystemInf.GetPadType() == 2;
}

void ReleaseInputDevices() {
    g_PadVibration.Detach();
    // The bindings hold pointers into g_JoyStick, so they are cleared before the pads, and the
    // pads before the DirectInput object that supplied their devices.
    g_InputPlus.ClearBindings();
    for (CJoyStick& pad : g_JoyStick)
        pad.Release();
    g_DI.Release();
}

HRESULT InitInputDevices(HINSTANCE instance, HWND mainWindow) {
    ReleaseInputDevices();
    HRESULT hr = g_DI.Init(instance, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const DWORD pads = std::min<DWORD>(g_DI.GetDeviceCount(), DI_MAX_PADS);
    for (DWORD i = 0; i < pads; ++i) {
        // Only a pad that sets up is bound, and it keeps its device index: if device 0 fails,
        // device 1 is still joystick 1.
        if (g_JoyStick[i].Setup(g_DI.GetDevice(i), mainWindow, 0, 0))
            g_InputPlus.SetJoystick(i, &g_JoyStick[i]);
    }
    if (!ApplyKeyAssign(&g_InputPlus, &g_360KeyMap, &g_KeyAssignInfo)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_FAIL;
    }
    ApplyAnalogKeySettings(g_JoyStick, &g_360Controller, &g_AnalogKeySettingPack);
    g_InputPlus.SetRepeatDelays(400, 33);
    g_360Controller.SetRepeatDelays(400, 33);
    g_PadVibManager.Register(&g_PadVibration);
    return ApplyInputSettings();
}

HRESULT ApplyInputSettings() {
    // Must come first: the branches below read the flags it refreshes.
    UpdatePadKinds();
    g_PadVibManager.SetEnabled(g_SystemInf.IsPadVibration());
    if (g_XInputPads) {
        g_PadVibManager.AttachXInput(&g_360Controller);
    } else if (g_DirectInputPads) {
        // The setting counts from 1: 2 attaches g_JoyStick[1], while 0 or a number above
        // DI_MAX_PADS attaches nothing.
        const DWORD chosen = g_SystemInf.GetForceFeedbackDevice();
        if (chosen >= 1 && chosen <= DI_MAX_PADS) g_PadVibManager.AttachJoystick(&g_JoyStick[chosen - 1]);
    }
    const DWORD pads = std::min<DWORD>(g_DI.GetDeviceCount(), DI_MAX_PADS);
    for (DWORD i = 0; i < pads; ++i) {
        g_JoyStick[i].SetMotorMapping(g_SystemInf.GetHighFreqEffect(), g_SystemInf.GetLowFreqEffect());
    }
    return S_OK;
}
