// The battle result panel: on the screen's right the battle's three best values (damage total,
// chain count, chain rate) count up from 0 over 1.2 s (150 ms with fast-forward) while a counting
// sound loops; the sound stops in the frame the last counter arrives, and the panel stays until
// the battle ends it. Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Lib/user/LumaviAudio.h"

constexpr DWORD BATTLE_RESULT_VALUES = 3;
constexpr DWORD BATTLE_RESULT_COUNT_MS = 1200;
constexpr LONG BATTLE_RESULT_DAMAGE_LIMIT = 999999;
constexpr DWORD BATTLE_RESULT_SOUND = 17;

class CWork_BattleDrawResult : public CWork_Battle {
public:
    ~CWork_BattleDrawResult() override;

    // The counters run 1.2 s from 0 to the values (the first limited to 999999); the counting
    // sound starts, looping (one that can't be loaded is logged and leaves the count silent). A
    // failure to start it is reported and answered.
    HRESULT StartCount(LONG damageTotal, LONG chainCount, LONG chainRate);
    // Steps the counters by dt milliseconds; once none runs the sound stops. True while counting.
    bool StepCount(DWORD dtMs);
    // Counter 0..2 as drawn (truncated); 0 for another.
    LONG GetShownValue(DWORD index) const;
    HRESULT Draw();

    CTween m_Counters[BATTLE_RESULT_VALUES];
    CLumaviAudioPlayer m_Sound;
};

// The panel in the slot under the parent, shown, counting the battle control's best values. No
// parent or slot: E_INVALIDARG ("Invalid Argument."); a task already in the slot: nothing, S_OK; a
// task that can't be made: E_FAIL ("NewTask Don't Created."). All reported.
HRESULT StartBattleDrawResult(CTaskInfo* parent, CTaskInfo** slot);
// True without a task, or once its count has ended: the battle waits on it before it goes on.
bool IsBattleResultCountDone(CTaskInfo* task);
