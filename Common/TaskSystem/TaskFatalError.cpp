#include "Common/TaskSystem/TaskFatalError.h"

// Stand-in until the program-wide fatal-error record is in place: the entry lines are the ones
// that record writes, so the log reads the same either way.
void TaskReportExitError(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code) {
    Log(location, LOG_ERROR, u"ExitErrorReprot entry : error=%u, type=%u, code=0x%08x", kind, type, code);
}

void TaskReportExitErrorHr(const SSrcLoc* location, HRESULT hr) {
    LogDxError(location, hr);
    TaskReportExitError(location, FAILED(hr) ? TASK_FATAL_KIND_ERROR : 0, TASK_FATAL_TYPE_HR,
                        static_cast<DWORD>(hr));
}
