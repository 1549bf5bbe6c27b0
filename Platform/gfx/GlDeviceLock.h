// The device's lock. Internal to Platform/gfx.
//
// Recursive, since entry points call one another and resources call back into the device. A scene
// makes close to a thousand device calls a frame, nearly all on one thread with nobody waiting, so
// taking it again on the owning thread costs no atomic operation and a first take costs one; a
// thread that has to wait sleeps until the holder lets go.
#pragma once

#include <atomic>
#include <thread>

namespace Platform::Gfx {

class CGlDeviceLock {
public:
    void lock() {
        const std::thread::id self = std::this_thread::get_id();
        // Only this thread ever stores its own id here, so a relaxed read that sees it is exact.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        int free = kFree;
        if (!m_state.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            InrWait();
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void unlock() {
        if (--m_depth != 0) return;
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited) m_state.notify_one();
    }

private:
    enum : int { kFree, kHeld, kWaited };

    void InrWait() {
        // Marked as waited for, so that the holder's unlock wakes a sleeper.
        while (m_state.exchange(kWaited, std::memory_order_acquire) != kFree)
            m_state.wait(kWaited, std::memory_order_relaxed);
    }

    std::atomic<int> m_state{kFree};
    std::atomic<std::thread::id> m_owner{};
    unsigned m_depth = 0;  // the owner's alone
};

}  // namespace Platform::Gfx
