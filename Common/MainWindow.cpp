/*
 * Owns the top-level window and turns its messages into program actions. RegisterMainWindowClass
 * has to run before CreateMainWindow; from then on MainWndProc hands messages to the Inr helpers,
 * and a message they don't claim goes on to DefWindowProcW. The helpers share g_main for focus,
 * pointer and handle state, and the application state word for what the display allows. Alt+Enter
 * and the maximise box meet in OnToggleScreenRequest, which guards ToggleScreenMode. Quitting ends
 * in the destruction of the window, where WM_DESTROY calls g_pfnDestroy.
 */
#include "Common/MainWindow.h"

#include <iterator>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Initial/AppCursor.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/Initial/Shutdown.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Tasks/MoviePlayback.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Common/main/FramePacing.h"
#include "Common/main/GameMain.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"
#include "Lib/dx/CursorMove.h"
#include "Lib/dx/InputPlus.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/win/InstanceRaise.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinPower.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowPos.h"

namespace {

constexpr WORD ICON_RESOURCE = 233;

// State of the single main window, written by the window procedure's handlers and by the creation
// functions, and read elsewhere through the accessors at the end.
struct SMainWindow {
    HWND window = nullptr;
    HACCEL accelerators = nullptr;
    RECT clientOnScreen{};  // refreshed on every move
    // The last WM_NCHITTEST answer, kept because the timer and button handlers have no hit-test
    // code of their own. WM_MOUSELEAVE puts it back to HTNOWHERE, so a pointer outside the window
    // never counts as over the client area.
    LRESULT hitTest = HTNOWHERE;
    bool tracking = false;  // WM_MOUSELEAVE asked for
    bool active = false;
    // Set when the focus is gained, not when it is lost, and kept until ClearActivationChanged.
    bool activationChanged = false;
};

SMainWindow g_main;
// Never null, since SetMainWindowDestroyFunc turns null into ShutdownApplication; WM_DESTROY
// therefore calls it without a check.
MainWindowDestroyFunc g_pfnDestroy = &ShutdownApplication;

// Every given bit must be set; a plain non-zero test would already pass with one of them.
bool InrAllStateBits(DWORD bits) {
    return (g_AppStateFlags & bits) == bits;
}

bool InrIsWindowedMode() {
    return g_Graphics.m_ScreenMode == GRAPHICS_MODE_WINDOWED;
}

// Has to come before a toggle request, because OnToggleScreenRequest ignores a minimised window.
void InrRestoreIfMinimised(HWND window) {
    if (IsIconic(window)) OpenIcon(window);
}

// Runs on WM_SETFOCUS. The movie and the tasks are told only when the setting stops the program
// while inactive, mirroring InrOnDeactivateApp. The focus can arrive while no task controller
// exists, hence the null check.
void InrOnActivateApp() {
    g_main.active = true;
    g_main.activationChanged = true;
    SetActivatedFlag();
    if (g_SystemInf.IsStopWhenInactive()) {
        ResumeMovie();
        if (g_pTaskController) g_pTaskController->BroadcastMessage(TASKMSG_ACTIVATE, 1);
    }
}

void InrOnDeactivateApp() {
    g_main.active = false;
    if (g_SystemInf.IsStopWhenInactive()) {
        PauseMovie();
        if (g_pTaskController) g_pTaskController->BroadcastMessage(TASKMSG_ACTIVATE, 0);
    }
}

// WM_SIZE; true when handled, with the result.
bool InrOnMainSize(HWND window, WPARAM kind, LRESULT* result) {
    // False lets the default handling see the message as well; only a restore in the branch below
    // is answered here.
    if (kind == SIZE_MINIMIZED) {
        g_AppStateFlags &= ~APPSTATE_RESTORED;
        return false;
    }
    if (kind != SIZE_RESTORED) return false;
    if (IsFullScreenOnly()) {
        g_AppStateFlags |= APPSTATE_RESTORED;
        return false;
    }
    if (!(g_AppStateFlags & APPSTATE_DISPLAY_USABLE)) {
        SendErrorMsgBox(SRC_LOC, window, MB_ICONINFORMATION, u"情報",
                        u"１６ビットカラー以上にしてから実行して下さい。");
        // CloseWindow minimises the window; it does not destroy it.
        CloseWindow(window);
    } else {
        g_Graphics.TestCooperativeLevel();
    }
    g_AppStateFlags |= APPSTATE_RESTORED;
    *result = 0;
    return true;
}

// The bit depth matters only to a windowed device, which shares the desktop's format, so
// full-screen mode ignores the message. A change to 8 bits clears the display bit and minimises
// the window; a later change to 32 sets the bit again and rechecks the device.
void InrOnDisplayChange(HWND window, WPARAM bitsPerPixel) {
    if (!InrIsWindowedMode()) return;
    if (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) {
        g_AppStateFlags |= APPSTATE_DISPLAY_USABLE;
        g_Graphics.TestCooperativeLevel();
    } else {
        g_AppStateFlags &= ~APPSTATE_DISPLAY_USABLE;
        CloseWindow(window);
    }
}

// The device's last picture again: the back buffer keeps the finished frame until the next one.
bool InrPaintBackBuffer() {
    // Before the message loop, or during a mode switch, the device must not be presented; false
    // then leaves the erasing to the default, which fills with the class's black brush. Without a
    // device the answer is still true and nothing is drawn.
    if (!InrAllStateBits(APPSTATE_LOOP_ENTERED | APPSTATE_NO_MODE_SWITCH)) return false;
    if (g_Graphics.m_pDevice) g_Graphics.Present(nullptr, nullptr, nullptr, nullptr);
    return true;
}

// True when it set the cursor.
bool InrUpdateCursorVisibility(HWND window, LRESULT hitTest) {
    // In these cases the cursor is left alone: WM_SETCURSOR then goes on to DefWindowProcW, which
    // for example shows the sizing arrows on a border.
    if (!g_main.active || GetCursorShowLock() != 0 || hitTest != HTCLIENT) return false;
    // Unsigned: a delay of 0xFFFFFFFF (auto-hide off) is never reached.
    if (g_InputPlus.GetIdleTime() >= g_SystemInf.GetCursorHideDelay(false)) {
        SetCursor(nullptr);
        return true;
    }
    // The class cursor is the one RegisterMainWindowClass chose, unless the class has been given
    // another since.
    const auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
    if (!cursor) {
        ShowCursor(TRUE);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    SetCursor(cursor);
    return true;
}

// Windows sends WM_SETCURSOR when the mouse moves, so a resting pointer would never be hidden by
// that message alone. The timer calls this to apply the hide delay, and a button press calls it to
// update the cursor at once. For the range test, x = -1 becomes 4294967295, which is not below
// 800.
void InrRefreshCursorInClient() {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(g_main.window, &point);
    // Unsigned, so points left of or above the client area are outside too.
    if (static_cast<DWORD>(point.x) < static_cast<DWORD>(MAIN_CLIENT_WIDTH) &&
        static_cast<DWORD>(point.y) < static_cast<DWORD>(MAIN_CLIENT_HEIGHT)) {
        InrUpdateCursorVisibility(g_main.window, g_main.hitTest);
    }
}

LRESULT InrOnNcHitTest(HWND window, WPARAM wParam, LPARAM lParam) {
    // A tracking request is used up by the WM_MOUSELEAVE it produces. That message clears the
    // flag, so the next hit test asks again; in between, repeated hit tests make no further
    // request.
    if (!g_main.tracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, HOVER_DEFAULT};
        if (!TrackMouseEvent(&track)) Log(SRC_LOC, LOG_ERROR, u"error");
        g_main.tracking = true;
    }
    g_main.hitTest = DefWindowProcW(window, WM_NCHITTEST, wParam, lParam);
    return g_main.hitTest;
}

// WM_POWERBROADCAST; true when handled, with the result.
bool InrOnPowerBroadcast(WPARAM event, LRESULT* result) {
    // Only the two query events can be refused, and only when the setting denies suspending. The
    // others are notices: they are logged at most and passed on.
    switch (event) {
        case PBT_APMQUERYSUSPEND:
        case PBT_APMQUERYSTANDBY:
            if (!g_SystemInf.IsDenySuspend()) return false;
            *result = BROADCAST_QUERY_DENY;
            return true;
        case PBT_APMSUSPEND:
        case PBT_APMSTANDBY:
            Log(SRC_LOC, LOG_REPORT, u"APM suspend.");
            return false;
        case PBT_APMRESUMECRITICAL:
            Log(SRC_LOC, LOG_REPORT, u"APM resume critical.");
            return false;
        case PBT_APMRESUMESUSPEND:
        case PBT_APMRESUMESTANDBY:
            Log(SRC_LOC, LOG_REPORT, u"APM resume suspend.");
            return false;
        default:
            return false;
    }
}

bool InrOnCommand(HWND window, WORD command) {
    switch (command) {
        case IDM_TOGGLE_SCREEN:
            // Sent rather than posted, so the switch has finished when this returns.
            if (!IsFullScreenOnly()) SendMessageW(window, WM_MAIN_TOGGLE_SCREEN, 0, 0);
            return true;
        case IDM_QUIT_NOW:
            // Posted, so this handler returns before the window is destroyed, and WM_CLOSE with
            // its quit query is bypassed.
            PostMessageW(window, WM_MAIN_DESTROY, 0, 0);
            return true;
        default:
            return false;
    }
}

// The boot setting's adapter number picks the monitor. If the enumeration or the lookup fails, the
// error is logged and the window stays where it is.
void InrCenterOnGameMonitor(HWND window) {
    CMonitorList monitors;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HRESULT hr = monitors.Enumerate();
    if (SUCCEEDED(hr)) hr = monitors.GetInfo(g_SystemInf.GetBootSetting()->adapter, &info);
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    CenterWindowOnRect(window, &info.rcWork, false);
}

// WM_SYSCOMMAND with the system's low bits masked off; true when handled.
bool InrOnMainSysCommand(HWND window, WPARAM command) {
    switch (command) {
        case SC_MAXIMIZE:
            // The maximise box switches to full-screen.
            InrRestoreIfMinimised(window);
            if (!IsFullScreenOnly()) SendMessageW(window, WM_MAIN_TOGGLE_SCREEN, 0, 0);
            return true;
        case SC_CENTER_MAIN_MONITOR:
            InrRestoreIfMinimised(window);
            // A full-screen window must keep covering its monitor, so both centring commands move
            // only a windowed one.
            if (InrIsWindowedMode()) CenterWindowInWorkArea(window, false);
            return true;
        case SC_CENTER_GAME_MONITOR:
            InrRestoreIfMinimised(window);
            if (InrIsWindowedMode()) InrCenterOnGameMonitor(window);
            return true;
        case SC_KEYMENU:
            return true;  // Alt alone opens no menu
        default:
            return false;
    }
}

// The record is read through the sender's pointer, so it must stay valid until the box is closed.
// The box's answer becomes the message result, which is how the sender gets it.
LRESULT InrShowRequestedBox(HWND window, LPARAM lParam) {
    const auto* record = reinterpret_cast<const SErrorMsgBoxRecord*>(lParam);
    if (!record) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return 0;
    }
    return ShowMsgBoxRecord(window, *record);
}

// A second start of the program asked for this window.
void InrRaise(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    // If the window has a message box or another owned popup open, that one is brought forward,
    // since the window behind it may be disabled; otherwise GetLastActivePopup gives the window
    // itself.
    SetForegroundWindow(GetLastActivePopup(window));
}

// The window's services end with the window.
void InrOnFinalDestroy(HWND window) {
    // Another window may have been registered for message boxes meanwhile; that registration is
    // kept. The raise hook holds this window's handle, so it has to go with the window.
    if (GetMsgBoxWindow() == window) SetMsgBoxWindow(nullptr);
    Platform::SetRaiseHook(nullptr);
}

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
    windowClass.hIconSm = windowClass.hIcon;
    // Takes the cursor shape from the system settings, as CreateMainWindow takes the position, so
    // the settings must be loaded before either call.
    windowClass.hCursor = GetAppCursor(g_SystemInf.GetCursorShape());
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = APP_CLASS_STRING;
    const ATOM atom = RegisterClassExW(&windowClass);
    if (!atom) Log(SRC_LOC, LOG_ERROR, u"error");
    return atom;
}

bool CreateMainWindow(HINSTANCE instance, int /*showCommand*/) {
    const HWND window = CreateWindowExW(0, APP_CLASS_STRING, APP_TITLE, MAIN_STYLE_WINDOWED,
                                        g_SystemInf.GetWindowX(), g_SystemInf.GetWindowY(), MAIN_CLIENT_WIDTH,
                                        MAIN_CLIENT_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    // Messages sent inside CreateWindowExW, WM_CREATE among them, reach MainWndProc before this
    // assignment. Handlers that can run that early must use their window parameter, not
    // g_main.window.
    g_main.window = window;
    // This window layer has no system menus: the two centring commands are not offered there.
    SetMsgBoxThread(GetCurrentThreadId());
    SetMsgBoxWindow(window);
    // The raise request arrives on the listener's thread; the window acts on it in its own.
    Platform::SetRaiseHook([window] { PostMessageW(window, WM_MAIN_RAISE, 0, 0); });
    return true;
}

HWND GetMainWindowHandle() {
    return g_main.window;
}

bool GetWindowStyles(SWindowStyle* styles, bool windowedOnly) {
    if (!styles) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The array must have room for two entries. The windowed-only style differs by the 0x00010000
    // bit, the maximise box, which would otherwise ask for a switch the adapter cannot make.
    styles[0] = {windowedOnly ? MAIN_STYLE_WINDOWED_NO_MAXIMIZE : MAIN_STYLE_WINDOWED, 0};
    styles[1] = {MAIN_STYLE_FULLSCREEN, MAIN_EXSTYLE_FULLSCREEN};
    return true;
}

HACCEL LoadMainAccelerators() {
    // A failed creation leaves the handle null, so the next call tries again.
    if (g_main.accelerators) return g_main.accelerators;
    static const ACCEL rows[] = {
        {FVIRTKEY | FALT, VK_RETURN, IDM_TOGGLE_SCREEN},
        {FVIRTKEY | FCONTROL | FALT, VK_F4, IDM_QUIT_NOW},
        {FVIRTKEY, VK_F1, IDM_HELP},
    };
    g_main.accelerators = CreateAcceleratorTableW(rows, static_cast<int>(std::size(rows)));
    if (!g_main.accelerators) Log(SRC_LOC, LOG_ERROR, u"error");
    return g_main.accelerators;
}

HACCEL GetMainAccelerators() {
    return g_main.accelerators;
}

void SetMainWindowDestroyFunc(MainWindowDestroyFunc func) {
    g_pfnDestroy = func ? func : &ShutdownApplication;
}

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // An active input method would take keystrokes into its composition instead of leaving
            // them as plain key input.
            WINNLSEnableIME(window, FALSE);
            g_AppStateFlags |= APPSTATE_RESTORED;
            return 0;
        case WM_DESTROY:
            // The handle is cleared only afterwards, so GetMainWindowHandle still answers this
            // window while the shutdown runs.
            g_pfnDestroy(window);
            g_main.window = nullptr;
            return 0;
        case WM_NCDESTROY:
            // WM_NCDESTROY follows WM_DESTROY, so the window stays registered for message boxes
            // throughout the shutdown.
            InrOnFinalDestroy(window);
            break;
        case WM_MOVE:
            GetClientRectOnScreen(window, &g_main.clientOnScreen);
            return 0;
        case WM_SIZE: {
            LRESULT result = 0;
            if (InrOnMainSize(window, wParam, &result)) return result;
            break;
        }
        case WM_SETFOCUS:
            InrOnActivateApp();
            break;
        case WM_KILLFOCUS:
            InrOnDeactivateApp();
            break;
        case WM_CLOSE:
            // With the quit confirmation on, the quit query decides; the window stays.
            if (g_pTaskController && g_SystemInf.IsConfirm(CONFIRM_QUIT)) {
                g_pTaskController->RequestQuitQuery();
                return 0;
            }
            // DefWindowProcW answers WM_CLOSE by destroying the window, which leads to WM_DESTROY.
            break;
        case WM_ERASEBKGND:
            if (InrAllStateBits(APPSTATE_ALL) && InrPaintBackBuffer()) return 0;
            break;
        case WM_SETCURSOR:
            if (InrUpdateCursorVisibility(reinterpret_cast<HWND>(wParam),
                                          LOWORD(static_cast<DWORD>(lParam)))) {
                // A non-zero answer ends the processing; DefWindowProcW would set the class cursor
                // again and undo a hidden one.
                return 1;
            }
            break;
        case WM_DISPLAYCHANGE:
            InrOnDisplayChange(window, wParam);
            return 0;
        case WM_NCHITTEST:
            return InrOnNcHitTest(window, wParam, lParam);
        case WM_KEYDOWN:
            g_InputPlus.PressKey(static_cast<DWORD>(wParam));
            break;
        case WM_COMMAND:
            if (InrOnCommand(window, LOWORD(wParam))) return 0;
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits itself: a double click on the caption sends 0xF032,
            // which becomes 0xF030, SC_MAXIMIZE. The two centring commands are multiples of 16, so
            // the mask leaves them whole.
            if (InrOnMainSysCommand(window, wParam & 0xFFF0)) return 0;
            break;
        case WM_TIMER:
            if (wParam == MAIN_WINDOW_TIMER_ID && g_main.active) {
                // The idle time is brought up to date first, because the cursor refresh compares
                // it with the hide delay.
                g_InputPlus.UpdateIdleTime();
                InrRefreshCursorInClient();
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            // Windows also sends WM_MOUSEMOVE when the mouse has not moved, so only a position
            // other than the one g_InputPlus holds cancels the automatic cursor move.
            if (g_SystemInf.IsCursorAutoMoveCancel() && (GET_X_LPARAM(lParam) != g_InputPlus.GetMouseX() ||
                                                         GET_Y_LPARAM(lParam) != g_InputPlus.GetMouseY())) {
                CancelCursorMove();
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            g_InputPlus.PressMouseButton(message);
            InrRefreshCursorInClient();
            break;
        case WM_MOUSEWHEEL:
            OnMouseWheel(wParam);
            return 0;
        case WM_POWERBROADCAST: {
            LRESULT result = 0;
            if (InrOnPowerBroadcast(wParam, &result)) return result;
            break;
        }
        case WM_MOUSELEAVE:
            g_main.hitTest = HTNOWHERE;
            g_main.tracking = false;
            return 0;
        case WM_MAIN_TOGGLE_SCREEN:
            OnToggleScreenRequest(window);
            return 0;
        case WM_MAIN_DESTROY:
            DestroyWindow(window);
            return 0;
        case WM_ERROR_MSGBOX:
            return InrShowRequestedBox(window, lParam);
        case WM_MAIN_RAISE:
            InrRaise(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool ToggleScreenMode() {
    // Nothing to switch here. A saved full-screen setting on a windowed-only adapter still goes
    // on, and ends in windowed mode.
    if (g_Graphics.m_WindowedOnly && g_SystemInf.IsWindowed()) return true;
    // A lost device keeps its mode until it is restored: switching nothing keeps the saved mode
    // the device's.
    if (g_Graphics.TestCooperativeLevel() == D3DERR_DEVICELOST) return true;

    // The movie and the setting dialog stay out of the way until the device has its new mode. The
    // failure path does not bring them back, as the error is fatal.
    SuspendMovie();
    const HWND settingWindow = IsSettingDialogOpen() ? GetSettingDialogWindow() : nullptr;
    if (settingWindow) ShowWindow(settingWindow, SW_HIDE);

    // Read once before SetWindowed inverts the setting; everything below decides by this copy.
    const bool toFullScreen = g_SystemInf.IsWindowed();
    g_SystemInf.SetWindowed(!toFullScreen);
    DWORD mode = GRAPHICS_MODE_WINDOWED;
    if (toFullScreen) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(g_main.window, &placement);
        // rcNormalPosition is the restored position whatever the current show state. It is saved
        // here so that the switch back can hand it to SetWindowedPosition.
        g_SystemInf.SetWindowPos(placement.rcNormalPosition.left, placement.rcNormalPosition.top);
        mode = GRAPHICS_MODE_FULLSCREEN;
    } else {
        g_Graphics.SetWindowedPosition(g_SystemInf.GetWindowX(), g_SystemInf.GetWindowY());
    }
    const HRESULT hr = g_Graphics.ChangeScreenMode(mode, false);
    if (FAILED(hr)) {
        ReportExitError(SRC_LOC, EXIT_ERROR_GENERAL, EXIT_ERROR_TYPE_HR, static_cast<DWORD>(hr));
        return false;
    }
    RestoreMovie();
    if (settingWindow) {
        ShowWindow(settingWindow, SW_SHOW);
        // The main window may have moved or changed size with the mode, so the dialog is centred
        // on it afresh.
        CenterWindowOnWindow(g_main.window, settingWindow);
    }
    return true;
}

void OnToggleScreenRequest(HWND window) {
    if (g_Graphics.m_WindowedOnly || IsIconic(window)) return;
    // No frame runs while the device changes its mode.
    g_AppStateFlags &= ~APPSTATE_NO_MODE_SWITCH;
    // The bit is given back only after a success. After a failure it stays clear, so
    // InrPaintBackBuffer presents nothing while the posted destroy message is on its way.
    if (ToggleScreenMode()) {
        g_AppStateFlags |= APPSTATE_NO_MODE_SWITCH;
        return;
    }
    Log(SRC_LOC, LOG_ERROR, u"error");
    PostMessageW(window, WM_MAIN_DESTROY, 0, 0);
}

void UpdateWindowTitle() {
    const DWORD version = GetAppFileVersion();
    const std::u16string title =
        Platform::Format(u"%s ver. %u.%u.%u.%u", APP_TITLE, version >> 24, (version >> 16) & 0xFF,
                         (version >> 8) & 0xFF, version & 0xFF);
    SetWindowTextW(g_main.window, title.c_str());
}

bool IsMainWindowActive() {
    return g_main.active;
}

bool IsActivationChanged() {
    return g_main.activationChanged;
}

void ClearActivationChanged() {
    g_main.activationChanged = false;
}
