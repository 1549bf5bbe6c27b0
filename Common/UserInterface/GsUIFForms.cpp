/*
 * Turns the messages sent to button, edit and radio items into small state machines and reports
 * what happens to the item's parent as notifications. An item procedure creates its form on the
 * create message, hands the shared messages to DispatchCommon and passes what the form leaves
 * unhandled to DefaultItemProc. A parent's handler may delete the item, and the form with it,
 * during a notification. Its result therefore decides whether members may still be touched, and a
 * form returns kGone as soon as the item is gone.
 */
#include "Common/UserInterface/GsUIFForms.h"

#include <new>

#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/Caret.h"
#include "Platform/win/WinInput.h"

namespace GsUIF {

using Inr::Told;

namespace Inr {

// The watch must exist before the message goes out, because the parent's handlers may delete the
// item while they run. The answer is written even then, and it is 0 when the item has no parent.
// After false the caller must not touch the item or its form.
bool NotifyParent(CItem* item, void* record, int* answer) {
    CItemWatch watch(item);
    const int result = item->SendToParent(UIF_MSG_NOTIFY, record);
    if (answer) *answer = result;
    return static_cast<bool>(watch);
}

bool NotifyCode(CItem* item, DWORD code, int* answer) {
    SUIFNotify notify{code, item};
    return NotifyParent(item, &notify, answer);
}

}  // namespace Inr

namespace {

// Notification 10 goes first; true when the parent consumed the input or the item went.
bool ConsumedByParent(CItem* item, const SUIFInputMsg& input) {
    SUIFInputNotify notify{{UIF_NOTIFY_INPUT, item}, input};
    int answer = 0;
    if (!Inr::NotifyParent(item, &notify, &answer)) return true;
    return answer != 0;
}

// kHandled and kGone both end in 0 without touching the item, which no longer exists after kGone.
// Handlers return kNotHandled only while the item is alive, so it can be passed on.
int Finish(EFormResult result, CItem* item, DWORD message, void* parameter, void* user) {
    if (result == EFormResult::kNotHandled) return DefaultItemProc(item, message, parameter, user);
    return 0;
}

// The messages every form takes the same way; false when the message is not one of them.
template <class TForm>
bool DispatchCommon(TForm* form, CItem* item, DWORD message, void* parameter, void* user, int* answer) {
    switch (message) {
        case UIF_MSG_DESTROY:
            // With the user data cleared after the delete, a message that still reaches the
            // procedure finds no form and goes to DefaultItemProc.
            delete form;
            item->SetUserData(nullptr);
            *answer = 0;
            return true;
        case UIF_MSG_INPUT: {
            const auto* input = static_cast<const SUIFInputMsg*>(parameter);
            *answer = 0;
            // The parent is asked before the form. If the item goes during that call, form points
            // to freed memory, so the answer stays 0 and nothing more is called.
            if (input && !ConsumedByParent(item, *input))
                *answer = Finish(form->OnInput(*input), item, message, parameter, user);
            return true;
        }
        case UIF_MSG_FOCUS_GAINED: {
            const auto* gained = static_cast<const SUIFFocusGained*>(parameter);
            *answer =
                Finish(form->OnFocusGained(gained ? gained->fromPointer : 0), item, message, parameter, user);
            return true;
        }
        case UIF_MSG_FOCUS_LOST:
            *answer = Finish(form->OnFocusLost(), item, message, parameter, user);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Button.

CButtonForm::CButtonForm(CItem* item, const SUIFButtonOptions* options)
    : m_pItem(item),
      m_HoldStart(options ? options->holdStart : 0),
      m_RightClick(options ? options->rightClick : 0) {}

// A plain click runs from 1 to 2 and back: the press sends UIF_NOTIFY_PRESSED, the release
// UIF_NOTIFY_CLICKED. If OnPointer has moved the state to 3 before the release, no click is
// reported and the focus is given up instead.
EFormResult CButtonForm::OnInput(const SUIFInputMsg& input) {
    const DWORD click = ClickMask();
    switch (m_State) {
        case 1: {
            // Decide reports at once and leaves the state at 1, so there is no pressed phase and
            // no release to wait for.
            if (input.pressed & INPUT_DECIDE) {
                if (m_pItem->IsDisabled()) return EFormResult::kNotHandled;
                return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_DECIDE));
            }
            if (input.pressed & INPUT_CANCEL) {
                int answer = 0;
                if (!Inr::NotifyCode(m_pItem, UIF_NOTIFY_CANCEL, &answer)) return EFormResult::kGone;
                if (answer != 0) {
                    // Dropping the focus may delete the item too, and the watch inside
                    // NotifyParent ended with that call, so a new one is needed.
                    CItemWatch watch(m_pItem);
                    m_pItem->KillFocus();
                    return Told(static_cast<bool>(watch));
                }
                return EFormResult::kHandled;
            }
            // Take a click that began elsewhere, with held 1 and pressed 0. With m_HoldStart, 1 &
            // 0x1 presses the button; without it, 0 & 0x1 does not. With m_RightClick the mask is
            // 0x3 and either bit is enough.
            const bool press = m_HoldStart ? (input.held & click) != 0 : (input.pressed & click) != 0;
            if (!press) return EFormResult::kNotHandled;
            if (m_pItem->IsDisabled()) return EFormResult::kNotHandled;
            // The state is still 1 while the parent is told, so a handler that moves the focus
            // away leaves no half-made press or capture.
            if (!Inr::NotifyCode(m_pItem, UIF_NOTIFY_PRESSED)) return EFormResult::kGone;
            // The parent may have moved the focus away while it was told.
            if (!m_pItem->HasFocus()) return EFormResult::kHandled;
            if (!m_HoldStart) m_pItem->BeginCapture();
            m_State = 2;
            return EFormResult::kHandled;
        }
        case 2:
            // The press ends only when all bits of the mask are up: with 0x3, letting go of one
            // while the other is down keeps state 2. State, capture and hit test are settled
            // before the notification, because the form may not exist after it.
            if (!(input.held & click)) {
                m_State = 1;
                m_pItem->EndCapture();
                m_pItem->RequestHitTest();
                return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_CLICKED));
            }
            if (input.pressedOrRepeat & click) return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_REPEAT));
            return EFormResult::kHandled;
        case 3:
            if (!(input.held & click)) {
                m_pItem->RequestHitTest();
                CItemWatch watch(m_pItem);
                m_pItem->KillFocus();
                return Told(static_cast<bool>(watch));
            }
            return EFormResult::kHandled;
        default:
            return EFormResult::kNotHandled;
    }
}

// Leaving during a press swaps 2 for 3 and coming back swaps 3 for 2. The parent therefore gets
// UIF_NOTIFY_PRESSED again on return, without a new click.
EFormResult CButtonForm::OnPointer(const SUIFPointerMsg& pointer) {
    if (m_State == 2 && !pointer.inside) {
        m_State = 3;
        return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_LEFT_PRESSED));
    }
    if (m_State == 3 && pointer.inside) {
        m_State = 2;
        return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_PRESSED));
    }
    return EFormResult::kHandled;
}

EFormResult CButtonForm::OnFocusGained(BYTE fromPointer) {
    m_State = 1;
    return Told(Inr::NotifyCode(m_pItem, fromPointer ? UIF_NOTIFY_FOCUS_POINTER : UIF_NOTIFY_FOCUS_KEY));
}

EFormResult CButtonForm::OnFocusLost() {
    m_State = 0;
    return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_LOST));
}

// Create, query and hit test are answered before the check for a form, so they work without one.
// The other messages go to DefaultItemProc while user is null.
int ButtonItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* form = static_cast<CButtonForm*>(user);
    switch (message) {
        case UIF_MSG_CREATE: {
            auto* created =
                new (std::nothrow) CButtonForm(item, static_cast<const SUIFButtonOptions*>(parameter));
            if (!created) {
                Log(SRC_LOC, LOG_ERROR, u"error");
                return 0;
            }
            item->SetUserData(created);
            return 1;
        }
        case UIF_MSG_QUERY:
            return 1;
        case UIF_MSG_HIT_TEST: {
            const auto* point = static_cast<const SUIFPoint*>(parameter);
            if (!point) return 0;
            // The parent may define the hit area: a nonzero answer makes notify.result the
            // outcome, while 0 leaves it to the item's rectangle. An item deleted meanwhile counts
            // as not hit.
            SUIFHitNotify notify{{UIF_NOTIFY_HIT_TEST, item}, point->x, point->y, 0};
            int answer = 0;
            if (!Inr::NotifyParent(item, &notify, &answer)) return 0;
            if (answer != 0) return notify.result;
            return DefaultItemProc(item, message, parameter, user);
        }
        default:
            break;
    }
    if (!form) return DefaultItemProc(item, message, parameter, user);
    int answer = 0;
    if (DispatchCommon(form, item, message, parameter, user, &answer)) return answer;
    if (message == UIF_MSG_POINTER && parameter)
        return Finish(form->OnPointer(*static_cast<const SUIFPointerMsg*>(parameter)), item, message,
                      parameter, user);
    return DefaultItemProc(item, message, parameter, user);
}

// Edit box: the text itself goes through the input method to the main window.

CEditBoxForm::~CEditBoxForm() {
    // A box deleted while editing leaves no caret or input method behind.
    if (m_State == 3) {
        DestroyCaret();
        WINNLSEnableIME(GetMainWindowHandle(), FALSE);
    }
}

// Undoes the caret, input method and capture that OnInput set up. Unlike OnFocusLost it keeps the
// focus and tells the parent nothing.
void CEditBoxForm::EndEditing() {
    DestroyCaret();
    WINNLSEnableIME(GetMainWindowHandle(), FALSE);
    m_pItem->EndCapture();
    // Back to the focused state, so that the keys move on again.
    m_State = 2;
}

// A click or decide opens editing; a click, decide or cancel closes it. While editing, all input
// counts as handled, so arrow keys don't reach DefaultItemProc and can't take the focus to a
// neighbour.
EFormResult CEditBoxForm::OnInput(const SUIFInputMsg& input) {
    if (m_State == 2) {
        if (!(input.pressed & (INPUT_LEFT_CLICK | INPUT_DECIDE))) return EFormResult::kNotHandled;
        m_State = 3;
        HWND window = GetMainWindowHandle();
        WINNLSEnableIME(window, TRUE);
        // The caret is 2 wide, as tall as the item, and stands at the item's absolute top left
        // corner. A new caret starts hidden, hence the ShowCaret.
        CreateCaret(window, nullptr, 2, m_pItem->GetDesc().height);
        SetCaretPos(m_pItem->GetAbsoluteX(), m_pItem->GetAbsoluteY());
        ShowCaret(window);
        m_pItem->BeginCapture();
        return EFormResult::kHandled;
    }
    if (m_State == 3) {
        if (input.pressed & (INPUT_LEFT_CLICK | INPUT_DECIDE | INPUT_CANCEL)) EndEditing();
        return EFormResult::kHandled;
    }
    return EFormResult::kNotHandled;
}

void CEditBoxForm::OnPointer(const SUIFPointerMsg& pointer) {
    m_LastX = pointer.x;
    m_LastY = pointer.y;
}

EFormResult CEditBoxForm::OnFocusGained(BYTE fromPointer) {
    m_State = 2;
    return Told(Inr::NotifyCode(m_pItem, fromPointer ? UIF_NOTIFY_FOCUS_POINTER : UIF_NOTIFY_FOCUS_KEY));
}

// Clears up whether or not editing was under way, so it may run from state 2 as well as from 3.
EFormResult CEditBoxForm::OnFocusLost() {
    DestroyCaret();
    WINNLSEnableIME(GetMainWindowHandle(), FALSE);
    m_State = 1;
    return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_LOST));
}

int EditItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* form = static_cast<CEditBoxForm*>(user);
    if (message == UIF_MSG_CREATE) {
        auto* created = new (std::nothrow) CEditBoxForm(item);
        if (!created) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            return 0;
        }
        item->SetUserData(created);
        return 1;
    }
    if (!form) return DefaultItemProc(item, message, parameter, user);
    int answer = 0;
    if (DispatchCommon(form, item, message, parameter, user, &answer)) return answer;
    if (message == UIF_MSG_POINTER && parameter) {
        form->OnPointer(*static_cast<const SUIFPointerMsg*>(parameter));
    }
    return DefaultItemProc(item, message, parameter, user);
}

// Radio button group.

CRadioButtonForm::~CRadioButtonForm() {
    delete[] m_pEntries;
}

// A failure makes CreateForm delete the form and answer the create message with 0. The entries are
// copied, so this form doesn't use the caller's array after the call.
bool CRadioButtonForm::Init(const SUIFRadioCreate* create) {
    if (!create || create->count < 2) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    if (!create->entries) {
        Log(SRC_LOC, LOG_ERROR, u"no imp.");
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_pEntries = new (std::nothrow) SEntry[create->count];
    if (!m_pEntries) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_Options = create->options;
    m_Count = create->count;
    const INT baseX = m_pItem->GetAbsoluteX(), baseY = m_pItem->GetAbsoluteY();
    for (DWORD i = 0; i < m_Count; ++i) {
        const SUIFRadioEntry& entry = create->entries[i];
        // Entries are kept in absolute coordinates, worked out once from the item's position at
        // this moment. An item at x 100 with an entry at x 10 and width 30 gives left 110 and
        // right 140.
        const INT left = baseX + entry.x, top = baseY + entry.y;
        m_pEntries[i] = {entry.flags, left, top, left + entry.width, top + entry.height};
    }
    return true;
}

// The first match in array order wins when entries overlap. Right and bottom edges are outside:
// with left 110 and right 140, x 139 hits and 140 doesn't.
INT CRadioButtonForm::HitEntry(INT x, INT y) const {
    for (DWORD i = 0; i < m_Count; ++i) {
        const SEntry& entry = m_pEntries[i];
        if (entry.flags & UIF_RADIO_ENTRY_DISABLED) continue;
        if (x >= entry.left && y >= entry.top && x < entry.right && y < entry.bottom)
            return static_cast<INT>(i);
    }
    return -1;
}

// Disabled entries count here, unlike in HitEntry, so the pointer over one still hits the item
// though it makes no entry current.
int CRadioButtonForm::HitTest(const SUIFPoint& point) const {
    if (!(m_Options & UIF_RADIO_HIT_ENTRIES)) return -1;
    for (DWORD i = 0; i < m_Count; ++i) {
        const SEntry& entry = m_pEntries[i];
        if (point.x >= entry.left && point.y >= entry.top && point.x < entry.right && point.y < entry.bottom)
            return 1;
    }
    return 0;
}

bool CRadioButtonForm::Notify(DWORD code, INT index, BYTE fromPointer) {
    SUIFPartNotify notify{{code, m_pItem}, static_cast<DWORD>(index), fromPointer};
    return Inr::NotifyParent(m_pItem, &notify);
}

// An index of -1 is normal here: it means no entry and drops the state to 1. The old entry is
// reported before m_Current changes, the new one after. With force an unchanged entry is reported
// again and the state returns to 2, which is how a finished press becomes a plain current entry.
bool CRadioButtonForm::SetCurrent(INT index, bool force) {
    if (!IsEntry(index)) index = -1;
    if (index != m_Current) {
        if (IsEntry(m_Current) && !Notify(UIF_NOTIFY_ENTRY_NOT_CURRENT, m_Current, 1)) return false;
        m_Current = index;
        if (IsEntry(index) && !Notify(UIF_NOTIFY_ENTRY_CURRENT, index, 1)) return false;
        m_State = IsEntry(m_Current) ? 2 : 1;
    } else if (force && IsEntry(index)) {
        m_State = 2;
        if (!Notify(UIF_NOTIFY_ENTRY_CURRENT, index, 1)) return false;
    }
    return true;
}

EFormResult CRadioButtonForm::MoveCurrent(bool forward) {
    const INT count = static_cast<INT>(m_Count);
    // Without a current entry the search starts just outside the range, so the first step lands on
    // an end: with 4 entries, forward goes from -1 to 0 and backward from 4 to 3.
    INT index = IsEntry(m_Current) ? m_Current : (forward ? -1 : count);
    bool found = false;
    // At most count steps, so the search ends even when no entry is enabled. Forward from 1 of 4
    // it tries 2, 3, 0 and last 1 itself. Adding count keeps 0 - 1 from going negative and gives
    // 3.
    for (INT step = 0; step < count && !found; ++step) {
        index = forward ? (index + 1) % count : (index - 1 + count) % count;
        found = !(m_pEntries[index].flags & UIF_RADIO_ENTRY_DISABLED);
    }
    if (!found) return EFormResult::kNotHandled;
    const INT old = m_Current;
    // Stored before the notifications, so handlers already see the new entry and nothing has to be
    // written once the item may be gone.
    m_Current = index;
    m_State = 2;
    if (old != index) {
        if (IsEntry(old) && !Notify(UIF_NOTIFY_ENTRY_NOT_CURRENT, old, 0)) return EFormResult::kGone;
        if (!Notify(UIF_NOTIFY_ENTRY_CURRENT, index, 0)) return EFormResult::kGone;
    }
    return Told(Notify(UIF_NOTIFY_ENTRY_CURRENT, m_Current, 0));
}

// Up and down are tested before left and right, and with both keys of a pair down the forward one
// wins. Keys of an axis whose option is off are not handled here.
EFormResult CRadioButtonForm::KeyMove(DWORD keys) {
    if ((m_Options & UIF_RADIO_UP_DOWN) && (keys & (INPUT_UP | INPUT_DOWN)))
        return MoveCurrent((keys & INPUT_DOWN) != 0);
    if ((m_Options & UIF_RADIO_LEFT_RIGHT) && (keys & (INPUT_LEFT | INPUT_RIGHT)))
        return MoveCurrent((keys & INPUT_RIGHT) != 0);
    return EFormResult::kNotHandled;
}

EFormResult CRadioButtonForm::OnInput(const SUIFInputMsg& input) {
    switch (m_State) {
        case 1:
            return KeyMove(input.pressedOrRepeat);
        case 2: {
            const EFormResult moved = KeyMove(input.pressedOrRepeat);
            // After kGone the first test already returns, so m_Current of a deleted form is not
            // read.
            if (moved != EFormResult::kNotHandled || !IsEntry(m_Current)) return moved;
            if (input.pressed & INPUT_LEFT_CLICK) {
                if (!Notify(UIF_NOTIFY_ENTRY_PRESSED, m_Current, 1)) return EFormResult::kGone;
                m_pItem->BeginCapture();
                m_State = 3;
                return EFormResult::kHandled;
            }
            if ((input.pressed & INPUT_DECIDE) && m_Current != m_Selected) {
                m_Selected = m_Current;
                if (!Notify(UIF_NOTIFY_ENTRY_CHOSEN, m_Selected, 0)) return EFormResult::kGone;
            }
            return EFormResult::kNotHandled;
        }
        case 3:
            // The selection changes on release, not on press, and a click on the entry already
            // selected sends no UIF_NOTIFY_ENTRY_CLICKED.
            if (!(input.released & INPUT_LEFT_CLICK)) return EFormResult::kNotHandled;
            if (m_Current != m_Selected) {
                m_Selected = m_Current;
                if (!Notify(UIF_NOTIFY_ENTRY_CLICKED, m_Selected, 1)) return EFormResult::kGone;
            }
            m_pItem->EndCapture();
            m_pItem->RequestHitTest();
            return Told(SetCurrent(m_Hit, true));
        case 4:
            // Released away from the pressed entry: m_Selected stays as it was, and the entry
            // under the pointer, if there is one, becomes current.
            if (!(input.released & INPUT_LEFT_CLICK)) return EFormResult::kNotHandled;
            if (IsEntry(m_Current) && !Notify(UIF_NOTIFY_ENTRY_NOT_CURRENT, m_Current, 1))
                return EFormResult::kGone;
            m_pItem->EndCapture();
            m_pItem->RequestHitTest();
            return Told(SetCurrent(m_Hit, false));
        default:
            return EFormResult::kNotHandled;
    }
}

EFormResult CRadioButtonForm::OnPointer(const SUIFPointerMsg& pointer) {
    // Kept up to date in each state, because OnInput handles the release without a position of its
    // own and relies on m_Hit.
    m_Hit = HitEntry(pointer.x, pointer.y);
    m_LastX = pointer.x;
    m_LastY = pointer.y;
    switch (m_State) {
        case 1:
        case 2:
            return Told(SetCurrent(m_Hit, false));
        case 3:
            if (m_Hit != m_Current) {
                m_State = 4;
                return Told(Notify(UIF_NOTIFY_ENTRY_LEFT_PRESSED, m_Current, 1));
            }
            return EFormResult::kHandled;
        case 4:
            if (m_Hit == m_Current) {
                m_State = 3;
                return Told(Notify(UIF_NOTIFY_ENTRY_PRESSED, m_Current, 1));
            }
            return EFormResult::kHandled;
        default:
            return EFormResult::kNotHandled;
    }
}

EFormResult CRadioButtonForm::OnWheel(const SUIFWheelMsg& wheel) {
    if ((m_State != 1 && m_State != 2) || !(m_Options & UIF_RADIO_WHEEL)) return EFormResult::kNotHandled;
    // A negative count moves forward. The unsigned subtraction gives its size, for -2 it is 0 -
    // 0xFFFFFFFE = 2, and can't overflow as negating the lowest signed int would.
    const bool forward = wheel.notches < 0;
    const DWORD notches =
        forward ? 0u - static_cast<DWORD>(wheel.notches) : static_cast<DWORD>(wheel.notches);
    EFormResult result = EFormResult::kNotHandled;
    for (DWORD i = 0; i < notches; ++i) {
        const EFormResult moved = MoveCurrent(forward);
        if (moved == EFormResult::kNotHandled) break;  // every entry is disabled
        result = moved;
        if (moved == EFormResult::kGone) break;
    }
    return result;
}

// By pointer, no entry is current until OnPointer finds one. By key, the group starts in state 2
// at the selected entry, or at 0 when nothing has been chosen.
EFormResult CRadioButtonForm::OnFocusGained(BYTE fromPointer) {
    m_Current = -1;
    m_Hit = -1;
    if (fromPointer) {
        m_State = 1;
        return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_POINTER));
    }
    m_Current = IsEntry(m_Selected) ? m_Selected : 0;
    m_State = 2;
    return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_KEY));
}

// m_Selected is left alone, so the choice survives and a later focus by key starts from it.
EFormResult CRadioButtonForm::OnFocusLost() {
    if (IsEntry(m_Current) && !Notify(UIF_NOTIFY_ENTRY_NOT_CURRENT, m_Current, 0)) return EFormResult::kGone;
    m_Current = -1;
    m_Hit = -1;
    m_State = 1;
    return Told(Inr::NotifyCode(m_pItem, UIF_NOTIFY_FOCUS_LOST));
}

int RadioItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* form = static_cast<CRadioButtonForm*>(user);
    if (message == UIF_MSG_CREATE)
        return Inr::CreateForm<CRadioButtonForm>(item, static_cast<const SUIFRadioCreate*>(parameter));
    if (!form) return DefaultItemProc(item, message, parameter, user);
    int answer = 0;
    if (DispatchCommon(form, item, message, parameter, user, &answer)) return answer;
    switch (message) {
        case UIF_MSG_POINTER:
            if (!parameter) return 0;
            return Finish(form->OnPointer(*static_cast<const SUIFPointerMsg*>(parameter)), item, message,
                          parameter, user);
        case UIF_MSG_WHEEL:
            if (!parameter) return 0;
            return Finish(form->OnWheel(*static_cast<const SUIFWheelMsg*>(parameter)), item, message,
                          parameter, user);
        case UIF_MSG_HIT_TEST:
            if (parameter) {
                const int hit = form->HitTest(*static_cast<const SUIFPoint*>(parameter));
                if (hit >= 0) return hit;
            }
            break;
        default:
            break;
    }
    return DefaultItemProc(item, message, parameter, user);
}

}  // namespace GsUIF
