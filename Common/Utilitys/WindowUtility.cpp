/*
 * Window services: a monitor list, centring, the subclassing of a control, a program's version
 * number, the movie player's factory and a text of the display devices. In CSubClassDialogItem,
 * Attach saves the control's procedure and user data and puts its own in their place; SubClassProc
 * finds the object again through the user data and offers it the message, and CallOriginalProc
 * lends the control its own values back for one call. DsmvLoad must run before DsmvCreateMovie,
 * which otherwise answers E_PENDING.
 */
#include "Common/Utilitys/WindowUtility.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Common/Utilitys/StringUtility.h"
#include "Lib/app/Log.h"
#include "Platform/win/DisplayDevices.h"
#include "Platform/win/WinVersion.h"
#include "Platform/win/WindowPos.h"

CMonitorList::~CMonitorList() = default;

HRESULT CMonitorList::Enumerate() {
    // Emptied first, so that an early return leaves an empty list and not the previous one.
    m_pMonitors.reset();
    m_Capacity = 0;
    m_Count = 0;
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    if (monitors <= 0) return S_OK;
    // The () zeroes the array, so a slot the enumeration does not fill holds a null handle.
    // GetInfo accepts an index up to m_Capacity and can meet such a slot.
    m_pMonitors.reset(new (std::nothrow) HMONITOR[monitors]());
    if (!m_pMonitors) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_OUTOFMEMORY;
    }
    // Set before the enumeration, because InrCollect measures against it.
    m_Capacity = static_cast<DWORD>(monitors);
    EnumDisplayMonitors(nullptr, nullptr, &CMonitorList::InrCollect, reinterpret_cast<LPARAM>(this));
    return S_OK;
}

BOOL CMonitorList::InrCollect(HMONITOR monitor, HDC, RECT*, LPARAM data) {
    auto* self = reinterpret_cast<CMonitorList*>(data);
    if (self->m_Count < self->m_Capacity) self->m_pMonitors[self->m_Count++] = monitor;
    // FALSE ends the enumeration once the array is full, so a monitor connected after the count
    // was taken is left out.
    return self->m_Count < self->m_Capacity ? TRUE : FALSE;
}

HRESULT CMonitorList::GetInfo(DWORD index, MONITORINFO* info) const {
    if (index >= m_Capacity) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    if (!GetMonitorInfoW(m_pMonitors[index], info)) {
        return LogHr(HRESULT_FROM_WIN32(GetLastError()), SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The client rectangle starts at 0, 0, so shifting its edges by the screen position of that point
// is enough: 800 by 600 at 100, 50 becomes 100, 50, 900, 650.
void GetClientRectOnScreen(HWND window, RECT* rect) {
    GetClientRect(window, rect);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
}

void CenterWindowInWorkArea(HWND window, bool repaint) {
    RECT outer{};
    RECT work{};
    GetWindowRect(window, &outer);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const LONG width = outer.right - outer.left;
    const LONG height = outer.bottom - outer.top;
    MoveWindow(window, (work.right - work.left - width) / 2, (work.bottom - work.top - height) / 2, width,
               height, repaint ? TRUE : FALSE);
}

void CenterWindowOnWindow(HWND reference, HWND window) {
    RECT around{};
    RECT outer{};
    GetWindowRect(reference, &around);
    GetWindowRect(window, &outer);
    // Half the difference in width is the margin: a window 200 wide over one from 100 to 500 gets
    // x = 100 + 200 / 2 = 200.
    const LONG x = around.left + ((around.right - around.left) - (outer.right - outer.left)) / 2;
    const LONG y = around.top + ((around.bottom - around.top) - (outer.bottom - outer.top)) / 2;
    // The flags make the null window and the zero size count for nothing; only the position
    // changes.
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CenterWindowOnRect(HWND window, const RECT* rect, bool clampToWorkArea) {
    RECT outer{};
    GetWindowRect(window, &outer);
    const LONG width = outer.right - outer.left;
    const LONG height = outer.bottom - outer.top;
    LONG x = rect->left + ((rect->right - rect->left) - width) / 2;
    LONG y = rect->top + ((rect->bottom - rect->top) - height) / 2;

    RECT bounds{};
    if (clampToWorkArea) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0);
    } else {
        // The virtual screen starts at negative coordinates when a monitor stands left of or above
        // the primary one, so its origin must be read too.
        bounds.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
        bounds.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        bounds.right = bounds.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
        bounds.bottom = bounds.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    }
    if (x < bounds.left) {
        x = bounds.left;
    } else if (x + width > bounds.right) {
        // Moves the right edge onto the bound: x 900 with width 200 and a bound of 1000 goes back
        // by 100 to 800.
        x -= x + width - bounds.right;
    }
    if (y < bounds.top) {
        y = bounds.top;
    } else if (y + height > bounds.bottom) {
        y -= y + height - bounds.bottom;
    }
    // No SWP_NOZORDER here, so the window also comes to the top of the order.
    SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}

CSubClassDialogItem::~CSubClassDialogItem() {
    // The control's user data points at this object, so a later message would reach freed memory
    // if the old values were not put back.
    if (m_hWnd) InrRestore();
}

// False lets SubClassProc pass the message on to the control's own procedure.
bool CSubClassDialogItem::OnMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) {
    return false;
}

void CSubClassDialogItem::Attach(HWND control) {
    if (!control) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    // Restored even when the same control is attached again; otherwise SubClassProc would be saved
    // as the previous procedure and end up calling itself.
    if (m_hWnd) InrRestore();
    m_hWnd = control;
    m_pfnPrevProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    m_PrevUserData = GetWindowLongPtrW(control, GWLP_USERDATA);
    InrInstall();
}

void CSubClassDialogItem::InrInstall() {
    // User data first, since SubClassProc looks there for the object.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSubClassDialogItem::SubClassProc));
}

// Puts the control's own procedure and user data back and forgets the control.
void CSubClassDialogItem::InrRestore() {
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, m_PrevUserData);
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevProc));
    m_pfnPrevProc = nullptr;
    m_PrevUserData = 0;
    m_hWnd = nullptr;
}

LRESULT CSubClassDialogItem::CallOriginalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC proc = m_pfnPrevProc;
    // For the length of the call the control is its own again and finds its own user data.
    // Messages sent to it from within the call therefore go to its procedure directly and do not
    // reach OnMessage.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    SetWindowLongPtrW(window, GWLP_USERDATA, m_PrevUserData);
    const LRESULT answer = CallWindowProcW(proc, window, message, wParam, lParam);
    if (!IsWindow(window)) {
        // The control's procedure destroyed it while it was its own again.
        m_pfnPrevProc = nullptr;
        m_PrevUserData = 0;
        m_hWnd = nullptr;
        return answer;
    }
    // The procedure may have replaced its own procedure or user data meanwhile.
    m_pfnPrevProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    m_PrevUserData = GetWindowLongPtrW(window, GWLP_USERDATA);
    InrInstall();
    return answer;
}

LRESULT CSubClassDialogItem::SubClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CSubClassDialogItem*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return 0;
    if (message != WM_DESTROY) {
        LRESULT result = 0;
        if (self->OnMessage(window, message, wParam, lParam, &result)) return result;
        return self->CallOriginalProc(window, message, wParam, lParam);
    }
    // OnMessage sees the destruction but cannot hold it back: its answer is ignored.
    LRESULT ignored = 0;
    self->OnMessage(window, message, wParam, lParam, &ignored);
    // Copied first because InrRestore clears the member. The restore comes before the call, so the
    // object has let go of the control by the time its procedure handles the message.
    const WNDPROC proc = self->m_pfnPrevProc;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->InrRestore();
    return CallWindowProcW(proc, window, message, wParam, lParam);
}

DWORD GetExeFileVersion(const WCHAR* path) {
    if (!path) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return EXE_FILE_VERSION_ERROR;
    std::vector<BYTE> block;
    try {
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return EXE_FILE_VERSION_ERROR;
    }
    if (!GetFileVersionInfoW(path, handle, size, block.data())) return EXE_FILE_VERSION_ERROR;

    void* found = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &found, &length) ||
        length < 2 * sizeof(WORD)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    WORD translation[2];
    std::memcpy(translation, found, sizeof(translation));
    // The first language and code page pair names the string table in eight hex digits: 0x0411 and
    // 0x04b0 give "041104b0".
    const std::u16string language = Platform::Format(u"%04x%04x", translation[0], translation[1]);
    const std::u16string query = Platform::Format(u"\\StringFileInfo\\%s\\%s", language, u"FileVersion");
    if (!VerQueryValueW(block.data(), query.c_str(), &found, &length) || length == 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    // The length counts characters; the text need not be terminated within it.
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), found, length * sizeof(WCHAR));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));

    DWORD numbers[4] = {};
    if (!ParseNumberList(text.c_str(), 4, numbers)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return EXE_FILE_VERSION_ERROR;
    }
    for (const DWORD number : numbers) {
        // Each number gets one byte of the answer; a larger one would run into its neighbour.
        // "1,2,3,4" becomes 0x01020304.
        if (number > 255) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return EXE_FILE_VERSION_ERROR;
        }
    }
    return (numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3];
}

HRESULT (*g_pCreateDsMovie)(DWORD version, DsMovie** out) = nullptr;

// The path is ignored, as the factory is part of the program.
HRESULT DsmvLoad(const WCHAR*) {
    g_pCreateDsMovie = CreateDsMovie;
    return S_OK;
}

HRESULT DsmvCreateMovie(DsMovie** out) {
    if (!g_pCreateDsMovie) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_PENDING;
    }
    const HRESULT hr = g_pCreateDsMovie(DSMV_INTERFACE_VERSION, out);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"movie : the player can't be made");
    return hr;
}

void GetVideoSpecText(std::u16string& text) {
    text.clear();
    std::vector<std::u16string> displays;
    // A failed query counts as an empty list, so both end in the same fallback text.
    if (FAILED(Platform::QueryDisplayDevices(&displays))) displays.clear();
    if (displays.empty()) {
        text = u"取得できませんでした";
        return;
    }
    for (const auto& display : displays)
        text += Platform::Format(u"%s\n", display);
}
