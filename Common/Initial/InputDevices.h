// The input devices of the program: DirectInput pads, key bindings, key repeat and pad vibration,
// set up at device start and again by the settings sheet.
#pragma once

#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Lib/user/PadVibration.h"
#include "Platform/win/WinError.h"

HRESULT InitInputDevices(HINSTANCE instance, HWND mainWindow);
// Pad kinds, vibration and motor mapping from the system settings; 0.
HRESULT ApplyInputSettings();
void ReleaseInputDevices();

// The pad kinds chosen in the system settings (read each frame).
bool IsDirectInputPads();
bool IsXInputPads();
void UpdatePadKinds();

// The pad devices: the device list, its pad slots, and the XInput controller with its key map.
extern CDI g_DI;
extern CJoyStick g_JoyStick[DI_MAX_PADS];
extern C360Controller g_360Controller;
extern C360KeyMap g_360KeyMap;
// The one input state of the program.
extern CInputPlus g_InputPlus;
extern CPadVibManager g_PadVibManager;
extern CPadVibration g_PadVibration;
