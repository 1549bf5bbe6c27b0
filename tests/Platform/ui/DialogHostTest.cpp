/*
 * Runs a modal dialog to its end once per scripted case, with the steps passed through an
 * environment variable, and compares the returned result, the commands the handler recorded and
 * whether a frame was drawn.
 */
#include "Platform/ui/DialogHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/win/MessageBox.h"
#include "tests/support/DialogLogicKit.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Platform::Ui::CDialogState;

struct SHostCase {
    const char* steps;  // null: none
    bool endAtInit;
    LONG_PTR result;
    std::vector<WORD> commands;
    bool drawn;
};

TEST(DialogHostTest, ScriptedStepsDriveTheDialogAndAHeadlessDialogNeverWaits) {
    // IDOK is 1, so click:1 presses OK: the first case records 5, passes over the unknown step,
    // then ends with IDOK.
    const SHostCase cases[] = {
        {"wait:30,click:5,bogus,click:1", false, IDOK, {5, IDOK}, true},
        {"click:5", false, IDCANCEL, {5, IDCANCEL}, true},  // steps ran out: cancel sent
        {nullptr, false, IDCANCEL, {IDCANCEL}, true},
        {"click:1", true, 7, {}, false},  // ended before showing: no window at all
    };
    for (const SHostCase& c : cases) {
        // Must be in place before the dialog runs, and is renewed for each case.
        TestSupport::CScopedEnv steps("TALVONEX_DIALOG_STEPS", c.steps);
        TestSupport::CRecordingDialogLogic logic;
        logic.endAtInit = c.endAtInit;
        int frames = 0;
        Platform::Ui::SetDialogFrameHook(
            [&](const CDialogState&, UINT, UINT, const std::vector<BYTE>&) { ++frames; });
        const LONG_PTR result =
            Platform::Ui::RunModalDialog(TestSupport::ButtonsDialogForm(), &logic, nullptr);
        // The hook captures this iteration's frames by reference, so it is removed before that
        // variable goes.
        Platform::Ui::SetDialogFrameHook(nullptr);
        EXPECT_EQ(result, c.result) << (c.steps ? c.steps : "none");
        EXPECT_EQ(logic.commands, c.commands) << (c.steps ? c.steps : "none");
        EXPECT_EQ(frames > 0, c.drawn) << (c.steps ? c.steps : "none");
    }
}

}  // namespace
