// Window geometry and show state in the Win32 shape (see WinWindow.h for the threads and for how
// rectangles map onto SDL windows). Calls on the window's own thread only, except the reads.
#pragma once

#include "Platform/win/WinWindow.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Shows, hides, minimises, maximises or restores, with the activation each command implies
// (SW_SHOW, SW_SHOWNORMAL, SW_RESTORE, SW_SHOWMINIMIZED and SW_SHOWMAXIMIZED activate; SW_HIDE
// and SW_MINIMIZE deactivate an active window). Minimising sends WM_SIZE SIZE_MINIMIZED with a
// zero size, restoring WM_SIZE SIZE_RESTORED with the client size. Answers whether the window
// was visible before.
BOOL ShowWindow(HWND window, int command);
// Restores a minimised window and activates it.
BOOL OpenIcon(HWND window);
// Minimises the window as SW_MINIMIZE does; it is not destroyed.
BOOL CloseWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);

// {0, 0, width, height} of the client area: zero while minimised, the picture's size while full
// screen with a picture (SdlWindow.h).
BOOL GetClientRect(HWND window, RECT* rect);
// The window rectangle; while minimised, the rectangle it comes back to.
BOOL GetWindowRect(HWND window, RECT* rect);
// Moves and sizes the window rectangle (SWP_NOMOVE, SWP_NOSIZE), sets or clears WS_EX_TOPMOST
// (HWND_TOPMOST, HWND_NOTOPMOST), shows or hides it (SWP_SHOWWINDOW, SWP_HIDEWINDOW). Sends
// WM_MOVE and WM_SIZE for the client area's changes. It never activates the window. A minimised
// window only gets the rectangle it comes back to.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// The normal rectangle and SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
