#include "Game/AdvPart/AdventureStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSaveDeque.h"
#include "Common/SaveControl/LocalSaveSlot.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/main/FrameTimer.h"
#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/SystemTrayWork.h"
#include "Lib/dx/InputActions.h"
#include "Platform/ui/DialogOverlay.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "Lib/app/ExitError.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Game/AdvPart/TextWait.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/StdPartyInfo.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SkinKit.h"
#include "tests/support/SoundKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

// The long wait keeps the scenario from reaching the end of the script while the fixture replaces
// its frame handler.
constexpr char kMain2[] = R"(*start
Wait 600000, 0
)";

// What the waiting command saw of the adventure, frame by frame.
struct SWaitRecord {
    // Counted on entry, before a return can cut the call short, so a count that stays put over a
    // frame proves that the scenario did not run.
    int calls = 0;
    // Counts just the calls in which HandleSystemInput returned true. Calls that found nothing to
    // do raise calls alone.
    int taken = 0;
    // Written only together with taken, so S_OK can also mean that no frame has been given up yet.
    HRESULT result = S_OK;
};
SWaitRecord g_wait;

// A command that waits for the player as text commands do: the adventure's system input first.
HRESULT TestWaitProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    ++g_wait.calls;
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return hr;
    // The command passes itself as the handler to come back to. That is the pointer the tests
    // later look for in HandOver().resumeHandler and, once a screen has closed, as the scenario's
    // frame handler. A true return means this frame belongs to the system input, so the command
    // must stop here and return hr, which may be a failure.
    if (HandleSystemInput(&hr, &context, false, TestWaitProc, 0)) {
        ++g_wait.taken;
        g_wait.result = hr;
        return hr;
    }
    return S_OK;
}

// Starts the adventure on main2 and leaves it running with the scenario in TestWaitProc, so a test
// body can begin with an input straight away.
class AdventureStatesTest : public ::testing::Test {
protected:
    AdventureStatesTest() {
        // These globals survive from one test to the next, so they are reset before the adventure
        // starts, and the two modes again in the destructor. The constructor uses EXPECT because
        // gtest's ASSERT macros return from the function and cannot be used in a constructor.
        g_wait = {};
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
        world.WriteScript("main2", kMain2);
        EXPECT_EQ(world.Start(), S_OK);
        EXPECT_TRUE(world.RunUntilRunning());
        Wait();
    }
    ~AdventureStatesTest() override {
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
    }

    CTWork_Adventure* Work() const { return world.Work(); }
    // The scenario waits in TestWaitProc, the adventure runs.
    void Wait() {
        // Brings the adventure back to a known state between table rows: an earlier row may have
        // left another state installed, the scenario stopped or the bar disabled. The closing
        // frame lets TestWaitProc run once. HandOver is not written here, so tests that preset its
        // fields do so after this call. A failed ASSERT leaves just this helper, not the calling
        // test.
        Work()->Task()->SetMoveFunc(AdvRunning, nullptr);
        Work()->SetScenarioStopped(false);
        SystemTraySetEnabled(Work()->Windows().systemTray, true);
        ASSERT_EQ(SetScenarioHandler(Work()->ScenarioTask(), TestWaitProc, nullptr), S_OK);
        world.Frame();
    }
    // Dereferences world.adventure, which is null once the adventure has ended. Conditions that
    // may run past that point test the pointer first, as BackToRunning does.
    TaskFunc State() const { return world.adventure->GetMoveFunc(); }
    // Points at the bar's button and clicks it.
    void Click(DWORD button) {
        // Aims at the middle of the button: with def.x 100 and a width of 40 the pointer goes to
        // TRAY_X + 120, at half the bar's height. The index must be below TRAY_BUTTON_COUNT, the
        // value ButtonOf gives when it finds no match. Pointer move, press and release get a frame
        // apiece, so a click costs three frames and the waiting command may be called several
        // times.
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
        // callsBefore is a g_wait.calls value the test read earlier, and the count must have grown
        // past it. The null resumeHandler at the end shows that the hand-over was used up by
        // resuming and does not linger for the next screen.
        world.Frame();
        world.Frame();
        EXPECT_GT(g_wait.calls, callsBefore) << "the waiting command runs again";
        CTWork_Scenario* scenario = world.Scenario();
        ASSERT_NE(scenario, nullptr);
        EXPECT_EQ(scenario->GetFrameHandler(), TestWaitProc);
        EXPECT_FALSE(Work()->Scene().texturesReleased);
        EXPECT_EQ(Work()->HandOver().resumeHandler, nullptr);
    }
    bool BarDisabled() const {
        CTWork_SystemTray* bar = nullptr;
        // A failed cast also yields false, so this answers true just when the bar's work was found
        // and its caller has disabled it.
        return CastTaskWork(&bar, Work()->Windows().systemTray->GetWork()) == S_OK &&
               bar->m_CallerDisabled != 0;
    }
    static DWORD ButtonOf(INT clickCode) {
        // Translates a click code into the index Click needs by searching the button table. The
        // first match wins, and the table's size stands for not found.
        for (DWORD i = 0; i < TRAY_BUTTON_COUNT; ++i) {
            if (SystemTrayButtons[i].clickCode == clickCode) return i;
        }
        return TRAY_BUTTON_COUNT;
    }

    // Frames until the adventure runs its running state again, at most limit.
    bool BackToRunning(int limit = 40) {
        // The null test comes first because the adventure may end while frames run, and State()
        // would then follow a null pointer.
        return world.ui.FrameUntil([&] { return world.adventure && State() == AdvRunning; }, limit);
    }
    // The save and load screen stays until the player closes it: cancel until the adventure runs.
    bool CancelBackToRunning(int limit = 200) {
        return world.ui.FrameUntil(
            [&] {
                // The state is tested before the press, so no further cancel is sent once the
                // adventure runs again, where it could reach the waiting command. The press is
                // repeated every frame because the screen may not take input yet when the first
                // one arrives.
                if (world.adventure && State() == AdvRunning) return true;
                world.ui.Press(INPUT_CANCEL);
                return false;
            },
            limit);
    }
    // The dialogs' pictures, for the screens that ask or tell.
    void WriteDialogPictures() {
        // The picture file has to exist before the two Init calls that follow. It is assembled in
        // memory from two plain boxes, 128x192 and 256x256. Callers pair this helper with
        // ReleaseDialogTextures when they are done.
        world.ui.dir.Write("wnd/dialog.vyk", [] {
            const Tools::Bytes set = TestSupport::SkinImageSet(
                {TestSupport::SkinBoxPng(128, 192, 0x203040), TestSupport::SkinBoxPng(256, 256, 0xFFFFFF)},
                "dialog.vyk");
            return std::string(set.begin(), set.end());
        }());
        ASSERT_EQ(InitDialogResources(), S_OK);
        ASSERT_EQ(InitQueryDialogResources(), S_OK);
    }

    CAdvWorld world;
};

// Each row starts from Wait, sends one key or click, or nothing, and compares the installed state,
// whether the command lost its frame, and the openedByKey byte. Auto, skip and the pin take the
// frame without installing a state, which is why taken is a column of its own.
TEST_F(AdventureStatesTest, BarResultsChooseTheSystemScreen) {
    struct SRow {
        const char* what;
        ULONGLONG key;     // pressed, or 0 for a click on the button of clickCode
        INT clickCode;
        bool barShown;
        TaskFunc state;    // installed, or AdvRunning when nothing opened
        bool taken;        // the waiting command gave this frame up
        // Despite the name, the rows opened by a key expect 0, and the back log and settings
        // opened by a click expect 1.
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
        // The auto and skip rows switch these modes on, and Wait does not clear them, so they
        // would leak into the next row.
        g_ScenarioAutoMode = 0;
        g_ScenarioSkipMode = 0;
        Wait();
        // A value that no row expects, so the check below fails unless this frame wrote the byte.
        // Rows in which nothing opens still expect 0, so 7 must become 0 there too.
        Work()->HandOver().openedByKey = 7;
        SetTaskShow(Work()->Windows().systemTray, row.barShown);
        // Read after Wait, whose own frame already calls TestWaitProc. The comparison below asks
        // just for growth, because a click runs three frames and a key press one.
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
        EXPECT_EQ(Work()->HandOver().openedByKey, row.openedByKey);
        const bool opened = row.state != AdvRunning;
        // The scenario must be stopped exactly when a screen opened. If it were stopped after auto
        // or skip, the waiting command would not run again.
        EXPECT_EQ((Work()->ScenarioTask()->GetStateFlags() & ADV_TASK_STOPPED) != 0, opened);
        if (opened) {
            EXPECT_EQ(Work()->HandOver().resumeHandler, TestWaitProc);
        }
        // Undoes the rows that hid the bar, since Wait enables it but does not show it.
        ShowTask(Work()->Windows().systemTray);
    }
}

TEST_F(AdventureStatesTest, MustBeZeroAndMissingArguments) {
    SAdvHandlerContext context{};
    ASSERT_EQ(GetAdventureWork(Work()->ScenarioTask(), &context), S_OK);
    HRESULT hr = S_OK;
    // The last argument must be zero. HandleSystemInput also returns true for a bad call, with the
    // failure in hr, so a caller that returns hr on true passes the error on. hr is set to S_OK
    // before both calls so that E_INVALIDARG cannot be left over from the first.
    EXPECT_TRUE(HandleSystemInput(&hr, &context, false, TestWaitProc, 1));
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(world.CountLog("fnMenuAfter2 を使用する項目はまだ実装してません"), 1);
    hr = S_OK;
    EXPECT_TRUE(HandleSystemInput(&hr, nullptr, false, TestWaitProc, 0));
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(State(), AdvRunning);
}

TEST_F(AdventureStatesTest, BarToggleOfAutoAndSkip) {
    // The messages are built by hand and given to OnChildResult directly, so no frame runs in
    // between. The sender must be the adventure's own bar, and the foreign message at the end
    // shows that the code alone is not enough. As (auto, skip) the modes go from (0,1) to (1,0),
    // (0,1), (1,0) and finally (0,0).
    STrayCodeMsg autoMsg{Work()->Windows().systemTray, TRAY_AUTO_MODE, 0};
    STrayCodeMsg skipMsg{Work()->Windows().systemTray, TRAY_SKIP_MODE, 0};
    g_ScenarioSkipMode = 1;
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(g_ScenarioAutoMode, 1);
    EXPECT_EQ(g_ScenarioSkipMode, 0) << "auto ends skip";
    EXPECT_TRUE(SystemTrayIsAutoWaiting(Work()->Windows().systemTray)) << "the countdown runs AutoWaitTime";
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&skipMsg)), 0);
    EXPECT_EQ(g_ScenarioSkipMode, 1);
    EXPECT_EQ(g_ScenarioAutoMode, 0) << "skip ends auto";
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&autoMsg)), 0);
    EXPECT_EQ(g_ScenarioAutoMode, 0);
    EXPECT_FALSE(SystemTrayIsAutoWaiting(Work()->Windows().systemTray)) << "auto off stops the countdown";
    // Another sender changes nothing.
    STrayCodeMsg foreign{world.parent, TRAY_AUTO_MODE, 0};
    EXPECT_EQ(OnChildResult(Work(), reinterpret_cast<DWORD_PTR>(&foreign)), 0);
    EXPECT_EQ(g_ScenarioAutoMode, 0);
}

TEST_F(AdventureStatesTest, BackLogFromTheBarClosesIntoTheWaitingCommand) {
    world.ui.Press(INPUT_BACK_LOG);
    world.Frame();
    // Opening takes more than the frame of the key press, so the test waits for the back log's
    // task itself instead of counting frames.
    const bool open = world.ui.FrameUntil([&] { return IsTaskAlive(Work()->HandOver().backLog); }, 20);
    ASSERT_TRUE(open);
    EXPECT_EQ(world.CountLog("adventure : back log opened"), 1);
    EXPECT_TRUE(Work()->Scene().texturesReleased);
    // Sampled once the log is open, when the scenario is already stopped. An equal count after the
    // next frame proves the stop, and a larger one after closing proves the return.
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
               // gtest evaluates the streamed message only when the assertion fails, so the whole
               // log is gathered just for the failure report.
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
    // AdvConfigResume is installed as soon as the sheet is up, but it does not run while
    // configuration mode lasts. The five frames below must therefore change neither the state nor
    // the count of calls.
    EXPECT_EQ(State(), AdvConfigResume);
    EXPECT_TRUE(Work()->Scene().texturesReleased);
    const int calls = g_wait.calls;
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_EQ(g_wait.calls, calls) << "the scenario is parked under the sheet";
    EXPECT_EQ(State(), AdvConfigResume) << "the adventure is parked too";
    EXPECT_TRUE(BarDisabled());

    // The click alone does not finish the closing: the overlay has to be drawn once before frames
    // can bring the adventure back to AdvRunning.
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
    // The first frame just installs AdvHideWindows. This second one runs it, which hides the
    // windows and installs the wait.
    world.Frame();
    EXPECT_EQ(State(), AdvWindowHiddenWait);
    EXPECT_TRUE(Work()->Windows().hidden);
    world.Frame();
    EXPECT_EQ(State(), AdvWindowHiddenWait) << "hidden until an action";
    world.ui.Press(INPUT_DECIDE);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return State() == AdvRunning; }, 10));
    EXPECT_FALSE(Work()->Windows().hidden);
    EXPECT_TRUE(IsTaskAliveAndShown(Work()->Windows().systemTray));
}

// The start type chooses the end kind, while the fade lasts 200 ms only if interface animation is
// on and fast-forward is not held. If either condition fails, the fade is 0 ms.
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
        // The previous case ended with the adventure task gone, so all but the first need a new
        // start.
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        Work()->SetStartType(c.startType);
        g_SystemInf.SetInterfaceAnimation(c.animation);
        // The log keeps growing over the cases, and the last two both write a 0 ms line, so the
        // increase is checked and not the total.
        const int before = world.CountLog("adventure : leave fade " + std::to_string(c.fadeMs) + " ms");
        ASSERT_EQ(Work()->RequestLeave(), S_OK);
        EXPECT_TRUE(Work()->IsBusy());
        // The hold is renewed before both frames, so the key is down in whichever of them chooses
        // the length of the fade.
        if (c.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        if (c.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
        world.Frame();
        EXPECT_EQ(world.CountLog("adventure : leave fade " + std::to_string(c.fadeMs) + " ms"), before + 1);
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 40));
        ASSERT_EQ(world.ends.size(), 1u);
        EXPECT_EQ(world.ends[0].first, c.kind);
        // The parent is told before the task goes away, and one more frame lets the task end and
        // world.adventure become null.
        world.Frame();
        EXPECT_EQ(world.adventure, nullptr) << "the adventure task ended itself";
    }
    g_SystemInf.SetInterfaceAnimation(true);
}

TEST_F(AdventureStatesTest, LeaveQueryNamesWhereTheGameGoesAndCancelResumes) {
    WriteDialogPictures();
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
        Work()->SetStartType(c.startType);
        // Installing AdvLeaveQuery by hand skips HandleSystemInput, which would have recorded the
        // handler, so the test has to name the one that cancelling goes back to.
        Work()->HandOver().resumeHandler = TestWaitProc;
        Work()->Task()->SetMoveFunc(AdvLeaveQuery, nullptr);
        world.Frame();
        // The search text stops before the closing quote. The three texts differ, so a count of
        // exactly 1 holds in every case without a count taken beforehand.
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

// A task standing in for a running theater.
struct SFakeTheater {
    explicit SFakeTheater(CTaskInfo* parent) {
        CreateTask(SRC_LOC, &task, u"theater");
        task->SetMoveFunc(TaskDoneFunc, nullptr);
        EXPECT_TRUE(AddTaskToParent(parent, task, 0));
    }
    // The object owns its task, so it must live as long as Scene().theater points at it. The test
    // clears that pointer before the row's unique_ptr destroys the object.
    ~SFakeTheater() { EndTask(task); }
    CTaskInfo* task = nullptr;
};

TEST_F(AdventureStatesTest, SaveAndLoadScreensOpenWithTheirOptionsAndGiveBackTheWaitingCommand) {
    struct SRow {
        const char* what;
        ULONGLONG key;
        // ADV_FUNCTION_COUNT lies one past the last valid function and so serves as "nothing
        // switched off".
        DWORD unavailable;  // an ADV_FUNCTION_* switched off, or ADV_FUNCTION_COUNT
        bool theater;
        DWORD mode;
        DWORD options;
        bool capture;
    };
    // All rows share 0x20000000. Bit 0 is added under the theater and with saving off, and bit 1
    // with loading off, so the last row gives 0x20000000 | 2 = 0x20000002. The screen is captured
    // in exactly the rows whose bit 0 is clear.
    const SRow rows[] = {
        {"save", INPUT_SAVE, ADV_FUNCTION_COUNT, false, 0, 0x20000000, true},
        {"load", INPUT_LOAD, ADV_FUNCTION_COUNT, false, 1, 0x20000000, true},
        {"load under the theater", INPUT_LOAD, ADV_FUNCTION_COUNT, true, 1, 0x20000001, false},
        {"load, saving off", INPUT_LOAD, ADV_FUNCTION_SAVE, false, 1, 0x20000001, false},
        {"save, loading off", INPUT_SAVE, ADV_FUNCTION_LOAD, false, 0, 0x20000002, true},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        Wait();
        std::unique_ptr<SFakeTheater> theater;
        if (row.theater) {
            theater = std::make_unique<SFakeTheater>(Work()->Task());
            Work()->Scene().theater = theater->task;
        }
        if (row.unavailable != ADV_FUNCTION_COUNT)
            Work()->Save().SetFunctionAvailable(row.unavailable, false);
        // Emptied so that a nonzero width further down can only come from a capture made in this
        // row.
        g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].Release();
        char opened[80];
        std::snprintf(opened, sizeof opened, "adventure : save screen opened (mode %u, options 0x%08x)", row.mode,
                      row.options);
        const int before = world.CountLog(opened);
        const int calls = g_wait.calls;
        world.ui.Press(row.key);
        world.Frame();
        ASSERT_EQ(State(), row.mode == 0 ? AdvSaveStep : AdvLoadStep);
        // AdvSaveScreenRestore is installed while the screen is still open and waits beneath it.
        // That is why the textures must still be released at this point.
        ASSERT_TRUE(world.ui.FrameUntil([&] { return State() == AdvSaveScreenRestore; }, 10));
        EXPECT_EQ(world.CountLog(opened), before + 1);
        EXPECT_TRUE(Work()->Scene().texturesReleased) << "released while the screen is up";
        EXPECT_EQ(g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].GetWidth() != 0, row.capture);
        ASSERT_TRUE(CancelBackToRunning());
        ExpectBackInTheWaitingCommand(calls);
        EXPECT_EQ(Work()->HandOver().saveScreen.slot, -1) << "nothing chosen";
        Work()->Scene().theater = nullptr;
        if (row.unavailable != ADV_FUNCTION_COUNT) Work()->Save().SetFunctionAvailable(row.unavailable, true);
    }
    // Saving off refuses the save button: nothing opens and the command keeps waiting.
    Work()->Save().SetFunctionAvailable(ADV_FUNCTION_SAVE, false);
    world.ui.Press(INPUT_SAVE);
    world.Frame();
    EXPECT_EQ(State(), AdvRunning);
    EXPECT_EQ(Work()->HandOver().resumeHandler, nullptr);
}

// Presets the outcome of a save screen instead of operating one. After closing, mode carries the
// result: 1 with a slot leaves to load that slot, so (1, 3) ends in {ADV_END_LOAD, 3}, while (1,
// -1) resumes. Result 5 leaves for the title, and result 0 resumes even with a slot set.
TEST_F(AdventureStatesTest, SaveScreenResultsLoadLeaveOrResume) {
    struct SRow {
        const char* what;
        DWORD result;
        INT slot;
        bool resumeHandler;
        bool cover;
        int endKind;  // -1: resumes
        DWORD endValue;
    };
    const SRow rows[] = {
        {"load slot 3", 1, 3, true, true, ADV_END_LOAD, 3},
        {"leave the game", 5, -1, true, true, ADV_END_TITLE, 0},
        {"saved", 0, 4, true, false, -1, 0},
        {"load closed without a choice", 1, -1, true, false, -1, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        world.ends.clear();
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        Wait();
        // The textures must really be released first, or finding them restored after the frame
        // would prove nothing.
        ASSERT_EQ(Work()->ReleaseTextures(false), S_OK);
        Work()->HandOver().saveScreen = SSaveWindowParam{};
        Work()->HandOver().saveScreen.mode = row.result;
        Work()->HandOver().saveScreen.slot = row.slot;
        Work()->HandOver().saveScreen.flags = SAVE_WINDOW_FADE_OUT;
        Work()->HandOver().resumeHandler = TestWaitProc;
        Work()->SetScenarioStopped(true);
        Work()->Task()->SetMoveFunc(AdvSaveScreenRestore, nullptr);
        world.Frame();
        EXPECT_FALSE(Work()->Scene().texturesReleased);
        // Checked after a single frame, since the cover has to be there before the fade and not
        // just by its end.
        EXPECT_EQ(Work()->Scene().leaveCover != nullptr, row.cover)
            << "a load or a leave covers the screen at once";
        if (row.endKind < 0) {
            ASSERT_TRUE(BackToRunning());
            EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
            // Resuming after a save clears the slot: the row that saved to 4 must end with -1, so
            // a stale slot cannot pass for a choice. The load row without a choice had -1 from the
            // start.
            EXPECT_EQ(Work()->HandOver().saveScreen.slot, row.result == 1 ? row.slot : -1);
            continue;
        }
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 40));
        EXPECT_EQ(world.ends[0], (std::pair<DWORD, DWORD>{static_cast<DWORD>(row.endKind), row.endValue}));
        world.Frame();
    }
}

TEST_F(AdventureStatesTest, SaveScreenResultWithoutAResumeHandlerIsFatal) {
    // The error report is global. Clearing it first ties HasExitError to the frame below, and
    // clearing it afterwards keeps this deliberate failure out of later tests.
    ResetExitErrorReport();
    Work()->HandOver().saveScreen = SSaveWindowParam{};
    Work()->HandOver().saveScreen.slot = -1;
    Work()->HandOver().resumeHandler = nullptr;
    // Without a handler to go back to, the scenario could not continue, so the state must report
    // E_FAIL instead of quietly running on.
    Work()->Task()->SetMoveFunc(AdvSaveScreenClosed, nullptr);
    world.Frame();
    EXPECT_TRUE(HasExitError());
    EXPECT_EQ(world.CountLog("error : hr=0x80004005 [E_FAIL]"), 1);
    ResetExitErrorReport();
}

// The quick rotation in the world's save folder, with the system sounds of a second each.
class QuickSaveTest : public AdventureStatesTest {
protected:
    QuickSaveTest() {
        // Quick saves are numbered from 111: with an empty save folder the first one lands in slot
        // 111 and the next in 112, the numbers the tests expect. The base class has built the
        // world by now, so its folders are already there.
        EXPECT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
        WriteDialogPictures();
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.ui.dir.Path()));
    }
    ~QuickSaveTest() override {
        // This runs before the base class destroys the world, so sounds, deque and dialog textures
        // are given up while the world they were set up in still exists.
        TestSupport::StopTestSystemSounds();
        g_QuickSaveDeque.Clear();
        ReleaseDialogTextures();
    }

    // Constructed after the base class and before this class's constructor body, so it is ready
    // when StartTestSystemSounds is called there.
    TestSupport::CSoundWorld sound{false};
};

TEST_F(QuickSaveTest, QuickSaveWritesTheNewestSlotAndResumesWithTheBarRecomputed) {
    ASSERT_EQ(GetLatestQuickSave(), 0);
    CTWork_SystemTray* bar = nullptr;
    ASSERT_EQ(CastTaskWork(&bar, Work()->Windows().systemTray->GetWork()), S_OK);
    // Zeroed, and the surfaces below emptied, so that the later checks can pass only if the quick
    // save itself recomputed the buttons and filled the pictures.
    bar->m_AvailableButtons = 0;
    for (CSSurface& surface : g_SaveThumbnailSurfaces) surface.Release();
    const int calls = g_wait.calls;
    world.ui.Press(INPUT_QUICK_SAVE);
    world.Frame();
    EXPECT_EQ(State(), AdvQuickSaveCapture);
    world.Frame();
    world.Frame();
    EXPECT_EQ(g_SaveThumbnailSurfaces[SAVE_CAPTURE_SURFACE].GetWidth(), 800u) << "the screen captured";
    EXPECT_EQ(g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE].GetWidth(), SAVE_THUMBNAIL_WIDTH) << "and shrunk";
    // The notice is a root of its own. It may be waiting to take over or may already have done so,
    // so the pending root is looked at before the current one.
    CTaskInfo* root = g_pTaskController->GetPendingRoot() ? g_pTaskController->GetPendingRoot()
                                                          : g_pTaskController->GetCurrentRoot();
    auto* notice = root ? dynamic_cast<CTWork_MessageDialogInter*>(root->GetWork()) : nullptr;
    ASSERT_NE(notice, nullptr) << "the notice is the scene over the adventure";
    EXPECT_EQ(notice->m_Text, u"クイックセーブ完了");
    // The notice waits for a click.
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            world.ui.Press(INPUT_DECIDE);
            return world.adventure && State() == AdvRunning;
        },
        60));
    EXPECT_EQ(GetLatestQuickSave(), 111);
    EXPECT_EQ(world.CountLog("adventure : quick save (newest slot 111)"), 1);
    // Compares the low four bits alone, the range AvailableFunctions uses: it is 15 when all
    // functions are available. The bar's other bits do not matter here.
    EXPECT_EQ(bar->m_AvailableButtons & 0xF, Work()->AvailableFunctions()) << "the bar's buttons recomputed";
    ExpectBackInTheWaitingCommand(calls);
}

// A load needs both a confirming answer and an existing quick save; if one is missing, the waiting
// command resumes and the parent hears nothing. The fade follows the same rule as leaving: 200 ms
// with animation on and fast-forward up, otherwise 0 ms.
TEST_F(QuickSaveTest, QuickLoadLoadsTheNewestQuickSaveOrResumes) {
    struct SRow {
        const char* what;
        bool haveSave;
        INT answer;
        bool animation;
        bool fastForward;
        int fadeMs;  // -1: resumes
    };
    const SRow rows[] = {
        {"confirmed", true, 1, true, false, 200},
        {"interface animation off", true, 1, false, false, 0},
        {"fast-forward held", true, 1, true, true, 0},
        {"declined", true, 0, true, false, -1},
        {"confirmed without a quick save", false, 1, true, false, -1},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        world.ends.clear();
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        Wait();
        // The deque is emptied and set up again for every row. In the row without a save the
        // folder is removed in between, because the new set-up would otherwise find the earlier
        // rows' files.
        g_QuickSaveDeque.Clear();
        if (!row.haveSave) {  // the earlier rows' saves go
            std::filesystem::remove_all(world.documents.Path());
            ASSERT_TRUE(PrepareSaveFolder());
        }
        ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
        if (row.haveSave) {
            ASSERT_EQ(QuickSave(nullptr), S_OK);
        }
        ASSERT_EQ(GetLatestQuickSave() != 0, row.haveSave);
        // Read rather than assumed to be 111, because the rows before may have filled other slots.
        const INT newest = GetLatestQuickSave();
        // The test sounds last a second, so one from an earlier row or from the quick save above
        // could still be playing and pass for the load's sound.
        StopStaticSe(STATIC_SE_ALL);
        g_SystemInf.SetInterfaceAnimation(row.animation);
        // Stands in for the dialog: 1 is yes and 0 is no. AdvQuickLoadAnswer reads it as if the
        // query had just closed.
        Work()->HandOver().queryResult = row.answer;
        Work()->HandOver().resumeHandler = TestWaitProc;
        Work()->SetScenarioStopped(true);
        Work()->Task()->SetMoveFunc(AdvQuickLoadAnswer, nullptr);
        const std::string fade = "adventure : load fade " + std::to_string(row.fadeMs) + " ms";
        const int before = world.CountLog(fade);
        for (int i = 0; i < 2; ++i) {  // the answer, then the load's fade
            if (row.fastForward) world.ui.Hold(INPUT_FAST_FORWARD);
            world.Frame();
        }
        EXPECT_EQ(IsStaticSePlaying(SYSTEM_SE_LOADED), row.fadeMs >= 0) << "the load's sound";
        if (row.fadeMs < 0) {
            ASSERT_TRUE(BackToRunning());
            EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
            EXPECT_TRUE(world.ends.empty()) << "the game in progress stays";
            continue;
        }
        EXPECT_EQ(world.CountLog(fade), before + 1);
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 40));
        EXPECT_EQ(world.ends[0], (std::pair<DWORD, DWORD>{ADV_END_LOAD, static_cast<DWORD>(newest)}));
        world.Frame();
    }
    g_SystemInf.SetInterfaceAnimation(true);
}

TEST_F(QuickSaveTest, AnInterruptingInputEndsTheLoadFade) {
    ASSERT_EQ(QuickSave(nullptr), S_OK);
    // With the confirmation off, the key leads to the fade without a dialog, so the input that
    // follows can only be meant for the fade.
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, false);
    world.ui.Press(INPUT_QUICK_LOAD);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return State() == AdvLoadFadeWait; }, 5))
        << "no dialog with the confirmation off";
    // One press and one frame must end the fade, and exactly one end is reported, so the
    // interrupted fade does not announce the load a second time.
    world.ui.Press(INPUT_DECIDE);
    world.Frame(1);
    ASSERT_EQ(world.ends.size(), 1u) << "well before the 200 ms";
    EXPECT_EQ(world.ends[0], (std::pair<DWORD, DWORD>{ADV_END_LOAD, 111}));
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, true);
}

// The newest quick save damaged: the query says the one before it loads, and that is the one named.
TEST_F(QuickSaveTest, ADamagedNewestQuickSaveIsNamedInTheQuickLoadQuery) {
    ASSERT_EQ(QuickSave(nullptr), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a later save time
    ASSERT_EQ(QuickSave(nullptr), S_OK);
    ASSERT_EQ(GetLatestQuickSave(), 112);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(MakeLocalSavePath(path, 112));
    // The save path comes as UTF-16 and may hold backslashes, so it is turned into UTF-8 with
    // forward slashes before std::filesystem opens it.
    std::string native = Platform::Utf16ToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    const std::filesystem::path file = native;
    std::string bytes(std::filesystem::file_size(file), '\0');
    std::fstream(file, std::ios::in | std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flips the lowest bit of the last byte, 0x41 becoming 0x40 for example. The file keeps its
    // length, so the damage can be noticed only from its contents. The temporary stream that read
    // the file is closed by the end of its statement, before the file is rewritten.
    bytes.back() ^= 0x01;
    std::fstream(file, std::ios::out | std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                               static_cast<std::streamsize>(bytes.size()));
    // Set up afresh so that the damaged file has to be met again, not whatever the deque still
    // held about slot 112.
    g_QuickSaveDeque.Clear();
    ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, true);
    world.ui.Press(INPUT_QUICK_LOAD);
    CTaskWork_QueryDialogInter* query = nullptr;
    ASSERT_TRUE(world.ui.FrameUntil([&] {
        CTaskInfo* root = g_pTaskController->GetPendingRoot() ? g_pTaskController->GetPendingRoot()
                                                              : g_pTaskController->GetCurrentRoot();
        // The pointer is kept outside the lambda so that the text can be checked afterwards. It is
        // null until the query is the root scene.
        query = root ? dynamic_cast<CTaskWork_QueryDialogInter*>(root->GetWork()) : nullptr;
        return query != nullptr;
    }));
    EXPECT_EQ(query->m_Text, u"クイックロードします。よろしいですか？\n"
                             u"最新のクイックセーブは破損しているため、その前のセーブをロードします。");
    EXPECT_EQ(GetLatestQuickSave(), 111);
    EXPECT_EQ(world.CountLog("the newest quick save, slot 112, is damaged : slot 111 is taken"), 1);
    ASSERT_TRUE(world.ui.FrameUntil([&] {
        world.ui.Press(INPUT_CANCEL);
        return State() == AdvRunning;
    }));
}

// Here the refusal comes from the real dialog through a cancel, where the table of quick load
// answers presets the result.
TEST_F(QuickSaveTest, ADeclinedQuickLoadQueryResumesTheWaitingCommand) {
    ASSERT_EQ(QuickSave(nullptr), S_OK);
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, true);
    const int calls = g_wait.calls;
    world.ui.Press(INPUT_QUICK_LOAD);
    world.Frame();
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            world.ui.Press(INPUT_CANCEL);
            return State() == AdvRunning;
        },
        100));
    EXPECT_TRUE(world.ends.empty());
    ExpectBackInTheWaitingCommand(calls);
}

TEST_F(AdventureStatesTest, TheMenuButtonClearsTheScriptsMenuModeAndName) {
    // Plays the part of values left over from a script's own menu request. The player's menu key
    // has to wipe them, or the menu would open in the script's mode and for the script's
    // character.
    Work()->HandOver().gameMenuMode = 1;
    Work()->HandOver().gameMenuCharName = u"敵";
    world.ui.Press(INPUT_MENU);
    world.Frame();
    EXPECT_EQ(State(), AdvGameMenuStep);
    EXPECT_EQ(Work()->HandOver().gameMenuMode, 0u);
    EXPECT_TRUE(Work()->HandOver().gameMenuCharName.empty());
    EXPECT_TRUE(BackToRunning()) << "the menu closes and the command waits again";
    EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
}

TEST_F(AdventureStatesTest, GameMenuOptionWord) {
    struct SRow {
        const char* what;
        DWORD menuMode;
        DWORD startType;
        DWORD unavailable;
        DWORD options;
    };
    // With nothing switched off, the script's menu mode sets 0x10 together with the bits of both
    // the saving-off and the loading-off row: 0x10 | 0x10000001 | 2 = 0x10000013. The start types
    // add 0x20 and 0x40 instead.
    const SRow rows[] = {
        {"the script's menu mode", 1, 0, ADV_FUNCTION_COUNT, 0x10 | 0x10000001 | 2},
        {"scene selection", 0, 1, ADV_FUNCTION_COUNT, 0x20},
        {"tutorial", 0, 2, ADV_FUNCTION_COUNT, 0x40},
        {"saving off", 0, 0, ADV_FUNCTION_SAVE, 2},
        {"loading off", 0, 0, ADV_FUNCTION_LOAD, 0x10000001},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        Wait();
        Work()->SetStartType(row.startType);
        // Writes every function in each row, which also undoes what the previous row switched off.
        // ADV_FUNCTION_COUNT never equals f, so such a row leaves all of them on.
        for (DWORD f = 0; f < ADV_FUNCTION_COUNT; ++f)
            Work()->Save().SetFunctionAvailable(f, f != row.unavailable);
        char line[64];
        std::snprintf(line, sizeof line, "game menu : opened (flags 0x%08x)", row.options);
        const int before = world.CountLog(line);
        ASSERT_EQ(Work()->RequestGameMenu(row.menuMode, nullptr, TestWaitProc, 0), S_OK);
        // Checked before a frame runs: the request itself stops the scenario, so the waiting
        // command cannot slip in another call before the menu opens.
        EXPECT_EQ((Work()->ScenarioTask()->GetStateFlags() & ADV_TASK_STOPPED) != 0, true);
        world.Frame();
        world.Frame();
        EXPECT_EQ(world.CountLog(line), before + 1);
        EXPECT_TRUE(Work()->Scene().texturesReleased);
        ASSERT_TRUE(BackToRunning());
        EXPECT_FALSE(Work()->Scene().texturesReleased);
        EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
        EXPECT_EQ(Work()->HandOver().gameMenuMode, 0u);
    }
}

// The menu a script opens in menu mode 1 closes onto an empty scene: no window, no screen object,
// no text; without the mode the scene stays.
TEST_F(AdventureStatesTest, ClosingTheScriptsMenuClearsTheScene) {
    for (const DWORD mode : {1u, 0u}) {
        SCOPED_TRACE(mode);
        Wait();
        // The scene gets a screen object, a text record and a visible message window, so that
        // clearing has something to remove in each of the three and mode 0 has something to keep.
        ASSERT_NE(g_AdvObjectManager.CreateObject(AdvObject::MakeObjectId(1, 1), 0, 0x10, u"bg-1"), nullptr);
        const std::string line = "\x82\xa0";  // あ (cp932)
        ASSERT_EQ(g_CurrentTextInfoPacks->GetStream().AppendRecord(reinterpret_cast<const BYTE*>(line.data()),
                                                                 static_cast<DWORD>(line.size()), true),
                  S_OK);
        ASSERT_EQ(AdvWindow::ShowWindow(Work()->Windows().message, false), S_OK);
        ASSERT_EQ(Work()->RequestGameMenu(mode, nullptr, TestWaitProc, 0), S_OK);
        ASSERT_TRUE(BackToRunning());
        const bool cleared = mode == 1;
        EXPECT_EQ(!AdvWindow::IsWindowShown(Work()->Windows().message), cleared) << "hidden at once";
        EXPECT_EQ(g_AdvObjectManager.GetObjects().empty(), cleared);
        EXPECT_EQ(g_CurrentTextInfoPacks->GetStream().GetRecordCount() == 0, cleared);
        EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
        // In mode 0 the object survives the menu, and the manager is global, so the test removes
        // it itself.
        g_AdvObjectManager.DeleteAllObjects();
    }
}

TEST_F(AdventureStatesTest, GameMenuResultsLoadLeaveOrResume) {
    struct SRow {
        const char* what;
        DWORD startType;
        DWORD code;
        DWORD_PTR value;
        const void* pointer;
        // Load and title put up the cover at once. Scene selection and the tutorial leave without
        // it, and so do the rows that resume.
        bool cover;
        int endKind;  // -1: resumes
        DWORD endValue;
    };
    // The same code can end differently: scene selection leaves with start type 1 but resumes with
    // 0. The jump row carries two strings, the script's name in value and the label in pointer, so
    // the number reported to the parent is 0 there.
    const SRow rows[] = {
        {"load", 0, GAME_MENU_LOAD, 9, nullptr, true, ADV_END_LOAD, 9},
        {"title", 0, GAME_MENU_TITLE, 0, nullptr, true, ADV_END_TITLE, 0},
        {"scene selection", 1, GAME_MENU_SCENE_SELECTION, 0, nullptr, false, ADV_END_SCENE_SELECT, 0},
        {"closed", 0, GAME_MENU_CLOSED, 0, nullptr, false, -1, 0},
        // Offered only in scene selection and tutorial play: from a game it resumes, not stuck.
        {"scene selection in a game", 0, GAME_MENU_SCENE_SELECTION, 0, nullptr, false, -1, 0},
        // The tutorial from the menu's two strings: the adventure restarts over it.
        {"tutorial", 0, GAME_MENU_JUMP, reinterpret_cast<DWORD_PTR>(u"tut"), u"intro", false, ADV_END_RESTART, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        world.ends.clear();
        if (!world.adventure) {
            ASSERT_EQ(world.Start(), S_OK);
            ASSERT_TRUE(world.RunUntilRunning());
        }
        Wait();
        Work()->SetStartType(row.startType);
        // The leading 1 is the byte that must turn up in openedByKey after the call.
        Work()->HandOver().gameMenuResult = SGameMenuResult{1, row.code, row.value, row.pointer};
        Work()->HandOver().resumeHandler = TestWaitProc;
        Work()->SetScenarioStopped(true);
        // Run in place, so that the work can be looked at before the task ends.
        EXPECT_EQ(AdvGameMenuClosed(world.adventure), TASK_DONE);
        EXPECT_EQ(Work()->HandOver().openedByKey, 1) << "from the menu's first result byte";
        EXPECT_EQ(Work()->Scene().leaveCover != nullptr, row.cover);
        if (row.endKind < 0) {
            ASSERT_TRUE(BackToRunning());
            EXPECT_EQ(world.Scenario()->GetFrameHandler(), TestWaitProc);
            EXPECT_EQ(Work()->ScenarioTask()->GetStateFlags() & ADV_TASK_STOPPED, 0u)
                << "the scenario runs again";
            EXPECT_TRUE(world.ends.empty());
            continue;
        }
        ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 20));
        EXPECT_EQ(world.ends[0], (std::pair<DWORD, DWORD>{static_cast<DWORD>(row.endKind), row.endValue}));
        world.Frame();
    }
    EXPECT_EQ(world.CountLog("adventure : tutorial \"tut\" at \"intro\""), 1);
    EXPECT_EQ(world.Block().GetAdvSaveData().startMode, 4u) << "the next start is the tutorial's";
}

// The states around the system screens: a long screen's time does not count as game time.
TEST_F(AdventureStatesTest, SystemScreenStatesResetTheFrameTimer) {
    const TaskFunc listed[] = {AdvSaveStep,       AdvLoadStep,       AdvSaveScreenCapture, AdvOpenSaveScreen,
                               AdvSaveScreenRestore, AdvBackLogStep,  AdvOpenBackLog,       AdvBackLogRestore,
                               AdvConfigStep,     AdvOpenConfig,     AdvConfigResume,      AdvGameMenuStep,
                               AdvOpenGameMenu,   AdvGameMenuClosed, AdvRankingPrepare,    AdvOpenRanking};
    std::vector<TaskFunc> seen;
    const auto run = [&](const std::function<void()>& open) {
        open();
        for (int i = 0; i < 200; ++i) {
            const TaskFunc before = State();
            // The save and load screen stays until the player closes it.
            if (i > 0 && before != AdvRunning) world.ui.Press(INPUT_CANCEL);
            // Without scripted steps the settings sheet cancels itself; the overlay lets it go.
            if (IsSettingDialogOpen()) Platform::Ui::DrawOverlayDialog(world.ui.gfx.Device());
            // Cleared right before the frame, so a 1 afterwards was requested in this very frame.
            // A state counts as having run only if the installed state differs after the frame.
            g_FrameTimer.m_zeroDeltaRequest = 0;
            world.Frame();
            // A parked adventure did not run its state; every listed state installs the next.
            if (State() == before) continue;
            if (std::find(std::begin(listed), std::end(listed), before) == std::end(listed)) continue;
            seen.push_back(before);
            // The message gives the position in the order of states seen, since a function pointer
            // would say little in a failure report.
            EXPECT_EQ(g_FrameTimer.m_zeroDeltaRequest, 1u) << "state " << seen.size();
        }
    };
    for (const ULONGLONG key : {INPUT_SAVE, INPUT_LOAD, INPUT_BACK_LOG, INPUT_SETTINGS, INPUT_MENU})
        run([&] { world.ui.Press(key); });
    // The ranking a script's command asks for, over the sample's battle pictures, script and field;
    // a cancel dismisses it.
    for (const char* archive : {"btg.arc", "bscp.arc", "btf.arc"}) ASSERT_TRUE(world.ui.CopySampleArchive(archive));
    // The ranking needs both bloom textures in place before it is prepared. They are released once
    // its run is over.
    ASSERT_EQ(g_BloomTexture[0].Create(), S_OK);
    ASSERT_EQ(g_BloomTexture[1].Create(), S_OK);
    run([&] { ASSERT_EQ(Work()->PrepareRanking(0, 0), S_OK); });
    g_BloomTexture[0].Release();
    g_BloomTexture[1].Release();
    // Guards against an empty success: a state that was never reached would skip the timer check
    // above, so all the listed ones must have been seen.
    for (TaskFunc state : listed)
        EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end());
}

// The tutorial sets the game aside, plays another scenario over a new game with the variables
// of the game, and brings the game back when it ends.
TEST_F(AdventureStatesTest, TutorialStartsAtItsLabelAndEndingItBringsTheGameBack) {
    // g2 becomes 5 only if the script really starts at its label. The long wait then holds the
    // tutorial in place for the checks.
    world.WriteScript("tut", "*intro\nSet g2, 5\nWait 600000, 0\n");
    // l3 tells the two games apart: 42 is set before the tutorial and must still be there inside
    // it. The tutorial then changes it to 7, and 42 must return at the end, which proves that the
    // old game was brought back and not carried on.
    DWORD* local = world.Variable(u"l3");
    ASSERT_NE(local, nullptr);
    *local = 42;
    ASSERT_EQ(Work()->StartTutorial(u"tut", u"intro"), S_OK);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 20));
    EXPECT_EQ(world.ends[0].first, ADV_END_RESTART);
    world.Frame();
    world.ends.clear();
    // The test takes the parent's role: ADV_END_RESTART means that the old adventure is gone and a
    // new one has to be started over the data left ready for it.
    ASSERT_EQ(world.Start(), S_OK);  // as the adventure part does on kind 1
    ASSERT_TRUE(world.RunUntilRunning());
    world.Frame();
    EXPECT_EQ(Work()->StartType(), 2u);
    EXPECT_EQ(Work()->AvailableFunctions(), 0u);
    EXPECT_EQ(*world.Variable(u"g2"), 5u) << "the tutorial's label runs";
    // The variable is looked up again after each start, since a pointer taken before it may no
    // longer belong to the current game.
    EXPECT_EQ(*world.Variable(u"l3"), 42u) << "the variables survive";
    *world.Variable(u"l3") = 7;

    // Its end from the menu: the game as it was.
    Work()->HandOver().gameMenuResult = SGameMenuResult{0, GAME_MENU_SCENE_SELECTION, 0, nullptr};
    // In the tutorial, start type 2, the scene selection result ends the tutorial and restarts
    // into the game that was set aside. In a normal game the same result merely resumes.
    Work()->Task()->SetMoveFunc(AdvGameMenuClosed, nullptr);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 20));
    EXPECT_EQ(world.ends[0].first, ADV_END_RESTART);
    world.Frame();
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    EXPECT_EQ(Work()->StartType(), 0u);
    EXPECT_EQ(*world.Variable(u"l3"), 42u);
    EXPECT_EQ(std::u16string(world.Block().GetSceneParam().GetScenarioName()), u"main2");
    EXPECT_EQ(Work()->AvailableFunctions(), 15u);
}

TEST_F(AdventureStatesTest, ATutorialNeedsAFileAndALabel) {
    EXPECT_EQ(Work()->StartTutorial(nullptr, u"intro"), E_INVALIDARG);
    EXPECT_EQ(Work()->StartTutorial(u"tut", nullptr), E_INVALIDARG);
    EXPECT_EQ(State(), AdvRunning) << "nothing changed";
}

// The menu a script opens for a character: a character made for it goes when the menu closes, one
// that was there before (a party member) stays.
struct SMenuCharacterWorld {
    static bool Boot(TestSupport::CGameDataWorld& data) {
        // The cast files must be on disk before Boot is called.
        data.WriteCast();
        return data.Boot() == S_OK;
    }
    SMenuCharacterWorld() {
        // The characters' tables are read when a character is made: the adventure's data folder
        // holds them too.
        std::filesystem::copy(data.Dir().Path(), world.ui.dir.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    }
    TestSupport::CGameDataWorld data;
    // Members are initialised in the order they are declared, so the game data is booted after
    // data exists and before the adventure world is built. Reordering them would break that. The
    // outcome is stored because a constructor cannot fail a test by itself, and the tests assert
    // it first.
    bool booted = Boot(data);
    CAdvWorld world;
};

TEST(AdventureGameMenuTest, OnlyACharacterMadeForTheMenuIsDeletedWhenItCloses) {
    SMenuCharacterWorld w;
    ASSERT_TRUE(w.booted);
    w.world.WriteScript("main2", kMain2);
    ASSERT_EQ(w.world.Start(), S_OK);
    ASSERT_TRUE(w.world.RunUntilRunning());
    // Opens the menu for the preset, checks that the character exists meanwhile, and waits until
    // the menu has closed. It runs once without and once with the character already present, so
    // just the starting condition differs.
    const auto openAndClose = [&] {
        ASSERT_EQ(w.world.Work()->RequestGameMenu(0, u"蓮_1", nullptr, 0), S_OK);
        w.world.Frame();
        w.world.Frame();
        EXPECT_NE(FindCharacterData(u"蓮", 0), nullptr) << "the menu has the character";
        ASSERT_TRUE(w.world.ui.FrameUntil([&] { return w.world.adventure->GetMoveFunc() == AdvRunning; }, 40));
    };
    ASSERT_EQ(FindCharacterData(u"蓮", 0), nullptr);
    openAndClose();
    EXPECT_EQ(FindCharacterData(u"蓮", 0), nullptr) << "made for the menu, deleted after it";

    CCharData* member = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"蓮_1", &member), S_OK);
    openAndClose();
    // Compares pointers, not mere presence: a character deleted and made anew could pass the
    // second test but would lose what the game had stored in it.
    EXPECT_EQ(FindCharacterData(u"蓮", 0), member) << "the existing character stays";
}

// The game's party is set aside with the rest of the game while the tutorial plays a new game
// without it, and comes back when the tutorial ends.
TEST(AdventureGameMenuTest, EndingTheTutorialBringsThePartyBack) {
    SMenuCharacterWorld w;
    ASSERT_TRUE(w.booted);
    w.world.WriteScript("main2", kMain2);
    w.world.WriteScript("tut", "*intro\nWait 600000, 0\n");
    // Does the parent's work for both switches, into the tutorial and back. Clearing ends is
    // needed because the next wait would otherwise succeed at once on the old entry.
    const auto restart = [&] {
        ASSERT_TRUE(w.world.ui.FrameUntil([&] { return !w.world.ends.empty(); }, 20));
        EXPECT_EQ(w.world.ends[0].first, ADV_END_RESTART);
        w.world.Frame();
        w.world.ends.clear();
        ASSERT_EQ(w.world.Start(), S_OK);  // as the adventure part does on kind 1
        ASSERT_TRUE(w.world.RunUntilRunning());
    };
    const auto member = [] {
        // Gives an empty name when the party has no first member, which is what the tutorial's new
        // game is expected to show.
        const CCharData* first = g_StdPartyInfo.GetMember(0);
        return std::u16string(first ? first->GetNameText() : u"");
    };
    ASSERT_EQ(w.world.Start(), S_OK);
    ASSERT_TRUE(w.world.RunUntilRunning());
    CCharData* ren = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"蓮_1", &ren), S_OK);
    ASSERT_EQ(g_StdPartyInfo.AddMember(ren), S_OK);

    // The save notice the tutorial's start broadcasts under the default root, which the world's
    // adventure does not stand under.
    ASSERT_EQ(w.world.adventure->SendMessage(TASKMSG_SAVE, 0), S_OK);
    ASSERT_EQ(w.world.Work()->StartTutorial(u"tut", u"intro"), S_OK);
    restart();
    EXPECT_EQ(w.world.Work()->StartType(), 2u);
    EXPECT_EQ(member(), u"") << "a new game's party";

    w.world.Work()->HandOver().gameMenuResult = SGameMenuResult{0, GAME_MENU_SCENE_SELECTION, 0, nullptr};
    w.world.Work()->Task()->SetMoveFunc(AdvGameMenuClosed, nullptr);
    restart();
    EXPECT_EQ(w.world.Work()->StartType(), 0u);
    EXPECT_EQ(member(), u"蓮") << "the game's party again";
}

// The bar's screens over a playing scenario: a quick save on the third line, reading on, a quick
// load back to the third line with its voice, then the save screen and the settings, after which
// the same line waits again.
TEST(AdventureRoundTripTest, QuickLoadFindsTheSavedLineAndTheScreensReturnToIt) {
    CAdvWorld world;
    ASSERT_EQ(g_QuickSaveDeque.Init(10, 111, u""), S_OK);
    // Both confirmations are switched off so that the keys act without a dialog. They are global
    // and are switched on again at the end, when the deque is emptied too.
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_SAVE, false);
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, false);
    world.WriteScript("main2", R"(*start
Text 1, 0, "一行目"
Text 2, 0, "二行目"
Text 3, 200003, "三行目"
Text 4, 0, "四行目"
Wait 600000, 0
)");
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    // Gives 0 when there is no text pack yet, a number none of the script's lines has.
    const auto line = [] { return g_CurrentTextInfoPacks ? g_CurrentTextInfoPacks->GetMessageNumber() : 0u; };
    // Clicks until the line waits for the next click.
    const auto readTo = [&](DWORD number) {
        return world.ui.FrameUntil(
            [&] {
                CTWork_Scenario* scenario = world.Scenario();
                // The number alone is not enough, as the line may still be appearing. Only with
                // TextPageEndWait installed does it wait for a click, and testing before pressing
                // keeps a surplus click from turning the page.
                if (line() == number && scenario && scenario->GetFrameHandler() == TextPageEndWait) return true;
                world.ui.Press(INPUT_LEFT_CLICK);
                return false;
            },
            200);
    };
    const auto atTheThirdLine = [&] {
        EXPECT_EQ(line(), 3u);
        EXPECT_EQ(g_CurrentTextInfoPacks->GetVoiceCount(), 1u);
        EXPECT_EQ(g_CurrentTextInfoPacks->GetVoice(0), 200003u);
    };
    world.ui.Pointer(400, 300);
    ASSERT_TRUE(readTo(3));

    world.ui.Press(INPUT_QUICK_SAVE);
    // Two separate waits: first for the save to be written, then for the adventure to run again.
    // Clicks sent before that would not reach the text.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return GetLatestQuickSave() == 111; }, 20));
    ASSERT_TRUE(world.ui.FrameUntil([&] { return world.adventure->GetMoveFunc() == AdvRunning; }, 20));
    ASSERT_TRUE(readTo(4));

    world.ui.Press(INPUT_QUICK_LOAD);
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !world.ends.empty(); }, 60));
    ASSERT_EQ(world.ends[0], (std::pair<DWORD, DWORD>{ADV_END_LOAD, 111}));
    // Lets the old adventure end before the slot is loaded and a new one is started over it.
    world.Frame();
    // What the adventure part does with kind 0: the slot restored, a new adventure over it.
    ASSERT_EQ(LoadLocalSave(111), S_OK);
    ASSERT_EQ(world.Start(), S_OK);
    ASSERT_TRUE(world.RunUntilRunning());
    // No click: the loaded game is at the third line by itself.
    ASSERT_TRUE(world.ui.FrameUntil([&] { return world.Scenario()->GetFrameHandler() == TextPageEndWait; }, 60));
    atTheThirdLine();

    world.ui.Press(INPUT_SAVE);
    world.Frame();
    ASSERT_EQ(world.adventure->GetMoveFunc(), AdvSaveStep);
    // The screen stays until the player closes it.
    ASSERT_TRUE(world.ui.FrameUntil(
        [&] {
            if (world.adventure->GetMoveFunc() == AdvRunning) return true;
            world.ui.Press(INPUT_CANCEL);
            return false;
        },
        200));
    // AdvRunning is back, but the scenario needs a frame of its own before its handler can be
    // checked.
    world.Frame();
    EXPECT_EQ(world.Scenario()->GetFrameHandler(), TextPageEndWait);
    atTheThirdLine();

    {
        // The inner scope limits the scripted steps to this settings sheet, and the variable is
        // restored when the block ends.
        TestSupport::CScopedEnv steps{"TALVONEX_DIALOG_STEPS", "wait:600000"};
        world.ui.Press(INPUT_SETTINGS);
        ASSERT_TRUE(world.ui.FrameUntil([] { return IsSettingDialogOpen(); }, 10));
        ASSERT_TRUE(g_SettingLPDialog.m_frame.GetDialog()->Click(IDCANCEL));
        Platform::Ui::DrawOverlayDialog(world.ui.gfx.Device());
        ASSERT_TRUE(world.ui.FrameUntil([&] { return world.adventure->GetMoveFunc() == AdvRunning; }, 10));
    }
    world.Frame();
    EXPECT_EQ(world.Scenario()->GetFrameHandler(), TextPageEndWait);
    atTheThirdLine();
    g_QuickSaveDeque.Clear();
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_SAVE, true);
    g_SystemInf.SetConfirm(SAVE_CONFIRM_QUICK_LOAD, true);
}

}  // namespace
