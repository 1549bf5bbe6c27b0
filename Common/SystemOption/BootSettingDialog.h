// The boot settings dialog: before the device starts, it lets the player choose the adapter,
// the screen mode and the drawing options, unless the settings say it need not open.
// Main thread only.
//
// The dialog is not built yet: it never opens, the boot parameters stay as the settings gave
// them, and the position is the centre of the stored window.
#pragma once

#include "Platform/win/WinTypes.h"

class IDirect3D9;
struct SBootParam;
class CDeviceInfoList;

// False (logged) for a null window, parameter record or position, and when the player cancels;
// true with the parameters and the window's centre filled.
bool RunBootSettingDialog(HINSTANCE instance, HWND owner, IDirect3D9* d3d, SBootParam* params,
                          CDeviceInfoList* devices, POINT* position);
