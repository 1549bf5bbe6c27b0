// Activation and keyboard focus in the Win32 shape. This process has at most one active
// window, which is also the foreground window while the program is in front; the desktop's
// focus events and the calls below change it, with the messages Windows sends:
// activating sends WM_ACTIVATEAPP TRUE (when no window of the program was active), WM_ACTIVATE
// WA_ACTIVE and, through DefWindowProcW, WM_SETFOCUS; deactivating sends WM_ACTIVATE
// WA_INACTIVE, WM_ACTIVATEAPP FALSE and WM_KILLFOCUS.
// Headless, the calls are the only source of focus, so a program that activates its window
// runs as it would in front.
#pragma once

#include "Platform/win/WinWindow.h"

// The active window while the program is in front, else null.
HWND GetForegroundWindow();
// Raises the SDL window and activates the window (it stays minimised if it is).
BOOL SetForegroundWindow(HWND window);
HWND GetActiveWindow();
// Activates the window first when it is not active. Answers the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();
// There are no owned pop-ups: the window itself.
HWND GetLastActivePopup(HWND window);
