// The save comment dialog (resource 163): the player types a comment of at most 32 characters for
// the save about to be written. It is modal to the main window and drawn by the overlay dialog
// host over the game, so the screen that opens it waits for it frame by frame. Main thread only.
#pragma once

#include <string>

#include "Platform/ui/DialogState.h"
#include "Platform/win/WinError.h"

constexpr WORD IDD_SAVE_COMMENT = 163;
constexpr WORD IDC_SAVE_COMMENT_EDIT = 1025;
constexpr size_t SAVE_COMMENT_MAX_CHARS = 32;
// Units the caller's buffer takes at most, the terminator included.
constexpr size_t SAVE_COMMENT_COPY_UNITS = 64;
constexpr HRESULT E_SAVE_COMMENT_CANCELLED = MakeHr(0x800704C7);

const Platform::Ui::SDialogTemplate& GetSaveCommentDialogForm();

class CSaveCommentDialog : public Platform::Ui::IDialogHandler {
public:
    // Opens the dialog for the slot with the scene title (its caption) and the comment to edit.
    // E_FAIL (logged) while another overlay dialog is open.
    HRESULT Open(DWORD slot, const WCHAR* title, const WCHAR* comment);
    // S_FALSE while the dialog is open; then once: 0 for OK (the text in m_Text), 0x800704C7 for
    // cancel, E_FAIL otherwise.
    HRESULT Poll();
    bool IsOpen() const { return m_Open; }

    void OnInitDialog(Platform::Ui::CDialogState& dialog) override;
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    void OnEditUpdate(Platform::Ui::CDialogState& dialog, WORD id) override;
    void OnDestroy(Platform::Ui::CDialogState& dialog) override;
    // The open dialog's state (null when none), as the host and tests drive it.
    Platform::Ui::CDialogState* State() const { return m_pState; }

    // What OK took: at most 63 units.
    std::u16string m_Text;

private:
    DWORD m_Slot = 0;
    std::u16string m_Title;
    std::u16string m_Initial;
    bool m_Open = false;
    Platform::Ui::CDialogState* m_pState = nullptr;
};
