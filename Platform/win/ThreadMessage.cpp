#include "Platform/win/ThreadMessage.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"

namespace {

struct SQueue {
    std::deque<MSG> messages;
    std::condition_variable posted;
};

struct SQueues {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<SQueue>> byThread;
};

SQueues& Queues() {
    static SQueues* queues = new SQueues;  // outlives every thread's exit hook
    return *queues;
}

// Removes the thread's queue when the thread ends, so a later post to its id fails.
struct SQueueOwner {
    DWORD id = 0;
    ~SQueueOwner() {
        if (id == 0) return;
        std::lock_guard lock(Queues().mutex);
        Queues().byThread.erase(id);
    }
};
thread_local SQueueOwner t_owner;

// Caller holds the queues' lock.
SQueue& InrOwnQueue() {
    const DWORD id = GetCurrentThreadId();
    auto& slot = Queues().byThread[id];
    if (!slot) {
        slot = std::make_shared<SQueue>();
        t_owner.id = id;
    }
    return *slot;
}

bool InrMatches(const MSG& msg, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(Queues().mutex);
    const auto found = Queues().byThread.find(threadId);
    if (found == Queues().byThread.end()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    found->second->messages.push_back(MSG{nullptr, message, wParam, lParam, timeGetTime()});
    found->second->posted.notify_all();
    return TRUE;
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    std::lock_guard lock(Queues().mutex);
    SQueue& queue = InrOwnQueue();
    if (window != nullptr) return FALSE;
    for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
        if (!InrMatches(*it, filterMin, filterMax)) continue;
        if (msg) *msg = *it;
        if (removeFlags & PM_REMOVE) queue.messages.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL WaitMessage() {
    std::unique_lock lock(Queues().mutex);
    // The queue object stays alive while this thread runs, so holding it by reference is safe.
    SQueue& queue = InrOwnQueue();
    queue.posted.wait(lock, [&] { return !queue.messages.empty(); });
    return TRUE;
}
