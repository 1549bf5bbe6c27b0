// The input devices of the program: DirectInput pads, key bindings, key repeat and pad vibration,
// set up at device start and again by the settings sheet. The objects themselves are declared in
// Common/UserInterface/InputObjects.h.
#pragma once

#include "Platform/win/WinError.h"

HRESULT InitInputDevices(HINSTANCE instance, HWND mainWindow);
// Pad kinds, vibration and motor mapping from the system settings; 0.
HRESULT ApplyInputSettings();
void ReleaseInputDevices();

// The pad kinds chosen in the system settings (read each frame).
bool IsDirectInputPads();
bool IsXInputPads();
void UpdatePadKinds();
