/*
 * Gives each thread a message queue, found by thread id in one map under one mutex. Posting
 * appends to the target's queue and wakes it; sending from another thread adds an SSent record and
 * waits until the receiver marks it done. PeekMessageW delivers the sent records first and then
 * lets InrTake look for a message, while GetMessageW repeats that and sleeps in InrWait between
 * tries. The video thread sleeps in SDL, the others on their queue's condition variable. Window
 * procedures run without the mutex held, because they may call back into these functions.
 */
#include "Platform/win/ThreadMessage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowInternal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
// The longest single wait of the video thread: SDL's wait is woken by posts from other threads,
// this only bounds the cost of a lost wake-up.
constexpr DWORD VIDEO_WAIT_SLICE_MS = 250;

struct SQueue;

// One message sent across threads, shared by the waiting sender and the receiver. The receiver
// writes result and done under the queues' lock, and the sender reads them under it.
struct SSent {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // The sender's queue: its condition variable is the one to notify once the answer is there.
    std::shared_ptr<SQueue> sender;
    LRESULT result = 0;
    bool done = false;
};

// Window and id together name a timer, so two windows can each have a timer 1.
struct STimer {
    HWND window;
    UINT_PTR id;
    UINT period;
    Clock::time_point due;
    TIMERPROC proc;
};

struct SQueue {
    std::deque<MSG> messages;
    std::deque<std::shared_ptr<SSent>> sent;
    std::vector<STimer> timers;
    // A flag and not an entry in messages: that is how WM_QUIT stays behind posted messages, even
    // those that arrive after the request.
    bool quit = false;
    int quitCode = 0;
    // Waited on with the mutex of SQueues, which also guards the other fields here.
    std::condition_variable changed;
    HANDLE sentEvent = nullptr;  // made by the first MsgWaitForMultipleObjects; set while sent waits
};

// The one mutex covers the map and the contents of the queues, so finding a thread's queue and
// adding to it is a single step that the thread's exit cannot split.
struct SQueues {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<SQueue>> byThread;
    // Starts at 1 because SetTimer answers 0 for failure.
    UINT_PTR nextThreadTimer = 1;
};

SQueues& Queues() {
    static SQueues* queues = new SQueues;  // outlives every thread's exit hook
    return *queues;
}

// Removes the thread's queue when the thread ends, so a later post to its id fails and a
// thread still waiting on a message sent to it gets 0.
struct SQueueOwner {
    // Stays 0 until InrOwnQueue makes a queue, so a thread without one has nothing to clean up.
    DWORD id = 0;
    ~SQueueOwner() {
        if (id == 0) return;
        HANDLE sentEvent = nullptr;
        {
            std::lock_guard lock(Queues().mutex);
            const auto found = Queues().byThread.find(id);
            if (found == Queues().byThread.end()) return;
            for (const auto& sent : found->second->sent) {
                sent->done = true;
                sent->sender->changed.notify_all();
            }
            sentEvent = found->second->sentEvent;
            Queues().byThread.erase(found);
        }
        // Closed only after the queue has left the map. Senders call SetEvent under the lock on a
        // queue they found there, so none can still reach the handle.
        if (sentEvent) CloseHandle(sentEvent);
    }
};
thread_local SQueueOwner t_owner;

// Caller holds the queues' lock.
const std::shared_ptr<SQueue>& InrOwnQueue() {
    const DWORD id = GetCurrentThreadId();
    // The lookup inserts an empty slot for a new thread, which is filled below. A std::map keeps
    // its elements in place, so the returned reference survives insertions by other threads.
    auto& slot = Queues().byThread[id];
    if (!slot) {
        slot = std::make_shared<SQueue>();
        t_owner.id = id;
    }
    return slot;
}

// Caller holds the queues' lock.
std::shared_ptr<SQueue> InrQueueOf(DWORD thread) {
    const auto found = Queues().byThread.find(thread);
    return found == Queues().byThread.end() ? nullptr : found->second;
}

const HWND THREAD_ONLY = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool InrMatchesWindow(HWND messageWindow, HWND filter) {
    if (filter == nullptr) return true;
    if (filter == THREAD_ONLY) return messageWindow == nullptr;
    return messageWindow == filter;
}

// Both ends count. Only 0, 0 means everything; a minimum of 5 with a maximum of 0 matches nothing.
bool InrMatchesRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    return message >= filterMin && message <= filterMax;
}

bool InrMatches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
    return InrMatchesWindow(msg.hwnd, filter) && InrMatchesRange(msg.message, filterMin, filterMax);
}

// The video thread waits in SDL, which a post from another thread must interrupt.
void InrWake(DWORD thread) {
    if (thread == Platform::Inr::VideoThread() && thread != GetCurrentThreadId()) {
        Platform::Inr::WakeVideoThread();
    }
}

bool InrPost(DWORD thread, const MSG& msg) {
    {
        std::lock_guard lock(Queues().mutex);
        const auto queue = InrQueueOf(thread);
        if (!queue) return false;
        // Mouse moves that nobody has taken yet collapse into the latest, as on Windows.
        if (msg.message == WM_MOUSEMOVE && !queue->messages.empty() &&
            queue->messages.back().message == WM_MOUSEMOVE && queue->messages.back().hwnd == msg.hwnd) {
            // Only the last entry is compared, so order is kept: move, key, move stays three
            // messages, while move, move, key becomes two.
            queue->messages.back() = msg;
        } else {
            queue->messages.push_back(msg);
        }
        queue->changed.notify_all();
    }
    InrWake(thread);
    return true;
}

// Delivers every message sent to the calling thread; answers how many.
int InrDeliverSent() {
    int delivered = 0;
    for (;;) {
        std::shared_ptr<SSent> sent;
        {
            std::lock_guard lock(Queues().mutex);
            const auto& queue = InrOwnQueue();
            if (queue->sent.empty()) {
                // Senders add the record and set the event under this same lock, so the reset
                // cannot swallow the signal of a message that has just come in.
                if (queue->sentEvent) ResetEvent(queue->sentEvent);
                return delivered;
            }
            // Taken off the list before it runs: if the window procedure delivers sent messages
            // itself, it goes on with the next one and does not start this one again.
            sent = queue->sent.front();
            queue->sent.pop_front();
        }
        // The lock must be free here. The procedure may post, send or set timers, each of which
        // locks the same non-recursive mutex.
        const LRESULT result =
            Platform::Inr::InvokeWindowProc(sent->window, sent->message, sent->wParam, sent->lParam);
        {
            std::lock_guard lock(Queues().mutex);
            sent->result = result;
            sent->done = true;
            sent->sender->changed.notify_all();
        }
        ++delivered;
    }
}

// Caller holds the queues' lock.
STimer* InrNextTimer(SQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
    STimer* next = nullptr;
    for (STimer& timer : queue.timers) {
        if (!InrMatchesWindow(timer.window, filter) || !InrMatchesRange(WM_TIMER, filterMin, filterMax))
            continue;
        if (!next || timer.due < next->due) next = &timer;
    }
    return next;
}

// WM_QUIT comes whatever the message range; it has no window.
bool InrTakesQuit(HWND filter) {
    return filter == nullptr || filter == THREAD_ONLY;
}

// Caller holds the queues' lock. Whether anything but painting is ready for the filter.
bool InrReady(SQueue& queue, HWND filter, UINT filterMin, UINT filterMax) {
    // The filter does not matter for sent messages, since PeekMessageW delivers them before it
    // looks at the filter.
    if (!queue.sent.empty()) return true;
    for (const MSG& msg : queue.messages) {
        if (InrMatches(msg, filter, filterMin, filterMax)) return true;
    }
    if (queue.quit && InrTakesQuit(filter)) return true;
    const STimer* timer = InrNextTimer(queue, filter, filterMin, filterMax);
    return timer && timer->due <= Clock::now();
}

// Tries posted messages, the quit flag, painting and timers in turn and stops at the first hit, so
// a steady stream of posts holds back painting and timers. Without remove, the message, the flag
// and the timer's due time stay as they were, and the next call can find the same again.
bool InrTake(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    MSG taken{};
    bool found = false;
    {
        std::lock_guard lock(Queues().mutex);
        const auto& queue = InrOwnQueue();
        for (auto it = queue->messages.begin(); it != queue->messages.end(); ++it) {
            if (!InrMatches(*it, filter, filterMin, filterMax)) continue;
            taken = *it;
            if (remove) queue->messages.erase(it);
            found = true;
            break;
        }
        if (!found && queue->quit && InrTakesQuit(filter)) {
            taken = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, timeGetTime()};
            if (remove) queue->quit = false;
            found = true;
        }
    }
    if (!found) {
        found = Platform::Inr::TakePaint(GetCurrentThreadId(), filter, filterMin, filterMax, remove, &taken);
    }
    if (!found) {
        std::lock_guard lock(Queues().mutex);
        const auto& queue = InrOwnQueue();
        STimer* next = InrNextTimer(*queue, filter, filterMin, filterMax);
        const auto now = Clock::now();
        if (next && next->due <= now) {
            taken =
                MSG{next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), timeGetTime()};
            // Counts from now and not from the old due time, so missed ticks are not made up: a
            // 100 ms timer due at 1000 but taken at 1250 is next due at 1350.
            if (remove) next->due = now + std::chrono::milliseconds(next->period);
            found = true;
        }
    }
    if (found && remove) Platform::Inr::NoteTakenMessage(taken);
    if (found && out) *out = taken;
    return found;
}

// How long the calling thread may sleep before its next timer is due, at most the cap.
DWORD InrTimeToNextTimer(SQueue& queue, HWND filter, UINT filterMin, UINT filterMax, DWORD cap) {
    const STimer* next = InrNextTimer(queue, filter, filterMin, filterMax);
    if (!next) return cap;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next->due - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<DWORD>(std::min<long long>(left, cap));
}

// Returns once something matches but takes nothing; the caller has to look again to get it.
void InrWait(HWND filter, UINT filterMin, UINT filterMax) {
    const DWORD self = GetCurrentThreadId();
    if (Platform::Inr::OnVideoThread()) {
        for (;;) {
            // Only this thread marks its windows for painting, so the answer holds while it waits.
            if (Platform::Inr::HasPaint(self, filter, filterMin, filterMax)) return;
            DWORD wait = 0;
            {
                std::lock_guard lock(Queues().mutex);
                const auto& queue = InrOwnQueue();
                if (InrReady(*queue, filter, filterMin, filterMax)) return;
                wait = InrTimeToNextTimer(*queue, filter, filterMin, filterMax, VIDEO_WAIT_SLICE_MS);
            }
            // Outside the lock, or no other thread could post meanwhile. After each wait, whether
            // woken or timed out, the loop checks everything afresh.
            Platform::Inr::WaitVideoEvent(wait);
        }
    }
    std::unique_lock lock(Queues().mutex);
    const auto queue = InrOwnQueue();
    // Checked again after every wake-up, because a notification may concern a message the filter
    // leaves out, and a condition variable may also wake without cause.
    while (!InrReady(*queue, filter, filterMin, filterMax)) {
        if (queue->timers.empty()) {
            // SetTimer reaches only the calling thread's queue, so an empty timer list stays empty
            // during the wait and no time limit is needed.
            queue->changed.wait(lock);
        } else {
            const DWORD wait = InrTimeToNextTimer(*queue, filter, filterMin, filterMax, INFINITE - 1);
            queue->changed.wait_for(lock, std::chrono::milliseconds(wait));
        }
    }
}

bool InrFilterNamesNoWindow(HWND filter) {
    return filter != nullptr && filter != THREAD_ONLY && Platform::Inr::WindowThread(filter) == 0;
}

}  // namespace

namespace Platform::Inr {

bool PostToThread(DWORD thread, const MSG& msg) {
    return InrPost(thread, msg);
}

// Works on the calling thread's queue, so it has an effect only on the thread that set the
// window's timers.
void KillWindowTimers(HWND window) {
    std::lock_guard lock(Queues().mutex);
    auto& timers = InrOwnQueue()->timers;
    std::erase_if(timers, [&](const STimer& timer) { return timer.window == window; });
}

// Removes posted messages only. Those in the sent list stay, because their senders are waiting for
// an answer.
void DropWindowMessages(HWND window) {
    std::lock_guard lock(Queues().mutex);
    auto& messages = InrOwnQueue()->messages;
    std::erase_if(messages, [&](const MSG& msg) { return msg.hwnd == window; });
}

}  // namespace Platform::Inr

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!InrPost(threadId, MSG{nullptr, message, wParam, lParam, timeGetTime()})) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    if (window) {
        thread = Platform::Inr::WindowThread(window);
        if (thread == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
    } else {
        std::lock_guard lock(Queues().mutex);
        // Makes the queue if this is the thread's first call, because InrPost fails without one.
        InrOwnQueue();
    }
    // Can still fail for a window found above, when its thread ends between the two steps.
    if (!InrPost(thread, MSG{window, message, wParam, lParam, timeGetTime()})) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD thread = Platform::Inr::WindowThread(window);
    if (thread == 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A direct call without the queue, so it overtakes messages posted to the window earlier.
    if (thread == GetCurrentThreadId())
        return Platform::Inr::InvokeWindowProc(window, message, wParam, lParam);

    auto sent = std::make_shared<SSent>(SSent{window, message, wParam, lParam, nullptr});
    {
        std::lock_guard lock(Queues().mutex);
        const auto target = InrQueueOf(thread);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Makes the sender's queue if needed, before the receiver can see the record: the receiver
        // notifies through it without a null check.
        sent->sender = InrOwnQueue();
        target->sent.push_back(sent);
        if (target->sentEvent) SetEvent(target->sentEvent);
        target->changed.notify_all();
    }
    InrWake(thread);
    std::unique_lock lock(Queues().mutex);
    while (!sent->done) {
        // A thread that waits for an answer still answers what is sent to it, so two threads
        // sending to each other cannot deadlock.
        if (!sent->sender->sent.empty()) {
            // InrDeliverSent takes the lock itself and runs window procedures, so it cannot be
            // called with the lock held. The loop then tests done again, since the answer may have
            // come meanwhile.
            lock.unlock();
            InrDeliverSent();
            lock.lock();
            continue;
        }
        sent->sender->changed.wait(lock);
    }
    return sent->result;
}

void PostQuitMessage(int exitCode) {
    std::lock_guard lock(Queues().mutex);
    const auto& queue = InrOwnQueue();
    // A second call before the flag is taken replaces the code, and still only one WM_QUIT comes.
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->changed.notify_all();
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    {
        std::lock_guard lock(Queues().mutex);
        InrOwnQueue();
    }
    // SDL's events are turned into messages before the search, so new input can be found by this
    // same call.
    if (Platform::Inr::OnVideoThread()) Platform::Inr::PumpVideoEvents();
    // Done before the flags and the filter are looked at, so even a call that answers FALSE has
    // delivered what was sent.
    InrDeliverSent();
    if (removeFlags & PM_QS_SENDMESSAGE) return FALSE;
    if (InrFilterNamesNoWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return InrTake(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (InrFilterNamesNoWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        // -1 is not zero, so a loop that only tests for FALSE runs on; callers must check for it.
        return -1;
    }
    MSG taken{};
    // A wake-up need not bring a message: a sent one is handled inside PeekMessageW, which then
    // still answers FALSE, and the wait starts again.
    while (!PeekMessageW(&taken, window, filterMin, filterMax, PM_REMOVE)) {
        InrWait(window, filterMin, filterMax);
    }
    if (msg) *msg = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    InrWait(nullptr, 0, 0);
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
    if (!(wakeMask & QS_SENDMESSAGE)) return WaitForMultipleObjects(count, objects, waitAll, milliseconds);
    // One place in the array must stay free for the sent event, hence >= and not >.
    if (count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !objects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    HANDLE sentEvent = nullptr;
    {
        std::lock_guard lock(Queues().mutex);
        const auto& queue = InrOwnQueue();
        // A manual-reset event: it stays set through any number of waits until InrDeliverSent
        // finds the list empty.
        if (!queue->sentEvent) queue->sentEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!queue->sentEvent) return WAIT_FAILED;
        // Covers messages sent before the event existed, which had nothing to set.
        if (!queue->sent.empty()) SetEvent(queue->sentEvent);
        sentEvent = queue->sentEvent;
    }
    HANDLE all[MAXIMUM_WAIT_OBJECTS];
    std::copy(objects, objects + count, all);
    // Placed last, so the caller's indexes are unchanged: with two objects the event is number 2.
    // With waitAll it counts as one more object that must be set.
    all[count] = sentEvent;
    return WaitForMultipleObjects(count + 1, all, waitAll, milliseconds);
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    // InrTake puts the timer's procedure in lParam. It is called in place of the window procedure,
    // which lets a timer without a window work.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, timeGetTime());
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (!Platform::Inr::OwnWindow(msg->hwnd)) return 0;
    return Platform::Inr::InvokeWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window && !Platform::Inr::OwnWindow(window)) return 0;
    const UINT period = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const auto due = Clock::now() + std::chrono::milliseconds(period);
    std::lock_guard lock(Queues().mutex);
    const auto& queue = InrOwnQueue();
    // Captures id by reference, so the loop below tests each new number as it is drawn.
    auto same = [&](const STimer& timer) { return timer.window == window && timer.id == id; };
    if (!window) {
        const auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), same);
        // A known id restarts its thread timer; an unknown one is replaced. Asking for 7 when no
        // timer 7 exists gives the next free number, which the caller must keep for KillTimer.
        if (id == 0 || existing == queue->timers.end()) {
            do {
                id = Queues().nextThreadTimer++;
            } while (id == 0 || std::any_of(queue->timers.begin(), queue->timers.end(), same));
        }
    }
    const auto existing = std::find_if(queue->timers.begin(), queue->timers.end(), same);
    if (existing != queue->timers.end()) {
        *existing = STimer{window, id, period, due, proc};
    } else {
        queue->timers.push_back(STimer{window, id, period, due, proc});
    }
    queue->changed.notify_all();
    // A window timer may have the id 0. It is stored as 0, but the answer is 1, as 0 would mean
    // failure.
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard lock(Queues().mutex);
    auto& timers = InrOwnQueue()->timers;
    const auto found = std::find_if(timers.begin(), timers.end(), [&](const STimer& timer) {
        return timer.window == window && timer.id == id;
    });
    if (found == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // WM_TIMER is made when it is retrieved, so no tick of this timer is left behind in the queue.
    timers.erase(found);
    return TRUE;
}
