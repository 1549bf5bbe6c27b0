// The task functions every status screen runs its work with: the move hands the frame's game time
// to the work's Move (a failure is a fatal error report), the draw runs the work's Draw inside a
// scene with the default states, viewport and transforms (a failure is logged). Main thread only.
#pragma once

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/ExitError.h"

namespace StatusWindow {

template <class TWork>
STaskResult StatusScreenMove(CTaskInfo* task) {
    TWork* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (SUCCEEDED(hr)) hr = work->Move(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

template <class TWork>
STaskResult StatusScreenDraw(CTaskInfo* task) {
    TWork* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    // A failed BeginScene (a lost device) leaves the frame undrawn.
    if (hr == S_OK) hr = g_Graphics.DrawScene([work] {
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
        return work->Draw();
    });
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : status screen draw : hr=0x%08x", hr);
    return TASK_DONE;
}

}  // namespace StatusWindow
