// Window attributes and brushes in the USER and GDI shape: the style words, the place and
// visibility of a window, and its class background brush. A window is a record in a table keyed
// by its HWND; the window layer makes one for each window it creates. No message is sent and
// nothing is drawn here: the device draws the window's picture and the window layer shows it.
#pragma once

#include "Platform/win/Desktop.h"
#include "Platform/win/WinTypes.h"

struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using HGDIOBJ = void*;

constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GCL_HBRBACKGROUND = -10;

constexpr DWORD WS_VISIBLE = 0x10000000;

#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr UINT BS_SOLID = 0;

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    UINT_PTR lbHatch;
};

// Only solid brushes exist. Null when the table is full (never in practice).
HBRUSH CreateSolidBrush(COLORREF color);
BOOL DeleteObject(HGDIOBJ object);
// For a brush and a buffer of at least sizeof(LOGBRUSH) bytes: fills it and answers the bytes
// written; 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);

// Each fails with ERROR_INVALID_WINDOW_HANDLE (0 / FALSE) for a window without a record.
// SetWindowLongW answers the previous value; only GWL_STYLE and GWL_EXSTYLE are kept.
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG GetWindowLongW(HWND window, int index);
// Only GCL_HBRBACKGROUND; the answer is the brush as a number.
UINT_PTR GetClassLongW(HWND window, int index);
// Stores the outer rectangle and the visibility that the flags give; the z-order is not kept.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL IsWindowVisible(HWND window);

namespace Platform {
// A hidden window record at (0, 0) with no size, whose class has the background brush. The
// window layer owns the brush.
HWND CreateWindowRecord(HBRUSH classBackground);
BOOL DestroyWindowRecord(HWND window);
}  // namespace Platform
