#include "Platform/ui/DialogHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/MessageBox.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Platform::Ui::CDialogState;
using Platform::Ui::EControlKind;
using Platform::Ui::SDialogTemplate;

// Ends with IDOK on button 1 and records every command.
class COkHandler final : public Platform::Ui::IDialogHandler {
public:
    void OnInitDialog(CDialogState& dialog) override {
        if (endAtInit) dialog.EndDialog(7);
    }
    void OnCommand(CDialogState& dialog, WORD id) override {
        commands.push_back(id);
        if (id == IDOK) dialog.EndDialog(IDOK);
    }
    void OnSelectionChange(CDialogState&, WORD) override {}
    void OnMouseMove(CDialogState&, WORD) override {}
    void OnTimer(CDialogState&, UINT_PTR) override {}
    bool endAtInit = false;
    std::vector<WORD> commands;
};

const SDialogTemplate& Form() {
    using K = EControlKind;
    static const SDialogTemplate form{u"host",
                                      {120, 60},
                                      {{IDOK, K::DefaultButton, u"OK", {10, 40, 50, 54}},
                                       {IDCANCEL, K::Button, u"Cancel", {60, 40, 100, 54}},
                                       {5, K::CheckBox, u"check", {10, 10, 100, 20}}}};
    return form;
}

struct SHostCase {
    const char* steps;  // null: none
    bool endAtInit;
    LONG_PTR result;
    std::vector<WORD> commands;
    bool drawn;
};

TEST(DialogHostTest, ScriptedStepsDriveTheDialogAndAHeadlessDialogNeverWaits) {
    const SHostCase cases[] = {
        {"wait:30,click:5,bogus,click:1", false, IDOK, {5, IDOK}, true},
        {"click:5", false, IDCANCEL, {5, IDCANCEL}, true},  // steps ran out: cancel sent
        {nullptr, false, IDCANCEL, {IDCANCEL}, true},
        {"click:1", true, 7, {}, false},  // ended before showing: no window at all
    };
    for (const SHostCase& c : cases) {
        TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", c.steps);
        COkHandler logic;
        logic.endAtInit = c.endAtInit;
        int frames = 0;
        Platform::Ui::SetDialogFrameHook([&](const CDialogState&, UINT, UINT, const std::vector<BYTE>&) { ++frames; });
        const LONG_PTR result = Platform::Ui::RunModalDialog(Form(), &logic, nullptr);
        Platform::Ui::SetDialogFrameHook(nullptr);
        EXPECT_EQ(result, c.result) << (c.steps ? c.steps : "none");
        EXPECT_EQ(logic.commands, c.commands) << (c.steps ? c.steps : "none");
        EXPECT_EQ(frames > 0, c.drawn) << (c.steps ? c.steps : "none");
    }
}

}  // namespace
