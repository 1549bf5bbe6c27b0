// Window classes and top-level windows in the Win32 shape, each window an SDL window made for
// OpenGL (the Direct3D stand-in draws into it; SdlWindow.h).
//
// Threads: SDL's video runs on the thread that makes the first window, and every window must be
// made, changed and destroyed there (a call from another thread fails with ERROR_ACCESS_DENIED).
// PostMessageW, SendMessageW, IsWindow and FindWindowW work from any thread. That thread's
// PeekMessageW, GetMessageW and WaitMessage turn SDL's events into the messages Windows would
// send or post, with Windows numbers and parameter packing:
// - the close box: WM_SYSCOMMAND SC_CLOSE, which DefWindowProcW turns into WM_CLOSE and then
//   DestroyWindow; minimising and restoring by the desktop likewise go through SC_MINIMIZE and
//   SC_RESTORE (a procedure that keeps them for itself keeps the window as it was);
// - focus: WM_ACTIVATEAPP, WM_ACTIVATE and WM_SETFOCUS, or WM_ACTIVATE, WM_ACTIVATEAPP and
//   WM_KILLFOCUS;
// - moves and resizes by the desktop: WM_MOVE and WM_SIZE; exposure: WM_PAINT;
// - keys: WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held without Ctrl (and
//   for F10), with virtual-key codes (VirtualKey.h) and the lParam of repeat count 1, scan code,
//   extended bit, Alt context, previous state and transition;
// - mouse: WM_NCHITTEST and WM_SETCURSOR, then WM_MOUSEMOVE (merged while waiting), button
//   messages and WM_MOUSEWHEEL (120 per notch, screen position in lParam) with MK_ flags;
//   WM_MOUSELEAVE for TrackMouseEvent;
// - display changes: WM_DISPLAYCHANGE with the desktop's depth and size.
// The pump takes every SDL event; kinds not listed here (pads, text input, drops) are dropped,
// so other parts of the platform layer read SDL's state rather than its events.
// Headless (SDL_VIDEODRIVER=offscreen) windows exist without a desktop: nothing arrives by
// itself, and WindowTestHooks.h injects what a desktop would send.
//
// Geometry follows Windows: a window rectangle is the outer frame in screen coordinates, the
// client area is inside it by the frame AdjustWindowRectEx gives for the style, and the SDL
// window's position and size are those of the client area. Calls that change geometry or state
// send WM_MOVE, WM_SIZE, WM_SHOWWINDOW and the activation messages synchronously, as Windows
// does. System menus, window menus and child windows are not provided.
#pragma once

#include "Platform/win/Desktop.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinGdi.h"

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};

// WM_NCCREATE and WM_CREATE carry a pointer to this in lParam.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_ID = -12;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_USERDATA = -21;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HICONSM = -34;


constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;

// Class names are compared ignoring the case of Latin letters; a class made with an atom name
// is not supported. Answers the class atom, 0 on failure (ERROR_CLASS_ALREADY_EXISTS).
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// A top-level window (parent and menu must be null) of a registered class (name or atom).
// CW_USEDEFAULT places it at (0, 0) and sizes it 640 x 480. Sends WM_NCCREATE (FALSE fails the
// creation), WM_CREATE (-1 fails it: the window is destroyed), WM_SIZE and WM_MOVE; with
// WS_VISIBLE it is then shown and activated. Null on failure: ERROR_CANNOT_FIND_WND_CLASS, or
// ERROR_NOT_SUPPORTED when SDL cannot make the window (the reason goes to the debug output).
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Hides and deactivates the window, sends WM_DESTROY then WM_NCDESTROY, kills its timers,
// drops its posted messages and releases the SDL window. A DestroyWindow from inside the
// window's own destruction answers TRUE and does nothing.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The default handling of the messages this layer makes: WM_CLOSE destroys the window;
// WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE, SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE show the window
// so, SC_KEYMENU does nothing (there is no menu); Alt+F4 (WM_SYSKEYDOWN) sends SC_CLOSE;
// WM_ACTIVATE gives the window the focus; WM_SETCURSOR sets the class cursor over the client
// area (TRUE); WM_NCHITTEST answers HTCLIENT inside the client area; WM_PAINT sends
// WM_ERASEBKGND (wParam 0: there is no GDI device context); WM_ERASEBKGND answers 1; WM_SETTEXT
// sets the title; WM_NCCREATE answers TRUE. Everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// GWL_STYLE (WS_MINIMIZE and WS_MAXIMIZE follow the window's state and cannot be set here;
// WS_VISIBLE shows or hides it, a caption gives the SDL window a border, WS_THICKFRAME makes it
// resizable), GWL_EXSTYLE (WS_EX_TOPMOST keeps it on top) and GWL_ID. A frame change takes
// effect at once and keeps the window rectangle, so the client area changes with it. Answer
// the previous value; 0 with ERROR_INVALID_WINDOW_HANDLE or ERROR_INVALID_PARAMETER.
LONG GetWindowLongW(HWND window, int index);
LONG SetWindowLongW(HWND window, int index, LONG value);
// The above, GWLP_WNDPROC, GWLP_HINSTANCE and GWLP_USERDATA.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// GCLP_HCURSOR, GCLP_HBRBACKGROUND, GCLP_HICON and GCLP_HICONSM of the window's class.
ULONG_PTR GetClassLongPtrW(HWND window, int index);

// Sends WM_SETTEXT; the title is also the SDL window's.
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most size - 1 characters and terminates; answers the length copied.
int GetWindowTextW(HWND window, LPWSTR buffer, int size);

// Only windows of this process. A null class or title matches any; the class ignoring the case
// of Latin letters, the title exactly.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// Sends WM_PAINT at once when the window needs painting.
BOOL UpdateWindow(HWND window);

// This build has no icon resources: always null with ERROR_RESOURCE_TYPE_NOT_FOUND.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
