// The chain panel: while one side's actions follow each other as a chain it slides in at the top
// right and shows the chain count in large digits and the chain rate (a percentage, 100 the base)
// in small ones. Each change of the values counts them up (the count in 250 ms, the rate in
// 500 ms) while a copy of the count swells to 1.4 times and fades in, then shrinks back and fades
// out (250 ms each). The battle keeps it in sub-task 20. Battle time runs eight times as fast while
// fast-forward is held. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

constexpr DWORD BATTLE_CHAIN_MOVE_PRIORITY = 5021;
constexpr DWORD BATTLE_CHAIN_DRAW_PRIORITY = 5031;
constexpr DWORD BATTLE_CHAIN_SLIDE_MS = 500;
constexpr float BATTLE_CHAIN_PANEL_FROM_X = 800;
constexpr float BATTLE_CHAIN_PANEL_X = 535;
constexpr float BATTLE_CHAIN_PANEL_Y = 69;
constexpr INT BATTLE_CHAIN_COUNT_MS = 250;
constexpr INT BATTLE_CHAIN_RATE_MS = 500;
constexpr float BATTLE_CHAIN_FLASH_SCALE = 1.4f;

class CWork_BattleDrawChain : public CWork_Battle {
public:
    // The chain values of the battle control become the panel's: with animate they count up from
    // the last ones and the count flashes (even when unchanged); without, they stand at once.
    void SetValues(bool animate);
    // One frame of that many milliseconds.
    void Update(DWORD ms);
    // The numbers drawn: the integer parts of the ramps.
    INT GetShownCount() const { return m_CountRamp.value >> 16; }
    INT GetShownRate() const { return m_RateRamp.value >> 16; }
    bool IsFlashing() const { return m_FlashAlpha.remaining > 0; }
    HRESULT Draw() const;

    CTween m_PanelX, m_PanelY;
    SHORT m_LastCount = 0;
    SHORT m_LastRate = 0;
    bool m_Changing = false;
    SFixedRamp m_CountRamp, m_RateRamp;
    SFixedRamp m_FlashAlpha;
    CTween m_FlashScale;
};

// The panel in the slot under the parent, shown, sliding in from the right with the control's
// values standing at once; a slot that holds a task: S_OK and nothing else. No parent:
// E_INVALIDARG ("Invalid Argument."); a task not made: E_FAIL ("NewTask Don't Created.").
HRESULT CreateChainTask(CTaskInfo* parent, CTaskInfo** slot);
// The control's values again (see CWork_BattleDrawChain::SetValues); a null task: E_INVALIDARG.
HRESULT SetChainValues(CTaskInfo* task, bool animate);
