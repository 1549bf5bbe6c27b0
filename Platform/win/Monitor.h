// Display monitors and the desktop's work area in the Win32 shape, from SDL's displays (the
// video subsystem is started for the question when no window exists). With the desktop hook of
// Desktop.h installed there is one monitor, the hook's desktop, whose work area is all of it.
#pragma once

#include "Platform/win/WinWindow.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

// The monitor that holds the largest part of the window rectangle; the flags say what answers
// when none does.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// The caller sets cbSize (at least sizeof(MONITORINFO)). FALSE with ERROR_INVALID_PARAMETER for
// a wrong size, ERROR_INVALID_HANDLE for a monitor that does not exist.
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC dc, RECT* bounds, LPARAM data);
// Every monitor in order, the primary first; the callback stops the enumeration with FALSE.
// Only the whole desktop (null DC and clip) is supported.
BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data);

constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
// SPI_GETWORKAREA (RECT: the primary monitor's work area) and SPI_GETWHEELSCROLLLINES (UINT: 3,
// the Windows default). Anything else answers FALSE with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni);
