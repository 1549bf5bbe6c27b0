/*
 * Works out and draws a card that folds about the centres of its parts and shows numbers or text
 * once fully unfolded. The free functions turn timers and item ids into the scales, strip offsets
 * and rows that fit what Draw and AddStrip take. Draw queues the frame and then the number face
 * into one sprite and draws that sprite once, while the text face is drawn on its own afterwards.
 * Position and face are kept between calls, so they are set before Draw, and Setup comes before
 * any text is set.
 */
#include "Game/StatusWindow/FloatWindowSkill.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/datachar/SkillData.h"
#include "Lib/app/Log.h"

namespace {

// x and y are the offset of the part's top left corner from the card position. The size on screen
// at scale 1 is the size of the source rectangle.
struct SCardPart {
    INT x, y;
    RECT source;
};
// RECT holds edges, not a size, so width and height are added to the corner: Src(931, 9, 12, 19)
// becomes {931, 9, 943, 28}.
constexpr RECT Src(INT x, INT y, INT w, INT h) { return {x, y, x + w, y + h}; }

// The index is the part number that AddFrame tests, so the order is fixed: 0 is the background, 4
// and 5 belong to the use count, and 21 is the text face's own piece.
constexpr SCardPart kParts[SKILL_CARD_PARTS] = {
    {0, 0, Src(381, 764, 312, 161)},  {22, 18, Src(576, 1, 60, 20)},    {22, 38, Src(576, 22, 60, 20)},
    {22, 58, Src(576, 43, 60, 20)},   {169, 18, Src(637, 1, 44, 20)},   {250, 20, Src(931, 9, 12, 19)},
    {169, 38, Src(637, 22, 44, 20)},  {169, 58, Src(637, 43, 44, 20)},  {22, 83, Src(576, 64, 93, 20)},
    {22, 103, Src(576, 85, 93, 20)},  {22, 123, Src(576, 106, 93, 20)}, {-6, -2, Src(516, 23, 59, 18)},
    {22, 36, Src(682, 1, 137, 3)},    {22, 55, Src(682, 1, 137, 3)},    {22, 75, Src(682, 1, 137, 3)},
    {169, 36, Src(682, 1, 137, 3)},   {169, 55, Src(682, 1, 137, 3)},   {169, 75, Src(682, 1, 137, 3)},
    {22, 101, Src(682, 5, 263, 3)},   {22, 121, Src(682, 5, 263, 3)},   {22, 141, Src(682, 5, 263, 3)},
    {-6, -2, Src(516, 42, 59, 18)}};
constexpr DWORD kTextFacePart = 21;
constexpr RECT kDash = Src(891, 15, 18, 7);
constexpr INT kRowY[3] = {48, 208, 368};

// Labels of one column lie 20 pixels apart: row 3 of the column at (682, 28) starts at y = 88.
RECT InrLabel(INT x, INT y, INT w, DWORD row) { return Src(x, y + 20 * static_cast<INT>(row), w, 20); }

}  // namespace

SSkillCardOpening GetSkillCardOpening(DWORD rowTimer) {
    const DWORD t = std::min(rowTimer, SKILL_CARD_OPEN_MS);
    SSkillCardOpening opening{};
    if (t <= SKILL_CARD_SLIDE_MS) {
        opening.strips = true;
        // Multiplying before dividing keeps the integer result from collapsing to 0. Both strips
        // move 2 pixels per millisecond: at t = 75 both offsets are -150, and at t = 150 they end
        // at 0 and -300.
        opening.inOffset = static_cast<INT>(t * SKILL_CARD_SLIDE_DISTANCE / SKILL_CARD_SLIDE_MS) -
                           SKILL_CARD_SLIDE_DISTANCE;
        opening.outOffset = -static_cast<INT>(t * SKILL_CARD_SLIDE_DISTANCE / SKILL_CARD_SLIDE_MS);
        opening.scale = 0.0f;
    } else {
        // The unfolding starts from the strip's scale of 0.05: at t = 175 it has reached 0.05 +
        // 0.95 * 25 / 50 = 0.525.
        opening.scale = SKILL_CARD_STRIP_SCALE + (1.0f - SKILL_CARD_STRIP_SCALE) *
                                                     static_cast<float>(t - SKILL_CARD_SLIDE_MS) /
                                                     static_cast<float>(SKILL_CARD_OPEN_MS - SKILL_CARD_SLIDE_MS);
    }
    opening.open = t >= SKILL_CARD_OPEN_MS;
    // Draw and AddFrame compare the scale with 1, so it is set exactly here; a rounding error just
    // below 1 would keep the content hidden.
    if (opening.open) opening.scale = 1.0f;
    return opening;
}

float GetSkillCardListScale(DWORD dim) {
    const float d = static_cast<float>(std::min<DWORD>(dim, 160));
    // 40 gives 0.5, 80 gives 0, 120 gives 0.5 and 160 gives exactly 1, the scale at which Draw
    // shows the content.
    return d < 80.0f ? 1.0f - d / 80.0f : (d - 80.0f) / 80.0f;
}

// A row above 2 is taken as the last row, which keeps the index inside the table.
INT GetSkillCardRowY(DWORD row) { return kRowY[std::min<DWORD>(row, 2)]; }

LONG GetSkillCardRowOfItem(DWORD itemId) {
    // Both id ranges hold four items a row, so item 6 and item 24 both lie in row 1.
    if (itemId <= 11) return static_cast<LONG>(itemId / 4);
    if (itemId >= 18 && itemId <= 29) return static_cast<LONG>((itemId - 18) / 4);
    return -1;
}

CFloatWindow_Skill::CFloatWindow_Skill() {
    m_ReloadBar.Init(RELOAD_BAR_CARD_LAYERS);
    m_Multiplier.Init(SKILL_CARD_DIGITS, SKILL_CARD_POINT, SKILL_CARD_SUFFIX);
}

HRESULT CFloatWindow_Skill::Setup(CTextFieldCharTextureBuffer* buffer) {
    HRESULT hr = S_OK;
    // The loop stops at the first field that fails, and m_SetUp turns true only after every field
    // is ready.
    for (DWORD i = 0; i < SKILL_CARD_TEXTS && SUCCEEDED(hr); ++i)
        hr = m_Texts[i].Init(buffer);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill card set-up : hr=0x%08x", hr);
    m_SetUp = true;
    return S_OK;
}

void CFloatWindow_Skill::SetPosition(INT x, INT y) {
    m_X = x;
    m_Y = y;
}

HRESULT CFloatWindow_Skill::SetText(DWORD field, const WCHAR* text) {
    if (field >= SKILL_CARD_TEXTS) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill card field %u", field);
    return m_Texts[field].SetText(text ? text : u"", 14, 0, 0, StatusWindow::STATUS_TEXT_ALIGNMENT);
}

HRESULT CFloatWindow_Skill::DrawText(DWORD field, INT x, INT y, UINT alpha) {
    if (field >= SKILL_CARD_TEXTS) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill card field %u", field);
    HRESULT hr = m_Texts[field].SetPosition(x, y);
    if (SUCCEEDED(hr)) hr = m_Texts[field].Draw(alpha);
    return hr;
}

// The text is set anew on each call, so the face follows a change of skill without a separate
// update.
HRESULT CFloatWindow_Skill::ShowTextFace(INT x, INT y, const SCharSkill* skill, UINT alpha) {
    HRESULT hr = SetText(SKILL_CARD_EXPLANATION, skill ? skill->GetExplanation(0) : nullptr);
    if (SUCCEEDED(hr)) hr = DrawText(SKILL_CARD_EXPLANATION, x + 16, y + 20, alpha);
    return hr;
}

HRESULT CFloatWindow_Skill::InrAddPart(CGsSprite* sprite, DWORD part, float scaleY, WORD alpha) const {
    const SCardPart& p = kParts[part];
    const INT w = p.source.right - p.source.left;
    const INT h = p.source.bottom - p.source.top;
    // The same halved size gives the place on screen and the pivot inside the part, so an odd size
    // causes no shift: the background, 161 high, has 80 in both. The part number is not checked
    // here and must be below SKILL_CARD_PARTS.
    const HRESULT hr = sprite->AddTransformed(m_X + p.x + w / 2, m_Y + p.y + h / 2, &p.source,
                                              static_cast<float>(w / 2), static_cast<float>(h / 2), 1.0f, scaleY,
                                              0.0f, 0xFFFFFF, alpha);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill card part %u : hr=0x%08x", part, hr);
    return S_OK;
}

// Ignores the card position, so the caller adds the slide offsets of GetSkillCardOpening to x
// itself.
HRESULT CFloatWindow_Skill::AddStrip(CGsSprite* sprite, INT x, INT y, WORD alpha) const {
    const SCardPart& p = kParts[0];
    const INT w = p.source.right - p.source.left;
    const INT h = p.source.bottom - p.source.top;
    const HRESULT hr = sprite->AddTransformed(x + w / 2, y + h / 2, &p.source, static_cast<float>(w / 2),
                                              static_cast<float>(h / 2), 1.0f, SKILL_CARD_STRIP_SCALE, 0.0f,
                                              0xFFFFFF, alpha);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill card strip : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CFloatWindow_Skill::AddFrame(CGsSprite* sprite, const SCharSkill* skill, float scaleY, WORD alpha) const {
    HRESULT hr = InrAddPart(sprite, 0, scaleY, alpha);
    if (FAILED(hr)) return hr;
    // The text face's piece folds together with the background, while the extra pieces of the
    // number face wait for full scale.
    if (m_Face == 0) return InrAddPart(sprite, kTextFacePart, scaleY, alpha);
    if (scaleY < 1.0f) return S_OK;
    // A missing skill counts as having uses, so an empty card keeps parts 4 and 5. AddNumberFace
    // tests uses in the same way and puts the reload bar there when it is 0; the two tests must
    // agree.
    const bool usesLeft = !skill || skill->uses != 0;
    for (DWORD part = 1; part <= 20 && SUCCEEDED(hr); ++part) {
        if ((part == 4 || part == 5) && !usesLeft) continue;
        hr = InrAddPart(sprite, part, scaleY, alpha);
    }
    return hr;
}

// Only queues; the caller draws the sprite. hr carries the first failure to the end, and once it
// is set no later step queues anything.
HRESULT CFloatWindow_Skill::AddNumberFace(CGsSprite* sprite, INT x, INT y, const SCharSkill* skill, WORD alpha) {
    if (!sprite || !skill) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : number face without a skill");
    const SSkillData& s = skill->current;
    // The comparison of base and current values only chooses colours; the numbers shown are the
    // current ones.
    SSkillGrowthDiff diff{};
    HRESULT hr = diff.Compute(&skill->base, &skill->current, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill growth : hr=0x%08x", hr);
    const SSpritePart* digits = SKILL_CARD_DIGITS;
    const auto number = [&](INT nx, INT ny, COLORREF colour, DWORD flags, LONGLONG value) {
        if (SUCCEEDED(hr)) hr = SpriteAddNumber(sprite, nx, ny, colour, alpha, digits, flags, value, 1);
    };
    // A negative attack is not shown as a number; dashes take its place in the same colour.
    if (s.attack < 0)
        hr = AddSkillCardDashes(sprite, x + 93, y + 24, 16, kDash, diff.GetColor(1), alpha);
    else
        number(x + 115, y + 20, diff.GetColor(1), SPRITE_NUMBER_ALIGN_CENTER, s.attack);
    number(x + 115, y + 38, diff.GetColor(4), 0x102, s.defence[1]);
    if (skill->uses != 0) {
        // The remaining uses end at x + 250 and the maximum starts at x + 261, which leaves the
        // gap for part 5 of the frame.
        number(x + 250, y + 20, SKILL_CARD_WHITE, SPRITE_NUMBER_ALIGN_RIGHT, skill->uses);
        number(x + 261, y + 20, SKILL_CARD_WHITE, 0, s.maxUses);
    } else {
        // The bar is a member shared by all calls, so place and value are set again right before
        // it is drawn.
        m_ReloadBar.SetPosition(x + 218, y + 18);
        m_ReloadBar.SetValue(skill->reload, s.reloadTime);
        if (SUCCEEDED(hr)) hr = m_ReloadBar.Draw(sprite, alpha);
        number(x + 248, y + 18, SKILL_CARD_WHITE, SPRITE_NUMBER_ALIGN_CENTER, skill->reload);
    }
    number(x + 246, y + 38, diff.GetColor(64), SPRITE_NUMBER_ALIGN_CENTER, s.gaugeCost);
    // Only rows 0 to 9 are read from the label columns; a larger category or target kind would cut
    // out an unrelated piece of the page, so it gets no label.
    if (SUCCEEDED(hr) && s.category <= 9) {
        const RECT label = InrLabel(682, 28, 70, s.category);
        hr = sprite->AddRect(x + 216, y + 56, 70, 20, &label, 0xFFFFFF, alpha);
    }
    if (SUCCEEDED(hr) && s.targetKind <= 9) {
        const RECT label = InrLabel(753, 28, 68, s.targetKind);
        hr = sprite->AddRect(x + 84, y + 56, 68, 20, &label, 0xFFFFFF, alpha);
    }
    // Going through LONG first lets a negative value widen to the 64-bit parameter with its sign.
    number(x + 118, y + 83, diff.GetColor(32), 0x110, static_cast<LONG>(s.signedValue));
    for (DWORD e = 0; e < 2 && SUCCEEDED(hr); ++e) {
        const SDataEffect& effect = s.effects[e];
        const SSkillEffectStyle* style = GetSkillEffectStyle(effect.kind);
        // An effect kind without a style shows dashes in its row, and the loop goes on to the next
        // effect.
        if (!style) {
            hr = AddSkillCardDashes(sprite, x + 120, y + (e == 0 ? 111 : 130), 16, kDash, 0xFFFFFF, alpha);
            continue;
        }
        const DWORD label = GetSkillEffectLabel(effect.kind, s.targetKind == SKILL_TARGET_ANY_AREA);
        // Labels 9, 10 and 11 have places of their own and are picked out before the row formula,
        // which puts label 3 at y = 28 + 20 * 2 = 68.
        const RECT source = label == 9 ? Src(822, 227, 131, 20)
                            : label == 10 ? Src(822, 188, 131, 20)
                            : label == 11 ? Src(822, 208, 131, 20)
                                          : InrLabel(822, 28, 131, label - 1);
        hr = sprite->AddRect(x + 120, y + 102 + 20 * static_cast<INT>(e), 131, 20, &source, style->colour, alpha);
        // The digit offset counts in steps of 16 pixels: an offset of 5 puts the value at x + 120
        // + 4 * 24 = x + 216, and kind 1 starts 4 pixels further left.
        const INT vx = x + 120 + 4 * (4 * style->digitOffset + 4 - (effect.kind == 1 ? 1 : 0));
        if (SUCCEEDED(hr))
            hr = AddSkillEffectValue(sprite, &m_Multiplier, digits, vx, y + 104 + 20 * static_cast<INT>(e),
                                     effect.kind, effect.value, alpha);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : number face \"%s\" : hr=0x%08x", s.name, hr);
    return S_OK;
}

// Sets neither texture nor blend mode, so the sprite must already have the card's page.
HRESULT CFloatWindow_Skill::ShowNumberFace(CGsSprite* sprite, INT x, INT y, const SCharSkill* skill, WORD alpha) {
    HRESULT hr = AddNumberFace(sprite, x, y, skill, alpha);
    if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CFloatWindow_Skill::Draw(CGsSprite* sprite, CVTexture* page, const SCharSkill* skill, float scaleY,
                                 WORD alpha) {
    if (!sprite || !page) return S_OK;
    sprite->SetTexture(page);
    HRESULT hr = sprite->SetBlendMode(0);
    if (SUCCEEDED(hr)) hr = AddFrame(sprite, skill, scaleY, alpha);
    // Without a skill the frame can still be fully unfolded, but it stays without content.
    const bool open = scaleY >= 1.0f && skill;
    if (SUCCEEDED(hr) && open && m_Face) hr = AddNumberFace(sprite, m_X, m_Y, skill, alpha);
    if (SUCCEEDED(hr)) hr = sprite->Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill card : hr=0x%08x", hr);
    // The text does not go through the sprite's queue, so it has to follow sprite->Draw, or the
    // frame would cover it.
    if (open && !m_Face) return ShowTextFace(m_X, m_Y, skill, alpha);
    return S_OK;
}
