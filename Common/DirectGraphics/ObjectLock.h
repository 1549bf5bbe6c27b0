// The re-entrant object lock that the device object, every surface and every texture carry.
// A critical section shared by all objects of one class guards an auto-reset event, a depth, an
// owner thread and a count of threads waiting. The owner re-enters freely; another thread waits on
// the event and then owns the lock. The event is touched only while a thread waits: a lock nobody
// else wants costs no event calls. An object without an event (before creation, after release) is
// not locked at all.
// At most one thread holds a lock at a time: a thread that waited checks the lock again when it
// wakes, so a thread arriving just as the lock is freed can't share it, and a lock closed while a
// thread waits for it (its object released on another thread) is given up, never waited on forever.
#pragma once

#include "Lib/app/Log.h"
#include "Platform/win/WinSync.h"

constexpr DWORD LOCK_OWNER_FREE = 0xFFFFFFFFu;

struct SObjectLock {
    HANDLE event = nullptr;
    DWORD depth = 0;
    DWORD owner = LOCK_OWNER_FREE;
    DWORD waiters = 0;
};

// The critical section of one class, made with the first living object and deleted with the last.
class CObjectLockSection {
public:
    void AddObject();
    void RemoveObject();
    CRITICAL_SECTION* Get() { return &m_Section; }

private:
    CRITICAL_SECTION m_Section;
    std::mutex m_CountMutex;
    DWORD m_Objects = 0;
};

// Makes the event (auto-reset, signalled) and gives the lock to the calling thread with depth 1.
// Failure: the HRESULT of the thread's last error, and the lock stays without an event.
HRESULT OpenObjectLock(CRITICAL_SECTION* section, SObjectLock* lock);
// Lowers the depth; at 0 the owner is freed and, while a thread waits, the event set. Nothing
// without an event.
void ReleaseObjectLock(CRITICAL_SECTION* section, SObjectLock* lock);
// The lock becomes inert (no event, depth 0, free); threads waiting for it give up.
void CloseObjectLock(CRITICAL_SECTION* section, SObjectLock* lock);

// Takes the lock for its scope. A failed wait is logged ("WaitForSingleObject:%u") at the given
// location and the lock is not taken; a lock not taken, or one closed and made again meanwhile,
// is not released.
class CObjectLockGuard {
public:
    CObjectLockGuard(CRITICAL_SECTION* section, SObjectLock* lock, const SSrcLoc* location);
    ~CObjectLockGuard();
    CObjectLockGuard(const CObjectLockGuard&) = delete;
    CObjectLockGuard& operator=(const CObjectLockGuard&) = delete;

    bool IsTaken() const { return m_pTaken != nullptr; }

private:
    CRITICAL_SECTION* m_pSection;
    SObjectLock* m_pLock;
    HANDLE m_pTaken = nullptr;  // the event under which the lock was taken
};
