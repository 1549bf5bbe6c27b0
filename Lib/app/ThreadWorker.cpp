/*
 * Runs queued jobs one at a time on a low-priority thread while the owner posts them, polls for
 * results, waits and cancels. Post wraps a job in a record that owns it and wakes the worker loop;
 * the loop picks the first unfinished record, runs its job, stores the result and signals the
 * record's event, and Query then hands out the result and drops the record. One critical section
 * guards the queue, the id map, the flags and the record states; a job runs without it unless it
 * calls Lock. Start has to succeed before jobs are accepted, and Stop cancels, empties the queue
 * and waits for the thread.
 */
#include "Lib/app/ThreadWorker.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "Lib/app/ErrorMsgBox.h"
#include "Lib/app/ExitStop.h"
#include "Lib/app/Log.h"
#include "Platform/win/ThreadDescription.h"
#include "Platform/win/ThreadMessage.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinTime.h"

namespace {

constexpr size_t JOB_TEXT_MAX = 512;

// Holds the section for one scope, so an early return or an exception still leaves it. Nesting on
// one thread works because a critical section counts its entries.
class CInrLock {
public:
    explicit CInrLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~CInrLock() { LeaveCriticalSection(m_cs); }
    CInrLock(const CInrLock&) = delete;
    CInrLock& operator=(const CInrLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// The run-time class name, for diagnostics.
std::u16string InrClassName(const IThreadJob* job) {
    std::u16string name;
    try {
        const char* mangled = typeid(*job).name();
        int status = 0;
        // The result is a malloc buffer, hence the free below, which also accepts null. If
        // demangling fails, the mangled name is used instead.
        char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        const char* text = status == 0 && demangled ? demangled : mangled;
        for (const char* p = text; *p && name.size() < JOB_TEXT_MAX; ++p) {
            // Going through unsigned char keeps a byte such as 0xC3 at 0x00C3; a signed char would
            // be widened to 0xFFC3.
            name.push_back(static_cast<unsigned char>(*p));
        }
        std::free(demangled);
    } catch (const std::exception& e) {
        Log(SRC_LOC, LOG_ERROR, u"bad cast : %s", e.what());
        name.clear();
    }
    return name.empty() ? u"<unknown>" : name;
}

}  // namespace

// Default text for a job that does not describe itself. The buffer must hold at least one
// character.
HRESULT IThreadJob::Describe(WCHAR* buffer, int count) {
    if (buffer == nullptr || count <= 0) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x",
                     static_cast<DWORD>(E_INVALIDARG));
    }
    Platform::FormatTo(buffer, static_cast<size_t>(count), u"no data");
    return S_OK;
}

// ---- record ----

CThreadJobHandlerInterface::CThreadJobHandlerInterface(CThreadWorker* owner, DWORD id, IThreadJob* job,
                                                       DWORD boostThreshold)
    : m_owner(owner), m_boostThreshold(boostThreshold), m_id(id), m_job(job) {}

// The job is usually gone by now: finishing or cancelling deletes it and nulls m_job. Only a
// record dropped before that still has a job to delete here.
CThreadJobHandlerInterface::~CThreadJobHandlerInterface() {
    delete m_job;
    if (m_doneEvent) CloseHandle(m_doneEvent);
}

// For the job to poll from Run. Nothing here ends a job by force, so a cancel takes effect only
// when Run returns.
bool CThreadJobHandlerInterface::IsCancelRequested() {
    CInrLock lock(&m_owner->m_lock);
    return (m_cancel & 1) != 0;
}

// Lets a job keep the worker's lock over several steps. Other threads block in Post, Query and the
// like meanwhile, so hold it briefly. After three calls m_lockCount is 3 but the section is
// entered once.
void CThreadJobHandlerInterface::Lock() {
    EnterCriticalSection(&m_owner->m_lock);
    // The first level keeps the lock entered; deeper levels only count.
    if (m_lockCount++ != 0) LeaveCriticalSection(&m_owner->m_lock);
}

// At count 1 the guard raises the section's entries to 2, the explicit leave makes it 1 and the
// end of the guard 0. A surplus call at count 0 gives back only the guard's own entry.
void CThreadJobHandlerInterface::Unlock() {
    CInrLock lock(&m_owner->m_lock);
    if (m_lockCount == 0) return;
    if (--m_lockCount == 0) LeaveCriticalSection(&m_owner->m_lock);
}

void CThreadJobHandlerInterface::SetValue(DWORD r2) {
    CInrLock lock(&m_owner->m_lock);
    m_r2 = r2;
}

// ---- worker ----

CThreadWorker::CThreadWorker() {
    InitializeCriticalSection(&m_lock);
}

CThreadWorker::~CThreadWorker() {
    Stop();
    DeleteCriticalSection(&m_lock);
}

bool CThreadWorker::InrOnWorkerThread() const {
    return GetCurrentThreadId() == m_threadId.load();
}

// Shared gate of the owner's calls. The worker thread is refused because it would wait for itself
// or delete the record it is running.
DWORD CThreadWorker::InrCheckCaller() const {
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        return TJ_WORKER_THREAD;
    }
    if (!IsStarted()) {
        Log(SRC_LOC, LOG_ERROR, u"worker not started");
        return TJ_NOT_STARTED;
    }
    return TJ_OK;
}

// Undoes a failed Start so that it can be tried again. The thread must have ended or never
// existed, since it signals m_startEvent. The id 0xFFFFFFFF marks that there is no worker thread.
void CThreadWorker::InrReleaseStart() {
    if (m_thread) CloseHandle(m_thread);
    if (m_startEvent) CloseHandle(m_startEvent);
    m_thread = nullptr;
    m_startEvent = nullptr;
    m_threadId = 0xFFFFFFFFu;
    m_ids.Release();
}

DWORD CThreadWorker::Start(HWND notifyWindow, UINT notifyMessage) {
    if (IsStarted()) return TJ_OK;
    if (!m_ids.Create(HANDLE_LIST_MAX)) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return TJ_SYSTEM;
    }
    // Completion notices go to the queue of the thread that called Start.
    m_notifyThread = GetCurrentThreadId();
    m_notifyWindow = notifyWindow;
    m_notifyMessage = notifyMessage;
    m_startResult = 0;
    m_startEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_startEvent) {
        Log(SRC_LOC, LOG_ERROR, u"CreateEvent failed : %u", GetLastError());
        InrReleaseStart();
        return TJ_SYSTEM;
    }
    DWORD threadId = 0;
    m_thread = CreateThread(nullptr, 0, &CThreadWorker::InrThreadProc, this, 0, &threadId);
    if (!m_thread) {
        Log(SRC_LOC, LOG_ERROR, u"CreateThread failed : %u", GetLastError());
        InrReleaseStart();
        return TJ_NO_THREAD;
    }
    m_threadId = threadId;
    // Returns once OnThreadStart has run, so m_startResult is valid and the thread has a message
    // queue for later wake posts.
    if (WaitServingMsgBoxes(m_startEvent, INFINITE) != WAIT_OBJECT_0) {
        Log(SRC_LOC, LOG_ERROR, u"wait failed : %u", GetLastError());
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        WaitServingMsgBoxes(m_thread, INFINITE);
        InrReleaseStart();
        return TJ_SYSTEM;
    }
    if (m_startResult != 0) {
        Log(SRC_LOC, LOG_ERROR, u"thread start failed : %u", m_startResult);
        WaitServingMsgBoxes(m_thread, INFINITE);  // it ends by itself
        InrReleaseStart();
        return m_startResult;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_LOWEST);
    m_started = true;
    ListThreadForExit(this, [](void* worker) { static_cast<CThreadWorker*>(worker)->Stop(); });
    return TJ_OK;
}

DWORD CThreadWorker::InrThreadProc(void* parameter) {
    return static_cast<CThreadWorker*>(parameter)->InrThreadMain();
}

DWORD CThreadWorker::InrThreadMain() {
    const DWORD self = GetCurrentThreadId();
    // Stored here as well as in Start, because OnThreadStart may run before CreateThread's caller
    // gets to store it, and InrOnWorkerThread must already answer correctly.
    m_threadId.store(self);
    SetThreadDescription(GetCurrentThread(), u"job-worker");
    Log(SRC_LOC, LOG_REPORT, u"ワーカースレッドを開始します : ThreadID=0x%x", self);
    MSG msg;
    // Has to come before SetEvent: PostThreadMessageW fails for a thread without a queue, and the
    // owner may post as soon as Start returns.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // creates this thread's queue
    const DWORD startResult = OnThreadStart();
    m_startResult = startResult;
    SetEvent(m_startEvent);
    if (startResult != 0) {
        Log(SRC_LOC, LOG_ERROR, u"OnThreadStart failed : %u", startResult);
    } else {
        // Set when the queue holds only finished records, which stay until Query or Remove takes
        // them. It saves scanning them again on each message; only a wake message clears it, so
        // whoever adds work must post one.
        bool idle = false;
        for (;;) {
            // Messages are drained before a job is picked, so WM_QUIT takes effect between jobs
            // and never interrupts one.
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) break;
                if (msg.message == WM_THREADJOB_WAKE) idle = false;
                continue;
            }
            CThreadJobHandlerInterface* record = nullptr;
            {
                CInrLock lock(&m_lock);
                if (!m_queue.empty() && (m_flags & (FLAG_STOPPING | FLAG_PAUSED)) == 0 && !idle) {
                    for (CThreadJobHandlerInterface* queued : m_queue) {
                        if (queued->m_state != CThreadJobHandlerInterface::STATE_FINISHED) {
                            record = queued;
                            break;
                        }
                    }
                    if (record) {
                        // Set under the same lock as the pick. From here on Remove sees the record
                        // as running and waits for it instead of deleting it under the worker.
                        m_running = record;
                        record->m_worker = this;
                    } else {
                        idle = true;
                    }
                }
            }
            if (!record) {
                // Returns for messages that arrived after the last PeekMessageW, so a wake posted
                // since the queue was checked is not lost.
                WaitMessage();
                continue;
            }
            InrRunRecord(record);
        }
    }
    // Also runs after a failed OnThreadStart, so it must cope with a start that was not completed.
    OnThreadEnd();
    Log(SRC_LOC, LOG_REPORT, u"ワーカースレッドを終了します : ThreadID=0x%x", self);
    return 0;
}

// Runs one picked record on the worker thread. Describe and Run are called without the lock, so
// the owner can go on posting and polling; the state and the results change under it.
void CThreadWorker::InrRunRecord(CThreadJobHandlerInterface* record) {
    if (record->m_worker == nullptr) {
        Log(SRC_LOC, LOG_ERROR, u"no worker : id=0x%08x", record->m_id);
        return;
    }
    const DWORD start = timeGetTime();
    IThreadJob* job = nullptr;
    {
        CInrLock lock(&m_lock);
        job = record->m_job;
    }
    std::u16string className = u"unknown";
    WCHAR description[JOB_TEXT_MAX] = u"no data";
    if (job) {
        className = record->m_className;
        if (FAILED(job->Describe(description, static_cast<int>(JOB_TEXT_MAX)))) {
            Platform::FormatTo(description, JOB_TEXT_MAX, u"no data");
        }
    }

    record->m_lockCount = 0;
    bool run = false;
    {
        CInrLock lock(&m_lock);
        if (record->m_state == CThreadJobHandlerInterface::STATE_FINISHED || job == nullptr) {
            Log(SRC_LOC, LOG_WARNING, u"既にキャンセルされています。: id=0x%08x", record->m_id);
        } else {
            record->m_state = CThreadJobHandlerInterface::STATE_RUNNING;
            run = true;
        }
    }
    DWORD r1 = record->m_r1;
    if (run) {
        // A cancel does not delete the job of the running record, so the pointer stays good until
        // this function deletes it below.
        r1 = job->Run(record);
        if (record->m_lockCount != 0) {
            Log(SRC_LOC, LOG_WARNING, u"クリティカルセクションの参照カウントが残っていました。: count=%u",
                record->m_lockCount);
            // One leave is enough whatever the count, since only the first Lock level keeps the
            // section entered. Without it the owner would block for good.
            record->m_lockCount = 0;
            LeaveCriticalSection(&m_lock);
        }
    }

    CInrLock lock(&m_lock);
    record->m_r1 = r1;
    if (r1 != TJR_SUCCESS && r1 != TJR_CANCELLED) {
        Log(SRC_LOC, LOG_ERROR,
            u"job error. : id=0x%08x, r1=%u(%s), r2=0x%08x, time=%u, addr=0x%08x, type=%s, info={ %s }\n",
            record->m_id, r1, u"", record->m_r2, timeGetTime() - start,
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(job)), className, description);
    }
    // State, results, event and m_running change in one locked stretch. A waiter woken by the
    // event needs the lock before it can delete the record, and by then the worker no longer
    // touches it.
    record->m_state = CThreadJobHandlerInterface::STATE_FINISHED;
    InrCountFinish(record->m_id);
    delete record->m_job;
    record->m_job = nullptr;
    SetEvent(record->m_doneEvent);
    // Nobody acts on the notice (completion is found by polling); it goes to the owner's queue.
    if (m_notifyMessage != 0) {
        PostThreadMessageW(m_notifyThread, m_notifyMessage, 0, static_cast<LPARAM>(record->m_id));
    }
    m_running = nullptr;
}

// Gives the finish the next end number and keeps it in a ring of ENDED_KEPT entries; the caller
// holds the lock. In a full ring m_endedNext points at the oldest entry, whose number is saved in
// m_endedDropped before it is overwritten.
void CThreadWorker::InrCountFinish(DWORD id) {
    const DWORD end = m_ends.fetch_add(1, std::memory_order_release) + 1;
    SEnded& slot = m_ended[m_endedNext];
    if (m_endedCount == ENDED_KEPT) {
        m_endedDropped = slot.end;
        m_hasDropped = true;
    } else {
        ++m_endedCount;
    }
    slot = {end, id};
    m_endedNext = (m_endedNext + 1) % ENDED_KEPT;
}

// Takes an end number without recording an id. GetEndedSince then refuses any window that contains
// it, so the caller learns that its list would be incomplete.
void CThreadWorker::InrCountLoss() {
    m_lossEnd = m_ends.fetch_add(1, std::memory_order_release) + 1;
    m_hasLoss = true;
}

// Lists, oldest first, the ids finished after the count the caller last saw. On false the list is
// empty, but *ends is already the current count, so the caller can check its jobs another way and
// carry on from there.
bool CThreadWorker::GetEndedSince(DWORD since, std::vector<DWORD>* ids, DWORD* ends) {
    if (!ids || !ends) {
        Log(SRC_LOC, LOG_ERROR, u"no result pointer");
        return false;
    }
    ids->clear();
    CInrLock lock(&m_lock);
    const DWORD now = m_ends.load(std::memory_order_relaxed);
    *ends = now;
    // An end e lies in the window when since < e <= now, counted as the count wraps.
    const DWORD window = now - since;
    // With since 0xFFFFFFFE and now 1 the window is 3: ends 0xFFFFFFFF, 0 and 1 give 0, 1 and 2
    // and are inside, while 0xFFFFFFFE gives 0xFFFFFFFF and is outside.
    const auto inWindow = [&](DWORD end) { return end - since - 1 < window; };
    // Keeping just the latest loss and the latest dropped end is enough: if an earlier one lies in
    // the window, the latest does too.
    if ((m_hasLoss && inWindow(m_lossEnd)) || (m_hasDropped && inWindow(m_endedDropped))) return false;
    // The kept finishes are in end order, so those of the window are the newest ones.
    for (size_t back = 1; back <= m_endedCount; ++back) {
        // Steps back from the newest entry; adding ENDED_KEPT first keeps the unsigned index from
        // going below zero. With m_endedNext 0, back 1 gives the last slot.
        const SEnded& ended = m_ended[(m_endedNext + ENDED_KEPT - back) % ENDED_KEPT];
        if (!inWindow(ended.end)) break;
        ids->push_back(ended.id);
    }
    std::reverse(ids->begin(), ids->end());
    return true;
}

CThreadJobHandlerInterface* CThreadWorker::InrFind(DWORD id) {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

// Takes over the job in every case: a failure deletes it, so the caller must not touch it after
// the call. *id is written only on success.
DWORD CThreadWorker::Post(DWORD* id, IThreadJob* job, DWORD boostThreshold) {
    if (id == nullptr || job == nullptr) {
        Log(SRC_LOC, LOG_ERROR, u"bad argument");
        delete job;
        return TJ_BAD_ARG;
    }
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        delete job;
        return TJ_WORKER_THREAD;
    }
    if (!IsStarted()) {
        Log(SRC_LOC, LOG_ERROR, u"worker not started");
        delete job;
        return TJ_NOT_STARTED;
    }
    CInrLock lock(&m_lock);
    const DWORD newId = m_ids.Alloc(0);
    if (newId == INVALID_LIST_HANDLE) {
        Log(SRC_LOC, LOG_ERROR, u"no free job id");
        delete job;
        return TJ_NO_FREE_ID;
    }
    CThreadJobHandlerInterface* record = nullptr;
    try {
        record = new CThreadJobHandlerInterface(this, newId, job, boostThreshold);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"out of memory");
        delete job;
        m_ids.Free(newId);
        return TJ_SYSTEM;
    }
    record->m_className = InrClassName(job);
    record->m_doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!record->m_doneEvent) {
        Log(SRC_LOC, LOG_ERROR, u"CreateEvent failed : %u", GetLastError());
        // From here the record owns the job, so deleting the record deletes both.
        delete record;
        m_ids.Free(newId);
        return TJ_SYSTEM;
    }
    try {
        m_byId.emplace(newId, record);
        m_queue.push_back(record);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"out of memory");
        // Either insertion may have thrown; erasing an id that is not in the map does nothing.
        m_byId.erase(newId);
        delete record;
        m_ids.Free(newId);
        return TJ_SYSTEM;
    }
    PostThreadMessageW(m_threadId, WM_THREADJOB_WAKE, 0, 0);
    *id = newId;
    return TJ_OK;
}

// Fetches a result once. While the job is unfinished r1 is TJR_PENDING and r2 is left alone; a
// finished record is deleted and its id freed, so the id must not be used again.
DWORD CThreadWorker::Query(DWORD id, DWORD* r1, DWORD* r2) {
    if (r1 == nullptr) {
        Log(SRC_LOC, LOG_ERROR, u"no result pointer");
        return TJ_NO_RESULT;
    }
    if (DWORD e = InrCheckCaller()) return e;
    CInrLock lock(&m_lock);
    CThreadJobHandlerInterface* record = InrFind(id);
    if (!record) return TJ_UNKNOWN_ID;
    if (record->m_state != CThreadJobHandlerInterface::STATE_FINISHED) {
        *r1 = TJR_PENDING;
        return TJ_OK;
    }
    *r1 = record->m_r1;
    if (r2) *r2 = record->m_r2;
    InrDeleteRecord(record);
    return TJ_OK;
}

// The caller holds the lock, and the record must not be the running one. The id is freed only
// after it has left the map, so a new job cannot collide with the old entry.
void CThreadWorker::InrDeleteRecord(CThreadJobHandlerInterface* record) {
    const auto at = std::find(m_queue.begin(), m_queue.end(), record);
    if (at != m_queue.end()) m_queue.erase(at);
    m_byId.erase(record->m_id);
    m_ids.Free(record->m_id);
    delete record;
}

// Call without the lock, which the worker needs in order to finish the job. The event is
// manual-reset, so a finished record returns at once and can be waited for again.
DWORD CThreadWorker::InrWaitDone(CThreadJobHandlerInterface* record) {
    if (!record->m_doneEvent) {
        Log(SRC_LOC, LOG_ERROR, u"no done event : id=0x%08x", record->m_id);
        return TJ_NOT_STARTED;
    }
    const DWORD result = WaitServingMsgBoxes(record->m_doneEvent, INFINITE);
    if (result == WAIT_OBJECT_0) return TJ_OK;
    if (result == WAIT_TIMEOUT) return TJ_TIMEOUT;
    Log(SRC_LOC, LOG_ERROR, u"wait failed : %u", GetLastError());
    return TJ_SYSTEM;
}

// Null stands for whatever job is running now. A record not yet picked is finished on the spot as
// TJR_CANCELLED; the running one is asked to stop and waited for. The record itself stays, and the
// caller deletes it.
DWORD CThreadWorker::InrCancelAndWait(CThreadJobHandlerInterface* record) {
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        return TJ_WORKER_THREAD;
    }
    const bool forRunning = record == nullptr;
    {
        CInrLock lock(&m_lock);
        if (forRunning) record = m_running;
        if (!record || record->m_state == CThreadJobHandlerInterface::STATE_FINISHED) return TJ_OK;
        record->m_cancel |= 1;
        if (record == m_running) {
            // Called under the lock, so the worker cannot delete the job meanwhile. Cancel must
            // therefore return quickly and not wait for the worker.
            if (record->m_job) record->m_job->Cancel();
        } else {
            record->m_state = CThreadJobHandlerInterface::STATE_FINISHED;
            InrCountFinish(record->m_id);
            record->m_r1 = TJR_CANCELLED;
            delete record->m_job;
            record->m_job = nullptr;
            SetEvent(record->m_doneEvent);
            return TJ_OK;
        }
    }
    for (;;) {
        {
            // The event alone does not decide: the state is read again under the lock, which the
            // worker gives up only after it has finished with the record.
            CInrLock lock(&m_lock);
            if (record->m_state == CThreadJobHandlerInterface::STATE_FINISHED) return TJ_OK;
            if (forRunning && m_running != record) return TJ_OK;
        }
        PostThreadMessageW(m_threadId, WM_THREADJOB_WAKE, 0, 0);
        const DWORD result = InrWaitDone(record);
        if (result != TJ_OK) return result;
        Sleep(1);
    }
}

// Drops a job and its result in any state. The ids 0 and THREAD_JOB_ALL are accepted and do
// nothing; RemoveAll is the call that empties the queue.
DWORD CThreadWorker::Remove(DWORD id) {
    if (DWORD e = InrCheckCaller()) return e;
    if (id == 0 || id == THREAD_JOB_ALL) return TJ_OK;
    CThreadJobHandlerInterface* record = nullptr;
    bool running = false;
    {
        CInrLock lock(&m_lock);
        record = InrFind(id);
        if (!record) {
            Log(SRC_LOC, LOG_ERROR, u"unknown job id : 0x%08x", id);
            return TJ_UNKNOWN_ID;
        }
        running = record == m_running;
        if (!running) {
            // Out of the queue under the lock, so the worker can no longer pick it.
            InrDeleteRecord(record);
            InrCountEnd();
            return TJ_OK;
        }
    }
    // The lock is released for the wait, yet the record stays valid because the worker never
    // deletes records.
    const DWORD result = InrCancelAndWait(record);
    if (result != TJ_OK) return result;
    CInrLock lock(&m_lock);
    InrDeleteRecord(record);
    InrCountEnd();
    return TJ_OK;
}

// The caller holds the lock and no job may be running. One loss covers all records, and it is
// counted for an empty queue too. The ids are left to the caller to free.
void CThreadWorker::InrDeleteQueue() {
    for (CThreadJobHandlerInterface* record : m_queue)
        delete record;
    m_queue.clear();
    m_byId.clear();
    InrCountLoss();
}

void CThreadWorker::RemoveAll() {
    if (InrOnWorkerThread() || !IsStarted()) {
        Log(SRC_LOC, LOG_ERROR, u"RemoveAll refused");
        return;
    }
    {
        CInrLock lock(&m_lock);
        // Keeps the worker from starting the next job once the running one ends; that job's record
        // would be deleted under it below.
        m_flags |= FLAG_STOPPING;
    }
    InrCancelAndWait(nullptr);
    {
        CInrLock lock(&m_lock);
        InrDeleteQueue();
        m_ids.FreeAll();
        m_flags &= ~FLAG_STOPPING;
    }
    PostThreadMessageW(m_threadId, WM_THREADJOB_WAKE, 0, 0);
}

// Blocks until the job, or each job queued at the time of the call, has finished. Results are not
// consumed, so Query is still needed afterwards.
DWORD CThreadWorker::Wait(DWORD id) {
    if (DWORD e = InrCheckCaller()) return e;
    // Only this thread changes the queue's shape, so the records found stay valid.
    std::deque<CThreadJobHandlerInterface*> targets;
    int previous = THREAD_PRIORITY_ERROR_RETURN;
    {
        CInrLock lock(&m_lock);
        if (id == THREAD_JOB_ALL) {
            targets = m_queue;
        } else {
            CThreadJobHandlerInterface* record = InrFind(id);
            if (!record) {
                Log(SRC_LOC, LOG_ERROR, u"job not queued : 0x%08x", id);
                return TJ_UNKNOWN_ID;
            }
            targets.push_back(record);
        }
        // A paused worker starts nothing, so waiting for a job it has not started would hang.
        if (m_flags & FLAG_PAUSED) {
            for (CThreadJobHandlerInterface* record : targets) {
                if (record->m_state == CThreadJobHandlerInterface::STATE_QUEUED && record != m_running) {
                    Log(SRC_LOC, LOG_ERROR, u"worker paused : id=0x%08x", record->m_id);
                    return TJ_NOT_STARTED;
                }
            }
        }
        // The worker normally runs at the lowest priority and could be starved while the owner
        // waits for it. It is raised for the wait and then set back to the value read here, which
        // may be a boosted one.
        previous = GetThreadPriority(m_thread);
        if (previous == THREAD_PRIORITY_ERROR_RETURN) {
            Log(SRC_LOC, LOG_ERROR, u"GetThreadPriority failed : %u", GetLastError());
            return TJ_SYSTEM;
        }
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
    DWORD result = TJ_OK;
    for (CThreadJobHandlerInterface* record : targets) {
        result = InrWaitDone(record);
        if (result != TJ_OK) break;
    }
    SetThreadPriority(m_thread, previous);
    return result;
}

// Stops only the picking of new jobs; a running job goes on to its end.
DWORD CThreadWorker::Pause() {
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        return TJ_WORKER_THREAD;
    }
    if (!IsStarted()) return TJ_NOT_STARTED;
    CInrLock lock(&m_lock);
    m_flags |= FLAG_PAUSED;
    return TJ_OK;
}

DWORD CThreadWorker::Resume() {
    if (DWORD e = InrCheckCaller()) return e;
    {
        CInrLock lock(&m_lock);
        m_flags &= ~FLAG_PAUSED;
    }
    // The paused worker sleeps in WaitMessage and does not notice the cleared flag without a
    // message.
    PostThreadMessageW(m_threadId, WM_THREADJOB_WAKE, 0, 0);
    return TJ_OK;
}

bool CThreadWorker::IsPaused() {
    if (!IsStarted()) return false;
    CInrLock lock(&m_lock);
    return (m_flags & FLAG_PAUSED) != 0;
}

bool CThreadWorker::IsBusy() {
    if (!IsStarted()) return false;
    CInrLock lock(&m_lock);
    return m_running != nullptr;
}

bool CThreadWorker::IsQueued(DWORD id) {
    if (!IsStarted()) return false;
    CInrLock lock(&m_lock);
    return InrFind(id) != nullptr;
}

// Adds the time spent waiting to the running job and raises the worker to normal priority once the
// job's threshold is reached. The boost ends at the first call that finds no job running, so it
// can carry over to a job that follows directly.
DWORD CThreadWorker::AddFrameWait(DWORD elapsed) {
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        return TJ_WORKER_THREAD;
    }
    if (!IsStarted()) return TJ_NOT_STARTED;
    CInrLock lock(&m_lock);
    if (m_running) {
        const DWORD waited = m_running->m_waited;
        // Saturates instead of wrapping: with 0xFFFFFFF0 waited and 0x20 elapsed, 0x20 exceeds the
        // 0x0F left, so the sum stays at 0xFFFFFFFF and does not fall below the threshold.
        m_running->m_waited = elapsed > 0xFFFFFFFFu - waited ? 0xFFFFFFFFu : waited + elapsed;
        if (m_running->m_waited >= m_running->m_boostThreshold && !(m_flags & FLAG_BOOSTED)) {
            m_flags |= FLAG_BOOSTED;
            SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
        }
    } else if (m_flags & FLAG_BOOSTED) {
        m_flags &= ~FLAG_BOOSTED;
        SetThreadPriority(m_thread, THREAD_PRIORITY_LOWEST);
    }
    return TJ_OK;
}

// Ends the thread and discards all jobs and results. Also runs from the destructor and the exit
// list, and clears the queue and ids even if the worker was never started.
void CThreadWorker::Stop() {
    if (InrOnWorkerThread()) {
        Log(SRC_LOC, LOG_ERROR, u"called on the worker thread");
        return;
    }
    if (IsStarted()) {
        SetThreadPriority(m_thread, THREAD_PRIORITY_NORMAL);
        // Posted before RemoveAll so that the worker finds it as soon as the cancelled job
        // returns. m_started is cleared only later, because RemoveAll refuses a worker that is not
        // started.
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        RemoveAll();
        if (WaitServingMsgBoxes(m_thread, INFINITE) != WAIT_OBJECT_0) {
            Log(SRC_LOC, LOG_ERROR, u"wait failed : %u", GetLastError());
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_threadId = 0xFFFFFFFFu;
        m_started = false;
        UnlistThreadForExit(this);
        CInrLock lock(&m_lock);
        m_flags = 0;
    }
    CInrLock lock(&m_lock);
    InrDeleteQueue();  // counts the loss of every job
    m_ids.Release();
    if (m_startEvent) {
        CloseHandle(m_startEvent);
        m_startEvent = nullptr;
    }
}
