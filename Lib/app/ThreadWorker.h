// The background job worker: one thread that runs posted jobs one at a time, in posting order.
// The owner (the main thread) posts a job and gets an id, polls it with Query, and collects the
// job's two results exactly once. Every operation but the thread's own refuses to run on the
// worker thread (14), since it could wait for itself. Waits of the owner serve cross-thread
// message-box requests (Lib/app/ErrorMsgBox.h) while they block, so a job may ask for a box.
// The destructor stops the worker; a class that overrides the thread hooks stops it in its own
// destructor, while the hooks are still its own.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Lib/app/HandleList.h"
#include "Platform/win/WinSync.h"

// Worker result numbers.
constexpr DWORD TJ_OK = 0;
constexpr DWORD TJ_TIMEOUT = 1;
constexpr DWORD TJ_SYSTEM = 3;
constexpr DWORD TJ_BAD_ARG = 5;
constexpr DWORD TJ_NO_RESULT = 6;
constexpr DWORD TJ_UNKNOWN_ID = 7;
constexpr DWORD TJ_NO_THREAD = 8;
constexpr DWORD TJ_NOT_STARTED = 11;
constexpr DWORD TJ_NO_FREE_ID = 12;
constexpr DWORD TJ_WORKER_THREAD = 14;

// Job results (r1) by convention; other values are a job's own error numbers.
constexpr DWORD TJR_SUCCESS = 0;
constexpr DWORD TJR_PENDING = 1;  // what Query reports while the job is queued or running
constexpr DWORD TJR_CANCELLED = 2;
constexpr DWORD TJR_FAILED = 13;  // r2 holds the failing HRESULT

constexpr UINT WM_THREADJOB_WAKE = 0x8001;
constexpr DWORD THREAD_JOB_ALL = 0xFFFFFFFFu;

// What a running job talks back through.
class IThreadJobHandlerInterface {
public:
    virtual ~IThreadJobHandlerInterface() = default;
    virtual bool IsCancelRequested() = 0;
    // The worker's lock, nestable; take it around data the main thread reads, briefly.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void SetValue(DWORD r2) = 0;
};

class IThreadJob {
public:
    virtual ~IThreadJob() = default;
    // Runs on the worker thread; answers r1.
    virtual DWORD Run(IThreadJobHandlerInterface* handler) = 0;
    // Asks a running job to stop soon; jobs may poll IsCancelRequested instead.
    virtual void Cancel() {}
    // A short text for the "job error." log line.
    virtual HRESULT Describe(WCHAR* buffer, int count);
};

class CThreadWorker;

// One record per posted job; lives from Post until collected or removed.
class CThreadJobHandlerInterface : public IThreadJobHandlerInterface {
public:
    enum : DWORD { STATE_QUEUED = 0, STATE_RUNNING = 1, STATE_FINISHED = 2 };

    CThreadJobHandlerInterface(CThreadWorker* owner, DWORD id, IThreadJob* job, DWORD boostThreshold);
    ~CThreadJobHandlerInterface() override;

    bool IsCancelRequested() override;
    void Lock() override;
    void Unlock() override;
    void SetValue(DWORD r2) override;

private:
    friend class CThreadWorker;

    CThreadWorker* m_owner;  // whose lock the record shares
    DWORD m_lockCount = 0;
    DWORD m_waited = 0;
    DWORD m_boostThreshold;
    CThreadWorker* m_worker = nullptr;  // set when the job starts
    DWORD m_id;
    IThreadJob* m_job;
    DWORD m_state = STATE_QUEUED;
    DWORD m_cancel = 0;
    DWORD m_r1 = 0;
    DWORD m_r2 = 0;
    HANDLE m_doneEvent = nullptr;
    std::u16string m_className;
};

class CThreadWorker {
public:
    CThreadWorker();
    virtual ~CThreadWorker();
    CThreadWorker(const CThreadWorker&) = delete;
    CThreadWorker& operator=(const CThreadWorker&) = delete;

    // Starts the thread at the lowest priority; 0 when already started. Completion notices
    // (message, wParam 0, lParam the id) go to the calling thread when a message is given.
    DWORD Start(HWND notifyWindow, UINT notifyMessage);
    // Takes ownership of the job in every case.
    DWORD Post(DWORD* id, IThreadJob* job, DWORD boostThreshold);
    // r1 = 1 while queued or running; a finished job's results are collected once, after which
    // its id is unknown (7).
    DWORD Query(DWORD id, DWORD* r1, DWORD* r2);
    // A queued job is dropped unrun; the running job is cancelled and waited for first. Id 0 or
    // -1 does nothing.
    DWORD Remove(DWORD id);
    // Waits for one job, or with -1 every queued job, to finish; the records stay for Query.
    // While paused, a job that has not started answers 11 at once, since it never would.
    DWORD Wait(DWORD id);
    DWORD Pause();
    DWORD Resume();
    bool IsPaused();
    bool IsBusy();
    bool IsQueued(DWORD id);
    // The main loop's frame time; raises the thread once the running job has run its boost
    // threshold, lowers it at the first frame that finds the worker idle.
    DWORD AddFrameWait(DWORD elapsed);
    void RemoveAll();
    void Stop();

    // Moves on whenever a Query could answer differently without that Query itself: a job finished,
    // was removed or dropped, or the worker stopped. An owner that polls its jobs every frame may
    // skip a poll while the count is the one it read before its last poll. Any thread.
    DWORD GetEndCount() const { return m_ends.load(std::memory_order_acquire); }
    // The ids of the jobs that finished (ran, or were cancelled before they ran) while the end
    // count went on from since, oldest first, and the count they reach: an owner then queries only
    // those of its jobs. An id is a hint, Query still answers: it may since have been collected,
    // removed or given to a new job. False when not every such end is kept (too many since, or
    // every job dropped at once): the owner queries all its jobs. Any thread.
    bool GetEndedSince(DWORD since, std::vector<DWORD>* ids, DWORD* ends);

    bool IsStarted() const { return m_started.load(); }
    HANDLE GetThreadHandle() const { return m_thread; }
    DWORD GetThreadId() const { return m_threadId.load(); }

protected:
    virtual DWORD OnThreadStart() { return 0; }
    virtual void OnThreadEnd() {}

private:
    friend class CThreadJobHandlerInterface;

    enum : DWORD { FLAG_STOPPING = 0x2, FLAG_PAUSED = 0x4, FLAG_BOOSTED = 0x8 };

    static DWORD InrThreadProc(void* parameter);
    DWORD InrThreadMain();
    void InrRunRecord(CThreadJobHandlerInterface* record);
    bool InrOnWorkerThread() const;
    CThreadJobHandlerInterface* InrFind(DWORD id);
    // Cancels the record (null: the running one) and waits until it has finished.
    // TJ_NOT_STARTED or TJ_WORKER_THREAD (logged) unless the owner may call now.
    DWORD InrCheckCaller() const;
    DWORD InrCancelAndWait(CThreadJobHandlerInterface* record);
    DWORD InrWaitDone(CThreadJobHandlerInterface* record);
    // Takes the record out of the queue and the index, and deletes it.
    void InrDeleteRecord(CThreadJobHandlerInterface* record);
    void InrDeleteQueue();
    void InrReleaseStart();
    // Under the lock. A removal of one job (its owner knows), a job's finish (listed for
    // GetEndedSince), or every job dropped at once (the list no longer tells them all).
    void InrCountEnd() { m_ends.fetch_add(1, std::memory_order_release); }
    void InrCountFinish(DWORD id);
    void InrCountLoss();

    HANDLE m_thread = nullptr;
    std::atomic<DWORD> m_threadId{0xFFFFFFFFu};  // also read by jobs on the worker thread
    CHandleList m_ids;
    std::deque<CThreadJobHandlerInterface*> m_queue;
    // The same records by id: the owner polls every pending job each frame, so a lookup must not
    // walk the queue. Changed with the queue, under the lock.
    std::unordered_map<DWORD, CThreadJobHandlerInterface*> m_byId;
    CRITICAL_SECTION m_lock;
    HANDLE m_startEvent = nullptr;
    DWORD m_flags = 0;  // under the lock
    // Apart from the flags: jobs ask for it without the lock, while the owner changes the flags.
    std::atomic<bool> m_started{false};
    CThreadJobHandlerInterface* m_running = nullptr;
    DWORD m_notifyThread = 0;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    DWORD m_startResult = 0;
    std::atomic<DWORD> m_ends{0};
    // The latest finishes as (end count, id), a ring; under the lock. An end count of a finish that
    // fell out of it, and of the latest loss, tell GetEndedSince which windows it cannot answer.
    struct SEnded {
        DWORD end;
        DWORD id;
    };
    static constexpr size_t ENDED_KEPT = 256;
    SEnded m_ended[ENDED_KEPT] = {};
    size_t m_endedNext = 0;
    size_t m_endedCount = 0;
    DWORD m_endedDropped = 0;
    bool m_hasDropped = false;
    DWORD m_lossEnd = 0;
    bool m_hasLoss = false;
};
