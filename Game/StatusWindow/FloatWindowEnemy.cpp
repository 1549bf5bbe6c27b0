/*
 * Draws the card that describes one enemy skill: its panels and labels, its values and effects, a
 * diagram of the three areas and the explanation text. Setup and SetPosition prepare the card, and
 * Advance moves the clocks for its blinking and its area counter. Draw selects the texture,
 * AddCard gathers the pictures with the help of the two Inr methods, and Draw then sends them out
 * as one batch before the text. GetAreaMap and GetAreaValues turn a skill's target range into the
 * state and value of each area. The card's pictures come from window image 3, so they can share
 * that batch.
 */
#include "Game/StatusWindow/FloatWindowEnemy.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/SkillData.h"
#include "Lib/app/Log.h"

namespace StatusWindow {

namespace {

constexpr RECT Src(INT x, INT y, INT w, INT h) { return {x, y, x + w, y + h}; }
// The pictures below are cut from this window image, so their source coordinates hold only for it.
constexpr DWORD kEnemyPage = 3;

// Positions count from the card's top-left corner and may be negative, as for the two headings at
// x = -9, which stick out of the panel.
struct SPlace {
    INT x, y;
    RECT source;
};
// The order matters twice: later parts cover earlier ones, so the large panel comes first, and
// AddCard replaces parts 3 to 5 by their index.
constexpr SPlace kParts[] = {
    {0, 0, Src(0, 608, 301, 324)},      {12, 17, Src(303, 608, 58, 20)},  {12, 39, Src(303, 629, 58, 20)},
    {69, 40, Src(303, 650, 30, 18)},    {69, 61, Src(303, 669, 30, 18)},  {69, 82, Src(303, 687, 30, 18)},
    {164, 17, Src(362, 608, 43, 20)},   {244, 20, Src(199, 955, 10, 16)}, {164, 39, Src(362, 629, 43, 20)},
    {164, 60, Src(362, 650, 43, 19)},   {164, 81, Src(362, 670, 43, 19)}, {14, 108, Src(302, 705, 91, 20)},
    {14, 129, Src(302, 726, 91, 20)},   {-9, -3, Src(377, 137, 59, 18)},  {0, 330, Src(695, 0, 301, 151)},
    {-9, 323, Src(377, 157, 59, 18)}};
// The value labels of an any-area skill, in place of parts 3..5.
constexpr DWORD kValueLabels = 3;
// Two of these are 17 pixels high instead of 18; AddCard takes the size from the chosen source, so
// they are not stretched.
constexpr RECT kAnyAreaLabels[3] = {Src(303, 785, 30, 18), Src(303, 804, 30, 17), Src(303, 822, 30, 17)};
constexpr RECT kDash = Src(209, 972, 18, 18);

// Glyphs stand side by side with a gap of one pixel, so glyph n begins at x + (w + 1) * n: with x
// = 600 and w = 14, glyph 3 begins at 645.
constexpr SSpritePart Digit(INT x, INT y, INT w, INT h, INT n) { return {0, 0, x + (w + 1) * n, y, w, h, w}; }
// The card's digits, the smaller digits of the three values and the diagram's, with their parts.
#define TVX_DIGIT_TABLE(x, y, w, h)                                                                     \
    {Digit(x, y, w, h, 0), Digit(x, y, w, h, 1), Digit(x, y, w, h, 2),  Digit(x, y, w, h, 3),          \
     Digit(x, y, w, h, 4), Digit(x, y, w, h, 5), Digit(x, y, w, h, 6),  Digit(x, y, w, h, 7),          \
     Digit(x, y, w, h, 8), Digit(x, y, w, h, 9), Digit(x, y, w, h, 10), Digit(x, y, w, h, 11),         \
     Digit(x, y, w, h, 12)}
constexpr SSpritePart kCardDigits[SPRITE_NUMBER_PARTS] = TVX_DIGIT_TABLE(600, 940, 14, 18);
constexpr SSpritePart kValueDigits[SPRITE_NUMBER_PARTS] = TVX_DIGIT_TABLE(600, 962, 10, 14);
constexpr SSpritePart kDiagramDigits[SPRITE_NUMBER_PARTS] = TVX_DIGIT_TABLE(600, 980, 10, 14);
#undef TVX_DIGIT_TABLE
constexpr SSpritePart kPoint{0, 12, 790, 962, 5, 5, 0};
constexpr SSpritePart kSuffix{0, 0, 760, 940, 16, 18, 0};

constexpr SPlace kIcon{102, 180, Src(420, 620, 48, 48)};
// The value plates are indexed by area for place, size and source row, while the source column
// comes from the level of the value.
constexpr POINT kPlateAt[3] = {{148, 196}, {149, 232}, {123, 238}};
constexpr SIZE kPlateSize[3] = {{40, 36}, {39, 36}, {43, 31}};
constexpr INT kPlateSrcX[3] = {527, 631, 735};
constexpr INT kPlateSrcY[3] = {443, 480, 517};
constexpr POINT kAreaAt[3] = {{167, 163}, {167, 232}, {105, 270}};
constexpr SIZE kAreaSize[3] = {{59, 69}, {59, 70}, {80, 32}};
// Four columns, one for each area state. The state from GetAreaMap is the index here, so the
// ENEMY_AREA constants must stay within 0 to 3.
constexpr INT kAreaSrcX[4] = {467, 571, 675, 779};
constexpr INT kAreaSrcY[3] = {443, 513, 584};
constexpr SPlace kDiagramLabels[2] = {{101, 224, Src(302, 766, 48, 18)}, {97, 164, Src(302, 747, 78, 18)}};
constexpr POINT kValueAt[3] = {{156, 208}, {160, 240}, {130, 248}};
// Areas hit directly by each target range from 3 (A) to 9 (all), one bit per area.
constexpr BYTE kHitAreas[7] = {1, 3, 5, 2, 6, 4, 7};

}  // namespace

// The multiplier gets its digits here, once; InrAddDetails uses it later for effect values.
CFloatWindow_Enemy::CFloatWindow_Enemy() {
    m_Multiplier.Init(kCardDigits, kPoint, kSuffix);
    m_Blink.SetPeriod(ENEMY_CARD_BLINK_MS);
}

// The clocks are reset even if the text could not be set up; the failure is reported after that.
HRESULT CFloatWindow_Enemy::Setup(CTextFieldCharTextureBuffer* buffer) {
    HRESULT hr = m_Text.Init(buffer);
    // The offset puts the text inside the lower panel, which starts at y = 330.
    if (SUCCEEDED(hr)) hr = m_Text.SetOffset(10, 345);
    m_Blink.Reset();
    m_AreaClock = 0;
    m_AreaCounter = 0;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy skill card set-up : hr=0x%08x", hr);
    return S_OK;
}

// The text keeps a position of its own, so it has to be moved together with the card.
void CFloatWindow_Enemy::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
    m_Text.SetPosition(x, y);
}

void CFloatWindow_Enemy::Advance(DWORD ms) {
    m_Blink.Advance(ms);
    m_AreaClock += ms;
    // A loop, because a long frame can span several periods: from 0, two and a half periods add 2
    // to the counter and leave half a period on the clock.
    while (m_AreaClock >= ENEMY_CARD_AREA_MS) {
        m_AreaClock -= ENEMY_CARD_AREA_MS;
        ++m_AreaCounter;
    }
}

// Writes one state for each area into map, which must have room for ENEMY_CARD_AREAS entries.
void CFloatWindow_Enemy::GetAreaMap(const SCharSkill* skill, BYTE* map, LONG userArea) {
    // This is the answer for a null skill and for ranges that neither branch below handles.
    for (DWORD k = 0; k < ENEMY_CARD_AREAS; ++k)
        map[k] = ENEMY_AREA_UNREACHABLE;
    if (!skill) return;
    const DWORD range = skill->current.targetKind;
    for (LONG k = 0; k < static_cast<LONG>(ENEMY_CARD_AREAS); ++k) {
        // The user's own area is marked first, so CanTarget is asked only about the other areas.
        if (range == SKILL_TARGET_ANY_AREA) {
            map[k] = k == userArea ? ENEMY_AREA_USER : skill->CanTarget(userArea, k) ? ENEMY_AREA_REACHABLE
                                                                                      : ENEMY_AREA_UNREACHABLE;
        } else if (range >= SKILL_TARGET_AREA_A && range <= SKILL_TARGET_ALL) {
            // Each bit stands for an area: range 4 reads entry 1, which is 3, so areas 0 and 1 are
            // hit and area 2 is left to CanTarget.
            const bool hit = (kHitAreas[range - SKILL_TARGET_AREA_A] >> k) & 1;
            map[k] = hit ? ENEMY_AREA_HIT : skill->CanTarget(-1, k) ? ENEMY_AREA_REACHABLE : ENEMY_AREA_UNREACHABLE;
        }
    }
}

// The skill must not be null here. For an any-area skill the three values are relative to the
// user: v[0] for lower areas, v[1] for the user's own and v[2] for higher ones. A user in area 0
// gives v[1], v[2], v[2]; in area 2 it gives v[0], v[0], v[1].
void CFloatWindow_Enemy::GetAreaValues(const SCharSkill* skill, LONG userArea, LONG* values) {
    const WORD* v = skill->current.defence;
    for (LONG k = 0; k < static_cast<LONG>(ENEMY_CARD_AREAS); ++k) {
        if (skill->current.targetKind != SKILL_TARGET_ANY_AREA)
            values[k] = v[k];
        else
            values[k] = k == userArea ? v[1] : k < userArea ? v[0] : v[2];
    }
}

// Picks the column of the value plate: up to 32 is level 0, 33 to 65 is level 1, 66 and more is
// level 2.
DWORD CFloatWindow_Enemy::GetAreaLevel(LONG value) { return value <= 32 ? 0 : value <= 65 ? 1 : 2; }

// Adds numbers, labels and effects to the batch. The helpers below share hr and do nothing once it
// holds a failure, so the calls can follow one another without checks.
HRESULT CFloatWindow_Enemy::InrAddDetails(CGsSprite* sprite, const SCharSkill* skill) {
    const SSkillData& s = skill->current;
    const INT x = m_X;
    const INT y = m_Y;
    SSkillGrowthDiff diff{};
    // Compares the skill's base with its current data; GetColor then gives the colour for a value
    // by its bit: 1 for the attack, 2, 4 and 8 for the three defence values, 64 for the gauge
    // cost.
    HRESULT hr = diff.Compute(&skill->base, &skill->current, false);
    const auto number = [&](INT nx, INT ny, COLORREF colour, const SSpritePart* digits, DWORD flags,
                            LONGLONG value) {
        if (SUCCEEDED(hr)) hr = SpriteAddNumber(sprite, x + nx, y + ny, colour, 255, digits, flags, value, 1);
    };
    const auto rect = [&](INT px, INT py, const RECT& source, COLORREF colour, WORD a) {
        if (SUCCEEDED(hr))
            hr = sprite->AddRect(x + px, y + py, source.right - source.left, source.bottom - source.top, &source,
                                 colour, a);
    };
    // A negative attack is shown as dashes. If the comparison failed, control goes to the else
    // branch, where number adds nothing.
    if (SUCCEEDED(hr) && s.attack < 0)
        hr = AddSkillCardDashes(sprite, x + 88, y + 19, 14, kDash, diff.GetColor(1), 255);
    else
        number(108, 19, diff.GetColor(1), kCardDigits, SPRITE_NUMBER_ALIGN_CENTER, s.attack);
    // Rows are 22 pixels apart, at y = 42, 64 and 86, and the shift yields the colour bits 2, 4
    // and 8.
    for (DWORD i = 0; i < 3; ++i)
        number(101, 42 + 22 * static_cast<INT>(i), diff.GetColor(2u << i), kValueDigits, SPRITE_NUMBER_SUFFIX,
               s.defence[i]);
    // The remaining uses end at 242 and the maximum starts at 255, on either side of the small
    // part at 244.
    number(242, 20, SKILL_CARD_WHITE, kCardDigits, SPRITE_NUMBER_ALIGN_RIGHT, skill->uses);
    number(255, 20, SKILL_CARD_WHITE, kCardDigits, 0, s.maxUses);
    number(243, 40, diff.GetColor(64), kCardDigits, SPRITE_NUMBER_ALIGN_CENTER, s.gaugeCost);
    // The labels are stacked 20 pixels apart, so range 3 reads y = 276. Kinds above 9 have no
    // picture and are left out; the category works the same way.
    if (s.targetKind <= 9) rect(212, 59, Src(475, 216 + 20 * static_cast<INT>(s.targetKind), 70, 20), 0xFFFFFF, 255);
    if (s.category <= 9) rect(212, 80, Src(546, 216 + 20 * static_cast<INT>(s.category), 68, 20), 0xFFFFFF, 255);
    for (DWORD e = 0; e < 2 && SUCCEEDED(hr); ++e) {
        const SDataEffect& effect = s.effects[e];
        const INT ey = 108 + 22 * static_cast<INT>(e);
        const SSkillEffectStyle* style = GetSkillEffectStyle(effect.kind);
        // An effect without a style gets dashes in its row, and the loop goes on with the next
        // one.
        if (!style) {
            hr = AddSkillCardDashes(sprite, x + 108, y + ey, 14, kDash, 0xFFFFFF, 255);
            continue;
        }
        const DWORD label = GetSkillEffectLabel(effect.kind, s.targetKind == SKILL_TARGET_SELF);
        // Labels 1 to 8 follow the 20 pixel step, from y = 216 to 356. The last three are out of
        // order: the step would take label 9 to 376, which is the picture of label 10, so they are
        // picked by hand.
        const RECT source = label == 9 ? Src(615, 416, 131, 20)
                            : label == 10 ? Src(615, 376, 131, 20)
                            : label == 11 ? Src(615, 396, 131, 20)
                                          : Src(615, 216 + 20 * static_cast<INT>(label - 1), 131, 20);
        rect(108, ey, source, style->colour, 255);
        // These two kinds show only their label. For the others the value starts 16 pixels further
        // right per digitOffset: 2 gives 124 + 32 = 156.
        if (SUCCEEDED(hr) && effect.kind != EFFECT_NULLIFY && effect.kind != EFFECT_GATHER)
            hr = AddSkillEffectValue(sprite, &m_Multiplier, kCardDigits, x + 124 + 16 * style->digitOffset,
                                     y + ey + 1, effect.kind, effect.value, 255);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy card \"%s\" : hr=0x%08x", s.name, hr);
    return S_OK;
}

// Builds the diagram from back to front: icon, value plates, areas, labels and at last the
// numbers, which would otherwise be covered.
HRESULT CFloatWindow_Enemy::InrAddDiagram(CGsSprite* sprite, const SCharSkill* skill, WORD alpha) {
    // The blink scales the given alpha: an alpha of 200 and a blink value of 100 give 200 * 177 /
    // 255 = 138.
    const DWORD pulse = static_cast<DWORD>(alpha) * (127 + m_Blink.GetValue() / 2) / 255;
    const bool self = skill->current.targetKind == SKILL_TARGET_SELF;
    // For a skill aimed at the user, the icon and the value plates pulse.
    const WORD iconAlpha = static_cast<WORD>(self ? pulse : alpha);
    HRESULT hr = S_OK;
    const auto rect = [&](INT px, INT py, const RECT& source, WORD a) {
        if (SUCCEEDED(hr))
            hr = sprite->AddRect(m_X + px, m_Y + py, source.right - source.left, source.bottom - source.top, &source,
                                 0xFFFFFF, a);
    };
    rect(kIcon.x, kIcon.y, kIcon.source, iconAlpha);
    BYTE map[ENEMY_CARD_AREAS];
    LONG values[ENEMY_CARD_AREAS];
    // The map and the values must be worked out for the same user area, or the diagram would show
    // one area as the user's and the values of another.
    GetAreaMap(skill, map, GetUserArea());
    GetAreaValues(skill, GetUserArea(), values);
    for (DWORD k = 0; k < ENEMY_CARD_AREAS; ++k) {
        // A value of 50 gives level 1 and so the middle column of plates.
        const INT level = static_cast<INT>(GetAreaLevel(values[k]));
        rect(kPlateAt[k].x, kPlateAt[k].y, Src(kPlateSrcX[level], kPlateSrcY[k], kPlateSize[k].cx, kPlateSize[k].cy),
             iconAlpha);
    }
    for (DWORD k = 0; k < ENEMY_CARD_AREAS; ++k) {
        // Relies on the order of the constants: ENEMY_AREA_USER and the states above it pulse, the
        // lower ones stay steady.
        const WORD a = static_cast<WORD>(map[k] >= ENEMY_AREA_USER ? pulse : 255);
        rect(kAreaAt[k].x, kAreaAt[k].y, Src(kAreaSrcX[map[k]], kAreaSrcY[k], kAreaSize[k].cx, kAreaSize[k].cy), a);
    }
    for (const SPlace& label : kDiagramLabels)
        rect(label.x, label.y, label.source, alpha);
    for (DWORD k = 0; k < ENEMY_CARD_AREAS && SUCCEEDED(hr); ++k)
        hr = SpriteAddNumber(sprite, m_X + kValueAt[k].x, m_Y + kValueAt[k].y, 0xFFFFFF, 255, kDiagramDigits,
                             SPRITE_NUMBER_SUFFIX, values[k], 1);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy card diagram : hr=0x%08x", hr);
    return S_OK;
}

// Only adds to the batch; the caller must have set the texture and must draw afterwards. A null
// sprite or skill adds nothing and counts as success.
HRESULT CFloatWindow_Enemy::AddCard(CGsSprite* sprite, const SCharSkill* skill, WORD alpha) {
    if (!sprite || !skill) return S_OK;
    const bool anyArea = skill->current.targetKind == SKILL_TARGET_ANY_AREA;
    for (DWORD i = 0; i < std::size(kParts); ++i) {
        const bool valueLabel = i >= kValueLabels && i < kValueLabels + 3;
        // For an any-area skill parts 3 to 5 keep their places but show other labels.
        const RECT& source = anyArea && valueLabel ? kAnyAreaLabels[i - kValueLabels] : kParts[i].source;
        const HRESULT hr = sprite->AddRect(m_X + kParts[i].x, m_Y + kParts[i].y, source.right - source.left,
                                           source.bottom - source.top, &source, 0xFFFFFF, alpha);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy card part %u : hr=0x%08x", i, hr);
    }
    const HRESULT hr = InrAddDetails(sprite, skill);
    return FAILED(hr) ? hr : InrAddDiagram(sprite, skill, alpha);
}

HRESULT CFloatWindow_Enemy::Draw(CGsSprite* sprite, CStatusWindowResource* resource, const SCharSkill* skill,
                                 WORD alpha) {
    // Nothing to show is a success, while a missing window image below is logged and returned as
    // E_FAIL.
    if (!resource || !skill || !sprite) return S_OK;
    CVTexture* page = resource->GetPageTexture(kEnemyPage);
    if (!page) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : enemy card without its page");
    sprite->SetTexture(page);
    HRESULT hr = sprite->SetBlendMode(0);
    if (SUCCEEDED(hr)) hr = AddCard(sprite, skill, alpha);
    // The batch has to go out before the text, or the lower panel would cover the explanation.
    if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : enemy card draw : hr=0x%08x", hr);
    // A skill without an explanation sets an empty text, so that the text of the skill shown
    // before does not remain.
    hr = m_Text.SetText(skill->GetExplanation(0) ? skill->GetExplanation(0) : u"", 14, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = m_Text.Draw(255);
    return hr;
}

}  // namespace StatusWindow
