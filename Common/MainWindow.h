// The program's one top-level window: its class, its creation, its window procedure, the switch
// between windowed and full-screen mode, the window title and the accelerators; its wheel messages
// go to Lib/dx/MouseWheel.h. Its handle is read through Common/Utilitys/MainWindowHandle.h.
// Main thread only.
//
// The window procedure reads and writes the application state word (g_AppStateFlags): it clears the
// restored bit while the window is minimised, the display bit while a windowed desktop has fewer
// than 16 bits per pixel, and the no-switch bit during a screen-mode switch, so that no frame runs
// then. WM_DESTROY runs the whole shutdown and then forgets the window.
#pragma once

#include "Common/Utilitys/MainWindowHandle.h"
#include "Platform/win/Accelerator.h"
#include "Platform/win/WinWindow.h"

struct SWindowStyle;

// Private messages of the main window; 0x8003 is WM_ERROR_MSGBOX (Lib/app/ErrorMsgBox.h), by
// which any thread has the main thread show a message box.
constexpr UINT WM_MAIN_TOGGLE_SCREEN = WM_APP;  // sent: switch windowed / full-screen
constexpr UINT WM_MAIN_DESTROY = 0x8001;        // posted: destroy the main window
constexpr UINT WM_MAIN_JOB_DONE = 0x8002;       // posted by the job worker; left to the default
constexpr UINT WM_MAIN_RAISE = 0x8004;          // posted: a second start asks the window to the front

// Accelerator commands.
constexpr WORD IDM_TOGGLE_SCREEN = 40001;  // Alt+Enter
constexpr WORD IDM_QUIT_NOW = 41485;       // Ctrl+Alt+F4: quit without confirmation
constexpr WORD IDM_HELP = 41540;           // F1: nothing, but F1 never arrives as a key

// The commands of the system menu: centre the window on the main monitor's work area, or on the
// monitor the game uses.
constexpr WPARAM SC_CENTER_MAIN_MONITOR = 0x10;
constexpr WPARAM SC_CENTER_GAME_MONITOR = 0x20;

// The period of the window's timer (MAIN_WINDOW_TIMER_ID, started by the device start): the input
// idle time and the cursor.
constexpr UINT MAIN_WINDOW_TIMER_MS = 100;

constexpr int MAIN_CLIENT_WIDTH = 800;
constexpr int MAIN_CLIENT_HEIGHT = 600;
constexpr DWORD MAIN_STYLE_WINDOWED = 0x02CB0000;              // caption, system menu, both boxes
constexpr DWORD MAIN_STYLE_WINDOWED_NO_MAXIMIZE = 0x02CA0000;  // the adapter is windowed-only
constexpr DWORD MAIN_STYLE_FULLSCREEN = 0x82000000;            // pop-up
constexpr DWORD MAIN_EXSTYLE_FULLSCREEN = 0x00000008;          // topmost

// Registers the class (the class string as its name, the black brush, the cursor of the
// settings' cursor shape). 0 (logged) on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);
// Creates the hidden window with the title "Orvia" at the position of the system settings,
// 800 x 600 outer pixels (the device start gives it its client size and shows it), and keeps
// the handle. The window then answers the message-box requests of other threads, draws the
// device's picture, and comes to the front when the program is started a second time. The show
// command is not used. False when the window cannot be made.
bool CreateMainWindow(HINSTANCE instance, int showCommand);

// styles[0] the windowed pair, styles[1] the full-screen pair. Null is logged, false.
bool GetWindowStyles(SWindowStyle* styles, bool windowedOnly);

// The accelerator table of the main window (Alt+Enter, Ctrl+Alt+F4, F1), made once; null when
// it cannot be made.
HACCEL LoadMainAccelerators();
HACCEL GetMainAccelerators();

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What WM_DESTROY runs: ShutdownApplication. Tests put a double in its place; null restores it.
using MainWindowDestroyFunc = void (*)(HWND window);
void SetMainWindowDestroyFunc(MainWindowDestroyFunc func);

// The screen-mode switch of Alt+Enter and the maximise box. OnToggleScreenRequest ignores it for
// a windowed-only adapter or a minimised window; otherwise no frame runs during the switch, and a
// failed switch is fatal (reported, and the window destroyed). ToggleScreenMode answers false
// only for a failed device change. While the device is lost nothing changes, so the saved mode
// always matches the device's.
bool ToggleScreenMode();
void OnToggleScreenRequest(HWND window);

// "Orvia ver. a.b.c.d" with the executable's file version.
void UpdateWindowTitle();

// Whether the main window is the active window, and whether it became active since the frame
// last cleared the mark.
bool IsMainWindowActive();
bool IsActivationChanged();
void ClearActivationChanged();
