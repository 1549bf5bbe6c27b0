// The reference count of the stand-ins' COM-style objects (Direct3D and DirectSound): thread-safe,
// and never below zero, so that one Release too many gives nothing back instead of deleting an
// object twice.
#pragma once

#include <atomic>

#include "Platform/win/WinTypes.h"

namespace Platform {

class CAtomicRefCount {
public:
    explicit CAtomicRefCount(ULONG initial) : m_count(initial) {}
    CAtomicRefCount(const CAtomicRefCount&) = delete;
    CAtomicRefCount& operator=(const CAtomicRefCount&) = delete;

    // Answers the new count.
    ULONG Add() { return m_count.fetch_add(1) + 1; }
    // One reference less, with the count left; false (nothing changed) when it was 0 already.
    bool Drop(ULONG* left) {
        ULONG current = m_count.load();
        do {
            if (current == 0) return false;
        } while (!m_count.compare_exchange_weak(current, current - 1));
        *left = current - 1;
        return true;
    }
    ULONG Get() const { return m_count.load(); }

    // Release of an object that deletes itself with its last reference (deleteOwner, called by the
    // owner's member so that its destructor may stay private); answers the count left.
    template <class F>
    ULONG Release(F deleteOwner) {
        ULONG left = 0;
        if (Drop(&left) && left == 0) deleteOwner();
        return left;
    }

private:
    std::atomic<ULONG> m_count;
};

}  // namespace Platform
