/*
 * Implements the Win32 window and class calls on top of SDL windows. One table, guarded by a
 * recursive mutex, maps handles to shared window records and SDL ids to handles, and lists the
 * registered classes. CreateWindowExW enters a window in the table before its first message, and
 * InrForget takes it out after the last one. Messages are sent and SDL windows changed with the
 * table lock released, so a window procedure can call back into these functions while other
 * threads still reach the table. Functions that change a window go through OwnWindow, which admits
 * only the thread that created it.
 */
#include "Platform/win/WinWindow.h"

#include <algorithm>
#include <map>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/SdlWindow.h"
#include "Platform/win/ThreadNames.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinString.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowInternal.h"
#include "Platform/win/WindowPos.h"

namespace {

using Platform::Inr::SWindow;
using Platform::Inr::SWindowClass;

constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 480;
// Handles count up from here by WINDOW_HANDLE_STEP and are not given out again, so a stale handle
// finds no window instead of a newer one.
constexpr std::uintptr_t FIRST_WINDOW_HANDLE = 0x00010010;
constexpr std::uintptr_t WINDOW_HANDLE_STEP = 0x10;
// Atoms are 16-bit values, so one can be passed in place of a class name pointer and told apart by
// IS_INTRESOURCE.
constexpr ATOM FIRST_CLASS_ATOM = 0xC000;

// windows and bySdlId gain and lose a window in the same locked section. The mutex is recursive so
// that a holder of WindowMutex can still call lookups such as FindWindowObject, which lock it
// again.
struct SWindowTable {
    std::recursive_mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<SWindow>> windows;
    std::map<Uint32, HWND> bySdlId;
    std::vector<std::shared_ptr<SWindowClass>> classes;
    std::uintptr_t nextHandle = FIRST_WINDOW_HANDLE;
    ATOM nextAtom = FIRST_CLASS_ATOM;
};

SWindowTable& Table() {
    static auto* table = new SWindowTable;  // windows may outlive static destruction order
    return *table;
}

// Passes explicit lengths, so the views need no terminator.
bool InrSameName(std::u16string_view a, std::u16string_view b) {
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// SDL_FilterEvents callback: drops the size events of the SDL window whose id *data holds.
int InrDropSizeEvents(void* data, SDL_Event* event) {
    // SDL keeps an event when the filter returns 1 and drops it on 0, so everything but this
    // window's two size events stays queued.
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != *static_cast<Uint32*>(data)) return 1;
    const Uint8 kind = event->window.event;
    return kind != SDL_WINDOWEVENT_SIZE_CHANGED && kind != SDL_WINDOWEVENT_RESIZED;
}

// Caller holds the table lock.
std::shared_ptr<SWindowClass> InrFindClass(LPCWSTR name) {
    if (!name) return nullptr;
    for (const auto& windowClass : Table().classes) {
        // A name that is really an atom must not be read as a string, so the kind is tested first
        // for each class.
        if (IS_INTRESOURCE(name) ? windowClass->atom == reinterpret_cast<std::uintptr_t>(name)
                                 : InrSameName(windowClass->name, name)) {
            return windowClass;
        }
    }
    return nullptr;
}

// The copy guarantees a terminator, which a view does not.
void InrDebug(std::u16string_view text) {
    OutputDebugStringW(std::u16string(text).c_str());
}

// The part of the destruction that follows WM_NCDESTROY: nothing of the window stays.
void InrForget(const std::shared_ptr<SWindow>& window) {
    const HWND handle = window->handle;
    // Timers, queued messages, focus and capture go first, so that none of them refers to the
    // handle once it has left the table.
    Platform::Inr::KillWindowTimers(handle);
    Platform::Inr::DropWindowMessages(handle);
    Platform::Inr::ForgetFocus(handle);
    Platform::Inr::ForgetCapture(handle);
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(Table().mutex);
        Table().windows.erase(reinterpret_cast<std::uintptr_t>(handle));
        Table().bySdlId.erase(window->sdlId);
        // Balances the increment in CreateWindowExW; UnregisterClassW refuses a class while this
        // count is above zero.
        --window->windowClass->windows;
        sdl = window->sdl;
        // Others may still hold the shared record. Clearing the pointer under the lock makes
        // GetSdlWindow answer null for them instead of a destroyed window.
        window->sdl = nullptr;
    }
    if (sdl) SDL_DestroyWindow(sdl);
}

}  // namespace

namespace Platform::Inr {

std::recursive_mutex& WindowMutex() {
    return Table().mutex;
}

// The shared pointer keeps the record in memory, not the window alive: after InrForget a holder
// still has the record, but with a null sdl and a handle no longer in the table.
std::shared_ptr<SWindow> FindWindowObject(HWND window) {
    std::lock_guard lock(Table().mutex);
    const auto found = Table().windows.find(reinterpret_cast<std::uintptr_t>(window));
    return found == Table().windows.end() ? nullptr : found->second;
}

// Returns a snapshot in handle order, so a caller can walk it without the lock while windows are
// created or destroyed.
std::vector<std::shared_ptr<SWindow>> AllWindows() {
    std::lock_guard lock(Table().mutex);
    std::vector<std::shared_ptr<SWindow>> all;
    for (const auto& [key, window] : Table().windows)
        all.push_back(window);
    return all;
}

// Null for an id whose window is gone, which can happen for an event that was still queued at its
// destruction.
HWND WindowFromSdlId(Uint32 id) {
    std::lock_guard lock(Table().mutex);
    const auto found = Table().bySdlId.find(id);
    return found == Table().bySdlId.end() ? nullptr : found->second;
}

// Returns 0 for a handle that is not in the table.
DWORD WindowThread(HWND window) {
    const auto found = FindWindowObject(window);
    return found ? found->thread : 0;
}

// Reads the procedure under the lock and calls it after release. It is read anew for each message,
// so a change through GWLP_WNDPROC takes effect from the next one. A message for a window already
// forgotten returns 0.
LRESULT InvokeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(Table().mutex);
        const auto found = Table().windows.find(reinterpret_cast<std::uintptr_t>(window));
        if (found == Table().windows.end()) return 0;
        proc = found->second->proc;
    }
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// The gate for calls that change a window: null with ERROR_INVALID_WINDOW_HANDLE if it does not
// exist, or ERROR_ACCESS_DENIED if another thread created it.
std::shared_ptr<SWindow> OwnWindow(HWND window) {
    auto found = FindWindowObject(window);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (found->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return found;
}

// A hidden window is not marked, so code that shows one must set WS_VISIBLE before it calls this.
void InvalidateWindow(HWND window) {
    std::lock_guard lock(Table().mutex);
    const auto found = Table().windows.find(reinterpret_cast<std::uintptr_t>(window));
    if (found != Table().windows.end() && (found->second->style & WS_VISIBLE))
        found->second->needsPaint = true;
}

namespace {
// Caller holds the table lock.
std::shared_ptr<SWindow> InrPaintCandidate(DWORD thread, HWND filter, UINT filterMin, UINT filterMax) {
    // A filter of -1 asks for messages of the thread that belong to no window, and a paint message
    // always has one.
    if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return nullptr;
    // Two zeros mean no range. Otherwise WM_PAINT, 0x000F, must lie inside it: a keyboard range
    // from 0x0100 to 0x0109 holds back the paint.
    if (!(filterMin == 0 && filterMax == 0) && (WM_PAINT < filterMin || WM_PAINT > filterMax)) return nullptr;
    // The map is ordered by handle, so of several windows in need of paint the oldest is served
    // first.
    for (const auto& [key, window] : Table().windows) {
        if (window->thread != thread || !window->needsPaint || window->destroying) continue;
        if (filter && window->handle != filter) continue;
        return window;
    }
    return nullptr;
}
}  // namespace

// Applies the same test as TakePaint but leaves the flag set.
bool HasPaint(DWORD thread, HWND filter, UINT filterMin, UINT filterMax) {
    std::lock_guard lock(Table().mutex);
    return InrPaintCandidate(thread, filter, filterMin, filterMax) != nullptr;
}

// Taking WM_PAINT clears the need, so a procedure that does not paint cannot make the loop spin.
bool TakePaint(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg) {
    std::lock_guard lock(Table().mutex);
    const auto window = InrPaintCandidate(thread, filter, filterMin, filterMax);
    if (!window) return false;
    // A mere peek leaves the flag, so the same paint message is found again by the next call.
    if (remove) window->needsPaint = false;
    *msg = MSG{window->handle, WM_PAINT, 0, 0, timeGetTime()};
    return true;
}

}  // namespace Platform::Inr

namespace Platform {

// The result can be null even for a record that was found, if InrForget clears sdl between the
// lookup and the second lock.
SDL_Window* GetSdlWindow(HWND window) {
    const auto found = Inr::FindWindowObject(window);
    if (!found) return nullptr;
    std::lock_guard lock(Table().mutex);
    return found->sdl;
}

}  // namespace Platform

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
    // A wrong cbSize means the caller was built with another layout of the structure, so no other
    // field can be relied on. The name must be a real string, not an atom.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || !windowClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held from the duplicate check to the insertion, so two threads cannot both register the same
    // name.
    std::lock_guard lock(Table().mutex);
    if (InrFindClass(windowClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto created = std::make_shared<SWindowClass>();
    created->name = windowClass->lpszClassName;
    created->atom = Table().nextAtom++;
    created->style = windowClass->style;
    created->proc = windowClass->lpfnWndProc;
    created->instance = windowClass->hInstance;
    created->icon = windowClass->hIcon;
    created->iconSmall = windowClass->hIconSm;
    created->cursor = windowClass->hCursor;
    created->background = windowClass->hbrBackground;
    Table().classes.push_back(created);
    return created->atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    std::lock_guard lock(Table().mutex);
    const auto windowClass = InrFindClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count includes windows that are still being destroyed, up to the moment InrForget
    // removes them.
    if (windowClass->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(Table().classes, windowClass);
    return TRUE;
}

// Works in a fixed order: check the arguments, make the hidden SDL window, enter the record in the
// table, send WM_NCCREATE and WM_CREATE, report size and position, and show the window last. A
// failure returns null with the partly made window removed.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Only top-level windows without a menu are supported.
    if (parent || menu) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::shared_ptr<SWindowClass> windowClass;
    {
        std::lock_guard lock(Table().mutex);
        windowClass = InrFindClass(className);
    }
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!Platform::Inr::StartVideo()) return nullptr;

    // A default x makes y meaningless too, so both become 0; a default width likewise replaces the
    // height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = DEFAULT_WIDTH;
        height = DEFAULT_HEIGHT;
    }
    auto window = std::make_shared<SWindow>();
    window->thread = GetCurrentThreadId();
    window->windowClass = windowClass;
    // The window gets its own copy, so replacing its procedure later leaves the class and its
    // other windows as they were.
    window->proc = windowClass->proc;
    window->instance = instance;
    // The state bits are left out because the window starts hidden and in its normal state.
    // WS_VISIBLE is honoured at the end, through ShowWindow.
    window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    window->exStyle = exStyle;
    window->title = windowName ? windowName : u"";
    // The caller's size is the outer size, frame included; a negative one counts as 0.
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->normal = window->rect;

    const RECT insets = Platform::Inr::FrameInsets(window->style, exStyle);
    // SDL sizes a window by its client area, so the frame is taken off. With insets of 8 left and
    // right, a width of 640 leaves 624. At least one pixel remains, however small the outer size.
    const int clientWidth =
        std::max<int>(1, window->rect.right - window->rect.left - insets.left - insets.right);
    const int clientHeight =
        std::max<int>(1, window->rect.bottom - window->rect.top - insets.top - insets.bottom);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    // WS_CAPTION consists of two bits, and one of them alone is WS_BORDER, so the whole mask must
    // be compared.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // A headless driver makes a window's drawing surface once, at the size the window is made with,
    // and never resizes it: a present into a surface smaller than the client area is clipped (and
    // costs the driver a converting blit). So the surface is made as large as the whole window,
    // which a client area later set to the window's first outer size still fits.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && Platform::Inr::IsHeadlessVideoDriver(driver);
    // With a client width of 624 in a window 640 wide, a headless driver gets a surface of 640;
    // the window is then set back to 624 below.
    const int surfaceWidth = headless ? std::max(clientWidth, width) : clientWidth;
    const int surfaceHeight = headless ? std::max(clientHeight, height) : clientHeight;
    // Taken before the SDL call, so that the threads it starts can be told from those already
    // running.
    const std::set<pid_t> before = Platform::ProcessThreads();
    window->sdl = SDL_CreateWindow(Platform::Utf16ToUtf8(window->title).c_str(), x + insets.left,
                                   y + insets.top, surfaceWidth, surfaceHeight, flags);
    // On X11 the first OpenGL window brings up the driver, whose workers come unnamed.
    Platform::NameNewThreads(before, "gl-worker", "gl-worker");
    if (!window->sdl) {
        InrDebug(Platform::Format(u"CreateWindowExW: SDL_CreateWindow failed: %s\n",
                                  Platform::Utf8ToUtf16(SDL_GetError())));
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The record is not in the table yet, so the failure path above has nothing to undo there.
    window->sdlId = SDL_GetWindowID(window->sdl);
    if (surfaceWidth != clientWidth || surfaceHeight != clientHeight) {
        SDL_SetWindowSize(window->sdl, clientWidth, clientHeight);
        // The window already has this size: its size events would only replay it later.
        SDL_FilterEvents(InrDropSizeEvents, &window->sdlId);
    }
    {
        // The window must be in the table before the first message, since InvokeWindowProc drops
        // messages for handles it does not find.
        std::lock_guard lock(Table().mutex);
        window->handle = reinterpret_cast<HWND>(Table().nextHandle);
        Table().nextHandle += WINDOW_HANDLE_STEP;
        Table().windows[reinterpret_cast<std::uintptr_t>(window->handle)] = window;
        Table().bySdlId[window->sdlId] = window->handle;
        ++windowClass->windows;
    }
    const HWND handle = window->handle;

    // The fields run in the Win32 order, height before width and y before x. The structure carries
    // the caller's original style, WS_VISIBLE included, and its strings point into the records, so
    // they are meant for use during the message only.
    CREATESTRUCTW create{param,
                         instance,
                         menu,
                         parent,
                         height,
                         width,
                         y,
                         x,
                         static_cast<LONG>(style),
                         window->title.c_str(),
                         windowClass->name.c_str(),
                         exStyle};
    // A refusal here ends with WM_NCDESTROY alone: WM_CREATE was not sent, so WM_DESTROY is not
    // sent either.
    if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        SendMessageW(handle, WM_NCDESTROY, 0, 0);
        InrForget(window);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // Only -1 refuses. From here on the full DestroyWindow sequence applies, with both WM_DESTROY
    // and WM_NCDESTROY.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // The first WM_SIZE and WM_MOVE of a window come in this order.
    {
        // Measured after WM_CREATE, because the procedure may have moved or resized the window
        // while handling it.
        std::lock_guard lock(Table().mutex);
        window->reportedOrigin = Platform::Inr::ClientOrigin(*window);
        window->reportedSize = Platform::Inr::ClientSize(*window);
    }
    // The width goes in the low word and the height in the high word: 800 by 600 is 0x02580320.
    SendMessageW(
        handle, WM_SIZE, SIZE_RESTORED,
        MAKELPARAM(static_cast<WORD>(window->reportedSize.cx), static_cast<WORD>(window->reportedSize.cy)));
    // The cast to WORD keeps the low 16 bits, so a negative position survives: -5 travels as
    // 0xFFFB and GET_X_LPARAM reads it back as -5.
    SendMessageW(
        handle, WM_MOVE, 0,
        MAKELPARAM(static_cast<WORD>(window->reportedOrigin.x), static_cast<WORD>(window->reportedOrigin.y)));
    // Any of the messages above may have led the procedure to destroy the window, so the handle is
    // checked before it is shown and again before it is returned.
    if ((style & WS_VISIBLE) && IsWindow(handle)) ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

// Hides the window, gives up activation and focus, sends the two destroy messages and only then
// removes the record. The local shared pointer keeps the record valid throughout.
BOOL DestroyWindow(HWND window) {
    const auto found = Platform::Inr::OwnWindow(window);
    if (!found) return FALSE;
    {
        std::lock_guard lock(Table().mutex);
        // A procedure may call DestroyWindow again while it handles one of the messages below; the
        // inner call succeeds without repeating them.
        if (found->destroying) return TRUE;
        found->destroying = true;
    }
    if (found->style & WS_VISIBLE) {
        {
            std::lock_guard lock(Table().mutex);
            found->style &= ~WS_VISIBLE;
            // A window on its way out must not yield another WM_PAINT.
            found->needsPaint = false;
        }
        Platform::Inr::SyncSdlWindow(window);
    }
    // Done while the handle is still in the table, so the procedure can still be reached for
    // messages that follow from the change.
    if (GetActiveWindow() == window) Platform::Inr::Activate(nullptr);
    if (GetFocus() == window) SetFocus(nullptr);
    // Both must go out before InrForget, after which the procedure can no longer be found by
    // handle.
    SendMessageW(window, WM_DESTROY, 0, 0);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    InrForget(found);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Platform::Inr::FindWindowObject(window) ? TRUE : FALSE;
}

// Supplies the default behaviour for messages a procedure passes on. Many cases lead to another
// message instead of acting directly, so that the window's own procedure can step in at each
// stage: Alt+F4 becomes SC_CLOSE, then WM_CLOSE, then DestroyWindow.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and must be masked
            // off: 0xF063 is still SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageW(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // KF_ALTDOWN is defined for the high word of lParam, hence the shift.
            if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (KF_ALTDOWN << 16))) {
                SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_ACTIVATE:
            // A non-zero high word says that the window is minimized, and then it does not take
            // the focus.
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(window);
            return 0;
        case WM_SETCURSOR: {
            // Returning FALSE outside the client area, or for a class without a cursor, leaves the
            // current cursor as it is.
            if (LOWORD(static_cast<DWORD_PTR>(lParam)) != HTCLIENT) return FALSE;
            const auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR));
            if (!cursor) return FALSE;
            SetCursor(cursor);
            return TRUE;
        }
        case WM_NCHITTEST: {
            // The client area is tested first in client coordinates, then the outer rectangle in
            // screen coordinates; what lies between the two is the frame. Right and bottom edges
            // are outside in both tests.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client{};
            if (!ScreenToClient(window, &point) || !GetClientRect(window, &client)) return HTNOWHERE;
            if (point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom)
                return HTCLIENT;
            RECT outer{};
            GetWindowRect(window, &outer);
            const LONG x = GET_X_LPARAM(lParam);
            const LONG y = GET_Y_LPARAM(lParam);
            if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) return HTNOWHERE;
            // The frame of a captioned window counts as its caption; a window without one (full
            // screen, with the bars beside its picture) is client area throughout.
            const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
            return (style & WS_CAPTION) == WS_CAPTION ? HTCAPTION : HTCLIENT;
        }
        case WM_PAINT:
            // Nothing is drawn here; the procedure only gets its chance to erase the background.
            SendMessageW(window, WM_ERASEBKGND, 0, 0);
            return 0;
        case WM_ERASEBKGND:
            // Non-zero reports the background as erased, although nothing was drawn.
            return 1;
        case WM_SETTEXT: {
            // Only the window's own thread may set the title. A null text sets an empty one.
            const auto found = Platform::Inr::OwnWindow(window);
            if (!found) return FALSE;
            const std::u16string title = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            SDL_Window* sdl = nullptr;
            {
                std::lock_guard lock(Table().mutex);
                found->title = title;
                sdl = found->sdl;
            }
            // The local copy of the title is used, since the lock on the record has been released.
            if (sdl) SDL_SetWindowTitle(sdl, Platform::Utf16ToUtf8(title).c_str());
            return TRUE;
        }
        default:
            return 0;
    }
}

// Unlike InvokeWindowProc, a null procedure yields 0 here and does not fall back to
// DefWindowProcW.
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

namespace {

// A window field of Get/SetWindowLong(Ptr)W: how it reads and writes, whether the 32-bit
// accessors reach it, and whether a change alters the frame.
struct SWindowField {
    int index;
    // False for fields as wide as a pointer, which a 32-bit LONG would cut short.
    bool narrow;
    // When true, SetWindowLongPtrW brings the SDL window in line after the change.
    bool frame;
    LONG_PTR (*get)(const SWindow& window);
    void (*set)(SWindow& window, LONG_PTR value);
};

// A new index needs only a row here. The functions run with the table lock held, so they must do
// no more than read or write the record.
constexpr SWindowField WINDOW_FIELDS[] = {
    {GWL_STYLE, true, true, [](const SWindow& w) -> LONG_PTR { return w.style; },
     [](SWindow& w, LONG_PTR v) {
         // The state bits follow ShowWindow, not the caller.
         const DWORD state = w.style & (WS_MINIMIZE | WS_MAXIMIZE);
         // A maximized window that is given a style without WS_MAXIMIZE therefore stays marked as
         // maximized.
         w.style = (static_cast<DWORD>(v) & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
     }},
    {GWL_EXSTYLE, true, true, [](const SWindow& w) -> LONG_PTR { return w.exStyle; },
     [](SWindow& w, LONG_PTR v) { w.exStyle = static_cast<DWORD>(v); }},
    {GWL_ID, true, false, [](const SWindow& w) { return w.id; }, [](SWindow& w, LONG_PTR v) { w.id = v; }},
    {GWLP_WNDPROC, false, false, [](const SWindow& w) { return reinterpret_cast<LONG_PTR>(w.proc); },
     [](SWindow& w, LONG_PTR v) { w.proc = reinterpret_cast<WNDPROC>(v); }},
    {GWLP_HINSTANCE, false, false, [](const SWindow& w) { return reinterpret_cast<LONG_PTR>(w.instance); },
     [](SWindow& w, LONG_PTR v) { w.instance = reinterpret_cast<HINSTANCE>(v); }},
    {GWLP_USERDATA, false, false, [](const SWindow& w) { return w.userData; },
     [](SWindow& w, LONG_PTR v) { w.userData = v; }},
};

// The class fields of GetClassLongPtrW.
struct SClassField {
    int index;
    ULONG_PTR (*get)(const SWindowClass& windowClass);
};

// These fields can only be read; there is no setter for class values.
constexpr SClassField CLASS_FIELDS[] = {
    {GCLP_HCURSOR, [](const SWindowClass& c) { return reinterpret_cast<ULONG_PTR>(c.cursor); }},
    {GCLP_HBRBACKGROUND, [](const SWindowClass& c) { return reinterpret_cast<ULONG_PTR>(c.background); }},
    {GCLP_HICON, [](const SWindowClass& c) { return reinterpret_cast<ULONG_PTR>(c.icon); }},
    {GCLP_HICONSM, [](const SWindowClass& c) { return reinterpret_cast<ULONG_PTR>(c.iconSmall); }},
};

// The window's record; null with ERROR_INVALID_WINDOW_HANDLE set when it does not exist.
std::shared_ptr<SWindow> InrExistingWindow(HWND window) {
    auto found = Platform::Inr::FindWindowObject(window);
    if (!found) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return found;
}

// The row of the index; null (ERROR_INVALID_PARAMETER set) for an index not in the table.
template <class Row, size_t N>
const Row* InrFieldRow(const Row (&rows)[N], int index) {
    for (const Row& row : rows) {
        if (row.index == index) return &row;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

}  // namespace

LONG GetWindowLongW(HWND window, int index) {
    const SWindowField* field = InrFieldRow(WINDOW_FIELDS, index);
    // An index that exists but is too wide for a LONG is refused like an unknown one.
    if (!field || !field->narrow) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    const SWindowField* field = InrFieldRow(WINDOW_FIELDS, index);
    if (!field || !field->narrow) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The index has been checked already; the wider function adds the test for existence and
    // owning thread.
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// A result of 0 can be a stored value as well as a failure. Any thread may read, unlike in
// SetWindowLongPtrW.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    const auto found = InrExistingWindow(window);
    if (!found) return 0;
    const SWindowField* field = InrFieldRow(WINDOW_FIELDS, index);
    if (!field) return 0;
    std::lock_guard lock(Table().mutex);
    return field->get(*found);
}

// Swaps the value under the lock and applies its effects after release. Returns the previous
// value, or 0 on failure, which a field that held 0 also gives.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    const auto found = Platform::Inr::OwnWindow(window);
    if (!found) return 0;
    const SWindowField* field = InrFieldRow(WINDOW_FIELDS, index);
    if (!field) return 0;
    LONG_PTR previous = 0;
    bool shown = false;
    bool hidden = false;
    {
        std::lock_guard lock(Table().mutex);
        // Old value and visibility are read in the same locked section as the write, so no other
        // change can slip in between.
        previous = field->get(*found);
        const DWORD styleBefore = found->style;
        field->set(*found, value);
        shown = !(styleBefore & WS_VISIBLE) && (found->style & WS_VISIBLE);
        hidden = (styleBefore & WS_VISIBLE) && !(found->style & WS_VISIBLE);
    }
    if (field->frame) {
        Platform::Inr::SyncSdlWindow(window);
        // The style already holds WS_VISIBLE at this point, without which InvalidateWindow would
        // do nothing.
        if (shown) Platform::Inr::InvalidateWindow(window);
        // A window hidden through its style must not remain the active one.
        if (hidden && GetActiveWindow() == window) Platform::Inr::Activate(nullptr);
    }
    return previous;
}

// Reads the shared class record, so all windows of a class give the same answer.
ULONG_PTR GetClassLongPtrW(HWND window, int index) {
    const auto found = InrExistingWindow(window);
    if (!found) return 0;
    const SClassField* field = InrFieldRow(CLASS_FIELDS, index);
    if (!field) return 0;
    std::lock_guard lock(Table().mutex);
    return field->get(*found->windowClass);
}

// Goes through WM_SETTEXT, so a procedure can see or refuse the new title; the title changes only
// if the message reaches DefWindowProcW.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!Platform::Inr::OwnWindow(window)) return FALSE;
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
    const auto found = InrExistingWindow(window);
    if (!found) return 0;
    if (!buffer || size <= 0) return 0;
    std::lock_guard lock(Table().mutex);
    // size counts the terminator: with a size of 5, the title "Window" is cut to "Wind" and 4 is
    // returned.
    const int length = std::min<int>(static_cast<int>(found->title.size()), size - 1);
    std::copy_n(found->title.data(), length, buffer);
    buffer[length] = u'\0';
    return length;
}

// A null class name or title matches any window. The oldest match wins, because the map runs in
// handle order.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::lock_guard lock(Table().mutex);
    for (const auto& [key, window] : Table().windows) {
        if (window->destroying) continue;
        if (className) {
            const bool same = IS_INTRESOURCE(className)
                                  ? window->windowClass->atom == reinterpret_cast<std::uintptr_t>(className)
                                  : InrSameName(window->windowClass->name, className);
            if (!same) continue;
        }
        // Titles are compared exactly, case included, while class names ignore case.
        if (windowName && window->title != windowName) continue;
        return window->handle;
    }
    SetLastError(ERROR_NOT_FOUND);
    return nullptr;
}

// Sends the paint at once instead of leaving it to the message loop. With nothing to paint it
// succeeds without a message.
BOOL UpdateWindow(HWND window) {
    const auto found = Platform::Inr::OwnWindow(window);
    if (!found) return FALSE;
    {
        std::lock_guard lock(Table().mutex);
        if (!found->needsPaint) return TRUE;
        // Cleared before the message is sent, so that an invalidation made while painting is kept
        // for the next round.
        found->needsPaint = false;
    }
    SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

// No icon resources exist here, so each request fails and the caller must cope with a null icon.
HICON LoadIconW(HINSTANCE, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
