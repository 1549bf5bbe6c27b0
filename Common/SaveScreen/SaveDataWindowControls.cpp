// The face of the save screen: its window image, the 29 controls with their places, links, looks
// and help lines, the slides and the drawing.
#include <algorithm>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SaveScreen/SaveDataWindow.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/Format.h"

using namespace GsUIF;

namespace {

constexpr UINT kHelpGlyphSide = 256;
// The span from 100 to 700 stays clear of the previous page button, which ends at 91, and the next
// page button, which starts at 709.
constexpr INT kHelpX = 100;
constexpr INT kHelpWidth = 600;
constexpr DWORD kButtonFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr INT kTabX = 321;
constexpr INT kBarY = 553;

// Parts of the window image. The strips, the body, the mark, the flag icons and the guide labels
// lie where the image's layout puts them; the looks of the controls are this image's own.
constexpr RECT kTitleStrips[3] = {{1, 1, 801, 71}, {1, 73, 801, 143}, {1, 145, 801, 215}};
// The body is 530 high and is drawn at y 70, below a 70 high title strip, so the two together fill
// the 600 high window. Right and bottom edges here are exclusive: 801 - 1 gives the width of 800.
constexpr RECT kBody{1, 217, 801, 747};
constexpr RECT kLastSavedMark{480, 749, 528, 766};
// Both flag tables are indexed by bit / 3, so bits 0 to 2 share the first icon and bits 3 to 5 the
// second.
constexpr POINT kFlagSet[2] = {{101, 251}, {139, 251}};
constexpr POINT kFlagClear[2] = {{120, 251}, {158, 251}};

// Slot buttons: the base of a numbered, automatic and quick slot, and the highlight.
constexpr SSaveSpritePart kSlotBase[3] = {{0, 0, 1, 770, 355, 96, 0}, {0, 0, 358, 770, 355, 96, 0},
                                          {0, 0, 1, 868, 355, 96, 0}};
// The last value is the blend mode that InrQueue hands to the sprite. Bases use 0 and highlights
// 1, so queuing one after the other starts a new batch.
constexpr SSaveSpritePart kSlotHighlight{0, 0, 358, 868, 355, 96, 1};

// Other controls: base, highlight and (tabs) the current-page mark.
struct SLook {
    SSaveSpritePart base;
    SSaveSpritePart highlight;
    // Left empty for controls without a mark; its width is then 0 and InrQueue drops it.
    SSaveSpritePart mark;
};
constexpr SLook kModeLooks[3] = {
    {{0, 0, 808, 1, 66, 18, 0}, {0, 0, 880, 1, 66, 18, 1}, {}},
    {{0, 0, 808, 20, 66, 18, 0}, {0, 0, 880, 20, 66, 18, 1}, {}},
    {{0, 0, 808, 39, 66, 18, 0}, {0, 0, 880, 39, 66, 18, 1}, {}},
};
// One look serves all the numbered tabs; the automatic and quick tabs have their own. The widths
// 30, 67 and 72 must agree with InrTabX and with the boxes made in InrCreateControls.
constexpr SLook kTabLooks[3] = {
    {{0, 0, 808, 78, 30, 19, 0}, {0, 0, 880, 78, 30, 19, 1}, {0, 0, 952, 78, 30, 19, 0}},
    {{0, 0, 808, 98, 67, 19, 0}, {0, 0, 880, 98, 67, 19, 1}, {0, 0, 952, 98, 67, 19, 0}},
    {{0, 0, 808, 118, 72, 19, 0}, {0, 0, 880, 118, 72, 19, 1}, {0, 0, 952, 118, 72, 19, 0}},
};
constexpr SLook kBottomLooks[3] = {
    {{0, 0, 808, 140, 81, 21, 0}, {0, 0, 900, 140, 81, 21, 1}, {}},
    {{0, 0, 808, 162, 81, 21, 0}, {0, 0, 900, 162, 81, 21, 1}, {}},
    {{0, 0, 808, 184, 89, 21, 0}, {0, 0, 900, 184, 89, 21, 1}, {}},
};
constexpr SLook kSideLooks[2] = {
    {{0, 0, 808, 206, 91, 20, 0}, {0, 0, 900, 206, 91, 20, 1}, {}},
    {{0, 0, 808, 227, 91, 20, 0}, {0, 0, 900, 227, 91, 20, 1}, {}},
};

// The guide: page, decide and cancel, with labels cut from the window image.
constexpr SControlGuideEntry kGuidePage{INPUT_PREVIOUS | INPUT_NEXT, 0, -14, 77, 808, 336, 77, 16, nullptr};
constexpr SControlGuideEntry kGuideDecide{INPUT_DECIDE, 0, -14, 31, 828, 320, 31, 16, nullptr};
constexpr SControlGuideEntry kGuideCancel{INPUT_CANCEL, 0, -14, 45, 875, 320, 45, 16, nullptr};
// The null pointer ends the list, since SetEntries is given no count.
const SControlGuideEntry* const kGuide[] = {&kGuidePage, &kGuideDecide, &kGuideCancel, nullptr};

// Adds up the widths of the tabs to the left, because they differ by kind. A tab with three
// numbered tabs before it starts at 321 + 3 * 30 = 411.
INT InrTabX(DWORD tab) {
    INT x = kTabX;
    for (DWORD n = 0; n < tab; ++n)
        x += n < SAVE_PAGE_AUTO ? 30 : n == SAVE_PAGE_AUTO ? 67 : 72;
    return x;
}

// Picks the look of any control except a slot button. A slot id must not be passed: it would reach
// the last line and index outside kBottomLooks. InrDrawSlot draws the slots from their own tables
// instead.
const SLook& InrLookOf(const SSaveControl& control, WORD id) {
    // A mode button is drawn by the mode it currently offers, not by its position; the clamp keeps
    // the index inside the three looks.
    if (id < SAVE_CTRL_SLOT) return kModeLooks[std::min<DWORD>(control.offeredMode, 2)];
    if (id >= SAVE_CTRL_TAB && id < SAVE_CTRL_QUIT) {
        const DWORD tab = id - SAVE_CTRL_TAB;
        return kTabLooks[tab < SAVE_PAGE_AUTO ? 0 : tab == SAVE_PAGE_AUTO ? 1 : 2];
    }
    if (id >= SAVE_CTRL_PREVIOUS) return kSideLooks[id - SAVE_CTRL_PREVIOUS];
    return kBottomLooks[id - SAVE_CTRL_QUIT];
}

// Receives the root item's messages and passes them to the window stored with SetUserData. Without
// a window or a parameter the default procedure answers, so the casts below work on non-null
// pointers.
int InrRootProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_SaveDataWindow*>(user);
    if (!work || !parameter) return DefaultItemProc(item, message, parameter, user);
    switch (message) {
        case UIF_MSG_NOTIFY: {
            const auto* notify = static_cast<const SUIFNotify*>(parameter);
            // Only direct children of the root are controls of this screen; notifications from
            // anything deeper, or without a sender, are dropped.
            if (!notify->sender || notify->sender->GetParent() != item) return 0;
            const WORD id = notify->sender->GetDesc().id;
            // The id indexes m_Controls in OnNotify, so it is checked against the table size
            // first.
            if (id < SAVE_CONTROL_COUNT) work->OnNotify(id, notify->code, notify);
            return 0;
        }
        case UIF_MSG_FOCUS_OFFER:
            // The default focus: the first slot button.
            static_cast<SUIFFocusOffer*>(parameter)->target = work->m_Controls[SAVE_CTRL_SLOT].item;
            return 0;
        case UIF_MSG_FOCUS_ADJUST:
            work->OnFocusAdjust(static_cast<SUIFFocusAdjust*>(parameter));
            return 0;
        default:
            return DefaultItemProc(item, message, parameter, user);
    }
}

}  // namespace

// Each step runs only if the one before it succeeded, so hr keeps the first failure for the log
// line at the end. The image is decoded into m_ImageSource in system memory and then uploaded to
// m_pImage. The source is a member because InrCreateControls also gives it to the control guide.
HRESULT CTWork_SaveDataWindow::InrLoadResources() {
    HRESULT hr = m_ImageSource.CreateSystemMemory(&g_Graphics, SAVE_WINDOW_IMAGE_SIZE, 0);
    CPartialFile file;
    if (SUCCEEDED(hr)) hr = OpenDataEntry(&file, SAVE_WINDOW_ARCHIVE, SAVE_WINDOW_IMAGE);
    if (SUCCEEDED(hr)) {
        DWORD size[2] = {};
        hr = LoadVykImageToTexture(&m_ImageSource, size, file.GetHandle(), 0, false, 0, 0, 0, SAVE_WINDOW_IMAGE,
                                   nullptr, 0);
        // Closed whether or not the image could be decoded, since hr is looked at only afterwards.
        file.Close();
    }
    if (SUCCEEDED(hr)) hr = g_Graphics.CreateTexture(&m_pImage, SAVE_WINDOW_IMAGE_SIZE, 1, 0, false, nullptr);
    if (SUCCEEDED(hr)) hr = m_pImage->SetSource(&m_ImageSource);
    if (SUCCEEDED(hr)) hr = m_pImage->Upload(true);
    if (SUCCEEDED(hr)) hr = m_HelpGlyphs.Create(&g_Graphics, 1, &kHelpGlyphSide);
    if (SUCCEEDED(hr)) hr = m_Help.Init(&g_Graphics, nullptr, nullptr, 0);
    if (SUCCEEDED(hr)) hr = m_HelpGlyphs.Register(&m_Help);
    // The line runs between the previous and next page buttons, which stand on its row.
    if (SUCCEEDED(hr)) hr = m_Help.SetSize(kHelpWidth, 72);
    if (SUCCEEDED(hr)) hr = m_Help.SetPosition(kHelpX, 530);
    if (SUCCEEDED(hr)) hr = m_Help.SetLayoutFlags(0x200);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : \"%s\" in \"%s\" not loaded : hr=0x%08x", SAVE_WINDOW_IMAGE,
                     SAVE_WINDOW_ARCHIVE, hr);
    return S_OK;
}

// Makes a disabled 800 by 600 root and, below it, one button per id. InrLoadResources has to come
// first, because the guide cuts its labels from m_ImageSource. The links stay neutral here;
// BuildLinks sets the real ones.
HRESULT CTWork_SaveDataWindow::InrCreateControls() {
    SUIFItemDesc root{};
    root.id = SAVE_ROOT_ID;
    root.flags = UIF_ITEM_DISABLED;
    root.width = 800;
    root.height = 600;
    root.linkUp = root.linkDown = root.linkLeft = root.linkRight = UIF_LINK_STAY;
    HRESULT hr = g_UIControl.CreateItem(&m_pRoot, nullptr, u"Item", &root, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : root item not made : hr=0x%08x", hr);
    // The procedure and its user data belong together: InrRootProc falls back to default handling
    // as long as the window pointer is null.
    m_pRoot->SetProcedure(InrRootProc);
    m_pRoot->SetUserData(this);
    m_pRoot->SetInputLevel(-1);
    for (WORD id = 0; id < SAVE_CONTROL_COUNT; ++id) {
        RECT box{};  // left, top, width, height
        if (id < SAVE_CTRL_SLOT) {
            // The mode buttons stand side by side, 66 apart: id 0 at 146 and id 1 at 212.
            box = {146 + 66 * id, kBarY, 66, 18};
        } else if (id < SAVE_CTRL_TAB) {
            const DWORD i = id - SAVE_CTRL_SLOT;
            box = {SaveSlotX(i), SaveSlotY(i), 355, 96};
        } else if (id < SAVE_CTRL_QUIT) {
            const DWORD tab = id - SAVE_CTRL_TAB;
            box = {InrTabX(tab), kBarY, tab < SAVE_PAGE_AUTO ? 30 : tab == SAVE_PAGE_AUTO ? 67 : 72, 19};
        } else if (id == SAVE_CTRL_QUIT) {
            box = {517, 576, 81, 21};
        } else if (id == SAVE_CTRL_TITLE) {
            box = {612, 576, 81, 21};
        } else if (id == SAVE_CTRL_CLOSE) {
            box = {704, 576, 89, 21};
        } else {
            // 709 + 91 = 800, so the next page button ends exactly at the right edge, as the
            // previous one begins at the left edge.
            box = {id == SAVE_CTRL_PREVIOUS ? 0 : 709, 532, 91, 20};
        }
        SUIFItemDesc desc{};
        desc.id = id;
        desc.flags = kButtonFlags;
        desc.x = box.left;
        desc.y = box.top;
        desc.width = box.right;
        desc.height = box.bottom;
        desc.linkUp = desc.linkDown = desc.linkLeft = desc.linkRight = UIF_LINK_STAY;
        SSaveControl& control = m_Controls[id];
        hr = g_UIControl.CreateItem(&control.item, m_pRoot, u"Button", &desc, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : control %u not made : hr=0x%08x", id, hr);
        control.owner = this;
        control.item->SetInputLevel(-1);
    }
    // InrDrawControl draws a control with this mark at about half opacity.
    m_Controls[SAVE_CTRL_QUIT].disabled = (m_pParam->flags & SAVE_WINDOW_NO_QUIT) ? 1 : 0;
    m_Controls[SAVE_CTRL_TITLE].disabled = (m_pParam->flags & SAVE_WINDOW_NO_TITLE) ? 1 : 0;
    InrBuildOtherModes();
    g_UserControlGuide.SetAlignment(CONTROL_GUIDE_ALIGN_LEFT);
    g_UserControlGuide.SetPosition(8, 594);
    hr = g_UserControlGuide.SetEntries(kGuide, &m_ImageSource);
    // A missing guide is only a warning: the screen can be used without it, so creation still
    // succeeds.
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"save screen : no control guide : hr=0x%08x", hr);
    return S_OK;
}

// Sets the neighbour that each direction key leads to. The targets depend on m_Page and
// m_OtherModeCount, so the links must be built again when either changes. Slot ids run down the
// columns: 0 to 4 on the left, 5 to 9 on the right.
void CTWork_SaveDataWindow::BuildLinks() {
    auto link = [this](WORD id, DWORD up, DWORD down, DWORD left, DWORD right) {
        CItem* item = m_Controls[id].item;
        if (!item) return;
        item->SetLinkUp(up);
        item->SetLinkDown(down);
        item->SetLinkLeft(left);
        item->SetLinkRight(right);
    };
    const DWORD tab = SAVE_CTRL_TAB + m_Page;
    // The rightmost mode button in use, where the row of modes meets the row of tabs.
    const WORD lastMode = m_OtherModeCount > 1 ? 1 : 0;
    // Modes and tabs form one ring. With two modes, button 0 leads left to the quick tab and right
    // to button 1, which leads right to the first tab. With one mode, button 0 leads straight to
    // the first tab and the unused button 1 points to itself.
    for (WORD n = 0; n < 2; ++n) {
        const DWORD other = m_OtherModeCount > 1 ? 1 - n : n;
        const DWORD left = n == 0 ? SAVE_CTRL_TAB + SAVE_PAGE_QUICK : other;
        const DWORD right = n == lastMode ? SAVE_CTRL_TAB : other;
        link(n, SAVE_CTRL_SLOT + 4, SAVE_CTRL_TITLE, left, right);
    }
    for (WORD i = 0; i < SAVE_PAGE_SLOTS; ++i) {
        const WORD column = i / 5, row = i % 5;
        const WORD id = SAVE_CTRL_SLOT + i;
        const DWORD up = row == 0 ? SAVE_CTRL_TITLE : id - 1;
        DWORD down = row == 4 ? SAVE_CTRL_SLOT + column * 5 : id + 1;
        // The bottom slots leave the grid: the left one goes down to the first mode button, the
        // right one to the tab of the current page.
        if (i == 4) down = SAVE_CTRL_MODE;
        if (i == 9) down = tab;
        // Left and right both lead to the same row of the other column, for example between slots
        // 2 and 7. Going outward this acts as a wrap, and OnFocusAdjust turns the page in that
        // case, so the focus enters the new page from the facing side.
        const DWORD side = SAVE_CTRL_SLOT + (1 - column) * 5 + row;
        link(id, up, down, side, side);
    }
    // The tabs close the ring: the first leads left to the last mode button, the quick tab leads
    // right to the first mode button. Up goes to the bottom slot of the right column.
    for (WORD t = 0; t < SAVE_LOAD_PAGE_COUNT; ++t) {
        const WORD id = SAVE_CTRL_TAB + t;
        const DWORD left = t == 0 ? lastMode : id - 1;
        const DWORD right = t == SAVE_PAGE_QUICK ? SAVE_CTRL_MODE : id + 1;
        link(id, SAVE_CTRL_SLOT + 9, SAVE_CTRL_TITLE, left, right);
    }
    // The three bottom buttons form a ring of their own. Up returns to the current page's tab,
    // down wraps to the top slot of the right column.
    link(SAVE_CTRL_QUIT, tab, SAVE_CTRL_SLOT + 5, SAVE_CTRL_CLOSE, SAVE_CTRL_TITLE);
    link(SAVE_CTRL_TITLE, tab, SAVE_CTRL_SLOT + 5, SAVE_CTRL_QUIT, SAVE_CTRL_CLOSE);
    link(SAVE_CTRL_CLOSE, tab, SAVE_CTRL_SLOT + 5, SAVE_CTRL_TITLE, SAVE_CTRL_QUIT);
    // The page buttons lead back to the middle slot of the column beside them in every direction.
    // No link set here leads to them.
    link(SAVE_CTRL_PREVIOUS, SAVE_CTRL_SLOT + 2, SAVE_CTRL_SLOT + 2, SAVE_CTRL_SLOT + 2, SAVE_CTRL_SLOT + 2);
    link(SAVE_CTRL_NEXT, SAVE_CTRL_SLOT + 7, SAVE_CTRL_SLOT + 7, SAVE_CTRL_SLOT + 7, SAVE_CTRL_SLOT + 7);
}

std::u16string CTWork_SaveDataWindow::HelpText(WORD id) const {
    if (id < SAVE_CTRL_SLOT) {
        // A mode button that is not in use has no text; ShowHelp takes the empty string as no help
        // line.
        if (id >= m_OtherModeCount) return u"";
        static const WCHAR* const kModes[3] = {u"セーブモードに切り替えます。", u"ロードモードに切り替えます。",
                                               u"削除モードに切り替えます。"};
        return kModes[m_OtherModes[id]];
    }
    if (id < SAVE_CTRL_TAB) {
        const DWORD k = id - SAVE_CTRL_SLOT;
        // The cast is needed because this method is const and RecordOnPage is called on a
        // non-const list.
        const CSaveDataInfo2& record = const_cast<CSaveSlotList&>(m_List).RecordOnPage(k);
        const std::u16string label = SaveSlotLabel(record, m_Page, k);
        if (m_Mode == SAVE_WINDOW_SAVE) {
            // The word for overwriting appears only once the slot's read is no longer pending and
            // the record exists; until then m_Exists is not relied on.
            return Platform::Format(u"データ %s に今迄のプレイ内容を%s保存します。", label.c_str(),
                                    !record.m_ReadPosted && record.m_Exists ? u"上書き" : u"");
        }
        if (m_Mode == SAVE_WINDOW_LOAD) return Platform::Format(u"データ %s からプレイを再開します。", label.c_str());
        return Platform::Format(u"データ %s を削除します。", label.c_str());
    }
    if (id < SAVE_CTRL_QUIT) {
        const DWORD page = id - SAVE_CTRL_TAB;
        return Platform::Format(u"データ %s ～ %s のあるページを表示します。", SaveSlotLabelOnPage(page, 0).c_str(),
                                SaveSlotLabelOnPage(page, SAVE_PAGE_SLOTS - 1).c_str());
    }
    switch (id) {
        case SAVE_CTRL_QUIT:
            return u"ゲームを終了します。";
        case SAVE_CTRL_TITLE:
            return u"タイトルへ戻ります。";
        case SAVE_CTRL_CLOSE:
            return u"セーブデータ画面を閉じます。";
        // Reached by the previous and next page buttons, which name the first and last slot of the
        // page they would open.
        default: {
            const DWORD page = PageBeside(id == SAVE_CTRL_PREVIOUS);
            return Platform::Format(id == SAVE_CTRL_PREVIOUS ? u"前のページ（ %s ～ %s ）に切り替えます。"
                                                             : u"次のページ（ %s ～ %s ）に切り替えます。",
                                    SaveSlotLabelOnPage(page, 0).c_str(),
                                    SaveSlotLabelOnPage(page, SAVE_PAGE_SLOTS - 1).c_str());
        }
    }
}

// An id of SAVE_CONTROL_COUNT or above just clears the line. The text is kept in m_HelpText
// because the style points into its buffer, and Draw checks the same string to decide whether
// there is a line to draw.
void CTWork_SaveDataWindow::ShowHelp(WORD id) {
    m_HelpText = id < SAVE_CONTROL_COUNT ? HelpText(id) : u"";
    m_Help.Clear();
    if (m_HelpText.empty()) return;
    STextFieldStyle style{};
    InitDefaultTextStyle(&style, 0);
    style.text = m_HelpText.c_str();
    style.size = 16;
    style.charStyle.colour = 0xFFFFFF;
    style.charStyle.flags = 0x20000;
    style.charStyle.quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    HRESULT hr = m_Help.SetText(&style);
    if (SUCCEEDED(hr)) hr = RefreshCharTextureBuffer(&m_HelpGlyphs);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"save screen : help line of control %u : hr=0x%08x", id, hr);
}

// Keeps each control's state for drawing: 0 is idle, 1 focused, 2 pressed. InrRootProc has already
// checked that the id lies inside m_Controls.
void CTWork_SaveDataWindow::OnNotify(WORD id, DWORD code, const SUIFNotify* notify) {
    (void)notify;
    SSaveControl& control = m_Controls[id];
    switch (code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            control.state = 1;
            ShowHelp(id);
            m_LastFocused = id;
            // The last slot and last tab are remembered separately, so moving the focus to another
            // kind of control does not lose them.
            if (id >= SAVE_CTRL_SLOT && id < SAVE_CTRL_TAB) m_LastSlot = id;
            if (id >= SAVE_CTRL_TAB && id < SAVE_CTRL_QUIT) m_LastTab = id;
            // Focus moves made by the screen itself are silent; only those of the user are heard.
            if (!m_MoveByScreen) PlaySystemSe(SYSTEM_SE_FOCUS);
            m_Blink.SetPhase(0.5f);
            break;
        case UIF_NOTIFY_PRESSED:
            control.state = 2;
            m_Blink.SetPhase(0.5f);
            break;
        // Leaving the button while it is held returns it to focused, without acting.
        case UIF_NOTIFY_LEFT_PRESSED:
            control.state = 1;
            break;
        case UIF_NOTIFY_FOCUS_LOST:
            control.state = 0;
            m_Help.Clear();
            m_HelpText.clear();
            break;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            // The state and the input kind are set before Act runs, so whatever Act changes is not
            // overwritten on return.
            control.state = 1;
            m_MouseMode = code == UIF_NOTIFY_CLICKED ? 1 : 0;
            m_Blink.SetPhase(0.5f);
            Act(id);
            break;
        default:
            break;
    }
}

// Turns the page when a direction key leaves the slot grid sideways: left from the left column or
// right from the right one. Other directions and controls that are not slots change nothing here.
void CTWork_SaveDataWindow::OnFocusAdjust(SUIFFocusAdjust* adjust) {
    if (!adjust || !adjust->sender || !IsTakingInput()) return;
    const WORD id = adjust->sender->GetDesc().id;
    if (id < SAVE_CTRL_SLOT || id >= SAVE_CTRL_TAB) return;
    // Only the bits under 0xF00 are compared, so other bits in the value do not disturb the test.
    const DWORD direction = adjust->direction & 0xF00;
    const bool leftColumn = id < SAVE_CTRL_SLOT + 5;
    if (!(direction == UIF_FIND_LEFT && leftColumn) && !(direction == UIF_FIND_RIGHT && !leftColumn)) return;
    const DWORD count = PageCount();
    // The count is added before 1 is taken away because the page is unsigned. With 12 pages, page
    // 0 gives (0 + 12 - 1) % 12 = 11, and page 11 going right gives 0.
    const DWORD page = direction == UIF_FIND_LEFT ? (m_Page + count - 1) % count : (m_Page + 1) % count;
    const HRESULT hr = ChangePage(page);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"save screen : page %u not shown : hr=0x%08x", page, hr);
}

// Applies one moment of the opening or closing slide to all controls. Only offsets and opacity
// change, not the items' own positions. With a slide offset of 20 the modes and tabs sit 20
// higher, the slots and previous button 20 further left, the next button 20 further right and the
// bottom row 20 lower.
void CTWork_SaveDataWindow::SetSlide(DWORD t, bool opening) {
    const SSaveSlide slide = SaveSlideAt(t, opening);
    m_Opacity = slide.opacity;
    // Opening: every group comes from its side; closing: it goes back there.
    const INT toward = -slide.offset;
    for (WORD id = 0; id < SAVE_CONTROL_COUNT; ++id) {
        SSaveControl& control = m_Controls[id];
        control.opacity = static_cast<WORD>(slide.opacity);
        // Both axes are cleared first, since each group below sets just one of them.
        control.offsetX = control.offsetY = 0;
        if (id < SAVE_CTRL_SLOT || (id >= SAVE_CTRL_TAB && id < SAVE_CTRL_QUIT))
            control.offsetY = toward;  // from above
        else if ((id >= SAVE_CTRL_SLOT && id < SAVE_CTRL_TAB) || id == SAVE_CTRL_PREVIOUS)
            control.offsetX = toward;  // from the left
        else if (id == SAVE_CTRL_NEXT)
            control.offsetX = -toward;  // from the right
        else
            control.offsetY = -toward;  // from below
    }
    // The guide is not one of the controls, so it has to be faded separately.
    g_UserControlGuide.SetOpacity(slide.opacity);
}

// Adds a part of the window image to the current batch. A batch has one blend mode and a limited
// capacity, so a change of blend or a full batch is drawn first; this keeps the parts in the order
// they were queued.
void CTWork_SaveDataWindow::InrQueue(const SSaveSpritePart& part, INT x, INT y, WORD alpha) {
    if (part.width <= 0 || alpha == 0) return;
    if (m_Sprite.GetCount() > 0 && m_Sprite.GetBlendMode() != part.blend) InrFlush();
    if (m_Sprite.GetCount() >= m_Sprite.GetCapacity()) InrFlush();
    m_Sprite.SetTexture(m_pImage);
    m_Sprite.SetBlendMode(part.blend);
    const RECT source{part.srcX, part.srcY, part.srcX + part.width, part.srcY + part.height};
    m_Sprite.AddRect(x + part.x, y + part.y, part.width, part.height, &source, 0xFFFFFF, alpha);
}

HRESULT CTWork_SaveDataWindow::InrFlush() {
    if (m_Sprite.GetCount() == 0) return S_OK;
    const HRESULT hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // The window image is set again after the draw, so the next batch starts from the same
    // texture.
    m_Sprite.SetTexture(m_pImage);
    return hr;
}

// Draws one slot from back to front: frame and highlight, texts, picture, then the mark and icons.
// k is the place on the page, 0 to 9, and not the slot number.
HRESULT CTWork_SaveDataWindow::InrDrawSlot(DWORD k) {
    const SSaveControl& control = m_Controls[SAVE_CTRL_SLOT + k];
    const INT x = SaveSlotX(k) + control.offsetX, y = SaveSlotY(k) + control.offsetY;
    const WORD a = control.opacity;
    // The highlight never fades out fully. At full opacity a blink value of 0 gives 127 and one of
    // 255 gives 254.
    const WORD pulse = static_cast<WORD>(a * (m_Blink.GetValue() / 2 + 127) / 255);
    const DWORD kind = m_Page < SAVE_PAGE_AUTO ? 0 : m_Page - SAVE_PAGE_AUTO + 1;
    InrQueue(kSlotBase[kind], x, y, a);
    if (control.state != 0) InrQueue(kSlotHighlight, x, y, pulse);
    // Texts and picture are drawn directly, not through the batch, so the frame has to be flushed
    // now or it would cover them.
    HRESULT hr = InrFlush();
    CSaveDataInfo2& record = m_List.RecordOnPage(k);
    CSaveDataContent& content = m_List.m_Contents[k];
    // While the read is pending or the content is not ready, the slot stays an empty frame.
    if (FAILED(hr) || record.m_ReadPosted || !content.m_Shown) return hr;
    // In load mode a record that cannot be chosen is drawn at a third of the opacity, 85 instead
    // of 255.
    const WORD alpha = m_Mode == SAVE_WINDOW_LOAD && !record.m_Selectable ? a / 3 : a;
    // The positions are set on every draw because x and y include the slide offset. The first two
    // fields share one place.
    content.m_Fields[0].SetPosition(x + 126, y + 8);
    content.m_Fields[1].SetPosition(x + 126, y + 8);
    content.m_Fields[2].SetPosition(x + 126, y + 72);
    for (CTextField& field : content.m_Fields)
        if (SUCCEEDED(hr)) hr = DrawTextField(&field, alpha);
    if (FAILED(hr) || !record.m_Exists || !record.m_Loaded) return hr;
    const RECT picture{0, 0, static_cast<LONG>(SAVE_THUMBNAIL_WIDTH), static_cast<LONG>(SAVE_THUMBNAIL_HEIGHT)};
    hr = DrawTexture(&g_Graphics, nullptr, x + 3, y + 3, content.m_pVideo, &picture, 0.0f, 0.0f, 1.2f, 1.2f, 0.0f,
                     0xFFFFFF, alpha, 0);
    if (FAILED(hr)) return hr;
    // The mark pulses on the slot saved last, and only on the numbered pages.
    if (static_cast<LONG>(record.m_Slot) == g_SystemInf.GetLastSavedSlot() && m_Page < SAVE_PAGE_AUTO) {
        const SSaveSpritePart mark{0, 0, kLastSavedMark.left, kLastSavedMark.top, 48, 17, 0};
        InrQueue(mark, x, y, static_cast<WORD>(alpha * m_Pulse.GetValue() / 255));
    }
    const DWORD flags = record.m_Header.flagWord;
    // With no flag set no icons appear; with at least one, all six places are filled with set or
    // clear icons. For a flag word of 9, bits 0 and 3 show set icons, at x + 6 and x + 66, and the
    // other four show clear ones.
    for (DWORD bit = 0; flags != 0 && bit < 6; ++bit) {
        const POINT from = (flags >> bit & 1) ? kFlagSet[bit / 3] : kFlagClear[bit / 3];
        const SSaveSpritePart icon{0, 0, from.x, from.y, 18, 16, 0};
        InrQueue(icon, x + 6 + 20 * static_cast<INT>(bit), y + 76, alpha);
    }
    // Flushed here so that the mark and icons lie above this slot's picture.
    return InrFlush();
}

// Queues a control other than a slot; the caller flushes. The highlight pulses while the control
// is focused and is steady at full strength while it is pressed.
HRESULT CTWork_SaveDataWindow::InrDrawControl(WORD id, WORD alpha, WORD pulse) {
    const SSaveControl& control = m_Controls[id];
    if (id < SAVE_CTRL_SLOT && id >= m_OtherModeCount) return S_OK;
    const SLook& look = InrLookOf(control, id);
    const SUIFItemDesc& desc = control.item->GetDesc();
    const INT x = desc.x + control.offsetX, y = desc.y + control.offsetY;
    // A disabled control is dimmed to 128 of 255. The highlight is not dimmed with it.
    const WORD a = control.disabled ? static_cast<WORD>(alpha * 128 / 255) : alpha;
    InrQueue(look.base, x, y, a);
    if (control.state == 1) InrQueue(look.highlight, x, y, pulse);
    if (control.state == 2) InrQueue(look.highlight, x, y, alpha);
    return S_OK;
}

// Paints from back to front: window, slots, controls, help line, guide. While the image is missing
// or temporarily released nothing is drawn, and that counts as success.
HRESULT CTWork_SaveDataWindow::Draw() {
    if (!m_pImage || m_pImage->IsTempReleased()) return S_OK;
    const WORD a = static_cast<WORD>(std::min<DWORD>(m_Opacity, 255));
    const WORD pulse = static_cast<WORD>(a * (m_Blink.GetValue() / 2 + 127) / 255);
    const RECT& strip = kTitleStrips[std::min<DWORD>(m_Mode, 2)];
    InrQueue({0, 0, strip.left, strip.top, 800, 70, 0}, 0, 0, a);
    InrQueue({0, 0, kBody.left, kBody.top, 800, 530, 0}, 0, 70, a);
    // The slots draw their texts and pictures directly, so the window background must be out of
    // the batch before them.
    HRESULT hr = InrFlush();
    for (DWORD k = 0; k < SAVE_PAGE_SLOTS && SUCCEEDED(hr); ++k)
        hr = InrDrawSlot(k);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : slots not drawn : hr=0x%08x", hr);
    const SSaveControl& tab = m_Controls[SAVE_CTRL_TAB + m_Page];
    const SUIFItemDesc& tabDesc = tab.item->GetDesc();
    InrQueue(InrLookOf(tab, static_cast<WORD>(SAVE_CTRL_TAB + m_Page)).mark, tabDesc.x + tab.offsetX,
             tabDesc.y + tab.offsetY, a);
    // The focused or pressed control goes last, above the others.
    INT top = -1;
    m_DrawOrder.clear();
    for (WORD id = 0; id < SAVE_CONTROL_COUNT; ++id) {
        // InrDrawSlot has already drawn the slots.
        if (id >= SAVE_CTRL_SLOT && id < SAVE_CTRL_TAB) continue;
        if (m_Controls[id].state != 0) {
            top = id;
            continue;
        }
        InrDrawControl(id, m_Controls[id].opacity, pulse);
        // Records the ids in the order they are drawn, with the focused or pressed one last.
        m_DrawOrder.push_back(id);
    }
    if (top >= 0) {
        InrDrawControl(static_cast<WORD>(top), m_Controls[top].opacity, pulse);
        m_DrawOrder.push_back(static_cast<WORD>(top));
    }
    // The help line and the guide do not go through the batch, so the controls are drawn out
    // before them.
    hr = InrFlush();
    if (SUCCEEDED(hr) && !m_HelpText.empty()) hr = DrawTextField(&m_Help, a);
    if (SUCCEEDED(hr)) g_UserControlGuide.Draw(nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"save screen : not drawn : hr=0x%08x", hr);
    return S_OK;
}
