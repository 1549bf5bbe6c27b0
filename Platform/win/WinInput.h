// The mouse cursor, mouse capture and tracking, synthesised input and the input method, in the
// Win32 shape, for the windows of WinWindow.h. Calls belong on the windows' thread.
#pragma once

#include "Platform/win/WinWindow.h"

constexpr WORD IDC_ARROW_ID = 32512;
constexpr WORD IDC_WAIT_ID = 32514;
constexpr WORD IDC_APPSTARTING_ID = 32650;
#define IDC_ARROW (MAKEINTRESOURCEW(IDC_ARROW_ID))
#define IDC_WAIT (MAKEINTRESOURCEW(IDC_WAIT_ID))
#define IDC_APPSTARTING (MAKEINTRESOURCEW(IDC_APPSTARTING_ID))

// With a null instance: the system cursors IDC_ARROW, IDC_WAIT and IDC_APPSTARTING. With an instance: a
// cursor resource the program added with Platform::AddCursorResource. Otherwise null with
// ERROR_RESOURCE_NAME_NOT_FOUND. Cursor handles stay valid for the life of the process.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// Null hides the cursor shape. Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display count: the cursor shows while it is 0 or more. Answers the new count.
int ShowCursor(BOOL show);

// The cursor in screen coordinates: the desktop's pointer, or, once anything was injected
// (WindowTestHooks.h) or the desktop cannot tell, the position of the last mouse event or
// SetCursorPos.
BOOL GetCursorPos(POINT* point);
// Warps the pointer where the desktop allows it; GetCursorPos answers the point either way.
BOOL SetCursorPos(int x, int y);

// Keeps mouse messages coming to the window while a button is held outside it.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000u;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFFu;
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
// TME_LEAVE (with TME_CANCEL to stop) only: WM_MOUSELEAVE is posted once when the pointer
// leaves the window, at once when it is not over it. FALSE with ERROR_INVALID_PARAMETER for a
// wrong size or other flags, ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
struct KEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct MOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
struct INPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
    };
};
// Recorded for tests (Platform::SentInputs), never given to the desktop: the program only
// sends the dummy key that keeps the machine awake, and SDL keeps the screen saver off while
// the window exists. Answers the count, 0 with ERROR_INVALID_PARAMETER for a wrong size.
UINT SendInput(UINT count, const INPUT* inputs, int size);

// Switches SDL's text input (and with it the input method) for the program; answers whether it
// was on.
BOOL WINNLSEnableIME(HWND window, BOOL enable);

namespace Platform {
// Makes LoadCursorW(instance, MAKEINTRESOURCEW(id)) answer a cursor of width x height pixels
// (0xAARRGGBB, rows top first) with its hot spot, for any non-null instance. FALSE for empty or
// bad sizes; an id added twice keeps its first cursor.
BOOL AddCursorResource(WORD id, int width, int height, const DWORD* pixels, int hotX, int hotY);
}  // namespace Platform
