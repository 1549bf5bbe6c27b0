/*
 * Opens query dialogs through their Es and Inter creation functions and checks the layout, focus,
 * answers and drawing. Tests open a dialog, run frames until it waits for the player, send input,
 * and run frames until the task or its scene has gone. The answer is the number of the chosen
 * button counted from 1, or 0 for cancel, while the button arrays and the default index count from
 * 0. The pointer flag goes both ways: the dialog writes whether the mouse gave the answer, and a
 * flag already set keeps the next dialog's default button unfocused.
 */
#include "Common/WindowControl/QueryDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/DialogKit.h"

namespace {

// Two buttons, the first the keys' default, cancel allowed.
constexpr DWORD kCancellableChoice = QUERY_STYLE_CHOICE | QUERY_CANCEL_ALLOWED;

class QueryDialogTest : public ::testing::Test {
protected:
    // The tests switch a confirmation and the animation off in the global settings, so these are
    // reset for whichever test runs next.
    ~QueryDialogTest() override { g_SystemInf = CSystemInf(); }

    // Null labels ask for the default ones. The answer and the pointer flag go to fixture members,
    // which keep their values from one dialog to the next within a test.
    HRESULT OpenEs(DWORD flags, DWORD confirmId = CONFIRM_ALWAYS_ON, const WCHAR* label1 = nullptr,
                   const WCHAR* label2 = nullptr) {
        return CreateQueryDialogEs(&es, kit.parent, 10, 100, &result, &pointerFlag, u"AB", label1, label2,
                                   nullptr, nullptr, flags, nullptr, confirmId, QUERY_DIALOG_ROOT_ID,
                                   nullptr);
    }
    CTWork_QueryDialogEs* Es() const {
        return es ? static_cast<CTWork_QueryDialogEs*>(es->GetWork()) : nullptr;
    }
    CTWork_QueryDialog* Dialog() const {
        CTaskInfo* task = Es() ? Es()->m_pDialog : nullptr;
        return task ? static_cast<CTWork_QueryDialog*>(task->GetWork()) : nullptr;
    }
    // Needed before a test relies on the focus, because the default button gets it only when the
    // fade-in is over.
    bool WaitForPlayer() {
        return kit.world.FrameUntil([this] { return Dialog() && Dialog()->m_Phase == DIALOG_PHASE_WAIT; });
    }
    // The button that holds the focus, -1 for none.
    INT FocusedButton() const {
        // Stops at the button count because the array can be longer than that, and its unused
        // entries have no item to ask. The dialog must exist when this is called.
        for (DWORD i = 0; i < Dialog()->m_ButtonCount; ++i) {
            if (Dialog()->m_Buttons[i].item->HasFocus()) return static_cast<INT>(i);
        }
        return -1;
    }

    TestSupport::CDialogWorld kit;
    CTaskInfo* es = nullptr;
    INT result = -1;
    BYTE pointerFlag = 0;
};

TEST(QueryDialogLayoutTest, WidthsWithTwoAndThreeButtons) {
    // R = 550, B = 22, two buttons of a 60-pixel label: 110 x 50 buttons in a 630 x 142 dialog.
    SQueryDialogLayout layout = QueryDialogLayout(550, 22, 2, 60, false, 0, 0);
    // The button is the label plus 50, 60 + 50 = 110. The dialog is the text plus 80 across, 550 +
    // 80 = 630, and plus 120 down, 22 + 120 = 142.
    EXPECT_EQ(layout.buttonWidth, 110);
    EXPECT_EQ(layout.width, 630);
    EXPECT_EQ(layout.height, 142);
    // Buttons stand their width plus 10 apart, and the row starts half its length left of the
    // centre: 315 - 2 * 120 / 2 = 195, then 195 + 120 = 315. They start 60 above the bottom edge,
    // 142 - 60 = 82.
    const POINT first = QueryDialogButtonPos(layout, 2, 0), second = QueryDialogButtonPos(layout, 2, 1);
    EXPECT_EQ(first.x, 195);
    EXPECT_EQ(first.y, 82);
    EXPECT_EQ(second.x, 315);
    EXPECT_EQ(second.y, 82);
    // A short line and three buttons of a 40-pixel label: the buttons set the width.
    layout = QueryDialogLayout(150, 22, 3, 40, false, 0, 0);
    EXPECT_EQ(layout.buttonWidth, 90);
    // The text alone would need only 150 + 80 = 230, so the larger width for three buttons wins.
    EXPECT_EQ(layout.width, 370);
    // 185 is half of 370, and 150 is half of three steps of 90 + 10. The third button is two
    // steps, 200, further right.
    EXPECT_EQ(QueryDialogButtonPos(layout, 3, 0).x, 185 - 150);
    EXPECT_EQ(QueryDialogButtonPos(layout, 3, 2).x, 185 - 150 + 200);
    // The box: at least its width, and its height plus 4 more below the text.
    layout = QueryDialogLayout(100, 22, 1, 20, true, DIALOG_CHECK_WIDTH, DIALOG_CHECK_HEIGHT);
    EXPECT_EQ(layout.width, DIALOG_CHECK_WIDTH + 80);
    EXPECT_EQ(layout.height, 22 + DIALOG_CHECK_HEIGHT + 124);
}

TEST_F(QueryDialogTest, DefaultLabelsFocusAfterTheFadeInAndDecide) {
    EXPECT_EQ(std::u16string(GetQueryDefaultLabel(2)), u"キャンセル");
    EXPECT_EQ(std::u16string(GetQueryDefaultLabel(4)), u"");
    ASSERT_EQ(OpenEs(kCancellableChoice), S_OK);
    EXPECT_EQ(Es()->m_Labels[0], u"はい");
    EXPECT_EQ(Es()->m_Labels[1], u"いいえ");
    // Waits only until the dialog exists, not until it takes input, so that the state during the
    // fade-in can be seen.
    ASSERT_TRUE(kit.world.FrameUntil([this] { return Dialog() != nullptr; }));
    EXPECT_EQ(Dialog()->m_ButtonCount, 2u);
    EXPECT_EQ(Dialog()->m_Default, 0);
    EXPECT_EQ(FocusedButton(), -1) << "not while fading in";
    ASSERT_TRUE(WaitForPlayer());
    EXPECT_EQ(FocusedButton(), 0);
    EXPECT_EQ(Dialog()->m_Buttons[0].state, 1u);
    // The buttons' frame: the widest label plus 50, the dialog around the measured message.
    const CTWork_QueryDialog& dialog = *Dialog();
    // Both buttons take the width of the wider label, so the layout is computed again from the
    // larger of the two measured widths.
    const INT widest = std::max(dialog.m_LabelWidths[0], dialog.m_LabelWidths[1]);
    EXPECT_GT(dialog.m_LabelWidths[1], dialog.m_LabelWidths[0]) << "いいえ is the longer label";
    const SQueryDialogLayout layout =
        QueryDialogLayout(dialog.m_TextRight, dialog.m_TextBottom, 2, widest, false, 0, 0);
    EXPECT_EQ(dialog.m_Width, layout.width);
    EXPECT_EQ(dialog.m_Height, layout.height);
    // The dialog's top edge plus its height is its bottom edge, and the buttons start 60 above
    // that.
    EXPECT_EQ(dialog.m_Buttons[1].item->GetAbsoluteY(), 300 - layout.height / 2 + layout.height - 60);

    // Changed only now that the default button has its focus, since a flag set at opening would
    // prevent that. The value 7 makes the 0 written for a key answer visible.
    pointerFlag = 7;
    kit.world.Press(INPUT_DECIDE);
    ASSERT_TRUE(kit.FramesUntilGone(es));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pointerFlag, 0);
}

TEST_F(QueryDialogTest, DefaultsOutOfRangeFocusNothingAndArrowsWrap) {
    // Default 3 of two buttons: none.
    ASSERT_EQ(OpenEs(QueryButtonCount(2) | QueryDefaultButton(3) | QUERY_CANCEL_ALLOWED), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    // A default beyond the last button becomes -1 and is not moved to the nearest valid one.
    EXPECT_EQ(Dialog()->m_Default, -1);
    EXPECT_EQ(FocusedButton(), -1);
    // Nothing has the focus yet, so the test gives it to the first button and the arrows have a
    // place to start from.
    Dialog()->m_Buttons[0].item->SetFocus(0);
    kit.world.Press(INPUT_LEFT);
    kit.world.Frame();
    EXPECT_EQ(FocusedButton(), 1) << "left from the first";
    kit.world.Press(INPUT_RIGHT);
    kit.world.Frame();
    EXPECT_EQ(FocusedButton(), 0) << "right from the last";
    kit.world.Press(INPUT_CANCEL);
    ASSERT_TRUE(kit.FramesUntilGone(es));
    EXPECT_EQ(result, 0);
}

// Right click and cancel answer 0 only when the flags allow cancelling; the pointer flag tells which.
TEST_F(QueryDialogTest, RightClickAndCancelWithAndWithoutCancelAllowed) {
    // A pointer value of 9 is the one the loop puts in beforehand, so it means that the refused
    // input left the flag alone.
    const struct {
        DWORD flags;
        ULONGLONG action;
        bool closes;
        BYTE pointer;
    } cases[] = {
        {kCancellableChoice, INPUT_RIGHT_CLICK, true, 1},   {kCancellableChoice, INPUT_CANCEL, true, 0},
        {QUERY_STYLE_CHOICE, INPUT_RIGHT_CLICK, false, 9},  {QUERY_STYLE_CHOICE, INPUT_CANCEL, false, 9},
        {QueryButtonCount(4), INPUT_RIGHT_CLICK, false, 9}, {QueryButtonCount(4), INPUT_CANCEL, false, 9},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(OpenEs(c.flags), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        // Set after the dialog is waiting, so that the checks see only what this action writes.
        result = -1;
        pointerFlag = 9;
        kit.world.Press(c.action);
        kit.world.Frame();
        EXPECT_EQ(Dialog()->m_Phase != DIALOG_PHASE_WAIT, c.closes) << std::hex << c.flags << " " << c.action;
        EXPECT_EQ(pointerFlag, c.pointer) << std::hex << c.flags << " " << c.action;
        if (!c.closes) {
            // The two bits from bit 28 up hold the button count less one, so a field of 3 stands
            // for four buttons.
            EXPECT_EQ(Dialog()->m_ButtonCount, ((c.flags >> 28) & 3) + 1);
            // The dialog is still open and has to be closed through a button. The focus is set by
            // hand so that decide reaches the first button, whatever default the flags chose, and
            // answers 1.
            ASSERT_TRUE(Dialog()->m_Buttons[0].item->SetFocus(0));
            kit.world.Press(INPUT_DECIDE);
        }
        ASSERT_TRUE(kit.FramesUntilGone(es));
        EXPECT_EQ(result, c.closes ? 0 : 1);
    }
}

TEST_F(QueryDialogTest, ClickingAButtonAnswersItsNumberFromThePointer) {
    ASSERT_EQ(OpenEs(kCancellableChoice, CONFIRM_ALWAYS_ON, u"A", u"B"), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    const GsUIF::CItem* second = Dialog()->m_Buttons[1].item;
    // Placing the pointer 5 pixels inside the second button is enough to move the focus there from
    // the default one, before any click.
    kit.world.Pointer(second->GetAbsoluteX() + 5, second->GetAbsoluteY() + 5);
    kit.world.Frame();
    EXPECT_EQ(FocusedButton(), 1);
    kit.world.Press(INPUT_LEFT_CLICK);
    // The click is given two frames before the test starts to wait for the end, as the button's
    // press and release are separate steps.
    kit.world.Frame();
    kit.world.Frame();
    ASSERT_TRUE(kit.FramesUntilGone(es));
    EXPECT_EQ(result, 2);
    EXPECT_EQ(pointerFlag, 1);
    // The same pointer flag keeps the next dialog's default button unfocused.
    ASSERT_EQ(OpenEs(kCancellableChoice), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    EXPECT_FALSE(Dialog()->m_Buttons[0].item->HasFocus());
}

TEST_F(QueryDialogTest, ConfirmationsShowTheBoxOrAnswerAtOnce) {
    EXPECT_EQ(OpenEs(kCancellableChoice, CONFIRM_ALWAYS_OFF), S_FALSE);
    EXPECT_EQ(es, nullptr);
    // CONFIRM_ALWAYS_ON shows no box. Confirmation 6 shows one, and its round also ticks it.
    for (const DWORD id : {CONFIRM_ALWAYS_ON, 6u}) {
        ASSERT_EQ(OpenEs(kCancellableChoice, id), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        EXPECT_EQ(Dialog()->m_pCheckFlag != nullptr, id == 6);
        if (id == 6) {
            ASSERT_TRUE(Dialog()->m_Check.item->SetFocus(0));
            kit.world.Press(INPUT_DECIDE);
            kit.world.Frame();
            EXPECT_EQ(Es()->m_CheckFlag, 1);
            // Decide on the box only ticks it, so the focus has to go back to a button before the
            // next decide can close the dialog.
            ASSERT_TRUE(Dialog()->m_Buttons[1].item->SetFocus(0));
        }
        kit.world.Press(INPUT_DECIDE);
        ASSERT_TRUE(kit.FramesUntilGone(es));
    }
    // The tick takes effect although the second button gave the answer, and the next request with
    // this number opens nothing.
    EXPECT_FALSE(g_SystemInf.IsConfirm(6));
    EXPECT_EQ(OpenEs(kCancellableChoice, 6), S_FALSE);
}

TEST_F(QueryDialogTest, TheEntriesRefuseANullResult) {
    EXPECT_EQ(CreateQueryDialogEs(&es, kit.parent, 10, 100, nullptr, nullptr, u"A", nullptr, nullptr, nullptr,
                                  nullptr, kCancellableChoice, nullptr, CONFIRM_ALWAYS_ON,
                                  QUERY_DIALOG_ROOT_ID, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(CreateQueryDialogInter(0, nullptr, nullptr, u"A", nullptr, nullptr, nullptr, nullptr,
                                     kCancellableChoice, CONFIRM_ALWAYS_ON),
              E_INVALIDARG);
    // Here the result is valid and the message is the null argument, which is refused in the same
    // way.
    EXPECT_EQ(CreateQueryDialogInter(0, &result, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     kCancellableChoice, CONFIRM_ALWAYS_ON),
              E_INVALIDARG);
    // A refused call must leave nothing behind: no task in the slot, no scene waiting to be
    // entered and, after a frame, no exit error.
    EXPECT_EQ(es, nullptr);
    EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    kit.world.Frame();
    EXPECT_FALSE(HasExitError());
}

TEST_F(QueryDialogTest, TheInterFormAnswersAndPopsItsScene) {
    ASSERT_EQ(CreateQueryDialogInter(0, &result, &pointerFlag, u"AB", nullptr, nullptr, nullptr, nullptr,
                                     QUERY_STYLE_CONFIRM, CONFIRM_ALWAYS_ON),
              S_OK);
    // The first request stays pending until a frame has run, so a second one is turned away.
    EXPECT_EQ(CreateQueryDialogInter(0, &result, &pointerFlag, u"AB", nullptr, nullptr, nullptr, nullptr,
                                     QUERY_STYLE_CONFIRM, CONFIRM_ALWAYS_ON),
              E_TASK_PENDING_ROOT);
    kit.world.Frame();
    ASSERT_EQ(g_pTaskController->GetSceneDepth(), 1u);
    // This form hands back no task slot, so the test takes its task from the controller once the
    // frame has entered the scene.
    CTaskInfo* inter = g_pTaskController->GetCurrentRoot();
    auto* work = static_cast<CTaskWork_QueryDialogInter*>(inter->GetWork());
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(kit.world.FrameUntil([work] {
        auto* dialog =
            work->m_pDialog ? static_cast<CTWork_QueryDialog*>(work->m_pDialog->GetWork()) : nullptr;
        return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
    }));
    EXPECT_TRUE(IsTaskAlive(work->m_Copy.m_pBgTask));
    kit.world.Press(INPUT_DECIDE);
    // Without a slot to watch, the return to depth 0 is the sign that the dialog has finished. The
    // work pointer must not be used after this.
    ASSERT_TRUE(kit.world.FrameUntil([] { return g_pTaskController->GetSceneDepth() == 0; }));
    EXPECT_EQ(result, 2) << "the default button, the second";
    EXPECT_EQ(pointerFlag, 0);
}

// The window picture fills the dialog; the button plates, from the second picture, cover the buttons.
TEST_F(QueryDialogTest, TheWindowAndTheButtonPlatesAreDrawn) {
    g_SystemInf.SetInterfaceAnimation(false);
    ASSERT_EQ(OpenEs(kCancellableChoice), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    kit.world.Frame();
    const CTWork_QueryDialog& dialog = *Dialog();
    const INT left = 400 - dialog.m_Width / 2, top = 300 - dialog.m_Height / 2;
    const std::vector<DWORD> screen = kit.world.Screen();
    const auto at = [&screen](INT x, INT y) { return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(left + 4, top + 20), TestSupport::kDialogWindowRgb);
    EXPECT_EQ(at(left - 2, top + 20), 0u);
    for (const SDialogButton& button : dialog.m_Buttons) {
        // Entries beyond the two buttons in use have no item and are skipped.
        if (!button.item) continue;
        // The point is 4 pixels in from the button's left edge and half way down its height of 50.
        // White there shows the plate and not the window behind it.
        EXPECT_EQ(at(button.item->GetAbsoluteX() + 4, button.item->GetAbsoluteY() + 25), 0xFFFFFFu);
    }
}

}  // namespace
