/*
 * Draws one skill as a button. DrawSkillEntry binds the page texture and blend mode, lets
 * AddSkillEntryQuads queue the pictures and numbers, flushes the sprite and then draws the two
 * texts over them. AddSkillEntryQuads can also be called alone, in which case binding and flushing
 * are the caller's work.
 */
#include "Game/StatusWindow/SkillEntry.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/StatusWindow/StatusText.h"
#include "Game/datachar/SkillData.h"
#include "Lib/app/Log.h"

namespace {

// Turns a corner and a size into edges: Src(240, 760, 24, 24) spans x 240 to 264.
constexpr RECT Src(INT x, INT y, INT w, INT h) { return {x, y, x + w, y + h}; }
constexpr RECT kInfoButton = Src(240, 760, 24, 24);
constexpr RECT kInfoBadge[2] = {Src(240, 786, 24, 24), Src(240, 812, 24, 24)};
constexpr RECT kIconFrame = Src(270, 760, 38, 40);
constexpr RECT kDash = Src(310, 785, 10, 3);
constexpr POINT kAttributeAt[3] = {{22, 0}, {13, 17}, {31, 17}};

// Icons stand 19 pixels apart, so bit 2 reads from x = 278.
RECT InrAttributeIcon(DWORD bit) { return Src(240 + 19 * static_cast<INT>(bit), 900, 18, 21); }

}  // namespace

const SSpritePart SKILL_ENTRY_PLATES[SKILL_ENTRY_STYLES] = {{0, 0, 0, 760, 236, 40, 0},
                                                             {0, 0, 0, 800, 236, 40, 0},
                                                             {0, 0, 0, 840, 236, 40, 0},
                                                             {0, 0, 0, 880, 236, 40, 0}};

HRESULT AddSkillEntryQuads(const SSkillEntry& e, DWORD style, DWORD infoState, bool dark, WORD badgeAlpha,
                           bool withoutInfoButton) {
    if (!e.sprite) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill entry without a sprite");
    HRESULT hr = S_OK;
    // Does nothing once hr holds a failure, so a run of calls needs no checks between them and the
    // first error is kept.
    const auto rect = [&](INT x, INT y, const RECT& source, COLORREF colour, WORD alpha) {
        if (SUCCEEDED(hr))
            hr = e.sprite->AddRect(e.x + x, e.y + y, source.right - source.left, source.bottom - source.top, &source,
                                   colour, alpha);
    };
    // A style past the table takes the last plate.
    const SSpritePart& plate = SKILL_ENTRY_PLATES[std::min(style, SKILL_ENTRY_STYLES - 1)];
    rect(0, 0, SpritePartToRect(plate), e.colour, e.alpha);
    if (!withoutInfoButton) {
        rect(215, 16, kInfoButton, dark ? SKILL_ENTRY_DARK : e.colour, e.alpha);
        // Queued after the button so that it lies over it; other states have no badge.
        if (infoState == 1 || infoState == 2) rect(215, 16, kInfoBadge[infoState - 1], 0xFFFFFF, badgeAlpha);
    }
    if (e.skill) {
        const SSkillData& s = e.skill->current;
        rect(12, 0, kIconFrame, e.colour, e.alpha);
        // The three low attribute bits each have a fixed place, so a missing one leaves a gap.
        for (DWORD bit = 0; bit < 3; ++bit)
            if (s.attribute & (1u << bit)) rect(kAttributeAt[bit].x, kAttributeAt[bit].y, InrAttributeIcon(bit), e.colour, e.alpha);
        if (SUCCEEDED(hr))
            hr = SpriteAddNumber(e.sprite, e.x + 208, e.y + 24, e.colour, e.alpha, SKILL_CARD_DIGITS,
                                 SPRITE_NUMBER_ALIGN_RIGHT, s.gaugeCost, 1);
        SSkillGrowthDiff diff{};
        if (SUCCEEDED(hr)) hr = diff.Compute(&e.skill->base, &e.skill->current, false);
        // The growth colour is combined with the entry's own, so the power follows the entry's
        // tint as well.
        const COLORREF power = ModulateColor(diff.GetColor(1), e.colour);
        if (SUCCEEDED(hr) && s.attack < 0)
            hr = AddSkillCardDashes(e.sprite, e.x + 90, e.y + 28, 12, kDash, power, e.alpha);
        else if (SUCCEEDED(hr))
            hr = SpriteAddNumber(e.sprite, e.x + 126, e.y + 24, power, e.alpha, SKILL_CARD_DIGITS,
                                 SPRITE_NUMBER_ALIGN_RIGHT, s.attack, 1);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill entry : hr=0x%08x", hr);
    return S_OK;
}

HRESULT DrawSkillEntry(const SSkillEntry& e, DWORD style, DWORD infoState, bool dark, WORD badgeAlpha,
                       bool withoutInfoButton) {
    if (!e.page || !e.sprite) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill entry without a page");
    // Texture and blend mode must be set before the draw. The whole batch shares this one texture,
    // digits included.
    e.sprite->SetTexture(e.page);
    HRESULT hr = e.sprite->SetBlendMode(0);
    if (SUCCEEDED(hr)) hr = AddSkillEntryQuads(e, style, infoState, dark, badgeAlpha, withoutInfoButton);
    if (SUCCEEDED(hr)) hr = e.sprite->Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill entry draw : hr=0x%08x", hr);
    // Without a skill the texts are not drawn, even if they are given.
    if (!e.skill) return S_OK;
    if (e.name) {
        hr = e.name->SetPosition(e.x + 47, e.y + 3);
        if (SUCCEEDED(hr)) hr = e.name->Draw(e.alpha);
    }
    // The kind label ends where the info button starts, on the name's line; its width is known once
    // the glyph buffer has laid it out (the name's draw refreshes every field of the buffer).
    if (e.kind && SUCCEEDED(hr)) {
        const RECT& cell = e.kind->Field().GetCellBounds();
        // A label 60 wide starts at 211 - 60 = 151 from the entry's left.
        hr = e.kind->SetPosition(e.x + SKILL_ENTRY_KIND_RIGHT - (cell.right - cell.left), e.y + 5);
        if (SUCCEEDED(hr)) hr = e.kind->Draw(e.alpha);
    }
    return hr;
}
