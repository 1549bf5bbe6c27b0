// The device's lock: one holder at a time across threads, taken again freely by its holder, and a
// waiting thread let in once the holder has let go of every take.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/gfx/GlDeviceLock.h"

namespace {

using Platform::Gfx::CGlDeviceLock;

TEST(GlDeviceLockTest, ThreadsTakeItInTurnsAndEachHolderMayTakeItAgain) {
    CGlDeviceLock lock;
    long counter = 0;  // guarded by the lock alone
    int inside = 0;
    std::atomic<bool> overlapped{false};
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard outer(lock);
                if (++inside != 1) overlapped = true;
                {
                    std::lock_guard again(lock);  // as an entry point calling another
                    ++counter;
                }
                --inside;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

TEST(GlDeviceLockTest, AWaitingThreadGetsInOnlyAfterTheLastRelease) {
    CGlDeviceLock lock;
    std::atomic<bool> entered{false};
    lock.lock();
    lock.lock();
    std::thread waiter([&] {
        std::lock_guard guard(lock);
        entered = true;
    });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "one take is still held";
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(entered);
}

}  // namespace
