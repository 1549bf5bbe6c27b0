// The task that draws every battle sprite animation in one pass of the shared object pool, under
// the shared eso camera, and plays one extra animation on the battle control's player when a
// battle script asks for it. It shows itself while that animation plays or while its parent, the
// battle task, asks it to (note 12); the battle keeps it in sub-task 3. Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD BATTLE_CHAR_ESO_DRAW_MOVE_PRIORITY = 5013;
constexpr DWORD BATTLE_CHAR_ESO_DRAW_DRAW_PRIORITY = 5023;
constexpr DWORD BATTLE_ESO_DRAW_NO_JOB = 0xFFFFFFFF;

class CWork_BattleCharESODraw : public CWork_Battle {
public:
    DWORD m_JobId = BATTLE_ESO_DRAW_NO_JOB;
    bool m_Playing = false;
    bool m_Ready = false;
};

// The task in the slot under the parent when the slot is empty (hidden); in every case the battle
// control's player is then cleared, set up again and set to the battle's animation archive.
// E_INVALIDARG without a parent or slot; the player's failure is answered.
HRESULT CreateCharESODrawTask(CTaskInfo* parent, CTaskInfo** slot);
// Plays the file's component (with its extra names, null or empty for none) on the battle
// control's player from the start, once its textures are prepared on the job worker. A null task
// or file: E_INVALIDARG.
HRESULT PlayBattleEso(CTaskInfo* task, const WCHAR* file, const WCHAR* component, const WCHAR* extra1,
                      const WCHAR* extra2);
// Shows or hides the task at once (its next move decides again).
HRESULT ShowCharESODraw(CTaskInfo* task, bool on);
// The task ends at its next move, clearing its slot. E_INVALIDARG for none.
HRESULT EndCharESODrawTask(CTaskInfo* task);
