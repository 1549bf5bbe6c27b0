/*
 * Builds, runs and draws the viewer task of the back log. Setup creates the picture, the text
 * rows, the interface items and the frames; after that RunPhase steps through opening, fading,
 * interaction and closing, while Draw paints the current state. What the list shows hangs on
 * m_Top, the history line in the first row: wheel, page keys, focus moves and the scroll bar
 * change it and then call RefreshRows for the texts and LayoutItems for the clickable areas. The
 * item procedures turn interface messages into focus, highlight and replay requests, and a later
 * interactive move carries out the replay.
 */
#include "Common/BackLogControl/BackLogWork.h"

#include <algorithm>

#include "Common/BackLogControl/BackLog.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

namespace {

constexpr UINT kGlyphTexture = 128;
constexpr DWORD kButtonFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr INT kScrollX = 763;
constexpr INT kScrollY = 42;
constexpr INT kScrollWidth = 32;
constexpr INT kScrollHeight = 520;
constexpr INT kMinThumb = 24;
constexpr COLORREF kHighlight = 0x501E1E;
constexpr RECT kRule{1, 603, 728, 606};
constexpr INT kIconX = 802;
// Frame counts of the three icon animations. Only the third one moves: four pictures of 100 ms
// each, so it repeats every 400 ms.
constexpr DWORD kIconFrames[3] = {1, 1, 4};
constexpr DWORD kIconStep = 100;
constexpr WORD kRowSize = 20;
constexpr WORD kRubySize = 8;
constexpr WORD kWeight = 400;
constexpr POINT kNoOffsets[4] = {};

// The guide's hints: replay, page and back, with labels from the back-log image.
constexpr SControlGuideEntry kReplay{INPUT_DECIDE, 0, -14, 31, 828, 348, 31, 16, nullptr};
constexpr SControlGuideEntry kPage{INPUT_PREVIOUS | INPUT_NEXT, 0, -14, 77, 875, 364, 77, 16, nullptr};
constexpr SControlGuideEntry kBack{INPUT_CANCEL, 0, -14, 45, 875, 348, 45, 16, nullptr};
// SetEntries gets no count, so the null entry ends each list. SetHighlight swaps the two lists as
// messages with and without voices gain the focus.
const SControlGuideEntry* const kGuide[] = {&kPage, &kBack, nullptr};
const SControlGuideEntry* const kGuideReplay[] = {&kReplay, &kPage, &kBack, nullptr};

STextCharStyle RowCharStyle(BYTE quality) {
    return {0xFFFFFF, 0x10000, quality, 0, 2, 2, 0, 256, 0, 0, 0, 0, 0};
}

// A frame of one stretched picture part of the back-log image; the thumb adds a top and bottom cap.
SPolyWindowDesc FrameDesc(CVTexture* texture, LONG width, LONG height, POINT centre,
                          const POINT* top = nullptr, const POINT* bottom = nullptr) {
    // Every part starts as skipped, and only the ones filled in below are drawn. The cap height of
    // 7 depends on top alone, so a bottom part needs a top as well. For the thumb the picture
    // parts begin at y 5, 12 and 20, which leaves 7 rows for the top cap and 8 for the stretched
    // middle.
    SPolyWindowDesc desc{};
    for (SPolyWindowPart& part : desc.parts)
        part = {0, 0, POLY_SIZE_SKIP};
    const LONG cap = top ? 7 : 0;
    const LONG margins[POLY_MARGIN_COUNT] = {0, 0, cap, cap, width, height};
    std::copy(std::begin(margins), std::end(margins), desc.margins);
    desc.parts[POLY_PART_CENTER] = {centre.x, centre.y, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    if (top) desc.parts[POLY_PART_TOP] = {top->x, top->y, POLY_SIZE_H_STRETCH};
    if (bottom) desc.parts[POLY_PART_BOTTOM] = {bottom->x, bottom->y, POLY_SIZE_H_STRETCH};
    // Four states with zero offsets: each state of a frame shows the same picture. The thumb's
    // hover and press are shown by a second drawing pass in Draw instead.
    desc.statusOffsets = kNoOffsets;
    desc.statusCount = 4;
    desc.minWidth = desc.minHeight = 0;
    desc.maxWidth = 800;
    desc.maxHeight = 600;
    desc.texture = texture;
    return desc;
}

// A null line plays nothing. The answers are ignored, so a voice that is skipped or switched off
// does not keep the following ones from being asked for.
void InrReplay(const CTextLine* line) {
    for (DWORD v = 0; line && v < line->GetVoiceCount(); ++v)
        PlayCharacterVoice(line->GetVoices()[v]);
}

int InrMessageItemProc(CItem* item, DWORD message, void* parameter, void* user);
int InrRootProc(CItem* item, DWORD message, void* parameter, void* user);

}  // namespace

// Also runs at the start of Setup, so it must cope with members that were never filled. Only the
// root item is deleted; the pointers to the items below it are merely cleared. Each row's field is
// unregistered from its glyph buffer before the field and the textures are released.
void CTWork_Record::Release() {
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    for (SMessageItem& record : m_Items)
        record = {};
    m_Scroll.item = nullptr;
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    for (DWORD s = 0; s < BACK_LOG_ROWS; ++s) {
        m_Glyphs[s].Unregister(&m_Fields[s]);
        m_Fields[s].Release();
        m_Glyphs[s].ReleaseTextures();
    }
}

// The scroll bar's form object is the item's user data. That is why Setup leaves the bar's user
// data alone, while it replaces that of the message items.
CScrollBarForm* CTWork_Record::ScrollForm() const {
    return m_Scroll.item ? static_cast<CScrollBarForm*>(m_Scroll.item->GetUserData()) : nullptr;
}

// LayoutItems fills the records from the front in screen order, so the first enabled one is the
// topmost message and the last enabled one the lowest. Null when no message is visible, as with an
// empty history.
CItem* CTWork_Record::EdgeItem(bool last) const {
    for (DWORD n = 0; n < BACK_LOG_ROWS; ++n) {
        const SMessageItem& record = m_Items[last ? BACK_LOG_ROWS - 1 - n : n];
        if (record.item && !record.item->IsDisabled()) return record.item;
    }
    return nullptr;
}

// The largest first line that still fills all rows: 30 lines give 16, and 14 or fewer give 0.
INT CTWork_Record::MaxTop() const {
    const INT lines = static_cast<INT>(m_pHistory->GetLineCount());
    return lines > static_cast<INT>(BACK_LOG_ROWS) ? lines - static_cast<INT>(BACK_LOG_ROWS) : 0;
}

HRESULT CTWork_Record::Setup(CTaskInfo* task, CTextRecord* history, BYTE pointerMode) {
    if (!task || !history) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Release();
    m_pTask = task;
    m_pHistory = history;
    m_PointerMode = pointerMode;
    // -1 means none in all of these, but the units differ: m_FocusedLine and m_PendingReplay are
    // line indexes into the history, m_Highlighted and m_Replayed are message numbers, and
    // m_HoveredPart is a part of the scroll bar.
    m_FocusedLine = m_Highlighted = m_Replayed = m_PendingReplay = m_HoveredPart = -1;
    m_HighlightVoiceCount = 0;
    std::fill(std::begin(m_IconFrames), std::end(m_IconFrames), 0);
    std::fill(std::begin(m_IconTimers), std::end(m_IconTimers), 0);
    m_Opacity = 0;
    m_Closing = false;
    m_Quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    // No slot holds a line yet, so the first RefreshRows builds every visible row.
    std::fill(std::begin(m_SlotLines), std::end(m_SlotLines), -1);
    m_pGuide = &g_UserControlGuide;

    CSTexture* image = GetBackLogImage();
    HRESULT hr =
        image ? g_Graphics.CreateTexture(&m_pTexture, BACK_LOG_IMAGE_SIZE, 1, 0, false, nullptr) : E_FAIL;
    if (SUCCEEDED(hr)) hr = m_pTexture->SetSource(image);
    if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : image");
    for (DWORD s = 0; s < BACK_LOG_ROWS; ++s) {
        hr = m_Glyphs[s].Create(&g_Graphics, 1, &kGlyphTexture);
        if (SUCCEEDED(hr)) hr = m_Fields[s].Init(&g_Graphics, nullptr, nullptr, 0);
        if (SUCCEEDED(hr)) hr = m_Glyphs[s].Register(&m_Fields[s]);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : row %u", s);
    }

    // The items wait, disabled, until the fade-in has ended.
    SUIFItemDesc desc{};
    desc.id = BACK_LOG_ROOT_ID;
    desc.flags = UIF_ITEM_DISABLED;
    desc.width = 800;
    desc.height = 600;
    desc.linkUp = desc.linkLeft = UIF_LINK_PREVIOUS;
    desc.linkDown = desc.linkRight = UIF_LINK_NEXT;
    hr = g_UIControl.CreateItem(&m_pRoot, nullptr, u"Item", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_pRoot->SetProcedure(InrRootProc);
    m_pRoot->SetUserData(this);
    for (DWORD s = 0; s < BACK_LOG_ROWS; ++s) {
        SUIFItemDesc button{};
        // The id is the index into m_Items; InrMessageItemProc and InrRootProc use it to find the
        // record again.
        button.id = static_cast<WORD>(s);
        button.flags = kButtonFlags;
        button.x = BACK_LOG_ROW_X;
        button.y = BACK_LOG_ROW_Y + BACK_LOG_ROW_STEP * static_cast<INT>(s);
        button.width = BACK_LOG_ROW_WIDTH;
        button.height = BACK_LOG_ROW_HEIGHT;
        // No links between the buttons: up and down go through MoveFocus, which may have to scroll
        // before there is a message to focus.
        button.linkUp = button.linkDown = button.linkLeft = button.linkRight = UIF_LINK_STAY;
        SMessageItem& record = m_Items[s];
        hr = g_UIControl.CreateItem(&record.item, m_pRoot, u"Button", &button, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        record.owner = this;
        // The button's own procedure and user data are kept before both are replaced, so that
        // InrMessageItemProc can pass on what it does not handle. The user data then points into
        // m_Items, so this object must stay where it is while the items exist.
        record.procedure = record.item->GetProcedure();
        record.user = record.item->GetUserData();
        record.item->SetProcedure(InrMessageItemProc);
        record.item->SetUserData(&record);
    }
    SUIFItemDesc bar{};
    bar.id = BACK_LOG_SCROLL_ID;
    bar.flags = UIF_ITEM_FOCUSABLE;
    bar.x = kScrollX;
    bar.y = kScrollY;
    bar.width = kScrollWidth;
    bar.height = kScrollHeight;
    bar.linkUp = bar.linkDown = bar.linkLeft = bar.linkRight = UIF_LINK_STAY;
    SUIFScrollBarCreate create{UIF_SCROLL_VERTICAL | UIF_SCROLL_PAGE_LIMITED, 0, 0};
    hr = g_UIControl.CreateItem(&m_Scroll.item, m_pRoot, u"ScrollBar", &bar, &create);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CScrollBarForm* form = ScrollForm();
    const INT lines = static_cast<INT>(history->GetLineCount());
    m_Scroll.range = {0, lines, 1, static_cast<INT>(BACK_LOG_ROWS)};
    if (!form || !ScrollBarSetRange(form, &m_Scroll.range))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    // The two arrow parts have no height, at 0 and at 520, so the track takes the full length of
    // the bar.
    const SUIFRect decrement{0, 0, kScrollWidth, 0}, track{0, 0, kScrollWidth, kScrollHeight},
        increment{0, kScrollHeight, kScrollWidth, kScrollHeight};
    form->SetPartRect(UIF_SCROLL_PART_DECREMENT, &decrement);
    form->SetPartRect(UIF_SCROLL_PART_TRACK, &track);
    form->SetPartRect(UIF_SCROLL_PART_INCREMENT, &increment);
    form->SetThumbSize(kMinThumb);
    m_Scroll.state = 0;
    // With 14 lines or fewer there is nothing to scroll, so the bar is disabled.
    if (lines <= static_cast<INT>(BACK_LOG_ROWS)) {
        m_Scroll.item->Enable(false);
        m_Scroll.state = 3;
    }

    // Starts with the newest lines at the bottom. m_OpeningTop remembers this place for the wheel,
    // which can close the back log when it is turned further down from here.
    m_Top = m_OpeningTop = MaxTop();
    hr = RefreshRows();
    if (FAILED(hr)) return hr;
    LayoutItems();
    ScrollBarSetValue(form, &m_Scroll.range, m_Top);

    const POINT background{1, 1}, trackPart{1002, 1}, thumbTop{kIconX, 5}, thumbMiddle{kIconX, 12},
        thumbBottom{kIconX, 20};
    SPolyWindowDesc frame = FrameDesc(m_pTexture, 800, 600, background);
    hr = m_Background.Setup(&frame);
    if (SUCCEEDED(hr)) {
        frame = FrameDesc(m_pTexture, 15, kScrollHeight, trackPart);
        hr = m_Track.Setup(&frame);
    }
    if (SUCCEEDED(hr)) {
        frame = FrameDesc(m_pTexture, kScrollWidth, 8, thumbMiddle, &thumbTop, &thumbBottom);
        hr = m_Thumb.Setup(&frame);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : frames");
    m_Background.SetPosition(0, 0);
    m_Background.SetSize(800, 600);
    m_Background.SetOpacity(255);
    m_Track.SetPosition(772, kScrollY);
    m_Track.SetSize(15, kScrollHeight);
    m_Track.SetOpacity(255);
    // Stays hidden until the first phase step shows the task with opacity 0, so nothing appears
    // before the fade-in.
    HideTask(task);
    m_Phase = BACK_LOG_PHASE_OPEN;
    return S_OK;
}

HRESULT CTWork_Record::RefreshRows() {
    const INT lines = static_cast<INT>(m_pHistory->GetLineCount());
    const STextCharStyle charStyle = RowCharStyle(m_Quality);
    for (INT i = m_Top; i < m_Top + static_cast<INT>(BACK_LOG_ROWS) && i < lines; ++i) {
        const DWORD s = static_cast<DWORD>(i) % BACK_LOG_ROWS;
        CTextField& field = m_Fields[s];
        if (m_SlotLines[s] != i) {
            const CTextLine* line = m_pHistory->GetLine(static_cast<size_t>(i));
            WCHAR text[CP932_TO_WIDE_CHARS];
            CpToWide1024(text, line->GetText(), static_cast<DWORD>(line->GetTextLength()));
            STextFieldStyle style{text, line->GetFontId(), kRowSize, kWeight, charStyle, 0};
            field.Clear();
            // Marked empty before the rebuild, so that after a failure Draw leaves this slot out
            // and the next refresh tries it again. The line number is stored only when text, ruby
            // and glyph textures are all done.
            m_SlotLines[s] = -1;
            HRESULT hr = field.SetSize(BACK_LOG_ROW_WIDTH, BACK_LOG_ROW_HEIGHT);
            if (SUCCEEDED(hr)) hr = field.SetLayoutFlags(0);
            if (SUCCEEDED(hr)) hr = field.SetText(&style);
            if (SUCCEEDED(hr))
                hr = line->GetRuby().Apply(&field, 0, 0, line->GetFontId(), kRubySize, kWeight, &charStyle);
            if (SUCCEEDED(hr)) hr = RefreshCharTextureBuffer(&m_Glyphs[s]);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : line %d", i);
            m_SlotLines[s] = i;
        }
        // Set for kept rows too, because their place on the screen changes with m_Top.
        field.SetPosition(BACK_LOG_ROW_X, BACK_LOG_ROW_Y + BACK_LOG_ROW_STEP * (i - m_Top));
    }
    return S_OK;
}

// Joins neighbouring visible lines of one message into one clickable item. With message 7 in rows
// 0 and 1, a separator in row 2 and message 8 in row 3, the groups are row 0 with one extra row
// step of height and row 3 with a single row's height. A message whose first lines have scrolled
// off begins at its first visible line.
void CTWork_Record::LayoutItems() {
    // The focus is remembered by line and not by item, since after a scroll the same item may
    // stand for another message.
    INT focusedLine = -1;
    for (const SMessageItem& record : m_Items)
        if (record.item && record.item->HasFocus()) focusedLine = record.firstLine;
    const INT lines = static_cast<INT>(m_pHistory->GetLineCount());
    struct SGroup {
        INT first, row, height;
    } groups[BACK_LOG_ROWS] = {};
    DWORD count = 0;
    INT previous = -1;  // message number of the line above; separators are 0
    for (INT i = m_Top; i < m_Top + static_cast<INT>(BACK_LOG_ROWS) && i < lines; ++i) {
        const CTextLine* line = m_pHistory->GetLine(static_cast<size_t>(i));
        const INT number = line->GetKind() == TEXT_LINE_SEPARATOR ? 0 : line->GetMessageNumber();
        if (line->GetKind() != TEXT_LINE_SEPARATOR) {
            // A separator sets previous to 0, so a numbered message that goes on behind one gets a
            // second group. MoveFocus allows for such pairs.
            if (count > 0 && number == previous)
                groups[count - 1].height += BACK_LOG_ROW_STEP;
            else if (count < BACK_LOG_ROWS)
                groups[count++] = {i, i - m_Top, BACK_LOG_ROW_HEIGHT};
        }
        previous = number;
    }
    for (DWORD k = 0; k < BACK_LOG_ROWS; ++k) {
        SMessageItem& record = m_Items[k];
        if (!record.item) continue;
        if (k < count) {
            // The item reaches 10 pixels beyond the text on each side, hence 20 more in height.
            record.item->SetPosition(BACK_LOG_ROW_X - 10,
                                     BACK_LOG_ROW_Y + BACK_LOG_ROW_STEP * groups[k].row - 10);
            record.item->SetSize(BACK_LOG_ITEM_WIDTH, groups[k].height + 20);
            record.item->Enable(true);
            record.firstLine = groups[k].first;
        } else {
            // Records without a group are disabled and get line -1, which the focus search and the
            // drawing skip.
            record.item->SetPosition(0, 0);
            record.item->SetSize(10, 10);
            record.item->Enable(false);
            record.firstLine = -1;
        }
    }
    // The focus moves to whichever item now begins with the remembered line. If no group begins
    // with it, no focus is set here.
    if (focusedLine < 0) return;
    for (DWORD k = 0; k < count; ++k)
        if (m_Items[k].firstLine == focusedLine) m_Items[k].item->SetFocus(0);
}

// Answers S_FALSE, without a sound, when the clamped top does not change, as at either end of the
// history. Items and scroll bar follow the new top even if a row could not be built, and the error
// is returned afterwards.
HRESULT CTWork_Record::ScrollBy(INT delta, bool clearFocus) {
    const INT top = std::clamp(m_Top + delta, 0, MaxTop());
    if (top == m_Top) return S_FALSE;
    m_Top = top;
    // Has to come before LayoutItems, which would otherwise find the focus and set it again on the
    // same line.
    if (clearFocus) g_UIControl.SetFocusItem(nullptr, 0);
    const HRESULT hr = RefreshRows();
    LayoutItems();
    if (CScrollBarForm* form = ScrollForm()) ScrollBarSetValue(form, &m_Scroll.range, m_Top);
    PlaySystemSe(SYSTEM_SE_FOCUS);
    return FAILED(hr) ? hr : S_OK;
}

// Takes a line index but stores the message number, so that Draw can compare it with any line of
// the message. -1 clears the highlight and its voices.
void CTWork_Record::SetHighlight(INT line) {
    const CTextLine* shown = line >= 0 ? m_pHistory->GetLine(static_cast<size_t>(line)) : nullptr;
    m_Highlighted = shown ? shown->GetMessageNumber() : -1;
    m_HighlightVoiceCount = shown ? shown->GetVoiceCount() : 0;
    if (shown) std::copy_n(shown->GetVoices(), TEXT_LINE_VOICES, m_HighlightVoices);
    const bool replay = m_HighlightVoiceCount > 0;
    // The guide is replaced only when the replay hint has to appear or vanish. The flag changes
    // before the call, so a failure is logged once and not again at each further focus change of
    // the same kind.
    if (replay == m_GuideWithReplay || !m_pGuide) return;
    m_GuideWithReplay = replay;
    const HRESULT hr = m_pGuide->SetEntries(replay ? kGuideReplay : kGuide, GetBackLogImage());
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"back log : no guide : hr=0x%08x", hr);
}

// Disabling the root keeps the items from taking further input during the fade-out. The closing
// sound and the fade begin with the next phase step.
void CTWork_Record::StartClosing() {
    m_Closing = true;
    if (m_pRoot) m_pRoot->Enable(false);
    if (IsVoicePlaying(0)) ControlVoice(SOUND_OP_STOP, 0, 0, false, BACK_LOG_VOICE_FADE_MS);
    m_Phase = BACK_LOG_PHASE_CLOSE;
}

// Looks for the next enabled item in the given direction, and scrolls by one line only if the
// visible rows hold none.
HRESULT CTWork_Record::MoveFocus(DWORD index, bool next) {
    if (index >= BACK_LOG_ROWS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const SMessageItem& from = m_Items[index];
    const CTextLine* line =
        from.firstLine >= 0 ? m_pHistory->GetLine(static_cast<size_t>(from.firstLine)) : nullptr;
    if (!line) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    const WORD number = line->GetMessageNumber();
    const INT lines = static_cast<INT>(m_pHistory->GetLineCount());
    const INT end = std::min(m_Top + static_cast<INT>(BACK_LOG_ROWS), lines);
    const INT examined = next ? end - from.firstLine - 1 : from.firstLine - m_Top;
    for (INT n = 1; n <= examined; ++n) {
        // Adding the row count keeps the sum from dropping below zero when going up: index 0 and n
        // 1 give 13.
        const DWORD k = (index + BACK_LOG_ROWS + (next ? n : -n)) % BACK_LOG_ROWS;
        const SMessageItem& other = m_Items[k];
        if (!other.item || other.item->IsDisabled() || other.firstLine < 0) continue;
        // The other half of a message split by a separator is not a new target.
        if (m_pHistory->GetLine(static_cast<size_t>(other.firstLine))->GetMessageNumber() == number) continue;
        other.item->SetFocus(0);
        return S_OK;
    }
    // At the end of the history in this direction the key does nothing, and that counts as
    // success.
    if (next ? end >= lines : m_Top <= 0) return S_OK;
    m_Top = std::clamp(m_Top + (next ? 1 : -1), 0, MaxTop());
    const HRESULT hr = RefreshRows();
    LayoutItems();
    // Read after LayoutItems, which decides what the edge item is. If the line that came in
    // belongs to the message just left, the focus lands on that message again and the next key
    // press scrolls on.
    if (CItem* edge = EdgeItem(next)) edge->SetFocus(0);
    if (CScrollBarForm* form = ScrollForm()) ScrollBarSetValue(form, &m_Scroll.range, m_Top);
    PlaySystemSe(SYSTEM_SE_FOCUS);
    return hr;
}

// The blink runs on in every phase, even when the phase step failed.
HRESULT CTWork_Record::Move(DWORD elapsed) {
    const HRESULT hr = RunPhase(elapsed);
    m_Blink.Advance(elapsed);
    return hr;
}

// Performs one phase per call, so each change of phase takes effect with the next move. Phases
// without a case, such as the one set after the end, do nothing.
HRESULT CTWork_Record::RunPhase(DWORD elapsed) {
    const bool quick = !g_SystemInf.IsInterfaceAnimation() || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
    switch (m_Phase) {
        case BACK_LOG_PHASE_OPEN:
            ShowTask(m_pTask);
            m_Opacity = 0;
            m_Timer = 0;
            if (m_pGuide) {
                m_pGuide->SetOpacity(0);
                m_pGuide->SetAlignment(CONTROL_GUIDE_ALIGN_RIGHT);
                m_pGuide->SetPosition(790, 592);
                // Matches the list set in the next step; SetHighlight compares with this flag to
                // decide whether to swap.
                m_GuideWithReplay = false;
                const HRESULT hr = m_pGuide->SetEntries(kGuide, GetBackLogImage());
                if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"back log : no guide : hr=0x%08x", hr);
            }
            m_Phase = BACK_LOG_PHASE_FADE_IN;
            return S_OK;
        case BACK_LOG_PHASE_FADE_IN:
        case BACK_LOG_PHASE_FADE_OUT: {
            m_Timer += elapsed;
            // Capping the timer ends a quick fade in one call and keeps step at 256 or less, so
            // that 256 - step cannot wrap below zero. After a quarter of the time step is 64:
            // opacity 64 when fading in, 192 when fading out.
            if (m_Timer >= BACK_LOG_FADE_MS || quick) m_Timer = BACK_LOG_FADE_MS;
            const DWORD step = m_Timer * 256 / BACK_LOG_FADE_MS;
            m_Opacity = m_Phase == BACK_LOG_PHASE_FADE_IN ? step : 256 - step;
            if (m_pGuide) m_pGuide->SetOpacity(m_Opacity);
            // Counts the phase up by one, so the enumerators must stand in running order, with
            // each faded phase directly behind its fade.
            if (m_Timer >= BACK_LOG_FADE_MS) m_Phase = static_cast<EBackLogPhase>(m_Phase + 1);
            return S_OK;
        }
        case BACK_LOG_PHASE_FADED_IN:
        case BACK_LOG_PHASE_FADED_OUT:
            m_Phase = static_cast<EBackLogPhase>(m_Phase + 1);
            return S_OK;
        case BACK_LOG_PHASE_ENABLE:
            m_pRoot->Enable(true);
            // Mode 0 focuses the lowest visible message, the newest one since the list opens at
            // its end. Otherwise a hit test lets the item under the pointer take the focus.
            if (m_PointerMode == 0) {
                if (CItem* newest = EdgeItem(true)) newest->SetFocus(0);
            } else {
                g_UIControl.RequestHitTest();
            }
            m_Phase = BACK_LOG_PHASE_INTERACTIVE;
            return S_OK;
        case BACK_LOG_PHASE_CLOSE:
            m_Opacity = 256;
            m_Timer = 0;
            PlaySystemSe(SYSTEM_SE_CLOSE);
            m_Phase = BACK_LOG_PHASE_FADE_OUT;
            return S_OK;
        case BACK_LOG_PHASE_END:
            // The entry task sees that this task is no longer alive and ends as well.
            EndTaskKeepSlot(m_pTask);
            m_Phase = BACK_LOG_PHASE_NONE;
            return S_OK;
        case BACK_LOG_PHASE_INTERACTIVE:
            break;
        default:
            return S_OK;
    }
    for (DWORD k = 0; k < 3; ++k) {
        m_IconTimers[k] += elapsed;
        // Catches up after a long frame: 250 ms move the animation on by two frames and leave 50
        // in the timer.
        while (m_IconTimers[k] >= kIconStep) {
            m_IconTimers[k] -= kIconStep;
            m_IconFrames[k] = (m_IconFrames[k] + 1) % kIconFrames[k];
        }
    }
    // A chosen message waits here until the voice that was fading out has stopped. Until then each
    // move ends at this point, so wheel, page and closing keys are not looked at either.
    if (m_PendingReplay >= 0) {
        if (IsVoicePlaying(0)) return S_OK;
        InrReplay(m_pHistory->GetLine(static_cast<size_t>(m_PendingReplay)));
        m_PendingReplay = -1;
    }
    if (IsModalTaskRunning()) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    const INT notches = input.wheel.notches;
    if (notches != 0) {
        // A turn of the wheel is not used here while the scroll bar has the focus or an item holds
        // the capture. The keys are skipped in that move too.
        if ((m_Scroll.item && m_Scroll.item->HasFocus()) || g_UIControl.IsCaptured()) return S_OK;
        // Positive notches go towards older lines: one notch at 3 lines per notch gives -3.
        const INT delta = -notches * static_cast<INT>(input.wheel.scrollLines);
        if (m_Top >= m_OpeningTop && delta > 0 && g_SystemInf.IsWheelClosesBackLog()) {
            StartClosing();
            return S_OK;
        }
        // The wheel drops the focus, while the page keys below keep it where the line is still
        // shown.
        const HRESULT hr = ScrollBy(delta, true);
        return FAILED(hr) ? hr : S_OK;
    }
    HRESULT hr = S_OK;
    if (input.IsPressedOrRepeat(INPUT_PREVIOUS))
        hr = ScrollBy(-static_cast<INT>(BACK_LOG_ROWS), false);
    else if (input.IsPressedOrRepeat(INPUT_NEXT))
        hr = ScrollBy(BACK_LOG_ROWS, false);
    else if (input.IsPressed(INPUT_RIGHT_CLICK | INPUT_CANCEL | INPUT_BACK_LOG))
        StartClosing();
    // ScrollBy's S_FALSE for an unmoved list becomes S_OK here.
    return FAILED(hr) ? hr : S_OK;
}

// Paints from back to front: background, track, thumb, highlights and voice icons, text rows and
// last the guide. While the texture is temporarily released the whole picture is left out, which
// is no error.
HRESULT CTWork_Record::Draw() {
    if (!m_pTexture || m_pTexture->IsTempReleased()) return S_OK;
    // Brings the 0 to 256 opacity to a byte: 256 gives 255 and 128 gives 127. The pulse adds half
    // the blink value to 127 and scales it by alpha, so at full alpha a blink value of 200 gives
    // 227.
    const WORD alpha = static_cast<WORD>(m_Opacity * 255 / 256);
    const WORD pulse = static_cast<WORD>((m_Blink.GetValue() / 2 + 127) * alpha / 255);
    m_Background.SetOpacity(static_cast<BYTE>(alpha));
    HRESULT hr = m_Background.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    m_Track.SetOpacity(static_cast<BYTE>(alpha));
    hr = m_Track.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (const CScrollBarForm* form = ScrollForm()) {
        const bool overTrack = m_HoveredPart >= static_cast<INT>(UIF_SCROLL_HIT_THUMB) &&
                               m_HoveredPart <= static_cast<INT>(UIF_SCROLL_HIT_BEFORE);
        // A disabled bar is always state 3. Otherwise the stored state counts only while the
        // pointer is over one of the track's parts.
        const DWORD state = m_Scroll.item->IsDisabled() ? 3 : overTrack ? m_Scroll.state : 0;
        m_Thumb.SetPosition(kScrollX, kScrollY + form->GetThumbOffset());
        m_Thumb.SetSize(kScrollWidth, form->GetThumbSize());
        m_Thumb.SetStatus(state);
        // The second pass draws the thumb again in blend mode 1: pulsing in state 1, steady in
        // state 2. In states 0 and 3 its opacity is 0 and the pass is skipped.
        const WORD passes[2] = {alpha, state == 1 ? pulse : state == 2 ? alpha : WORD(0)};
        for (DWORD pass = 0; pass < 2; ++pass) {
            if (pass == 1 && passes[1] == 0) break;
            m_Thumb.SetBlend(pass == 0 ? 0 : 1);
            m_Thumb.SetOpacity(static_cast<BYTE>(passes[pass]));
            hr = m_Thumb.Draw(&g_Graphics, nullptr);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }

    const bool voiceOn = IsSoundOn() && g_SystemInf.IsVoicePlay();
    const bool replaying = IsVoicePlaying(0);
    for (const SMessageItem& record : m_Items) {
        if (!record.item || record.item->IsDisabled() || record.firstLine < 0) continue;
        const CTextLine* line = m_pHistory->GetLine(static_cast<size_t>(record.firstLine));
        if (!line || line->GetKind() == TEXT_LINE_SEPARATOR) continue;
        const INT x = record.item->GetAbsoluteX(), y = record.item->GetAbsoluteY();
        // Both tests are needed: the state belongs to the item, and after a scroll the item may
        // stand for another message than the highlighted one.
        if (line->GetMessageNumber() == m_Highlighted && record.state != 0) {
            const RECT rect{x, y, x + record.item->GetDesc().width, y + record.item->GetDesc().height};
            hr = DrawFillRect(&g_Graphics, &rect, 0, 0, 1.0f, 1.0f, 0.0f, kHighlight,
                              record.state == 1 ? pulse : alpha, 1);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
        // The icon belongs to a message's first line, so a message whose beginning has scrolled
        // off shows none.
        if (line->GetKind() != TEXT_LINE_FIRST || line->GetVoiceCount() == 0) continue;
        LONG iconY = 61;
        // Picks the icon's row in the picture: 61 with voices off, 28 at rest, and 94, 126, 158 or
        // 190 in turn while this message is being replayed.
        if (voiceOn)
            iconY = replaying && line->GetMessageNumber() == m_Replayed
                        ? 94 + 32 * static_cast<LONG>(m_IconFrames[2])
                        : 28;
        const RECT source{kIconX, iconY, kIconX + 32, iconY + 32};
        hr = DrawTexture(&g_Graphics, nullptr, x - 40, y + 5, m_pTexture, &source, 0.0f, 0.0f, 1.0f, 1.0f,
                         0.0f, 0xFFFFFF, alpha, 0);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }

    const INT lines = static_cast<INT>(m_pHistory->GetLineCount());
    for (INT i = m_Top; i < m_Top + static_cast<INT>(BACK_LOG_ROWS) && i < lines; ++i) {
        const DWORD s = static_cast<DWORD>(i) % BACK_LOG_ROWS;
        if (m_pHistory->GetLine(static_cast<size_t>(i))->GetKind() == TEXT_LINE_SEPARATOR) {
            hr = DrawTexture(&g_Graphics, nullptr, 37, BACK_LOG_ROW_Y + BACK_LOG_ROW_STEP * (i - m_Top) + 10,
                             m_pTexture, &kRule, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, alpha, 0);
        } else if (m_SlotLines[s] == i) {
            hr = DrawTextField(&m_Fields[s], m_Opacity);
        }
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : row %d", i);
    }
    if (m_pGuide) m_pGuide->Draw(nullptr);
    return S_OK;
}

namespace {

// Keeps up and down from the button's own procedure and answers 1 for them; everything else goes
// on with the user data saved in Setup. Up wins when both are pressed. A failed move is only
// logged, since the answer carries no error.
int InrMessageItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* record = static_cast<CTWork_Record::SMessageItem*>(user);
    if (!record || !record->procedure) return DefaultItemProc(item, message, parameter, user);
    if (message == UIF_MSG_INPUT && parameter) {
        const auto* input = static_cast<const SUIFInputMsg*>(parameter);
        const bool up = (input->pressedOrRepeat & INPUT_UP) != 0;
        if (up || (input->pressedOrRepeat & INPUT_DOWN)) {
            const HRESULT hr = record->owner->MoveFocus(item->GetDesc().id, !up);
            if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
            return 1;
        }
    }
    return record->procedure(item, message, parameter, record->user);
}

// Keeps the hovered part and the thumb state that Draw reads: 0 at rest, 1 hovered or focused, 2
// pressed. The focus sound is played only when the part changes, and only for parts up to 2.
void InrScrollNotify(CTWork_Record* work, const SUIFNotify* notify) {
    const INT part = static_cast<INT>(reinterpret_cast<const SUIFPartNotify*>(notify)->index);
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_LEAVING:
            work->m_HoveredPart = -1;
            break;
        case UIF_NOTIFY_PART_OVER:
            if (part != work->m_HoveredPart && part <= 2) PlaySystemSe(SYSTEM_SE_FOCUS);
            work->m_HoveredPart = part;
            work->m_Scroll.state = 1;
            break;
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            work->m_Scroll.state = 1;
            break;
        case UIF_NOTIFY_PART_PRESSED:
            // In state 1 the hover has already had its chance to sound, so a press stays silent
            // then.
            if (part != work->m_HoveredPart && part <= 2 && work->m_Scroll.state != 1)
                PlaySystemSe(SYSTEM_SE_FOCUS);
            work->m_HoveredPart = part;
            work->m_Scroll.state = 2;
            break;
        case UIF_NOTIFY_PART_LEFT_PRESSED:
        case UIF_NOTIFY_PART_LEFT:
            work->m_HoveredPart = -1;
            work->m_Scroll.state = 0;
            break;
        case UIF_NOTIFY_LEFT_PRESSED:
        case UIF_NOTIFY_FOCUS_LOST:
            work->m_Scroll.state = 0;
            break;
        case UIF_NOTIFY_SCROLLED: {
            const INT position = reinterpret_cast<const SUIFScrollNotify*>(notify)->position;
            // A position that is already shown is ignored, so a notice about a value that ScrollBy
            // or MoveFocus has just set would cause no second refresh or sound.
            if (position == work->m_Top) break;
            work->m_Top = std::clamp(position, 0, work->MaxTop());
            const HRESULT hr = work->RefreshRows();
            work->LayoutItems();
            PlaySystemSe(SYSTEM_SE_FOCUS);
            if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
            break;
        }
        default:
            break;
    }
}

// Turns a button's notices into the record's state, 0 at rest, 1 focused and 2 pressed, and into
// the highlight. Losing the focus clears both.
void InrMessageNotify(CTWork_Record* work, CTWork_Record::SMessageItem& record, DWORD code) {
    switch (code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
        case UIF_NOTIFY_PRESSED:
            work->m_FocusedLine = record.firstLine;
            record.state = code == UIF_NOTIFY_PRESSED ? 2 : 1;
            if (code != UIF_NOTIFY_PRESSED) PlaySystemSe(SYSTEM_SE_FOCUS);
            work->SetHighlight(record.firstLine);
            break;
        case UIF_NOTIFY_LEFT_PRESSED:
        case UIF_NOTIFY_FOCUS_LOST:
            record.state = 0;
            work->m_FocusedLine = -1;
            work->SetHighlight(-1);
            break;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE: {
            record.state = 1;
            const CTextLine* line = record.firstLine >= 0
                                        ? work->m_pHistory->GetLine(static_cast<size_t>(record.firstLine))
                                        : nullptr;
            if (!line) break;
            // Only noted here; RunPhase plays it. The pending value is a line index, while
            // m_Replayed keeps the message number by which Draw finds the icon to animate.
            work->m_PendingReplay = record.firstLine;
            work->m_Replayed = line->GetMessageNumber();
            // The replay starts once what plays now has faded out.
            if (IsVoicePlaying(0)) ControlVoice(SOUND_OP_STOP, 0, 0, false, BACK_LOG_VOICE_FADE_MS);
            break;
        }
        default:
            break;
    }
}

// Receives the notices of the root's children and hands them on by sender: the scroll bar is known
// by its pointer, the message buttons by an id below the row count.
int InrRootProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_Record*>(user);
    if (!work) return DefaultItemProc(item, message, parameter, user);
    if (message == UIF_MSG_FOCUS_OFFER && parameter) {
        auto* offer = static_cast<SUIFFocusOffer*>(parameter);
        // Focus that enters backwards gets the lowest message, otherwise the topmost. With no
        // enabled message the offered target stays as it was.
        if (CItem* edge = work->EdgeItem(offer->backward != 0)) offer->target = edge;
        return 0;
    }
    if (message != UIF_MSG_NOTIFY || !parameter) return DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    // Only direct children count, since the ids are compared with row numbers below.
    if (!notify->sender || notify->sender->GetParent() != item) return 0;
    if (notify->sender == work->m_Scroll.item) {
        InrScrollNotify(work, notify);
        return 0;
    }
    const WORD id = notify->sender->GetDesc().id;
    if (id < BACK_LOG_ROWS) InrMessageNotify(work, work->m_Items[id], notify->code);
    return 0;
}

}  // namespace

// Setup runs while the task is being made and refuses a missing history. A playing voice is faded
// out only after that has worked, so a failed opening leaves it running.
HRESULT CreateBackLogViewer(CTaskInfo** slot, CTaskInfo* parent, BYTE pointerMode) {
    const SChildTaskDesc desc{.what = u"back log",
                              .parent = parent,
                              .movePriority = BACK_LOG_VIEWER_PRIORITY,
                              .drawPriority = BACK_LOG_VIEWER_PRIORITY,
                              .move = RunWindowTaskMove<CTWork_Record>,
                              .draw = DrawWindowTaskWork<CTWork_Record>};
    const HRESULT hr = CreateChildTask<CTWork_Record>(
        SRC_LOC, slot, desc, nullptr, [pointerMode](CTaskInfo* task, CTWork_Record* work) {
            return work->Setup(task, g_CurrentTextHistory, pointerMode);
        });
    if (FAILED(hr)) return hr;
    if (IsVoicePlaying(0)) ControlVoice(SOUND_OP_STOP, 0, 0, false, BACK_LOG_VOICE_FADE_MS);
    return S_OK;
}
