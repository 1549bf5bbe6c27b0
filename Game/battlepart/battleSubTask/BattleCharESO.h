// One task per fighter that steps the fighter's animation modes and turns what the playing
// animation reached (camera moves, the marked part's drift, markers, hits, part options) into
// notes to the battle task. It prepares the modes, then waits until the battle plays or holds it;
// it stays hidden and draws nothing (the draw task draws every fighter at once). The battle task
// keeps these tasks in sub-tasks 5 to 10. Main thread only.
//
// Every operation taking a fighter answers E_INVALIDARG, reported as "Invalid Argument.", for a
// null one (IsCharESOReady answers false). Failures are reported as fatal and answered.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD BATTLE_CHAR_ESO_MOVE_PRIORITY = 5005;  // + the fighter's battle index
constexpr DWORD BATTLE_CHAR_ESO_DRAW_PRIORITY = 5015;
constexpr LONG BATTLE_CHAR_ESO_LAST_INDEX = 7;

// The notes an animation task sends its parent (NotifyBattleTask); a and b as listed.
enum EBattleCharNote : DWORD {
    BATTLE_NOTE_CAMERA = 2,       // a, b: const D3DXVECTOR3* eye and target of the eso camera
    BATTLE_NOTE_CAMERA_ROLL = 3,  // a: const float* roll in degrees
    BATTLE_NOTE_DRIFT = 4,        // a: the marked part's x now minus its x a frame before
    BATTLE_NOTE_MARKER1 = 5,      // a: the playing mode's marker-1 count
    BATTLE_NOTE_HIT = 6,          // a: the hit's index from 0, b: the playing mode's total hits
    BATTLE_NOTE_ANCHORS = 7,      // the anchor points were stored
    BATTLE_NOTE_OPTION11 = 8,     // a: 0
    BATTLE_NOTE_OPTION19 = 10,
    BATTLE_NOTE_OPTION22_23 = 11,  // a: 1 for option 22, 0 for option 23
    BATTLE_NOTE_KEEP_DRAWN = 12,   // the draw task asks; an answer other than 0 keeps it shown
};

class CWork_BattleCharESO : public CWork_Battle {
public:
    CBattleChar* m_pChar = nullptr;
    INT m_HitsBefore = 0;                   // the playing mode's counted hits before this frame's step
    D3DXVECTOR3 m_MarkerPosition{0, 0, 0};  // taken when marker 2 is reached
    // m_Tween (of the base) is the pause timer.
};

// The fighter's binding from its battle index b: sub-task 5 + b, priorities 5005 + b and 5015 + b.
// Nothing for a fighter that is none of the battle's (an index above 7).
HRESULT BindCharacterAnimationTask(CBattleChar* character);
// The fighter's task under the parent, when it has none: named "BattleCharESO%02d" by its battle
// index, hidden, in its prepare phase. A fighter without a binding afterwards: 0x8007000D.
HRESULT CreateCharESOTask(CTaskInfo* parent, CBattleChar* character);
// The task steps the playing mode every frame: at once without a playing mode of 0..15, else once
// that mode is ready (else nothing changes).
HRESULT PlayCharESO(CBattleChar* character);
// True without a task; else whether the mode (BATTLE_CHAR_ALL_MODES: every mode) is ready, with a
// job's failure in *error. A null fighter or error pointer: false (*error E_INVALIDARG).
bool IsCharESOReady(CBattleChar* character, HRESULT* error, void* handedOn, LONG mode);
// Only the fighter's timers run; the animation stands.
HRESULT HoldCharESO(CBattleChar* character);
// Back to preparing the edit mode.
HRESULT ReprepareCharESO(CBattleChar* character);
// The animation stands for that many ms of frame time (eight times as fast with fast-forward).
HRESULT PauseCharESO(CBattleChar* character, DWORD ms);
// The playing mode goes on past its hold node, its attached fighters following (with a task only).
HRESULT ContinueCharESO(CBattleChar* character);
HRESULT SetCharPlayMode(CBattleChar* character, LONG mode, bool start);
// The second playing mode when actor and fighter are one, else the playing mode.
HRESULT SetCharPlayModeFor(CBattleChar* actor, CBattleChar* character, LONG mode, bool start);
HRESULT SetCharEditMode(CBattleChar* character, LONG mode);
// The task ends at its next move and the binding is cleared.
HRESULT EndCharESOTask(CBattleChar* character);

// The notes of one step: what the playing mode reached since the work's hits before. The play
// phase sends them after every step.
HRESULT ReportCharESOEvents(CTaskInfo* task, CWork_BattleCharESO* work);
