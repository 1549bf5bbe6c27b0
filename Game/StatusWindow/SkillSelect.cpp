/*
 * Builds the skill set screen and turns its input into phases. StartSkillSelectScreen creates the
 * task and calls Init, then Setup, which needs the resource and glyph buffer that Init prepared.
 * Item notices reach InrBaseProc; a click or decision ends in InrDecide, which locks the items and
 * sets the dispatch phase for the next Move, and ReEnable lifts the lock. m_Buttons, indexed by
 * item id, ties each item to its look and texts, while m_ListTop is shared by the list rows and
 * the scroll bar.
 */
#include "Game/StatusWindow/SkillSelect.h"

#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"

using namespace GsUIF;

namespace {

// The four cells of a display row run top, left, right, bottom, but their slots are ordered left,
// right, top, bottom. This table turns the first order into the second.
constexpr DWORD kSlotOfColumn[4] = {2, 0, 1, 3};
constexpr SkillColumnKind kKindOfColumn[4] = {SKILL_COLUMN_MOVE, SKILL_COLUMN_ATTACK, SKILL_COLUMN_DEFENCE,
                                              SKILL_COLUMN_MOVE};
constexpr INT kRowTop[GRID_ROWS] = {69, 233, 395};
constexpr INT kCellWidth = 236;
constexpr INT kCellHeight = 40;
constexpr INT kRowHeight = 39;
constexpr DWORD kGlyphSide = 1024;
constexpr DWORD kSpriteQuads = 100;
constexpr DWORD kListOffscreen = 2000;

STaskResult InrMove(CTaskInfo* task) {
    StatusWindow::CTWork_SkillSelect* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (SUCCEEDED(hr) && work) hr = work->Move(GetFrameInput().gameDelta);
    // A missing work object counts as a failure even when the lookup succeeded, so E_FAIL stands
    // in for the success code in the report.
    if (FAILED(hr) || !work) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_FAIL);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    StatusWindow::CTWork_SkillSelect* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    // Between the default states and the scene; a failed BeginScene (a lost device) draws nothing.
    if (SUCCEEDED(hr) && work)
        hr = g_Graphics.DrawScene([work] {
            g_Graphics.SetDefaultTransforms();
            return work->Draw();
        });
    if (FAILED(hr) || !work) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_FAIL);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// Nothing that reaches this screen asks anything of it.
int InrMessage(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

}  // namespace

DWORD SkillCellSlot(DWORD displayIndex) {
    // Display index 6 is row 1, column 2, hence slot GRID_COLUMNS + 1. An index past the grid
    // answers 0, which is also the slot of index 1, so the result alone does not reveal a bad
    // index.
    return displayIndex < SKILL_CELLS ? GRID_COLUMNS * (displayIndex / 4) + kSlotOfColumn[displayIndex % 4] : 0;
}

SkillColumnKind SkillCellColumnKind(DWORD displayIndex) {
    return displayIndex < SKILL_CELLS ? kKindOfColumn[displayIndex % 4] : SKILL_COLUMN_NONE;
}

POINT SkillCellPosition(DWORD displayIndex) {
    if (displayIndex >= SKILL_CELLS) return {0, 0};
    // Index 5 is row 1, column 1: top is 233 and the cell stands at (21, 273).
    const INT top = kRowTop[displayIndex / 4];
    switch (displayIndex % 4) {
        case 0:
            return {139, top};
        case 1:
            return {21, top + 40};
        case 2:
            return {257, top + 40};
        default:
            return {139, top + 80};
    }
}

bool IsSkillMainMember(const CCharData* member) {
    // Null and a member without a definition both answer false, so callers need no check of their
    // own.
    return member && member->GetDefine() && CharaGroupOfId(member->GetDefine()->id) >= 0;
}

const WCHAR* SkillKindLabel(DWORD kind) {
    static constexpr const WCHAR* kLabels[] = {u"攻撃",     u"移動",   u"ＨＰ回復", u"攻撃力↑", u"防御率↑",
                                               u"ＡＧ↑",   u"攻撃力↓", u"防御力↓", u"ＡＧ↓",   u"絶対防御"};
    // The kind indexes the table directly from 0; past the last label the answer is null, which
    // the caller must expect.
    return kind < std::size(kLabels) ? kLabels[kind] : nullptr;
}

namespace StatusWindow {

CTWork_SkillSelect::CTWork_SkillSelect() {
    // Each entry's id equals its index. The notice handler relies on this when it uses an item's
    // id to index m_Buttons.
    for (DWORD i = 0; i < SKILL_BUTTONS; ++i) m_Buttons[i].id = static_cast<WORD>(i);
}

CTWork_SkillSelect::~CTWork_SkillSelect() {
    // The items' procedure carries this object as its user data, so the base item goes first.
    // ContainsItem guards against a base item the control no longer holds.
    if (m_pControl && m_pBaseItem && m_pControl->ContainsItem(m_pBaseItem)) m_pControl->DeleteItem(m_pBaseItem);
    m_pBaseItem = nullptr;
    m_InfoView.Release();
    m_GlyphBuffer.ReleaseTextures();
    m_Sprite.Release();
}

HRESULT CTWork_SkillSelect::Init(CTaskInfo* task, CTaskInfo* background, DWORD openTime, DWORD movePriority,
                                 DWORD drawPriority, CStatusWindowResource* resource, CUserControlGuide* guide,
                                 BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD mode,
                                 INT* requestedCell) {
    if (!task || !resource || !guide || !pointerMode || !members)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill screen without its task, resource, guide, "
                                                       u"pointer byte or members");
    m_pBackground = background;
    m_OpenTime = openTime;
    task->SetMoveFunc(InrMove, nullptr);
    task->SetDrawFunc(InrDraw, nullptr);
    task->SetMessageFunc(InrMessage);
    task->SetMvPrio(movePriority);
    task->SetDrPrio(drawPriority);
    m_DrawPriority = drawPriority;
    // The task starts hidden; InrShow(true) is what makes it visible.
    task->Hide();
    m_pTask = task;
    m_pResource = resource;
    m_pGuide = guide;
    m_pPointerMode = pointerMode;
    m_InputSource = *pointerMode;
    // Without a caller's variable the selection lives in the object itself, so the rest of the
    // code can use one pointer for both cases.
    m_pSelected = selected ? selected : &m_OwnSelected;
    m_pMembers = members;
    // -1 means none for all of these, which is why later code tests for values below 0.
    m_FocusedId = m_SelectedCell = m_ChosenRow = m_HighlightRow = m_PreviousRow = -1;
    m_GridEnabled = 1;
    m_CardShown[0] = m_CardShown[1] = 1;
    m_MenuAngle = 90.0f;
    m_ListTop = 0;
    m_ListKind = SKILL_LIST_ALL;
    m_SortMode = SKILL_SORT_DEFAULT;
    m_Mode = mode;
    m_pRequestedCell = requestedCell;
    static constexpr SSpritePart kHelpLayers[INFO_BUTTON_LAYERS] = {
        {-69, 11, 924, 649, 82, 22, 0}, {0, 0, 881, 649, 43, 47, 0}, {-73, 9, 924, 671, 24, 27, 0},
        {-77, -3, 881, 699, 121, 52, 0}};
    m_HelpButton.Init(kHelpLayers);
    m_HelpButton.SetPosition(759, 1);
    m_HelpButton.SetEnabled(true);
    m_WheelTicker.Init();
    // Members are counted up to the first null or STATUS_MEMBERS, so one standing after a gap is
    // not seen.
    m_MemberCount = 0;
    while (m_MemberCount < STATUS_MEMBERS && members[m_MemberCount]) ++m_MemberCount;
    if (m_MemberCount == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill screen without a member");
    // An index out of range is reset in the caller's variable too, not only for this screen.
    if (*m_pSelected >= m_MemberCount) *m_pSelected = 0;
    for (DWORD i = 0; i < SKILL_BUTTONS; ++i) {
        // Two texts belong to each button, side by side: button 3 has m_Texts[6] for its name and
        // m_Texts[7] for its kind.
        m_Buttons[i].name = &m_Texts[2 * i];
        m_Buttons[i].kind = &m_Texts[2 * i + 1];
    }
    const UINT sides[1] = {kGlyphSide};
    // Must come before the loops below, since the texts and both cards are set up on this buffer.
    HRESULT hr = m_GlyphBuffer.Create(&g_Graphics, 1, sides);
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(kSpriteQuads);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen glyphs or sprite : hr=0x%08x", hr);
    for (CStatusText& text : m_Texts) {
        hr = text.Init(&m_GlyphBuffer);
        if (FAILED(hr)) return hr;
    }
    for (CFloatWindow_Skill& card : m_Cards) {
        hr = card.Setup(&m_GlyphBuffer);
        if (FAILED(hr)) return hr;
    }
    m_Cards[0].SetPosition(500, 48);
    m_Cards[1].SetPosition(500, 420);
    m_SuppressCursorSound = 0;
    m_Phase = SKILL_PHASE_SHOW;
    return S_OK;
}

HRESULT CTWork_SkillSelect::Setup(CControl* control, CItem* parentItem, WORD itemId) {
    if (!control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill screen without a control");
    // E_PENDING answers a call made before Init has stored the resource.
    if (!m_pResource) return LogHr(E_PENDING, SRC_LOC, LOG_ERROR, u"error : skill screen without a resource");
    m_pControl = control;
    // Setup may run again: the old base item is removed first, if the control still holds it, so
    // that two sets of items never stand side by side.
    if (m_pBaseItem && control->ContainsItem(m_pBaseItem)) control->DeleteItem(m_pBaseItem);
    m_pBaseItem = nullptr;
    HRESULT hr = CreatePlainItem(&m_pBaseItem, control, parentItem, itemId, 0, 0, InrBaseProc, this,
                                 UIF_ITEM_KEEP_ENABLED);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen base item %u : hr=0x%08x", itemId, hr);
    hr = InrCreateItems();
    if (FAILED(hr)) return hr;
    // The items take no input yet; ReEnable switches the base item on.
    m_pBaseItem->Enable(false);
    m_pGuide->SetOpacity(255);
    m_pGuide->SetAlignment(1);
    m_pGuide->SetPosition(790, 592);
    InrSetGuide(0);
    SDeckMenuEntry entries[DECK_MENU_INFO + 1];
    const DWORD count = BuildSkillDeckMenuEntries(m_Mode, entries);
    hr = m_DeckMenu.Create(entries, count, m_pResource, control, m_pBaseItem, SKILL_ID_DECK_MENU);
    if (FAILED(hr)) return hr;
    m_DeckMenu.MoveTo(29, 290);
    // The deck menu makes its own base item, which is entered here so that a lookup by id finds it
    // like the others.
    m_Buttons[SKILL_ID_DECK_MENU].item = m_DeckMenu.GetBaseItem();
    hr = m_InfoWindow.Setup(m_pResource->GetPageTexture(0), &m_GlyphBuffer);
    if (FAILED(hr)) return hr;
    // The list starts far to the right, outside the picture.
    m_ListOffsetX = kListOffscreen;
    m_Phase = SKILL_PHASE_SHOW;
    // Comes last, when the items, the deck menu and the explanation window all exist.
    return LoadMember();
}

HRESULT CTWork_SkillSelect::InrCreateButton(WORD id, const WCHAR* type, DWORD flags, INT x, INT y, INT width,
                                            INT height, DWORD up, DWORD down, DWORD left, DWORD right) {
    // The caller's id is both the item's id and its index in m_Buttons, so it must lie below
    // SKILL_BUTTONS and m_pBaseItem must already exist.
    SUIFItemDesc desc{};
    desc.id = id;
    desc.flags = flags;
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    desc.linkUp = up;
    desc.linkDown = down;
    desc.linkLeft = left;
    desc.linkRight = right;
    // These settings are passed for the scroll bar alone; buttons are created with null.
    SUIFScrollBarCreate bar{UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED, 0, 0};
    const HRESULT hr = m_pControl->CreateItem(&m_Buttons[id].item, m_pBaseItem, type, &desc,
                                              id == SKILL_ID_SCROLL_BAR ? &bar : nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen item %u : hr=0x%08x", id, hr);
    m_Buttons[id].item->SetInputLevel(m_pControl->GetInputLevel(0));
    return S_OK;
}

HRESULT CTWork_SkillSelect::InrCreateItems() {
    constexpr DWORD kButton = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
    const DWORD stay = UIF_LINK_STAY;
    // The right-hand cells lead to the row selector of the current member's area, as it stands
    // when the items are created.
    const DWORD activeRight = SKILL_ID_ROW_SELECT + InrActiveRow();
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < SKILL_CELLS && SUCCEEDED(hr); ++i) {
        const POINT p = SkillCellPosition(i);
        // The id of the row's top cell. By default up, down, left and right lead to the top,
        // bottom, left and right cell of the same row; the switch replaces the link that would
        // lead a cell to itself.
        const DWORD a = SKILL_ID_CELL + 4 * (i / 4);
        const WORD id = static_cast<WORD>(SKILL_ID_CELL + i);
        DWORD up = a, down = a + 3, left = a + 1, right = a + 2;
        switch (i % 4) {
            case 0:
                // Rows are chained vertically and wrap: cell 4 goes up to cell 3, the bottom of
                // the row above, and the first cell goes up to the last one.
                up = i == 0 ? SKILL_ID_CELL + SKILL_CELLS - 1 : a - 1;
                break;
            case 1:
                left = SKILL_ID_DECK_TAB;
                break;
            case 2:
                right = activeRight;
                break;
            default:
                down = i == SKILL_CELLS - 1 ? SKILL_ID_CELL : a + 4;
                break;
        }
        hr = InrCreateButton(id, u"Button", kButton, p.x, p.y, kCellWidth, kCellHeight, up, down, left, right);
        // The info button lies inside the cell's rectangle. None of the links set here leads to
        // it.
        if (SUCCEEDED(hr))
            hr = InrCreateButton(static_cast<WORD>(SKILL_ID_CELL_INFO + i), u"Button", kButton, p.x + 215, p.y + 16,
                                 18, 21, stay, stay, stay, stay);
    }
    for (DWORD k = 0; k < SKILL_LIST_ROWS && SUCCEEDED(hr); ++k) {
        // Rows are 46 apart and 39 high: row 5 starts at y = 118 + 230 = 348.
        const INT x = 530, y = 118 + 46 * static_cast<INT>(k);
        const DWORD id = SKILL_ID_LIST_ROW + k;
        hr = InrCreateButton(static_cast<WORD>(id), u"Button", kButton, x, y, kCellWidth, kRowHeight,
                             k == 0 ? stay : id - 1, k == SKILL_LIST_ROWS - 1 ? stay : id + 1, SKILL_ID_SORT,
                             SKILL_ID_REMOVE);
        if (SUCCEEDED(hr))
            hr = InrCreateButton(static_cast<WORD>(SKILL_ID_ROW_INFO + k), u"Button", kButton, x + 215, y + 16, 18, 21,
                                 stay, stay, stay, stay);
    }
    if (SUCCEEDED(hr))
        hr = InrCreateButton(SKILL_ID_REMOVE, u"Button", kButton, 524, 72, 246, 40, SKILL_ID_SORT,
                             SKILL_ID_LIST_ROW, SKILL_ID_LIST_ROW, SKILL_ID_SORT);
    if (SUCCEEDED(hr))
        hr = InrCreateButton(SKILL_ID_SORT, u"Button", kButton, 539, 389, 261, 36, SKILL_ID_LIST_ROW + 5,
                             SKILL_ID_REMOVE, SKILL_ID_REMOVE, SKILL_ID_LIST_ROW + 5);
    static constexpr INT kTabX[STATUS_MEMBERS] = {2, 128, 252};
    // Tabs are made only for members that are present, so the entries of the other tabs keep no
    // item and users of the table must check for null.
    for (DWORD m = 0; m < m_MemberCount && SUCCEEDED(hr); ++m)
        hr = InrCreateButton(static_cast<WORD>(SKILL_ID_MEMBER_TAB + m), u"Button", kButton, kTabX[m], 537, 132, 41,
                             SKILL_ID_CELL + SKILL_CELLS - 1, SKILL_ID_CELL, stay, stay);
    // These RECTs hold a position and a size: right and bottom are passed on as width and height,
    // not as edges.
    static constexpr RECT kSelectors[GRID_ROWS] = {{512, 12, 28, 28}, {533, 40, 24, 27}, {511, 69, 26, 24}};
    for (DWORD r = 0; r < GRID_ROWS && SUCCEEDED(hr); ++r) {
        const RECT& s = kSelectors[r];
        // Up and down run round the three selectors, wrapping at both ends; left returns to the
        // right-hand cell of the first row.
        hr = InrCreateButton(static_cast<WORD>(SKILL_ID_ROW_SELECT + r), u"Button", kButton, s.left, s.top, s.right,
                             s.bottom, r == 0 ? SKILL_ID_ROW_SELECT + 2 : UIF_LINK_PREVIOUS,
                             r == 2 ? SKILL_ID_ROW_SELECT : UIF_LINK_NEXT, SKILL_ID_CELL + 2,
                             r == 2 ? SKILL_ID_ROW_SELECT : UIF_LINK_NEXT);
    }
    if (SUCCEEDED(hr))
        hr = InrCreateButton(SKILL_ID_DECK_TAB, u"Button", kButton, 0, 290, 23, 140, stay, stay, stay, SKILL_ID_CELL + 1);
    if (SUCCEEDED(hr))
        hr = InrCreateButton(SKILL_ID_RECOMMEND, u"Button", kButton, 396, 541, 92, 32, stay, stay, stay, stay);
    if (SUCCEEDED(hr))
        hr = InrCreateButton(SKILL_ID_SCROLL_BAR, u"ScrollBar", UIF_ITEM_FOCUSABLE | UIF_ITEM_SKIPPED, 769, 114, 32,
                             275, stay, stay, stay, stay);
    if (FAILED(hr)) return hr;
    m_pScrollBar = m_Buttons[SKILL_ID_SCROLL_BAR].item;
    // The edge rows scroll the list before the focus leaves it.
    for (WORD id : {static_cast<WORD>(SKILL_ID_LIST_ROW), static_cast<WORD>(SKILL_ID_LIST_ROW + 5)}) {
        CItem* row = m_Buttons[id].item;
        // The old procedure must be read before it is replaced, as InrEdgeRowProc passes on what
        // it does not use. Both rows are of type Button, so one saved pointer serves them. Hooking
        // the same item twice would save InrEdgeRowProc itself and make it call itself without
        // end.
        m_EdgeRowProc = row->GetProcedure();
        row->SetProcedure(InrEdgeRowProc);
    }
    InrSyncScrollBar();
    return S_OK;
}

LONG CTWork_SkillSelect::InrActiveRow() const {
    const CCharData* member = CurrentMember();
    const LONG area = member ? member->GetArea() : 0;
    // The area picks a row selector, so a value outside the grid falls back to row 0 and never
    // yields an id of some other item.
    return area >= 0 && area < static_cast<LONG>(GRID_ROWS) ? area : 0;
}

CCharData* CTWork_SkillSelect::CurrentMember() const {
    // Null before Init has counted the members; callers have to test for it.
    return m_pMembers && m_MemberCount ? m_pMembers[InrCurrent()] : nullptr;
}

DWORD CTWork_SkillSelect::InrCurrent() const {
    // Guards every read of the shared index, which the caller may change from outside. The stored
    // value is not corrected here.
    return m_pSelected && *m_pSelected < m_MemberCount ? *m_pSelected : 0;
}

void CTWork_SkillSelect::InrSetCurrent(DWORD index) {
    if (m_pSelected) *m_pSelected = index;
}

void CTWork_SkillSelect::InrSetGuide(DWORD list) {
    if (!m_pGuide) return;
    m_pGuide->Clear();
    m_pGuide->SetEntries(StatusGuideLists(list), m_pResource ? m_pResource->GetWindowImage(1) : nullptr);
}

// Brings the bar in line with the length of the current list and m_ListTop. It has to run again
// after either changes, or the thumb shows the old place. Without a bar or its form it does
// nothing.
void CTWork_SkillSelect::InrSyncScrollBar() {
    if (!m_pScrollBar) return;
    auto* form = static_cast<CScrollBarForm*>(m_pScrollBar->GetUserData());
    if (!form) return;
    DWORD length = 0;
    CurrentList(&length);
    const SUIFScrollRange range{0, static_cast<INT>(length), 1, static_cast<INT>(SKILL_LIST_ROWS)};
    ScrollBarSetRange(form, &range);
    ScrollBarSetValue(form, &range, m_ListTop);
}

HRESULT CTWork_SkillSelect::Move(DWORD frameTime) {
    HRESULT hr = RunPhase(m_Phase, frameTime);
    // m_Phase is read after the call, so if the failing phase had already moved on, the log shows
    // the next one.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen phase %u : hr=0x%08x", m_Phase, hr);
    m_DeckMenu.Update(frameTime);
    // With no row highlighted the timer restarts each frame and so never holds more than one
    // frame's time. Otherwise it grows to 200 and stays: 190 plus a frame of 16 gives 200.
    if (m_HighlightRow < 0) m_RowHighlightTimer = 0;
    m_CursorBlink.Advance(frameTime);
    m_ArrowBlink.Advance(frameTime);
    m_CursorBlink2.Advance(frameTime);
    m_RowHighlightTimer = std::min<DWORD>(m_RowHighlightTimer + frameTime, 200);
    m_WheelTicker.Advance(frameTime);
    m_HelpButton.Update(frameTime);
    return S_OK;
}

int CTWork_SkillSelect::InrBaseProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_SkillSelect*>(user);
    if (work && parameter) {
        if (message == UIF_MSG_NOTIFY) {
            const auto* notify = static_cast<const SUIFNotify*>(parameter);
            // Only notices of direct children are handled here; one from a deeper item goes to the
            // default procedure.
            if (notify->sender && notify->sender->GetParent() == item) {
                if (notify->sender == work->m_pScrollBar) return work->InrOnScrollNotify(notify);
                return work->InrOnButtonNotify(notify);
            }
        }
        // While the deck menu is closed, an offered focus is steered to the item of the remembered
        // group. The target is written before the default procedure runs, so that it sees the
        // change.
        if (message == UIF_MSG_FOCUS_OFFER && work->m_DeckMenu.IsClosed() && work->m_pFocusGroup &&
            work->m_pFocusGroup->item) {
            static_cast<SUIFFocusOffer*>(parameter)->target = work->m_pFocusGroup->item;
            return DefaultItemProc(item, message, parameter, user);
        }
    }
    return DefaultItemProc(item, message, parameter, user);
}

int CTWork_SkillSelect::InrEdgeRowProc(CItem* item, DWORD message, void* parameter, void* user) {
    // The row's own user data belongs to its button, so the screen is found through the parent,
    // whose user data Setup set to this object.
    CItem* base = item->GetParent();
    auto* work = base ? static_cast<CTWork_SkillSelect*>(base->GetUserData()) : nullptr;
    if (work && message == UIF_MSG_INPUT && parameter &&
        work->InrOnEdgeRowInput(item, *static_cast<const SUIFInputMsg*>(parameter)))
        return 0;
    return work && work->m_EdgeRowProc ? work->m_EdgeRowProc(item, message, parameter, user)
                                       : DefaultItemProc(item, message, parameter, user);
}

int CTWork_SkillSelect::InrOnEdgeRowInput(CItem* item, const SUIFInputMsg& input) {
    const WORD id = item->GetDesc().id;
    DWORD length = 0;
    CurrentList(&length);
    // The highest value m_ListTop may take. A list shorter than the visible rows gives 0 and
    // cannot scroll.
    const INT last = std::max(0, static_cast<INT>(length) - static_cast<INT>(SKILL_LIST_ROWS));
    if (id == SKILL_ID_LIST_ROW && (input.pressedOrRepeat & INPUT_UP)) {
        if (m_ListTop > 0) {
            // The mark is cleared before scrolling, because afterwards the same button stands for
            // another skill.
            ClearNewMark(&m_Buttons[id]);
            ScrollList(-1);
            PlaySystemSe(SYSTEM_SE_FOCUS);
        } else if (CItem* remove = m_Buttons[SKILL_ID_REMOVE].item) {
            remove->SetFocus(0);
        }
        // The key counts as used in both cases, so the row's normal procedure does not act on it a
        // second time.
        return 1;
    }
    if (id == SKILL_ID_LIST_ROW + 5 && (input.pressedOrRepeat & INPUT_DOWN)) {
        // At the end of the list the focus goes on to the sort button; above it the list moves by
        // one and the focus stays on this row.
        if (m_ListTop >= last) {
            if (CItem* sort = m_Buttons[SKILL_ID_SORT].item) sort->SetFocus(0);
        } else {
            ClearNewMark(&m_Buttons[id]);
            ScrollList(1);
            PlaySystemSe(SYSTEM_SE_FOCUS);
        }
        return 1;
    }
    return 0;
}

namespace {

INT RowOfItem(WORD id) {
    // Four ids make a row, so id 6 gives row 1. Ids that belong to no cell answer -1, which turns
    // the row highlight off.
    if (id < SKILL_CELLS) return id / 4;
    if (id >= SKILL_ID_CELL && id < SKILL_ID_CELL + SKILL_CELLS) return (id - SKILL_ID_CELL) / 4;
    return -1;
}

}  // namespace

int CTWork_SkillSelect::InrOnButtonNotify(const SUIFNotify* notify) {
    const WORD id = notify->sender->GetDesc().id;
    // The id indexes m_Buttons below, so anything past the table is ignored.
    if (id >= SKILL_BUTTONS) return 0;
    SSkillSelectButton& button = m_Buttons[id];
    // While a decision is being carried out the buttons keep the look they had, whatever notices
    // still arrive.
    const bool keepLook = m_Deciding != 0;
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            if (!keepLook) button.state = 1;
            m_FocusedId = id;
            m_CursorBlink.SetPhase(0.5f);
            if (m_Phase == SKILL_PHASE_GRID_ENTER || m_Phase == SKILL_PHASE_GRID) {
                const INT row = RowOfItem(id);
                if (row != m_HighlightRow) {
                    m_RowHighlightTimer = 0;
                    // The first highlight takes the row itself as the previous one, so the
                    // previous row is not -1 when a highlight begins.
                    m_PreviousRow = m_HighlightRow < 0 ? row : m_HighlightRow;
                    m_HighlightRow = row;
                    m_CardShown[0] = 1;
                }
            }
            // The flag swallows a single focus sound and clears itself, for a focus that the code
            // sets and not the player.
            if (m_SuppressCursorSound)
                m_SuppressCursorSound = 0;
            else
                PlaySystemSe(SYSTEM_SE_FOCUS);
            return 0;
        case UIF_NOTIFY_PRESSED:
            if (!keepLook) {
                if (button.state != 1) m_CursorBlink.SetPhase(0.5f);
                button.state = 2;
            }
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            if (!keepLook) button.state = 1;
            m_CursorBlink.SetPhase(0.5f);
            if (m_SelectedCell < 0 || !m_Deciding) m_RowHighlightTimer = 0;
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            if (!keepLook) button.state = 0;
            ClearNewMark(&button);
            // During a decision the focused id outlasts the loss of focus.
            if (!m_Deciding) m_FocusedId = -1;
            return 0;
        case UIF_NOTIFY_INPUT: {
            // The notice is the head of a larger structure for this code only; the cast must not
            // be moved outside this case.
            const auto* input = reinterpret_cast<const SUIFInputNotify*>(notify);
            // The left-hand cells of the three rows. Left on them does not just move the focus to
            // the deck tab but decides it at once, as a key input.
            const bool leftCell = id == SKILL_ID_CELL + 1 || id == SKILL_ID_CELL + 5 || id == SKILL_ID_CELL + 9;
            if (!leftCell || !(input->input.pressedOrRepeat & INPUT_LEFT)) return 0;
            CItem* tab = m_Buttons[SKILL_ID_DECK_TAB].item;
            // With the tab missing or disabled, 0 leaves the key to the item's normal handling.
            if (!tab || tab->IsDisabled()) return 0;
            if (!keepLook) {
                button.state = 0;
                m_Buttons[SKILL_ID_DECK_TAB].state = 1;
            }
            m_CursorBlink.SetPhase(0.5f);
            m_FocusedId = -1;
            InrDecide(tab, 0);
            return 1;
        }
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            if (!keepLook) button.state = 1;
            m_CursorBlink.SetPhase(0.5f);
            InrDecide(notify->sender, notify->code == UIF_NOTIFY_CLICKED ? 1 : 0);
            return 0;
        default:
            return 0;
    }
}

void CTWork_SkillSelect::InrDecide(CItem* item, BYTE mouse) {
    m_DecidedId = item->GetDesc().id;
    m_pDecidedItem = item;
    m_InputSource = mouse;
    // Set before the base item is disabled, so that a focus loss this causes finds the decision
    // under way and leaves the look and the focused id alone.
    m_Deciding = 1;
    if (m_pBaseItem) m_pBaseItem->Enable(false);
    // Only the request is recorded here. The work is done by the next Move, outside the item's own
    // notice.
    m_Phase = SKILL_PHASE_DISPATCH;
}

int CTWork_SkillSelect::InrOnScrollNotify(const SUIFNotify* notify) {
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_LEAVING:
        case UIF_NOTIFY_PART_LEFT_PRESSED:
        case UIF_NOTIFY_PART_LEFT:
            m_ScrollHover = -1;
            return 0;
        case UIF_NOTIFY_PART_OVER:
        case UIF_NOTIFY_PART_PRESSED: {
            const auto* part = reinterpret_cast<const SUIFPartNotify*>(notify);
            const INT index = static_cast<INT>(part->index);
            // Sounds once on reaching the thumb; the remembered part keeps repeated notices silent
            // until the pointer has been elsewhere.
            if (index != m_ScrollHover && index == UIF_SCROLL_HIT_THUMB) PlaySystemSe(SYSTEM_SE_FOCUS);
            m_ScrollHover = index;
            return 0;
        }
        case UIF_NOTIFY_SCROLLED: {
            const auto* scroll = reinterpret_cast<const SUIFScrollNotify*>(notify);
            // A notice that repeats the present top is dropped, so it neither rebuilds the list
            // nor plays a sound.
            if (scroll->position != m_ListTop) {
                ShowList(scroll->position);
                PlaySystemSe(SYSTEM_SE_FOCUS);
            }
            return 0;
        }
        default:
            return 0;
    }
}

void CTWork_SkillSelect::ReEnable() {
    // Cleared before the focus is set below, so that the focus notice may change the button's look
    // again.
    m_Deciding = 0;
    for (SSkillSelectButton& button : m_Buttons) button.state = 0;
    if (m_pBaseItem) m_pBaseItem->Enable(true);
    if (m_pDecidedItem) {
        CItem* item = m_pDecidedItem;
        m_pDecidedItem = nullptr;
        // The decided item may have been deleted in the meantime, so the pointer is only looked up
        // in the control before use. The base item is enabled first, then the focus returns with
        // the kind of input that made the decision.
        if (m_pControl && m_pControl->ContainsItem(item)) item->SetFocus(m_InputSource);
    }
}

void CTWork_SkillSelect::InrShow(bool show) {
    if (!m_pTask) return;
    if (show)
        m_pTask->Show();
    else
        m_pTask->End();
}

void CTWork_SkillSelect::InrSendCode(DWORD code) {
    Log(SRC_LOC, LOG_REPORT, u"skill screen : code %u", code);
    // The message lives on the stack, so the parent must copy what it needs and not keep the
    // pointer.
    STaskResultMsg message{m_pTask, code, 0};
    m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
}

}  // namespace StatusWindow

HRESULT StartSkillSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                               DWORD movePriority, DWORD drawPriority,
                               StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                               GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                               BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD mode,
                               INT* requestedCell) {
    if (!slot || !resource || !guide || !control || !pointerMode || !members || !members[0])
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"error : the skill screen without its resource, guide, control, pointer byte or a member");
    const SChildTaskDesc desc{.what = u"the skill screen", .parent = frame};
    const HRESULT hr = CreateChildTask<StatusWindow::CTWork_SkillSelect>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, StatusWindow::CTWork_SkillSelect* work) {
            HRESULT r = work->Init(task, background, openTime, movePriority, drawPriority, resource, guide,
                                   pointerMode, members, selected, mode, requestedCell);
            // Setup is skipped when Init fails, and its result then becomes that of the whole
            // creation.
            if (SUCCEEDED(r)) r = work->Setup(control, parentItem, itemId);
            return r;
        });
    // A plain E_FAIL, from whichever step, reaches the caller as E_OUTOFMEMORY; other codes pass
    // unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
