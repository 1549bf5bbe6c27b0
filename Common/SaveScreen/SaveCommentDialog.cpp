/*
 * Lets the player edit a save comment in an overlay dialog while the game keeps running. Open
 * stores the slot and texts and starts the dialog, whose callbacks fill the edit box, hold it to
 * its limit and take the text on OK. The screen calls Poll each frame until it stops answering
 * S_FALSE, and reads m_Text after S_OK.
 */
#include "Common/SaveScreen/SaveCommentDialog.h"

#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/Format.h"
#include "Platform/win/MessageBox.h"

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;
using Platform::Ui::IDC_STATIC;
using Platform::Ui::SDialogTemplate;

// A control's four numbers are its left, top, right and bottom edges: OK spans x 95 to 145 and
// cancel starts at 149.
const SDialogTemplate& GetSaveCommentDialogForm() {
    static const SDialogTemplate form{
        u"コメント",
        {206, 74},
        {
            {IDC_STATIC, EControlKind::Label, u"セーブデータのコメントを入力して下さい\n※３２文字まで", {7, 7, 199, 27}},
            {IDC_SAVE_COMMENT_EDIT, EControlKind::Edit, u"", {7, 31, 199, 45}},
            {IDOK, EControlKind::DefaultButton, u"OK", {95, 53, 145, 67}},
            {IDCANCEL, EControlKind::Button, u"キャンセル", {149, 53, 199, 67}},
        },
        true};
    return form;
}

HRESULT CSaveCommentDialog::Open(DWORD slot, const WCHAR* title, const WCHAR* comment) {
    m_Slot = slot;
    m_Title = title ? title : u"";
    m_Initial = comment ? comment : u"";
    // Drops the text of an earlier dialog, so a cancelled one leaves m_Text empty.
    m_Text.clear();
    if (!Platform::Ui::OpenOverlayDialog(GetSaveCommentDialogForm(), this, GetMainWindowHandle()))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"save comment : dialog not opened for slot %u", slot);
    m_Open = true;
    Log(SRC_LOC, LOG_REPORT, u"save comment : dialog opened for slot %u", slot);
    return S_OK;
}

// S_FALSE counts as success for SUCCEEDED, so compare with S_OK itself. The result is handed out
// once; a further call answers E_FAIL until Open succeeds again.
HRESULT CSaveCommentDialog::Poll() {
    if (!m_Open) return E_FAIL;
    if (Platform::Ui::IsOverlayDialogOpen()) return S_FALSE;
    m_Open = false;
    const auto result = Platform::Ui::TakeOverlayDialogResult();
    if (result && *result == IDOK) return S_OK;
    if (result && *result == IDCANCEL) return E_SAVE_COMMENT_CANCELLED;
    return E_FAIL;
}

void CSaveCommentDialog::OnInitDialog(CDialogState& dialog) {
    m_pState = &dialog;
    // Slot 3 gives a caption starting with "No.03 - ".
    dialog.SetTitle(Platform::Format(u"No.%02u - %s", m_Slot, m_Title.c_str()));
    std::u16string initial = m_Initial.substr(0, SAVE_COMMENT_MAX_CHARS);
    dialog.SetItemText(IDC_SAVE_COMMENT_EDIT, initial);
    dialog.SetFocus(IDC_SAVE_COMMENT_EDIT);
}

void CSaveCommentDialog::OnCommand(CDialogState& dialog, WORD id) {
    if (id == IDOK) {
        // Cut to 63 units, which leaves the terminator its place in a 64-unit buffer.
        m_Text = dialog.GetItemText(IDC_SAVE_COMMENT_EDIT).substr(0, SAVE_COMMENT_COPY_UNITS - 1);
        dialog.EndDialog(IDOK);
    } else if (id == IDCANCEL) {
        dialog.EndDialog(IDCANCEL);
    }
}

void CSaveCommentDialog::OnEditUpdate(CDialogState& dialog, WORD id) {
    // The edit box takes at most 32 characters, as its limit would keep it.
    if (id != IDC_SAVE_COMMENT_EDIT) return;
    const std::u16string text = dialog.GetItemText(id);
    // Text of exactly 32 units isn't set again, so an update raised by this call would end here.
    if (text.size() > SAVE_COMMENT_MAX_CHARS) dialog.SetItemText(id, text.substr(0, SAVE_COMMENT_MAX_CHARS));
}

void CSaveCommentDialog::OnDestroy(CDialogState&) {
    // Keeps State from handing out a dialog that is gone.
    m_pState = nullptr;
}
