#include "Game/AdvPart/AdventureStates.h"

#include <gtest/gtest.h>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/SystemOption/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Lib/dx/InputActions.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SkinKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

constexpr char kMain2[] = R"(*start
Wait 600000, 0
)";

// What the waiting command saw of the adventure, frame by frame.
struct SWaitRecord {
    int calls = 0;
    int taken = 0;
    HRESULT result = S_OK;
};
SWaitRecord g_wait;

// A command that waits for the player as text commands do: the adventure's system input first.
HRESULT TestWaitProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    ++g_wait.calls;
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    if (HandleSystemInput(&hr, &context, false, TestWaitProc, 0)) {
        ++g_wait.taken;
        g_wait.result = hr;
        return hr;
    }
    return S_OK;
}

class AdventureStatesTest : public ::testing::Test {
protected:
    AdventureStatesTest() {
        g_wait = {};
        ScenarioAutoMode = 0;
        ScenarioSkipMode = 0;
        world.WriteScript("main2", kMain2);
        EXPECT_EQ(world.Start(), S_OK);
        EXPECT_TRUE(world.RunUntilRunning());
        Wait();
    }
    ~AdventureStatesTest() override {
        ScenarioAutoMode = 0;
        ScenarioSkipMode = 0;
    }

    CTWork_Adventure* Work() const { return world.Work(); }
    // The scenario waits in TestWaitProc, the adventure runs.
    void Wait() {
        Work()->task->SetMoveFunc(AdvRunning, nullptr);
        Work()->SetScenarioStopped(false);
        SystemTraySetEnabled(Work()->systemTray, true);
        ASSERT_EQ(SetScenarioHandler(Work()->scenarioTask, TestWaitProc, nullptr), S_OK);
        world.Frame();
    }
    TaskFunc State() const { return world.adventure->GetMoveFunc(); }
    // Points at the bar's button and clicks it.
    void Click(DWORD button) {
        const STrayButtonDef& def = SystemTrayButtons[button];
        world.ui.Pointer(TRAY_X + def.x + def.width / 2, TRAY_Y + TRAY_HEIGHT / 2);
        world.Frame();
        world.ui.Press(INPUT_LEFT_CLICK);
        world.Frame();
        world.Frame();  // the release decides
    }
    // A system screen has closed: the waiting command runs again, as it was, over the restored
    // textures.
    void ExpectBackInTheWaitingCommand(int callsBefore) {
        world.Frame();
        world.Frame();
        EXPECT_GT(g_wait.calls, callsBefore) << "the waiting command runs again";
        CTWork_Scenario* scenario = world.Scenario();
        ASSERT_NE(scenario, nullptr);
        EXPECT_EQ(scenario->GetFrameHandler(), TestWaitProc);
        EXPECT_FALSE(Work()->texturesReleased);
        EXPECT_EQ(Work()->resumeHandler, nullptr);
    }
    bool BarDisabled() const {
        CTWork_SystemTray* bar = nullptr;
        return CastTaskWork(&bar, Work()->systemTray->GetWork()) == S_OK && bar->m_CallerDisabled != 0;
    }
    static DWORD ButtonOf(INT clickCode) {
        for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
            if (SystemTrayButtons[i].clickCode == clickCode) return i;
        }
        return TRAY_BUTTON_COUNT;
    }

    CAdvWorld world;
};

TEST_F(AdventureStatesTest, BarResultsChooseTheSystemScreen) {
    struct SRow {
        const char* what;
        ULONGLONG key;     // pressed, or 0 for a click on the button of clickCode
        INT clickCode;
        bool barShown;
        TaskFunc state;    // installed, or AdvRunning when nothing opened
        bool taken;        // the waiting command gave this frame up
        BYTE openedByKey;
    };
    const SRow rows[] = {
        {"hide windows", INPUT_HIDE_WINDOWS, 0, true, AdvHideWindows, true, 0},
        {"back log by key", INPUT_BACK_LOG, 0, true, AdvBackLogStep, true, 0},
        {"back log by click", 0, TRAY_BACK_LOG_CLICK, true, AdvBackLogStep, true, 1},
        {"settings by key", INPUT_SETTINGS, 0, true, AdvConfigStep, true, 0},
        {"settings by click", 0, TRAY_SETTINGS_CLICK, true, AdvConfigStep, true, 1},
        {"settings, bar hidden", INPUT_SETTINGS, 0, false, AdvRunning, false, 0},
        {"auto", INPUT_AUTO_MODE, 0, true, AdvRunning, true, 0},
        {"skip", INPUT_SKIP_MODE, 0, true, AdvRunning, true, 0},
        {"nothing", 0, 0, true, AdvRunning, false, 0},
        {"the pin", 0, TRAY_PIN, true, AdvRunning, true, 0},
        {"bar hidden", INPUT_BACK_LOG, 0, false, AdvRunning, false, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        ScenarioAutoMode = 0;
        ScenarioSkipMode = 0;
        Wait();
        Work()->openedByKey = 7;
        SetTaskShow(Work()->systemTray, row.barShown);
        const int taken = g_wait.taken;
        if (row.key) {
            world.ui.Press(row.key);
            world.Frame();
        } else if (row.clickCode) {
            Click(ButtonOf(row.clickCode));
        } else {
            world.Frame();
        }
        EXPECT_EQ(State(), row.state);
        EXPECT_EQ(g_wait.taken > taken, row.taken);
        EXPECT_EQ(g_wait.result, S_OK);
        EXPECT_EQ(Work()->openedByKey, row.openedByKey);
        const bool opened = row.state != AdvRunning;
        EXPECT_EQ((Work()->scenarioTask->GetStateFlags() & ADV_TASK_STOPPED) != 0, opened);
        if (opened) EXPECT_EQ(Work()->resumeHandler, TestWaitProc);
        ShowTask(Work()->systemTray);
    }
}

TEST_F(AdventureStatesTest, MustBeZeroAndMissingArguments) {
    SAdvHandlerContext context{};
    ASSERT_EQ(GetAdventureWork(Work()->scenarioTask, &context), S_OK);
    HRESULT hr = S_OK;
    EXPECT_TRUE(HandleSystemInput(&hr, &context, false, TestWaitProc, 1));
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(world.CountLog("fnMenuAfter2 を使用する項目はまだ実装してません"), 1);
    hr = S_OK;
    EXPECT_TRUE(HandleSystemInput(&hr, nullptr, false, TestWaitProc, 0));
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(State(), AdvRunning);
}

TEST_F(AdventureStatesTest, BarToggleOfAutoAndSkip) {
    STrayCodeMsg autoMsg{Work()->systemTray, TRAY_AUTO_MODE, 0};
    STrayCodeMsg skipMsg{Work()->systemTray, TRAY_SKIP_MODE, 0};
    ScenarioSkipMode = 1;
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(ScenarioAutoMode, 1);
    EXPECT_EQ(ScenarioSkipMode, 0) << "auto ends skip";
    EXPECT_TRUE(SystemTrayIsAutoWaiting(Work()->systemTray)) << "the countdown runs AutoWaitTime";
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&skipMsg)), 0);
    EXPECT_EQ(ScenarioSkipMode, 1);
    EXPECT_EQ(ScenarioAutoMode, 0) << "skip ends auto";
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(ScenarioAutoMode, 0);
    EXPECT_FALSE(SystemTrayIsAutoWaiting(Work()->systemTray)) << "auto off stops the countdown";
    // Another sender changes nothing.
    STrayCodeMsg foreign{world.parent, TRAY_AUTO_MODE, 0};
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&foreign)), 0);
    EXPECT_EQ(ScenarioAutoMode, 0);
}

TEST_F(AdventureStatesTest, BackLogFromTheBarClosesIntoTheWaitingCommand) {
    world.ui.Press(INPUT_BACK_LOG);
    world.Frame();
    const bool open = world.ui.FrameUntil([&] { return IsTaskAlive(Work()->backLog); }, 20);
    ASSERT_TRUE(open);
    EXPECT_EQ(world.CountLog("adventure : back log opened"), 1);
    EXPECT_TRUE(Work()->texturesReleased);
    const int calls = g_wait.calls;
    world.Frame();
    EXPECT_EQ(g_wait.calls, calls) << "the scenario is stopped under the back log";
    // The log takes the cancel once it has opened.
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            world.ui.Press(INPUT_CANCEL);
            return State() == AdvRunning;
        },
        100))
        << [&] {
               std::string all;
               for (const auto& l : world.ui.log.Lines()) all += l.text + "\n";
               return all;
           }();
    ExpectBackInTheWaitingCommand(calls);
}

// Configuration mode is a scene of its own: the adventure stays parked in its open state while the
// sheet is up and goes back to the waiting command, textures restored, once the mode has ended.
TEST_F(AdventureStatesTest, SettingsFromTheBarParksTheAdventureUntilTheSheetCloses) {
    // Scripted steps keep the sheet open until the test closes it.
    TestSupport::CScopedEnv steps{"TALVONEX_DIALOG_STEPS", "wait:600000"};
    world.ui.Press(INPUT_SETTINGS);
    world.Frame();
    EXPECT_EQ(State(), AdvConfigStep);
    ASSERT_TRUE(world.ui.FrameUntil([] { return IsSettingDialogOpen(); }, 10));
    EXPECT_TRUE(IsConfigMode());
    EXPECT_EQ(world.CountLog("adventure : settings opened"), 1);
    EXPECT_EQ(State(), AdvConfigResume);
    EXPECT_TRUE(Work()->texturesReleased);
    const int calls = g_wait.calls;
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_EQ(g_wait.calls, calls) << "the scenario is parked under the sheet";
    EXPECT_EQ(State(), AdvConfigResume) << "the adventure is parked too";
    EXPECT_TRUE(BarDisabled());

    ASSERT_TRUE(g_SettingLPDialog.m_frame.GetDialog()->Click(IDCANCEL));
    Platform::Ui::DrawOverlayDialog(world.ui.gfx.Device());  // the overlay lets the sheet go
    ASSERT_TRUE(world.ui.FrameUntil([&] { return State() == AdvRunning; }, 10));
    EXPECT_FALSE(IsConfigMode());
    EXPECT_EQ(world.CountLog("adventure : settings closed"), 1);
    ExpectBackInTheWaitingCommand(calls);
    EXPECT_FALSE(BarDisabled());
}

TEST_F(AdventureStatesTest, WindowHidingWaitsForAnActionThenResumes) {
    world.ui.Press(INPUT_HIDE_WINDOWS);
    world.Frame();
    world.Frame();
    EXPECT_EQ(State(), AdvWindowHiddenWait);
    EXPECT_TRUE(Work()->windowsHidden);
    world.Frame();
    EXPECT_EQ(State(), AdvWindowHiddenWait) << "hidden until an action";
    world.ui.Press(INPUT_DECIDE);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return State() == AdvRunning; }, 10));
    EXPECT_FALSE(Work()->windowsHidden);
    EXPECT_TRUE(IsTaskAliveAndShown(Work()->systemTray));
}

TEST_F(AdventureStatesTest, LeavingFadesThenTellsTheParent) {
    struct SCase {
        DWORD startType;
        bool animation;
        bool fastForward;
        DWORD fadeMs;
        DWORD kind;
    };
    const SCase cases[] = {
        {0, true, false, 200, ADV_END_TITLE},
        {1, true, false, 200, ADV_END_SCENE_SELECT},
        {0, false, false, 0, ADV_END_TITLE},
        {0, true, true, 0, ADV_END_TITLE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startType << c.animation << c.fastForward);
        world.ends.clear();
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        Work()->startType = c.startType;
        g_SystemInf.SetInterfaceAnimation(c.animation);
        const int before = world.CountLog("adventure : leave fade " + std::to_string(c.fadeMs) + " ms");
        ASSERT_EQ(Work()->RequestLeave(), S_OK);
        EXPECT_TRUE(Work()->busy);
        if (c.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        if (c.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        EXPECT_EQ(world.CountLog("adventure : leave fade " + std::to_string(c.fadeMs) + " ms"), before + 1);
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 40));
        ASSERT_EQ(world.ends.size(), 1u);
        EXPECT_EQ(world.ends[0].first, c.kind);
        world.Frame();
        EXPECT_EQ(world.adventure, nullptr) << "the adventure task ended itself";
    }
    g_SystemInf.SetInterfaceAnimation(true);
}

TEST_F(AdventureStatesTest, LeaveQueryNamesWhereTheGameGoesAndCancelResumes) {
    world.ui.dir.Write("wnd/dialog.vyk", [] {
        const Tools::Bytes set = TestSupport::SkinImageSet(
            {TestSupport::SkinBoxPng(16, 16, 0x203040), TestSupport::SkinBoxPng(256, 8, 0xFFFFFF)}, "dialog.vyk");
        return std::string(set.begin(), set.end());
    }());
    ASSERT_EQ(InitQueryDialogResources(), S_OK);
    struct SCase {
        DWORD startType;
        const char* text;
    };
    const SCase cases[] = {{0, "タイトルに戻ります。よろしいですか？"},
                           {1, "シーン選択へ戻ります。よろしいですか？"},
                           {2, "チュートリアルを終了します。よろしいですか？"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.startType);
        Wait();
        Work()->startType = c.startType;
        Work()->resumeHandler = TestWaitProc;
        Work()->task->SetMoveFunc(AdvLeaveQuery, nullptr);
        world.Frame();
        EXPECT_EQ(world.CountLog(std::string("adventure : leave query \"") + c.text), 1);
        EXPECT_EQ(State(), AdvLeaveQueryResult);
        // "キャンセル" resumes the waiting command.
        ASSERT_TRUE(world.ui.FrameUntil(
            [&] {
                world.ui.Press(INPUT_CANCEL);
                return State() == AdvRunning;
            },
            100));
        EXPECT_TRUE(world.ends.empty());
        world.Frame();
        EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc) << "the waiting command again";
    }
    ReleaseDialogTextures();
}

}  // namespace
