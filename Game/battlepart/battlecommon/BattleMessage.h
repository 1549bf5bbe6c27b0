// The battle's message: its text pack with the face and character effect the next text takes,
// and the helpers over the battle's message window (sub-task slot 42). Every helper does nothing
// while there is no window. Main thread only.
#pragma once

#include "Common/TextControl/AdvTextInfoPack.h"

struct SBattleMessage {
    CAdvTextInfoPack pack;
    DWORD pendingFace = 0;  // shown with the next text, then 0
    DWORD charaEffect = 0;  // stays in force for the following texts
};

extern SBattleMessage g_BattleMessage;

HRESULT ShowBattleMessageWindow(bool animate);
HRESULT HideBattleMessageWindow(bool animate);
// The window's text and face go; the pack is reset, the pending face kept.
HRESULT ClearBattleMessageWindow();
