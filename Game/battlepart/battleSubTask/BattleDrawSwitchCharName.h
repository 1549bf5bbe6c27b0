// The names shown when the battle switches fighters after an action: two plates side by side in
// the lower half of the screen, opening and fading in over 500 ms, with three arrows between them
// blinking one after another from left to right; after a hold of 1.2 s the task ends itself. It
// steps with the battle's step time. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"

constexpr DWORD SWITCH_NAME_ARROWS = 3;
constexpr INT SWITCH_NAME_APPEAR_MS = 500;
constexpr DWORD SWITCH_NAME_HOLD_MS = 1200;
constexpr INT SWITCH_NAME_ARROW_MS = 300;

class CWork_DrawSwitchCharName : public CWork_Battle {
public:
    CWork_DrawSwitchCharName() { Reset(); }
    ~CWork_DrawSwitchCharName() override { Reset(); }

    // No fighters or names; the plates closed; the arrows' fades from 0 towards 255, 200, 100
    // and 0 ms under way.
    void Reset();
    // Both fighters required (E_INVALIDARG); their names on the plates, which start to open.
    HRESULT Setup(CBattleChar* left, CBattleChar* right);
    // Advances by dt milliseconds; true while the plates still open. The arrows never stop.
    bool Step(DWORD dt);
    HRESULT Layout(CBattleHudList* list);

    CBattleChar* m_pLeft = nullptr;   // the acting fighter
    CBattleChar* m_pRight = nullptr;  // its switch partner
    CBattleTextLabel m_Labels[2];
    SFixedRamp m_PlateFade;
    CTween m_PlateHeight;
    SFixedRamp m_ArrowFades[SWITCH_NAME_ARROWS];
    INT m_ArrowFalling[SWITCH_NAME_ARROWS] = {};  // 1 while fading out
    CBattleHudList m_List;
};

// The display in the owner slot under the battle task, shown at once; once (a filled slot: S_OK).
// E_INVALIDARG without a parent or either fighter; E_FAIL when it can't be made; a name that can't
// be made its failure. Failures are reported.
HRESULT StartBattleSwitchCharName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* left, CBattleChar* right);
