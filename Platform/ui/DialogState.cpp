#include "Platform/ui/DialogState.h"

#include <algorithm>
#include <utility>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/WindowPos.h"

namespace Platform::Ui {

LONG DialogUnitsToPixelsX(LONG units) {
    return (units * 6 + 2) / 4;
}

LONG DialogUnitsToPixelsY(LONG units) {
    return (units * 13 + 4) / 8;
}

std::u16string StripAccessMarks(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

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

const CDialogState::SControl* CDialogState::Find(WORD id) const {
    for (const auto& c : m_controls)
        if (c.form.id == id) return &c;
    return nullptr;
}

CDialogState::SControl* CDialogState::InrFind(WORD id, const char* what) {
    return const_cast<SControl*>(std::as_const(*this).InrFind(id, what));
}

const CDialogState::SControl* CDialogState::InrFind(WORD id, const char* what) const {
    const SControl* c = Find(id);
    if (!c) {
        OutputDebugStringW(Format(u"dialog : %s : no control %u\n", Utf8ToUtf16(what), id).c_str());
    }
    return c;
}

CDialogState::SControl* CDialogState::InrFindList(WORD id, const char* what) {
    return const_cast<SControl*>(std::as_const(*this).InrFindList(id, what));
}

const CDialogState::SControl* CDialogState::InrFindList(WORD id, const char* what) const {
    const SControl* c = InrFind(id, what);
    if (c && c->form.kind != EControlKind::DropDownList && c->form.kind != EControlKind::Tree) {
        OutputDebugStringW(Format(u"dialog : %s : control %u is not a list\n", Utf8ToUtf16(what), id).c_str());
        return nullptr;
    }
    return c;
}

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

CDialogState* CDialogState::InrRoute(WORD id) const {
    if (!m_child || Find(id)) return nullptr;
    return m_child->Find(id) ? m_child : m_child->InrRoute(id);
}

bool CDialogState::Click(WORD id) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->Click(id);
    SControl* c = InrFind(id, "click");
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    switch (c->form.kind) {
        case EControlKind::CheckBox:
            c->checked = !c->checked;
            break;
        case EControlKind::RadioButton:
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
    if (!c || max < min) return false;
    c->rangeMin = min;
    c->rangeMax = max;
    c->position = std::clamp(c->position, min, max);
    return true;
}

bool CDialogState::SetTrackbarPos(WORD id, int position) {
    SControl* c = InrFindTrackbar(id, "set position");
    if (!c) return false;
    c->position = std::clamp(position, c->rangeMin, c->rangeMax);
    return true;
}

int CDialogState::GetTrackbarPos(WORD id) const {
    const SControl* c = InrFind(id, "get position");
    return c && c->form.kind == EControlKind::Trackbar ? c->position : 0;
}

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
    return true;
}

bool CDialogState::RemoveControl(WORD id) {
    const auto before = m_controls.size();
    std::erase_if(m_controls, [id](const SControl& c) { return c.form.id == id; });
    return m_controls.size() != before;
}

bool CDialogState::Select(WORD id, int index) {
    if (CDialogState* child = InrRoute(id)) return !m_ended && child->Select(id, index);
    SControl* c = InrFindList(id, "select");
    if (m_ended || !c || !c->visible || !c->enabled) return false;
    if (index < 0 || index >= static_cast<int>(c->entries.size())) return false;
    if (c->form.kind == EControlKind::Tree && m_handler && !m_handler->OnSelectionChanging(*this, id, index))
        return false;
    // The handler may have changed the controls.
    c = InrFindList(id, "select");
    if (!c || index >= static_cast<int>(c->entries.size())) return false;
    c->selection = index;
    if (m_handler) m_handler->OnSelectionChange(*this, id);
    return true;
}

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

void CDialogState::Tick(DWORD now) {
    m_now = now;
    // A handler may set or kill timers while one fires: take the due ids first.
    std::vector<UINT_PTR> due;
    for (auto& t : m_timers) {
        if (static_cast<LONG>(now - t.due) >= 0) {
            due.push_back(t.id);
            t.due = now + t.interval;
        }
    }
    for (UINT_PTR id : due) {
        if (m_ended) return;
        if (IsTimerSet(id) && m_handler) m_handler->OnTimer(*this, id);
    }
    if (m_child && !m_ended) m_child->Tick(now);
}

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

int CDialogState::AddListEntry(WORD id, std::u16string_view text, DWORD_PTR data, int depth) {
    SControl* c = InrFindList(id, "add entry");
    if (!c) return -1;
    c->entries.push_back({std::u16string(text), data, c->form.kind == EControlKind::Tree ? depth : 0});
    return static_cast<int>(c->entries.size()) - 1;
}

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

void CDialogState::MoveWindowTo(LONG x, LONG y) {
    const LONG width = m_window.right - m_window.left;
    const LONG height = m_window.bottom - m_window.top;
    m_window = RECT{x, y, x + width, y + height};
}

void CDialogState::SetTimer(UINT_PTR timer, DWORD interval) {
    KillTimer(timer);
    m_timers.push_back({timer, interval, m_now + interval});
}

void CDialogState::KillTimer(UINT_PTR timer) {
    std::erase_if(m_timers, [timer](const STimer& t) { return t.id == timer; });
}

bool CDialogState::IsTimerSet(UINT_PTR timer) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [timer](const STimer& t) { return t.id == timer; });
}

void CDialogState::EndDialog(LONG_PTR result) {
    if (m_ended) return;
    m_ended = true;
    m_result = result;
    m_timers.clear();
    if (m_handler) m_handler->OnDestroy(*this);
}

}  // namespace Platform::Ui
