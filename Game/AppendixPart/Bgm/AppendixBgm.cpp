/*
 * Sets up the music room as the bare screen common to the extras; Setup enters phase 1 only once
 * SetupScreen has succeeded, and CreateMusicRoomTask hands Setup to the shared task template.
 */
#include "Game/AppendixPart/Bgm/AppendixBgm.h"

HRESULT CTWork_AppendixBgm::Setup(CTaskInfo* task, CAppendixCommonRes* res) {
    const HRESULT hr = SetupScreen(task, res, EXTRAS_MODE_MUSIC, BareScreenItemProc);
    if (SUCCEEDED(hr)) m_Phase = 1;
    return hr;
}

HRESULT CreateMusicRoomTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res) {
    return CreateExtrasScreenTask<CTWork_AppendixBgm>(
        SRC_LOC, slot, parent, u"music room",
        [res](CTaskInfo* task, CTWork_AppendixBgm* work) { return work->Setup(task, res); });
}
