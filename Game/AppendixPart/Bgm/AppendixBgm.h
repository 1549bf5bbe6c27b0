// The music room, extras mode 2. So far the screen is the extras' skeleton alone: its
// common buttons lead back to the title and to the other screens.
#pragma once

#include "Game/AppendixPart/AppendixCommon.h"

class CTWork_AppendixBgm : public CAppendixScreenWork {
public:
    // Task and resource required (E_INVALIDARG).
    HRESULT Setup(CTaskInfo* task, CAppendixCommonRes* res);
    HRESULT Update(DWORD ms) override { return RunBareScreen(ms); }
    HRESULT DrawLayers() override { return S_OK; }
};

// The screen under the extras frame (move and draw priority 10), set up.
HRESULT CreateMusicRoomTask(CTaskInfo** slot, CTaskInfo* parent, CAppendixCommonRes* res);
