// The side effects of a skill in use: a plate per effect (at most two) that slides in from the
// screen's edge on the targets' side, with the faces of the affected fighters, an icon of the effect
// kind and its value, green when raised and red when lowered. The plates hold 1.2 s, fade out and
// the task ends itself. It steps with the battle's step time. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Game/battlepart/battleSubTask/BattleHudList.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTween.h"
#include "Game/datachar/SkillData.h"

constexpr DWORD SKILL_EFFECT_PLATES = 2;
constexpr DWORD SKILL_EFFECT_TARGETS = 3;
constexpr DWORD SKILL_EFFECT_SIDE_PLACES = 3;  // a side's plate places and fades
constexpr DWORD SKILL_EFFECT_KIND_LAST = 9;  // kinds 1..9 have an icon; others show no plate
constexpr DWORD SKILL_EFFECT_SLIDE_MS = 500;
constexpr DWORD SKILL_EFFECT_HOLD_MS = 1200;
constexpr INT SKILL_EFFECT_FADE_MS = 300;

class CWork_BattleDrawSkillEffect : public CWork_Battle {
public:
    CWork_BattleDrawSkillEffect();
    ~CWork_BattleDrawSkillEffect() override = default;

    // The skill (required) and mode 0 or 1, else E_INVALIDARG. Takes the current action's targets
    // without the no-target mark (only the first unless it hits several) and a plate for each of
    // the skill's effects with a kind of 1..9, each sliding in over 500 ms. 1 when there is no such
    // target or effect: nothing to show.
    HRESULT Setup(const SCharSkill* skill, LONG mode);
    // Advances the plates' places and fades by dt milliseconds; true while any of them runs.
    bool StepPlates(DWORD dt);
    // Every plate fades from opaque to clear over 300 ms.
    void StartFade();
    HRESULT Layout(CBattleHudList* list);

    // The plate n of the targets' side.
    DWORD PlateIndex(DWORD n) const { return static_cast<DWORD>(m_TargetSide) * SKILL_EFFECT_SIDE_PLACES + n; }

    SCharSkill m_Skill{};
    LONG m_Mode = 0;
    LONG m_TargetSide = 0;
    CBattleChar* m_pTargets[SKILL_EFFECT_TARGETS] = {};
    LONG m_PlateCount = 0;
    LONG m_Kinds[SKILL_EFFECT_PLATES] = {};
    SHORT m_Values[SKILL_EFFECT_PLATES] = {};
    CTween3 m_Places[BATTLE_SIDES * SKILL_EFFECT_SIDE_PLACES];
    SFixedRamp m_Fades[BATTLE_SIDES * SKILL_EFFECT_SIDE_PLACES];
    CBattleHudList m_List;
};

// The glyphs of the plates' numbers on "BTL_SkillEffect.png".
CDigitSprite MakeSkillEffectDigits();

// Creates the display in the owner slot under the battle task when the slot is empty (shown, from
// its slide-in); then, every call, sets it up for the skill in the mode (a repeated call slides its
// plates in again from where its phase stands). With nothing to show it ends at its next move,
// hidden. E_INVALIDARG without a parent, E_FAIL when it can't be made, a set-up's failure: each
// reported.
HRESULT StartBattleSkillEffect(CTaskInfo* parent, CTaskInfo** slot, LONG mode, const SCharSkill* skill);
