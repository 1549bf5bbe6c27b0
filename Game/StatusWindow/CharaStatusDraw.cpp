// The character status screen's drawing: the portrait, the darkening veil, the page with its
// panels, plate and numbers, the equipment slot, the member tabs, the memory list and the side
// tab, all from window image 1 through one sprite batch, flushed after each group.
#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/CharaStatus.h"
#include "Game/StatusWindow/StatusDigits.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"

namespace StatusWindow {

namespace {

// Equals a grey of 50, the same as CHARA_DETAIL_GREYED, so panels, slot and detail windows match
// for a greyed member.
constexpr DWORD kGreyed = 0x323232;
constexpr DWORD kWhite = 0xFFFFFF;

struct SPanel {
    RECT source;
    INT x, y;
    bool dimWhenGreyed;
};
constexpr RECT R(INT x, INT y, INT w, INT h) {
    return {x, y, x + w, y + h};
}
constexpr RECT kHeader = R(0, 0, 416, 45);
constexpr SPanel kPanels[] = {
    {R(0, 651, 376, 100), 76, 98, false},  {R(0, 751, 376, 164), 76, 203, true},
    {R(0, 751, 376, 164), 76, 372, false}, {R(0, 915, 438, 90), 1, 47, false},
    {R(371, 511, 201, 29), 40, 201, true}, {R(371, 540, 201, 29), 35, 370, false},
    {R(593, 613, 26, 27), 281, 123, false}, {R(593, 613, 26, 27), 320, 154, false},
};
constexpr RECT kArrow = R(304, 587, 28, 28);
constexpr RECT kHover = R(304, 311, 255, 40);
// Indexed like SCharaStatusButton::mark: 0 for a memory nobody carries, 1 to 3 for the carrier's
// group + 1. The tint bars and badges have no entry for 0 and are indexed by mark - 1.
constexpr RECT kRowBackgrounds[4] = {R(304, 471, 255, 40), R(304, 351, 255, 40), R(304, 391, 255, 40),
                                     R(304, 431, 255, 40)};
constexpr RECT kTintBars[3] = {R(304, 209, 247, 34), R(304, 243, 247, 34), R(304, 277, 247, 34)};
constexpr RECT kBadges[3] = {R(0, 156, 48, 17), R(48, 156, 48, 17), R(96, 156, 48, 17)};
constexpr RECT kNewBadge = R(193, 125, 52, 21);
constexpr POINT kTabSources[7] = {{246, 45}, {246, 86}, {378, 45}, {378, 86}, {246, 127}, {378, 127}, {246, 168}};
constexpr RECT kTabHover = R(378, 168, 132, 41);
constexpr RECT kListPanel = R(0, 209, 304, 356);
constexpr RECT kListTitle = R(0, 125, 193, 31);
constexpr RECT kRemove = R(0, 45, 246, 40);
constexpr RECT kRemoveLit = R(0, 85, 246, 40);
constexpr RECT kListMarker = R(304, 511, 67, 76);
constexpr RECT kSidePanel = R(735, 599, 146, 181);
constexpr RECT kSideLabel = R(547, 989, 154, 35);
constexpr RECT kSideLabelLit = R(701, 989, 154, 35);
// The scroll bar's thumb, of window image 0.
constexpr SSpritePart kThumbTop = {0, 0, 640, 925, 32, 7, 0};
constexpr SSpritePart kThumbMiddle = {0, 0, 640, 932, 32, 8, 0};
constexpr SSpritePart kThumbBottom = {0, 0, 640, 940, 32, 7, 0};

DWORD InrGrey(DWORD g) {
    return 0x010101 * (g & 0xFF);
}

// Multiplies two colours channel by channel, with 255 as one, so a stat's tint darkens with the
// page: 0x80FF80 by 0x323232 gives 0x193219.
DWORD InrModulate(DWORD a, DWORD b) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((a >> shift) & 0xFF) * ((b >> shift) & 0xFF)) / 255) << shift;
    return out;
}

// Raised 0x80FF80, lowered 0x8080FF, unchanged white.
DWORD InrStatColour(LONG current, LONG base) {
    if (current > base) return 0x80FF80;
    if (current < base) return 0x8080FF;
    return kWhite;
}

}  // namespace

// Draws one list row in two steps, pictures first and then the text, so the text lies on top. The
// sprite must have window image 1 set and nothing queued, as the flush here would draw leftovers
// too. Serves both the rows in place and the flying row.
HRESULT CTWork_CharaStatus::InrDrawRow(const SCharaStatusButton& row, CStatusText& text, INT x, INT y, WORD alpha) {
    // A blink value of 0 gives 127 and 255 gives 254, so a pulsing picture stays about half lit at
    // its lowest.
    const DWORD pulse = m_HoverBlink.GetValue() / 2 + 127;
    CGsSprite& s = m_Sprite;
    s.AddRect(x, y, 255, 40, &kRowBackgrounds[row.mark < 4 ? row.mark : 0], row.textColour, alpha);
    // A carried memory shows its carrier's badge in place of the new badge, as both sit at the
    // same corner.
    if (row.mark >= 1 && row.mark <= 3) {
        s.AddRect(x + 3, y + 3, 247, 34, &kTintBars[row.mark - 1], kWhite, alpha);
        s.AddRect(x - 34, y - 6, 48, 17, &kBadges[row.mark - 1], kWhite, alpha);
    } else if (row.memory && (row.memory->GetFlags() & ITEM_FLAG_NEW)) {
        s.AddRect(x - 34, y - 8, 52, 21, &kNewBadge, kWhite, static_cast<WORD>(pulse * m_OpenRatio));
    }
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    s.Clear();
    if (FAILED(hr) || !m_TextsReady) return hr;
    text.SetPosition(x + 16, y + 11);
    hr = text.SetColour(row.state == 2 ? kWhite : row.textColour);
    if (SUCCEEDED(hr)) hr = text.Draw(alpha);
    return hr;
}

// Paints a window's parts in the order asked for, as the later one covers the earlier where they
// overlap. Window 0 takes the explanation first: both its parts start at (112, 266), so the
// effects part hides the explanation until they move apart.
HRESULT CTWork_CharaStatus::InrDrawDetails(DWORD window, DWORD grey, bool explanationFirst) {
    CharaStatusDetailWindow& detail = m_Details[window < 2 ? window : 0];
    const WORD A = static_cast<WORD>(m_Alpha);
    // Window 0's explanation shows only while the list is open; window 1 shows only then at all,
    // with contents while a row is hovered.
    const bool contents = window == 0 || (m_Hovered >= CHARA_BUTTON_ROW_FIRST && m_Hovered <= CHARA_BUTTON_ROW_LAST);
    const bool explanation = m_ListOpen && m_Slide > 0;
    HRESULT hr = S_OK;
    if (explanationFirst && explanation) hr = detail.DrawExplanation(&m_Sprite, grey, A, contents);
    if (SUCCEEDED(hr)) hr = detail.DrawEffects(&m_Sprite, &m_Multiplier, grey, A, contents);
    if (SUCCEEDED(hr) && !explanationFirst && explanation) hr = detail.DrawExplanation(&m_Sprite, grey, A, contents);
    return hr;
}

// Paints back to front, from the portrait to the information picture or the control guide. hr
// carries the first failure through, which skips the later flushes and is returned. Without a
// resource, a member or window image 1 there is nothing to draw and the result is S_OK.
HRESULT CTWork_CharaStatus::Draw() {
    CStatusWindowResource* resource = m_Start.resource;
    CCharData* member = GetSelectedMember();
    if (!resource || !member) return S_OK;
    CVTexture* page = resource->GetPageTexture(1);
    if (!page) return S_OK;
    // The sprite is created on the first draw; a capacity of 0 marks that this has not happened
    // yet.
    if (m_Sprite.GetCapacity() == 0) {
        const HRESULT hr = m_Sprite.Create(100);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status sprite : hr=0x%08x", hr);
        // Each group is flushed and the next queued on the same page: a draw that forgot the
        // texture would paint the following groups untextured, as plain white boxes.
        m_Sprite.SetAutoClear(false);
    }
    const WORD A = static_cast<WORD>(m_Alpha);
    const bool greyed = member->HasDefineFlag2();
    const DWORD K = m_PageWhite ? kWhite : InrGrey(m_PageGrey);
    // Goes from 255 with the list closed to 55 at full slide; a slide of 80 gives 155.
    const DWORD t = CharaTextGrey(m_Slide);
    const DWORD pulse = m_HoverBlink.GetValue() / 2 + 127;
    // The side angle rests at 90; another value means the tab is turned out. While it or the
    // information picture is up, the slot and the detail windows take the text grey, unless the
    // member is greyed.
    const bool sideShown = m_SideAngle != 90 || m_InfoView.IsShown();
    CGsSprite& s = m_Sprite;
    // Clears even when the draw failed, so a group is not painted again with the next. Auto-clear
    // is off, so a group has to go through here or clear the sprite itself.
    const auto flush = [&]() {
        const HRESULT hr = s.Draw(&g_Graphics, nullptr);
        s.Clear();
        return hr;
    };
    HRESULT hr = S_OK;

    // Portrait.
    if (CVTexture* portrait = resource->GetPortraitPage()) {
        const RECT source = R(STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT);
        s.SetTexture(portrait);
        s.SetBlendMode(0);
        s.AddRect(400, 0, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT, &source, kWhite, A);
        hr = flush();
    }
    // The veil darkens the portrait and background as the list or the side menu opens.
    const RECT screen = R(0, 0, 800, 600);
    // At a page grey of 255 there is nothing to darken; 155 gives a veil alpha of 100.
    if (SUCCEEDED(hr) && m_PageGrey < 255)
        hr = DrawFillRect(&g_Graphics, &screen, 0, 0, 1.0f, 1.0f, 0.0f, 0, static_cast<WORD>(255 - m_PageGrey), 0);

    // Page.
    s.SetTexture(page);
    s.SetBlendMode(0);
    s.AddRect(0, 0, 416, 45, &kHeader, K, A);
    for (const SPanel& p : kPanels)
        s.AddRect(p.x, p.y, p.source.right - p.source.left, p.source.bottom - p.source.top, &p.source,
                  greyed && p.dimWhenGreyed ? kGreyed : K, A);
    const DWORD selected = *m_Start.selected;
    // The plate is picked by the member's place in the party, not by its character: place 2 reads
    // the strip at y 719.
    const RECT plate = R(376, 651 + 34 * static_cast<INT>(selected), 269, 34);
    s.AddRect(108, 74, 269, 34, &plate, K, A);
    SCharStats current{}, base{};
    member->GetStats(&current, &base);
    // The enemy menu's mode shows the gauge at its maximum instead of the active value.
    const LONG gauge = m_Start.mode == STATUS_MODE_MENU_ENEMY ? current.gaugeMax : current.activeGauge;
    const DWORD numberFlags = SPRITE_NUMBER_ALIGN_RIGHT;
    SpriteAddNumber(&s, 278, 125, K, A, StatusDigits(), numberFlags, current.hp, 1);
    SpriteAddNumber(&s, 400, 125, InrModulate(InrStatColour(current.maxHp, base.maxHp), K), A, StatusDigits(),
                    numberFlags, current.maxHp, 1);
    SpriteAddNumber(&s, 320, 156, K, A, StatusDigits(), numberFlags, gauge, 1);
    SpriteAddNumber(&s, 400, 156, InrModulate(InrStatColour(current.gaugeMax, base.gaugeMax), K), A, StatusDigits(),
                    numberFlags, current.gaugeMax, 1);
    if (!greyed) {
        // The arrows swing outward, from 3 px at blink 0 to 7 px at 255.
        const INT o = static_cast<INT>(((m_ArrowBlink.GetValue() >> 1) + 127) >> 5);
        s.AddTransformed(138 - o, 236, &kArrow, 0, 0, -1.0f, 1.0f, 0.0f, K, A);
        s.AddRect(393 + o, 236, 28, 28, &kArrow, K, A);
    }
    // The page must be out before the profile text, which is drawn outside this sprite and would
    // be covered otherwise.
    if (SUCCEEDED(hr)) hr = flush();
    if (SUCCEEDED(hr) && m_TextsReady) {
        m_ProfileText.SetColour(InrGrey(t));
        hr = m_ProfileText.Draw(A);
    }

    // Equipment slot.
    const INT group = CharaGroupOfId(member->GetDefine() ? member->GetDefine()->id : -1);
    const SCharaStatusButton& slot = m_Buttons[CHARA_BUTTON_SLOT];
    const DWORD slotColour = greyed ? kGreyed : (sideShown ? InrGrey(t) : slot.textColour);
    // A group outside 0 to 2 falls back to background 0; the others use group + 1, the same
    // numbering as the row marks.
    const RECT& slotBack = kRowBackgrounds[group >= 0 && group < 3 ? group + 1 : 0];
    s.AddRect(138, 229, 255, 40, &slotBack, slotColour, A);
    if (SUCCEEDED(hr)) hr = flush();
    if (SUCCEEDED(hr) && m_TextsReady) {
        m_SlotText.SetColour(slotColour);
        hr = m_SlotText.Draw(A);
    }
    if (m_Hovered == CHARA_BUTTON_SLOT && SUCCEEDED(hr)) {
        // The blend mode holds for the whole flush, so the highlight gets its own group and the
        // mode goes back to 0 before the next one.
        s.SetBlendMode(1);
        s.AddRect(138, 229, 255, 40, &kHover, kWhite, static_cast<WORD>(slot.state == 2 ? 255 : pulse));
        hr = flush();
        s.SetBlendMode(0);
    }

    // Member tabs; a member whose definition has no icon shows no tab picture.
    for (DWORD i = 0; i < m_MemberCount; ++i) {
        const CCharData* m = m_Start.members[i];
        const INT icon = CharaIconOfId(m && m->GetDefine() ? m->GetDefine()->id : -1);
        if (icon < 0 || icon >= 7) continue;
        const RECT source = R(kTabSources[icon].x, kTabSources[icon].y, 132, 41);
        const DWORD id = CHARA_BUTTON_TAB_FIRST + i;
        const bool lit = i == selected || m_Hovered == static_cast<INT>(id);
        // Tabs are 132 wide but 126 apart, so each covers the last 6 px of the one before. An
        // unlit tab has half the page grey: 127 at 255.
        s.AddRect(2 + 126 * static_cast<INT>(i), 537, 132, 41, &source, InrGrey(lit ? m_PageGrey : m_PageGrey / 2), A);
    }
    if (SUCCEEDED(hr)) hr = flush();
    if (m_Hovered >= CHARA_BUTTON_TAB_FIRST && m_Hovered <= CHARA_BUTTON_TAB_LAST && SUCCEEDED(hr)) {
        const DWORD i = static_cast<DWORD>(m_Hovered - CHARA_BUTTON_TAB_FIRST);
        const WORD alpha = static_cast<WORD>(A * (m_Buttons[m_Hovered].state == 2 ? 255 : pulse) / 255);
        s.SetBlendMode(1);
        s.AddRect(2 + 126 * static_cast<INT>(i), 537, 132, 41, &kTabHover, (m_PageGrey & 0x7F) * 0x020202, alpha);
        hr = flush();
        s.SetBlendMode(0);
    }

    // Detail window 0, the equipped memory.
    const DWORD detailGrey = greyed ? CHARA_DETAIL_GREYED : (sideShown ? t : 255);
    if (SUCCEEDED(hr) && m_pBase) hr = InrDrawDetails(0, detailGrey, true);

    // Memory list.
    if (m_Slide > 0 && m_ListOpen && SUCCEEDED(hr)) {
        // The panel enters from the right: slide 0 gives 830, 80 gives 665, 160 gives 500. At 830
        // even the title, 30 px further left, is off the 800 px screen.
        INT X = 500 + (CHARA_SLIDE_MAX - m_Slide) * 330 / CHARA_SLIDE_MAX;
        // On the way out the position comes from the phase time, 330 px over 160 ms, not from the
        // slide.
        if (m_Phase == CHARA_PHASE_LIST_SLIDE_OUT)
            X = 500 + static_cast<INT>(std::min<DWORD>(m_PhaseMs, CHARA_SLIDE_MAX)) * 330 / CHARA_SLIDE_MAX;
        const INT Y = 40;
        s.AddRect(X, Y, 304, 356, &kListPanel, kWhite, A);
        s.AddRect(X - 30, Y - 1, 193, 31, &kListTitle, kWhite, A);
        if (m_Phase == CHARA_PHASE_LIST) {
            for (INT k = 0; k < 3; ++k) {
                // Adding 2000, a multiple of 500, leaves the remainder alone but keeps the
                // unsigned subtraction from wrapping near timer 0. Each marker runs 96 ms behind
                // the one to its right: at timer 0 the phases are 0, 404 and 308.
                const DWORD phase = (m_ListTimer + 500 * 4 - 96 * static_cast<DWORD>(k)) % 500;
                s.AddRect(446 - 16 * k, 462, 67, 76, &kListMarker, kWhite,
                          static_cast<WORD>(phase * 255 / 500 * m_OpenRatio));
            }
        }
        const SCharaStatusButton& remove = m_Buttons[CHARA_BUTTON_REMOVE];
        s.AddRect(X + 28, Y + 28, 246, 40, &kRemove, remove.textColour, A);
        if (remove.state != 0)
            s.AddRect(X + 28, Y + 28, 246, 40, &kRemoveLit, kWhite,
                      static_cast<WORD>(m_OpenRatio * (remove.state == 2 ? 255 : pulse)));
        hr = flush();
        // The chosen row is left out of the list loop and drawn after the rows and the scroll bar,
        // so it flies over them and is not shown twice.
        const bool flying = m_Phase == CHARA_PHASE_LIST_SLIDE_OUT && m_ChosenRow >= CHARA_BUTTON_ROW_FIRST &&
                            m_ChosenRow <= CHARA_BUTTON_ROW_LAST;
        for (DWORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_ROW_LAST && SUCCEEDED(hr); ++id) {
            const SCharaStatusButton& row = m_Buttons[id];
            if (!row.memory || (flying && static_cast<INT>(id) == m_ChosenRow)) continue;
            hr = InrDrawRow(row, m_RowTexts[id - 1], X + 15, 118 + 36 * static_cast<INT>(id - 1), A);
        }
        // Unless the list fits, the scroll bar's thumb, lit while the pointer is on its track.
        GsUIF::CScrollBarForm* form = ScrollForm();
        CVTexture* page0 = resource->GetPageTexture(0);
        if (SUCCEEDED(hr) && !m_NoScroll && form && page0) {
            GsUIF::SUIFRect track{};
            form->GetPartRect(GsUIF::UIF_SCROLL_PART_TRACK, &track);
            // The track is relative to its control; X - 503 then carries the thumb along with the
            // sliding panel, 162 px to the right at X = 665.
            const INT tx = m_ScrollBar.item->GetDesc().x + track.left + (X - 503);
            const INT ty = m_ScrollBar.item->GetDesc().y + track.top + form->GetThumbOffset();
            const INT length = form->GetThumbSize();
            s.SetTexture(page0);
            SpriteAddFrame3V(&s, tx, ty, length, kWhite, 255, kThumbTop, kThumbMiddle, kThumbBottom);
            hr = flush();
            const bool lit = !m_ScrollBar.item->IsDisabled() && m_ScrollPart == static_cast<INT>(GsUIF::UIF_SCROLL_PART_TRACK);
            if (SUCCEEDED(hr) && lit) {
                s.SetBlendMode(1);
                SpriteAddFrame3V(&s, tx, ty, length, kWhite, 255, kThumbTop, kThumbMiddle, kThumbBottom);
                hr = flush();
                s.SetBlendMode(0);
            }
            // Later groups read window image 1, so it has to be set again after the thumb.
            s.SetTexture(page);
        }
        if (m_Hovered >= CHARA_BUTTON_ROW_FIRST && m_Hovered <= CHARA_BUTTON_ROW_LAST && SUCCEEDED(hr)) {
            s.SetBlendMode(1);
            s.AddRect(X + 15, 118 + 36 * (m_Hovered - 1), 255, 40, &kHover, kWhite,
                      static_cast<WORD>(m_Buttons[m_Hovered].state == 2 ? 255 : pulse));
            hr = flush();
            s.SetBlendMode(0);
        }
        // The taken row flies to the slot with a trail of fading copies behind it.
        if (flying && SUCCEEDED(hr)) {
            const SCharaStatusButton& row = m_Buttons[m_ChosenRow];
            const DWORD id = static_cast<DWORD>(m_ChosenRow);
            // The last trail point starts 30 ms late and needs 120, so all points have reached the
            // slot by 150 ms, inside the cap of 160.
            const DWORD elapsed = std::min<DWORD>(m_PhaseMs, CHARA_SLIDE_MAX);
            // Farthest and faintest first, so the nearer copies cover it. The unsigned counter
            // ends at 0 without wrapping.
            for (DWORD i = 3; i >= 1; --i) {
                const POINT at = CharaFlyingRowPoint(id, elapsed, i);
                s.AddRect(at.x, at.y, 255, 40, &kRowBackgrounds[row.mark < 4 ? row.mark : 0], row.textColour,
                          static_cast<WORD>(CHARA_FLYING_TRAIL_ALPHA[i - 1] * A / 255));
            }
            hr = flush();
            const POINT at = CharaFlyingRowPoint(id, elapsed, 0);
            if (SUCCEEDED(hr)) hr = InrDrawRow(row, m_RowTexts[id - 1], at.x, at.y, A);
        }
        // Detail window 1, the hovered row's memory.
        if (SUCCEEDED(hr) && m_pBase) hr = InrDrawDetails(1, detailGrey, false);
    }

    // Side tab.
    if (SUCCEEDED(hr)) {
        // Relies on the three side phases having consecutive values in ECharaStatusPhase.
        const bool sideMoving = m_Phase >= CHARA_PHASE_SIDE_OPEN && m_Phase <= CHARA_PHASE_SIDE_CLOSE;
        // At the rest angle of 90 the panel sits at x -102 with 44 px showing; at 0 it is at -12
        // with 134 px showing.
        s.AddRect(-m_SideAngle - 12, 252, 146, 181, &kSidePanel, sideMoving ? kWhite : InrGrey(t), A);
        const float angle = static_cast<float>(m_SideAngle) * 3.14f / 180.0f;
        const WORD labelAlpha = static_cast<WORD>(m_OpenRatio * 255.0f);
        s.AddTransformed(0, 282, &kSideLabel, 0, 28, 1.0f, 1.0f, angle, kWhite, labelAlpha);
        const bool hovered = m_Hovered == CHARA_BUTTON_SIDE_TAB;
        if (sideMoving || hovered) {
            // While the side menu moves, the lit label is held at full; otherwise it pulses under
            // the pointer, or is full when pressed.
            const DWORD lit = sideMoving ? 255 : (m_Buttons[CHARA_BUTTON_SIDE_TAB].state == 2 ? 255 : pulse);
            s.AddTransformed(0, 282, &kSideLabelLit, 0, 28, 1.0f, 1.0f, angle, kWhite,
                             static_cast<WORD>(lit * m_OpenRatio));
        }
        hr = flush();
    }
    if (SUCCEEDED(hr)) hr = m_SideMenu.Draw();
    if (SUCCEEDED(hr)) hr = m_InfoButton.Draw(&s, resource, K, A);
    // The information picture ends the drawing here, so the control guide is not drawn while it is
    // shown.
    if (SUCCEEDED(hr) && m_InfoView.IsShown()) return m_InfoView.Draw(&s);
    if (SUCCEEDED(hr) && m_Start.guide) hr = m_Start.guide->Draw(nullptr);
    return hr;
}

}  // namespace StatusWindow
