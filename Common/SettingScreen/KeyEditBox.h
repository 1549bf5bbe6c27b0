// The key-capture box of the key pages: an edit control that can't be typed into and shows, by
// name, the last key pressed while it has the focus, or the lowest pad button held (polled every
// 50 ms); the page assigns the captured key record. Hooked into the edit control as its window
// procedure; main thread only.
#pragma once

#include <memory>

#include "Common/SystemOption/KeyAssign.h"
#include "Platform/ui/DialogState.h"

class CJoyStick;
class C360Controller;

constexpr DWORD KEY_EDIT_ALLOW_CTRL = 1;
constexpr DWORD KEY_EDIT_ALLOW_SHIFT = 2;
constexpr DWORD KEY_EDIT_ALLOW_ALT = 4;
constexpr DWORD KEY_EDIT_MODE_KEYBOARD = 0;
constexpr DWORD KEY_EDIT_MODE_DIRECTINPUT = 1;
constexpr DWORD KEY_EDIT_MODE_XINPUT = 2;
constexpr UINT_PTR KEY_EDIT_TIMER = 1;
constexpr DWORD KEY_EDIT_POLL_MS = 50;
// lParam: a SKeyRecord*; sets the captured key and its text. Answers 1, 0 (logged) for null.
constexpr UINT WM_KEYEDIT_SETKEY = WM_APP + 1;
constexpr DWORD KEY_EDIT_PADS = 16;

class CKeyEditBox final : public Platform::Ui::IControlHook {
public:
    CKeyEditBox();
    ~CKeyEditBox() override;  // detaches
    CKeyEditBox(const CKeyEditBox&) = delete;
    CKeyEditBox& operator=(const CKeyEditBox&) = delete;

    // Hooks the edit control (after detaching from any other), keeps the allowed modifiers and the
    // 16 pads (null: none) and starts the 50 ms poll. False (logged) for a missing control.
    bool Attach(Platform::Ui::CDialogState* dialog, WORD edit, DWORD allowedModifiers, CJoyStick* const* pads);
    // Stops the poll and gives the control its previous hook back; true also when not attached.
    bool Detach();
    // Keyboard, DirectInput (pad 0..15, -1 any) or XInput; clears the captured key and the text.
    void SetMode(DWORD mode, LONG padIndex);
    const SKeyRecord& GetKey() const { return m_key; }
    bool IsAttached() const { return m_dialog != nullptr; }

    bool OnControlMessage(Platform::Ui::CDialogState& dialog, WORD id, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result) override;

private:
    void InrShow(const SKeyRecord& key, bool always);
    void InrPoll();

    Platform::Ui::CDialogState* m_dialog = nullptr;
    WORD m_edit = 0;
    Platform::Ui::IControlHook* m_previous = nullptr;
    DWORD m_allowed = 0;
    DWORD m_mode = KEY_EDIT_MODE_KEYBOARD;
    LONG m_padIndex = -1;
    SKeyRecord m_key{0, 0, 0, 0};
    BYTE m_heldCtrl = 0, m_heldShift = 0, m_heldAlt = 0;
    CJoyStick* m_pads[KEY_EDIT_PADS] = {};
    std::unique_ptr<C360Controller> m_xinput;
};
