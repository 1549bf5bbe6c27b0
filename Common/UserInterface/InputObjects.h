// The program's input objects: the one input state, which the frame folds into action masks, and
// the pad devices behind it. The start-up sets them up (Common/Initial/InputDevices.h), the main
// window feeds keys and the pointer in, and the frame copies what a frame needs into its record
// (Common/TaskSystem/TaskFrameInput.h), which the works read instead. Main thread only.
#pragma once

#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Lib/dx/InputPlus.h"
#include "Lib/user/PadVibration.h"

// The pad devices: the device list, its pad slots, and the XInput controller with its key map.
extern CDI g_DI;
extern CJoyStick g_JoyStick[DI_MAX_PADS];
extern C360Controller g_360Controller;
extern C360KeyMap g_360KeyMap;
// The one input state of the program.
extern CInputPlus g_InputPlus;
extern CPadVibManager g_PadVibManager;
extern CPadVibration g_PadVibration;

// A short full-strength rumble of both motors (half a second), as a blow in battle gives.
void VibratePadShort();
