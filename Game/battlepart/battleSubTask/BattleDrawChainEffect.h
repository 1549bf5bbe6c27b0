// The chain light: over the whole screen during a chain, two diagonal light bands scrolling in
// opposite directions and two glows sweeping across, all pulsing (255 -> 0 -> 255, 1.2 s each way);
// the glows start again together every 3.5 s. The battle keeps it in sub-task 15. Battle time runs
// eight times as fast while fast-forward is held. Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

constexpr DWORD BATTLE_CHAIN_EFFECT_MOVE_PRIORITY = 5016;
constexpr DWORD BATTLE_CHAIN_EFFECT_DRAW_PRIORITY = 5026;
constexpr float BATTLE_CHAIN_PULSE_S = 1.2f;
constexpr float BATTLE_CHAIN_GLOW_S = 3.5f;
constexpr float BATTLE_CHAIN_BAND_SPEED = 0.25f;  // texture widths a second

class CWork_BattleDrawChainEffect : public CWork_Battle {
public:
    // The glows start on their paths.
    CWork_BattleDrawChainEffect();
    // One frame of dt seconds.
    void Update(float dt);
    // The glows' paths: from (x, y) to (x, y), glow 0 then 1.
    static void GetGlowPath(DWORD glow, float* fromX, float* fromY, float* toX, float* toY);
    HRESULT Draw() const;

    float m_BandScroll[2] = {};
    // The pulse runs (or last ran) from 0 up to 255; set at first, so that the first run falls.
    bool m_PulseRising = true;
    CTween m_Pulse;
    CTween m_GlowX[2], m_GlowY[2];

private:
    void InrStartGlows();
};

// The light in the slot under the parent, shown; a slot that holds a task: S_OK and nothing else.
// No parent: E_INVALIDARG ("Invalid Argument."); a task not made: E_FAIL.
HRESULT CreateChainEffectTask(CTaskInfo* parent, CTaskInfo** slot);
