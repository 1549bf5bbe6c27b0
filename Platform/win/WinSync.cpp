#include "Platform/win/WinSync.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/HandleTable.h"
#include "Platform/win/ThreadDescription.h"
#include "Platform/win/WinFile.h"

namespace {

using Platform::Inr::CKernelObject;
using Platform::Inr::FindHandle;

// One lock for every waitable object, so that a wait on several objects needs no lock ordering.
// A thread blocked in a wait sleeps on a condition of its own, which a signal of one of the
// objects it waits on wakes: a signal wakes no thread that waits on other objects. The shared
// condition serves the rarer waits (a thread's start, WaitEventTaken).
struct SWaitState {
    std::mutex mutex;
    std::condition_variable changed;
    // Callers of WaitEventTaken; only while there are some does a thread that starts waiting
    // wake the others.
    DWORD settlers = 0;
};

SWaitState& Waits() {
    static SWaitState* state = new SWaitState;  // outlives every thread, main's end included
    return *state;
}

class CWaitable : public CKernelObject {
public:
    // Both under the wait lock. A satisfied wait takes what it consumes (an auto-reset event).
    virtual bool IsSignalled() const = 0;
    virtual void Acquire() {}

    // Wakes the threads blocked in a wait on this object; under the wait lock.
    void WakeWaiters() {
        for (std::condition_variable* waiter : m_waiters)
            waiter->notify_one();
    }

    // The conditions of the threads blocked in a wait on this object; under the wait lock.
    std::vector<std::condition_variable*> m_waiters;
};

// The condition the calling thread sleeps on in a wait.
thread_local std::condition_variable t_wake;

// Counts the caller as a waiter on the objects for as long as it lives; built and destroyed
// under the wait lock.
class CWaiterMark {
public:
    CWaiterMark(SWaitState& waits, std::shared_ptr<CWaitable>* items, DWORD count)
        : m_items(items), m_count(count) {
        for (DWORD i = 0; i < m_count; ++i)
            m_items[i]->m_waiters.push_back(&t_wake);
        if (waits.settlers > 0) waits.changed.notify_all();
    }
    ~CWaiterMark() {
        for (DWORD i = 0; i < m_count; ++i) {
            auto& waiters = m_items[i]->m_waiters;
            for (auto it = waiters.begin(); it != waiters.end(); ++it) {
                if (*it == &t_wake) {
                    waiters.erase(it);
                    break;
                }
            }
        }
    }
    CWaiterMark(const CWaiterMark&) = delete;
    CWaiterMark& operator=(const CWaiterMark&) = delete;

private:
    std::shared_ptr<CWaitable>* m_items;
    DWORD m_count;
};

class CEvent final : public CWaitable {
public:
    CEvent(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}
    bool IsSignalled() const override { return m_signalled; }
    void Acquire() override {
        if (!m_manualReset) m_signalled = false;
    }
    void Set(bool signalled) { m_signalled = signalled; }

private:
    const bool m_manualReset;
    bool m_signalled;
};

class CThreadObject final : public CWaitable {
public:
    bool IsSignalled() const override { return m_ended; }

    // Under the wait lock.
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_suspendCount = 0;
    DWORD m_id = 0;
    // Recorded only; Linux would not let a thread raise its priority back.
    std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};
};

// The calling thread's object. A thread that CreateThread did not start gets one on first use,
// which ends with the thread.
struct SThreadSelf {
    std::shared_ptr<CThreadObject> object;
    bool adopted = false;
    ~SThreadSelf() {
        if (!adopted || !object) return;
        {
            std::lock_guard lock(Waits().mutex);
            object->m_exitCode = 0;
            object->m_ended = true;
            object->WakeWaiters();
        }
        Waits().changed.notify_all();
    }
};
thread_local SThreadSelf t_self;

std::shared_ptr<CThreadObject> InrCurrentThread() {
    if (!t_self.object) {
        auto object = std::make_shared<CThreadObject>();
        object->m_id = GetCurrentThreadId();
        t_self.adopted = true;
        t_self.object = std::move(object);
    }
    return t_self.object;
}

std::shared_ptr<CThreadObject> InrThread(HANDLE thread) {
    auto object = thread == Platform::Inr::CurrentThreadHandle() ? InrCurrentThread()
                                                                 : FindHandle<CThreadObject>(thread);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

bool InrValidPriority(int priority) {
    return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
           priority == THREAD_PRIORITY_TIME_CRITICAL || priority == -15;  // -15: idle
}

void InrRunThread(const std::shared_ptr<CThreadObject>& object, LPTHREAD_START_ROUTINE start,
                  void* parameter) {
    t_self.object = object;
    SWaitState& waits = Waits();
    {
        std::unique_lock lock(waits.mutex);
        object->m_id = GetCurrentThreadId();
        waits.changed.notify_all();
        waits.changed.wait(lock, [&] { return object->m_suspendCount == 0; });
    }
    const DWORD exitCode = start(parameter);
    {
        std::lock_guard lock(waits.mutex);
        object->m_exitCode = exitCode;
        object->m_ended = true;
        object->WakeWaiters();
    }
    waits.changed.notify_all();
}

}  // namespace

namespace Platform::Inr {
std::shared_ptr<CKernelObject> CurrentThreadObject() {
    return InrCurrentThread();
}
}  // namespace Platform::Inr

void InitializeCriticalSection(CRITICAL_SECTION* /*cs*/) {}  // the mutex is built with the struct
void DeleteCriticalSection(CRITICAL_SECTION* /*cs*/) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    cs->mutex.lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    cs->mutex.unlock();
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    return cs->mutex.try_lock() ? TRUE : FALSE;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES* /*security*/, BOOL manualReset, BOOL initialState,
                    LPCWSTR /*name*/) {
    HANDLE event =
        Platform::Inr::AddHandle(std::make_shared<CEvent>(manualReset != FALSE, initialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return event;
}

static BOOL InrSetEventState(HANDLE event, bool signalled) {
    const auto object = FindHandle<CEvent>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(Waits().mutex);
    object->Set(signalled);
    if (signalled) object->WakeWaiters();
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    return InrSetEventState(event, true);
}
BOOL ResetEvent(HANDLE event) {
    return InrSetEventState(event, false);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holding the objects keeps them alive even if another thread closes their handles meanwhile.
    std::shared_ptr<CWaitable> items[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < count; ++i) {
        items[i] = objects[i] == Platform::Inr::CurrentThreadHandle() ? InrCurrentThread()
                                                                      : FindHandle<CWaitable>(objects[i]);
        if (!items[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        for (DWORD j = 0; waitAll && j < i; ++j) {
            if (items[j] == items[i]) {  // Windows refuses one object twice in a wait for all
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    SWaitState& waits = Waits();
    std::unique_lock lock(waits.mutex);
    bool timedOut = milliseconds == 0;
    std::optional<CWaiterMark> mark;
    for (;;) {
        if (waitAll) {
            bool all = true;
            for (DWORD i = 0; i < count && all; ++i)
                all = items[i]->IsSignalled();
            if (all) {
                for (DWORD i = 0; i < count; ++i)
                    items[i]->Acquire();
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (items[i]->IsSignalled()) {
                    items[i]->Acquire();
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (timedOut) return WAIT_TIMEOUT;
        if (!mark) mark.emplace(waits, items, count);
        if (milliseconds == INFINITE) {
            t_wake.wait(lock);
        } else {
            timedOut = t_wake.wait_until(lock, deadline) == std::cv_status::timeout;
        }
    }
}

HANDLE CreateThread(SECURITY_ATTRIBUTES* /*security*/, SIZE_T /*stackSize*/, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD flags, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CThreadObject>();
    object->m_suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    try {
        std::thread([object, start, parameter] { InrRunThread(object, start, parameter); }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The id is the new thread's own, so that it equals GetCurrentThreadId there.
    {
        std::unique_lock lock(Waits().mutex);
        Waits().changed.wait(lock, [&] { return object->m_id != 0; });
        if (threadId) *threadId = object->m_id;
    }
    return Platform::Inr::AddHandle(object);
}

DWORD ResumeThread(HANDLE thread) {
    const auto object = InrThread(thread);
    if (!object) return static_cast<DWORD>(-1);
    DWORD previous = 0;
    {
        std::lock_guard lock(Waits().mutex);
        previous = object->m_suspendCount;
        if (previous > 0) --object->m_suspendCount;
    }
    if (previous == 1) Waits().changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    const auto object = InrThread(thread);
    if (!object) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(Waits().mutex);
    *exitCode = object->m_exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const auto object = InrThread(thread);
    if (!object) return FALSE;
    if (!InrValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    object->m_priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    const auto object = InrThread(thread);
    return object ? object->m_priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

HANDLE GetCurrentThread() {
    return Platform::Inr::CurrentThreadHandle();
}

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(::gettid());
    return id;
}

HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description) {
    if (thread != GetCurrentThread() || !description) return E_INVALIDARG;
    std::string name = Platform::Utf16ToUtf8(description);
    // Linux keeps 15 bytes; a cut must not split a character.
    if (name.size() > 15) {
        size_t end = 15;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(end);
    }
    return pthread_setname_np(pthread_self(), name.c_str()) == 0 ? S_OK : E_FAIL;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

namespace Platform {

bool WaitEventTaken(HANDLE event, DWORD milliseconds) {
    const auto object = FindHandle<CEvent>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    SWaitState& waits = Waits();
    std::unique_lock lock(waits.mutex);
    ++waits.settlers;
    const bool taken = waits.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        return !object->IsSignalled() && !object->m_waiters.empty();
    });
    --waits.settlers;
    return taken;
}

}  // namespace Platform
