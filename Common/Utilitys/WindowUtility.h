// Small window services shared by the start-up, the main window and the settings dialogs: the
// display monitors, window centring, control subclassing, the executable's file version, the
// client rectangle on the screen, the movie library and the display text of the environment log.
// Main thread. Failures are logged with their source location and returned; none shows a box.
#pragma once

#include <memory>
#include <string>

#include "Platform/movie/DsMovie.h"
#include "Platform/win/Monitor.h"

constexpr DWORD EXE_FILE_VERSION_ERROR = 0xFFFFFFFFu;

// The display monitors as Enumerate found them, in the desktop's order (the primary first).
class CMonitorList {
public:
    CMonitorList() = default;
    virtual ~CMonitorList();
    CMonitorList(const CMonitorList&) = delete;
    CMonitorList& operator=(const CMonitorList&) = delete;

    // Lists at most as many monitors as the desktop counts; an empty desktop gives an empty
    // list and 0. E_OUTOFMEMORY (logged) when the list cannot be allocated.
    HRESULT Enumerate();
    // The caller sets info->cbSize. An index at or beyond the count the desktop gave fails with
    // E_INVALIDARG; a monitor the desktop no longer knows with the Win32 error as an HRESULT.
    HRESULT GetInfo(DWORD index, MONITORINFO* info) const;

private:
    static BOOL InrCollect(HMONITOR monitor, HDC dc, RECT* bounds, LPARAM data);

    std::unique_ptr<HMONITOR[]> m_pMonitors;
    DWORD m_Capacity = 0;
    DWORD m_Count = 0;
};

// The client rectangle moved to screen coordinates.
void GetClientRectOnScreen(HWND window, RECT* rect);

// Centring keeps the window's size; divisions truncate toward zero.
// In the primary work area's size, measured from the screen origin (the area's own left and top
// are not added).
void CenterWindowInWorkArea(HWND window, bool repaint);
// Over the reference window, keeping the z-order.
void CenterWindowOnWindow(HWND reference, HWND window);
// Over the rectangle, then pushed inside the work area (clamp) or the virtual screen: a window
// larger than the bounds keeps its left (top) edge on theirs. The window goes to the top.
void CenterWindowOnRect(HWND window, const RECT* rect, bool clampToWorkArea);

// Puts itself between a control and the control's own window procedure: every message goes to
// OnMessage first, and what it leaves goes on to the control's procedure, which always sees its
// own user data. A control destroyed while attached gets its procedure and user data back, and
// the object forgets it.
class CSubClassDialogItem {
public:
    CSubClassDialogItem() = default;
    // Gives the control back when still attached.
    virtual ~CSubClassDialogItem();
    CSubClassDialogItem(const CSubClassDialogItem&) = delete;
    CSubClassDialogItem& operator=(const CSubClassDialogItem&) = delete;

    // True when handled; *result is then the message's answer. The base handles nothing.
    virtual bool OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // A control attached elsewhere is given back first; null is logged and ignored.
    void Attach(HWND control);
    HWND GetWindow() const { return m_hWnd; }
    // Runs the control's own procedure with its own user data in place.
    LRESULT CallOriginalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static LRESULT SubClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void InrInstall();
    void InrRestore();

    WNDPROC m_pfnPrevProc = nullptr;
    LONG_PTR m_PrevUserData = 0;
    HWND m_hWnd = nullptr;
};

// The file version "a, b, c, d" of the file's version resource packed as a.b.c.d from the
// most significant byte down; EXE_FILE_VERSION_ERROR when there is none or it is malformed
// (a number above 255 included).
DWORD GetExeFileVersion(const WCHAR* path);

// The movie library's entry point, null until DsmvLoad.
extern HRESULT (*g_pCreateDsMovie)(DWORD version, DsMovie** out);

// Makes the movie library's entry reachable. The player is built into the program (on FFmpeg),
// so nothing is read from the folder and the answer is S_OK.
HRESULT DsmvLoad(const WCHAR* folder);
// A new movie object; 0x8000000A (logged) before DsmvLoad; the entry's failure, logged.
HRESULT DsmvCreateMovie(DsMovie** out);

// One line per display device ("description\tmode\n"), or "取得できませんでした" when none
// can be listed (no display).
void GetVideoSpecText(std::u16string& text);
