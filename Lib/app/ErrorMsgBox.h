// Message boxes asked for by threads other than the main thread. Such a thread never shows a
// window itself: it hands a request to the box thread (the main thread) and blocks until the
// player has answered there. The box thread serves requests from its message handling and from
// every wait of its own that could be waiting for the asking thread (job removal, job waits,
// worker stop), so a thread that asks for a box while the main thread waits for it cannot
// deadlock the two.
#pragma once

#include "Lib/app/Log.h"
#include "Platform/win/WinSync.h"

// The request a box thread receives: where it was asked, the message-box type, the caption
// (null for the default) and the text.
struct SErrorMsgBoxRecord {
    const char* file;
    DWORD line;
    UINT type;
    const WCHAR* caption;
    const WCHAR* text;
};

// Names the thread that shows cross-thread boxes (the start-up names the main thread); 0
// names none, and then every request is shown at once on the asking thread.
void SetMsgBoxThread(DWORD threadId);
DWORD GetMsgBoxThread();

// Has the box thread show the box and answers its result. On the box thread itself, or with no
// box thread, the box is shown at once.
int SendMsgBoxRequest(HWND window, const SErrorMsgBoxRecord& record);

// On the box thread: shows every waiting request in arrival order; answers how many.
int ServeMsgBoxRequests();

// On the box thread: WaitForSingleObject that serves box requests while it waits. Other
// threads get a plain wait. Answers WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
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
