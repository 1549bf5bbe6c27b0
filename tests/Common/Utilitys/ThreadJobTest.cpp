/*
 * Runs jobs with fixed results through the global worker, one after another, and checks how
 * QueryThreadJob folds a job's two results into one HRESULT. The worker must be started before a
 * job is posted, and each job is waited for before it is queried.
 */
#include "Common/Utilitys/ThreadJob.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

// Finishes with the given results.
class CFixedJob : public IThreadJob {
public:
    CFixedJob(DWORD r1, DWORD r2) : m_r1(r1), m_r2(r2) {}
    DWORD Run(IThreadJobHandlerInterface* handler) override {
        // The second result travels through the handler, the first is the return value.
        handler->SetValue(m_r2);
        return m_r1;
    }

private:
    DWORD m_r1, m_r2;
};

TEST(ThreadJobTest, QueryTurnsResultsIntoHresultsOnce) {
    TestSupport::LogCapture log;
    ASSERT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
    struct Case {
        DWORD r1, r2;
        HRESULT expected;
    } cases[] = {
        {TJR_SUCCESS, 0, S_OK},
        {TJR_SUCCESS, 5, S_OK},
        {TJR_SUCCESS, static_cast<DWORD>(E_OUTOFMEMORY), E_OUTOFMEMORY},
        {TJR_FAILED, static_cast<DWORD>(MakeHr(0x8007049C)), MakeHr(0x8007049C)},
        {TJR_CANCELLED, 0, MakeHr(0x800704C7)},
        {7, 0, E_FAIL},
    };
    for (const auto& c : cases) {
        DWORD id = 0;
        ASSERT_EQ(PostThreadJob(&id, new CFixedJob(c.r1, c.r2), 1000), S_OK);
        ASSERT_EQ(WaitThreadJob(id), S_OK);
        EXPECT_EQ(QueryThreadJob(id), c.expected) << c.r1 << "/" << c.r2;
        EXPECT_EQ(QueryThreadJob(id), E_FAIL) << "the final answer frees the id";
    }
    // A cancel is not written to the file.
    for (const auto& r : log.Records())
        EXPECT_NE(r.text, "cancel");
    // A first result outside the known codes, 7 here, answers E_FAIL and is logged with its
    // number.
    EXPECT_TRUE(log.HasRecord("error : twr=7"));
    g_ThreadWorker.Stop();
}

}  // namespace
