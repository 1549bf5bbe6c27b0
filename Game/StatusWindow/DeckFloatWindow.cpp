/*
 * Draws the skill card of the deck screen from pieces of a single texture page. Setup prepares the
 * reload bar, SetPosition places the card, and Draw queues the background, the labels and, for a
 * real skill, the numbers from DrawDetails before sending the whole batch out once. All
 * coordinates are offsets from the card's top left corner. The digit tables built here are also
 * handed to other code through DeckDigits.
 */
#include "Game/StatusWindow/DeckFloatWindow.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/datachar/SkillData.h"
#include "Lib/app/Log.h"

namespace StatusWindow {

namespace {

// Digit strips of window image 2: thirteen glyphs side by side (0-9, plus, minus, suffix).
struct SDigitStrip {
    INT x, y, width, height;
};
constexpr SDigitStrip kStrips[3] = {{560, 810, 9, 14}, {560, 826, 7, 11}, {560, 840, 8, 12}};

// Expands each strip into one sprite piece per glyph: glyph 3 of strip 1 starts at x = 560 + 3 * 7
// = 581. The constructor works from kStrips alone, so a strip that moves in the image needs a
// change only there.
struct SDigitTables {
    SSpritePart parts[3][SPRITE_NUMBER_PARTS];
    SDigitTables() {
        for (DWORD s = 0; s < 3; ++s)
            for (UINT k = 0; k < SPRITE_NUMBER_PARTS; ++k)
                parts[s][k] = {0, 0, kStrips[s].x + static_cast<INT>(k) * kStrips[s].width, kStrips[s].y,
                               kStrips[s].width, kStrips[s].height, kStrips[s].width};
    }
};
const SDigitTables kDigits;

constexpr RECT kBackground = {0, 84, 242, 207};
// src is the piece in the image, x and y its place on the card. A label with withUses set is left
// out for skills without a use count and on the bare card.
struct SCardLabel {
    RECT src;
    INT x, y;
    bool withUses;
};
constexpr SCardLabel kLabels[] = {
    {{1, 834, 47, 849}, 12, 12, false},    {{1, 851, 47, 866}, 12, 29, false},  {{1, 868, 47, 883}, 12, 46, false},
    {{48, 834, 86, 850}, 130, 12, true},   {{286, 833, 296, 849}, 196, 13, true}, {{48, 851, 86, 867}, 130, 29, false},
    {{48, 868, 86, 884}, 130, 46, false},  {{1, 885, 68, 901}, 12, 65, false},  {{1, 902, 68, 918}, 12, 81, false},
    {{1, 918, 68, 934}, 12, 97, false},    {{142, 46, 201, 64}, -6, -6, false}, {{25, 826, 137, 829}, 11, 26, false},
};
// The dash is 14 pixels wide, the same as the step between dashes in DrawDetails, so three of them
// join without gaps.
constexpr RECT kDash = {254, 838, 268, 844};
// The card's small reload bar of window image 2: frame, background, fill; the card has no label of
// its own, so the label piece is a clear corner of the image.
constexpr SSpritePart kReloadLayers[RELOAD_BAR_LAYERS] = {
    {0, 0, 600, 870, 26, 10, 0}, {2, 2, 600, 881, 22, 6, 0}, {2, 2, 600, 888, 22, 6, 0}, {0, 0, 1020, 1020, 1, 1, 0}};

}  // namespace

// The result points into a table with static storage, so callers neither free nor copy it. A style
// of 3 or more gives null.
const SSpritePart* DeckDigits(DWORD style) {
    return style < 3 ? kDigits.parts[style] : nullptr;
}

// DrawDetails uses the reload bar for skills without a use count, so this has to succeed before
// such a card is drawn.
HRESULT CFloatWindow_Deck::Setup(CTextFieldCharTextureBuffer* glyphs) {
    if (!glyphs) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck card without a glyph buffer");
    m_pGlyphs = glyphs;
    return m_Reload.Init(kReloadLayers);
}

HRESULT CFloatWindow_Deck::Draw(CGsSprite* sprite, CVTexture* page, const SCharSkill* skill, WORD alpha) {
    if (!sprite || !page) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck card draw");
    sprite->SetTexture(page);
    sprite->SetBlendMode(0);
    // The background is queued first so that the labels and numbers come out on top of it.
    sprite->Add(m_X, m_Y, &kBackground, alpha);
    const bool uses = skill && skill->HasUses();
    for (const SCardLabel& label : kLabels)
        if (!label.withUses || uses) sprite->Add(m_X + label.x, m_Y + label.y, &label.src, alpha);
    if (skill) DrawDetails(sprite, skill, alpha);
    const HRESULT hr = sprite->Draw(&g_Graphics, nullptr);
    // The value 1 is S_FALSE, a success code; it is folded into S_OK so that callers see a single
    // success value.
    return hr == 1 ? S_OK : hr;
}

// Only queues pieces; Draw has already set the texture and blend mode and flushes the batch
// afterwards. Number colours taken from diff reflect how the current values compare with the base
// ones.
HRESULT CFloatWindow_Deck::DrawDetails(CGsSprite* sprite, const SCharSkill* skill, WORD alpha) {
    SSkillGrowthDiff diff{};
    diff.Clear();
    diff.Compute(&skill->base, &skill->current, (skill->flags & 0x300) != 0);
    const SSpritePart* digits = kDigits.parts[2];
    const SSkillData& s = skill->current;
    // A negative attack stands for no value and is shown as dashes at x offsets 71, 85 and 99.
    if (s.attack < 0) {
        for (INT k = 0; k < 3; ++k) sprite->Add(m_X + 71 + 14 * k, m_Y + 17, &kDash, alpha);
    } else {
        SpriteAddNumber(sprite, m_X + 87, m_Y + 13, diff.GetColor(1), alpha, digits, SPRITE_NUMBER_ALIGN_RIGHT,
                        s.attack, 1);
    }
    SpriteAddNumber(sprite, m_X + 87, m_Y + 30, diff.GetColor(4), alpha, digits, 0x102, s.defence[1], 1);
    if (skill->HasUses()) {
        SpriteAddNumber(sprite, m_X + 195, m_Y + 13, 0xFFFFFF, alpha, digits, SPRITE_NUMBER_ALIGN_RIGHT, skill->uses, 1);
        SpriteAddNumber(sprite, m_X + 206, m_Y + 13, 0xFFFFFF, alpha, digits, 0, s.maxUses, 1);
    } else {
        // Without a use count the same area shows the reload bar and its number instead. Position
        // and value must be set before the bar is drawn.
        m_Reload.SetPosition(m_X + 170, m_Y + 11);
        m_Reload.SetValue(skill->reload, s.reloadTime);
        m_Reload.Draw(sprite, alpha);
        SpriteAddNumber(sprite, m_X + 200, m_Y + 11, 0xFFFFFF, alpha, digits, 0, skill->reload, 1);
    }
    SpriteAddNumber(sprite, m_X + 197, m_Y + 30, diff.GetColor(64), alpha, digits, SPRITE_NUMBER_ALIGN_CENTER,
                    s.gaugeCost, 1);
    SpriteAddNumber(sprite, m_X + 82, m_Y + 66, diff.GetColor(32), alpha, digits, 0x110,
                    static_cast<LONG>(s.signedValue), 1);
    for (DWORD e = 0; e < 2; ++e) {
        // Offsets 81 and 97 match the y positions of two labels in kLabels; moving one means
        // moving the other.
        const INT y = m_Y + (e == 0 ? 81 : 97);
        // Kind 0 marks an empty effect slot, so its value is not read and dashes fill the line.
        if (s.effects[e].kind == 0) {
            for (INT k = 0; k < 3; ++k) sprite->Add(m_X + 82 + 14 * k, y + 5, &kDash, alpha);
            continue;
        }
        SpriteAddNumber(sprite, m_X + 96, y + 1, 0xFFFFFF, alpha, digits, 0, s.effects[e].value, 1);
    }
    return S_OK;
}

}  // namespace StatusWindow
