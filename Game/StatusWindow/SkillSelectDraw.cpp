/*
 * Draws one frame of the skill screen from the state held in CTWork_SkillSelect. Draw builds a
 * short-lived CSkillSelectPainter, whose Paint first settles the frame's alpha, dimming, list
 * position and moving item, then paints the layers from back to front. A layer opens a batch with
 * Begin, adds pictures with Rect and sends them off with Flush, through the work's one sprite. The
 * first failure stays in hr and makes the later drawing calls skip, so layers need no error
 * handling of their own. Painting also writes to the work: the list's offset, the texts' colours
 * and the detail cards' position and face.
 */
#include "Game/StatusWindow/SkillSelectDraw.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/SkillCardStyle.h"
#include "Game/StatusWindow/SkillEntry.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"

// Gives point i of a trail of n points on the way from p0 to p1, at time t of a move lasting d.
// Each point starts s after the one before it and travels for l = d - s * n. With d 160, s 20 and
// n 4, l is 80: point 0 arrives at t 80, while point 3 leaves at 60 and arrives at 140.
POINT GetSkillTrailPoint(POINT p0, POINT p1, DWORD d, DWORD s, DWORD n, DWORD i, LONG t) {
    const LONG l = static_cast<LONG>(d) - static_cast<LONG>(s * n);
    // When the delays use up the whole duration there is no time to travel, so the point is at its
    // end at once. This also keeps l from being zero in the divisions below.
    if (l <= 0) return p1;
    // The clamp holds a point at p0 until its own start, even for a negative t, and at p1 once it
    // has arrived.
    const LONG h = std::clamp<LONG>(t - static_cast<LONG>(s * i), 0, l);
    return {p0.x + (p1.x - p0.x) * h / l, p0.y + (p1.y - p0.y) * h / l};
}

namespace StatusWindow {

namespace {

// RECT keeps the right and bottom edges, not a size; Rect() turns them back into width and height
// by subtraction.
constexpr RECT Src(INT x, INT y, INT w, INT h) { return {x, y, x + w, y + h}; }
// Pictures of page texture 0 (beside the cards' and the entries').
constexpr RECT kWhite = Src(500, 0, 4, 4);
constexpr RECT kHeader = Src(0, 0, 416, 45);
constexpr RECT kRowPanel = Src(0, 46, 422, 118);
constexpr RECT kRowPlate[3] = {Src(0, 165, 93, 32), Src(94, 165, 93, 32), Src(188, 165, 93, 32)};
constexpr RECT kSelectorPlate = Src(0, 200, 105, 73);
constexpr RECT kSelectorHighlight = Src(106, 200, 111, 79);
// The three row selectors, each in its normal, active and glow picture (sizes as their items).
constexpr POINT kSelectorAt[3] = {{512, 12}, {533, 40}, {511, 69}};
constexpr RECT kSelector[3][3] = {{Src(0, 926, 28, 28), Src(29, 926, 24, 27), Src(54, 926, 26, 24)},
                                  {Src(81, 926, 28, 28), Src(110, 926, 24, 27), Src(135, 926, 26, 24)},
                                  {Src(162, 926, 28, 28), Src(191, 926, 24, 27), Src(216, 926, 26, 24)}};
// The selected cell's row: its number plate lit and a bar along the panel's top edge.
constexpr RECT kRowPlateLit = Src(243, 926, 93, 32);
constexpr RECT kRowPanelBar = Src(337, 926, 422, 10);
constexpr RECT kTab[2] = {Src(0, 280, 132, 41), Src(133, 280, 132, 41)};
// A main member's own tab, named, by her group: normal row at y 280, active row at y 322.
RECT InrMemberTab(INT group, bool active) { return Src(400 + 133 * group, active ? 322 : 280, 132, 41); }
constexpr RECT kTabGlow = Src(266, 280, 132, 41);
constexpr RECT kRecommend = Src(0, 322, 92, 32);
constexpr RECT kRecommendGlow = Src(93, 322, 108, 48);
// Indexed by SkillColumnKind, like kCursorOffset, so both tables must follow the order of that
// enum.
constexpr RECT kCursor[4] = {Src(0, 380, 248, 52), Src(0, 433, 248, 52), Src(0, 486, 248, 52), Src(0, 539, 248, 52)};
constexpr POINT kCursorOffset[4] = {{-7, -6}, {-4, -6}, {-4, -6}, {-5, -6}};
constexpr RECT kArrow = Src(0, 593, 109, 36);
constexpr RECT kListPanel = Src(250, 372, 312, 385);
constexpr RECT kListTitle = Src(563, 372, 193, 31);
constexpr RECT kChevron = Src(563, 404, 67, 76);
constexpr RECT kRemove = Src(563, 481, 246, 40);
constexpr RECT kSort = Src(563, 522, 261, 36);
constexpr RECT kNewBadge = Src(329, 760, 52, 21);
constexpr RECT kRowTag = Src(355, 782, 26, 24);
constexpr SSpritePart kThumb[3] = {{0, 0, 355, 808, 16, 8, 0}, {0, 0, 355, 817, 16, 8, 0}, {0, 0, 355, 826, 16, 8, 0}};
// Indexed by grid row, as is kRowPlateAt. A cell's row comes from SkillCellSlot(display) / 4, not
// from its display index.
constexpr POINT kRowPanelAt[3] = {{52, 72}, {52, 233}, {52, 392}};
constexpr POINT kRowPlateAt[3] = {{36, 55}, {36, 216}, {36, 376}};
constexpr INT kTabX[3] = {2, 128, 252};
// Entry 0 belongs to the item itself, which is drawn at points[0] with the plain screen alpha; the
// trail loops read entries 1 and up, fainter the further behind.
constexpr WORD kTrailAlpha[SKILL_TRAIL_POINTS] = {255, 192, 160, 128};
// The value of D at full dimming. Both g and the lit row's alpha are scaled by it, so they reach
// their end values together.
constexpr DWORD kDimmed = 160;

// The labels are stacked 17 pixels apart in the order of SkillSortMode: mode 3 is taken from y
// 611. The limit of 7 keeps an unknown mode inside the eight labels.
RECT InrSortLabel(DWORD mode) { return Src(563, 560 + 17 * static_cast<INT>(std::min<DWORD>(mode, 7)), 141, 17); }
// The clamp maps row -1 to the first marker, so callers must test for "in no cell" themselves, as
// List does.
RECT InrMarker(INT row) { return Src(329, 782 + 25 * std::clamp(row, 0, 2), 24, 24); }
// Scales one 0..255 alpha by another, with 255 as one: 255 and 128 give 128, 128 and 128 give 64.
WORD InrMul(DWORD a, DWORD b) { return static_cast<WORD>(a * b / 255); }
COLORREF InrGrey(DWORD g) { return RGB(g, g, g); }

}  // namespace

// Layers in order, each batched through the one sprite and drawn before the next starts.
class CSkillSelectPainter {
public:
    explicit CSkillSelectPainter(CTWork_SkillSelect& w) : w(w) {}
    HRESULT Paint();

private:
    // Adds a picture at its source size. After an earlier failure it adds nothing and hands that
    // failure back.
    HRESULT Rect(INT x, INT y, const RECT& source, COLORREF colour, WORD alpha) {
        if (FAILED(hr)) return hr;
        hr = w.m_Sprite.AddRect(x, y, source.right - source.left, source.bottom - source.top, &source, colour, alpha);
        return hr;
    }
    // Sets the page texture again for each batch, because the portrait is drawn from another
    // texture through the same sprite. Blend mode 0 carries the normal pictures, mode 1 the glows
    // and cursors.
    HRESULT Begin(DWORD blend) {
        if (FAILED(hr)) return hr;
        w.m_Sprite.SetTexture(page);
        hr = w.m_Sprite.SetBlendMode(blend);
        return hr;
    }
    // Must come before the next Begin, since texture and blend mode belong to the sprite as a
    // whole and not to a single picture.
    HRESULT Flush() {
        if (SUCCEEDED(hr)) {
            const HRESULT drawn = w.m_Sprite.Draw(&g_Graphics, nullptr);
            if (FAILED(drawn)) hr = drawn;
        }
        return hr;
    }
    void Motion();
    void Background();
    void Selectors();
    void TabsAndRecommend();
    void Grid();
    void Cell(DWORD display, bool trailOnly, INT x, INT y, WORD alpha);
    void Strips();
    void GridCard();
    void List();
    void ListCard();
    bool IsGuest() const { return !IsSkillMainMember(w.CurrentMember()); }
    // Maps the blink value into the upper half of the alpha range: 0 gives 127 and 255 gives 254,
    // so a blinking glow never goes out completely.
    WORD Blink(const CCircularBlinkMotion& blink) const { return static_cast<WORD>(blink.GetValue() / 2 + 127); }

    CTWork_SkillSelect& w;
    CVTexture* page = nullptr;
    // Holds the first failure of the frame. A new painter is made for each Draw, so one failed
    // frame does not block the next.
    HRESULT hr = S_OK;
    // The screen's fade alpha, which most pictures are multiplied by.
    WORD A = 0;
    // How far the screen is dimmed, from 0 to kDimmed; taken from the work unless Motion sets it
    // for the phase.
    DWORD D = 0;
    // The grey level that stands for D: 255 when undimmed, 55 when fully dimmed.
    DWORD g = 255;
    // The left edge of the list panel; 2000 or more means the list is not drawn.
    INT L = 2000;
    // The moving item of this frame: its button id and the points of its move.
    INT moving = -1;
    // Element 0 is the moving item itself; the others follow behind it as its trail.
    POINT points[SKILL_TRAIL_POINTS] = {};
    // True while the move's duration is still running. Once it has passed, the item is drawn
    // without a trail.
    bool trails = false;
};

// Derives the list position, the dimming and the moving item from the phase and m_ReturnTimer. It
// has to run before any layer, because they all read its results. The return has two parts on one
// timer: the chosen row flies to the target from 0 to 240, then the cell flies home from 240 to
// 400.
void CSkillSelectPainter::Motion() {
    const LONG t = static_cast<LONG>(w.m_ReturnTimer);
    const INT cell = w.m_SelectedCell;
    const auto cellAt = [&](INT id) {
        const POINT p = SkillCellPosition(static_cast<DWORD>(id - SKILL_ID_CELL));
        return p;
    };
    const auto path = [&](POINT p0, POINT p1, DWORD d, LONG at) {
        // The 20 between starts takes 80 off the duration if there are four points: a 160 move
        // leaves each point 80 to travel, a 240 move 160.
        for (DWORD i = 0; i < SKILL_TRAIL_POINTS; ++i)
            points[i] = GetSkillTrailPoint(p0, p1, d, 20, SKILL_TRAIL_POINTS, i, at);
        trails = at < static_cast<LONG>(d);
    };
    D = w.m_Dim;
    if (w.m_Phase == SKILL_PHASE_LIST_OPENING && cell >= SKILL_ID_CELL) {
        moving = cell;
        path(cellAt(cell), SKILL_TRAIL_TARGET, 160, t);
        // The list slides in while the cell flies out, over the same 160, and the minimum keeps it
        // at rest if the timer runs on.
        L = SKILL_LIST_OUT_X - (SKILL_LIST_OUT_X - SKILL_LIST_REST_X) * std::min<LONG>(t, 160) / 160;
        // Works out as the timer itself, up to 160, so the dimming is complete just when the list
        // has arrived.
        D = kDimmed * std::min<DWORD>(static_cast<DWORD>(t), 160) / 160;
    } else if (w.m_Phase == SKILL_PHASE_RETURN && t < 240 && w.m_ChosenRow >= 0) {
        moving = SKILL_ID_LIST_ROW + w.m_ChosenRow;
        // The same place as List gives row k when the panel is at rest; if the row layout changes,
        // both must change or the flight starts with a jump.
        const POINT row{530, 118 + 46 * w.m_ChosenRow};
        path(row, SKILL_TRAIL_TARGET, 240, t);
        L = SKILL_LIST_REST_X;
    } else if (w.m_Phase == SKILL_PHASE_RETURN && cell >= SKILL_ID_CELL) {
        moving = cell;
        // The timer is shifted by 240 so that the cell's way home starts only after the row's
        // flight.
        path(SKILL_TRAIL_TARGET, cellAt(cell), 160, t - 240);
        // The list leaves to the right while the cell returns: at timer 320 it has moved 165
        // pixels. The minimum stops it at its outside position.
        L = std::min<LONG>(SKILL_LIST_OUT_X, SKILL_LIST_REST_X + 330 * (t - 240) / 160);
    } else if (w.m_Phase >= SKILL_PHASE_LIST_ENTER && w.m_Phase <= SKILL_PHASE_LIST_CANCELLED &&
               cell >= SKILL_ID_CELL) {
        moving = cell;
        // While the list is in use the selected cell stays parked at the target; all points
        // coincide and trails stays false.
        for (POINT& p : points)
            p = SKILL_TRAIL_TARGET;
        L = SKILL_LIST_REST_X;
        D = kDimmed;
    } else {
        // 2000 marks a list that has not opened yet. After the first opening the value becomes the
        // outside position, so the panel is drawn from there.
        L = w.m_ListOffsetX == 2000 ? 2000 : SKILL_LIST_OUT_X;
    }
    // The list stays off screen until it first opens.
    if (w.m_ListOffsetX != 2000 || w.m_Phase == SKILL_PHASE_LIST_OPENING) w.m_ListOffsetX = L;
    // D is unsigned, so it must not go beyond the dimming range: D 80 gives 155 and D 160 gives
    // 55.
    g = 255 - D * 200 / kDimmed;
}

// The black veil comes first in the batch, so it darkens what is already on screen, the portrait
// and the strips. The header and row panels follow on top of it and are dimmed through their
// colour instead.
void CSkillSelectPainter::Background() {
    const COLORREF colour = w.m_GridEnabled ? 0xFFFFFF : InrGrey(g);
    Begin(0);
    if (!w.m_GridEnabled) {
        // The veil grows as g falls: at full dimming g is 55 and its alpha 200.
        if (SUCCEEDED(hr)) hr = w.m_Sprite.AddRect(0, 0, 800, 600, &kWhite, 0, static_cast<WORD>(255 - g));
    }
    Rect(0, 0, kHeader, colour, A);
    for (DWORD r = 0; r < 3; ++r) {
        Rect(kRowPanelAt[r].x, kRowPanelAt[r].y, kRowPanel, colour, A);
        Rect(kRowPlateAt[r].x, kRowPlateAt[r].y, kRowPlate[r], colour, A);
    }
    Flush();
    if (SUCCEEDED(hr)) hr = w.m_HelpButton.Draw(&w.m_Sprite, w.m_pResource, colour, A);
}

// The plate lights up when any of the three selectors has focus or is pressed. The glows need a
// batch of their own because they use the other blend mode.
void CSkillSelectPainter::Selectors() {
    bool focused = false;
    for (DWORD r = 0; r < 3; ++r)
        focused = focused || w.m_Buttons[SKILL_ID_ROW_SELECT + r].state != 0;
    // The member's active row, as the selectors' links take it: an unset row counts as row 0.
    const CCharData* member = w.CurrentMember();
    const LONG area = member ? member->GetArea() : 0;
    const LONG active = area >= 0 && area < 3 ? area : 0;
    Begin(0);
    Rect(440, 17, kSelectorPlate, focused ? 0xFFFFFF : InrGrey(g), A);
    if (focused) Rect(434, 14, kSelectorHighlight, 0xFFFFFF, InrMul(A, Blink(w.m_CursorBlink)));
    for (DWORD r = 0; r < 3; ++r)
        Rect(kSelectorAt[r].x, kSelectorAt[r].y, kSelector[static_cast<LONG>(r) == active ? 1 : 0][r], InrGrey(g), A);
    Flush();
    Begin(1);
    for (DWORD r = 0; r < 3; ++r) {
        const DWORD state = w.m_Buttons[SKILL_ID_ROW_SELECT + r].state;
        // A pressed selector glows steadily, a focused one blinks; tabs and the cell cursor follow
        // the same rule.
        if (state) Rect(kSelectorAt[r].x, kSelectorAt[r].y, kSelector[2][r], 0xFFFFFF, state == 2 ? A : InrMul(A, Blink(w.m_CursorBlink)));
    }
    Flush();
}

void CSkillSelectPainter::TabsAndRecommend() {
    Begin(0);
    const DWORD current = w.m_pSelected ? *w.m_pSelected : 0;
    // The limit of 3 keeps the index inside kTabX and the three tab ids, whatever the member count
    // says.
    for (DWORD m = 0; m < w.m_MemberCount && m < 3; ++m) {
        const SSkillSelectButton& tab = w.m_Buttons[SKILL_ID_MEMBER_TAB + m];
        const bool active = m == current || tab.state != 0;
        const CCharData* member = w.m_pMembers ? w.m_pMembers[m] : nullptr;
        const INT group = member && member->GetDefine() ? CharaGroupOfId(member->GetDefine()->id) : -1;
        // A member with a group gets its own named tab picture; a null member, a missing
        // definition or a negative group falls back to the plain tab.
        const RECT source = group >= 0 ? InrMemberTab(group, active) : kTab[active ? 1 : 0];
        Rect(kTabX[m], 537, source, active ? InrGrey(g) : InrGrey(g / 2), A);
    }
    // The button is offered to main members only, and not in mode 2. Otherwise it is drawn at a
    // quarter of the grey level and never glows.
    const bool available = !IsGuest() && w.m_Mode != 2;
    Rect(396, 541, kRecommend, available ? InrGrey(g) : InrGrey(g / 4), A);
    Flush();
    Begin(1);
    for (DWORD m = 0; m < w.m_MemberCount && m < 3; ++m) {
        const DWORD state = w.m_Buttons[SKILL_ID_MEMBER_TAB + m].state;
        if (state) Rect(kTabX[m], 537, kTabGlow, InrGrey((g & 0x7F) * 2), state == 2 ? A : InrMul(A, Blink(w.m_CursorBlink)));
    }
    if (available && w.m_Buttons[SKILL_ID_RECOMMEND].state) Rect(388, 533, kRecommendGlow, 0xFFFFFF, A);
    Flush();
}

// Draws one cell at a given place, which may differ from its home while it moves. With trailOnly
// the entry gets no skill and no info state, and the arrow is left out.
void CSkillSelectPainter::Cell(DWORD display, bool trailOnly, INT x, INT y, WORD alpha) {
    SSkillSelectButton& b = w.m_Buttons[SKILL_ID_CELL + display];
    const DWORD infoState = w.m_Buttons[SKILL_ID_CELL_INFO + display].state;
    const bool selected = w.m_SelectedCell == static_cast<INT>(SKILL_ID_CELL + display);
    // The text objects keep their own colour, so it has to be set before the entry is drawn. The
    // selected cell stays white while the others dim with g.
    if (SUCCEEDED(hr) && b.name) hr = b.name->SetColour(selected ? 0xFFFFFF : InrGrey(g));
    if (SUCCEEDED(hr) && b.kind) hr = b.kind->SetColour(selected ? 0xFFFFFF : InrGrey(g));
    const SSkillEntry entry{page, &w.m_Sprite, trailOnly ? nullptr : b.skill, b.name, b.kind, x, y,
                            selected ? 0xFFFFFFu : InrGrey(g), alpha};
    if (SUCCEEDED(hr))
        hr = DrawSkillEntry(entry, SkillCellColumnKind(display), trailOnly ? 0 : infoState, selected,
                            InrMul(alpha, Blink(w.m_CursorBlink)), trailOnly);
    // The arrow of a focused move cell bobs over it.
    if (SUCCEEDED(hr) && !trailOnly && b.state && !selected && SkillCellColumnKind(display) == SKILL_COLUMN_MOVE) {
        // The two arrows bob in opposite directions: a growing value moves the top cell's arrow
        // down and the bottom cell's arrow up.
        const INT a = w.m_ArrowBlink.GetValue() / 50;
        const bool top = display % 4 == 0;
        Begin(0);
        // 54 and 18 are half the arrow's size, so the position is given for its centre; the
        // vertical scale of -1 turns the same picture over for the top cell.
        if (SUCCEEDED(hr))
            hr = w.m_Sprite.AddTransformed(x + 68 + 54, y + (top ? 14 + a : 26 - a) + 18, &kArrow, 54.0f, 18.0f, 1.0f,
                                          top ? -1.0f : 1.0f, 0.0f, 0xFFFFFF, alpha);
        Flush();
    }
}

// The selected cell is left out of the first pass and drawn after the others, so that it passes
// over its neighbours while it flies. The cursor comes last, on top of every cell.
void CSkillSelectPainter::Grid() {
    INT highlighted = -1;
    for (DWORD i = 0; i < SKILL_CELLS; ++i)
        if (w.m_Buttons[SKILL_ID_CELL + i].state) highlighted = static_cast<INT>(i);
    const bool guest = IsGuest();
    for (DWORD i = 0; i < SKILL_CELLS && SUCCEEDED(hr); ++i) {
        if (w.m_SelectedCell == static_cast<INT>(SKILL_ID_CELL + i)) continue;
        // A guest's right-hand column is not drawn at all, neither frame nor text.
        if (guest && SkillCellColumnKind(i) == SKILL_COLUMN_DEFENCE) continue;
        const POINT p = SkillCellPosition(i);
        Cell(i, false, p.x, p.y, A);
    }
    if (w.m_SelectedCell >= SKILL_ID_CELL && w.m_SelectedCell < SKILL_ID_CELL + static_cast<INT>(SKILL_CELLS)) {
        const DWORD selected = static_cast<DWORD>(w.m_SelectedCell - SKILL_ID_CELL);
        const DWORD row = SkillCellSlot(selected) / 4;
        // The row's lights appear together with the dimming: with A 255, D 80 gives 127 and D 160
        // the full 255.
        const WORD lit = static_cast<WORD>(A * D / kDimmed);
        Begin(1);
        Rect(kRowPlateAt[row].x, kRowPlateAt[row].y, kRowPlateLit, 0xFFFFFF, lit);
        Rect(kRowPanelAt[row].x, kRowPanelAt[row].y - 5, kRowPanelBar, 0xFFFFFF, lit);
        Flush();
        if (SUCCEEDED(hr)) hr = w.m_InfoWindow.Draw(&w.m_Sprite, lit);
        // Drawn from the rearmost point forward, so nearer and stronger copies cover the fainter
        // ones, and the cell itself covers them all.
        if (moving == w.m_SelectedCell && trails)
            for (DWORD i = SKILL_TRAIL_POINTS - 1; i >= 1; --i)
                Cell(selected, true, points[i].x, points[i].y, InrMul(kTrailAlpha[i], A));
        const POINT at = moving == w.m_SelectedCell ? points[0] : SkillCellPosition(selected);
        Cell(selected, false, at.x, at.y, A);
    }
    if (highlighted >= 0 && SUCCEEDED(hr)) {
        const SSkillSelectButton& b = w.m_Buttons[SKILL_ID_CELL + highlighted];
        const DWORD kind = SkillCellColumnKind(static_cast<DWORD>(highlighted));
        POINT p = SkillCellPosition(static_cast<DWORD>(highlighted));
        // Keeps the cursor on the cell while it flies instead of at its empty home place.
        if (moving == w.m_SelectedCell && w.m_SelectedCell == static_cast<INT>(SKILL_ID_CELL + highlighted)) p = points[0];
        Begin(1);
        Rect(p.x + kCursorOffset[kind].x, p.y + kCursorOffset[kind].y, kCursor[kind], 0xFFFFFF,
             InrMul(A, b.state == 2 ? 255 : Blink(w.m_CursorBlink)));
        Flush();
    }
}

// The strips of the highlighted and the previous row slide behind the panels while the grid card
// opens.
void CSkillSelectPainter::Strips() {
    const INT focus = w.m_FocusedId;
    const LONG row = GetSkillCardRowOfItem(focus >= 0 ? static_cast<DWORD>(focus) : 0xFFFF);
    // Strips belong to grid mode; once a cell is selected, the list's layout takes over.
    if (w.m_SelectedCell >= SKILL_ID_CELL || row < 0) return;
    const SSkillCardOpening opening = GetSkillCardOpening(w.m_RowHighlightTimer);
    if (!opening.strips) return;
    Begin(0);
    if (SUCCEEDED(hr))
        hr = w.m_Cards[0].AddStrip(&w.m_Sprite, SKILL_CARD_LIST_X + opening.inOffset,
                                   GetSkillCardRowY(static_cast<DWORD>(row)), A);
    // The old row's strip slides out while the new one slides in. With no previous row, or the
    // same one, there is nothing to slide out.
    if (w.m_PreviousRow >= 0 && w.m_PreviousRow != row && SUCCEEDED(hr))
        hr = w.m_Cards[0].AddStrip(&w.m_Sprite, SKILL_CARD_LIST_X + opening.outOffset,
                                   GetSkillCardRowY(static_cast<DWORD>(w.m_PreviousRow)), A);
    Flush();
}

// Shows the skill of the focused cell beside its row or, in list mode, the selected cell's skill,
// so the player can compare it with the list's card.
void CSkillSelectPainter::GridCard() {
    CFloatWindow_Skill& card = w.m_Cards[0];
    const INT focus = w.m_FocusedId;
    const bool listMode = w.m_SelectedCell >= SKILL_ID_CELL;
    const LONG row = listMode ? GetSkillCardRowOfItem(static_cast<DWORD>(w.m_SelectedCell))
                              : GetSkillCardRowOfItem(focus >= 0 ? static_cast<DWORD>(focus) : 0xFFFF);
    if (row < 0 || !w.m_CardShown[0]) return;
    // An info button stands for its cell: id 5 reads the skill of button 23. Other ids are used as
    // they are.
    const INT cellId = listMode ? w.m_SelectedCell
                       : focus < static_cast<INT>(SKILL_CELLS) ? SKILL_ID_CELL + focus
                                                                : focus;
    const SCharSkill* skill = w.m_Buttons[cellId].skill;
    float scale = 1.0f;
    INT x = SKILL_CARD_LIST_X;
    INT y = GetSkillCardRowY(static_cast<DWORD>(row));
    if (listMode) {
        // In the first half of the dimming the card is still at its grid row, and
        // m_GridCardMayShow can hide it there. From D 80 on it is placed at the dimmed position.
        if (D < 80 && !w.m_GridCardMayShow) return;
        scale = GetSkillCardListScale(D);
        if (D >= 80) {
            x = SKILL_CARD_DIMMED_X;
            y = SKILL_CARD_LIST_Y;
        }
    } else {
        scale = GetSkillCardOpening(w.m_RowHighlightTimer).scale;
    }
    card.SetPosition(x, y);
    // The flag is passed on inverted: 0 in m_CardFace becomes face 1 and the other way round, as
    // in ListCard.
    card.SetFace(w.m_CardFace[0] ? 0 : 1);
    if (SUCCEEDED(hr)) hr = card.Draw(&w.m_Sprite, page, skill, scale, A);
}

void CSkillSelectPainter::List() {
    if (L >= 2000) return;
    Begin(0);
    Rect(L, 40, kListPanel, 0xFFFFFF, A);
    Rect(L - 30, 39, kListTitle, 0xFFFFFF, A);
    Flush();
    if (w.m_Phase == SKILL_PHASE_LIST) {
        Begin(1);
        for (DWORD k = 0; k < 3; ++k) {
            // The three chevrons run through the same 500 cycle, each 96 behind its right
            // neighbour. At timer 100 their pulses are 100, 4 and 408. Adding 500 first keeps the
            // unsigned subtraction from wrapping.
            const DWORD pulse = (w.m_ListIdleTimer + 500 - k * 96 % 500) % 500;
            Rect(446 - 16 * static_cast<INT>(k), 462, kChevron, 0xFFFFFF, static_cast<WORD>(A * pulse / 500));
        }
        Flush();
    }
    Begin(0);
    const SSkillSelectButton& remove = w.m_Buttons[SKILL_ID_REMOVE];
    const SSkillSelectButton& sort = w.m_Buttons[SKILL_ID_SORT];
    Rect(L + 24, 72, kRemove, remove.state ? 0xFFFFFF : remove.colour, A);
    Rect(L + 39, 389, kSort, sort.state ? 0xFFFFFF : sort.colour, A);
    Rect(L + 126, 400, InrSortLabel(w.m_SortMode), 0xFFFFFF, A);
    Flush();
    // Rows and scroll bar are placed relative to the panel, so they slide along with it: at L 500
    // the rows are at x 530.
    const INT rowX = 530 + L - 500;
    for (DWORD k = 0; k < SKILL_LIST_ROWS && SUCCEEDED(hr); ++k) {
        SSkillSelectButton& b = w.m_Buttons[SKILL_ID_LIST_ROW + k];
        // Both tests are needed: m_ChosenRow alone may still be set while the cell, not the row,
        // is the item that moves.
        const bool chosen = w.m_ChosenRow == static_cast<INT>(k) && moving == static_cast<INT>(SKILL_ID_LIST_ROW + k);
        if (!b.skill) continue;
        const INT y = 118 + 46 * static_cast<INT>(k);
        const POINT at = chosen ? points[0] : POINT{rowX, y};
        if (chosen && trails)
            for (DWORD i = SKILL_TRAIL_POINTS - 1; i >= 1; --i) {
                const SSkillEntry trail{page, &w.m_Sprite, nullptr, nullptr, nullptr, points[i].x, points[i].y, 0xFFFFFF,
                                        InrMul(kTrailAlpha[i], A)};
                if (SUCCEEDED(hr)) hr = DrawSkillEntry(trail, b.column, 0, false, 0, true);
            }
        const COLORREF colour = chosen ? 0xFFFFFF : b.colour;
        if (SUCCEEDED(hr) && b.name) hr = b.name->SetColour(colour);
        if (SUCCEEDED(hr) && b.kind) hr = b.kind->SetColour(colour);
        Begin(0);
        // A skill that sits in a cell shows its row marker, which takes precedence over the new
        // badge; the badge appears only for an unplaced skill.
        if (b.row >= 0) {
            Rect(at.x - 8, at.y - 8, InrMarker(b.row), 0xFFFFFF, A);
            Rect(at.x - 34, at.y - 8, kRowTag, 0xFFFFFF, A);
        } else if (b.skill->flags & SKILL_FLAG_NEW) {
            Rect(at.x - 34, at.y - 8, kNewBadge, 0xFFFFFF, InrMul(A, Blink(w.m_CursorBlink2)));
        }
        Flush();
        const SSkillEntry entry{page, &w.m_Sprite, b.skill, b.name, b.kind, at.x, at.y, colour, A};
        if (SUCCEEDED(hr))
            hr = DrawSkillEntry(entry, b.column, w.m_Buttons[SKILL_ID_ROW_INFO + k].state, false,
                                InrMul(A, Blink(w.m_CursorBlink)), false);
    }
    // The scroll bar's thumb, once plain and once lit while hovered or pressed.
    if (w.m_pScrollBar && SUCCEEDED(hr)) {
        const INT x = 769 + L - 500;
        Begin(0);
        if (SUCCEEDED(hr)) hr = SpriteAddFrame3V(&w.m_Sprite, x + 8, 114, 48, 0xFFFFFF, A, kThumb[0], kThumb[1], kThumb[2]);
        Flush();
        // The lit pass is laid over the plain thumb: steady at hover value 2, blinking at the
        // other values from 0 up.
        if (w.m_ListEnabled && w.m_ScrollHover >= 0) {
            Begin(1);
            const WORD hover = w.m_ScrollHover == 2 ? 255 : Blink(w.m_CursorBlink);
            if (SUCCEEDED(hr)) hr = SpriteAddFrame3V(&w.m_Sprite, x + 8, 114, 48, 0xFFFFFF, InrMul(A, hover), kThumb[0], kThumb[1], kThumb[2]);
            Flush();
        }
    }
}

// Follows the focus in the list: a row shows its own skill, an info button that of its row, so id
// 14 reads button 32. With the focus elsewhere the card is still drawn, with a null skill.
void CSkillSelectPainter::ListCard() {
    if (w.m_SelectedCell < SKILL_ID_CELL || !w.m_CardShown[1]) return;
    CFloatWindow_Skill& card = w.m_Cards[1];
    const INT focus = w.m_FocusedId;
    const SCharSkill* skill = nullptr;
    if (focus >= SKILL_ID_LIST_ROW && focus < SKILL_ID_LIST_ROW + static_cast<INT>(SKILL_LIST_ROWS))
        skill = w.m_Buttons[focus].skill;
    else if (focus >= SKILL_ID_ROW_INFO && focus < SKILL_ID_CELL)
        skill = w.m_Buttons[SKILL_ID_LIST_ROW + focus - SKILL_ID_ROW_INFO].skill;
    card.SetPosition(SKILL_CARD_LIST_X, SKILL_CARD_LIST_Y);
    card.SetFace(w.m_CardFace[1] ? 0 : 1);
    if (SUCCEEDED(hr)) hr = card.Draw(&w.m_Sprite, page, skill, 1.0f, A);
}

HRESULT CSkillSelectPainter::Paint() {
    page = w.m_pResource->GetPageTexture(0);
    // Without the page texture nothing can be drawn; the frame is skipped and counts as success.
    if (!page) return S_OK;
    // The cards are set up on the first frame that gets this far, with the work's glyph buffer. It
    // must happen before Strips, which already draws from the first card.
    for (CFloatWindow_Skill& card : w.m_Cards)
        if (!card.IsSetUp() && SUCCEEDED(hr)) hr = card.Setup(&w.m_GlyphBuffer);
    A = w.m_FadeAlphaInt;
    Motion();
    // The information picture covers the dimmed screen alone.
    if (w.m_InfoView.IsShown()) {
        Begin(0);
        if (SUCCEEDED(hr)) hr = w.m_Sprite.AddRect(0, 0, 800, 600, &kWhite, 0, static_cast<WORD>(255 - g));
        Flush();
        if (SUCCEEDED(hr)) hr = w.m_InfoView.Draw(&w.m_Sprite);
        return hr;
    }
    CVTexture* portrait = w.m_pResource->GetPortraitPage();
    if (portrait) {
        // Uses the sprite directly, since Begin would select the page texture. The next Begin
        // switches back to the page.
        w.m_Sprite.SetTexture(portrait);
        if (SUCCEEDED(hr)) hr = w.m_Sprite.SetBlendMode(0);
        const RECT source = Src(STATUS_PORTRAIT_X, STATUS_PORTRAIT_Y, STATUS_PORTRAIT_WIDTH, STATUS_PORTRAIT_HEIGHT);
        Rect(400, 0, source, 0xFFFFFF, A);
        Flush();
    }
    // Strips come before the background so that the row panels cover them and they seem to slide
    // out from behind.
    Strips();
    Background();
    Selectors();
    TabsAndRecommend();
    Grid();
    GridCard();
    List();
    ListCard();
    // The deck menu and then the control guide go last, on top of everything else.
    if (SUCCEEDED(hr)) hr = w.m_DeckMenu.Draw();
    if (SUCCEEDED(hr) && w.m_pGuide) hr = w.m_pGuide->Draw(nullptr);
    return hr;
}

HRESULT CTWork_SkillSelect::Draw() {
    if (!m_pResource) return S_OK;
    CSkillSelectPainter painter(*this);
    const HRESULT hr = painter.Paint();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen draw : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace StatusWindow
