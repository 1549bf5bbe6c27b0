/*
 * Builds, moves, fades and draws one deck panel: a frame, its column of cells and, where asked
 * for, its row selectors. Setup comes first and creates the buttons in an array shared with the
 * whole screen, where each panel uses its own range of ids. SlideTo and FadeTo only start a
 * change; Update then carries it on, and SetPosition takes the buttons along with the panel. Draw
 * paints in layers and reads cell positions back from the items, so picture and input areas stay
 * together.
 */
#include "Game/StatusWindow/DeckWindow.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/Log.h"

using GsUIF::CItem;
using GsUIF::SUIFItemDesc;

namespace StatusWindow {

namespace {

constexpr INT kCellX = 15;
// Cells are 30 apart within a group of four, and the groups start 150 apart, in step with
// kRowGroupY: each first cell lies 23 below the top of its group.
constexpr INT kCellY[DECK_CELLS] = {43, 73, 103, 133, 193, 223, 253, 283, 343, 373, 403, 433};
constexpr INT kCellWidth = 170, kCellHeight = 30;
// Holds x, y, width and height relative to the panel, as CreateDeckButton expects. The source
// rectangles further down hold edges instead.
constexpr RECT kRowPlaces[DECK_ROW_SELECTORS] = {{194, -21, 21, 23}, {202, -1, 27, 19}, {194, 26, 27, 21}};
constexpr INT kPanelWidth = 200, kPanelHeight = 470;
constexpr DWORD kItemFlags = GsUIF::UIF_ITEM_FOCUSABLE | GsUIF::UIF_ITEM_WALK_FIRST_STOP;

constexpr DWORD kEvenColour = 0x510D92;  // (146, 13, 81) as 0xBBGGRR
constexpr DWORD kOddColour = 0x749C1D;   // (29, 156, 116)
constexpr DWORD kEmptyColour = 0x808080;
constexpr DWORD kGlowColour = 0x31B4C8;  // (200, 180, 49)

// From here on the source rectangles give left, top, right and bottom on the page, so this plate
// is 137 by 30.
constexpr RECT kSetPlate = {418, 209, 555, 239};
constexpr RECT kSetTitle = {418, 271, 521, 291};
constexpr RECT kPrebuiltTitle = {418, 292, 521, 312};
constexpr RECT kNumberPlate = {277, 540, 332, 570};
constexpr RECT kSetPlateBright = {418, 240, 555, 270};
constexpr RECT kNumberPlateBright = {277, 571, 332, 601};
constexpr RECT kRowTabs[DECK_ROW_SELECTORS] = {{229, 662, 264, 697}, {237, 698, 264, 738}, {229, 739, 264, 774}};
constexpr RECT kRowTabsHovered[DECK_ROW_SELECTORS] = {{193, 662, 228, 697}, {201, 698, 228, 738}, {193, 739, 228, 774}};
constexpr POINT kRowTabPlaces[DECK_ROW_SELECTORS] = {{193, -29}, {202, -8}, {193, 18}};
constexpr RECT kRowTabsLit[DECK_ROW_SELECTORS] = {{342, 662, 376, 697}, {349, 698, 375, 737}, {342, 740, 376, 774}};
constexpr RECT kRowGroups[DECK_ROW_SELECTORS] = {{0, 347, 192, 496}, {0, 497, 192, 646}, {0, 647, 192, 796}};
constexpr INT kRowGroupY[DECK_ROW_SELECTORS] = {20, 170, 320};
constexpr RECT kEmptyLabel = {193, 617, 316, 644};
constexpr RECT kKindBackdrop = {193, 515, 251, 539};
constexpr RECT kAttributeIcons[3] = {{252, 515, 270, 537}, {271, 515, 289, 537}, {290, 515, 308, 537}};
constexpr INT kAttributeX[3] = {4, 23, 42};
constexpr INT kKindRight = 166;
constexpr RECT kDash = {112, 801, 121, 804};
// Names of the party members, by icon index; the rest draw none.
constexpr RECT kMemberNames[7] = {{418, 381, 573, 406}, {418, 407, 573, 432}, {418, 433, 573, 458},
                                  {0, 0, 0, 0},         {0, 0, 0, 0},         {418, 381, 573, 406},
                                  {0, 0, 0, 0}};
constexpr RECT kAltHeroName = {418, 355, 573, 380};

// Keeps the alpha between about half and nearly full: for alpha 255, blink 0 gives 127 and blink
// 255 gives 254.
WORD BlinkAlpha(WORD alpha, WORD blink) {
    return static_cast<WORD>(alpha * (127 + blink / 2) / 255);
}

// Repeats the factor in all three colour bytes, so 50 becomes 0x323232. It must not exceed 255, or
// it would carry into the next byte.
DWORD Scale(DWORD colour, DWORD by) {
    return ModulateColor(colour, by * 0x010101);
}

}  // namespace

// ---- move target

void CMoveTarget::Start(float x0, float y0, float x1, float y1, DWORD ms) {
    // The current position is set as well, so GetPosition returns the start until the first
    // Update.
    m_StartX = m_X = x0;
    m_StartY = m_Y = y0;
    m_EndX = x1;
    m_EndY = y1;
    m_Duration = ms;
    m_Elapsed = 0;
    m_Moving = 1;
    m_Arrived = 0;
}

HRESULT CMoveTarget::Update(DWORD ms) {
    m_Elapsed += ms;
    // Clamping the time makes the last step land on the end point. From 0 to 100 in 200 ms, 50 ms
    // gives t = 0.25 and x = 25.
    if (m_Elapsed >= m_Duration) {
        m_Elapsed = m_Duration;
        m_Arrived = 1;
        m_Moving = 0;
    }
    // A zero duration arrives on the first Update; the test avoids dividing by zero.
    const float t = m_Duration == 0 ? 1.0f : static_cast<float>(m_Elapsed) / static_cast<float>(m_Duration);
    m_X = m_StartX + t * (m_EndX - m_StartX);
    m_Y = m_StartY + t * (m_EndY - m_StartY);
    return S_OK;
}

void CMoveTarget::GetPosition(INT* x, INT* y) const {
    // The fraction is dropped, not rounded. Either pointer may be null.
    if (x) *x = static_cast<INT>(m_X);
    if (y) *y = static_cast<INT>(m_Y);
}

// ---- panel

const RECT* DeckMemberName(INT icon) {
    // A zero right edge marks an icon without a name, so callers must expect null for it as well
    // as for an index out of range.
    if (icon < 0 || icon >= static_cast<INT>(std::size(kMemberNames)) || kMemberNames[icon].right == 0) return nullptr;
    // Only icon 0 can take the alternative name.
    return icon == 0 && IsAltHeroName() ? &kAltHeroName : &kMemberNames[icon];
}

// The id is also the index into buttons, so it must lie within that array. The slot's images are
// set only after the item has been created.
HRESULT CreateDeckButton(GsUIF::CControl* control, CItem* root, SDeckSelectButton* buttons, WORD id,
                         const RECT& place, const DWORD links[4], const SDeckButtonImage* images) {
    SUIFItemDesc desc{};
    desc.id = id;
    desc.flags = kItemFlags;
    desc.x = place.left;
    desc.y = place.top;
    desc.width = place.right;
    desc.height = place.bottom;
    desc.linkUp = links[0];
    desc.linkDown = links[1];
    desc.linkLeft = links[2];
    desc.linkRight = links[3];
    SDeckSelectButton& b = buttons[id];
    const HRESULT hr = control->CreateItem(&b.item, root, u"Button", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen item %u : hr=0x%08x", id, hr);
    b.item->SetInputLevel(control->GetInputLevel(0));
    b.images = images;
    return S_OK;
}

// The frame is cut from one small piece of the page at 1, 810. The corners keep their size, while
// the edges and centre stretch, so the same frame serves both the panel and its larger glow.
HRESULT SetupDeckPanelFrame(CPolyWindow* frame, CVTexture* page) {
    if (!frame || !page) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck panel frame without its page");
    SPolyWindowDesc desc{};
    for (DWORD m = 0; m < 4; ++m) desc.margins[m] = 9;
    desc.margins[POLY_MARGIN_HCENTER] = 1;
    desc.margins[POLY_MARGIN_VCENTER] = 1;
    const LONG x = 1, y = 810;
    desc.parts[POLY_PART_TOP_LEFT] = {x, y, POLY_SIZE_H_FIXED | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_TOP_RIGHT] = {x + 8, y, POLY_SIZE_H_FIXED | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_BOTTOM_LEFT] = {x, y + 8, POLY_SIZE_H_FIXED | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_BOTTOM_RIGHT] = {x + 8, y + 8, POLY_SIZE_H_FIXED | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_TOP] = {x + 8, y, POLY_SIZE_H_STRETCH | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_BOTTOM] = {x + 8, y + 8, POLY_SIZE_H_STRETCH | POLY_SIZE_V_FIXED};
    desc.parts[POLY_PART_LEFT] = {x, y + 8, POLY_SIZE_H_FIXED | POLY_SIZE_V_STRETCH};
    desc.parts[POLY_PART_RIGHT] = {x + 8, y + 8, POLY_SIZE_H_FIXED | POLY_SIZE_V_STRETCH};
    desc.parts[POLY_PART_CENTER] = {x + 8, y + 8, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    desc.minWidth = desc.minHeight = desc.maxWidth = desc.maxHeight = -1;
    desc.texture = page;
    HRESULT hr = frame->Setup(&desc);
    if (SUCCEEDED(hr)) hr = frame->SetPosition(0, 0);
    if (SUCCEEDED(hr)) hr = frame->SetSize(kPanelWidth, kPanelHeight);
    if (SUCCEEDED(hr)) hr = frame->SetOpacity(255);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck panel frame : hr=0x%08x", hr);
    return S_OK;
}

// Creates the cells, the optional row selectors and the frame, and leaves the panel shown at full
// brightness. The buttons stay disabled until EnableItems, and m_Used is not touched here. A
// failure returns at once, with the items created so far still in the array.
HRESULT CDeckWindow::Setup(DWORD panel, CVTexture* page, CItem* root, GsUIF::CControl* control,
                           SDeckSelectButton* buttons, const SDeckButtonImage* const* cellImages, WORD firstCell,
                           const SDeckButtonImage* const* rowImages, WORD firstRow,
                           CTextFieldCharTextureBuffer* glyphs) {
    if (panel >= DECK_PANELS || !page || !root || !control || !buttons || !cellImages || !glyphs)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck panel %u set up without its parts", panel);
    m_Panel = panel;
    m_pButtons = buttons;
    m_FirstCell = firstCell;
    m_FirstRow = firstRow;
    m_HasRows = rowImages != nullptr;
    // The items are created with panel-relative coordinates, so the origin must be 0, 0 for the
    // first SetPosition to shift them by the right amount.
    m_X = m_Y = 0;
    for (DWORD j = 0; j < DECK_CELLS; ++j) {
        const WORD id = static_cast<WORD>(firstCell + j);
        // Up and down form a ring inside the panel: with ids 12 to 23, up from 12 goes to 23 and
        // down from 23 to 12. Left and right point to the cell itself, because the deck screen
        // moves focus sideways from its input notifications.
        const DWORD links[4] = {j == 0 ? firstCell + DECK_CELLS - 1 : id - 1u,
                                j == DECK_CELLS - 1 ? firstCell : id + 1u, id, id};
        const HRESULT hr = CreateDeckButton(control, root, buttons, id, {kCellX, kCellY[j], kCellWidth, kCellHeight},
                                            links, cellImages[j]);
        if (FAILED(hr)) return hr;
        SDeckSelectButton& b = buttons[id];
        b.item->Enable(false);
        for (CStatusText* text : b.texts) {
            // A missing text object counts as a failure, so each cell must have all its texts
            // before Setup.
            const HRESULT made = text ? text->Init(glyphs) : E_FAIL;
            if (FAILED(made)) return LogHr(made, SRC_LOC, LOG_ERROR, u"error : deck cell %u text : hr=0x%08x", id, made);
        }
    }
    for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k) {
        const WORD id = static_cast<WORD>(firstRow + k);
        if (!rowImages) {
            // Clears the slot so that no old item remains. The range check is needed because a
            // panel without rows may be given ids past the end of the array.
            if (id < DECK_ITEMS) buttons[id].item = nullptr;
            continue;
        }
        // Every direction from a row selector leads to the panel's first cell.
        const DWORD links[4] = {firstCell, firstCell, firstCell, firstCell};
        const HRESULT hr = CreateDeckButton(control, root, buttons, id, kRowPlaces[k], links, rowImages[k]);
        if (FAILED(hr)) return hr;
        buttons[id].item->Enable(false);
    }
    const HRESULT hr = SetupDeckPanelFrame(&m_Frame, page);
    if (FAILED(hr)) return hr;
    m_Brightness = 255;
    m_Alpha = 255;
    m_Colour = 0xFFFFFF;
    m_Shown = 1;
    return S_OK;
}

void CDeckWindow::SetPosition(INT x, INT y) {
    // Items are shifted by the difference from the old origin, which keeps their offsets: from x
    // 64 to 100, a cell at 79 moves to 115. m_X and m_Y must therefore change only through here
    // once the items exist.
    const INT dx = x - m_X, dy = y - m_Y;
    auto shift = [&](DWORD id) {
        if (id >= DECK_ITEMS || !m_pButtons || !m_pButtons[id].item) return;
        const SUIFItemDesc& d = m_pButtons[id].item->GetDesc();
        m_pButtons[id].item->SetPosition(d.x + dx, d.y + dy);
    };
    for (DWORD j = 0; j < DECK_CELLS; ++j) shift(m_FirstCell + j);
    if (m_HasRows)
        for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k) shift(m_FirstRow + k);
    const DWORD header = DECK_ID_FIRST_HEADER + m_Panel;
    // The header shares the panel's origin, so it is placed directly and not shifted.
    if (m_pButtons && m_pButtons[header].item) m_pButtons[header].item->SetPosition(x, y);
    m_X = x;
    m_Y = y;
}

void CDeckWindow::SlideTo(INT x, INT y, DWORD ms) {
    // Starts from the current position, so a slide begun during another one doesn't jump. The
    // panel moves only when Update runs.
    m_Move.Start(static_cast<float>(m_X), static_cast<float>(m_Y), static_cast<float>(x), static_cast<float>(y), ms);
}

void CDeckWindow::FadeTo(DWORD value, DWORD ms) {
    // Brightness runs from 0 to 255, the fade from 0 to 1. If no fade is running after the start,
    // Update would leave the brightness alone, so the target is applied at once, limited to 255.
    m_Fade.StartMs(ms, m_Brightness / 255.0f, value / 255.0f, 0);
    if (!m_Fade.IsRunning()) m_Brightness = value > 255 ? 255 : value;
}

void CDeckWindow::EnableItems(bool enable) {
    if (!m_pButtons) return;
    // An unused panel keeps its buttons disabled whatever is asked, and the focus code relies on
    // that. The header isn't changed here.
    const bool on = enable && m_Used;
    for (DWORD j = 0; j < DECK_CELLS; ++j)
        if (CItem* item = m_pButtons[m_FirstCell + j].item) item->Enable(on);
    if (m_HasRows)
        for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k)
            if (CItem* item = m_pButtons[m_FirstRow + k].item) item->Enable(on);
}

INT CDeckWindow::FindCell(DWORD id) const {
    // Tells only whether the id is one of this panel's cells: 0 for any of them, -1 otherwise.
    return id >= m_FirstCell && id < m_FirstCell + DECK_CELLS ? 0 : -1;
}

HRESULT CDeckWindow::Update(DWORD ms) {
    // The slide goes through SetPosition so that the buttons follow the panel at each step.
    if (m_Move.IsMoving()) {
        const HRESULT hr = m_Move.Update(ms);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck panel %u slide : hr=0x%08x", m_Panel, hr);
        INT x = 0, y = 0;
        m_Move.GetPosition(&x, &y);
        SetPosition(x, y);
    }
    m_Blink.Advance(ms);
    if (m_Fade.IsRunning()) {
        // The fade is stepped in seconds. Its value is limited before the conversion, so 0.5 gives
        // 127 and anything from 1 up gives 255.
        m_Fade.Step(ms / 1000.0f);
        const float v = m_Fade.GetCurrent();
        m_Brightness = v <= 0 ? 0 : v >= 1 ? 255 : static_cast<DWORD>(v * 255);
    }
    return S_OK;
}

HRESULT CDeckWindow::SetNumberLabel(DWORD label) {
    if (label > DECK_LABEL_MAX) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck panel number %u", label);
    m_NumberLabel = label;
    return S_OK;
}

HRESULT CDeckWindow::SetModeLabel(DWORD label) {
    if (label >= DECK_LABEL_MAX) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck panel mode %u", label);
    m_ModeLabel = label;
    return S_OK;
}

DWORD CDeckWindow::InrFrameColour(BYTE alpha) const {
    // Neighbouring numbers alternate in colour: 1 and 3 take the odd one, 2 and the set panel's 0
    // the even one.
    return Scale(m_NumberLabel % 2 == 0 ? kEvenColour : kOddColour, alpha);
}

HRESULT CDeckWindow::Draw(const SDeckPanelDraw& d) {
    if (!m_Shown) return S_OK;
    if (!d.sprite || !d.page) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck panel %u draw", m_Panel);
    // Combines the panel's fade with the screen's: brightness 200 at screen alpha 128 gives 100.
    const WORD a = static_cast<WORD>(m_Brightness * d.screenAlpha / 255);
    const BYTE alphaByte = static_cast<BYTE>(a > 255 ? 255 : a);
    const bool emptyParty = d.party && !m_Used;
    const DWORD colour = emptyParty ? Scale(kEmptyColour, alphaByte) : InrFrameColour(alphaByte);
    CGsSprite& s = *d.sprite;
    HRESULT hr = S_OK;
    // One frame object draws both the glow and the panel, so each call sets every property again.
    // A failure is kept in hr and checked after both.
    auto frame = [&](INT x, INT y, INT w, INT h, DWORD c, BYTE opacity, DWORD blend) {
        m_Frame.SetPosition(x, y);
        m_Frame.SetSize(w, h);
        m_Frame.SetColor(c);
        m_Frame.SetOpacity(opacity);
        m_Frame.SetBlend(blend);
        const HRESULT drawn = m_Frame.Draw(&g_Graphics, nullptr);
        if (FAILED(drawn)) hr = drawn;
    };
    // 1, 2: the glow of a highlighted panel, then the frame.
    if (d.highlighted)
        frame(m_X - 6, m_Y - 6, kPanelWidth + 12, kPanelHeight + 12, Scale(kGlowColour, alphaByte),
              static_cast<BYTE>(BlinkAlpha(a, d.blink)), 1);
    // Drawn after the glow, which is 6 wider on each side, so the glow shows around the edge.
    frame(m_X, m_Y, kPanelWidth, kPanelHeight, colour, alphaByte, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck panel %u frame : hr=0x%08x", m_Panel, hr);

    // 3: the header.
    s.SetTexture(d.page);
    s.SetBlendMode(0);
    const bool setPanel = m_NumberLabel == 0, prebuilt = m_ModeLabel == 2;
    // The set panel and pre-built decks have a title in place of a number. The set's title wins if
    // both apply.
    if (setPanel || prebuilt) {
        s.Add(m_X - 2, m_Y - 2, &kSetPlate, a);
        s.Add(m_X + (setPanel ? 16 : 14), m_Y + 3, setPanel ? &kSetTitle : &kPrebuiltTitle, a);
    } else {
        s.Add(m_X - 2, m_Y - 2, &kNumberPlate, a);
        if (d.digits) SpriteAddNumber(&s, m_X + 37, m_Y + 5, 0xFFFFFF, a, d.digits, 0, m_NumberLabel, 1);
    }
    // 4: the row tabs and the member's name in party mode.
    if (d.party) {
        for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k) {
            const RECT& src = static_cast<INT>(k) == d.hoveredRow ? kRowTabsHovered[k] : kRowTabs[k];
            s.Add(m_X + kRowTabPlaces[k].x, m_Y + kRowTabPlaces[k].y, &src, a);
        }
        // Members without a name image give null, and nothing is added.
        if (const RECT* name = DeckMemberName(CharaIconOfId(m_CharId))) s.Add(m_X + 64, m_Y - 21, name, a);
    }
    // 5: the row groups.
    const DWORD groupColour = m_Used ? colour : Scale(colour, 50);
    // In an unused panel the groups use a colour scaled by 50 out of 255, which darkens them.
    for (DWORD k = 0; k < DECK_ROW_SELECTORS; ++k)
        s.AddRect(m_X + 3, m_Y + kRowGroupY[k], 192, 149, &kRowGroups[k], groupColour, a);
    // The normal sprites are drawn before the blend mode changes, so the additive ones below land
    // on top of them.
    hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // 1, 3, 6: additive plates and the selected row.
    s.SetTexture(d.page);
    s.SetBlendMode(1);
    // Same place as the header plate, so the bright version lights it up in time with the blink.
    if (d.highlighted)
        s.Add(m_X - 2, m_Y - 2, setPanel || prebuilt ? &kSetPlateBright : &kNumberPlateBright, BlinkAlpha(a, d.blink));
    // A negative selectedRow means that no row is lit. While rowPressed is 2 the tab stays steady
    // instead of blinking.
    if (d.party && d.selectedRow >= 0 && d.selectedRow < static_cast<LONG>(DECK_ROW_SELECTORS))
        s.Add(m_X + kRowTabPlaces[d.selectedRow].x, m_Y + kRowTabPlaces[d.selectedRow].y, &kRowTabsLit[d.selectedRow],
              d.rowPressed == 2 ? a : BlinkAlpha(a, d.blink));
    hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    // 7: the cells.
    for (DWORD j = 0; j < DECK_CELLS; ++j) {
        hr = DrawCell(d, m_FirstCell + j, a);
        if (FAILED(hr)) return hr;
    }
    // 8: the empty panel's label.
    if (!m_Used) {
        s.SetTexture(d.page);
        s.SetBlendMode(0);
        s.Add(m_X + 38, m_Y + 186, &kEmptyLabel, a);
        hr = s.Draw(&g_Graphics, nullptr);
    }
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDeckWindow::DrawCell(const SDeckPanelDraw& d, DWORD id, WORD alpha) {
    if (id >= DECK_ITEMS || !m_pButtons) return E_FAIL;
    SDeckSelectButton& b = m_pButtons[id];
    // A slot without an item or images is skipped without an error, so the panel's other cells are
    // still drawn.
    if (!b.images || !b.item) return S_OK;
    CGsSprite& s = *d.sprite;
    DWORD textColour = m_Colour;
    if (!m_Used) textColour = Scale(textColour, 50);
    // While m_Colour is white the texts keep the colours they already have.
    if (m_Colour != 0xFFFFFF)
        for (CStatusText* text : b.texts)
            if (text) text->SetColour(textColour);
    // Read from the item, so the picture follows wherever SetPosition has put the button.
    const INT x = b.item->GetAbsoluteX(), y = b.item->GetAbsoluteY();
    // A state outside the three images falls back to the first.
    const SDeckButtonImage& image = b.images[b.state < 3 ? b.state : 0];
    const RECT src = {image.srcX, image.srcY, image.srcX + image.width, image.srcY + image.height};
    s.SetTexture(d.page);
    s.SetBlendMode(0);
    s.Add(x + image.x, y + image.y, &src, alpha);
    s.Add(x + 3, y + 2, &kKindBackdrop, alpha);
    // An unused panel ignores any skill still held in its slots and draws just the empty cells.
    const SCharSkill* skill = m_Used ? b.skill : nullptr;
    if (skill) {
        for (DWORD k = 0; k < 3; ++k)
            if (skill->current.attribute & (1u << k)) s.Add(x + kAttributeX[k], y + 3, &kAttributeIcons[k], alpha);
        if (d.smallDigits) {
            SpriteAddNumber(&s, x + 164, y + 16, 0xFFFFFF, alpha, d.smallDigits, SPRITE_NUMBER_ALIGN_RIGHT,
                            skill->current.gaugeCost, 1);
            if (skill->current.attack >= 0)
                SpriteAddNumber(&s, x + 123, y + 16, 0xFFFFFF, alpha, d.smallDigits, SPRITE_NUMBER_ALIGN_RIGHT,
                                skill->current.attack, 1);
        }
        // A negative attack has no number; three dashes at x 93, 103 and 113 stand in its place,
        // even without a digit texture.
        if (skill->current.attack < 0)
            for (INT k = 0; k < 3; ++k) s.Add(x + 93 + 10 * k, y + 20, &kDash, alpha);
    }
    // The sprites are drawn before the texts so that the name and kind lie over the cell's
    // picture.
    HRESULT hr = s.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return hr;
    if (!skill) return S_OK;
    CStatusText* name = b.texts[0];
    if (name && SUCCEEDED(name->SetPosition(x, y))) name->Draw(alpha);
    // The kind label ends at the cell's right on the name's line, clear of the attribute icons that
    // fill the backdrop; its width is known once the name's draw has laid out the glyph buffer.
    if (CStatusText* kind = b.texts[1]) {
        const RECT& cell = kind->Field().GetCellBounds();
        // Right-aligns the label: a width of 40 gives an offset of 126, so it ends at 166.
        if (SUCCEEDED(kind->SetOffset(kKindRight - (cell.right - cell.left), 3)) && SUCCEEDED(kind->SetPosition(x, y)))
            kind->Draw(alpha);
    }
    return S_OK;
}

}  // namespace StatusWindow
