// Message queues in the Win32 shape. Every thread gets a queue with its first PeekMessageW (or
// its first window); posting to a thread without one fails, as on Windows.
//
// A queue holds posted messages (thread messages and window messages, input included) in
// arrival order, messages sent from other threads, the quit request and the thread's timers.
// Retrieval order: sent messages are delivered to their window procedures first (inside
// PeekMessageW, GetMessageW and a SendMessageW that waits), then posted messages, then WM_QUIT,
// then WM_PAINT for a window that needs painting, then WM_TIMER for a timer that is due.
//
// On the thread that made the windows (the one SDL's video runs on), PeekMessageW, GetMessageW
// and WaitMessage also take SDL's events and turn them into window messages; see WinWindow.h.
#pragma once

#include "Platform/win/WinError.h"
#include "Platform/win/WinMessage.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};

constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;
constexpr UINT QS_SENDMESSAGE = 0x0040;
// Only delivers messages sent from other threads; nothing is retrieved.
constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue (none made yet, or its
// thread has exited).
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to the window's thread; a null window posts a thread message to the calling thread.
// FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and answers its result. From another thread the call waits until
// the window's thread has handled the message (it does so in its next PeekMessageW, GetMessageW
// or waiting SendMessageW), delivering messages sent to the waiting thread meanwhile; it
// answers 0 when the window or its thread goes away first.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the calling thread's queue: WM_QUIT with the code comes after every posted message.
void PostQuitMessage(int exitCode);

// Creates the calling thread's queue when it has none. The window filter: null takes every
// message, (HWND)-1 only thread messages, a window only that window's messages. The range
// filters by message number (0, 0 = all). WM_TIMER is reset to its next period when removed.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for a message and removes it: FALSE for WM_QUIT, TRUE otherwise, -1 for a window
// filter that names no window.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Blocks until the calling thread's queue holds a message, a sent message, the quit request,
// a window to paint or a due timer.
BOOL WaitMessage();
// Waits on the objects (WaitForMultipleObjects) and, with QS_SENDMESSAGE in the mask, also for a
// message sent to the calling thread from another thread: answers WAIT_OBJECT_0 + count then.
// PeekMessageW with PM_QS_SENDMESSAGE delivers it. Other mask bits are not supported.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// Character messages are not made (no text input is used); answers TRUE for key messages.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window (which must belong to the calling thread), or the
// timer procedure of a WM_TIMER that carries one; answers its result, 0 for a thread message.
LRESULT DispatchMessageW(const MSG* msg);

// Window timers of the calling thread's windows (the window must belong to it). WM_TIMER
// carries the id in wParam and the procedure (or 0) in lParam; a period below 10 ms becomes 10.
// Setting an existing id restarts it. A null window makes a thread timer with a new id.
// Answers the id, 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
