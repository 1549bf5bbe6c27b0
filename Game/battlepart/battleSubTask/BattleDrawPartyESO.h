// Where each fighter stands and which motion it plays while the battle runs: the formation by side
// and area, the slide of a side when its fighters change area, the slide of the acting fighter to
// the front, the line-up of one area, stopping the fighters not concerned and the end poses. The
// task draws nothing: after each change it attaches the fighters' animations to the battle's
// animation drawing, nearer ones last. The battle keeps it in sub-task 4. Main thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

class CVGSCamera;

constexpr DWORD BATTLE_PARTY_MOVE_PRIORITY = 5004;
constexpr DWORD BATTLE_PARTY_DRAW_PRIORITY = 5014;
constexpr DWORD BATTLE_PARTY_AREA_CHANGE_MS = 500;
constexpr DWORD BATTLE_PARTY_FOCUS_MS = 800;
constexpr DWORD BATTLE_PARTY_MOVERS = 3;

// The formation position of the index-th fighter (0..2) of an area (0..2) of a side (0..1):
// side 0 stands in three rows towards the camera, side 1 all at one point.
D3DXVECTOR3 GetBattlePartyPosition(DWORD side, DWORD area, DWORD index);

struct SPartyMoveState {
    DWORD count = 0;
    CBattleChar* chars[BATTLE_PARTY_MOVERS] = {};
    CTween* tweens[BATTLE_PARTY_MOVERS] = {};
    D3DXVECTOR3 start[BATTLE_PARTY_MOVERS] = {};
    D3DXVECTOR3 target[BATTLE_PARTY_MOVERS] = {};
    float offsets[BATTLE_PARTY_MOVERS] = {};
};

class CWork_BattleDrawPartyESO : public CWork_Battle {
public:
    enum ESlideMode : LONG { SLIDE_AREA_CHANGE = 0, SLIDE_FOCUS = 1 };

    // The six slots of the battle control (side 0's three, then side 1's), present or not.
    void Init();
    // Each side's fighters of areas 0..2 stand at their formation positions, attached in that
    // order, and keep their index within the area.
    HRESULT PlaceAll();
    // Every present, living fighter starts its wait motion; then the formation.
    HRESULT WaitAll();
    // Side 1, then side 0, each farthest (largest z) first, attached in that order.
    HRESULT SortAndAttach();
    // The acting fighter's side walks from where it stood to the formation over the time; a
    // fighter whose x changes by more than 0.1 runs (towards smaller x motion 1, else 3) and stands
    // at its start at once.
    HRESULT StartAreaChange(CBattleChar* acting, DWORD durationMs);
    // One step of dt milliseconds; false once every slide has ended.
    HRESULT StepAreaChange(INT dtMs, bool* running);
    // The others step back (motion 2) and the acting fighter slides from its formation place to
    // the front (x 0, z 0) over the time, its x drift reported to the battle task by the steps.
    HRESULT StartFocus(CBattleChar* acting, DWORD durationMs);
    HRESULT StepFocus(CTaskInfo* task, INT dtMs, bool* running);
    // The acting fighter becomes the given one; then LineUpArea.
    HRESULT WaitArea(CBattleChar* acting);
    // The given fighter's side and area stand in a row on the front line, 200 apart, living ones
    // in their wait motion; the given one's living predecessors decide where the row starts, so
    // the given one stands at x 0 when none of them is dead.
    HRESULT LineUpArea(CBattleChar* acting);
    // With all, every present fighter but the acting one stops; else those differing from the
    // given one both in side and in area.
    HRESULT StopMotions(CBattleChar* given, bool all);
    // Side 0's fighters pose (hit motion when dead or hurt is set, else the win motion) at the
    // front in slot order, non-fighters and side 1 stop.
    HRESULT SetEndPoses(bool hurt);

    // First move: WaitAll, then idle.
    static STaskResult PhaseStart(CTaskInfo* task);
    static STaskResult PhaseAreaChange(CTaskInfo* task);
    static STaskResult PhaseFocus(CTaskInfo* task);

    CBattleChar* m_pChars[BATTLE_FIGHTERS] = {};
    CTween m_Slides[BATTLE_FIGHTERS];
    D3DXVECTOR3 m_Reference{0, 0, 0};  // where the acting fighter stood by the drift reported so far
    LONG m_SlideMode = SLIDE_AREA_CHANGE;
    CBattleChar* m_pActing = nullptr;
    SPartyMoveState m_Move;
    // The battle field's camera; with it each placement also keeps the fighter's screen point.
    const CVGSCamera* m_pCamera = nullptr;

private:
    HRESULT InrPlace(CBattleChar* c, const D3DXVECTOR3& at);
    HRESULT InrSetMotion(CBattleChar* c, LONG mode);
    HRESULT InrStop(CBattleChar* c);
    LONG InrIndexOf(const CBattleChar* c) const;
};

// The operations below do nothing for a null task (S_OK) and report failures.
//
// The party task in the slot under the parent, hidden, idle after its first move has placed
// everyone in the wait motion; its placements keep the screen points under the battle camera. E_INVALIDARG without a parent; a slot that holds a task: S_OK.
HRESULT StartBattleDrawPartyESO(CTaskInfo* parent, CTaskInfo** slot);
HRESULT BattlePartyWaitAll(CTaskInfo* task);
HRESULT BattlePartyFocusActor(CTaskInfo* task, CBattleChar* acting);
// The row value must be 0..2 (E_INVALIDARG).
HRESULT BattlePartyChangeArea(CTaskInfo* task, CBattleChar* acting, LONG row);
HRESULT BattlePartyStopMotions(CTaskInfo* task, CBattleChar* given, bool all);
HRESULT BattlePartyLineUpArea(CTaskInfo* task, CBattleChar* acting);
HRESULT BattlePartySetEndPoses(CTaskInfo* task, bool hurt);
// True without a task or when that slide no longer runs.
bool BattlePartyIsFocusDone(CTaskInfo* task);
bool BattlePartyIsAreaChangeDone(CTaskInfo* task);
