/*
 * Opens message dialogs through their Es and Inter creation functions, drives them with simulated
 * input and checks their size, answer and drawing. A typical test opens a dialog, runs frames
 * until it waits for the player, presses something, then runs frames until the task slot is
 * cleared, which must happen before the slot is used again. The dialog is a child task of the one
 * in the slot, so its state is reached through that outer task's work. Confirmation switches and
 * the animation setting live in the global g_SystemInf, which the tests change.
 */
#include "Common/WindowControl/MessageDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/DialogKit.h"

namespace {

class MessageDialogTest : public ::testing::Test {
protected:
    // Puts the global settings back to their defaults. Otherwise a confirmation that one test
    // switched off would make a later test's request return S_FALSE and open nothing.
    ~MessageDialogTest() override { g_SystemInf = CSystemInf(); }

    HRESULT OpenEs(DWORD confirmId, const WCHAR* text = u"AB") {
        return CreateMessageDialogEs(&es, kit.parent, 0, 100, &result, text, confirmId, 0, 0);
    }
    // Returns null when the slot is empty, so it can be polled before a dialog opens and after it
    // has gone.
    CTWork_MessageDialogEs* Es() const {
        return es ? static_cast<CTWork_MessageDialogEs*>(es->GetWork()) : nullptr;
    }
    // Goes from the slot's work to the child task and on to that task's work. It returns null
    // until the child exists, so a test must wait before it dereferences the pointer.
    CTWork_MessageDialog* Dialog() const {
        CTaskInfo* task = Es() ? Es()->m_pDialog : nullptr;
        return task ? static_cast<CTWork_MessageDialog*>(task->GetWork()) : nullptr;
    }
    // Stops once the child dialog exists and has reached its waiting phase. Tests assert this
    // first, because both the pointer from Dialog() and the reaction to input depend on it.
    bool WaitForPlayer() {
        return kit.world.FrameUntil([this] { return Dialog() && Dialog()->m_Phase == DIALOG_PHASE_WAIT; });
    }

    TestSupport::CDialogWorld kit;
    CTaskInfo* es = nullptr;
    // 0xEE is neither of the answers 0 and 1, so a result that was not written shows up as a
    // failure.
    BYTE result = 0xEE;
};

TEST(MessageDialogSizeTest, TextMinimumWidthAndCheckBox) {
    // Without a box the expected size is the text plus 80 each way, 300 x 22 giving 380 x 102,
    // unless the minimum width is larger. With a box the height is the text plus 85: 22 gives 107
    // and 46 gives 131.
    const struct {
        INT textWidth, textHeight;
        bool check;
        LONG width, height;
    } cases[] = {
        {300, 22, false, 380, 102},
        {20, 22, false, 110, 102},  // the frame's columns need 110
        {100, 22, true, 303, 107},  // the box is wider than the text
        {400, 46, true, 480, 131},
    };
    for (const auto& c : cases) {
        const SIZE size =
            MessageDialogSize(c.textWidth, c.textHeight, c.check, DIALOG_CHECK_WIDTH, DIALOG_CHECK_HEIGHT);
        EXPECT_EQ(size.cx, c.width) << c.textWidth;
        EXPECT_EQ(size.cy, c.height) << c.textWidth;
    }
}

// The measured text sizes the dialog; the box stands centred 50 below the text's top edge.
TEST_F(MessageDialogTest, TheDialogIsSizedAroundItsTextAndCentresItsBox) {
    // CONFIRM_ALWAYS_ON gives a dialog without a usable box, and the numbered confirmation 3 gives
    // one with it.
    for (const DWORD confirmId : {CONFIRM_ALWAYS_ON, 3u}) {
        ASSERT_EQ(OpenEs(confirmId, u"ABCDEFGHIJ"), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        // The reference points into the task's work, so it may be used only until the cancel below
        // makes the dialog go.
        const CTWork_MessageDialog& dialog = *Dialog();
        const bool check = confirmId == 3;
        EXPECT_EQ(dialog.m_pCheckFlag != nullptr, check);
        EXPECT_GT(dialog.m_TextWidth, 100);
        EXPECT_GE(dialog.m_TextHeight, 22);
        const SIZE size = MessageDialogSize(dialog.m_TextWidth, dialog.m_TextHeight, check,
                                            DIALOG_CHECK_WIDTH, DIALOG_CHECK_HEIGHT);
        EXPECT_EQ(dialog.m_Width, size.cx);
        EXPECT_EQ(dialog.m_Height, size.cy);
        // The dialog is centred on the 800 x 600 screen, with halves rounded down: a width of 303
        // puts the left edge at 400 - 151 = 249.
        const INT left = 400 - dialog.m_Width / 2, top = 300 - dialog.m_Height / 2;
        EXPECT_EQ(dialog.m_pRoot->GetAbsoluteX(), left);
        EXPECT_EQ(dialog.m_pRoot->GetAbsoluteY(), top);
        const GsUIF::CItem* box = dialog.m_Check.item;
        // Here the half width is rounded up, unlike in left. For a width of 303 the box is centred
        // on 249 + 152 = 401, so using the same rounding for both would be one pixel off for odd
        // widths.
        EXPECT_EQ(box->GetAbsoluteX(), left + (dialog.m_Width + 1) / 2 - DIALOG_CHECK_WIDTH / 2);
        EXPECT_EQ(box->GetAbsoluteY(), top + dialog.m_TextHeight + 50);
        // The box item exists in both forms. Without a confirmation to switch it is only disabled,
        // so its position can be checked either way.
        EXPECT_EQ(box->IsDisabled(), !check);
        kit.world.Press(INPUT_CANCEL);
        ASSERT_TRUE(kit.FramesUntilGone(es));
    }
}

// Without a box every direction, menu and switch key closes the dialog; with one they do not,
// while cancel closes both.
TEST_F(MessageDialogTest, KeysCloseTheDialogUnlessItHasABox) {
    const struct {
        DWORD confirmId;
        ULONGLONG key;
        bool closes;
    } cases[] = {
        {CONFIRM_ALWAYS_ON, INPUT_UP, true},
        {CONFIRM_ALWAYS_ON, INPUT_MENU, true},
        {CONFIRM_ALWAYS_ON, INPUT_NEXT, true},
        {3, INPUT_UP, false},
        {3, INPUT_RIGHT, false},
        {3, INPUT_CANCEL, true},
        {CONFIRM_ALWAYS_ON, INPUT_CANCEL, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(OpenEs(c.confirmId), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        // Reset for each case, since the answer from the previous round would otherwise satisfy
        // the check at the end.
        result = 0xEE;
        kit.world.Press(c.key);
        kit.world.Frame();
        // One frame after the key the dialog has left the waiting phase, but its work can still be
        // read. The task itself goes during the later frames.
        EXPECT_EQ(Dialog()->m_Phase != DIALOG_PHASE_WAIT, c.closes) << c.confirmId << " " << c.key;
        // A key that is ignored leaves the dialog open, so cancel closes it here and the slot is
        // free for the next case.
        if (!c.closes) {
            kit.world.Press(INPUT_CANCEL);
            kit.world.Frame();
        }
        ASSERT_TRUE(kit.FramesUntilGone(es));
        EXPECT_EQ(result, 0) << "closed by a key";
    }
}

// A direction on a dialog with a box moves the focus nowhere, quietly: the box's links say "no
// neighbour", which the control library knows, so nothing is logged as an error.
TEST_F(MessageDialogTest, DirectionKeysOnTheBoxLogNoError) {
    ASSERT_EQ(OpenEs(3), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    const auto errors = [this] {
        size_t count = 0;
        for (const auto& line : kit.world.log.Lines())
            count += line.level == LOG_ERROR ? 1 : 0;
        return count;
    };
    // Taken as a baseline, so that only errors logged by the key presses count and not those from
    // the setup.
    const size_t before = errors();
    for (const ULONGLONG key : {INPUT_UP, INPUT_DOWN, INPUT_LEFT, INPUT_RIGHT}) {
        // The focus is set again for each key, so every direction starts from the box whatever the
        // previous press did.
        ASSERT_TRUE(Dialog()->m_Check.item->SetFocus(0));
        kit.world.Press(key);
        kit.world.Frame();
        EXPECT_EQ(Dialog()->m_Phase, DIALOG_PHASE_WAIT) << key;
    }
    EXPECT_EQ(errors(), before);
    kit.world.Press(INPUT_CANCEL);
    ASSERT_TRUE(kit.FramesUntilGone(es));
}

// The answer tells the pointer from the keys: either mouse button gives 1 and decide gives 0. A
// click also takes longer, as the dialog still waits one frame after the press and closes in the
// frames that follow.
TEST_F(MessageDialogTest, AClickAnswersOneAndDecideZero) {
    const struct {
        ULONGLONG action;
        BYTE result;
    } cases[] = {{INPUT_LEFT_CLICK, 1}, {INPUT_RIGHT_CLICK, 1}, {INPUT_DECIDE, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(OpenEs(CONFIRM_ALWAYS_ON), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        result = 0xEE;
        kit.world.Press(c.action);
        kit.world.Frame();
        if (c.action != INPUT_DECIDE) {
            EXPECT_EQ(Dialog()->m_Phase, DIALOG_PHASE_WAIT) << "until the button is up";
        }
        ASSERT_TRUE(kit.FramesUntilGone(es));
        EXPECT_EQ(result, c.result) << c.action;
    }
}

TEST_F(MessageDialogTest, ASwitchedOffConfirmationAnswersWithoutShowing) {
    g_SystemInf.SetConfirm(5, false);
    // S_FALSE counts as success for the SUCCEEDED macro, but no task is created and the slot stays
    // null. A caller that needs a dialog has to compare with S_OK.
    EXPECT_EQ(OpenEs(5), S_FALSE);
    EXPECT_EQ(OpenEs(CONFIRM_ALWAYS_OFF), S_FALSE);
    EXPECT_EQ(es, nullptr);
    BYTE interResult = 0xEE;
    EXPECT_EQ(CreateMessageDialogInter(&es, &interResult, u"A", 5), S_FALSE);
    EXPECT_EQ(es, nullptr);
    // The Inter form must not leave a scene waiting either, or the next frame would enter one that
    // has nothing to ask.
    EXPECT_EQ(GetPendingSceneRoot(), nullptr);
    EXPECT_EQ(OpenEs(CONFIRM_ALWAYS_ON, u"A"), S_OK);
    EXPECT_EQ(CreateMessageDialogEs(&es, kit.parent, 0, 0, &result, u"A", CONFIRM_ALWAYS_ON, 5, 0),
              E_INVALIDARG);
}

// Ticking the box and closing switches the confirmation off, so the next request answers at once;
// closing with the box left clear keeps it on.
TEST_F(MessageDialogTest, ATickedBoxAnswersTheNextRequest) {
    // The order matters: the round with the clear box has to come first, because the ticked round
    // switches confirmation 5 off and OpenEs would then return S_FALSE.
    for (const bool tick : {false, true}) {
        ASSERT_EQ(OpenEs(5), S_OK);
        ASSERT_TRUE(WaitForPlayer());
        if (tick) {
            // Decide acts on the focused item. With the focus on the box it sets the flag, while
            // elsewhere in these tests it closes the dialog.
            ASSERT_TRUE(Dialog()->m_Check.item->SetFocus(0));
            kit.world.Press(INPUT_DECIDE);
            kit.world.Frame();
            EXPECT_EQ(Es()->m_CheckFlag, 1);
            EXPECT_EQ(Dialog()->m_Phase, DIALOG_PHASE_WAIT) << "decide on the box only ticks it";
        }
        kit.world.Press(INPUT_CANCEL);
        ASSERT_TRUE(kit.FramesUntilGone(es));
        EXPECT_EQ(g_SystemInf.IsConfirm(5), !tick);
    }
    EXPECT_EQ(OpenEs(5), S_FALSE);
}

// The Inter form opens as a new scene over a copy of the screen and pops it after the answer.
TEST_F(MessageDialogTest, TheInterFormRunsAsASceneOverTheScreenCopy) {
    CTaskInfo* inter = nullptr;
    BYTE interResult = 0xEE;
    ASSERT_EQ(CreateMessageDialogInter(&inter, &interResult, u"AB", CONFIRM_ALWAYS_ON), S_OK);
    // Only one scene can be pending, so a second request before the next frame is refused and its
    // slot stays null.
    CTaskInfo* pending = nullptr;
    EXPECT_EQ(CreateMessageDialogInter(&pending, &interResult, u"AB", CONFIRM_ALWAYS_ON),
              E_TASK_PENDING_ROOT);
    EXPECT_EQ(pending, nullptr);
    // The request only queues the scene root. This frame enters it and takes the depth from 0 to
    // 1.
    kit.world.Frame();
    EXPECT_EQ(g_pTaskController->GetSceneDepth(), 1u);
    // The work belongs to the running task, so it is read only before the dialog is answered.
    auto* work = static_cast<CTWork_MessageDialogInter*>(inter->GetWork());
    ASSERT_TRUE(kit.world.FrameUntil([work] {
        auto* dialog =
            work->m_pDialog ? static_cast<CTWork_MessageDialog*>(work->m_pDialog->GetWork()) : nullptr;
        return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
    }));
    EXPECT_TRUE(IsTaskAlive(work->m_Copy.m_pBgTask));
    EXPECT_NE(work->m_Copy.m_pCopy, nullptr);
    kit.world.Press(INPUT_DECIDE);
    ASSERT_TRUE(kit.FramesUntilGone(inter));
    EXPECT_EQ(interResult, 0);
    // The scene is popped after its task has gone, so one more frame is run before the depth is
    // checked.
    kit.world.Frame();
    EXPECT_EQ(g_pTaskController->GetSceneDepth(), 0u);
}

// With animation off the window is drawn whole at once: its picture inside, nothing outside.
TEST_F(MessageDialogTest, TheWindowIsDrawnOverItsRectangle) {
    // Set before opening, so that the window has its full size when the screen is read.
    g_SystemInf.SetInterfaceAnimation(false);
    ASSERT_EQ(OpenEs(CONFIRM_ALWAYS_ON), S_OK);
    ASSERT_TRUE(WaitForPlayer());
    kit.world.Frame();
    const CTWork_MessageDialog& dialog = *Dialog();
    const INT left = 400 - dialog.m_Width / 2, top = 300 - dialog.m_Height / 2;
    const std::vector<DWORD> screen = kit.world.Screen();
    // Finds a pixel in rows of 800 and drops the alpha byte, so only the colour is compared.
    const auto at = [&screen](INT x, INT y) { return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
    // The points lie 4 pixels inside the edges and 2 outside them, so a window that is shifted or
    // wrongly sized by more than that fails.
    EXPECT_EQ(at(left + 4, top + 20), TestSupport::kDialogWindowRgb);
    EXPECT_EQ(at(left + dialog.m_Width - 4, top + dialog.m_Height - 4), TestSupport::kDialogWindowRgb);
    EXPECT_EQ(at(left - 2, top + 20), 0u);
    EXPECT_EQ(at(left + 4, top + dialog.m_Height + 2), 0u);
}

// The sample game's dialog art: both pictures are large enough for the frame and the box pictures,
// and a dialog with a box shows the frame and the box over a black screen.
TEST(MessageDialogSampleTest, TheSampleArtCarriesTheFrameAndTheBox) {
    TestSupport::CWindowUiWorld world;
    TestSupport::CTextFonts fonts;
    // The folder comes from an environment variable, or is the current directory when that is not
    // set.
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path archive = std::filesystem::path(binDir ? binDir : ".") / "data" / "wnd.arc";
    ASSERT_TRUE(std::filesystem::exists(archive)) << "the sample data is built with the program";
    // The archive has to be in the test's own directory before the resources are initialised, and
    // the textures are uploaded only after that.
    std::filesystem::copy_file(archive, world.dir.Path() / "wnd.arc");
    ASSERT_EQ(InitDialogResources(), S_OK);
    ASSERT_EQ(UploadDialogTextures(), S_OK);
    EXPECT_GE(GetDialogTextures()[0]->GetSize(), 162u);
    EXPECT_GE(GetDialogTextures()[1]->GetSize(), 256u);
    g_SystemInf.SetInterfaceAnimation(false);
    CTaskInfo* es = nullptr;
    BYTE result = 0;
    ASSERT_EQ(CreateMessageDialogEs(&es, nullptr, 0, 100, &result, u"AB", 3, 0, 0), S_OK);
    CTWork_MessageDialog* dialog = nullptr;
    // The lambda also stores the dialog's work in the outer variable, which stays usable until the
    // cancel below.
    ASSERT_TRUE(world.FrameUntil([&] {
        auto* work = es ? static_cast<CTWork_MessageDialogEs*>(es->GetWork()) : nullptr;
        dialog = work && work->m_pDialog ? static_cast<CTWork_MessageDialog*>(work->m_pDialog->GetWork())
                                         : nullptr;
        return dialog && dialog->m_Phase == DIALOG_PHASE_WAIT;
    }));
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    const auto at = [&screen](INT x, INT y) { return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF; };
    // The colours of the sample art are not fixed here, so the check is only that something other
    // than black was drawn.
    EXPECT_NE(at(400 - dialog->m_Width / 2 + 20, 300), 0u) << "the window";
    const GsUIF::CItem* box = dialog->m_Check.item;
    EXPECT_NE(at(box->GetAbsoluteX() + 1, box->GetAbsoluteY() + 7), 0u) << "the box's edge";
    world.Press(INPUT_CANCEL);
    EXPECT_TRUE(world.FrameUntil([&es] { return es == nullptr; }));
    // The textures are released only after the dialog has gone, as it draws from them.
    ReleaseDialogTextures();
    // A dialog set up after the release has no frame texture to draw from, not a freed one.
    SMessageDialogParam param{};
    ASSERT_EQ(SetDefaultMessageDialogParam(&param), S_OK);
    EXPECT_EQ(param.windowFrames[0].texture, nullptr);
}

}  // namespace
