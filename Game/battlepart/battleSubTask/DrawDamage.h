// One number of the battle over its target: the damage or recovery of one target as digits that
// are released one after another from the right, bounce three times, hold and fade; or a total in
// a panel that slides in at the lower left and stays. A shown number can count on to a new value.
// The battle keeps the targets' numbers in sub-tasks 21 to 23 and the chain total in 24. Main
// thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"

constexpr DWORD DAMAGE_DIGITS = 12;
constexpr DWORD DAMAGE_KINDS = 5;
constexpr INT DAMAGE_DIGIT_ADVANCE = 28;
constexpr INT DAMAGE_MENU_LIFT = 40;  // numbers stand this much higher while a command menu is open

// What a kind's digit does once released: nothing yet, three hops, stand at once, shrink in from
// twice its size, or fade out.
enum EDamageMotion : DWORD {
    DAMAGE_MOTION_NONE = 0,
    DAMAGE_MOTION_BOUNCE,
    DAMAGE_MOTION_STATIC,
    DAMAGE_MOTION_POP,
    DAMAGE_MOTION_FADE,
};

// A kind's row: whether it fades after its hold (else it stays until the battle ends it), its
// glyph set and battle texture, whether its digits sit in the total panel, the motions its
// digits start and end with, and the delay between two digits' releases.
struct SDamageMotionRow {
    bool endMotion;
    DWORD glyphSet;
    DWORD texture;
    bool panel;
    EDamageMotion start;
    EDamageMotion end;
    INT releaseDelayMs;
};
// Row 0..4; null for another kind.
const SDamageMotionRow* GetDamageMotionRow(INT kind);

struct SDamageDigit {
    DWORD texture = 0;
    DWORD glyphSet = 0;
    BYTE digit = 0;
    INT x = 0, y = 0;  // the glyph's centre before its offset
    RECT source{};
    float scaleX = 1, scaleY = 1;
    DWORD color = 0xFFFFFF;
    INT alpha = 255;
    INT dx = 0, dy = 0;
    EDamageMotion motion = DAMAGE_MOTION_NONE;
    bool motionStarted = false;
    bool finished = false;
    bool drawn = false;  // set by the first start motion: an unreleased digit is not drawn
    SFixedRamp timer;
    INT hop = 0;
    bool falling = false;
    bool fallPending = false;
    SFixedRamp alphaRamp;
    CTween height;   // or scale x
    CTween heightY;  // scale y

    // Advances the motion by ms; the first call after a new motion only sets it up.
    void Step(INT ms);
};

class CWork_DrawDamage : public CWork_Battle {
public:
    // Lays the value's digits out around (x, y), as a re-layout (keeping the release and motions)
    // or as a new number (released from the right, its row's start function run).
    // E_INVALIDARG without a row.
    HRESULT Set(INT kind, LONG value, INT x, INT y, const SDamageMotionRow* row, bool relayout, DWORD color);
    // One frame of the main phase: the count, the panel, the releases and the motions. True when
    // everything of it has finished.
    bool StepMain(INT ms);
    // The vertical offset the digits are drawn with now.
    INT GetDrawOffset() const;

    INT m_Kind = 0;
    LONG m_Value = 0;
    INT m_X = 0, m_Y = 0;
    BYTE m_Digits[DAMAGE_DIGITS] = {};
    DWORD m_DigitCount = 1;
    const SDamageMotionRow* m_pRow = nullptr;
    CTween m_CountUp;
    SFixedRamp m_Release;
    SDamageDigit m_Records[DAMAGE_DIGITS];
    bool m_OutroStarted = false;
    bool m_Done = false;
    bool m_OverlayOn = false;
    CTween m_OverlayX, m_OverlayY;
    SFixedRamp m_OverlayAlpha{0, 0, 255 * 65536, 255};
};

// The number in the slot under the parent at the priorities (made when the slot is empty, shown),
// of the kind at (x, y + 40) in the colour. E_INVALIDARG without a parent or for a kind outside
// 0..4, E_FAIL when the task can't be made; reported. A number already in the slot takes the new
// value; its digits that have stopped moving show it without moving again.
HRESULT StartDamagePopup(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority,
                         INT kind, INT x, INT y, LONG value, DWORD color);
// The shown value counts linearly to the new one over 0.5 s, from whichever phase the number is
// in. E_INVALIDARG without a number task.
HRESULT SetDamageValue(CTaskInfo* task, LONG value);
