// One frame of the enemy status screen, back to front: the portrait, the veil and the window from
// window image 3, the HP from window image 1, the skill buttons, the card, the side tab and menu,
// then the information picture or the control guide.
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/EnemyStatus.h"
#include "Game/StatusWindow/StatusDigits.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"

namespace StatusWindow {

namespace {

// Full colour for a tint, so the picture keeps its own colours.
constexpr DWORD kWhite = 0xFFFFFF;

// Builds a source rectangle from corner and size, with right and bottom just past the last pixel:
// R(593, 613, 26, 27) gives 593, 613, 619, 640.
constexpr RECT R(INT x, INT y, INT w, INT h) {
    return {x, y, x + w, y + h};
}

// Only the top-left corner on the screen is kept; the drawn size is taken from the source, so a
// piece is shown unscaled.
struct SPiece {
    RECT source;
    INT x, y;
};
// The window's panels and the enemy's name plate, in window image 3.
constexpr SPiece kWindow[] = {
    {R(0, 0, 417, 45), 0, 0},      {R(0, 137, 376, 78), 76, 98},   {R(0, 46, 435, 90), 1, 47},
    {R(0, 216, 474, 226), 30, 177}, {R(0, 443, 376, 164), 76, 408}, {R(418, 1, 201, 29), 35, 406},
    {R(304, 937, 269, 34), 108, 74},
};
constexpr RECT kSeparator = R(593, 613, 26, 27);
constexpr RECT kAttackButton = R(437, 92, 257, 60);
constexpr RECT kOtherButton = R(437, 153, 257, 60);
constexpr RECT kCursor = R(437, 31, 257, 60);
constexpr RECT kNoSkill = R(695, 153, 181, 36);
constexpr RECT kDash = R(167, 960, 14, 6);
constexpr RECT kTabBacking = R(735, 599, 45, 282);
constexpr RECT kTabLabel = R(547, 989, 154, 35);
constexpr RECT kTabLabelLit = R(701, 989, 154, 35);

// Multiplies two strengths of 0 to 255, rounding down: 200 by 127 gives 25400 / 255 = 99. The
// product is formed in a DWORD, so it does not overflow the WORD.
WORD Scale(WORD alpha, DWORD by) {
    return static_cast<WORD>(alpha * by / 255);
}

}  // namespace

// Draws in steps that share m_Sprite and stops at the first failure, so a later step never hides
// an earlier error. Without resource, enemy or either window image nothing is drawn and the result
// is still S_OK.
HRESULT CTWork_EnemyStatus::Draw() {
    if (!m_pResource || !m_pEnemy) return S_OK;
    CVTexture* page1 = m_pResource->GetPageTexture(1);
    CVTexture* page3 = m_pResource->GetPageTexture(3);
    if (!page1 || !page3) return S_OK;
    // The fade factor becomes an alpha of 0 to 255, cut down to a whole number: 0.5 gives 127.
    const WORD a = static_cast<WORD>(m_Alpha * 255.0f);
    // The grey level is copied into the three colour bytes: 128 gives 0x808080. The mask keeps a
    // larger value from spilling into the next byte.
    const DWORD c = m_Dim ? 0x010101 * (m_Grey & 0xFF) : kWhite;
    CGsSprite& s = m_Sprite;

    // 1: the portrait.
    HRESULT hr = S_OK;
    // A missing portrait only skips this step; the rest of the screen is still drawn.
    if (CVTexture* portrait = m_pResource->GetPortraitPage()) {
        const RECT source = R(STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT);
        s.SetTexture(portrait);
        s.SetBlendMode(0);
        s.AddRect(400, 0, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT, &source, kWhite, a);
        hr = s.Draw(&g_Graphics, nullptr);
    }
    if (SUCCEEDED(hr)) hr = InrDrawWindow(page3, page1, a, c);
    if (SUCCEEDED(hr)) hr = InrDrawButtons(page3, page1, a);
    // 4: the card of the focused skill.
    if (SUCCEEDED(hr) && m_Focused >= 0 && m_Focused < static_cast<INT>(ENEMY_SKILL_BUTTONS))
        hr = m_Card.Draw(&s, m_pResource, m_Buttons[m_Focused].skill, a);
    if (SUCCEEDED(hr)) hr = InrDrawSideTab(page1, a);
    // 6: the information picture hides the guide.
    if (SUCCEEDED(hr) && m_InfoView.IsShown()) return m_InfoView.Draw(&s);
    // A guide that fails to draw is logged but does not fail the frame.
    if (SUCCEEDED(hr) && m_pGuide) {
        const HRESULT guide = m_pGuide->Draw(nullptr);
        if (FAILED(guide)) Log(SRC_LOC, LOG_WARNING, u"enemy status : guide : hr=0x%08x", guide);
    }
    return FAILED(hr) ? hr : S_OK;
}

// Draws the veil first, so that it darkens the portrait but not the window, whose pieces are
// darkened by the tint c instead.
HRESULT CTWork_EnemyStatus::InrDrawWindow(CVTexture* page3, CVTexture* page1, WORD a, DWORD c) {
    CGsSprite& s = m_Sprite;
    HRESULT hr = S_OK;
    // The veil gets stronger as the grey level falls: 155 gives an alpha of 100, and 255 needs no
    // veil.
    if (m_Grey < 255) {
        const RECT screen = R(0, 0, 800, 600);
        hr = DrawFillRect(&g_Graphics, &screen, 0, 0, 1.0f, 1.0f, 0.0f, 0, static_cast<WORD>(255 - m_Grey), 0);
        if (FAILED(hr)) return hr;
    }
    s.SetTexture(page3);
    s.SetBlendMode(0);
    for (const SPiece& p : kWindow)
        s.AddRect(p.x, p.y, p.source.right - p.source.left, p.source.bottom - p.source.top, &p.source, c, a);
    // The pieces from image 3 must be drawn before the texture changes to image 1 for the digits
    // and the separator.
    hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    s.SetTexture(page1);
    // The HP is right-aligned at 280, where the 26 pixel wide separator begins, so longer numbers
    // grow to the left and never run into it.
    SpriteAddNumber(&s, 280, 128, c, a, StatusDigits(), SPRITE_NUMBER_ALIGN_RIGHT, m_pEnemy->GetHp(), 1);
    SpriteAddNumber(&s, 402, 128, c, a, StatusDigits(), SPRITE_NUMBER_ALIGN_RIGHT, m_pEnemy->GetMaxHp(), 1);
    s.AddRect(280, 125, 26, 27, &kSeparator, c, a);
    hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // The colour is set again in each frame because the text must follow the dimming of the
    // window.
    m_Profile.SetColour(c);
    hr = m_Profile.Draw(a);
    if (SUCCEEDED(hr)) hr = m_HelpButton.Draw(&s, m_pResource, c, a);
    return hr;
}

HRESULT CTWork_EnemyStatus::InrDrawButtons(CVTexture* page3, CVTexture* page1, WORD a) {
    CGsSprite& s = m_Sprite;
    // Unlike the window's tint, this grey follows m_Grey whether or not m_Dim is set.
    const DWORD g = 0x010101 * (m_Grey & 0xFF);
    s.SetTexture(page3);
    s.SetBlendMode(0);
    // An empty first button means an empty list, since the shown buttons end at the first one
    // without a skill. The notice takes their place.
    if (!m_Buttons[0].skill) {
        s.AddRect(180, 270, 181, 36, &kNoSkill, g, a);
        return s.Draw(&g_Graphics, nullptr);
    }
    // Buttons below this count have a skill, which is why the loops read b.skill without a test.
    const DWORD shown = InrShownButtons();
    // The plates and the dashes of a negative power, then the powers, then the texts.
    for (DWORD id = 0; id < shown; ++id) {
        SEnemySkillButton& b = m_Buttons[id];
        // The alpha is stored in the button because the later passes for powers and texts read it
        // from there.
        b.alpha = a;
        const INT x = b.item->GetAbsoluteX(), y = b.item->GetAbsoluteY();
        const RECT& plate = b.skill->current.category == 0 ? kAttackButton : kOtherButton;
        s.AddRect(x, y, 257, 60, &plate, b.colour, b.alpha);
        // Three dashes, 14 pixels apart, start at x + 70, x + 84 and x + 98, where the number
        // would stand.
        if (b.skill->current.attack < 0)
            for (INT k = 0; k < 3; ++k) s.AddRect(x + 70 + 14 * k, y + 39, 14, 6, &kDash, kWhite, b.alpha);
    }
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    s.SetTexture(page1);
    for (DWORD id = 0; id < shown; ++id) {
        const SEnemySkillButton& b = m_Buttons[id];
        // Negative powers already have their dashes from the first pass; a power of 0 is printed
        // as a number.
        if (b.skill->current.attack >= 0)
            SpriteAddNumber(&s, b.item->GetAbsoluteX() + 110, b.item->GetAbsoluteY() + 37, kWhite, b.alpha,
                            StatusDigits(), SPRITE_NUMBER_ALIGN_RIGHT, b.skill->current.attack, 1);
    }
    hr = s.Draw(&g_Graphics, nullptr);
    for (DWORD id = 0; id < shown && SUCCEEDED(hr); ++id) {
        SEnemySkillButton& b = m_Buttons[id];
        // The three texts get the colour, but only the name (0) and the target range (2) are
        // drawn.
        for (auto& text : b.texts) text->SetColour(g);
        hr = b.texts[0]->Draw(b.alpha);
        if (SUCCEEDED(hr)) hr = b.texts[2]->Draw(b.alpha);
    }
    if (FAILED(hr)) return hr;
    // The cursor of the focused button.
    if (m_Focused < 0 || m_Focused >= static_cast<INT>(shown)) return S_OK;
    // The test above also turns away the side tab: its id 6 is never below the count of shown
    // buttons.
    const SEnemySkillButton& f = m_Buttons[m_Focused];
    s.SetTexture(page3);
    s.SetBlendMode(1);
    // A pressed button has a steady cursor, a focused one pulses: a blink value of 100 gives 127 +
    // 50 = 177.
    const DWORD lit = f.state == 2 ? 255 : 127 + m_Blink.GetValue() / 2;
    s.AddRect(f.item->GetAbsoluteX(), f.item->GetAbsoluteY(), 257, 60, &kCursor, kWhite, Scale(a, lit));
    hr = s.Draw(&g_Graphics, nullptr);
    // The sprite is shared with the steps that follow, so the normal blend mode is put back even
    // when the draw failed.
    s.SetBlendMode(0);
    return hr;
}

HRESULT CTWork_EnemyStatus::InrDrawSideTab(CVTexture* page1, WORD a) {
    CGsSprite& s = m_Sprite;
    // True through the opening, waiting and closing of the side menu; the tab then stays at full
    // colour while the rest may be grey.
    const bool menu = m_Phase >= ENEMY_PHASE_MENU_OPEN && m_Phase <= ENEMY_PHASE_MENU_CLOSE;
    const DWORD colour = menu ? kWhite : 0x010101 * (m_Grey & 0xFF);
    const float radians = static_cast<float>(m_TabAngle) * 3.14f / 180.0f;
    s.SetTexture(page1);
    s.SetBlendMode(0);
    // The backing slides with the angle: at 90 its left edge is at -102 and its right edge at -57,
    // out of view; at 0 it covers -12 to 33.
    s.AddRect(-m_TabAngle - 12, 362, 45, 282, &kTabBacking, colour, a);
    s.AddTransformed(0, 392, &kTabLabel, 0, 28, 1.0f, 1.0f, radians, colour, a);
    if (m_Focused == ENEMY_ID_SIDE_TAB || menu) {
        const DWORD state = m_Buttons[ENEMY_ID_SIDE_TAB].state;
        // Only a focused tab pulses; a pressed one, or one whose menu is up, is fully lit.
        const DWORD lit = menu || state != 1 ? 255 : 127 + m_Blink.GetValue() / 2;
        s.AddTransformed(0, 392, &kTabLabelLit, 0, 28, 1.0f, 1.0f, radians, kWhite, Scale(a, lit));
    }
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    // The menu comes after the tab's own pictures have been drawn, so it lies over them.
    if (SUCCEEDED(hr)) hr = m_SideMenu.Draw();
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace StatusWindow
