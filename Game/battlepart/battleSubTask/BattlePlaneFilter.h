// The battle's full-screen (800x600) coloured planes, faded in and out or wiped across the view:
// the black opening and closing of a battle, the veil behind the command menu, the darkening
// before a status screen. The battle task makes three at its set-up (sub-tasks 2, 14 and 44) and
// each lives for the whole battle. A filter runs by the frame's plain game time (fast-forward does
// not speed it up); an operation's state (fading or wiping) turns clear or covering at the first
// step after its ramps have ended, so finishing a fade shows at once and settles a frame later.
// Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr INT BATTLE_FILTER_CLEAR = 0;     // nothing drawn
constexpr INT BATTLE_FILTER_COVERING = 1;  // drawn at the target alpha
constexpr INT BATTLE_FILTER_FADING = 2;
constexpr INT BATTLE_FILTER_WIPE_RIGHT = 6;  // wiping from left to right
constexpr INT BATTLE_FILTER_WIPE_LEFT = 7;   // wiping from right to left

constexpr INT BATTLE_FILTER_WIDTH = 800;
constexpr INT BATTLE_FILTER_HEIGHT = 600;
constexpr INT BATTLE_FILTER_WIPE_SPAN = 1600;  // a wipe runs between 0 and +-1600 pixels
constexpr INT BATTLE_FILTER_WIPE_OVERLAP = 5;  // the wipe's plane reaches under its soft edge

class CWork_BattlePlaneFilter : public CWork_Battle {
public:
    INT m_State = BATTLE_FILTER_CLEAR;
    INT m_Clear = 1;             // the last operation uncovered
    DWORD m_Color = 0xFF000000;  // RGB used
    BYTE m_StartAlpha = 0;
    BYTE m_TargetAlpha = 0;
    SFixedRamp m_Alpha;
    SFixedRamp m_Wipe;  // its integer value is the wipe's x
};

// Drawing: a fade's plane at the ramp's alpha, a covering filter's at the target alpha, a wipe's
// black plane with its soft edge (battle textures 8 and 9) at full alpha; a clear filter draws
// nothing, nor does a wipe whose edge texture is missing.
//
// A clear, idle filter in the owner slot under the parent: shown, drawing nothing. E_INVALIDARG
// without a parent or a slot; a task already in the slot: S_OK and nothing else; E_OUTOFMEMORY
// when the task can't be made. Failures are reported.
HRESULT CreateBattlePlaneFilter(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority);

// The operations below answer E_FAIL for a null task and change nothing then.
//
// Fades over the milliseconds to the alpha in the colour. Covering (clearFlag 0) ramps from the
// current alpha, when the filter covered before, else from 0, to the alpha; uncovering (1) ramps
// from the alpha to the current one, when it uncovered before, else to 0. A duration of 0 or less
// jumps to the end.
HRESULT FadeBattlePlaneFilter(CTaskInfo* task, INT durationMs, INT clearFlag, DWORD color, BYTE alpha);
// The same fade at once, finished.
HRESULT SetBattlePlaneFilter(CTaskInfo* task, INT clearFlag, DWORD color, BYTE alpha);
// A black plane with a soft edge slides across the view as its alpha ramps: covering from -1600
// (or +1600 for the back wipe) to 0 and 0 to 255, uncovering from 0 to +1600 (-1600) and 255 to 0.
HRESULT WipeBattlePlaneFilter(CTaskInfo* task, INT durationMs, INT clearFlag);
HRESULT WipeBattlePlaneFilterBack(CTaskInfo* task, INT durationMs, INT clearFlag);
// The battle's wipe on the wipe filter (sub-task 14): at the battle control's step 0 the wipe,
// at every other step the back wipe, over the milliseconds; wipeIn 1 uncovers the view, 0 covers it.
HRESULT BattleWipe(INT durationMs, INT wipeIn);
// Both ramps jump to their ends; answers 1.
HRESULT FinishBattlePlaneFilter(CTaskInfo* task);
// The last operation uncovered (0 for a null task).
INT IsBattlePlaneFilterClear(CTaskInfo* task);
// Clear or covering: no operation runs (false for a null task).
bool IsBattlePlaneFilterIdle(CTaskInfo* task);
// The filter ends at its next move (E_INVALIDARG for a null task).
HRESULT EndBattlePlaneFilter(CTaskInfo* task);

// A move function of the battle task, installed with the state to resume as its resume function:
// each frame a skip input (decide, cancel, a released click, held fast-forward) finishes the
// filters of sub-tasks 44, 2 and 14; once all three are idle the battle task resumes. A filter
// that is not there counts as idle.
STaskResult WaitBattlePlaneFilters(CTaskInfo* task);
