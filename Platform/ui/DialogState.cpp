/*
 * Holds the state of a dialog and its controls apart from any drawing, so that a host can show it
 * and feed it input. The player's actions (Click, Slide, Select and the like) go to the child
 * dialog when only it has the id, are refused on hidden or disabled controls, then change the
 * control and call the handler. The program's setters skip those checks and mostly leave the
 * handler alone. Time comes in through SetClock and Tick, which also drives pop-ups and the child.
 * Handlers and hooks run inside these methods and may change the controls, so a control pointer
 * must be looked up again after such a call.
 */
#include "Platform/ui/DialogState.h"

#include <algorithm>
#include <utility>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowPos.h"

namespace Platform::Ui {

// Horizontal units are 6/4 of a pixel, and the 2 added is half the divisor, which rounds to the
// nearest pixel: 5 units give (30 + 2) / 4 = 8 for 7.5. The division truncates towards zero, so
// this rounding holds for sizes of zero and up.
LONG DialogUnitsToPixelsX(LONG units) {
    return (units * 6 + 2) / 4;
}

// Vertical units are 13/8 of a pixel, rounded the same way: 14 units give (182 + 4) / 8 = 23 for
// 22.75.
LONG DialogUnitsToPixelsY(LONG units) {
    return (units * 13 + 4) / 8;
}

// Turns a label with access marks into plain text: "&File" becomes "File", "A && B" becomes "A &
// B", and a lone mark at the end is dropped.
std::u16string StripAccessMarks(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
            ++i;
            // The second mark of a pair was written above already, so it is skipped here; another
            // character after a mark is copied.
            if (i < text.size() && text[i] != u'&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The handler is not called yet: Init does that, once the object is complete and the caller has
// set the clock. The window starts at 0,0 with the form's size in pixels, and is centred on the
// owner if that has a rectangle: 300 pixels over an owner from 0 to 800 start at 250.
CDialogState::CDialogState(const SDialogTemplate& form, IDialogHandler* handler, HWND owner)
    : m_handler(handler), m_owner(owner), m_title(form.title) {
    for (const auto& control : form.controls) {
        SControl c;
        c.form = control;
        c.text = control.text;
        c.visible = !control.hidden;
        c.enabled = !control.disabled;
        m_controls.push_back(std::move(c));
    }
    const LONG width = DialogUnitsToPixelsX(form.size.cx);
    const LONG height = DialogUnitsToPixelsY(form.size.cy);
    m_window = RECT{0, 0, width, height};
    RECT ownerRect{};
    if (owner && ::GetWindowRect(owner, &ownerRect)) {
        MoveWindowTo(ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2,
                     ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2);
    }
}

// The silent lookup, for probing: null is an ordinary answer here, while InrFind logs it. If a
// form repeats an id, the first control wins.
const CDialogState::SControl* CDialogState::Find(WORD id) const {
    for (const auto& c : m_controls)
        if (c.form.id == id) return &c;
    return nullptr;
}

// Counts as a change even if the caller then alters nothing, so the setters that use it need no
// InrChanged of their own. The pointer leads into m_controls: adding or removing a control may
// invalidate it.
CDialogState::SControl* CDialogState::InrFind(WORD id, const char* what) {
    InrChanged();  // reached to be changed
    // as_const picks the const overload; without it this one would call itself without end.
    return const_cast<SControl*>(std::as_const(*this).InrFind(id, what));
}

const CDialogState::SControl* CDialogState::InrFind(WORD id, const char* what) const {
    const SControl* c = Find(id);
    if (!c) {
        OutputDebugStringW(Format(u"dialog : %s : no control %u\n", Utf8ToUtf16(what), id).c_str());
    }
    return c;
}

// The const overload below marks no change, so this one has to do it before going there.
CDialogState::SControl* CDialogState::InrFindList(WORD id, const char* what) {
    InrChanged();
    return const_cast<SControl*>(std::as_const(*this).InrFindList(id, what));
}

// Drop-down lists, trees and list views share the entries and selection, so the list methods
// accept these three kinds and log the others.
const CDialogState::SControl* CDialogState::InrFindList(WORD id, const char* what) const {
    const SControl* c = InrFind(id, what);
    if (c && c->form.kind != EControlKind::DropDownList && c->form.kind != EControlKind::Tree &&
        c->form.kind != EControlKind::ListView) {
        OutputDebugStringW(Format(u"dialog : %s : control %u is not a list\n", Utf8ToUtf16(what), id).c_str());
        return nullptr;
    }
    return c;
}

// Set the clock before this call: timers started in OnInitDialog count from it. OnInitDialog may
// also end the dialog, so check HasEnded afterwards.
void CDialogState::Init() {
    if (m_handler) m_handler->OnInitDialog(*this);
}

CDialogState::SControl* CDialogState::InrFindTrackbar(WORD id, const char* what) {
    SControl* c = InrFind(id, what);
    if (c && c->form.kind != EControlKind::Trackbar) {
        OutputDebugStringW(Format(u"dialog : %s : control %u is not a trackbar\n", Utf8ToUtf16(what), id).c_str());
        return nullptr;
    }
    return c;
}

// Finds the dialog below this one that has the control, however deep. Null means that this dialog
// handles the id itself, either because it has the control (its own wins over a child's) or
// because none has it, and then the caller's own lookup logs the miss.
CDialogState* CDialogState::InrRoute(WORD id) const {
    if (!m_child || Find(id)) return nullptr;
    return m_child->Find(id) ? m_child : m_child->InrRoute(id);
}

// True when the click took effect. The control's new state is set before OnCommand, so the handler
// reads the state after the click.
bool CDialogState::Click(WORD id) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->Click(id);
    SControl* c = InrFind(id, "click");
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    switch (c->form.kind) {
        case EControlKind::CheckBox:
            c->checked = !c->checked;
            break;
        case EControlKind::RadioButton:
            // All the radio buttons of a dialog form one group.
            for (auto& other : m_controls)
                if (other.form.kind == EControlKind::RadioButton) other.checked = false;
            c->checked = true;
            break;
        case EControlKind::Button:
        case EControlKind::DefaultButton:
            break;
        default:
            return false;
    }
    if (m_handler) m_handler->OnCommand(*this, id);
    return true;
}

// OnScroll is sent even if the clamped position equals the old one.
bool CDialogState::Slide(WORD id, int position) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->Slide(id, position);
    SControl* c = InrFindTrackbar(id, "slide");
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    c->position = std::clamp(position, c->rangeMin, c->rangeMax);
    if (m_handler) m_handler->OnScroll(*this, id);
    return true;
}

bool CDialogState::SetTrackbarRange(WORD id, int min, int max) {
    SControl* c = InrFindTrackbar(id, "set range");
    // A range of one value is allowed, a reversed one is not: std::clamp needs its lower bound not
    // above its upper one, here and wherever a position is set later.
    if (!c || max < min) return false;
    c->rangeMin = min;
    c->rangeMax = max;
    c->position = std::clamp(c->position, min, max);
    return true;
}

// The program's counterpart of Slide: it works on hidden and disabled trackbars and sends no
// OnScroll, so a handler can call it from OnScroll without coming back into itself.
bool CDialogState::SetTrackbarPos(WORD id, int position) {
    SControl* c = InrFindTrackbar(id, "set position");
    if (!c) return false;
    c->position = std::clamp(position, c->rangeMin, c->rangeMax);
    return true;
}

bool CDialogState::SetTrackbarSelection(WORD id, int min, int max) {
    SControl* c = InrFindTrackbar(id, "selection");
    if (!c || max < min) return false;
    c->selectionMin = std::clamp(min, c->rangeMin, c->rangeMax);
    c->selectionMax = std::clamp(max, c->rangeMin, c->rangeMax);
    return true;
}

// Also 0 for a missing control or another kind, which a caller can't tell from a real position 0.
int CDialogState::GetTrackbarPos(WORD id) const {
    const SControl* c = InrFind(id, "get position");
    return c && c->form.kind == EControlKind::Trackbar ? c->position : 0;
}

// Keeps ids unique, since lookups stop at the first match.
bool CDialogState::AddControl(const SControlTemplate& control) {
    if (Find(control.id)) {
        OutputDebugStringW(Format(u"dialog : add control : id %u is present\n", control.id).c_str());
        return false;
    }
    SControl c;
    c.form = control;
    c.text = control.text;
    c.visible = !control.hidden;
    c.enabled = !control.disabled;
    m_controls.push_back(std::move(c));
    InrChanged();
    return true;
}

bool CDialogState::RemoveControl(WORD id) {
    const auto before = m_controls.size();
    std::erase_if(m_controls, [id](const SControl& c) { return c.form.id == id; });
    InrChanged();
    return m_controls.size() != before;
}

// The player's selection. For a tree the handler is asked first and can refuse; OnSelectionChange
// follows once the new index is stored, also when it is the old one.
bool CDialogState::Select(WORD id, int index) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->Select(id, index);
    SControl* c = InrFindList(id, "select");
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    // -1 selects nothing, which a player can do in a list view but not in a drop-down list or a
    // tree.
    const int lowest = c->form.kind == EControlKind::ListView ? -1 : 0;
    if (index < lowest || index >= static_cast<int>(c->entries.size())) return false;
    if (c->form.kind == EControlKind::Tree && m_handler && !m_handler->OnSelectionChanging(*this, id, index))
        return false;
    // The handler may have changed the controls.
    c = InrFindList(id, "select");
    // The list may be shorter now: index 3 was valid among 5 entries, but not after
    // OnSelectionChanging refilled the list with 2.
    if (!c || index >= static_cast<int>(c->entries.size())) return false;
    c->selection = index;
    if (m_handler) m_handler->OnSelectionChange(*this, id);
    return true;
}

// Select makes the checks for ended, hidden and disabled. A double click on no row (-1) clears the
// selection and sends no OnDoubleClick.
bool CDialogState::DoubleClick(WORD id, int index) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->DoubleClick(id, index);
    const SControl* c = InrFindList(id, "double click");
    if (!c || c->form.kind != EControlKind::ListView || !Select(id, index)) return false;
    // m_ended is tested again because OnSelectionChange may have ended the dialog.
    if (index >= 0 && m_handler && !m_ended) m_handler->OnDoubleClick(*this, id);
    return true;
}

// An id of 0 stands for no control, and an unknown or hidden control is reported as 0 too. A
// disabled one keeps its id.
void CDialogState::MouseMove(WORD id) {
    if (m_ended) return;
    if (CDialogState* child = id != 0 ? InrRoute(id) : nullptr) {
        child->MouseMove(id);
        return;
    }
    if (id != 0) {
        const SControl* c = Find(id);
        if (!c || !c->visible) id = 0;
    }
    if (m_handler) m_handler->OnMouseMove(*this, id);
}

// Fires the due timers of the dialog, then those of its controls, then passes the time on to the
// pop-ups and the child.
void CDialogState::Tick(DWORD now) {
    m_now = now;
    // A handler may set or kill timers while one fires: take the due ids first.
    std::vector<UINT_PTR> due;
    for (auto& t : m_timers) {
        // The signed difference survives the wrap of the millisecond clock: due at 0xFFFFFFF0 and
        // now 0x10 give 32, so the timer fires.
        if (t.control == 0 && static_cast<LONG>(now - t.due) >= 0) {
            due.push_back(t.id);
            // Counted from now and not from the missed time, so a late tick fires once and nothing
            // is caught up: an interval of 100 due at 1000 and ticked at 1350 is next due at 1450.
            t.due = now + t.interval;
        }
    }
    std::vector<std::pair<WORD, UINT_PTR>> controlDue;
    for (auto& t : m_timers) {
        if (t.control == 0 || static_cast<LONG>(now - t.due) < 0) continue;
        controlDue.emplace_back(t.control, t.id);
        t.due = now + t.interval;
    }
    for (UINT_PTR id : due) {
        if (m_ended) return;
        // A timer that fired earlier in this loop may have killed this one, which must then stay
        // silent.
        if (IsTimerSet(id) && m_handler) m_handler->OnTimer(*this, id);
    }
    for (auto [control, id] : controlDue) {
        if (m_ended) return;
        if (IsControlTimerSet(control, id)) SendControlMessage(control, WM_TIMER, id, 0);
    }
    for (CDialogState* popup : Popups())
        if (!m_ended) popup->Tick(now);
    // Ended pop-ups are destroyed here and not when they end, because a pop-up can end inside a
    // call from its own handler. A pointer from OpenPopup must not be used after that.
    std::erase_if(m_popups, [](const SPopup& p) { return p.dialog->HasEnded(); });
    if (m_child && !m_ended) m_child->Tick(now);
}

// The pop-up gets this dialog's clock before Init, so its first timers are on the same time. One
// that ends in OnInitDialog is never stored, and null comes back. The handler stays the caller's
// and must outlive the pop-up.
CDialogState* CDialogState::OpenPopup(const SDialogTemplate& form, IDialogHandler* handler, bool modal) {
    if (m_ended) {
        OutputDebugStringW(u"dialog : a pop-up of an ended dialog is not opened\n");
        return nullptr;
    }
    auto popup = std::make_unique<CDialogState>(form, handler, nullptr);
    popup->m_modal = modal;
    popup->SetClock(m_now);
    popup->Init();
    if (popup->HasEnded()) return nullptr;
    m_popups.push_back(SPopup{nullptr, std::move(popup)});
    InrChanged();
    return m_popups.back().dialog.get();
}

CDialogState* CDialogState::OpenPopup(const SDialogTemplate& form, std::unique_ptr<IDialogHandler> handler,
                                      bool modal) {
    IDialogHandler* raw = handler.get();
    // The pop-up is stored after its OnInitDialog has run, so even if that opened others here, the
    // last element is this one. On null the handler is freed on return.
    CDialogState* popup = OpenPopup(form, raw, modal);
    // Kept with the pop-up; one that ended in its OnInitDialog is done with its handler.
    if (popup) m_popups.back().handler = std::move(handler);
    return popup;
}

// A snapshot: callers can loop over it while handlers open or end pop-ups.
std::vector<CDialogState*> CDialogState::Popups() const {
    std::vector<CDialogState*> open;
    for (const SPopup& p : m_popups)
        if (!p.dialog->HasEnded()) open.push_back(p.dialog.get());
    return open;
}

void CDialogState::Deactivate() {
    if (!m_ended && m_handler) m_handler->OnActivate(*this, false);
}

// Unlike Slide, this changes no position and does not look the id up.
void CDialogState::PassScroll(WORD id) {
    if (!m_ended && m_handler) m_handler->OnScroll(*this, id);
}

bool CDialogState::ClickList(WORD id, const SListClick& click) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->ClickList(id, click);
    const SControl* c = InrFindList(id, "click list");
    if (m_ended || !c || c->form.kind != EControlKind::ListView || !c->visible || !c->enabled) return false;
    if (click.row < -1 || click.row >= static_cast<int>(c->entries.size())) return false;
    // A new row is selected first, with its OnSelectionChange, and a refused selection stops the
    // click. A click on the row already selected goes straight to OnListClick. Row -1 is a click
    // beside the rows and clears the selection.
    if (click.row != c->selection && !Select(id, click.row)) return false;
    if (m_handler && !m_ended) m_handler->OnListClick(*this, id, click);
    return true;
}

// A size of 0 brings back the step that GetTrackbarPageStep derives from the range.
bool CDialogState::SetTrackbarPageSize(WORD id, int pageSize) {
    SControl* c = InrFindTrackbar(id, "page size");
    if (!c || pageSize < 0) return false;
    c->pageSize = pageSize;
    return true;
}

bool CDialogState::SetTrackbarTickFrequency(WORD id, int frequency) {
    SControl* c = InrFindTrackbar(id, "tick frequency");
    if (!c || frequency < 0) return false;
    c->tickFrequency = frequency;
    return true;
}

int CDialogState::GetTrackbarPageStep(WORD id) const {
    const SControl* c = InrFind(id, "page step");
    if (!c || c->form.kind != EControlKind::Trackbar) return 0;
    if (c->pageSize > 0) return c->pageSize;
    // A fifth of the range, but at least 1 so that paging still moves: 0 to 100 steps by 20, 0 to
    // 3 by 1.
    return std::max(1, (c->rangeMax - c->rangeMin) / 5);
}

bool CDialogState::PageTrackbar(WORD id, bool forward) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->PageTrackbar(id, forward);
    const SControl* c = Find(id);
    if (!c || c->form.kind != EControlKind::Trackbar) return false;
    const int step = GetTrackbarPageStep(id);
    // Widened: a page from a position near INT_MAX must not wrap.
    const long long target = static_cast<long long>(c->position) + (forward ? step : -step);
    // The clamp brings the target back into int range before the cast: from 90 in 0 to 100, a page
    // of 20 aims at 110 and lands on 100. Slide does the remaining checks and tells the handler.
    return Slide(id, static_cast<int>(std::clamp<long long>(target, c->rangeMin, c->rangeMax)));
}

bool CDialogState::SetItemColour(WORD id, COLORREF colour) {
    SControl* c = InrFind(id, "colour");
    if (!c) return false;
    c->fill = colour;
    return true;
}

// Sends no OnEditUpdate, even for an edit box; SetEditText does.
bool CDialogState::SetItemText(WORD id, std::u16string_view text) {
    SControl* c = InrFind(id, "set text");
    if (!c) return false;
    c->text = text;
    return true;
}

std::u16string CDialogState::GetItemText(WORD id) const {
    const SControl* c = InrFind(id, "get text");
    return c ? c->text : std::u16string();
}

bool CDialogState::EnableItem(WORD id, bool enabled) {
    SControl* c = InrFind(id, "enable");
    if (!c) return false;
    c->enabled = enabled;
    return true;
}

bool CDialogState::IsItemEnabled(WORD id) const {
    const SControl* c = InrFind(id, "is enabled");
    return c && c->enabled;
}

bool CDialogState::ShowItem(WORD id, bool visible) {
    SControl* c = InrFind(id, "show");
    if (!c) return false;
    c->visible = visible;
    return true;
}

bool CDialogState::IsItemVisible(WORD id) const {
    const SControl* c = InrFind(id, "is visible");
    return c && c->visible;
}

// For check boxes, without an OnCommand. Radio buttons are refused: Click sets them, as it must
// clear the rest of the group.
bool CDialogState::CheckItem(WORD id, bool checked) {
    SControl* c = InrFind(id, "check");
    if (!c || c->form.kind != EControlKind::CheckBox) return false;
    c->checked = checked;
    return true;
}

bool CDialogState::IsItemChecked(WORD id) const {
    const SControl* c = InrFind(id, "is checked");
    return c && c->checked;
}

bool CDialogState::ResetList(WORD id) {
    SControl* c = InrFindList(id, "reset list");
    if (!c) return false;
    c->entries.clear();
    c->selection = -1;
    return true;
}

// Returns the new entry's index, or -1 without a list. Depth is kept for trees and is 0 in the
// other lists.
int CDialogState::AddListEntry(WORD id, std::u16string_view text, DWORD_PTR data, int depth) {
    SControl* c = InrFindList(id, "add entry");
    if (!c) return -1;
    SListEntry entry;
    entry.text = std::u16string(text);
    entry.data = data;
    entry.depth = c->form.kind == EControlKind::Tree ? depth : 0;
    c->entries.push_back(std::move(entry));
    return static_cast<int>(c->entries.size()) - 1;
}

// -1 tells a missing list from an empty one.
int CDialogState::GetListCount(WORD id) const {
    const SControl* c = InrFindList(id, "count");
    return c ? static_cast<int>(c->entries.size()) : -1;
}

bool CDialogState::GetListEntry(WORD id, int index, SListEntry* out) const {
    const SControl* c = InrFindList(id, "get entry");
    if (!c || !out || index < 0 || index >= static_cast<int>(c->entries.size())) return false;
    *out = c->entries[index];
    return true;
}

// The program's counterpart of Select: -1 is valid for each list kind, a tree's handler is not
// asked, and no OnSelectionChange follows.
bool CDialogState::SetListSelection(WORD id, int index) {
    SControl* c = InrFindList(id, "set selection");
    if (!c || index < -1 || index >= static_cast<int>(c->entries.size())) return false;
    c->selection = index;
    return true;
}

int CDialogState::GetListSelection(WORD id) const {
    const SControl* c = InrFindList(id, "get selection");
    return c ? c->selection : -1;
}

// Keeps the size and takes the child along at its offset: with an offset of 10,30, a move to
// 100,50 puts the child at 110,80.
void CDialogState::MoveWindowTo(LONG x, LONG y) {
    const LONG width = m_window.right - m_window.left;
    const LONG height = m_window.bottom - m_window.top;
    m_window = RECT{x, y, x + width, y + height};
    InrChanged();
    if (m_child) m_child->MoveWindowTo(x + m_childOffset.x, y + m_childOffset.y);
}

// The child is not owned and must live while it is set, since Tick, MoveWindowTo and the routed
// actions call it. Null takes it away; a child that is replaced is not ended here.
void CDialogState::SetChild(CDialogState* child, POINT offset) {
    m_child = child;
    m_childOffset = offset;
    InrChanged();
    if (!child) return;
    child->SetClock(m_now);
    child->MoveWindowTo(m_window.left + offset.x, m_window.top + offset.y);
}

// Setting a timer again restarts it. It counts from the last clock given to the dialog, not from
// the present moment: at 5000 an interval of 200 is due at 5200.
void CDialogState::SetTimer(UINT_PTR timer, DWORD interval) {
    KillTimer(timer);
    m_timers.push_back({timer, interval, m_now + interval});
}

void CDialogState::KillTimer(UINT_PTR timer) {
    std::erase_if(m_timers, [timer](const STimer& t) { return t.control == 0 && t.id == timer; });
}

bool CDialogState::IsTimerSet(UINT_PTR timer) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [timer](const STimer& t) { return t.control == 0 && t.id == timer; });
}

void CDialogState::SetControlTimer(WORD id, UINT_PTR timer, DWORD interval) {
    // Control 0 marks the dialog's own timers in the shared list, so it can't be used for a
    // control's.
    if (id == 0 || !InrFind(id, "set timer")) return;
    KillControlTimer(id, timer);
    m_timers.push_back({timer, interval, m_now + interval, id});
}

void CDialogState::KillControlTimer(WORD id, UINT_PTR timer) {
    std::erase_if(m_timers, [=](const STimer& t) { return t.control == id && t.id == timer; });
}

bool CDialogState::IsControlTimerSet(WORD id, UINT_PTR timer) const {
    return id != 0 && std::any_of(m_timers.begin(), m_timers.end(),
                                  [=](const STimer& t) { return t.control == id && t.id == timer; });
}

bool CDialogState::SetFocus(WORD id) {
    if (id == 0) {
        m_focus = 0;
        // This path makes no lookup, so it marks the change itself; below, InrFind does it.
        InrChanged();
        return true;
    }
    const SControl* c = InrFind(id, "focus");
    if (!c || !c->visible || !c->enabled) return false;
    m_focus = id;
    return true;
}

// Returns the hook that was there, so that the caller can put it back later. Null means no earlier
// hook or no such control.
IControlHook* CDialogState::SetControlHook(WORD id, IControlHook* hook) {
    SControl* c = InrFind(id, "hook");
    if (!c) return nullptr;
    return std::exchange(c->hook, hook);
}

IControlHook* CDialogState::GetControlHook(WORD id) const {
    const SControl* c = Find(id);
    return c ? c->hook : nullptr;
}

// The hook comes first, and when it returns true its result is final. Otherwise edit boxes take
// characters and trackbars take keys by default. It still runs on an ended dialog, because
// EndDialog uses it to send WM_DESTROY.
LRESULT CDialogState::SendControlMessage(WORD id, UINT message, WPARAM wParam, LPARAM lParam) {
    SControl* c = InrFind(id, "message");
    if (!c) return 0;
    LRESULT result = 0;
    if (c->hook && c->hook->OnControlMessage(*this, id, message, wParam, lParam, &result)) return result;
    c = InrFind(id, "message");  // the hook may have changed the controls
    if (!c) return 0;
    if (c->form.kind == EControlKind::Edit && message == WM_CHAR && !m_ended) {
        c->text += static_cast<char16_t>(wParam);
        if (m_handler) m_handler->OnEditUpdate(*this, id);
    }
    if (c->form.kind == EControlKind::Trackbar && message == WM_KEYDOWN) {
        switch (wParam) {
            case VK_PRIOR: PageTrackbar(id, false); break;
            case VK_NEXT: PageTrackbar(id, true); break;
            case VK_LEFT:
            // The limit is tested before stepping, so the subtraction can't overflow. At the limit
            // Slide is still called, and the handler still gets its OnScroll.
            case VK_UP: Slide(id, c->position > c->rangeMin ? c->position - 1 : c->rangeMin); break;
            case VK_RIGHT:
            case VK_DOWN: Slide(id, c->position < c->rangeMax ? c->position + 1 : c->rangeMax); break;
            case VK_HOME: Slide(id, c->rangeMin); break;
            case VK_END: Slide(id, c->rangeMax); break;
            default: break;
        }
    }
    return 0;
}

// Tells the handler as typing would, so a call from within OnEditUpdate comes back into
// OnEditUpdate.
bool CDialogState::SetEditText(WORD id, std::u16string_view text) {
    SControl* c = InrFind(id, "set edit text");
    if (!c || c->form.kind != EControlKind::Edit) return false;
    c->text = text;
    if (m_handler && !m_ended) m_handler->OnEditUpdate(*this, id);
    return true;
}

int CDialogState::InsertListEntry(WORD id, int index, const SListEntry& entry) {
    SControl* c = InrFindList(id, "insert entry");
    // An index equal to the count is valid and appends.
    if (!c || index < 0 || index > static_cast<int>(c->entries.size())) return -1;
    c->entries.insert(c->entries.begin() + index, entry);
    // The selection stays with its entry: with 2 selected, an insertion at 1 makes it 3. No
    // selection (-1) is below every valid index and stays.
    if (c->selection >= index) ++c->selection;
    return index;
}

bool CDialogState::SetListEntry(WORD id, int index, const SListEntry& entry) {
    SControl* c = InrFindList(id, "set entry");
    if (!c || index < 0 || index >= static_cast<int>(c->entries.size())) return false;
    c->entries[index] = entry;
    return true;
}

bool CDialogState::DeleteListEntry(WORD id, int index) {
    SControl* c = InrFindList(id, "delete entry");
    if (!c || index < 0 || index >= static_cast<int>(c->entries.size())) return false;
    c->entries.erase(c->entries.begin() + index);
    // With 4 selected, deleting 1 leaves 3 selected, the same entry as before. Deleting the
    // selected entry leaves none, and the handler is not told.
    if (c->selection == index)
        c->selection = -1;
    else if (c->selection > index)
        --c->selection;
    return true;
}

bool CDialogState::SetListColumns(WORD id, std::vector<SColumn> columns) {
    SControl* c = InrFindList(id, "columns");
    if (!c || c->form.kind != EControlKind::ListView) return false;
    c->columns = std::move(columns);
    return true;
}

// Ends the dialog but keeps the object, so that the result can still be read. Once it has ended,
// another call changes nothing.
void CDialogState::EndDialog(LONG_PTR result) {
    if (m_ended) return;
    // Pop-ups first: their handlers may belong to this dialog's handler.
    for (CDialogState* popup : Popups())
        popup->EndDialog(IDCANCEL);
    // Set before OnDestroy, so the player's actions are refused and a nested EndDialog returns at
    // once while the handler and the hooks are told.
    m_ended = true;
    m_result = result;
    InrChanged();
    m_timers.clear();
    // The handler hears of the end before the controls' hooks do, while the controls are still
    // there to be read.
    if (m_handler) m_handler->OnDestroy(*this);
    // The controls' windows go too: a hook hears WM_DESTROY (and unhooks itself).
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].hook) SendControlMessage(m_controls[i].form.id, WM_DESTROY, 0, 0);
}

}  // namespace Platform::Ui
