// What the skill cards of the status screens share: the number tables of the skill page, the way
// each effect kind shows its value, and the dash marks that stand for a value a skill lacks.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Game/StatusWindow/DigitBairitu.h"

struct SCharSkill;

// The skill page's digits (0..9, plus, minus, the extra part), its multiplier point and suffix.
extern const SSpritePart SKILL_CARD_DIGITS[SPRITE_NUMBER_PARTS];
extern const SSpritePart SKILL_CARD_POINT;
extern const SSpritePart SKILL_CARD_SUFFIX;

constexpr COLORREF SKILL_CARD_RAISED = 0x80FF80;
constexpr COLORREF SKILL_CARD_LOWERED = 0x8080FF;
constexpr COLORREF SKILL_CARD_WHITE = 0xFFFFFF;
constexpr DWORD SKILL_EFFECT_KINDS = 9;

// How an effect kind 1..9 shows its value.
struct SSkillEffectStyle {
    bool multiplier;  // through the multiplier drawer, else a number with the flags
    bool negated;
    DWORD numberFlags;
    INT digitOffset;
    COLORREF colour;
};
// Null for kind 0 and for a kind above 9, which show dashes.
const SSkillEffectStyle* GetSkillEffectStyle(DWORD kind);
// The label row of the kind: 1..9 as they are; kinds 6 and 7 become 10 and 11 when `altLabels`.
DWORD GetSkillEffectLabel(DWORD kind, bool altLabels);
// The effect's signed 16-bit value as the kind shows it (negated for the lowering kinds).
LONG GetSkillEffectShownValue(DWORD kind, WORD stored);

// Three dash parts from (x, y), `step` pixels apart, in the sprite's texture.
HRESULT AddSkillCardDashes(CGsSprite* sprite, INT x, INT y, INT step, const RECT& source, COLORREF colour,
                           WORD alpha);
// Queues the effect's value at (x, y) in its style: the multiplier drawer or a number of the digits.
HRESULT AddSkillEffectValue(CGsSprite* sprite, CDigitBairitu* multiplier, const SSpritePart* digits, INT x, INT y,
                            DWORD kind, WORD stored, WORD alpha);
