/*
 * Starts the scene recollection: the task helper hands the new task to Setup, which builds the
 * screen in recollection mode and enters the load phase once that has succeeded.
 */
#include "Game/AppendixPart/Rm/AppendixRm.h"

HRESULT CTWork_AppendixRm::Setup(CTaskInfo* task, CAppendixCommonRes* res, const WCHAR*) {
    const HRESULT hr = SetupScreen(task, res, EXTRAS_MODE_RECOLLECTION, BareScreenItemProc);
    if (SUCCEEDED(hr)) m_Phase = 1;
    return hr;
}

HRESULT CreateRecollectionTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res, const WCHAR* label) {
    return CreateExtrasScreenTask<CTWork_AppendixRm>(
        SRC_LOC, slot, parent, u"recollection",
        [res, label](CTaskInfo* task, CTWork_AppendixRm* work) { return work->Setup(task, res, label); });
}
