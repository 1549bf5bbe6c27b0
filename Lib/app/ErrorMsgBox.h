// Message boxes asked for by threads other than the main thread. Such a thread never shows a
// window itself: it sends the request to the box window (the main window) as the private message
// WM_ERROR_MSGBOX, whose procedure shows the box on the box thread (ShowMsgBoxRecord), and
// blocks until the player has answered there. Before the box window exists, or after it has
// gone, the request waits in a queue of its own for the box thread instead. The box thread
// serves both from its message handling and from every wait of its own that could be waiting
// for the asking thread (job removal, job waits, worker stop), so a thread that asks for a box
// while the main thread waits for it cannot deadlock the two.
#pragma once

#include "Lib/app/Log.h"
#include "Platform/win/WinSync.h"

// The box request: lParam points to an SErrorMsgBoxRecord; the answer is the box's result.
constexpr UINT WM_ERROR_MSGBOX = 0x8003;

// The request a box thread receives: where it was asked, the message-box type, the caption
// (null for the default) and the text.
struct SErrorMsgBoxRecord {
    const char* file;
    DWORD line;
    UINT type;
    const WCHAR* caption;
    const WCHAR* text;
};

// Names the thread that shows cross-thread boxes (the main window names its own thread when it
// is made); 0 names none, and then every request is shown at once on the asking thread.
void SetMsgBoxThread(DWORD threadId);
// Names the window whose procedure answers WM_ERROR_MSGBOX (a window of the box thread); null
// names none.
void SetMsgBoxWindow(HWND window);
HWND GetMsgBoxWindow();

// Shows the record's box over the owner and answers its result (what the box window's
// procedure does with WM_ERROR_MSGBOX).
int ShowMsgBoxRecord(HWND owner, const SErrorMsgBoxRecord& record);

// Has the box thread show the box and answers its result: sent as WM_ERROR_MSGBOX to the window,
// or with a null window to the box window, while that window exists; otherwise shown at once on
// the box thread itself (or with no box thread), and queued for the box thread from any other.
int SendMsgBoxRequest(HWND window, const SErrorMsgBoxRecord& record);

// On the box thread: shows every waiting request in arrival order; answers how many.
int ServeMsgBoxRequests();

// On the box thread: WaitForSingleObject that serves queued box requests and delivers messages
// sent to the thread while it waits. Other threads get a plain wait. Answers WAIT_OBJECT_0,
// WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitServingMsgBoxes(HANDLE object, DWORD milliseconds);

int SendErrorMsgBoxV(const SSrcLoc* location, HWND window, UINT type, const WCHAR* caption,
                     const WCHAR* format, Platform::FormatArgs args);

// Formats the text (at most 1024 characters), logs it at error level and has the box thread
// show it; answers the box's result.
template <class... A>
int SendErrorMsgBox(const SSrcLoc* location, HWND window, UINT type, const WCHAR* caption,
                    const WCHAR* format, const A&... args) {
    const Platform::FormatArg packed[] = {Platform::FormatArg(args)..., Platform::FormatArg(0)};
    return SendErrorMsgBoxV(location, window, type, caption, format,
                            Platform::FormatArgs(packed, sizeof...(A)));
}
