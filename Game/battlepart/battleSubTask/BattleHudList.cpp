/*
 * Collects one frame's quads and labels in drawing order, then draws them in that order. Layout
 * code appends items; Draw joins neighbouring quads of one blend into a run and ends the run at a
 * label or a blend change. Later items cover earlier ones, so the order of the appends decides
 * what overlaps what. The gauge view works out beforehand the numbers and bar ratios that such a
 * layout needs.
 */
#include "Game/battlepart/battleSubTask/BattleHudList.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskInfo.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleTextLabel.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

namespace {

HRESULT InrSetBlend(EHudBlend blend) {
    return blend == EHudBlend::Add ? g_BattleQuadDraw.SetAddBlendStates() : g_BattleQuadDraw.SetBlendStates();
}

// A whole of 0 or less gives 0 without dividing; 30 of 120 gives 0.25, and 150 of 120 is held at
// 1.
float InrRatio(LONG value, LONG whole) {
    return whole > 0 ? std::clamp(static_cast<float>(value) / whole, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void AddBattleFace(CBattleHudList* list, CBattleChar* c, INT x, INT y, DWORD argb) {
    CTexture* face = GetBattleFaceTexture(c);
    if (!face) return;
    list->Sprite(face, x, y, 64, 64, HUD_FACE_SOURCE, argb);
    const bool hit = IsBattleHitReacting(c);
    // A dead fighter keeps the plain face already added, even while a hit reaction is still
    // running.
    if (c->IsDead() || !(hit || (c->GetBattleFlags() & BATTLE_CHAR_ACTING))) return;
    const DWORD flash = hit ? 0xFFFF0000 : static_cast<DWORD>(GetBattleBlinkAlpha(c)) << 24 | 0xFFFFFF;
    list->Sprite(face, x, y, 64, 64, HUD_FACE_SOURCE, flash, EHudBlend::Add);
}

CDigitSprite MakeBattlePanelDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    // Digit 3 is cut from x 60 to 80. A glyph left zeroed has no area, and Digits skips it.
    for (INT d = 0; d < 10; ++d)
        glyphs[d] = {20 * d, 0, 20 * d + 20, 16, 16};
    glyphs[DIGIT_GLYPH_SUFFIX] = {200, 0, 220, 16, 19};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    return digits;
}

SBattleGaugeView GetBattleGaugeView(const CBattleChar* c, const CTween* counter, INT preview) {
    SBattleGaugeView g;
    LONG remaining = 0;
    // This call also fills remaining and target, so it must come before the progress is derived
    // from them.
    g.fill = 1.0f - c->GetGaugeRemainingRatio(&remaining, &g.target);
    g.progress = g.target - remaining;
    if (c->GetBattleFlags() & HUD_CHAR_READY) g.fill = c->GetActiveGaugeRatio(&g.progress, &g.target);
    // A running counter overrides both earlier sources of progress but keeps their target, so the
    // bar moves with the counted number.
    if (counter && counter->IsRunning()) {
        g.progress = static_cast<LONG>(counter->GetCurrent());
        g.fill = g.target > 0 ? static_cast<float>(g.progress) / g.target : 0.0f;
    }
    g.preview = preview;
    g.barColour = CCharData::GetHpColor(g.progress, g.target);
    const LONG after = g.progress + preview;
    // With progress 40 of 100, a preview of +30 gives main 0.4 and preview 0.7; a preview of -30
    // gives main 0.1 and preview 0.4. A preview of 0 takes the second branch, where the colour
    // comes from target minus progress.
    if (preview > 0) {
        g.previewRatio = InrRatio(after, g.target);
        g.mainRatio = g.fill;
    } else {
        g.previewRatio = g.fill;
        g.mainRatio = InrRatio(after, g.target);
        g.barColour = CCharData::GetHpColor(g.target - after, g.target);
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    g.shown = std::clamp<LONG>(after, 0, std::max<LONG>(g.target, 0));
    return g;
}

void CBattleHudList::Sprite(CTexture* texture, INT x, INT y, INT w, INT h, const RECT& source, DWORD argb,
                            EHudBlend blend) {
    const INT sw = source.right - source.left;
    const INT sh = source.bottom - source.top;
    // Empty sources would divide by zero in the scales below.
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
    SHudItem item;
    item.quad = {texture, x, y, source, 0, static_cast<float>(w) / sw, static_cast<float>(h) / sh,
                 argb & 0xFFFFFF, static_cast<INT>(argb >> 24)};
    item.blend = blend;
    items.push_back(item);
}

void CBattleHudList::Cut(CTexture* texture, INT x, INT y, INT w, INT h, const RECT& source, DWORD argb) {
    if (w <= 0) return;
    // Narrowing source and quad together keeps the horizontal scale at 1: half of a 204 wide bar
    // reads 102 source pixels.
    Sprite(texture, x, y, w, h, {source.left, source.top, source.left + w, source.bottom}, argb);
}

void CBattleHudList::Plain(INT x, INT y, INT w, INT h, DWORD argb) {
    Sprite(nullptr, x, y, w, h, {0, 0, w, h}, argb);
}

// The item keeps the label and text pointers, not copies, so both must stay valid until Draw. A
// null label is dropped because Draw would take such an item for a quad.
void CBattleHudList::Label(CBattleTextLabel* label, INT x, INT y, const WCHAR* text, INT alpha, DWORD rgb) {
    if (!label) return;
    SHudItem item;
    item.quad = {nullptr, x, y, {}, 0, 1.0f, 1.0f, rgb & 0xFFFFFF, alpha};
    item.label = label;
    item.text = text;
    items.push_back(item);
}

void CBattleHudList::Digits(const CDigitSprite& digits, CTexture* texture, const SDigitLayout& layout,
                            DWORD argb) {
    for (DWORD i = 0; i < layout.count; ++i) {
        const SDigitPlace& place = layout.places[i];
        const SDigitGlyph& g = digits.GetGlyph(place.glyph);
        if (g.right <= g.left || g.bottom <= g.top) continue;
        SHudItem item;
        item.quad = {texture, place.x, place.y, {g.left, g.top, g.right, g.bottom}, 0, place.scale, place.scale,
                     argb & 0xFFFFFF, static_cast<INT>(argb >> 24)};
        items.push_back(item);
    }
}

// Items of blends normal, normal, add, label, normal become a list of two, a list of one, the
// label and a list of one.
HRESULT CBattleHudList::Draw() const {
    HRESULT hr = S_OK;
    EHudBlend blend = EHudBlend::Normal;
    size_t i = 0;
    while (SUCCEEDED(hr) && i < items.size()) {
        const SHudItem& item = items[i];
        if (item.label) {
            hr = item.label->Draw(item.quad.x, item.quad.y, item.text, item.quad.alpha, item.quad.color);
            // The text drew with its own states and texture.
            if (SUCCEEDED(hr)) hr = g_BattleQuadDraw.Init(g_Graphics.m_pDevice);
            // The tracked blend still holds from before the label, so an additive one is set again
            // here.
            if (SUCCEEDED(hr) && blend != EHudBlend::Normal) hr = InrSetBlend(blend);
            ++i;
            continue;
        }
        if (item.blend != blend) {
            blend = item.blend;
            hr = InrSetBlend(blend);
            // Without leaving here, the list draw below would overwrite the failure.
            if (FAILED(hr)) break;
        }
        size_t end = i + 1;
        m_Run.assign(1, item.quad);
        while (end < items.size() && !items[end].label && items[end].blend == blend) m_Run.push_back(items[end++].quad);
        hr = DrawBattleQuadList(static_cast<DWORD>(m_Run.size()), m_Run.data());
        i = end;
    }
    // Normal blending is restored after a failure too, but the first failure stays the answer.
    if (blend != EHudBlend::Normal) {
        const HRESULT reset = InrSetBlend(EHudBlend::Normal);
        if (SUCCEEDED(hr)) hr = reset;
    }
    g_BattleQuadDraw.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    return hr;
}

STaskResult DrawBattleHudFrame(CBattleHudList* list, const std::function<HRESULT(CBattleHudList*)>& layout,
                               const WCHAR* title) {
    list->Clear();
    // The layout runs before the scene begins, so its failure leaves no scene open.
    HRESULT hr = layout(list);
    if (SUCCEEDED(hr)) hr = BeginBattleScene();
    if (SUCCEEDED(hr)) hr = list->Draw();
    if (SUCCEEDED(hr)) hr = EndBattleScene();
    if (FAILED(hr)) {
        BattleReportError(SRC_LOC, 0, hr, title, u"Error.");
        return TASK_ERROR;
    }
    return TASK_DONE;
}
