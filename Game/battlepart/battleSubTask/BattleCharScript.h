// A task that runs one label of a fighter's battle script until the script ends (the battle task
// keeps it in sub-task 13). It stays in its done phase until restarted with another label or
// ended with the battle. While the label runs the battle's texts advance by themselves (control
// flags 0x4 and 0x8). Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD BATTLE_CHAR_SCRIPT_MOVE_PRIORITY = 5003;
constexpr DWORD BATTLE_CHAR_SCRIPT_DRAW_PRIORITY = 5013;

// The work is also the script's context.
class CWork_CharScript : public CWork_Battle {
public:
    CBattleChar* m_pChar = nullptr;
    WCHAR m_Label[BATTLE_SCRIPT_LABEL_CHARS + 1] = {};
};

// Nothing for a null label. A task already in the slot takes the fighter and the label and starts
// again; otherwise a hidden task is made there under the parent. The label runs from the task's
// next move; one the script lacks ends at once. No parent or fighter: E_INVALIDARG, reported.
HRESULT StartCharScript(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, const WCHAR* label);
// No task, or its label has run to its end.
bool IsCharScriptDone(CTaskInfo* task);
