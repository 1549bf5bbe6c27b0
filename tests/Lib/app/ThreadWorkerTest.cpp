#include "Lib/app/ThreadWorker.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "Lib/app/ErrorMsgBox.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinTime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/lib/LogReader.h"

namespace {

// What a test job did, kept outside the job since the worker deletes it.
struct SJobTrace {
    std::atomic<bool> ran{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> deleted{false};
};

class CTestJob : public IThreadJob {
public:
    using Body = std::function<DWORD(IThreadJobHandlerInterface*)>;
    CTestJob(SJobTrace* trace, Body body) : m_trace(trace), m_body(std::move(body)) {}
    ~CTestJob() override {
        if (m_trace) m_trace->deleted = true;
    }
    DWORD Run(IThreadJobHandlerInterface* handler) override {
        if (m_trace) m_trace->ran = true;
        return m_body ? m_body(handler) : 0;
    }
    void Cancel() override {
        if (m_trace) m_trace->cancelled = true;
    }

private:
    SJobTrace* m_trace;
    Body m_body;
};

// A gate a job blocks on until the test opens it.
class CGate {
public:
    CGate() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~CGate() { CloseHandle(m_event); }
    void Open() { SetEvent(m_event); }
    bool Pass() { return WaitForSingleObject(m_event, 10000) == WAIT_OBJECT_0; }

private:
    HANDLE m_event;
};

// Polls until the condition holds or five seconds pass.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return condition();
}

class ThreadWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_worker.Start(nullptr, 0), TJ_OK); }
    void TearDown() override {
        m_worker.Stop();
        SetMsgBoxThread(0);
        Platform::SetMessageBoxHook(nullptr);
    }

    DWORD PostJob(SJobTrace* trace, CTestJob::Body body = {}, DWORD threshold = 1000) {
        DWORD id = INVALID_LIST_HANDLE;
        EXPECT_EQ(m_worker.Post(&id, new CTestJob(trace, std::move(body)), threshold), TJ_OK);
        return id;
    }

    TestSupport::LogCapture m_log;
    CThreadWorker m_worker;
};

TEST_F(ThreadWorkerTest, QueryCollectsResultsOnceThenAnswersUnknownId) {
    SJobTrace trace;
    const DWORD id = PostJob(&trace, [](IThreadJobHandlerInterface* handler) {
        handler->SetValue(0x80004005u);
        return TJR_FAILED;
    });
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    EXPECT_TRUE(trace.deleted);
    DWORD r1 = 0, r2 = 0;
    ASSERT_EQ(m_worker.Query(id, &r1, &r2), TJ_OK);
    EXPECT_EQ(r1, TJR_FAILED);
    EXPECT_EQ(r2, 0x80004005u);
    EXPECT_EQ(m_worker.Query(id, &r1, &r2), TJ_UNKNOWN_ID);
    EXPECT_EQ(m_worker.Query(id, nullptr, nullptr), TJ_NO_RESULT);
    EXPECT_TRUE(m_log.HasRecord("job error. : id="));
    EXPECT_TRUE(m_log.HasRecord("CTestJob"));
}

TEST_F(ThreadWorkerTest, QueryReportsPendingWhileTheJobRuns) {
    CGate gate;
    SJobTrace trace;
    const DWORD id = PostJob(&trace, [&](IThreadJobHandlerInterface*) { return gate.Pass() ? 0u : 99u; });
    ASSERT_TRUE(Eventually([&] { return m_worker.IsBusy(); }));
    DWORD r1 = 0;
    EXPECT_EQ(m_worker.Query(id, &r1, nullptr), TJ_OK);
    EXPECT_EQ(r1, TJR_PENDING);
    EXPECT_TRUE(m_worker.IsQueued(id));
    gate.Open();
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    EXPECT_EQ(m_worker.Query(id, &r1, nullptr), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS);
    EXPECT_FALSE(m_worker.IsQueued(id));
}

TEST_F(ThreadWorkerTest, RemovedQueuedJobNeverRuns) {
    CGate gate;
    SJobTrace first, second, third;
    const DWORD blocker =
        PostJob(&first, [&](IThreadJobHandlerInterface*) { return gate.Pass() ? 0u : 99u; });
    const DWORD removed = PostJob(&second);
    ASSERT_TRUE(Eventually([&] { return first.ran.load(); }));
    EXPECT_EQ(m_worker.Remove(removed), TJ_OK);
    EXPECT_TRUE(second.deleted);
    const DWORD last = PostJob(&third);
    gate.Open();
    ASSERT_EQ(m_worker.Wait(last), TJ_OK);
    EXPECT_FALSE(second.ran);
    EXPECT_TRUE(third.ran);
    EXPECT_FALSE(m_worker.IsQueued(removed));
    EXPECT_EQ(m_worker.Remove(removed), TJ_UNKNOWN_ID);
    EXPECT_EQ(m_worker.Remove(0), TJ_OK);
    EXPECT_TRUE(m_worker.IsQueued(blocker));
}

// The end count stays while every job is pending and moves when one finishes or leaves unrun, so
// an owner that skips its polls while it stays misses no answer; collecting changes nothing.
TEST_F(ThreadWorkerTest, TheEndCountMovesOnlyWhenAQueryCouldAnswerDifferently) {
    CGate gate;
    SJobTrace first, second, third;
    const DWORD running = PostJob(&first, [&](IThreadJobHandlerInterface*) { return gate.Pass() ? 0u : 99u; });
    const DWORD queued = PostJob(&second);
    const DWORD removed = PostJob(&third);
    ASSERT_TRUE(Eventually([&] { return first.ran.load(); }));
    DWORD ends = m_worker.GetEndCount(), r1 = 0;
    ASSERT_EQ(m_worker.Query(running, &r1, nullptr), TJ_OK);
    EXPECT_EQ(r1, TJR_PENDING);
    EXPECT_EQ(m_worker.GetEndCount(), ends);
    ASSERT_EQ(m_worker.Remove(removed), TJ_OK);
    EXPECT_NE(m_worker.GetEndCount(), ends);
    ends = m_worker.GetEndCount();
    gate.Open();
    ASSERT_EQ(m_worker.Wait(queued), TJ_OK);
    EXPECT_NE(m_worker.GetEndCount(), ends);
    ends = m_worker.GetEndCount();
    for (const DWORD id : {running, queued}) {
        ASSERT_EQ(m_worker.Query(id, &r1, nullptr), TJ_OK);
        EXPECT_EQ(r1, TJR_SUCCESS);
    }
    EXPECT_EQ(m_worker.GetEndCount(), ends);
    m_worker.Stop();
    EXPECT_NE(m_worker.GetEndCount(), ends);
}

// The ids handed back are those of the jobs that finished while the count went on from the one
// given, in the order they finished; a removed job is not among them. A window holding a drop of
// every job, or more finishes than are kept, is not told, and the owner then asks every job.
TEST_F(ThreadWorkerTest, EndedIdsAreTheJobsThatFinishedSinceACount) {
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    const DWORD start = m_worker.GetEndCount();
    const DWORD first = PostJob(nullptr), removed = PostJob(nullptr), second = PostJob(nullptr);
    ASSERT_EQ(m_worker.Remove(removed), TJ_OK);
    ASSERT_EQ(m_worker.Resume(), TJ_OK);
    ASSERT_EQ(m_worker.Wait(THREAD_JOB_ALL), TJ_OK);
    std::vector<DWORD> ids{99};
    DWORD ends = 0;
    ASSERT_TRUE(m_worker.GetEndedSince(start, &ids, &ends));
    EXPECT_EQ(ends, m_worker.GetEndCount());
    EXPECT_EQ(ids, (std::vector<DWORD>{first, second}));
    ASSERT_TRUE(m_worker.GetEndedSince(ends - 1, &ids, &ends));
    EXPECT_EQ(ids, std::vector<DWORD>{second});
    ASSERT_TRUE(m_worker.GetEndedSince(ends, &ids, &ends));
    EXPECT_TRUE(ids.empty());
    // Collecting a listed job changes nothing listed: the id is a hint, Query still answers.
    DWORD r1 = 0;
    ASSERT_EQ(m_worker.Query(first, &r1, nullptr), TJ_OK);
    ASSERT_TRUE(m_worker.GetEndedSince(start, &ids, &ends));
    EXPECT_EQ(ids, (std::vector<DWORD>{first, second}));

    const DWORD beforeDrop = ends;
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    PostJob(nullptr);
    m_worker.RemoveAll();
    EXPECT_FALSE(m_worker.GetEndedSince(beforeDrop, &ids, &ends));
    ASSERT_EQ(m_worker.Resume(), TJ_OK);

    const DWORD afterDrop = m_worker.GetEndCount();
    std::vector<DWORD> posted;
    for (int n = 0; n < 300; ++n)
        posted.push_back(PostJob(nullptr));
    ASSERT_EQ(m_worker.Wait(THREAD_JOB_ALL), TJ_OK);
    EXPECT_FALSE(m_worker.GetEndedSince(afterDrop, &ids, &ends));
    ASSERT_TRUE(m_worker.GetEndedSince(ends - 256, &ids, &ends));
    EXPECT_EQ(ids, std::vector<DWORD>(posted.end() - 256, posted.end()));
    EXPECT_FALSE(m_worker.GetEndedSince(0, nullptr, &ends));
}

// Each id finds its own job's results, in any order, after neighbours were removed or
// collected; ids of removed, collected and cleared jobs stay unknown.
TEST_F(ThreadWorkerTest, EveryIdFindsItsOwnJobAfterOthersLeave) {
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    std::vector<DWORD> ids;
    for (DWORD n = 0; n < 40; ++n) {
        ids.push_back(PostJob(nullptr, [n](IThreadJobHandlerInterface* handler) {
            handler->SetValue(0x100 + n);
            return TJR_SUCCESS;
        }));
    }
    for (DWORD n = 0; n < ids.size(); n += 3)
        ASSERT_EQ(m_worker.Remove(ids[n]), TJ_OK);
    ASSERT_EQ(m_worker.Resume(), TJ_OK);
    ASSERT_EQ(m_worker.Wait(THREAD_JOB_ALL), TJ_OK);
    for (DWORD n = static_cast<DWORD>(ids.size()); n-- > 0;) {
        DWORD r1 = 99, r2 = 0;
        if (n % 3 == 0) {
            EXPECT_EQ(m_worker.Query(ids[n], &r1, &r2), TJ_UNKNOWN_ID) << n;
            continue;
        }
        ASSERT_EQ(m_worker.Query(ids[n], &r1, &r2), TJ_OK) << n;
        EXPECT_EQ(r1, TJR_SUCCESS) << n;
        EXPECT_EQ(r2, 0x100 + n) << n;
        EXPECT_EQ(m_worker.Query(ids[n], &r1, &r2), TJ_UNKNOWN_ID) << n;
    }
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    const DWORD cleared = PostJob(nullptr);
    m_worker.RemoveAll();
    DWORD r1 = 0;
    EXPECT_FALSE(m_worker.IsQueued(cleared));
    EXPECT_EQ(m_worker.Query(cleared, &r1, nullptr), TJ_UNKNOWN_ID);
}

TEST_F(ThreadWorkerTest, RemovingTheRunningJobCancelsAndWaitsForIt) {
    SJobTrace trace;
    std::atomic<bool> finished{false};
    const DWORD id = PostJob(&trace, [&](IThreadJobHandlerInterface* handler) {
        while (!handler->IsCancelRequested())
            Sleep(1);
        Sleep(20);  // a slow wind-down that Remove must wait for
        finished = true;
        return TJR_CANCELLED;
    });
    ASSERT_TRUE(Eventually([&] { return trace.ran.load(); }));
    EXPECT_EQ(m_worker.Remove(id), TJ_OK);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(trace.cancelled);
    EXPECT_TRUE(trace.deleted);
    EXPECT_FALSE(m_worker.IsQueued(id));
    EXPECT_FALSE(m_worker.IsBusy());
}

TEST_F(ThreadWorkerTest, PauseLetsTheRunningJobFinishAndStartsNothingUntilResume) {
    CGate gate;
    SJobTrace first, second;
    const DWORD running =
        PostJob(&first, [&](IThreadJobHandlerInterface*) { return gate.Pass() ? 0u : 99u; });
    const DWORD queued = PostJob(&second);
    ASSERT_TRUE(Eventually([&] { return first.ran.load(); }));
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    EXPECT_TRUE(m_worker.IsPaused());
    gate.Open();
    ASSERT_EQ(m_worker.Wait(running), TJ_OK);
    DWORD r1 = 99;
    EXPECT_EQ(m_worker.Query(running, &r1, nullptr), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS);
    Sleep(50);
    EXPECT_FALSE(second.ran);
    // Waiting for a job a paused worker will not start answers at once.
    EXPECT_EQ(m_worker.Wait(queued), TJ_NOT_STARTED);
    EXPECT_EQ(m_worker.Wait(THREAD_JOB_ALL), TJ_NOT_STARTED);
    ASSERT_EQ(m_worker.Resume(), TJ_OK);
    EXPECT_EQ(m_worker.Wait(queued), TJ_OK);
    EXPECT_TRUE(second.ran);
}

TEST_F(ThreadWorkerTest, WaitForAllReturnsAfterEveryQueuedJob) {
    SJobTrace traces[3];
    std::vector<DWORD> ids;
    for (SJobTrace& trace : traces)
        ids.push_back(PostJob(&trace, [](IThreadJobHandlerInterface*) {
            Sleep(10);
            return 0u;
        }));
    ASSERT_EQ(m_worker.Wait(THREAD_JOB_ALL), TJ_OK);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(traces[i].deleted) << i;
        EXPECT_TRUE(m_worker.IsQueued(ids[i])) << i;  // collected only by Query
    }
    EXPECT_EQ(m_worker.Wait(0x12345), TJ_UNKNOWN_ID);
}

TEST_F(ThreadWorkerTest, CallsFromInsideAJobAnswer14) {
    std::vector<DWORD> answers;
    const DWORD id = PostJob(nullptr, [&](IThreadJobHandlerInterface*) {
        DWORD newId = 0, r1 = 0;
        answers.push_back(m_worker.Post(&newId, new CTestJob(nullptr, {}), 1000));
        answers.push_back(m_worker.Query(1, &r1, nullptr));
        answers.push_back(m_worker.Remove(1));
        answers.push_back(m_worker.Wait(THREAD_JOB_ALL));
        answers.push_back(m_worker.Pause());
        answers.push_back(m_worker.Resume());
        answers.push_back(m_worker.AddFrameWait(16));
        m_worker.RemoveAll();
        m_worker.Stop();
        return 0u;
    });
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    EXPECT_EQ(answers, std::vector<DWORD>(7, TJ_WORKER_THREAD));
    EXPECT_TRUE(m_worker.IsStarted());
}

// A job asks about the worker (and is refused its calls) while the owner pauses, resumes and
// counts frame time.
TEST_F(ThreadWorkerTest, AJobAsksAboutTheWorkerWhileTheOwnerChangesIt) {
    std::atomic<bool> done{false};
    std::atomic<int> busy{0}, refused{0};
    const DWORD id = PostJob(nullptr, [&](IThreadJobHandlerInterface*) {
        for (int i = 0; i < 200; ++i) {
            if (m_worker.IsBusy() && !m_worker.IsQueued(0x12345)) ++busy;
            m_worker.IsPaused();
            DWORD r1 = 0;
            if (m_worker.Query(1, &r1, nullptr) == TJ_WORKER_THREAD) ++refused;
            Sleep(0);
        }
        done = true;
        return 0u;
    });
    // Only a running job is beyond the pause; paused in a tight loop before it starts, the
    // worker may not get to pick it up at all on a loaded machine.
    ASSERT_TRUE(Eventually([&] { return m_worker.IsBusy() || done; }));
    while (!done) {
        EXPECT_EQ(m_worker.Pause(), TJ_OK);
        EXPECT_EQ(m_worker.AddFrameWait(1), TJ_OK);
        EXPECT_EQ(m_worker.Resume(), TJ_OK);
    }
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    EXPECT_EQ(busy, 200);
    EXPECT_EQ(refused, 200);
    EXPECT_FALSE(m_worker.IsPaused());
}

TEST_F(ThreadWorkerTest, PostWithEveryIdInUseAnswers12AndDeletesTheJob) {
    ASSERT_EQ(m_worker.Pause(), TJ_OK);
    for (DWORD i = 0; i < HANDLE_LIST_MAX; ++i) {
        DWORD id = 0;
        ASSERT_EQ(m_worker.Post(&id, new CTestJob(nullptr, {}), 1000), TJ_OK) << i;
    }
    SJobTrace trace;
    DWORD id = 0;
    EXPECT_EQ(m_worker.Post(&id, new CTestJob(&trace, {}), 1000), TJ_NO_FREE_ID);
    EXPECT_TRUE(trace.deleted);
    m_worker.RemoveAll();
    EXPECT_EQ(m_worker.Post(&id, new CTestJob(nullptr, {}), 1000), TJ_OK);
}

TEST_F(ThreadWorkerTest, PriorityRisesAfterTheThresholdAndFallsAtTheFirstIdleFrame) {
    const HANDLE thread = m_worker.GetThreadHandle();
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    CGate gate;
    SJobTrace trace;
    const DWORD id = PostJob(
        &trace, [&](IThreadJobHandlerInterface*) { return gate.Pass() ? 0u : 99u; }, 1000);
    ASSERT_TRUE(Eventually([&] { return m_worker.IsBusy(); }));
    ASSERT_EQ(m_worker.AddFrameWait(999), TJ_OK);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    ASSERT_EQ(m_worker.AddFrameWait(1), TJ_OK);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return !m_worker.IsBusy(); }));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    ASSERT_EQ(m_worker.AddFrameWait(16), TJ_OK);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    DWORD r1 = 0;
    EXPECT_EQ(m_worker.Query(id, &r1, nullptr), TJ_OK);
}

TEST_F(ThreadWorkerTest, WaitRaisesThePriorityOnlyWhileItWaits) {
    std::atomic<int> seen{THREAD_PRIORITY_ERROR_RETURN};
    const HANDLE thread = m_worker.GetThreadHandle();
    const DWORD id = PostJob(nullptr, [&](IThreadJobHandlerInterface*) {
        Sleep(20);
        seen = GetThreadPriority(thread);
        return 0u;
    });
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    EXPECT_EQ(seen.load(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
}

TEST_F(ThreadWorkerTest, JobAskingForABoxWhileTheMainThreadWaitsDoesNotDeadlock) {
    SetMsgBoxThread(GetCurrentThreadId());
    DWORD boxThread = 0;
    Platform::SetMessageBoxHook([&](HWND, std::u16string_view, std::u16string_view, UINT) {
        boxThread = GetCurrentThreadId();
        return IDRETRY;
    });
    const auto askBox = [](IThreadJobHandlerInterface* handler) {
        handler->SetValue(static_cast<DWORD>(SendErrorMsgBox(SRC_LOC, nullptr, MB_RETRYCANCEL | MB_ICONERROR,
                                                             nullptr, u"読み込みに失敗しました。 %d", 3)));
        while (!handler->IsCancelRequested())
            Sleep(1);
        return TJR_CANCELLED;
    };
    const DWORD waited = PostJob(nullptr, askBox);
    // Wait serves the box; the job then waits for a cancel that the removal below gives.
    ASSERT_TRUE(Eventually([&] { return boxThread != 0 || m_worker.IsBusy(); }));
    EXPECT_EQ(m_worker.Remove(waited), TJ_OK);
    EXPECT_EQ(boxThread, GetCurrentThreadId());
    EXPECT_TRUE(m_log.HasRecord("読み込みに失敗しました。 3"));

    boxThread = 0;
    const DWORD second = PostJob(nullptr, [](IThreadJobHandlerInterface* handler) {
        handler->SetValue(static_cast<DWORD>(SendErrorMsgBox(SRC_LOC, nullptr, MB_OK, nullptr, u"box")));
        return 0u;
    });
    ASSERT_EQ(m_worker.Wait(second), TJ_OK);
    DWORD r1 = 9, r2 = 0;
    ASSERT_EQ(m_worker.Query(second, &r1, &r2), TJ_OK);
    EXPECT_EQ(r2, static_cast<DWORD>(IDRETRY));
    EXPECT_EQ(boxThread, GetCurrentThreadId());
}

TEST_F(ThreadWorkerTest, LockIsNestableAndALeftoverLockIsRepaired) {
    const DWORD id = PostJob(nullptr, [](IThreadJobHandlerInterface* handler) {
        handler->Lock();
        handler->Lock();
        handler->Unlock();
        return 0u;  // one level left held
    });
    ASSERT_EQ(m_worker.Wait(id), TJ_OK);
    // The lock was released: the owner's calls that take it still return.
    DWORD r1 = 9;
    EXPECT_EQ(m_worker.Query(id, &r1, nullptr), TJ_OK);
    EXPECT_EQ(r1, TJR_SUCCESS);
    EXPECT_TRUE(m_log.HasRecord("クリティカルセクションの参照カウントが残っていました。: count=1"));
}

TEST(ThreadWorkerNotStartedTest, RefusesWith11AndStopIsHarmless) {
    TestSupport::LogCapture log;
    CThreadWorker worker;
    SJobTrace trace;
    DWORD id = 0, r1 = 0;
    EXPECT_EQ(worker.Post(&id, new CTestJob(&trace, {}), 1000), TJ_NOT_STARTED);
    EXPECT_TRUE(trace.deleted);
    EXPECT_EQ(worker.Query(1, &r1, nullptr), TJ_NOT_STARTED);
    EXPECT_EQ(worker.Remove(1), TJ_NOT_STARTED);
    EXPECT_EQ(worker.Wait(1), TJ_NOT_STARTED);
    EXPECT_EQ(worker.Pause(), TJ_NOT_STARTED);
    EXPECT_EQ(worker.AddFrameWait(1), TJ_NOT_STARTED);
    EXPECT_FALSE(worker.IsPaused());
    EXPECT_FALSE(worker.IsQueued(1));
    worker.Stop();
    EXPECT_EQ(worker.Post(nullptr, nullptr, 0), TJ_BAD_ARG);
}

class CFailingStartWorker : public CThreadWorker {
protected:
    DWORD OnThreadStart() override { return 42; }
};

TEST(ThreadWorkerNotStartedTest, AFailedThreadStartIsAnsweredAndLeavesTheWorkerStopped) {
    TestSupport::LogCapture log;
    CFailingStartWorker worker;
    EXPECT_EQ(worker.Start(nullptr, 0), 42u);
    EXPECT_FALSE(worker.IsStarted());
    DWORD id = 0;
    EXPECT_EQ(worker.Post(&id, new CTestJob(nullptr, {}), 0), TJ_NOT_STARTED);
}

// A worker with static storage, made before the log's own objects and so destroyed after them,
// as the program's is.
CThreadWorker g_exitWorker;

// An exit that bypasses the shutdown (Xlib's when the display goes away) stops every running
// worker before the static objects go: a job that logs without a pause, and once more when it
// sees the cancel, never meets the log's freed path. In a child process, whose exit it is.
TEST(ThreadWorkerExitTest, AnExitWhileAJobRunsStopsTheWorkerBeforeTheLogGoes) {
    // The child starts threads: a fork of a process that other cases left threads in can't (the
    // thread sanitizer refuses), so the child is a fresh run of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::CTempDir dir;
    const std::u16string path = Platform::Utf8ToUtf16(dir.File("an-exit-with-a-running-worker.log").string());
    // The child's own run makes its own folder: it logs where the parent's environment says.
    setenv("TALVONEX_TEST_EXIT_LOG", Platform::Utf16ToUtf8(path).c_str(), 0);
    EXPECT_EXIT(
        {
            LogInitLock();
            LogOpenFile(Platform::Utf8ToUtf16(std::getenv("TALVONEX_TEST_EXIT_LOG")).c_str());
            SJobTrace trace;
            DWORD id = 0;
            auto* job = new CTestJob(&trace, [](IThreadJobHandlerInterface* handler) {
                while (!handler->IsCancelRequested())
                    Log(SRC_LOC, LOG_REPORT, u"working");
                Log(SRC_LOC, LOG_REPORT, u"the job saw the cancel");
                return TJR_CANCELLED;
            });
            if (g_exitWorker.Start(nullptr, 0) != TJ_OK || g_exitWorker.Post(&id, job, 0) != TJ_OK ||
                !Eventually([&] { return trace.ran.load(); })) {
                std::_Exit(2);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("TALVONEX_TEST_EXIT_LOG");
    Tools::SLogFile log;
    ASSERT_TRUE(Tools::ReadLogFile(Platform::Utf16ToUtf8(path), log));
    size_t stops = 0;
    for (const auto& record : log.records)
        stops += Platform::Utf16ToUtf8(record.Text()) == "the job saw the cancel";
    EXPECT_EQ(stops, 1u);
}

}  // namespace
