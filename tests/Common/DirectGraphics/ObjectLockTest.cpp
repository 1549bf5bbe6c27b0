#include "Common/DirectGraphics/ObjectLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A thread that waits for a lock whose object is released meanwhile gives up instead of waiting on
// a closed event for ever; the lock then stays inert.
TEST(ObjectLockTest, AWaiterOfALockClosedUnderItGivesUp) {
    CObjectLockSection section;
    section.AddObject();
    SObjectLock lock;
    ASSERT_EQ(OpenObjectLock(section.Get(), &lock), S_OK);  // held by this thread

    auto waiter = std::async(std::launch::async, [&] {
        CObjectLockGuard guard(section.Get(), &lock, SRC_LOC);
        return guard.IsTaken();
    });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout) << "the waiter did not wait";
    CloseObjectLock(section.Get(), &lock);
    ASSERT_EQ(waiter.wait_for(2s), std::future_status::ready) << "the waiter hangs on a closed lock";
    EXPECT_FALSE(waiter.get());
    EXPECT_EQ(lock.event, nullptr);
    EXPECT_EQ(lock.owner, LOCK_OWNER_FREE);
    section.RemoveObject();
}

// Threads that take one lock in turn each hold it alone, and a release hands it to a waiting thread
// (a lost hand-over would stall each waiter for its recheck period, a shared one race the counter).
TEST(ObjectLockTest, ThreadsTakingOneLockInTurnHoldItAlone) {
    CObjectLockSection section;
    section.AddObject();
    SObjectLock lock;
    ASSERT_EQ(OpenObjectLock(section.Get(), &lock), S_OK);
    ReleaseObjectLock(section.Get(), &lock);
    constexpr int kRounds = 500;
    int count = 0;  // written only under the lock
    bool shared = false;
    const auto take = [&] {
        for (int i = 0; i < kRounds; ++i) {
            CObjectLockGuard guard(section.Get(), &lock, SRC_LOC);
            if (!guard.IsTaken()) return false;
            const int seen = count;
            std::this_thread::yield();
            if (count != seen) shared = true;
            count = seen + 1;
        }
        return true;
    };
    auto other = std::async(std::launch::async, take);
    EXPECT_TRUE(take());
    ASSERT_EQ(other.wait_for(60s), std::future_status::ready) << "a waiter was never handed the lock";
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(shared);
    EXPECT_EQ(count, 2 * kRounds);
    EXPECT_EQ(lock.depth, 0u);
    EXPECT_EQ(lock.owner, LOCK_OWNER_FREE);
    CloseObjectLock(section.Get(), &lock);
    section.RemoveObject();
}

// A guard taken under an event that was closed and made again releases nothing of the new lock.
TEST(ObjectLockTest, AGuardOfAnEarlierLockReleasesNothingOfTheNewOne) {
    CObjectLockSection section;
    section.AddObject();
    SObjectLock lock;
    ASSERT_EQ(OpenObjectLock(section.Get(), &lock), S_OK);
    ReleaseObjectLock(section.Get(), &lock);
    {
        CObjectLockGuard guard(section.Get(), &lock, SRC_LOC);
        ASSERT_TRUE(guard.IsTaken());
        CloseObjectLock(section.Get(), &lock);
        ASSERT_EQ(OpenObjectLock(section.Get(), &lock), S_OK);  // depth 1, as a creation leaves it
    }
    EXPECT_EQ(lock.depth, 1u);
    CloseObjectLock(section.Get(), &lock);
    section.RemoveObject();
}

}  // namespace
