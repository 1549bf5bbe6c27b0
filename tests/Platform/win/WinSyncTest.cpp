/*
 * Checks Win32 events, waits, threads, priorities, thread names and critical sections with real
 * threads. Most tests create an event, let a thread block on it and use short time limits to show
 * that something has not happened, or long ones for what must happen. Objects shared with a thread
 * live on the test's stack, so the thread has to end before the test returns. The last test covers
 * WaitEventTaken, which waits until a consumer has finished with a signal.
 */
#include "Platform/win/WinSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/win/ThreadDescription.h"
#include "Platform/win/WinFile.h"

namespace {

// Shared by both threads of the test, so the count is atomic and reached through a pointer.
struct SWaiter {
    HANDLE event;
    std::atomic<int>* woken;
};

// Counts only after a successful wait; a failed wait ends the thread with 1 and leaves the count
// alone.
DWORD WaitAndCount(void* parameter) {
    auto* waiter = static_cast<SWaiter*>(parameter);
    if (WaitForSingleObject(waiter->event, INFINITE) != WAIT_OBJECT_0) return 1;
    ++*waiter->woken;
    return 0;
}

TEST(WinSyncTest, AutoResetEventReleasesOneWaiterPerSignal) {
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::atomic<int> woken{0};
    SWaiter waiter{event, &woken};
    const HANDLE threads[2] = {CreateThread(nullptr, 0, WaitAndCount, &waiter, 0, nullptr),
                               CreateThread(nullptr, 0, WaitAndCount, &waiter, 0, nullptr)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    // Nothing has been signalled, so neither thread may end within 50 ms.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, FALSE, 50), WAIT_TIMEOUT);

    EXPECT_TRUE(SetEvent(event));
    const DWORD first = WaitForMultipleObjects(2, threads, FALSE, 5000);
    // The subtraction is unsigned, so a timeout or a failure also gives a number of 2 or more and
    // stops the test before the value is used as an index.
    ASSERT_LT(first - WAIT_OBJECT_0, 2u);
    // If thread 0 ended first, this waits on thread 1, and the other way round. It must still be
    // blocked, as one signal releases one waiter.
    EXPECT_EQ(WaitForSingleObject(threads[1 - (first - WAIT_OBJECT_0)], 100), WAIT_TIMEOUT);
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the signal was taken

    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(woken.load(), 2);
    for (const HANDLE thread : threads)
        EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(event));
}

TEST(WinSyncTest, ManualResetEventStaysSetUntilReset) {
    // Created already set, and with manual reset, so two waits in a row succeed and neither clears
    // it.
    const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, u"ignored name");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
    // The limit is 5 ms below the 60 asked for, to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(WinSyncTest, WaitForMultipleObjectsAnyAndAll) {
    const HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const HANDLE both[2] = {manual, automatic};

    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(automatic);
    // The second handle answers with index 1. The wait also takes its auto-reset signal, so the
    // same call then times out.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    // Waiting for all takes nothing until all are set.
    SetEvent(automatic);
    // The set event comes first here, so a wait that took signals one by one would already have
    // used it up before finding the other unset. The next wait shows that it is still there, and
    // takes it, so it has to be set again.
    const HANDLE automaticFirst[2] = {automatic, manual};
    EXPECT_EQ(WaitForMultipleObjects(2, automaticFirst, TRUE, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    SetEvent(automatic);
    SetEvent(manual);
    // With several set, "any" answers the lowest index.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
    // The wait above stopped at the manual event and left the automatic one set, so both are
    // ready. This wait takes the automatic signal, while the manual event stays set.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);

    // A signal from another thread ends a wait for all.
    ResetEvent(manual);
    // Both events are unset now, so the main thread blocks. The first signal alone must not end
    // its wait; the second one completes the set.
    std::thread setter([&] {
        Sleep(20);
        SetEvent(manual);
        SetEvent(automatic);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();

    // The manual event is still set, yet one bad handle makes the whole call fail instead of
    // answering index 0.
    const HANDLE withBad[2] = {manual, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777))};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(manual));
    EXPECT_TRUE(CloseHandle(automatic));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A count of zero is an error of its own, told apart from a bad handle by the error code.
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

struct SThreadProbe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> id{0};
    // Starts with the error value, which is no real priority, so a probe that never ran cannot
    // pass the later check.
    std::atomic<int> priorityInside{THREAD_PRIORITY_ERROR_RETURN};
    HANDLE release = nullptr;
};

// Records what the thread sees of itself, raises its own priority, then blocks until the test sets
// `release`. That gives the test time to look at a running thread; 42 is the exit code it expects
// afterwards.
DWORD Probe(void* parameter) {
    auto* probe = static_cast<SThreadProbe*>(parameter);
    probe->ran = true;
    probe->id = GetCurrentThreadId();
    probe->priorityInside = GetThreadPriority(GetCurrentThread());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    WaitForSingleObject(probe->release, INFINITE);
    return 42;
}

TEST(WinSyncTest, SuspendedThreadRunsOnResumeAndReportsItsExitCode) {
    SThreadProbe probe;
    probe.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, Probe, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // A suspended thread is not signalled and has not touched the probe.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    // Priorities set before the thread runs are what it sees.
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Returns the suspend count from before the call: 1 lets the thread start, and 0 means it was
    // already running.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The thread waits for `release`, so no exit code exists yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
    SetEvent(probe.release);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // an ended thread stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(probe.id.load(), id);
    EXPECT_EQ(probe.priorityInside.load(), THREAD_PRIORITY_LOWEST);
    // The handle still answers after the thread has ended, and gives the priority the thread set
    // itself, not the one from before its start.
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(probe.release));
}

TEST(WinSyncTest, CurrentThreadPseudoHandleKeepsThePriority) {
    // A thread made by the standard library, not by CreateThread, has to work with the pseudo
    // handle as well.
    std::thread other([] {
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    });
    other.join();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);  // per thread
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
}

// The name shows in /proc, cut to 15 bytes without splitting a character; only the calling
// thread can be named.
TEST(WinSyncTest, ThreadDescriptionNamesTheCallingThread) {
    // The third text is 1 + 5 * 3 = 16 bytes. Cutting it at 15 would split the last character, so
    // 13 bytes remain.
    const struct {
        const char16_t* description;
        const char* shown;
    } cases[] = {{u"job-worker", "job-worker"},
                 {u"a-name-longer-than-fifteen", "a-name-longer-t"},
                 {u"a音声ポンプ", "a音声ポン"}};  // 3 bytes each: the last would pass 15
    for (const auto& c : cases) {
        std::string comm;
        HRESULT hr = E_FAIL;
        // A thread of its own keeps the test runner's name unchanged. Joining it at once makes
        // `hr` and `comm` ready to read without a lock.
        std::thread([&] {
            hr = SetThreadDescription(GetCurrentThread(), c.description);
            std::ifstream file("/proc/self/task/" + std::to_string(GetCurrentThreadId()) + "/comm");
            std::getline(file, comm);
        }).join();
        EXPECT_EQ(hr, S_OK) << c.shown;
        EXPECT_EQ(comm, c.shown);
    }
    EXPECT_EQ(SetThreadDescription(nullptr, u"other"), E_INVALIDARG);
    EXPECT_EQ(SetThreadDescription(GetCurrentThread(), nullptr), E_INVALIDARG);
}

TEST(WinSyncTest, CriticalSectionIsReentrantAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner may enter again, and each entry needs its own leave: two are made below before
    // another thread can get in.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    bool otherGot = true;
    // Has to run in another thread, because the owner's own attempt would succeed.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

}  // namespace

namespace {

// A consumer that takes each signal, works on it a while, and waits again.
TEST(WinSyncTest, WaitEventTakenReturnsOnceTheConsumerWaitsAgain) {
    const HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                              CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<int> handled{0};
    // Index 1 is work and keeps the loop going; index 0, the stop event, ends it.
    std::thread consumer([&] {
        while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++handled;
        }
    });
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(SetEvent(events[1]));
        // The consumer counts after sleeping 30 ms. Returning as soon as the signal was taken
        // would therefore find `handled` still at i - 1.
        EXPECT_TRUE(Platform::WaitEventTaken(events[1], 5000));
        EXPECT_EQ(handled, i);  // the work on the signal is done, not only the signal taken
    }
    // The consumer is back in its wait, so the stop event ends it and the join returns.
    SetEvent(events[0]);
    consumer.join();
    // Nobody left to take it: the wait gives up.
    ASSERT_TRUE(SetEvent(events[1]));
    EXPECT_FALSE(Platform::WaitEventTaken(events[1], 50));
    for (HANDLE e : events)
        CloseHandle(e);
}

}  // namespace
