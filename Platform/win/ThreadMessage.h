// Thread message queues in the Win32 shape: what a worker thread needs to be woken and told
// to quit. Only thread messages (no window) are carried. A thread has a queue from its first
// PeekMessageW on; posting to a thread without one fails, as on Windows.
#pragma once

#include "Platform/win/WinError.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue (none made yet, or its
// thread has exited).
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Creates the calling thread's queue when it has none. Filters by message range (0, 0 = all);
// a window filter other than null matches nothing, since no thread message has a window.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until the calling thread's queue holds a message.
BOOL WaitMessage();
