// The battle's head-up displays over the sample's fighters: the sample's game data booted, the
// party (灯, 蓮, 朔) in side 0 and the shadow wolf and the mist warden in side 1 of the battle
// control with their faces, the battle's pictures and the test fonts on the headless device, and
// a task tree with a task standing for the battle. The control is emptied again at the end.
#pragma once

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "tests/support/BattleKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/TaskKit.h"
#include "tests/support/TextFieldKit.h"

namespace TestSupport {

class CBattleHudWorld {
public:
    CBattleHudWorld();
    ~CBattleHudWorld();
    CBattleHudWorld(const CBattleHudWorld&) = delete;
    CBattleHudWorld& operator=(const CBattleHudWorld&) = delete;

    // One frame of that much game time, with the held action bits.
    void Frame(DWORD ms, ULONGLONG held = 0);
    // Frames of 10 ms.
    void Run(DWORD ms, ULONGLONG held = 0);
    static CBattleChar* Fighter(DWORD side, DWORD slot) { return g_BattleCtrl.GetCharacterSlot(side, slot); }
    // The slot empty again.
    static void Remove(DWORD side, DWORD slot) { Fighter(side, slot)->Clear(); }

    CGameDataWorld data;
    bool booted;  // the fighters placed, before the pictures' world takes the registry over
    CBattleSampleWorld sample;
    CTextFonts fonts;
    CTaskWorld tasks;
    CTaskInfo* battle = nullptr;
};

}  // namespace TestSupport
