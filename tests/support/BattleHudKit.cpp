/*
 * Places five fighters in the global battle control, loads their faces and steps a task tree by
 * game time. The members' order carries the set-up: the data boots and the fighters are placed
 * while booted is initialised, and the faces load in the constructor's body, once the later
 * members exist.
 */
#include "tests/support/BattleHudKit.h"

#include <gtest/gtest.h>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/datachar/CharDataManager.h"

namespace TestSupport {

namespace {

// A failed ASSERT leaves only this function; InrBoot goes on to the next fighter and finds the
// failure at its end.
void InrPlace(DWORD side, DWORD slot, const WCHAR* preset, LONG area) {
    CCharData* source = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(preset, &source), S_OK);
    CBattleChar* c = g_BattleCtrl.GetCharacterSlot(side, slot);
    ASSERT_EQ(c->CopyFrom(source), S_OK);
    c->SetSide(static_cast<LONG>(side));
    c->SetArea(area);
}

bool InrBoot(CGameDataWorld& data) {
    data.UseSampleArchive();
    EXPECT_EQ(data.Boot(), S_OK);
    g_BattleCtrl.ResetAll();
    InrPlace(0, 0, u"灯_序章", 0);
    InrPlace(0, 1, u"蓮_序章", 0);
    InrPlace(0, 2, u"朔_序章", 2);
    InrPlace(1, 0, u"影狼_戦闘", 0);
    InrPlace(1, 1, u"霧の番人_戦闘", 1);
    return !::testing::Test::HasFatalFailure();
}

}  // namespace

CBattleHudWorld::CBattleHudWorld() : booted(InrBoot(data)) {
    for (DWORD i = 0; i < BATTLE_SIDES * BATTLE_SIDE_SLOTS; ++i) {
        if (CBattleChar* c = g_BattleCtrl.GetCharacter(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS)) {
            EXPECT_EQ(c->LoadTextures(u"btg.arc", u"ic.vyk"), S_OK);
        }
    }
    battle = tasks.Make("battle");
}

CBattleHudWorld::~CBattleHudWorld() {
    // This runs before the members are destroyed, so the fighters go while the device still
    // exists.
    g_BattleCtrl.ResetAll();
}

void CBattleHudWorld::Frame(DWORD ms, ULONGLONG held) {
    STaskFrameInput input;
    input.gameDelta = ms;
    input.held = held;
    ASSERT_TRUE(tasks.controller->Frame(input));
}

void CBattleHudWorld::Run(DWORD ms, ULONGLONG held) {
    // Run(25) gives frames of 10, 10 and 5 ms; Run(0) gives none.
    for (; ms >= 10; ms -= 10)
        Frame(10, held);
    if (ms) Frame(ms, held);
}

}  // namespace TestSupport
