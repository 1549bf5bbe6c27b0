// A job that holds the job worker until the test opens its gate (or five seconds pass), so that
// a test can see what holds while a later job waits.
#pragma once

#include <atomic>

#include "Lib/app/ThreadWorker.h"
#include "Platform/win/WinSync.h"

namespace TestSupport {

class CGateJob : public IThreadJob {
public:
    explicit CGateJob(const std::atomic<bool>* open) : m_open(open) {}
    DWORD Run(IThreadJobHandlerInterface*) override {
        for (int i = 0; i < 5000 && !*m_open; ++i)
            Sleep(1);
        return TJR_SUCCESS;
    }

private:
    const std::atomic<bool>* m_open;
};

}  // namespace TestSupport
