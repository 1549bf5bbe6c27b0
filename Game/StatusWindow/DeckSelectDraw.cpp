// One frame of the deck screen, back to front.
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/DeckSelect.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"

namespace StatusWindow {

namespace {

// Indexed by DeckSelectMode, as is kModeColours below, so both tables must keep the enum's order:
// save, load, pre-built, party.
constexpr RECT kTitles[4] = {{0, 209, 417, 254}, {0, 0, 416, 45}, {0, 255, 417, 300}, {0, 301, 417, 346}};
constexpr DWORD kModeColours[4] = {0x93E9FF, 0x364DFA, 0x364DFA, 0xFF34D6};  // 0xBBGGRR
constexpr RECT kNamePlate = {418, 313, 618, 354};
constexpr RECT kHeldArrow = {333, 540, 400, 616};
// Each arrow stands 16 pixels left of the one before it, so the first entry is the rightmost. The
// fade in InrDrawBackdrop relies on this order to run leftwards.
constexpr INT kHeldArrowX[3] = {383, 367, 351};
constexpr RECT kCursor = {193, 473, 375, 514};
// The track's three parts are cut from the same strip as kCap: 84 + 14 = 98, one column to
// stretch, then 99 + 13 = 112.
constexpr SSpritePart kTrackLeft = {0, 0, 84, 46, 14, 30, 0};
constexpr SSpritePart kTrackMiddle = {0, 0, 98, 46, 1, 30, 0};
constexpr SSpritePart kTrackRight = {0, 0, 99, 46, 13, 30, 0};
constexpr RECT kCap = {84, 46, 112, 76};
constexpr RECT kCapLit = {113, 46, 141, 76};
constexpr SSpritePart kThumbLeft = {0, 0, 142, 46, 6, 18, 0};
constexpr SSpritePart kThumbMiddle = {0, 0, 148, 46, 1, 18, 0};
constexpr SSpritePart kThumbRight = {0, 0, 149, 46, 6, 18, 0};
constexpr SSpritePart kThumbLitLeft = {0, 0, 142, 65, 6, 18, 0};
constexpr SSpritePart kThumbLitMiddle = {0, 0, 148, 65, 1, 18, 0};
constexpr SSpritePart kThumbLitRight = {0, 0, 149, 65, 6, 18, 0};
constexpr RECT kTabBacking = {735, 599, 780, 881};
constexpr RECT kTabLabel = {547, 989, 701, 1024};
constexpr RECT kTabLabelLit = {701, 989, 855, 1024};

// Pulses between about half and nearly full alpha: with alpha 255, a blink of 0 gives 127 and a
// blink of 255 gives 254. The product is worked out as int, so it does not overflow a WORD.
WORD Blink(WORD alpha, WORD blink) {
    return static_cast<WORD>(alpha * (127 + blink / 2) / 255);
}

}  // namespace

// The layers share m_Sprite, so each helper sets the texture and blend mode and draws its own
// batch before the next one starts. A failed layer stops those after it and its code is returned.
// A missing resource or page counts as success with nothing drawn, the guide included.
HRESULT CTWork_DeckSelect::Draw() {
    if (!m_pResource) return S_OK;
    CVTexture* page = m_pResource->GetPageTexture(2);
    if (!page) return S_OK;
    // The clamp keeps grey from wrapping below zero in the unsigned WORD. Grey falls from 255 with
    // the menu shut to 55 at 100 percent.
    const WORD p = static_cast<WORD>(m_MenuPercent > 100 ? 100 : m_MenuPercent);
    const WORD grey = static_cast<WORD>(255 - 2 * p);
    const WORD a = m_AlphaByte;
    HRESULT hr = InrDrawBackdrop(page, grey, a);
    if (SUCCEEDED(hr) && (m_Mode == DECK_SELECT_SAVE || m_Mode == DECK_SELECT_LOAD)) hr = InrDrawScroll(page, a);
    // 5: the panels.
    for (DWORD i = 0; i < DECK_PANELS && SUCCEEDED(hr); ++i) {
        // Party mode has no set panel. This leaves the loop, so panels numbered after the set
        // panel are not drawn either.
        if (i == DECK_SET_PANEL && m_Mode == DECK_SELECT_PARTY) break;
        CDeckWindow& panel = m_Panels[i];
        // Copies the grey into all three colour channels: 55 is 0x37 and becomes 0x373737.
        panel.m_Colour = grey * 0x010101u;
        LONG row = -1;
        INT hovered = -1;
        DWORD pressed = 0;
        // The count guards m_pParty: a panel without a member keeps row and hovered at -1 and
        // pressed at 0.
        if (m_Mode == DECK_SELECT_PARTY && i < m_PartyCount) {
            row = m_pParty[i]->GetArea();
            for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k) {
                // Row selector ids run panel by panel, DECK_ROW_SELECTORS to each, so panel i
                // starts at that many times i past the first.
                const SDeckSelectButton& b = m_Buttons[DECK_ID_FIRST_ROW_SELECTOR + DECK_ROW_SELECTORS * i + k];
                // Takes a selector with any non-zero state; if several have one, the last wins.
                // The pressed value instead comes only from the selector of the member's own row.
                if (b.item && b.state != 0) hovered = static_cast<INT>(k);
                if (b.item && static_cast<LONG>(k) == row) pressed = b.state;
            }
        }
        const SDeckPanelDraw d{&m_Sprite,
                               page,
                               a,
                               m_Blink.GetValue(),
                               m_FocusedPanel == static_cast<INT>(i),
                               m_Mode == DECK_SELECT_PARTY,
                               row,
                               hovered,
                               pressed,
                               DeckDigits(0),
                               DeckDigits(1)};
        hr = panel.Draw(d);
    }
    if (SUCCEEDED(hr)) hr = InrDrawCursorAndCard(page, a);
    if (SUCCEEDED(hr) && m_Mode == DECK_SELECT_PARTY) hr = InrDrawSideTab(a);
    if (SUCCEEDED(hr) && m_pGuide) {
        // A guide that fails to draw is only logged, so it does not fail the whole frame.
        const HRESULT guide = m_pGuide->Draw(nullptr);
        if (FAILED(guide)) Log(SRC_LOC, LOG_WARNING, u"deck screen : guide : hr=0x%08x", guide);
    }
    return hr;
}

// Darkens in two ways as the side menu opens: a black sheet goes under the screen's own art, while
// the title and frame are tinted by grey. The plate, name and arrows take only the alpha.
HRESULT CTWork_DeckSelect::InrDrawBackdrop(CVTexture* page, WORD grey, WORD a) {
    const DWORD p = m_MenuPercent > 100 ? 100 : m_MenuPercent;
    CGsSprite& s = m_Sprite;
    // 1: the dimming and the title.
    if (p > 0) {
        s.SetTexture(nullptr);
        s.SetBlendMode(0);
        const RECT whole = {0, 0, 800, 600};
        // The sheet's alpha is twice the percentage, so it ends at 200 of 255 and what lies behind
        // stays faintly visible.
        s.AddRect(0, 0, 800, 600, &whole, 0, static_cast<WORD>(2 * p));
        HRESULT hr = s.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    s.SetTexture(page);
    s.SetBlendMode(0);
    const RECT& title = kTitles[m_Mode];
    s.AddRect(0, 0, title.right - title.left, title.bottom - title.top, &title, grey * 0x010101u, a);
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // 2: the big frame, twice lit and twice plain.
    if (m_BigFrame.GetWidth() == 0) {
        hr = SetupDeckPanelFrame(&m_BigFrame, page);
        if (FAILED(hr)) return hr;
    }
    m_BigFrame.SetColor(ScaleColourByAlpha(kModeColours[m_Mode], grey));
    m_BigFrame.SetOpacity(static_cast<BYTE>(a));
    // The two additive passes come first and reach 8 pixels further on each side (29 against 37,
    // 741 against 725 wide), so they show as a glow around the plain frame drawn over them.
    for (DWORD pass = 0; pass < 4; ++pass) {
        const bool lit = pass < 2;
        m_BigFrame.SetBlend(lit ? 1 : 0);
        m_BigFrame.SetPosition(lit ? 29 : 37, lit ? 48 : 56);
        m_BigFrame.SetSize(lit ? 741 : 725, lit ? 526 : 510);
        hr = m_BigFrame.Draw(&g_Graphics, nullptr);
        if (FAILED(hr)) return hr;
    }
    // 3: the member's plate, name and icon; the held deck's arrows.
    if (m_Mode == DECK_SELECT_PARTY) return S_OK;
    CCharData* member = CurrentMember();
    s.SetTexture(page);
    s.SetBlendMode(0);
    s.Add(523, 8, &kNamePlate, a);
    // The icon is -1 without a member or its definition. The name is added only if the lookup
    // returns a rectangle.
    const INT icon = member && member->GetDefine() ? CharaIconOfId(member->GetDefine()->id) : -1;
    if (const RECT* name = DeckMemberName(icon)) s.Add(539, 16, name, a);
    if (m_Confirm) {
        for (DWORD k = 0; k < 3; ++k) {
            // 500 * 96 is a multiple of 500, so it leaves the remainder alone and only keeps the
            // unsigned subtraction from wrapping at small clock values. Each arrow lags the one
            // before by 96: at clock 100 the three values are 100, 4 and 408, which at full alpha
            // give 51, 2 and 208.
            const DWORD t = (m_ArrowClock + 500 * 96 - 96 * k) % 500;
            s.Add(kHeldArrowX[k], 262, &kHeldArrow, static_cast<WORD>(a * t / 500));
        }
    }
    hr = s.Draw(&g_Graphics, nullptr);
    // 1 is S_FALSE, a success code, and is folded into S_OK; failures pass through.
    return hr == 1 ? S_OK : hr;
}

HRESULT CTWork_DeckSelect::InrDrawScroll(CVTexture* page, WORD a) {
    CGsSprite& s = m_Sprite;
    // While a deck is held, the bar follows the brightness of a list panel that is not the held
    // one. The modulo wraps from the last panel to the first. The arrows further down use the
    // plain alpha and do not follow it.
    const DWORD b = m_HeldPanel >= 0 ? m_Panels[(m_HeldPanel + 1) % DECK_LIST_PANELS].GetBrightness() : 255;
    const WORD barAlpha = static_cast<WORD>(a * b / 255);
    s.SetTexture(page);
    s.SetBlendMode(0);
    SpriteAddFrame3H(&s, 105, 552, 594, 0xFFFFFF, barAlpha, kTrackLeft, kTrackMiddle, kTrackRight);
    s.Add(73, 542, &kCap, barAlpha);
    // A horizontal scale of -1 draws leftwards from x, so this 28 pixel cap covers 700 to 728.
    s.AddTransformed(728, 542, &kCap, 0, 0, -1.0f, 1.0f, 0, 0xFFFFFF, barAlpha);
    const GsUIF::CItem* barItem = m_Buttons[DECK_ID_SCROLL_BAR].item;
    const GsUIF::CScrollBarForm* form = ScrollForm();
    GsUIF::SUIFRect thumb{};
    // The position comes from the control's own track and thumb offset, so the drawn thumb matches
    // the one the pointer drags. The rectangle is the track's, despite the variable's name, and
    // only its left edge is used.
    if (barItem && form && form->GetPartRect(GsUIF::UIF_SCROLL_PART_TRACK, &thumb)) {
        const INT x = barItem->GetAbsoluteX() + thumb.left + form->GetThumbOffset();
        const INT y = barItem->GetAbsoluteY() + 3;
        SpriteAddFrame3H(&s, x, y, form->GetThumbSize(), 0xFFFFFF, barAlpha, kThumbLeft, kThumbMiddle, kThumbRight);
    }
    // The arrows, the next one mirrored.
    for (WORD id : {DECK_ID_ARROW_PREVIOUS, DECK_ID_ARROW_NEXT}) {
        const SDeckSelectButton& arrow = m_Buttons[id];
        if (!arrow.item || !arrow.images) continue;
        const RECT src = {arrow.images[0].srcX, arrow.images[0].srcY, arrow.images[0].srcX + arrow.images[0].width,
                          arrow.images[0].srcY + arrow.images[0].height};
        const INT x = arrow.item->GetAbsoluteX(), y = arrow.item->GetAbsoluteY();
        // The mirrored arrow starts at its right edge, x plus the width, so that it lands on the
        // item's own area.
        if (id == DECK_ID_ARROW_NEXT)
            s.AddTransformed(x + arrow.images[0].width, y, &src, 0, 0, -1.0f, 1.0f, 0, 0xFFFFFF, a);
        else
            s.Add(x, y, &src, a);
    }
    // The plain sprites must be drawn before the blend mode changes for the lit ones.
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // Additive: the lit arrows and the highlighted bar parts.
    s.SetTexture(page);
    s.SetBlendMode(1);
    for (WORD id : {DECK_ID_ARROW_PREVIOUS, DECK_ID_ARROW_NEXT}) {
        const SDeckSelectButton& arrow = m_Buttons[id];
        if (!arrow.item || !arrow.images || arrow.state == 0) continue;
        // An arrow that cannot scroll further stays unlit even with the focus on it: previous at
        // top 0, next at DECK_SCROLL_MAX.
        if (m_Top == (id == DECK_ID_ARROW_PREVIOUS ? 0 : static_cast<INT>(DECK_SCROLL_MAX))) continue;
        // The state picks the image, so the table needs an entry for every state a button can
        // take. State 2 is lit steadily; the others pulse.
        const SDeckButtonImage& image = arrow.images[arrow.state];
        const RECT src = {image.srcX, image.srcY, image.srcX + image.width, image.srcY + image.height};
        const WORD lit = arrow.state == 2 ? a : Blink(a, m_Blink.GetValue());
        const INT x = arrow.item->GetAbsoluteX(), y = arrow.item->GetAbsoluteY();
        if (id == DECK_ID_ARROW_NEXT)
            s.AddTransformed(x + image.width, y, &src, 0, 0, -1.0f, 1.0f, 0, 0xFFFFFF, lit);
        else
            s.Add(x, y, &src, lit);
    }
    // Part 0 is the left cap, 1 the right cap and 2 the thumb. A negative part means none is
    // highlighted.
    if (m_ScrollState != 0 && m_ScrollPart >= 0) {
        const WORD lit = m_ScrollState == 2 ? barAlpha : Blink(barAlpha, m_Blink.GetValue());
        if (m_ScrollPart == 0) s.Add(73, 542, &kCapLit, lit);
        if (m_ScrollPart == 1) s.AddTransformed(728, 542, &kCapLit, 0, 0, -1.0f, 1.0f, 0, 0xFFFFFF, lit);
        if (m_ScrollPart == 2 && barItem && form && form->GetPartRect(GsUIF::UIF_SCROLL_PART_TRACK, &thumb))
            SpriteAddFrame3H(&s, barItem->GetAbsoluteX() + thumb.left + form->GetThumbOffset(),
                             barItem->GetAbsoluteY() + 3, form->GetThumbSize(), 0xFFFFFF, lit, kThumbLitLeft,
                             kThumbLitMiddle, kThumbLitRight);
    }
    hr = s.Draw(&g_Graphics, nullptr);
    return hr == 1 ? S_OK : hr;
}

HRESULT CTWork_DeckSelect::InrDrawCursorAndCard(CVTexture* page, WORD a) {
    // Cell ids come first, DECK_CELLS to a panel, so the division further down gives the panel.
    // Other items, such as the arrows or the side tab, get neither cursor nor card.
    if (m_FocusedItem < 0 || m_FocusedItem >= static_cast<INT>(DECK_PANELS * DECK_CELLS)) return S_OK;
    const SDeckSelectButton& b = m_Buttons[m_FocusedItem];
    if (!b.item) return S_OK;
    const INT x = b.item->GetAbsoluteX(), y = b.item->GetAbsoluteY();
    CGsSprite& s = m_Sprite;
    s.SetTexture(page);
    s.SetBlendMode(1);
    s.Add(x - 7, y - 7, &kCursor, static_cast<WORD>(a * (b.state == 2 ? 255 : 127 + m_Blink.GetValue() / 2) / 255));
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // The card beside the cell, on the left where the right would leave the screen or cover the
    // held deck.
    const DWORD panel = static_cast<DWORD>(m_FocusedItem) / DECK_CELLS;
    // Cells are grouped in fours and the card lines up with the group, not the cell: cells 0 to 3
    // put it at y 114, cells 4 to 7 at 264.
    const DWORD group = (static_cast<DWORD>(m_FocusedItem) % DECK_CELLS) / 4;
    // With a deck held, only the set panel has its card on the right; otherwise only panel 2 has
    // it on the left.
    const bool left = m_DeckHeld ? panel != DECK_SET_PANEL : panel == 2;
    m_Card.SetPosition(left ? x - 243 : x + 170, 114 + 150 * static_cast<INT>(group));
    const CDeckWindow& owner = m_Panels[panel];
    // An unused deck passes no skill, even if the button still holds one.
    return m_Card.Draw(&s, page, owner.m_Used ? b.skill : nullptr, a);
}

HRESULT CTWork_DeckSelect::InrDrawSideTab(WORD a) {
    CVTexture* page1 = m_pResource->GetPageTexture(1);
    if (!page1) return S_OK;
    CGsSprite& s = m_Sprite;
    s.SetTexture(page1);
    s.SetBlendMode(0);
    // The tab slides with its angle: at 90 the 45 pixel wide backing starts at -102, wholly off
    // screen, and at 0 it starts at -12.
    s.Add(static_cast<INT>(-m_TabAngle) - 12, 252, &kTabBacking, a);
    const float radians = m_TabAngle * 3.14f / 180.0f;
    s.AddTransformed(0, 282, &kTabLabel, 0, 28, 1.0f, 1.0f, radians, 0xFFFFFF, a);
    // A range test, so the menu phases must stay consecutive in the enum. The label stays lit,
    // without pulsing, throughout them, wherever the focus is.
    const bool menu = m_Phase >= DECK_PHASE_MENU_OPEN && m_Phase <= DECK_PHASE_MENU_CLOSE;
    if (m_FocusedItem == DECK_ID_SIDE_TAB || menu) {
        const DWORD state = m_Buttons[DECK_ID_SIDE_TAB].state;
        const WORD lit = state == 1 && !menu ? Blink(a, m_Blink.GetValue()) : a;
        s.AddTransformed(0, 282, &kTabLabelLit, 0, 28, 1.0f, 1.0f, radians, 0xFFFFFF, lit);
    }
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // Drawn last, so the menu lies over the tab.
    hr = m_SideMenu.Draw();
    return SUCCEEDED(hr) ? S_OK : hr;
}

}  // namespace StatusWindow
