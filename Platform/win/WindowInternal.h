// Shared state of the window layer's implementation files; not for callers outside it.
//
// Locks: the window lock guards the window table and every window's fields; each queue
// operation takes the queues' own lock. No code holds both at once, and neither is held while a
// window procedure or SDL runs.
#pragma once

#include <SDL.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/win/WinSync.h"
#include "Platform/win/WinWindow.h"

namespace Platform::Inr {

struct SWindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windows = 0;
};

struct SWindow {
    HWND handle = nullptr;
    DWORD thread = 0;
    std::shared_ptr<SWindowClass> windowClass;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string title;
    RECT rect{};    // window rectangle; while minimised, the one a restore gives back
    RECT normal{};  // while maximised, the one a restore gives back
    // The client area as WM_MOVE and WM_SIZE last reported it.
    POINT reportedOrigin{};
    SIZE reportedSize{};
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    UINT pictureWidth = 0;
    UINT pictureHeight = 0;
    // SDL's full-screen flag and window size, as last seen on the video thread.
    bool fullScreen = false;
    int sdlWidth = 0;
    int sdlHeight = 0;
    bool needsPaint = false;
    bool destroying = false;
    bool trackLeave = false;
    bool pointerInside = false;
};

std::recursive_mutex& WindowMutex();
// Null when the window does not exist (or is gone).
std::shared_ptr<SWindow> FindWindowObject(HWND window);
std::vector<std::shared_ptr<SWindow>> AllWindows();
HWND WindowFromSdlId(Uint32 id);
// The owning thread, 0 when the window does not exist.
DWORD WindowThread(HWND window);
// Calls the window's procedure with no lock held; 0 when the window does not exist.
LRESULT InvokeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Looks up a window on the calling thread; sets ERROR_INVALID_WINDOW_HANDLE or
// ERROR_ACCESS_DENIED and answers null otherwise.
std::shared_ptr<SWindow> OwnWindow(HWND window);

// Painting: WM_PAINT is made for a window of the thread that needs it.
void InvalidateWindow(HWND window);
bool HasPaint(DWORD thread, HWND filter, UINT filterMin, UINT filterMax);
bool TakePaint(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg);

// SDL's video belongs to the thread that made the first window.
bool StartVideo();
bool OnVideoThread();
DWORD VideoThread();
// Turns every waiting SDL event into messages (video thread only).
void PumpVideoEvents();
// Waits at most the time for one SDL event and turns it into messages (video thread only).
void WaitVideoEvent(DWORD milliseconds);
// Any thread: wakes the video thread's wait.
void WakeVideoThread();
enum EUserEventCode : Sint32 {
    USER_WAKE = 0,
    USER_DISPLAY_CHANGE = 1,  // data1: depth << 16 | 0; data2: width << 16 | height
};
bool PushUserEvent(EUserEventCode code, std::intptr_t data1, std::intptr_t data2);

// Queues.
bool PostToThread(DWORD thread, const MSG& msg);
void KillWindowTimers(HWND window);
void DropWindowMessages(HWND window);

// Geometry and show state (WindowPos.cpp).
RECT FrameInsets(DWORD style, DWORD exStyle);  // what AdjustWindowRectEx adds on each side
// The rest take the window lock themselves or expect it held; SDL is asked only on the video
// thread, other threads get what it last answered.
POINT ClientOrigin(const SWindow& window);  // screen position of the SDL window's area
bool IsFullScreen(SWindow& window);
SIZE ClientSize(SWindow& window);  // as GetClientRect answers it
// SDL window pixels to client coordinates and back (through the picture while full screen).
POINT WindowPixelToClient(SWindow& window, int x, int y);
POINT ClientToWindowPixel(SWindow& window, POINT client);
// Gives SDL the window's border, topmost flag, visibility, position and size.
void SyncSdlWindow(HWND window);
// Sends WM_MOVE and WM_SIZE for what changed since they were last sent.
void ReportGeometry(HWND window);
// The desktop moved or resized the SDL window.
void AdoptSdlPosition(HWND window, int x, int y);
void AdoptSdlSize(HWND window, int width, int height);

// Activation (WindowFocus.cpp). Null deactivates the program.
void Activate(HWND window);
void ForgetFocus(HWND window);

// Pointer and capture (WinInput.cpp). The key and button state belongs to Platform/input
// (KeyboardInternal.h).
void TrackPointer(POINT screen);
void MarkInjected();
void ForgetCapture(HWND window);

// Monitors (Monitor.cpp) and the desktop hook (Desktop.cpp).
int MonitorCount();
bool HookedDesktop(SDesktopMode* mode);

// The SDL event translation (WindowEvents.cpp).
void HandleSdlEvent(const SDL_Event& event);

}  // namespace Platform::Inr
