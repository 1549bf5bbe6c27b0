/*
 * Starts a status screen as a child task whose move function tells the parent, once, that it has a
 * result, and idles from then on. The creation callback ties the work to its task, and m_Asked in
 * the work remembers that the message has gone out.
 */
#include "Game/StatusWindow/StatusScreenTask.h"

#include "Lib/app/ExitError.h"

namespace StatusWindow {

namespace {

constexpr DWORD kCloseCode = 2;

STaskResult InrMove(CTaskInfo* task) {
    CTWork_StatusScreen* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    if (!work->m_Asked) {
        // Set before sending, so a move that runs again cannot send a second message.
        work->m_Asked = true;
        // The message lives on the stack, so a receiver must copy whatever it wants to keep beyond
        // the call.
        STaskResultMsg message{task, kCloseCode, 0};
        task->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    }
    return TASK_DONE;
}

}  // namespace

HRESULT StartStatusScreenTask(const WCHAR* what, CTaskInfo** slot, CTaskInfo* frame, DWORD movePriority,
                              DWORD drawPriority, const CStatusWindowResource* resource,
                              const CUserControlGuide* guide, const GsUIF::CControl* control,
                              const BYTE* pointerMode) {
    if (!slot || !resource || !guide || !control || !pointerMode)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %s without its resource, guide or control",
                     what);
    const SChildTaskDesc desc{.what = what,
                              .parent = frame,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrMove};
    const HRESULT hr = CreateChildTask<CTWork_StatusScreen>(SRC_LOC, slot, desc, nullptr,
                                                            [](CTaskInfo* task, CTWork_StatusScreen* work) {
                                                                work->m_pTask = task;
                                                                return S_OK;
                                                            });
    // A plain E_FAIL from the creation is passed on as running out of memory; other codes go
    // through unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}

}  // namespace StatusWindow
