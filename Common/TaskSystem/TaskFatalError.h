// The task system's fatal-error reports, gathered in one place: they record the error that ends
// the program (the first record wins) and log an entry line for every report.
#pragma once

#include "Lib/app/Log.h"

// Kinds of the fatal report that the task system uses.
constexpr DWORD TASK_FATAL_KIND_ERROR = 1;    // "エラーが発生しました。" (endless run-again)
constexpr DWORD TASK_FATAL_KIND_RESULT = 15;  // a task function gave a result it must not give
constexpr DWORD TASK_FATAL_TYPE_NONE = 0;
constexpr DWORD TASK_FATAL_TYPE_HR = 3;

void TaskReportExitError(const SSrcLoc* location, DWORD kind, DWORD type, DWORD code);
void TaskReportExitErrorHr(const SSrcLoc* location, HRESULT hr);
