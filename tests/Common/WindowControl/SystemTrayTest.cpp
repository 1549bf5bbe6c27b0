/*
 * Drives the tray bar through a parent task and checks which code a key, a click or the wheel
 * turns into. The parent's move polls the bar in each frame and stores the codes, while messages
 * the bar sends up land in the same work object. Input has to be set before the frame that should
 * see it, and the codes are read after that frame. The timing tests run frames of chosen lengths
 * and read the fade of the bar and the opacity of the auto-save notice between them.
 */
#include "Common/WindowControl/SystemTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Lib/dx/InputPlus.h"
#include "tests/support/SaveFileKit.h"
#include "tests/support/SlotKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CWindowUiWorld;

// The adventure's side of the bar: it polls once or twice in its move (before the bar's own, as a
// parent) and records what the bar offers it, taking the codes it is told to take.
class CParentWork : public ITaskWork {
public:
    // Null until MakeBar() sets it; ParentMove() polls nothing while it is null.
    CTaskInfo* bar = nullptr;
    int polls = 1;
    // Passed to each poll. When set, a left click leaves skip mode running instead of ending it.
    bool keepModes = false;
    std::vector<INT> codes;
    std::vector<DWORD> offered;
    DWORD take = 0;  // a code the parent takes
    // Answer written into the message when the parent takes a code. The tests leave it at 0, and
    // the poll then reports TRAY_TAKEN.
    INT written = 0;
    SWindowFocusMsg lastFocus{};
};

STaskResult ParentMove(CTaskInfo* task) {
    auto* work = static_cast<CParentWork*>(task->GetWork());
    for (int i = 0; i < work->polls && work->bar; ++i) {
        // No test expects this value, so a poll that returns S_OK without writing a code shows up
        // in the comparisons.
        INT code = -99;
        EXPECT_EQ(PollSystemTray(work->bar, &code, work->keepModes), S_OK);
        work->codes.push_back(code);
    }
    return TASK_DONE;
}

// Returns 1 for a message the parent handles and 0 for one it declines, in which case the poll
// goes on to report the code. The code is recorded before that choice, so declined codes are
// listed too.
int ParentMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    auto* work = static_cast<CParentWork*>(task->GetWork());
    if (msg != TASKMSG_RESULT || !work) return 0;
    const auto* head = reinterpret_cast<const STrayCodeMsg*>(arg);
    work->offered.push_back(head->code);
    if (head->code == TRAY_FOCUS_HANDOVER) {
        // Copied, because the tests look at it after the message has returned. No target is filled
        // in, so the focus ends up on no item.
        work->lastFocus = *reinterpret_cast<const SWindowFocusMsg*>(arg);
        return 1;
    }
    if (head->code != work->take) return 0;
    reinterpret_cast<STrayCodeMsg*>(arg)->result = work->written;
    return 1;
}

// The x comes from the button table, relative to the bar's corner; the y is the middle of the
// whole bar. A button with x 40 and width 20 gives TRAY_X + 50.
POINT ButtonCentre(DWORD index) {
    const STrayButtonDef& def = SystemTrayButtons[index];
    return {TRAY_X + def.x + def.width / 2, TRAY_Y + TRAY_HEIGHT / 2};
}

class SystemTrayTest : public ::testing::Test {
protected:
    SystemTrayTest() {
        // The setting is global and some tests leave it switched on, so it is put back to off
        // before each one.
        g_SystemInf.SetSystemTrayAutoHide(false);
        world.WriteWindowPicture("SystemTray.vyk", 200, 160, 0xFFFFFFFF);
        EXPECT_EQ(LoadSystemTrayResources(), S_OK);
        EXPECT_EQ(g_QuickSaveDeque.Init(10, 111, u"quick"), S_OK);
        parentTask = CreateTask(SRC_LOC, &parentSlot, u"parent");
        parent = AttachTaskWorkOf<CParentWork>(parentTask);
        parentTask->SetMoveFunc(ParentMove, nullptr);
        parentTask->SetMessageFunc(ParentMessage);
        EXPECT_TRUE(AddTaskToParent(nullptr, parentTask, 0));
        // This point is off the bar, and with auto-hide on it counts as the pointer having left.
        world.Pointer(400, 300);
    }
    ~SystemTrayTest() override {
        EndTask(parentTask);
        // The ended parent gets a frame to be dealt with before the resources and the save list go
        // away.
        world.Frame();
        ReleaseSystemTrayResources();
        g_QuickSaveDeque.Clear();
    }

    // The bar under the parent, shown as the adventure shows it.
    CTaskInfo* MakeBar(DWORD available = 0xF) {
        // The mask says which save and load functions exist. With the default 0xF save, load,
        // quick save and quick load can all report a code.
        const SSystemTrayCreateParams params{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY,
                                             &g_UIControl, SYSTEM_TRAY_ITEM_ID, available};
        EXPECT_EQ(CreateSystemTrayTask(&barSlot, parentTask, &params), S_OK);
        ShowTask(barSlot);
        EXPECT_EQ(SystemTrayRefreshButtons(barSlot), S_OK);
        // From the next frame on the parent's move polls this bar.
        parent->bar = barSlot;
        world.Frame();
        return barSlot;
    }
    // A valid save in slot 111, which the quick rotation then lists.
    void HaveQuickSave() {
        m_saveFolder = std::make_unique<TestSupport::CSaveFolder>();
        // ASSERT macros return from the enclosing function, so a failure here leaves this helper
        // but not the test that called it.
        ASSERT_EQ(SetLocalSaveData(&m_saveData), S_OK);
        ASSERT_EQ(SaveLocalSave(111, nullptr), S_OK);
        ReleaseLocalSaveData();
        // The constructor's Init ran before the save was written, so the list is built again to
        // pick it up.
        ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
        ASSERT_EQ(g_QuickSaveDeque.GetValidCount(), 1u);
    }
    // Valid only after MakeBar(), as barSlot is null before that.
    CTWork_SystemTray* Bar() const { return static_cast<CTWork_SystemTray*>(barSlot->GetWork()); }
    // The first code the parent's poll saw in the next frame.
    INT Code(DWORD ms = 16) {
        // Old codes are dropped so that front() belongs to this frame. An empty list means the
        // parent did not poll, and gives -1.
        parent->codes.clear();
        world.Frame(ms);
        return parent->codes.empty() ? -1 : parent->codes.front();
    }
    INT PressCode(ULONGLONG action) {
        // The press lasts for the one frame that Code() runs; the frame after it sees the button
        // or key released.
        world.Press(action);
        return Code();
    }
    // Points at the button, presses and releases the left click; the code of the release frame.
    INT ClickCode(DWORD index) {
        const POINT at = ButtonCentre(index);
        world.Pointer(at.x, at.y);
        // The bar needs a frame with the pointer over the button before the press arrives.
        world.Frame();
        world.Press(INPUT_LEFT_CLICK);
        const INT pressFrame = Code();
        EXPECT_EQ(pressFrame, TRAY_TAKEN) << "a click on the bar is taken, so it does not advance the text";
        // The button reports on release, so its code comes one frame after the press.
        const INT code = Code();
        // Moving off the bar keeps the hovered button from affecting the next input.
        world.Pointer(400, 300);
        world.Frame();
        return code;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CWindowUiWorld world;
    CTaskInfo* parentSlot = nullptr;
    CTaskInfo* parentTask = nullptr;
    CParentWork* parent = nullptr;
    CTaskInfo* barSlot = nullptr;
    std::unique_ptr<TestSupport::CSaveFolder> m_saveFolder;
    TestSupport::CMarkSaveData m_saveData;
};

TEST_F(SystemTrayTest, KeysAndClicksGiveTheirCodes) {
    // Has to come before MakeBar(), whose refresh enables quick load only if a quick save exists.
    HaveQuickSave();
    MakeBar();
    // Buttons 2 to 7 have a separate code for a click, while 0, 1 and 8 report the same code
    // either way.
    struct SRow {
        DWORD button;
        ULONGLONG action;
        INT byKey;
        INT byClick;
    };
    const SRow rows[] = {
        {0, INPUT_AUTO_MODE, TRAY_AUTO_MODE, TRAY_AUTO_MODE},
        {1, INPUT_SKIP_MODE, TRAY_SKIP_MODE, TRAY_SKIP_MODE},
        {2, INPUT_BACK_LOG, TRAY_BACK_LOG, TRAY_BACK_LOG_CLICK},
        {3, INPUT_SAVE, TRAY_SAVE, TRAY_SAVE_CLICK},
        {4, INPUT_LOAD, TRAY_LOAD, TRAY_LOAD_CLICK},
        {5, INPUT_QUICK_SAVE, TRAY_QUICK_SAVE, TRAY_QUICK_SAVE_CLICK},
        {6, INPUT_QUICK_LOAD, TRAY_QUICK_LOAD, TRAY_QUICK_LOAD_CLICK},
        {7, INPUT_SETTINGS, TRAY_SETTINGS, TRAY_SETTINGS_CLICK},
        {8, INPUT_HIDE_WINDOWS, TRAY_HIDE_WINDOWS, TRAY_HIDE_WINDOWS},
    };
    for (const SRow& row : rows) {
        EXPECT_EQ(PressCode(row.action), row.byKey) << row.button;
        EXPECT_EQ(ClickCode(row.button), row.byClick) << row.button;
    }
    EXPECT_EQ(PressCode(INPUT_MIDDLE_CLICK), TRAY_HIDE_WINDOWS);
    EXPECT_EQ(PressCode(INPUT_MENU), TRAY_MENU);
    EXPECT_EQ(PressCode(INPUT_RIGHT_CLICK), TRAY_RIGHT_CLICK);
    // One step up opens the back log with the click code; a step down reports nothing.
    world.Wheel(1);
    EXPECT_EQ(Code(), TRAY_BACK_LOG_CLICK);
    world.Wheel(-1);
    EXPECT_EQ(Code(), TRAY_NONE);
    EXPECT_EQ(Code(), TRAY_NONE);

    // The pin toggles the auto-hide setting itself; the parent is offered every code first.
    EXPECT_EQ(ClickCode(TRAY_PIN_BUTTON), TRAY_PIN);
    EXPECT_TRUE(g_SystemInf.IsSystemTrayAutoHide());
    parent->take = TRAY_SAVE;
    // The loop above filled the list with declined codes. Cleared, it shows that one press is
    // offered exactly once.
    parent->offered.clear();
    EXPECT_EQ(PressCode(INPUT_SAVE), TRAY_TAKEN);
    EXPECT_EQ(parent->offered, std::vector<DWORD>{TRAY_SAVE});
}

TEST_F(SystemTrayTest, ASecondPollInAFrameOnlyTellsWhetherTheFirstFoundSomething) {
    MakeBar();
    parent->polls = 2;
    // PressCode() would return only the first poll's code, so the frame is run directly and both
    // entries are compared.
    world.Press(INPUT_SAVE);
    world.Frame();
    EXPECT_EQ(parent->codes, (std::vector<INT>{TRAY_SAVE, TRAY_TAKEN}));
    parent->codes.clear();
    world.Frame();
    EXPECT_EQ(parent->codes, (std::vector<INT>{TRAY_NONE, TRAY_NONE}));
}

TEST_F(SystemTrayTest, DisabledButtonsReportNothing) {
    // Quick save is left out of the mask. Quick load is in it, but still needs an existing quick
    // save.
    MakeBar(TRAY_AVAILABLE_SAVE | TRAY_AVAILABLE_LOAD | TRAY_AVAILABLE_QUICK_LOAD);
    EXPECT_EQ(PressCode(INPUT_QUICK_SAVE), TRAY_NONE);
    EXPECT_EQ(PressCode(INPUT_QUICK_LOAD), TRAY_NONE) << "no quick save exists";
    HaveQuickSave();
    // The new save does not reach the buttons until they are refreshed.
    EXPECT_EQ(SystemTrayRefreshButtons(barSlot), S_OK);
    EXPECT_EQ(PressCode(INPUT_QUICK_LOAD), TRAY_QUICK_LOAD);
    EXPECT_EQ(PressCode(INPUT_SAVE), TRAY_SAVE);
    EXPECT_EQ(SystemTraySetEnabled(barSlot, false), S_OK);
    EXPECT_EQ(PressCode(INPUT_SAVE), TRAY_NONE);
    EXPECT_EQ(SystemTraySetEnabled(nullptr, false), S_FALSE);
}

TEST_F(SystemTrayTest, RegisteredWindowsRestrictTheButtons) {
    MakeBar();
    CTaskInfo* windowSlot = nullptr;
    CTaskInfo* window = CreateTask(SRC_LOC, &windowSlot, u"window");
    EXPECT_EQ(SystemTrayAttachWindow(barSlot, window), E_INVALIDARG) << "not alive yet";
    ASSERT_TRUE(AddTaskToParent(nullptr, window, 0));
    ASSERT_EQ(SystemTrayAttachWindow(barSlot, window), S_OK);
    // Attaching twice succeeds but registers once: the single detach below is enough to remove the
    // window.
    EXPECT_EQ(SystemTrayAttachWindow(barSlot, window), S_OK);
    // Bit n stands for button n. 0x3 keeps buttons 0 and 1, auto and skip, and masks save, which
    // is button 3. The menu key has no button and is not masked.
    ASSERT_EQ(SystemTraySetWindowButtons(barSlot, window, 0x3), S_OK);
    const std::pair<ULONGLONG, INT> masked[] = {
        {INPUT_AUTO_MODE, TRAY_AUTO_MODE}, {INPUT_SKIP_MODE, TRAY_SKIP_MODE}, {INPUT_SAVE, TRAY_NONE},
        {INPUT_BACK_LOG, TRAY_NONE},       {INPUT_HIDE_WINDOWS, TRAY_NONE},   {INPUT_MENU, TRAY_MENU},
    };
    for (const auto& [action, code] : masked)
        EXPECT_EQ(PressCode(action), code) << action;
    EXPECT_EQ(ClickCode(TRAY_PIN_BUTTON), TRAY_PIN) << "the pin stays usable";
    ASSERT_EQ(SystemTrayDetachWindow(barSlot, window), S_OK);
    EXPECT_EQ(SystemTrayDetachWindow(barSlot, window), MakeHr(0x80070490));
    EXPECT_EQ(SystemTraySetWindowButtons(barSlot, window, 0x3), MakeHr(0x80070490));
    // The restriction goes away with the window that set it.
    EXPECT_EQ(PressCode(INPUT_SAVE), TRAY_SAVE);
    EndTask(window);
}

TEST_F(SystemTrayTest, AClickThatEndsSkipModeIsTaken) {
    g_SystemInf.SetClickStopsSkip(true);
    MakeBar();
    g_ScenarioSkipMode = 1;
    // The pointer is off the bar here, so the click is taken only because it ended skip mode.
    EXPECT_EQ(PressCode(INPUT_LEFT_CLICK), TRAY_TAKEN);
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    g_ScenarioSkipMode = 1;
    parent->keepModes = true;
    EXPECT_EQ(PressCode(INPUT_LEFT_CLICK), TRAY_NONE);
    EXPECT_EQ(g_ScenarioSkipMode, 1);
    // Any other function ends it too.
    EXPECT_EQ(PressCode(INPUT_SAVE), TRAY_SAVE);
    // keepModes is still set, so it protects skip mode from the click but not from a function such
    // as save.
    EXPECT_EQ(g_ScenarioSkipMode, 0);
}

TEST_F(SystemTrayTest, AutoHideFadesTheBarOutWhenThePointerLeaves) {
    MakeBar();
    for (int i = 0; i < 20; ++i)
        world.Frame(50);
    // A fade of 0 is fully shown and 255 fully hidden. These 20 frames cover 1000 ms with the
    // pointer outside.
    EXPECT_EQ(Bar()->m_Fade, 0) << "auto-hide off: shown and never fading";

    g_SystemInf.SetSystemTrayAutoHide(true);
    world.Frame(50);
    EXPECT_EQ(Bar()->m_Phase, TRAY_PHASE_START_HIDE) << "the fade-out starts in the first frame outside";
    world.Frame(100);
    // The fade-out takes 200 ms, so 100 ms gives half of 255, cut down to 127.
    EXPECT_EQ(Bar()->m_Fade, 127);
    world.Frame(100);
    world.Frame(16);
    EXPECT_EQ(Bar()->m_Fade, 255);

    world.Pointer(20, 590);
    // This frame only notices the pointer's return; the 50 ms after it are the first half of the
    // show.
    world.Frame(16);
    world.Frame(50);
    EXPECT_EQ(Bar()->m_Fade, 127) << "the show takes 100 ms";
    world.Frame(50);
    world.Frame(16);
    EXPECT_EQ(Bar()->m_Fade, 0);

    // A hold keeps it shown for 2000 ms after the pointer has gone.
    EXPECT_EQ(SystemTrayStartAutoHide(barSlot), S_OK);
    world.Pointer(400, 300);
    world.Frame(16);
    // 16 + 19 * 100 = 1916 ms, still inside the hold. The two frames after the check pass 2000 ms
    // and let the fade begin.
    for (int i = 0; i < 19; ++i)
        world.Frame(100);
    EXPECT_EQ(Bar()->m_Fade, 0);
    world.Frame(100);
    world.Frame(100);
    EXPECT_GT(Bar()->m_Fade, 0);
}

TEST_F(SystemTrayTest, AFocusLeavingTheBarIsHandedToTheParent) {
    MakeBar();
    GsUIF::CItem* first = SystemTrayFindSelectableButton(barSlot, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDesc().id, 0u);
    EXPECT_EQ(SystemTrayFindSelectableButton(barSlot, false)->GetDesc().id, TRAY_HIDE_BUTTON);
    ASSERT_TRUE(first->SetFocus(0));
    world.Press(INPUT_LEFT);
    world.Frame();
    ASSERT_NE(g_UIControl.GetFocusItem(), nullptr);
    EXPECT_EQ(g_UIControl.GetFocusItem()->GetDesc().id, TRAY_HIDE_BUTTON) << "left of the first wraps around";
    // The bar is a single row, so up leads out of it and the parent gets TRAY_FOCUS_HANDOVER, with
    // up given as direction 0x8.
    world.Press(INPUT_UP);
    world.Frame();
    EXPECT_EQ(parent->lastFocus.task, barSlot);
    EXPECT_EQ(parent->lastFocus.direction, 0x8u);
    EXPECT_EQ(g_UIControl.GetFocusItem(), nullptr) << "the parent gave no target";
}

TEST_F(SystemTrayTest, TheNoticeFadesInHoldsAndFadesOut) {
    ASSERT_EQ(ShowAutoSaveNotice(), S_OK);
    ASSERT_NE(g_AutoSaveNoticeTask, nullptr);
    EXPECT_TRUE(g_AutoSaveNoticeTask->GetStateFlags() & TASK_KEEP);
    auto* notice = static_cast<CTWork_AutoSaveNotify*>(g_AutoSaveNoticeTask->GetWork());
    world.Frame(0);  // added in this frame: moved from the next
    world.Frame(100);
    EXPECT_EQ(notice->m_Opacity, 127);
    world.Frame(100);
    EXPECT_EQ(notice->m_Opacity, 255);
    world.Frame(100);
    ASSERT_EQ(ShowAutoSaveNotice(), S_OK) << "a second notice restarts the first";
    // The same work object is back at 0, so the running notice was reused and no second task was
    // made.
    EXPECT_EQ(notice->m_Opacity, 0);
    world.Frame(100);
    world.Frame(100);
    // 30 * 100 = 3000 ms at full opacity after the 200 ms fade-in.
    for (int i = 0; i < 30; ++i)
        world.Frame(100);
    EXPECT_EQ(notice->m_Opacity, 255);
    world.Frame(500);
    // The fade-out takes 1000 ms; at 500 ms, 127 of the 255 are gone.
    EXPECT_EQ(notice->m_Opacity, 255 - 127);
    world.Frame(500);
    world.Frame(16);
    // The notice pointer must not be used from here on, as its task has ended.
    EXPECT_EQ(g_AutoSaveNoticeTask, nullptr) << "ended and released";
}

}  // namespace
