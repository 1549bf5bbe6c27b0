#include "Common/WindowControl/SkinDatabase.h"

#include <atomic>
#include <new>

#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"

namespace AdvWindow {

namespace {

constexpr DWORD SKIN_JOB_BOOST_MS = 1000;

std::atomic<bool> g_initialized{false};

class CThreadJob_SkinInit : public IThreadJob {
public:
    DWORD Run(IThreadJobHandlerInterface*) override {
        g_initialized = true;
        return TJR_SUCCESS;
    }
};

}  // namespace

HRESULT StartSkinInit(DWORD* jobId) {
    if (!jobId) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (g_initialized) return S_OK;
    auto* job = new (std::nothrow) CThreadJob_SkinInit;
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    return PostThreadJob(jobId, job, SKIN_JOB_BOOST_MS);
}

void ReleaseSkins() {
    g_initialized = false;
}

bool IsSkinInitialized() {
    return g_initialized;
}

}  // namespace AdvWindow
