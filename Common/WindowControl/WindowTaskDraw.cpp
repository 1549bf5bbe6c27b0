/*
 * Turns the outcome of one move or draw step of a window task into a task result. The callback
 * runs only if the work was found, and any failure is reported before TASK_ERROR is returned.
 */
#include "Common/WindowControl/WindowTaskDraw.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Lib/app/ExitError.h"

STaskResult RunWindowTaskFrame(HRESULT castResult, const std::function<HRESULT(DWORD elapsed)>& move) {
    // The callback captures the work pointer, so it must not run unless the cast gave exactly
    // S_OK.
    if (castResult != S_OK) {
        ReportExitErrorHr(SRC_LOC, castResult);
        return TASK_ERROR;
    }
    const HRESULT hr = move(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult RunWindowTaskDraw(HRESULT castResult, const std::function<HRESULT()>& draw) {
    if (castResult != S_OK) {
        ReportExitErrorHr(SRC_LOC, castResult);
        return TASK_ERROR;
    }
    const HRESULT hr = g_Graphics.DrawScene(draw);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}
