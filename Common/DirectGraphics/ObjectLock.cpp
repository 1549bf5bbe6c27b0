#include "Common/DirectGraphics/ObjectLock.h"

#include "Platform/win/WinFile.h"

namespace {

// A waiting thread looks at the lock again this often, so that it notices a lock closed under it.
constexpr DWORD LOCK_RECHECK_MS = 100;

}  // namespace

void CObjectLockSection::AddObject() {
    std::lock_guard guard(m_CountMutex);
    if (m_Objects++ == 0) InitializeCriticalSection(&m_Section);
}

void CObjectLockSection::RemoveObject() {
    std::lock_guard guard(m_CountMutex);
    if (m_Objects > 0 && --m_Objects == 0) DeleteCriticalSection(&m_Section);
}

HRESULT OpenObjectLock(CRITICAL_SECTION* section, SObjectLock* lock) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    if (!event) return HRESULT_FROM_WIN32(GetLastError());
    EnterCriticalSection(section);
    lock->event = event;
    lock->depth = 1;
    lock->owner = GetCurrentThreadId();
    LeaveCriticalSection(section);
    return S_OK;
}

void ReleaseObjectLock(CRITICAL_SECTION* section, SObjectLock* lock) {
    EnterCriticalSection(section);
    if (lock->event && lock->depth > 0 && --lock->depth == 0) {
        if (lock->waiters > 0) SetEvent(lock->event);
        lock->owner = LOCK_OWNER_FREE;
    }
    LeaveCriticalSection(section);
}

void CloseObjectLock(CRITICAL_SECTION* section, SObjectLock* lock) {
    EnterCriticalSection(section);
    HANDLE event = lock->event;
    lock->event = nullptr;
    lock->depth = 0;
    lock->owner = LOCK_OWNER_FREE;
    lock->waiters = 0;  // those waiting on the old event give up when they wake
    LeaveCriticalSection(section);
    if (event) {
        SetEvent(event);  // a waiting thread wakes now instead of at its next look
        CloseHandle(event);
    }
}

CObjectLockGuard::CObjectLockGuard(CRITICAL_SECTION* section, SObjectLock* lock, const SSrcLoc* location)
    : m_pSection(section), m_pLock(lock) {
    const DWORD self = GetCurrentThreadId();
    EnterCriticalSection(section);
    for (;;) {
        HANDLE event = lock->event;
        if (!event) {
            LeaveCriticalSection(section);
            return;
        }
        if (lock->owner == LOCK_OWNER_FREE || lock->owner == self) break;
        // Counted before the section is left: a release from here on sets the event.
        ++lock->waiters;
        LeaveCriticalSection(section);
        const DWORD wait = WaitForSingleObject(event, LOCK_RECHECK_MS);
        EnterCriticalSection(section);
        // A close under the wait made the lock anew: only the count of the same event goes down.
        if (lock->event == event && lock->waiters > 0) --lock->waiters;
        if (wait == WAIT_OBJECT_0 || wait == WAIT_TIMEOUT) continue;
        if (lock->event == event) {
            LeaveCriticalSection(section);
            Log(location, LOG_ERROR, u"WaitForSingleObject:%u", wait);
            return;
        }
        // The event was closed under the wait: look at the lock as it is now.
    }
    lock->owner = self;
    // A signal left from a release that no waiter took would wake the next waiter once for nothing.
    if (lock->depth == 0 && lock->waiters > 0) ResetEvent(lock->event);
    ++lock->depth;
    m_pTaken = lock->event;
    LeaveCriticalSection(section);
}

CObjectLockGuard::~CObjectLockGuard() {
    if (!m_pTaken) return;
    EnterCriticalSection(m_pSection);
    if (m_pLock->event == m_pTaken && m_pLock->owner == GetCurrentThreadId()) {
        ReleaseObjectLock(m_pSection, m_pLock);
    }
    LeaveCriticalSection(m_pSection);
}
