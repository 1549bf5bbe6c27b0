// The dialog of the host tests, two buttons and a check box, and a logic that records every
// command: OK ends the dialog, and Cancel too where the test asks (a logic that ignores it shows
// what a host does when nothing ends the dialog).
#pragma once

#include <vector>

#include "Platform/ui/DialogState.h"

namespace TestSupport {

class CRecordingDialogLogic final : public Platform::Ui::IDialogHandler {
public:
    void OnInitDialog(Platform::Ui::CDialogState& dialog) override {
        if (endAtInit) dialog.EndDialog(7);
    }
    void OnCommand(Platform::Ui::CDialogState& dialog, WORD id) override {
        commands.push_back(id);
        if (id == IDOK || (endOnCancel && id == IDCANCEL)) dialog.EndDialog(id);
    }
    void OnSelectionChange(Platform::Ui::CDialogState&, WORD) override {}
    void OnMouseMove(Platform::Ui::CDialogState&, WORD) override {}
    void OnTimer(Platform::Ui::CDialogState&, UINT_PTR) override {}
    bool endAtInit = false;
    bool endOnCancel = false;
    std::vector<WORD> commands;
};

inline const Platform::Ui::SDialogTemplate& ButtonsDialogForm() {
    using K = Platform::Ui::EControlKind;
    static const Platform::Ui::SDialogTemplate form{u"dialog",
                                                    {120, 60},
                                                    {{IDOK, K::DefaultButton, u"OK", {10, 40, 50, 54}},
                                                     {IDCANCEL, K::Button, u"Cancel", {60, 40, 100, 54}},
                                                     {5, K::CheckBox, u"check", {10, 10, 100, 20}}}};
    return form;
}

}  // namespace TestSupport
