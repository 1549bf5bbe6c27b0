// The battle's time line and the acting fighter's panel. At the top right the icons of up to four
// fighters, ordered by how soon they act, slide into four slots whenever the battle arranges them;
// at the top left the panel of one shown fighter: HP bar with its damage trail and numbers, the
// gauge with the preview of the skill under the menu's cursor, a glow while ready, a shake when
// hit, and below it the short name and power of its chosen skill. Sub-task 17 of the battle,
// driven by the battle's calls; it steps with the battle's step time. Main thread only.
#pragma once

#include <vector>

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

constexpr DWORD TIME_LINE_ICONS = 6;       // side x 3 + slot
constexpr DWORD TIME_LINE_SLOTS = 4;       // icons shown at most
constexpr INT TIME_LINE_START_X = 400;     // where an icon first stands, off the right edge
constexpr DWORD TIME_LINE_SLIDE_MS = 400;

struct STimeLineIcon {
    STimeLineIcon() { position.Start(0, TIME_LINE_START_X, 0, 0, TIME_LINE_START_X, 0, 0, 0); }

    INT visible = 0;
    CBattleChar* character = nullptr;
    INT sortKey = 0;
    INT slotX = TIME_LINE_START_X;
    INT slotY = 0;
    CTween3 position;  // from the time line's origin
    INT bounce = 0;    // 1 while the ready mark drops, 0 while it rises back
    CTween bounceTween;
};

class CWork_BattleDrawTimeLine : public CWork_Battle {
public:
    // Orders the living fighters (gauge remaining, then the longer ready first; chained and then
    // acting fighters ahead) and slides the first four into the slots.
    void Arrange();
    // One frame's step of dt milliseconds.
    void Step(DWORD dt);
    // With the flag, HP and gauge changes since the copy count over 0.8 s; the glow follows the
    // ready flag (a running pulse goes on); the copy is taken anew (its failure answered).
    HRESULT UpdateStatus(bool animate);
    HRESULT Layout(CBattleHudList* list);

    STimeLineIcon m_Icons[TIME_LINE_ICONS];
    // The icons in the order of the last arrangement, the shown ones first.
    STimeLineIcon* m_pOrder[TIME_LINE_ICONS] = {};
    DWORD m_OrderCount = 0;
    SCharSkill* m_pCachedSkill = nullptr;
    CBattleTextLabel m_SkillLabel;
    CBattleChar* m_pChar = nullptr;  // the fighter the panel shows
    INT m_TrailHp = 0;
    CTween m_TrailTween;
    CCharData m_Copy;  // of the shown fighter, after every status update
    INT m_GaugePreview = 0;
    CTween m_HpTween;
    CTween m_GaugeTween;
    DWORD m_GlowPhase = 0;
    CTween m_GlowTween;
    SFixedRamp m_Shake;
    CBattleHudList m_List;
    CDigitSprite m_Digits;

private:
    void InrStartGlowPulse(bool fromZero);
};

// Every operation takes the time line's task first; a null task answers S_OK and does nothing.
//
// The time line in the owner slot under the battle task, hidden (the battle shows it); once (a
// filled slot: S_OK). E_INVALIDARG without a parent; E_FAIL when it can't be made.
HRESULT CreateBattleTimeLine(CTaskInfo* parent, CTaskInfo** slot);
HRESULT ArrangeBattleTimeLine(CTaskInfo* task);
// The fighter the panel shows (null: none); its trail stands at its HP and its data is copied.
HRESULT SetBattleTimeLineChar(CTaskInfo* task, CBattleChar* character);
HRESULT UpdateBattleTimeLineStatus(CTaskInfo* task, bool animate);
HRESULT ResetBattleTimeLineTrail(CTaskInfo* task);
// The trail moves to the fighter's HP over 0.4 s.
HRESULT AnimateBattleTimeLineTrail(CTaskInfo* task);
// Each only for the shown fighter: a 200 ms shake, the glow stopped at 0, the gauge preview (not
// for a fighter who is down).
HRESULT ShakeBattleTimeLine(CTaskInfo* task, CBattleChar* character);
HRESULT StopBattleTimeLineGlow(CTaskInfo* task, CBattleChar* character);
HRESULT SetBattleTimeLinePreview(CTaskInfo* task, CBattleChar* character, INT value);

// The pieces of "Btl_Base.png" that it cuts.
std::vector<RECT> GetTimeLineBasePieces();
