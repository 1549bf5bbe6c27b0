// The battle as a task of whoever starts it (the adventure, a training), with the table of its
// sub-tasks, and the battle ranking display. The battle sets itself up from its parameters, lets
// the fighters' gauges charge and acts for whoever is ready until a side is down or the time is
// up, and leaves the result (0 victory, 1 defeat, 2 neither) and a won battle's ranking in the
// parameters. The ranking display ends after a few frames and changes nothing. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/battlepart/BattleParam.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

constexpr DWORD BATTLE_MOVE_PRIORITY = 5000;
constexpr DWORD BATTLE_DRAW_PRIORITY = 5010;
constexpr DWORD BATTLE_LEAST_FRAMES = 3;

class CBattleChar;

// The battle's sub-task slots. Each is filled by the creator of its task, which takes the slot's
// address as its owner slot, and cleared when that task ends. Slots 34, 37, 40 and 41 stay empty.
constexpr DWORD BATTLE_SUBTASK_COUNT = 45;
enum EBattleSubTask : DWORD {
    BATTLE_SUBTASK_BATTLE = 0,
    BATTLE_SUBTASK_BACKGROUND = 1,
    BATTLE_SUBTASK_MENU_FILTER = 2,  // dims the view under the command menu
    BATTLE_SUBTASK_CHARA_DRAW = 3,
    BATTLE_SUBTASK_PARTY = 4,
    BATTLE_SUBTASK_CHARA_FIRST = 5,  // 5..10: character index side * 3 + member; 11, 12 reserved
    BATTLE_SUBTASK_CHARA_SCRIPT = 13,
    BATTLE_SUBTASK_WIPE_FILTER = 14,
    BATTLE_SUBTASK_CHAIN_EFFECT = 15,
    BATTLE_SUBTASK_RADAR = 16,
    BATTLE_SUBTASK_TIME_LINE = 17,
    BATTLE_SUBTASK_STATUS_PANEL = 18,
    BATTLE_SUBTASK_NAME_BALLOON = 19,
    BATTLE_SUBTASK_CHAIN_DISPLAY = 20,
    BATTLE_SUBTASK_NUMBER_FIRST = 21,  // 21..23: the damage or recovery number of target 0..2
    BATTLE_SUBTASK_CHAIN_TOTAL = 24,
    BATTLE_SUBTASK_SKILL_EFFECT = 25,
    BATTLE_SUBTASK_SKILL_NAME = 26,
    BATTLE_SUBTASK_WARNING_FIRST = 27,  // 27..30
    BATTLE_SUBTASK_HP_BAR = 31,
    BATTLE_SUBTASK_RESULT = 32,
    BATTLE_SUBTASK_SWITCH_NAME = 33,
    BATTLE_SUBTASK_COMMAND_MENU = 35,
    BATTLE_SUBTASK_SKILL_INFO = 36,
    BATTLE_SUBTASK_STATUS_WINDOW = 38,
    BATTLE_SUBTASK_DRAW_MODE = 39,
    BATTLE_SUBTASK_MESSAGE_WINDOW = 42,
    BATTLE_SUBTASK_CHOICE_WINDOW = 43,
    BATTLE_SUBTASK_MAIN_FILTER = 44,
};

struct SBattleSubTaskPriority {
    DWORD move;
    DWORD draw;
};
// The move and draw priority of a slot's task; {0, 0} for an unused slot or one above 44.
SBattleSubTaskPriority GetBattleSubTaskPriority(DWORD slot);

constexpr DWORD BATTLE_SCRIPT_LABEL_CHARS = 256;
constexpr DWORD BATTLE_WORK_SHOWN_AT_LOSS = 0x1;  // flags word: the task was shown when the device was lost

// The battle task's work, and the base of every battle sub-task's work: the device functions of
// the sub-tasks remember in its flags word, and its tween is a timer that derived works may use.
class CWork_Battle : public ITaskWork {
public:
    // Stores a label of up to 256 characters (longer is cut; null clears) and the run value for
    // the battle task's next script run.
    void SetScriptLabel(const WCHAR* label, LONG runValue);
    // The battle task's tween runs linearly over the milliseconds between the two values.
    void StartWait(DWORD durationMs, float from, float to);
    // What the battle holds goes: the battle control is reset, its common pictures released, the
    // current parameter block and slot 0 forgotten, the stored label and the state after the
    // script cleared.
    void Clear();
    // Binds the parameters: the current block, the control reset and given the time limit, the
    // present members set up side by side with their side's control and their textures; the first
    // one with battle music of its own decides the BGM; a training battle heals everyone.
    // E_INVALIDARG without parameters, E_FAIL without the battle task in slot 0.
    HRESULT Init(CBattleParam* param);
    // The parameter checks and the gauges' priming; the first failure is reported and answered.
    HRESULT Setup();

    DWORD m_Flags = 0;
    LONG m_ScriptRunValue = 0;
    WCHAR m_ScriptLabel[BATTLE_SCRIPT_LABEL_CHARS + 1] = {};
    TaskFunc m_pAfterScript = nullptr;
    LONG m_StatusMemberIndex = -1;
    LONG m_MenuResult = 0;
    LONG m_MenuValue = 2;
    CTween m_Tween;
    CBattleChar* m_pCurrentChar = nullptr;  // the character whose script runs, for that run
};

// The battle task in the caller's slot under the parent, hidden, with flag 0x20; it becomes
// sub-task 0 and the parameters the current block until it ends. Without a parent or parameters
// E_INVALIDARG ("Invalid Argument."); a slot that already holds a task: S_OK and nothing else; a
// task that can't be made E_FAIL ("NewTask Don't Created."). Failures are reported as fatal.
HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param);
// The battle task's message function: a sub-task's report (message 16) is routed by the slot of
// its sender; every other message, and a sender in no routed slot, is answered 0.
int BattleTaskMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg);
// A number of 0 or less stops every BGM (500 ms); one playing already plays on; another plays
// looped and every other BGM 1..39 stops (500 ms). Failures are reported.
HRESULT PlayBattleBgm(LONG number);
// The current parameter block, null when no battle runs.
CBattleParam* GetRunningBattleParam();
// For a display that runs the battle's scripts without a battle (the ranking); null forgets it.
void SetRunningBattleParam(CBattleParam* param);
// The battle task is alive (task flag bit 0); false for null.
bool IsBattleRunning(const CTaskInfo* task);
// A slot's task and the slot's address; null for a slot above 44.
CTaskInfo* GetBattleSubTask(DWORD slot);
CTaskInfo** GetBattleSubTaskSlot(DWORD slot);
// Every slot 1..44 is empty.
bool AreBattleSubTasksReleased();
// Hides every shown task of the table and remembers which (for the status window); the show
// shows the remembered ones that still live again and forgets them.
void HideBattleSubTasks();
void ShowHiddenBattleSubTasks();
// Whether HideBattleSubTasks keeps the slot's task hidden now; false for a slot above 44.
bool IsBattleSubTaskHidden(DWORD slot);
// The position arguments the battle keeps for the scripts it runs; the third is a balloon's screen
// edge (-1 none, 0 right, 1 left). 0 for another index, whose setting changes nothing.
constexpr DWORD BATTLE_SCRIPT_POSITION_COUNT = 3;
constexpr DWORD BATTLE_SCRIPT_POSITION_EDGE = 2;
LONG GetBattleScriptPosition(DWORD index);
void SetBattleScriptPosition(DWORD index, LONG value);
