// The bars that float beside every living fighter: its HP and, below it, its action gauge, cut from
// "Btl_Digit.png". The task has no move of its own; it reads the fighters when it draws. Main
// thread only.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr INT BATTLE_HP_BAR_WIDTH = 124;     // the strips' full width
constexpr INT BATTLE_HP_BAR_LOWEST_Y = 482;  // an origin this low or lower is off the view
constexpr DWORD BATTLE_HP_BAR_PIECES = 3;    // frame, HP strip, gauge strip

class CWork_BattleDrawHPBar : public CWork_Battle {
public:
    // The fighter's pieces in drawing order, placed relative to its bar origin (the screen position
    // moved by (-62, -40) on side 0, (-62, +50) on side 1). False when it gets no bars: dead, or
    // the origin at or below the view's lowest line.
    static bool LayOutBar(const CBattleChar& character, LONG side, POINT screen, POINT* origin,
                          SBattleRectItem (&pieces)[BATTLE_HP_BAR_PIECES]);
    // Draws the bars of one fighter standing at the screen position; nothing without bars or
    // without the digit texture.
    static HRESULT DrawBar(const CBattleChar& character, LONG side, POINT screen);
    // Draw function: every present, living fighter of both sides at the screen position of its
    // playing animation. The first failure is reported and answers the error result.
    static STaskResult Draw(CTaskInfo* task);
};

// The bar task in the slot under the parent (the battle's sub-task 31 priorities), shown. As every
// battle sub-task: a slot that already holds a task is left as it is; E_INVALIDARG without a
// parent, E_FAIL when it can't be made, both reported.
HRESULT StartBattleDrawHPBar(CTaskInfo* parent, CTaskInfo** slot);
