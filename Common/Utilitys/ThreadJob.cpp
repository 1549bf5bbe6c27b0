/*
 * Passes job calls on to the one global worker and turns its answers into HRESULTs. PostThreadJob
 * receives the id by which the job is then waited for, removed or queried.
 */
#include "Common/Utilitys/ThreadJob.h"

#include "Lib/app/Log.h"

namespace {

// Takes the wrapper's location, so that the log line names the call that failed and not this
// helper.
HRESULT InrWorkerResult(const SSrcLoc* location, DWORD result) {
    if (result == TJ_OK) return S_OK;
    Log(location, LOG_ERROR, u"error : twr=%u", result);
    return E_FAIL;
}

}  // namespace

HRESULT PostThreadJob(DWORD* id, IThreadJob* job, DWORD boostThreshold) {
    return InrWorkerResult(SRC_LOC, g_ThreadWorker.Post(id, job, boostThreshold));
}

HRESULT WaitThreadJob(DWORD id) {
    return InrWorkerResult(SRC_LOC, g_ThreadWorker.Wait(id));
}

HRESULT RemoveThreadJob(DWORD id) {
    return InrWorkerResult(SRC_LOC, g_ThreadWorker.Remove(id));
}

HRESULT QueryThreadJob(DWORD id) {
    DWORD r1 = 0, r2 = 0;
    const DWORD result = g_ThreadWorker.Query(id, &r1, &r2);
    if (result != TJ_OK) return LogHr(InrWorkerResult(SRC_LOC, result), SRC_LOC, LOG_ERROR, u"error");
    const auto value = static_cast<HRESULT>(r2);
    // r1 tells how the job stands; r2 carries its own HRESULT.
    switch (r1) {
        case TJR_PENDING:
            return S_FALSE;
        case TJR_SUCCESS:
            if (value < 0) return LogHr(value, SRC_LOC, LOG_ERROR, u"error");
            // A positive result is logged and flattened to S_OK, because passing on S_FALSE would
            // read as a job still pending.
            if (value > 0) Log(SRC_LOC, LOG_ERROR, u"error");
            return S_OK;
        case TJR_CANCELLED:
            return LogHr(MakeHr(0x800704C7), SRC_LOC, LOG_CANCEL, u"cancel");
        case TJR_FAILED:
            return LogHr(value, SRC_LOC, LOG_ERROR, u"error");
        default:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
}
