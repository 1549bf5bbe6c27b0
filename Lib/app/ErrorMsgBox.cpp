/*
 * Carries a box request from the asking thread to the box thread and brings the answer back.
 * SendMsgBoxRequest tries the window message first and falls back to a queue of requests that live
 * on the askers' stacks. ServeMsgBoxRequests drains that queue, and WaitServingMsgBoxes lets the
 * box thread drain it while it waits for something else. One mutex guards the queue and the
 * answers, and a manual-reset event tells the box thread that there is something to serve.
 */
#include "Lib/app/ErrorMsgBox.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Platform/win/MessageBox.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WinWindow.h"

namespace {

struct SRequest {
    HWND window;
    const SErrorMsgBoxRecord* record;
    int answer = 0;
    bool done = false;
};

struct SBoxService {
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<SRequest*> pending;
    HANDLE waiting = nullptr;  // manual-reset: set while a request is pending
};

// Made on first use and not destroyed, so a thread that still waits while the static objects go
// keeps a live mutex and queue.
SBoxService& Service() {
    static SBoxService* service = [] {
        auto* created = new SBoxService;
        created->waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return created;
    }();
    return *service;
}

std::atomic<DWORD> g_boxThread{0};
std::atomic<HWND> g_boxWindow{nullptr};

bool InrOnBoxThread() {
    const DWORD boxThread = g_boxThread.load();
    return boxThread == 0 || boxThread == GetCurrentThreadId();
}

}  // namespace

int ShowMsgBoxRecord(HWND owner, const SErrorMsgBoxRecord& record) {
    return MessageBoxW(owner, record.text ? record.text : u"", record.caption, record.type);
}

void SetMsgBoxThread(DWORD threadId) {
    g_boxThread.store(threadId);
}

void SetMsgBoxWindow(HWND window) {
    g_boxWindow.store(window);
}

HWND GetMsgBoxWindow() {
    return g_boxWindow.load();
}

int SendMsgBoxRequest(HWND window, const SErrorMsgBoxRecord& record) {
    const HWND target = window ? window : g_boxWindow.load();
    if (target && IsWindow(target)) {
        const LRESULT answer = SendMessageW(target, WM_ERROR_MSGBOX, 0, reinterpret_cast<LPARAM>(&record));
        // A window that went away before it could answer leaves the request to the queue.
        if (answer != 0 || IsWindow(target)) return static_cast<int>(answer);
    }
    SBoxService& service = Service();
    // Without the event the box thread could not be woken, so the asking thread shows the box
    // itself instead of blocking.
    if (InrOnBoxThread() || service.waiting == nullptr) return ShowMsgBoxRecord(window, record);
    // The queue gets a pointer into this stack frame, which holds because the wait below does not
    // return before done is set.
    SRequest request{window, &record};
    std::unique_lock lock(service.mutex);
    service.pending.push_back(&request);
    SetEvent(service.waiting);
    service.answered.wait(lock, [&] { return request.done; });
    return request.answer;
}

int ServeMsgBoxRequests() {
    SBoxService& service = Service();
    int served = 0;
    for (;;) {
        SRequest* request = nullptr;
        {
            std::lock_guard lock(service.mutex);
            if (service.pending.empty()) {
                // Reset under the same lock as the SetEvent of the asker; otherwise a request
                // queued between the empty test and the reset would lose its signal.
                ResetEvent(service.waiting);
                return served;
            }
            request = service.pending.front();
            service.pending.pop_front();
        }
        // Shown without the lock, so other threads can queue while the box is open. The request
        // has left the queue already, so a nested call does not show it twice.
        const int answer = ShowMsgBoxRecord(request->window, *request->record);
        {
            std::lock_guard lock(service.mutex);
            request->answer = answer;
            request->done = true;
        }
        // All waiters wake and test their own done flag. The asker may have returned once the lock
        // was released, so the request is not touched from here on.
        service.answered.notify_all();
        ++served;
    }
}

DWORD WaitServingMsgBoxes(HANDLE object, DWORD milliseconds) {
    SBoxService& service = Service();
    if (g_boxThread.load() != GetCurrentThreadId() || service.waiting == nullptr) {
        return WaitForSingleObject(object, milliseconds);
    }
    const DWORD start = timeGetTime();
    for (;;) {
        DWORD remaining = milliseconds;
        if (milliseconds != INFINITE) {
            // The unsigned difference survives a wrap of the timer: start 0xFFFFFFF0 and now 0x10
            // give 32 ms.
            const DWORD spent = timeGetTime() - start;
            remaining = spent >= milliseconds ? 0 : milliseconds - spent;
        }
        // The lower index wins when both are signalled, so a finished object ends the wait before
        // another box is shown.
        const HANDLE objects[] = {object, service.waiting};
        const DWORD result = MsgWaitForMultipleObjects(2, objects, FALSE, remaining, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0 + 1) {
            ServeMsgBoxRequests();
            continue;
        }
        if (result == WAIT_OBJECT_0 + 2) {
            MSG msg;
            // The peek is what delivers the sent messages, WM_ERROR_MSGBOX among them; without it
            // the sender would stay blocked.
            PeekMessageW(&msg, nullptr, 0, 0, PM_QS_SENDMESSAGE);
            continue;
        }
        return result;
    }
}

int SendErrorMsgBoxV(const SSrcLoc* location, HWND window, UINT type, const WCHAR* caption,
                     const WCHAR* format, Platform::FormatArgs args) {
    WCHAR text[1024];
    Platform::FormatToBuffer(text, 1024, format ? format : u"", args);
    // The text goes in as an argument, so a percent sign in it is not read as a format again.
    Log(location, LOG_ERROR, u"%s", text);
    const SErrorMsgBoxRecord record{location ? location->file : "", location ? location->line : 0, type,
                                    caption, text};
    return SendMsgBoxRequest(window, record);
}
