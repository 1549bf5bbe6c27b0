/*
 * Captures a key for the key pages through a hook on an edit control. Attach installs the hook and
 * starts a timer; from then on OnControlMessage takes the control's messages. Key presses are
 * captured from WM_KEYDOWN in keyboard mode, pad buttons by InrPoll on the timer ticks in the two
 * pad modes. Both ways, and WM_KEYEDIT_SETKEY, end in InrShow, which sets the record and the text
 * together. Detach uses the dialog, so it has to run while the dialog still exists; WM_DESTROY
 * sees to that.
 */
#include "Common/SettingScreen/KeyEditBox.h"

#include "Lib/app/Log.h"
#include "Lib/dx/360Controller.h"
#include "Lib/dx/DirectInput.h"
#include "Platform/win/VirtualKey.h"

using Platform::Ui::CDialogState;

CKeyEditBox::CKeyEditBox() : m_xinput(std::make_unique<C360Controller>()) {}

CKeyEditBox::~CKeyEditBox() {
    Detach();
}

// Detaching first keeps one hook and one timer for the box. When the control is missing, the box
// is left detached, not on its old control.
bool CKeyEditBox::Attach(CDialogState* dialog, WORD edit, DWORD allowedModifiers, CJoyStick* const* pads) {
    Detach();
    if (!dialog || !dialog->Find(edit)) {
        Log(SRC_LOC, LOG_ERROR, u"key edit : no edit control %u to attach to", edit);
        return false;
    }
    m_dialog = dialog;
    m_edit = edit;
    m_previous = dialog->SetControlHook(edit, this);
    m_allowed = allowedModifiers;
    for (DWORD i = 0; i < KEY_EDIT_PADS; ++i)
        m_pads[i] = pads ? pads[i] : nullptr;
    dialog->SetControlTimer(edit, KEY_EDIT_TIMER, KEY_EDIT_POLL_MS);
    return true;
}

bool CKeyEditBox::Detach() {
    if (!m_dialog) return true;
    m_dialog->KillControlTimer(m_edit, KEY_EDIT_TIMER);
    // The previous hook goes back only while this box is still the installed one, so a hook put on
    // later is not thrown out.
    if (m_dialog->GetControlHook(m_edit) == this) m_dialog->SetControlHook(m_edit, m_previous);
    m_dialog = nullptr;
    m_edit = 0;
    m_previous = nullptr;
    m_allowed = 0;
    for (CJoyStick*& pad : m_pads)
        pad = nullptr;
    return true;
}

void CKeyEditBox::SetMode(DWORD mode, LONG padIndex) {
    m_mode = mode;
    m_padIndex = padIndex;
    m_key = SKeyRecord{0, 0, 0, 0};
    if (m_dialog) m_dialog->SetEditText(m_edit, u"");
}

// The record and the text change only when the key has a name; pads show a key only when it
// differs from the captured one.
void CKeyEditBox::InrShow(const SKeyRecord& key, bool always) {
    std::u16string name;
    if (!GetKeyRecordName(&name, &key)) {
        Log(SRC_LOC, LOG_WARNING, u"key edit : key 0x%x has no name", key.code);
        return;
    }
    if (!always && IsSameKey(key, m_key)) return;
    m_key = key;
    if (m_dialog) m_dialog->SetEditText(m_edit, name);
}

// At most one key is shown per tick: the scan ends at the first button down, so pad order, then
// button order, decides when several are held.
void CKeyEditBox::InrPoll() {
    if (m_mode == KEY_EDIT_MODE_XINPUT) {
        m_xinput->Update(KEY_EDIT_POLL_MS, false);
        const DWORD buttons = m_xinput->GetButtons();
        for (DWORD code = 0; code < XINPUT_KEY_CODES; ++code) {
            if (buttons & C360Controller::GetButtonBit(code)) {
                InrShow(SKeyRecord{static_cast<LONG>(KEY_DEVICE_XINPUT_1 << 8 | code), 0, 0, 0}, false);
                return;
            }
        }
        return;
    }
    if (m_mode != KEY_EDIT_MODE_DIRECTINPUT) return;
    for (DWORD pad = 0; pad < KEY_EDIT_PADS; ++pad) {
        if (m_padIndex != -1 && static_cast<LONG>(pad) != m_padIndex) continue;
        CJoyStick* stick = m_pads[pad];
        if (!stick || !stick->GetDevice()) continue;
        BYTE state[64], analog[64];
        if (!stick->GetState(state, analog)) continue;
        for (DWORD j = 0; j < 64; ++j) {
            if (state[j] & 0x80) {
                // Pad index 2 with button 5 gives (2 + 1) << 8 | 5 = 0x305; a high byte of 0 is
                // left to the keyboard codes.
                InrShow(SKeyRecord{static_cast<LONG>((pad + 1) << 8 | j), 0, 0, 0}, false);
                return;
            }
        }
    }
}

bool CKeyEditBox::OnControlMessage(CDialogState& dialog, WORD id, UINT message, WPARAM wParam, LPARAM lParam,
                                   LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_GETDLGCODE:
            *result = DLGC_WANTALLKEYS;
            return true;
        case WM_KEYDOWN: {
            // Auto-repeat is dropped, so holding a key captures it once. In the pad modes the
            // press is swallowed without a capture.
            if ((lParam & KEY_REPEAT_BIT) || m_mode != KEY_EDIT_MODE_KEYBOARD) return true;
            const BYTE vk = static_cast<BYTE>(wParam);
            SKeyRecord key{vk, 0, 0, 0};
            if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
                // A modifier is captured as itself, and held for the next key when allowed.
                if (vk == VK_CONTROL && (m_allowed & KEY_EDIT_ALLOW_CTRL)) m_heldCtrl = 1;
                if (vk == VK_SHIFT && (m_allowed & KEY_EDIT_ALLOW_SHIFT)) m_heldShift = 1;
                if (vk == VK_MENU && (m_allowed & KEY_EDIT_ALLOW_ALT)) m_heldAlt = 1;
            } else {
                // Ctrl held, then A: first Ctrl alone is captured, then code 0x41 with ctrl 1,
                // provided Ctrl is allowed.
                key.ctrl = (m_allowed & KEY_EDIT_ALLOW_CTRL) ? m_heldCtrl : 0;
                key.shift = (m_allowed & KEY_EDIT_ALLOW_SHIFT) ? m_heldShift : 0;
                key.alt = (m_allowed & KEY_EDIT_ALLOW_ALT) ? m_heldAlt : 0;
            }
            InrShow(key, true);
            return true;
        }
        case WM_KEYUP:
            if (wParam == VK_CONTROL) m_heldCtrl = 0;
            if (wParam == VK_SHIFT) m_heldShift = 0;
            if (wParam == VK_MENU) m_heldAlt = 0;
            return false;
        case WM_SYSKEYDOWN:
            // Alt and F10 are menu keys to the system: taken as ordinary key presses here.
            if (wParam == VK_MENU || wParam == VK_F10) dialog.SendControlMessage(id, WM_KEYDOWN, wParam, lParam);
            return true;
        // Swallowed so that typing, the context menu and undo can't change the text, which has to
        // match the record.
        case WM_CHAR:
        case WM_CONTEXTMENU:
        case EM_UNDO:
        case WM_APP:
            return true;
        case WM_KEYEDIT_SETKEY: {
            const auto* key = reinterpret_cast<const SKeyRecord*>(lParam);
            if (!key) {
                Log(SRC_LOC, LOG_ERROR, u"key edit : set key without a key record");
                return true;
            }
            InrShow(*key, true);
            *result = 1;
            return true;
        }
        case WM_TIMER:
            // Without the focus the tick is taken but no pad is read, so one button press can't
            // land in several boxes.
            if (wParam == KEY_EDIT_TIMER && dialog.GetFocus() == id) InrPoll();
            return wParam == KEY_EDIT_TIMER;
        case WM_DESTROY: {
            // Detach clears m_previous, so the hook is kept first and then gets the message
            // itself.
            IControlHook* previous = m_previous;
            Detach();
            if (previous) return previous->OnControlMessage(dialog, id, message, wParam, lParam, result);
            return false;
        }
        default:
            break;
    }
    // The rest goes to the previous hook, as to the previous window procedure.
    return m_previous && m_previous->OnControlMessage(dialog, id, message, wParam, lParam, result);
}
