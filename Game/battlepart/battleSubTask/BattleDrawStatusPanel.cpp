// How the status panel lays out one fighter: its full row and its small panel.
#include <algorithm>

#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleHudChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Platform/win/Random.h"

namespace {

constexpr DWORD WHITE = 0xFFFFFFFF;

constexpr RECT HIGHLIGHT_SOURCE{656, 392, 696, 432};
constexpr RECT STRIP_SOURCE{0, 406, 520, 432};
constexpr RECT MINI_BACKING_SOURCE{387, 406, 521, 432};
constexpr RECT WARNING_SOURCE{132, 48, 176, 80};
constexpr INT HP_BAR_WIDTH = 204;
// Slightly narrower than the HP bar and drawn one pixel further right, so at full length the trail
// (182 to 381) stays within the bar (181 to 385).
constexpr INT TRAIL_WIDTH = 199;
constexpr INT GAUGE_BAR_WIDTH = 132;

// Tiles are 24 high from 108 on, and marks above 2 share the last one: 0 starts at 108, 1 at 132,
// 2 or more at 156.
RECT InrMarkSource(DWORD mark) {
    const LONG top = 108 + 24 * static_cast<LONG>(std::min<DWORD>(mark, 2));
    return {192, top, 256, top + 24};
}

// Badges lie side by side, 56 wide, so 2 gives 112 to 168. The caller has already limited the
// index to 0 to 2.
RECT InrBadgeSource(LONG p) {
    return {56 * p, 182, 56 * p + 56, 200};
}

// A pending change overrides the base colour, including the grey of a fighter who is down.
DWORD InrGaugeDigitColour(const SBattleGaugeView& g, DWORD base) {
    return g.preview > 0 ? HUD_GAIN : g.preview < 0 ? HUD_LOSS : base;
}

// Preview and main bars, then the glow of an entry.
void InrGaugeBars(CBattleHudList* list, CTexture* digit, INT x, INT y, INT glowX, INT glowY, const SBattleGaugeView& g,
                  const SStatusPanelEntry* e) {
    // Goes in before the main bar at the same origin, so a longer preview shows past its end:
    // ratios 0.75 and 0.5 give widths 99 and 66.
    list->Cut(digit, x, y, static_cast<INT>(GAUGE_BAR_WIDTH * g.previewRatio), 8, HUD_GAUGE_TINTED_SOURCE,
              g.preview > 0 ? HUD_GAIN : HUD_LOSS);
    // From 1.0 on the width is fixed at 132, so a larger ratio can't overrun the bar, and the full
    // artwork replaces the tinted one.
    if (g.mainRatio < 1.0f)
        list->Cut(digit, x, y, static_cast<INT>(GAUGE_BAR_WIDTH * g.mainRatio), 8, HUD_GAUGE_TINTED_SOURCE, g.barColour);
    else
        list->Cut(digit, x, y, GAUGE_BAR_WIDTH, 8, HUD_GAUGE_FULL_SOURCE, WHITE);
    if (e) {
        // Clamped before the shift, since 256 << 24 would lose its only bit and make the glow
        // vanish. A value of 128 gives 0x80FFFFFF.
        const DWORD alpha = static_cast<DWORD>(std::clamp(static_cast<INT>(e->glowTween.GetCurrent()), 0, 255));
        list->Sprite(digit, glowX, glowY, 144, 18, HUD_GLOW_SOURCE, alpha << 24 | 0xFFFFFF, EHudBlend::Add);
    }
}

bool InrArgumentsBad(DWORD c, DWORD d, const CBattleChar* character) {
    return !character || c >= BATTLE_SIDES || d >= BATTLE_SIDE_SLOTS;
}

}  // namespace

// Builds the row from back to front, with positions relative to x and y except for the highlight.
// Without the base texture nothing is drawn, and without the digit texture the row stops after its
// strip. A fighter without an entry still gets a row, but no name, glow, trail of its own or
// shake.
HRESULT CWork_BattleDrawStatus::DrawPanel(CBattleHudList* list, INT x, INT y, DWORD c, DWORD d,
                                          CBattleChar* character, bool focus) {
    if (InrArgumentsBad(c, d, character)) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const bool dead = character->IsDead();
    const DWORD base = dead ? HUD_GREY : WHITE;
    SStatusPanelEntry* e = FindEntry(character);
    if (e && e->shake.remaining > 0) {
        // The origin itself is moved, so strip, face, numbers and bars shake as one. With a
        // non-negative rand the offsets are -3 to 2 across and -1 to 0 down, drawn anew for each
        // frame.
        x += Platform::rand() % 6 - 3;
        y += Platform::rand() % 2 - 1;
    }
    CTexture* panel = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!panel) return S_OK;
    if (character == g_BattleCtrl.GetHead()) {
        // Repeats the y values of FOCUS_ROW[0] and ROW_PLACES[0]: slot 2 gives 508 + 56 = 564.
        // Moving the rows means changing these numbers too.
        const INT hy = focus ? 569 : 508 + 28 * static_cast<INT>(d);
        list->Sprite(panel, 134, hy, 656, 40, HIGHLIGHT_SOURCE, base, EHudBlend::Add);
    }
    list->Sprite(panel, x, y, 520, 26, STRIP_SOURCE, base);
    CTexture* digit = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    if (!digit) return S_OK;

    const LONG maxHp = character->GetMaxHp();
    LONG hp = character->GetHp();
    // A maximum of 0 gives an empty bar instead of a division by zero.
    float hpRatio = maxHp > 0 ? static_cast<float>(hp) / maxHp : 0.0f;
    // Taken from the real HP before the counter replaces hp, so the bar has its final colour while
    // the number is still counting.
    const DWORD hpColour = CCharData::GetHpColor(hp, maxHp);
    const INT trailHp = e ? GetStatusTrailHp(*e) : hp;
    const float trailRatio = maxHp > 0 ? static_cast<float>(trailHp) / maxHp : 0.0f;
    // The ratio is worked out again so that bar and number move together: a counted 410 of 1000
    // gives 0.41 and a bar of 83 pixels.
    if (e && e->hpCounter.IsRunning()) {
        hp = static_cast<LONG>(e->hpCounter.GetCurrent());
        hpRatio = maxHp > 0 ? static_cast<float>(hp) / maxHp : 0.0f;
    }
    const SBattleGaugeView gauge = GetBattleGaugeView(character, e ? &e->gaugeCounter : nullptr, e ? e->gaugePreview : 0);

    const SCharSkill* skill = GetBattleCurrentSkill(character);
    SSkillGrowthDiff diff{};
    // Without a skill the diff stays cleared, and its colour is still asked for at the end of the
    // row.
    diff.Clear();
    if (skill) {
        const HRESULT hr = diff.Compute(&skill->base, &skill->current, (skill->flags & SKILL_FLAG_COLUMN1) != 0);
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
    }

    const LONG p = character->GetArea();
    // The area indexes marks, so its range is checked first. The marks come from the fighter in
    // slot 0 of side 1, and the whole block is left out when that slot is empty.
    if (c == 0 && p >= 0 && p < 3 && g_BattleCtrl.GetCharacter(1, 0)) {
        DWORD marks[3] = {};
        GetBattleRowMarks(g_BattleCtrl.GetCharacter(1, 0), marks);
        list->Sprite(digit, x - 88, y, 64, 24, InrMarkSource(marks[p]), base);
        // The warning needs a nonzero mark and can be suppressed per fighter by a flag; the mark
        // and the badge are drawn either way.
        if (marks[p] != 0 && !(character->GetBattleFlags() & HUD_CHAR_NO_WARNING))
            list->Sprite(digit, x - 125, y - 3, 44, 32, WARNING_SOURCE, base);
        list->Sprite(digit, x - 82, y + 3, 56, 18, InrBadgeSource(p), base);
    }

    AddBattleFace(list, character, x - 26, y - 5, base);
    if (e) list->Label(&e->nameLabel, x + 7, y + 2, e->nameLabel.GetText(), 255, base);

    // Uses the counted HP, so the number can change colour midway. The half is an integer
    // division: with a maximum of 101, 50 keeps the base colour and 49 does not.
    const DWORD hpDigits = !dead && hp < maxHp / 2 ? CCharData::GetHpColor(hp, maxHp) : base;
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 274, y + 1, hp, DIGIT_ALIGN_RIGHT), hpDigits);
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 284, y + 1, maxHp, DIGIT_ALIGN_LEFT), base);

    // Placed before the HP bar so the bar covers its start. With a trail of 500, HP 320 and a
    // maximum of 1000, the widths are 99 and 65, and the red between them is the recent loss.
    list->Plain(x + 182, y + 20, static_cast<INT>(trailRatio * static_cast<float>(TRAIL_WIDTH)), 3, 0xFFFF0000);
    if (hpRatio < 1.0f)
        list->Cut(digit, x + 181, y + 19, static_cast<INT>(hpRatio * HP_BAR_WIDTH), 8, HUD_HP_TINTED_SOURCE, hpColour);
    else
        list->Cut(digit, x + 181, y + 19, HP_BAR_WIDTH, 8, HUD_HP_FULL_SOURCE, base);

    // The shown value ends at 445 and the target starts at 455, which keeps a fixed gap between
    // them whatever their digit counts.
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 445, y + 1, gauge.shown, DIGIT_ALIGN_RIGHT),
                 InrGaugeDigitColour(gauge, base));
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 455, y + 1, gauge.target, DIGIT_ALIGN_LEFT), base);
    // A fighter who is down keeps the gauge numbers but loses the bars and the glow.
    if (!dead) InrGaugeBars(list, digit, x + 389, y + 19, x + 383, y + 13, gauge, e);

    const DWORD skillColour = dead ? base : BattleBgrToArgb(diff.GetColor(2));
    // Without a current skill the column shows 0.
    const LONG value = skill ? skill->current.defence[0] : 0;
    list->Digits(m_Digits, digit,
                 m_Digits.LayoutNumberScaledSuffix(x + 624, y + 3, value, 1.0f, DIGIT_ALIGN_RIGHT), skillColour);
    return S_OK;
}

// Side and slot are only checked, not used for placing. Unlike in DrawPanel, a missing base or
// face texture drops just that piece. The gauge reads the same counter and preview as the full
// row, so both show the same numbers.
HRESULT CWork_BattleDrawStatus::DrawMiniPanel(CBattleHudList* list, INT x, INT y, DWORD c, DWORD d,
                                              CBattleChar* character) {
    if (InrArgumentsBad(c, d, character)) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const bool dead = character->IsDead();
    const DWORD base = dead ? HUD_GREY : WHITE;
    SStatusPanelEntry* e = FindEntry(character);
    const SBattleGaugeView gauge = GetBattleGaugeView(character, e ? &e->gaugeCounter : nullptr, e ? e->gaugePreview : 0);
    if (CTexture* panel = GetBattleTexture(BATTLE_TEXTURE_BASE))
        list->Sprite(panel, x + 159, y, 134, 26, MINI_BACKING_SOURCE, base);
    if (CTexture* face = GetBattleFaceTexture(character)) list->Sprite(face, x - 26, y - 5, 64, 64, HUD_FACE_SOURCE, base);
    if (e) list->Label(&e->nameLabel, x + 7, y + 2, e->nameLabel.GetText(), 255, base);
    CTexture* digit = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    if (!digit) return S_OK;
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 217, y + 1, gauge.shown, DIGIT_ALIGN_RIGHT),
                 InrGaugeDigitColour(gauge, base));
    list->Digits(m_Digits, digit, m_Digits.LayoutNumber(x + 227, y + 1, gauge.target, DIGIT_ALIGN_LEFT), base);
    if (!dead) InrGaugeBars(list, digit, x + 161, y + 19, x + 155, y + 13, gauge, e);
    return S_OK;
}
