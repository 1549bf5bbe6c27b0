// The names of the skills in use, near the upper middle of the screen: the current skill on its slot
// with its type plate, the side cell of the acting fighter and an emblem with a marker per attribute
// bit; the previously used skill above it and the next one sliding in from the right. An advance
// moves the next plate into the current place and the current one up into the previous place. It
// steps with the battle's step time and lives until the battle ends it. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

struct SCharSkill;

enum ESkillNameSlot : DWORD { SKILL_NAME_PREVIOUS = 0, SKILL_NAME_CURRENT, SKILL_NAME_NEXT, SKILL_NAME_SLOTS };
constexpr POINT SKILL_NAME_CURRENT_PLACE{264, 171};
constexpr POINT SKILL_NAME_PREVIOUS_PLACE{244, 126};
constexpr POINT SKILL_NAME_NEXT_FROM{720, 198};
constexpr POINT SKILL_NAME_NEXT_PLACE{284, 198};
constexpr POINT SKILL_NAME_TYPE_PLACE{239, 149};
constexpr DWORD SKILL_NAME_SLIDE_MS = 300;

class CWork_BattleDrawSkillName : public CWork_Battle {
public:
    CWork_BattleDrawSkillName() = default;
    ~CWork_BattleDrawSkillName() override = default;

    // The three labels made (font 18, black edge at level 224). A failure is answered.
    HRESULT CreateLabels();
    // The skill (required, E_INVALIDARG) in front, its name on the current label, placed at once;
    // its appear animation starts: the first marker and the label fade in over 300 ms, the
    // markers shrink from 1.4 and the type plate and the slot base open from 0.1 in height.
    HRESULT SetCurrent(SCharSkill* skill);
    // The skill (required, E_INVALIDARG) slides in from the right over 300 ms.
    HRESULT SetNext(SCharSkill* skill);
    // A next skill other than the current one slides into the current place, and a current one
    // up into the previous place, over 300 ms; an equal one moves nothing.
    void Advance();
    // Previous = current, current = next, next = none. A new current skill stands at once at full
    // size and alpha; a previous one takes its place and name at once.
    HRESULT Shift();
    // Advances every fade, tween and place by dt milliseconds; true while any of them runs.
    bool Step(DWORD dt);
    HRESULT Layout(CBattleHudList* list);

    CBattleChar* m_pChar = nullptr;  // the acting fighter
    SCharSkill* m_pSkills[SKILL_NAME_SLOTS] = {};
    CBattleTextLabel m_Labels[SKILL_NAME_SLOTS];
    CTween3 m_Places[SKILL_NAME_SLOTS];
    SFixedRamp m_MarkerFade;  // the first marker's
    SFixedRamp m_LabelFade;
    CTween m_MarkerScale;
    CTween m_PlateScale;  // the type plate's and the side cell's height
    CTween m_BaseScale;   // the slot bases' height
    CBattleHudList m_List;
};

// The type plate of a skill's attribute bits 0x1, 0x2 and 0x4: none 0, one alone 1 to 3, two of
// them 4 to 6, all three 7.
DWORD GetSkillTypeIndex(DWORD attribute);

// The display in the owner slot under the battle task, shown, with the skill of the character
// current. E_INVALIDARG without a parent; a filled slot: S_OK, nothing else; E_FAIL when it can't
// be made; a missing skill E_INVALIDARG. Failures are reported.
HRESULT StartBattleSkillName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, SCharSkill* skill);
// The next skill (E_INVALIDARG without one) and the acting character. S_OK without a task.
HRESULT SetBattleSkillNameNext(CTaskInfo* task, CBattleChar* character, SCharSkill* skill);
// Starts the advance (Advance, then Shift once nothing moves any more) and sets the acting
// character. S_OK without a task.
HRESULT AdvanceBattleSkillName(CTaskInfo* task, CBattleChar* character);
