// The desktop as the start-up sees it: colour depth, virtual-screen size and window frame
// sizes, in the shapes of GDI and USER. Depth and size come from SDL's first display (video
// subsystem started for the question and stopped after it), or from the test hook.
#pragma once

#include <functional>

#include "Platform/win/WinTypes.h"

struct HDC__;
using HDC = HDC__*;

constexpr int BITSPIXEL = 12;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDRAG = 68;  // how far a press moves before it is a drag
constexpr int SM_CYDRAG = 69;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Only a null source (the screen) is supported; the DC answers the desktop's depth and size.
// Null when the desktop cannot be read (no display).
HDC CreateCompatibleDC(HDC source);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// Screen and virtual-screen sizes (0 without a display), the number of monitors (Monitor.h) and
// the classic frame metrics.
int GetSystemMetrics(int index);
// Grows a client rectangle by the frame, caption and menu bar that the styles give.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

namespace Platform {
struct SDesktopMode {
    int bitsPerPixel;
    int width;  // the virtual screen: the union of all displays
    int height;
};
// Answers false when there is no desktop. With a hook installed SDL is not asked.
using DesktopHook = std::function<bool(SDesktopMode*)>;
void SetDesktopHook(DesktopHook hook);
bool GetDesktopMode(SDesktopMode* mode);
}  // namespace Platform
