// Thin wrappers around the global job worker that answer HRESULTs: the worker's own error
// numbers are logged ("error : twr=%u") and become E_FAIL.
#pragma once

#include "Lib/app/ThreadWorker.h"

HRESULT PostThreadJob(DWORD* id, IThreadJob* job, DWORD boostThreshold);
// Id THREAD_JOB_ALL waits for every queued job.
HRESULT WaitThreadJob(DWORD id);
HRESULT RemoveThreadJob(DWORD id);
// S_FALSE while the job is queued or running; then once its final answer: S_OK, the job's
// failing HRESULT, 0x800704C7 when it was cancelled, E_FAIL otherwise. The final answer frees
// the id.
HRESULT QueryThreadJob(DWORD id);

// The one background job worker; other code reaches it through the wrappers above.
extern CThreadWorker g_ThreadWorker;
