/*
 * Holds the number pictures and the style table for the effect values on skill cards, and queues
 * values and dashes into a sprite. AddSkillEffectValue looks up the kind's style, gets the signed
 * value from GetSkillEffectShownValue and hands it to one of two number drawers. The callers own
 * the sprite and its texture.
 */
#include "Game/StatusWindow/SkillCardStyle.h"

#include "Lib/app/Log.h"

namespace {

// Digits stand 19 pixels apart: digit 3 starts at 682 + 57 = 739.
constexpr SSpritePart kDigit(INT n) { return {0, 0, 682 + 19 * n, 10, 18, 17, 16}; }

// Indexed by kind - 1, so the order of the rows is the order of the kinds.
constexpr SSkillEffectStyle kEffects[SKILL_EFFECT_KINDS] = {
    {false, false, 0x100, 4, SKILL_CARD_RAISED},   {true, false, 0, 3, SKILL_CARD_RAISED},
    {true, true, 0, 3, SKILL_CARD_LOWERED},        {true, false, 0, 3, SKILL_CARD_RAISED},
    {true, true, 0, 3, SKILL_CARD_LOWERED},        {false, false, 0x10, 2, SKILL_CARD_RAISED},
    {false, true, 0x10, 2, SKILL_CARD_LOWERED},    {false, false, 0x10, 8, SKILL_CARD_WHITE},
    {false, false, 0x10, 4, SKILL_CARD_WHITE}};

}  // namespace

const SSpritePart SKILL_CARD_DIGITS[SPRITE_NUMBER_PARTS] = {
    kDigit(0), kDigit(1), kDigit(2), kDigit(3), kDigit(4), kDigit(5), kDigit(6), kDigit(7), kDigit(8), kDigit(9),
    {0, 0, 872, 10, 18, 18, 19}, {0, 5, 891, 15, 18, 7, 19}, {0, 0, 910, 10, 20, 17, 16}};
const SSpritePart SKILL_CARD_POINT{0, 10, 973, 19, 8, 7, 0};
const SSpritePart SKILL_CARD_SUFFIX{0, 0, 953, 9, 19, 17, 0};

const SSkillEffectStyle* GetSkillEffectStyle(DWORD kind) {
    return kind >= 1 && kind <= SKILL_EFFECT_KINDS ? &kEffects[kind - 1] : nullptr;
}

DWORD GetSkillEffectLabel(DWORD kind, bool altLabels) {
    if (altLabels && (kind == 6 || kind == 7)) return kind + 4;
    return kind;
}

LONG GetSkillEffectShownValue(DWORD kind, WORD stored) {
    // The cast restores the sign of the stored word: 0xFFEC becomes -20, which a negated kind
    // shows as 20.
    const LONG value = static_cast<SHORT>(stored);
    const SSkillEffectStyle* style = GetSkillEffectStyle(kind);
    return style && style->negated ? -value : value;
}

HRESULT AddSkillCardDashes(CGsSprite* sprite, INT x, INT y, INT step, const RECT& source, COLORREF colour,
                           WORD alpha) {
    const INT width = source.right - source.left;
    const INT height = source.bottom - source.top;
    for (INT i = 0; i < 3; ++i) {
        // A failed add ends the loop, but the dashes queued before it stay in the sprite.
        const HRESULT hr = sprite->AddRect(x + step * i, y, width, height, &source, colour, alpha);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : dash marks : hr=0x%08x", hr);
    }
    return S_OK;
}

HRESULT AddSkillEffectValue(CGsSprite* sprite, CDigitBairitu* multiplier, const SSpritePart* digits, INT x, INT y,
                            DWORD kind, WORD stored, WORD alpha) {
    const SSkillEffectStyle* style = GetSkillEffectStyle(kind);
    // A kind without a style queues nothing and still succeeds; dashes are left to the caller. The
    // multiplier drawer is used for kinds 2 to 5 only.
    if (!style) return S_OK;
    const LONG value = GetSkillEffectShownValue(kind, stored);
    const HRESULT hr = style->multiplier
                           ? multiplier->Draw(sprite, x, y, style->colour, alpha, value)
                           : SpriteAddNumber(sprite, x, y, style->colour, alpha, digits, style->numberFlags, value, 1);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : effect %u value %d : hr=0x%08x", kind, value, hr);
    return S_OK;
}
