// The battle's status panel along the bottom of the screen: the bottom bar, a header strip and a
// row for each fighter of the player's side (face, name, HP with its bar and damage trail, the
// action gauge with its bar and preview, the enemy's marks, the current skill's value). The focus
// draw shows only the acting (or a chosen) fighter's row and, at the left, small panels of the
// others. A sub-task of the battle, made once per battle and driven by the battle's calls; it binds
// the six fighters of the control at its first frame. Animations step with the battle's step time
// (eight times the frame's time while fast-forward is held), also while hidden. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

constexpr DWORD STATUS_PANEL_ENTRIES = 6;  // side x 3 + slot
constexpr DWORD STATUS_COUNTER_MS = 800;   // HP and gauge counters
constexpr DWORD STATUS_TRAIL_MS = 400;
constexpr INT STATUS_SHAKE_MS = 200;

// One battle position of the panel.
struct SStatusPanelEntry {
    INT trailValue = 0;  // the HP the damage trail last settled on
    CTween trailTween;
    CBattleChar* character = nullptr;  // bound at the first frame
    CCharData keptCopy;                // as of the last refresh
    INT gaugePreview = 0;              // pending gauge change: > 0 gain, < 0 loss
    CTween hpCounter;
    CTween gaugeCounter;
    INT glowPhase = 0;  // 1: the next pulse rises
    CTween glowTween;   // alpha of the glow over the gauge
    CBattleTextLabel nameLabel;
    SFixedRamp shake;
};

// The HP the entry's damage trail shows: where it settled, or the running trail's value truncated.
inline INT GetStatusTrailHp(const SStatusPanelEntry& e) {
    return e.trailTween.IsRunning() ? static_cast<INT>(e.trailTween.GetCurrent()) : e.trailValue;
}

class CWork_BattleDrawStatus : public CWork_Battle {
public:
    // One frame of each draw mode, laid out into the list.
    HRESULT LayoutNormal(CBattleHudList* list);
    HRESULT LayoutFocus(CBattleHudList* list);
    // A fighter's row at its origin, as side c and slot d; the focus variant places its highlight
    // as the focus draw does. E_INVALIDARG without a character, for side >= 2 or slot >= 3.
    HRESULT DrawPanel(CBattleHudList* list, INT x, INT y, DWORD c, DWORD d, CBattleChar* character, bool focus);
    // A small panel: backing, face, name and gauge, without HP, marks or shake.
    HRESULT DrawMiniPanel(CBattleHudList* list, INT x, INT y, DWORD c, DWORD d, CBattleChar* character);

    SStatusPanelEntry* FindEntry(const CBattleChar* character);

    INT m_PanelsShown = 1;
    CBattleChar* m_pFocusChar = nullptr;
    SStatusPanelEntry m_Entries[STATUS_PANEL_ENTRIES];
    CBattleHudList m_List;
    CDigitSprite m_Digits;
};

// Every operation takes the panel's task first; a null task answers 0 and does nothing. Failures
// are reported ("Invalid Argument." for a missing character, "Error." otherwise) and answered.
//
// The panel in the owner slot under the battle task, hidden, drawing normally; once (a filled
// slot: 0). E_INVALIDARG without a parent; E_FAIL when it can't be made.
HRESULT StartBattleStatus(CTaskInfo* parent, CTaskInfo** slot);
HRESULT ShowBattleStatus(CTaskInfo* task, bool shown);
// Forgets the focus character; the focus draw with the flag, else the normal draw.
HRESULT SetBattleStatusDrawMode(CTaskInfo* task, bool focus);
// For every bound fighter: with the flag, an HP or gauge that differs from the kept copy counts
// from the copy's value to the new one over 0.8 s; the glow pulses while the fighter is ready
// (a running pulse goes on) and stops when it is not; then a new copy is kept.
HRESULT RefreshBattleStatus(CTaskInfo* task, bool animate);
// The damage trails settle on the current HP at once, or move there over 0.4 s.
HRESULT ResetBattleStatusTrail(CTaskInfo* task);
HRESULT StartBattleStatusTrail(CTaskInfo* task);
// A 200 ms shake of the fighter's row; a fighter the panel does not show is ignored.
HRESULT ShakeBattleStatus(CTaskInfo* task, CBattleChar* character);
HRESULT StopBattleStatusGlow(CTaskInfo* task, CBattleChar* character);
// Ignored for a fighter who is down.
HRESULT SetBattleStatusGaugePreview(CTaskInfo* task, CBattleChar* character, INT value);
HRESULT SetBattleStatusPanelsShown(CTaskInfo* task, INT shown);
HRESULT SetBattleStatusFocusChar(CTaskInfo* task, CBattleChar* character);
// The fighter's entry, or null.
SStatusPanelEntry* GetBattleStatusEntry(CTaskInfo* task, const CBattleChar* character);
// The trail's HP: its settled value, or the running trail's value truncated.
HRESULT GetBattleStatusTrailValue(CTaskInfo* task, const CBattleChar* character, INT* value);
