// The battle's warning banners: a 196 x 44 plate that slides in from a screen edge at the height
// of the command buttons while a glow band flashes once along that edge. Kind 0 comes from the
// left (the first enemy's own skill comes due within the cost of the skill under the cursor);
// kinds 1 to 3 come from the right for the chain situations, kind 2 with the faces of up to three
// chain partners; kind 4 (an action with no target) from the right like kind 1, with its own
// plate and the refusal sound. The battle keeps kind 0 in sub-task 27, kinds 1 and 3 in 28, kind 2
// in 29 and kind 4 in 30. Main thread only.
#pragma once

#include <vector>

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr INT BATTLE_WARNING_KINDS = 5;
constexpr INT BATTLE_WARNING_ENEMY_SKILL = 0;
constexpr INT BATTLE_WARNING_CHAIN_PARTNERS = 2;
constexpr INT BATTLE_WARNING_NO_TARGET = 4;
constexpr DWORD BATTLE_WARNING_PARTNERS = 3;
constexpr INT BATTLE_WARNING_WIDTH = 196;
constexpr INT BATTLE_WARNING_HEIGHT = 44;
constexpr INT BATTLE_WARNING_Y = 379;

class CWork_BattleESkillWarning : public CWork_Battle {
public:
    INT m_Kind = 0;
    CTween m_X;
    CTween m_Y;
    SFixedRamp m_PlateAlpha;
    INT m_Closing = 0;
    SFixedRamp m_BandAlpha;
    CBattleChar* m_Partners[BATTLE_WARNING_PARTNERS] = {};

    // The slide from the kind's start, the plate at full alpha, the band's flash starting.
    void StartOpening();
    // The plate fades in 100 ms, the band from where it is to dark in 200 ms.
    void StartClosing();
    // Advances by the milliseconds: 1 while the band or (once closing) the slide still runs.
    INT Step(INT ms);
};

// Opens the banner of the kind in the slot (making it when empty, at the priorities), plays its
// sound and starts its slide; an open banner restarts with the kind. E_INVALIDARG without a
// parent or slot, or for a kind outside 0..4; E_FAIL when the task can't be made. Reported.
HRESULT OpenBattleWarning(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, INT kind);
// Null task: S_OK. With the animation the plate and band fade and the task ends once the slide
// and band have stopped; without, it ends at its next move.
HRESULT CloseBattleWarning(CTaskInfo* task, bool animate);
// Partner 0..2 of a banner; an index of 3 or more, no partner or no banner: E_INVALIDARG
// ("Invalid Argument."), nothing changed.
HRESULT SetBattleWarningPartner(CTaskInfo* task, DWORD index, CBattleChar* partner);

// The pieces of "Btl_Base.png" that it cuts.
std::vector<RECT> GetWarningBasePieces();
