/*
 * Composes the skill panel from pieces of two battle textures, each placed relative to the panel's
 * top left corner. ShowBattleSkillInfo makes or reuses the task and stores the position and skill
 * in its work; from then on InrDraw hands that work to InrDrawPanel, which paints background,
 * rules, labels and then the values. CPanelPainter adds the panel's origin and holds the digit
 * glyphs, while SSkillGrowthDiff supplies the tints. The first drawing call that fails ends the
 * panel with its code. Only a pointer to the skill is kept, so the skill must outlive the panel's
 * use of it.
 */
#include "Game/battlepart/battleSubTask/BattleSkillInfo.h"

#include <algorithm>

#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kRaisedEffect = 0x80FF80;
constexpr DWORD kLoweredEffect = 0xFF8080;
// The atlas holds this many cells for ranges and for kinds, each in two rows of five; a larger
// number in the skill data is skipped when drawing.
constexpr DWORD kTargetRanges = 10;
constexpr DWORD kKinds = 10;

// Places in BTL_SkillInfo.png (the sample's atlas).
constexpr RECT kRule112 = {0, 0, 112, 4};
constexpr RECT kRule216 = {0, 4, 216, 8};
constexpr RECT kDash = {224, 8, 244, 24};
constexpr RECT kUsesLabel = {300, 40, 340, 56};
constexpr RECT kSeparator = {340, 40, 356, 56};
constexpr RECT kReloadLabel = {300, 56, 348, 72};
constexpr RECT kBarFrame = {356, 40, 420, 56};
// 58 pixels wide, the same as BATTLE_RELOAD_BAR_WIDTH; the two must change together, since the
// fill is cut from this piece by a width computed from that constant.
constexpr RECT kBarFill = {356, 56, 414, 72};
constexpr RECT kEffectSuffix = {410, 104, 426, 120};
// Effect labels of kinds 1..9 on one row; kind 9's has no width.
constexpr INT kEffectLabelWidths[10] = {0, 52, 44, 44, 44, 44, 39, 39, 104, 0};
constexpr INT kEffectRowY = 104;
// The panel's digits: sixteen 10 x 16 cells from (0, 120), advancing 9.
constexpr INT kDigitTop = 120;
// The background in Btl_Base.png.
constexpr RECT kBackground = {497, 581, 497 + BATTLE_SKILL_INFO_WIDTH, 581 + BATTLE_SKILL_INFO_HEIGHT};

// A piece of the atlas and where it goes, relative to the panel; its drawn size is the source's
// size.
struct SPlaced {
    INT x, y;
    RECT source;
};
constexpr SPlaced kRules[] = {{11, 26, kRule112}, {11, 43, kRule112}, {11, 60, kRule112}, {112, 26, kRule112},
                              {113, 43, kRule112}, {113, 60, kRule112}, {18, 79, kRule216},
                              {18, 95, kRule216},  {18, 111, kRule216}};
constexpr SPlaced kLabels[] = {
    {12, 12, {0, 8, 48, 24}},   {12, 29, {48, 8, 96, 24}},   {12, 46, {96, 8, 144, 24}},
    {130, 29, {144, 8, 184, 24}}, {130, 46, {184, 8, 224, 24}}, {12, 65, {0, 24, 68, 40}},
    {12, 81, {68, 24, 136, 40}},  {12, 97, {136, 24, 204, 40}}};

// Cell g starts at x = 10 * g, so digit 3 is cut from 30 to 40. The advance of 9 is one less than
// the cell's width, so neighbouring digits overlap by a pixel.
CDigitSprite PanelDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT];
    for (INT g = 0; g < static_cast<INT>(DIGIT_GLYPH_COUNT); ++g)
        glyphs[g] = {10 * g, kDigitTop, 10 * g + 10, kDigitTop + 16, 9};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    return digits;
}

// Range 7 is column 2 of the second row: {120, 56, 180, 72}. The caller must keep the range below
// kTargetRanges, as 10 would already land on y 72, the first row of the kinds.
RECT TargetRangeSource(DWORD range) {
    const LONG x = static_cast<LONG>(range % 5) * 60, y = 40 + static_cast<LONG>(range / 5) * 16;
    return {x, y, x + 60, y + 16};
}

// Kind 7 gives {112, 88, 168, 104}. From kind 10 on the cell would fall into the row of effect
// labels at y 104, hence the caller's check against kKinds.
RECT KindSource(DWORD kind) {
    const LONG x = static_cast<LONG>(kind % 5) * 56, y = 72 + static_cast<LONG>(kind / 5) * 16;
    return {x, y, x + 56, y + 16};
}

// The labels have different widths, so the left edge is the sum of those before it: kind 3 starts
// at 52 + 44 = 96. The kind indexes the width table and must be below 10.
RECT EffectLabelSource(DWORD kind) {
    LONG x = 0;
    for (DWORD k = 1; k < kind; ++k)
        x += kEffectLabelWidths[k];
    return {x, kEffectRowY, x + kEffectLabelWidths[kind], kEffectRowY + 16};
}

// Draws the atlas pieces and numbers of one panel. It is made anew for each drawing and owns
// neither texture.
class CPanelPainter {
public:
    CPanelPainter(CTexture* atlas, INT x, INT y) : m_Atlas(atlas), m_X(x), m_Y(y) {}

    // One picture of the atlas at the panel's (x, y), its size the source's.
    HRESULT Put(INT x, INT y, const RECT& source, DWORD colour = kWhite) {
        const SBattleRectItem item{x, y, source.right - source.left, source.bottom - source.top, source, colour, 255};
        return DrawBattleRectList(m_Atlas, 1, &item, m_X, m_Y);
    }
    // The digits in the colour, which then returns to white.
    template <class F>
    HRESULT Digits(DWORD colour, F draw) {
        // The colour belongs to the shared renderer, so it is set back to white even when the
        // drawing failed; otherwise the tint would leak into whatever draws next. Unlike Put, the
        // callback gets the panel's origin and has to add it itself.
        g_BattleQuadDraw.SetColor(colour);
        const HRESULT hr = draw(m_Digits, m_Atlas, m_X, m_Y);
        g_BattleQuadDraw.SetColor(kWhite);
        return hr;
    }

private:
    CTexture* m_Atlas;
    INT m_X, m_Y;
    CDigitSprite m_Digits = PanelDigits();
};

// Draws one effect line: a tinted label, then a number, factor or suffix as the kind asks. Kind 0
// and kinds outside the table become three dashes, which also keeps EffectLabelSource within its
// widths.
HRESULT InrDrawEffect(CPanelPainter& paint, INT x, INT y, const SDataEffect& effect) {
    if (effect.kind == 0 || effect.kind >= 10) {
        for (const INT dx : {0, 14, 28})
            BATTLE_RETURN_IF_FAILED(paint.Put(x + dx, y, kDash));
        return S_OK;
    }
    // The low 16 bits are read as signed, so 0xFFF6 counts as -10. Kinds 3, 5 and 7 then flip the
    // sign, which turns both the tint and the number: a stored 50 in kind 3 is tinted as lowered
    // and shown as 0.5.
    LONG value = static_cast<SHORT>(effect.value);
    if (effect.kind == 3 || effect.kind == 5 || effect.kind == 7) value = -value;
    const DWORD colour = value > 0 ? kRaisedEffect : value < 0 ? kLoweredEffect : kWhite;
    const RECT label = EffectLabelSource(effect.kind);
    BATTLE_RETURN_IF_FAILED(paint.Put(x, y, label, colour));
    if (effect.kind == 8) return S_OK;
    const INT edge = x + (label.right - label.left);
    // A factor such as 1.5 takes three advances of 9, 27 pixels, so the fixed 33 leaves a gap
    // before the suffix.
    const INT suffixX = edge + 33;
    switch (effect.kind) {
    case 1:
        // This layout draws no sign, so only the tint tells a raised value from a lowered one.
        return paint.Digits(colour, [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
            return d.DrawNumberScaledSuffix(&g_BattleQuadDraw, t, ox + edge, oy + y, value, 255, 1.0f,
                                            DIGIT_ALIGN_LEFT);
        });
    case 2:
    case 3:
    case 4:
    case 5:
        BATTLE_RETURN_IF_FAILED(paint.Digits(colour, [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
            // The value counts hundredths around 1: 50 is shown as 1.5. The decimal layout cuts to
            // one place, so 25 gives 1.2.
            return d.DrawDecimal(&g_BattleQuadDraw, t, ox + edge, oy + y, 1.0f + static_cast<float>(value) / 100.0f,
                                 255, false, DIGIT_ALIGN_LEFT);
        }));
        return paint.Put(suffixX, y, kEffectSuffix, colour);
    case 6:
    case 7:
        return paint.Digits(colour, [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
            return d.DrawSignedNumber(&g_BattleQuadDraw, t, ox + edge, oy + y, value, 255, false, DIGIT_ALIGN_LEFT);
        });
    default:  // 9: the suffix alone
        return paint.Put(suffixX, y, kEffectSuffix, colour);
    }
}

HRESULT InrDrawPanel(const CWork_BattleSkillInfo& work) {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    CTexture* atlas = GetBattleTexture(BATTLE_TEXTURE_SKILL_INFO);
    // Without either texture the panel is left out for this frame and the drawing still counts as
    // a success.
    if (!base || !atlas) return S_OK;
    const SBattleRectItem background{0, 0, BATTLE_SKILL_INFO_WIDTH, BATTLE_SKILL_INFO_HEIGHT, kBackground, kWhite, 255};
    BATTLE_RETURN_IF_FAILED(DrawBattleRectList(base, 1, &background, work.m_X, work.m_Y));
    CPanelPainter paint(atlas, work.m_X, work.m_Y);
    for (const SPlaced& rule : kRules)
        BATTLE_RETURN_IF_FAILED(paint.Put(rule.x, rule.y, rule.source));
    for (const SPlaced& label : kLabels)
        BATTLE_RETURN_IF_FAILED(paint.Put(label.x, label.y, label.source));
    const SCharSkill* skill = work.m_pSkill;
    if (!skill) return S_OK;
    const SSkillData& data = skill->current;
    SSkillGrowthDiff diff{};
    diff.Clear();
    // Compares the skill's base data with its current data; the numbers below ask for their tint
    // by bit: 1 for attack, 2 for defence, 32 for the maximum uses and 64 for the gauge cost.
    diff.Compute(&skill->base, &skill->current, false);
    const auto number = [&](DWORD colour, INT x, INT y, LONG value, INT align) {
        return paint.Digits(colour, [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
            return d.DrawNumber(&g_BattleQuadDraw, t, ox + x, oy + y, value, 255, align);
        });
    };

    // The number layout drops the sign, so a negative attack needs the dash; it would otherwise
    // read as a positive one.
    if (data.attack < 0)
        BATTLE_RETURN_IF_FAILED(paint.Put(62, 13, kDash));
    else
        BATTLE_RETURN_IF_FAILED(number(diff.GetColor(1), 62, 13, data.attack, DIGIT_ALIGN_LEFT));
    BATTLE_RETURN_IF_FAILED(paint.Digits(diff.GetColor(2), [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
        return d.DrawNumberScaledSuffix(&g_BattleQuadDraw, t, ox + 62, oy + 30, data.defence[0], 255, 1.0f,
                                        DIGIT_ALIGN_LEFT);
    }));
    if (data.targetKind < kTargetRanges) BATTLE_RETURN_IF_FAILED(paint.Put(62, 46, TargetRangeSource(data.targetKind)));
    if (skill->uses > 0) {
        BATTLE_RETURN_IF_FAILED(paint.Put(130, 12, kUsesLabel));
        BATTLE_RETURN_IF_FAILED(paint.Put(197, 13, kSeparator));
        // Right aligned to end at 198, where the separator stands, with the maximum starting at
        // 206: a count of 12 is 18 wide and begins at 180.
        BATTLE_RETURN_IF_FAILED(number(kWhite, 198, 13, skill->uses, DIGIT_ALIGN_RIGHT));
        BATTLE_RETURN_IF_FAILED(number(diff.GetColor(32), 206, 13, data.maxUses, DIGIT_ALIGN_LEFT));
    } else {
        BATTLE_RETURN_IF_FAILED(paint.Put(122, 12, kReloadLabel));
        BATTLE_RETURN_IF_FAILED(paint.Put(170, 12, kBarFrame));
        const INT fill = GetBattleReloadFillWidth(data.reloadTime, skill->reload);
        // The source is cropped instead of stretched, so the bar is uncovered from its left end. A
        // fill of 0 is skipped, as there would be nothing to cut.
        if (fill > 0) BATTLE_RETURN_IF_FAILED(paint.Put(172, 14, {kBarFill.left, kBarFill.top, kBarFill.left + fill, kBarFill.bottom}));
        BATTLE_RETURN_IF_FAILED(number(kWhite, 201, 12, skill->reload, DIGIT_ALIGN_CENTRE));
    }
    BATTLE_RETURN_IF_FAILED(number(diff.GetColor(64), 177, 30, data.gaugeCost, DIGIT_ALIGN_LEFT));
    if (data.category < kKinds) BATTLE_RETURN_IF_FAILED(paint.Put(171, 46, KindSource(data.category)));
    BATTLE_RETURN_IF_FAILED(paint.Digits(kWhite, [&](const CDigitSprite& d, CTexture* t, INT ox, INT oy) {
        return d.DrawSignedNumber(&g_BattleQuadDraw, t, ox + 83, oy + 65, static_cast<LONG>(data.signedValue), 255,
                                  true, DIGIT_ALIGN_LEFT);
    }));
    BATTLE_RETURN_IF_FAILED(InrDrawEffect(paint, 82, 81, data.effects[0]));
    return InrDrawEffect(paint, 82, 97, data.effects[1]);
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleSkillInfo>(SRC_LOC, task, u"BattleMenuCommand", InrDrawPanel);
}

}  // namespace

// With a reload time of 200 and a counter of 50 the ratio is 0.75 and the width 58 * 0.75 = 43.5,
// cut to 43. The early return avoids dividing by 0; the clamp holds a counter above the reload
// time at 0 and a negative one at 58.
INT GetBattleReloadFillWidth(LONG reloadTime, LONG counter) {
    if (reloadTime <= 0) return 0;
    const float ratio = std::clamp(static_cast<float>(reloadTime - counter) / static_cast<float>(reloadTime), 0.0f, 1.0f);
    return static_cast<INT>(BATTLE_RELOAD_BAR_WIDTH * ratio);
}

HRESULT ShowBattleSkillInfo(CTaskInfo* parent, CTaskInfo** slot, SCharSkill* skill, INT x, INT y) {
    const SBattleSubTaskDesc desc{.what = u"battle skill information",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = 5038,
                                  .drawPriority = 5048,
                                  .move = TaskDoneFunc,
                                  .draw = InrDraw,
                                  .shown = true};
    const HRESULT hr = CreateBattleSubTask<CWork_BattleSkillInfo>(SRC_LOC, desc);
    if (FAILED(hr)) return hr;
    // The work is fetched through the slot, so a panel just made and one that was already there
    // are updated in the same way.
    CWork_BattleSkillInfo* work = nullptr;
    if (FAILED(GetTaskWorkAs(*slot, &work)) || !work)
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"BattleMenuCommand", u"Error.");
    // Cleared first, so a null skill leaves an empty panel. The position is changed only along
    // with a skill, so the emptied panel stays where it was.
    work->m_pSkill = nullptr;
    if (skill) {
        work->m_X = x;
        work->m_Y = y;
        work->m_pSkill = skill;
    }
    return S_OK;
}

// Returns the same rectangle that InrDrawPanel cuts, so the list follows any change to
// kBackground.
std::vector<RECT> GetSkillInfoBasePieces() { return {kBackground}; }
