/*
 * Drives the real main window through injected window events, keys, wheel turns and display
 * changes, and checks what reaches the settings, the application state bits, the tasks and the
 * message boxes. The fixture rebuilds the window for each test and replaces the two effects a test
 * can't bear, the shutdown on WM_DESTROY and real message boxes, with recorders. An injected event
 * counts only after Pump has run the message loop's part, and quit queries are read after a
 * further frame of the task controller. Settings, state bits and the graphics object are globals,
 * so set-up and tear-down put them back between tests.
 */
#include "Common/MainWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Initial/AppEnvironment.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/CursorGlide.h"
#include "Common/main/FramePacing.h"
#include "Common/main/GameMain.h"
#include "Lib/app/ErrorMsgBox.h"
#include "Lib/dx/CursorMove.h"
#include "Lib/dx/MouseWheel.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/InstanceRaise.h"
#include "Platform/win/MessageBox.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowPos.h"
#include "Platform/win/WindowTestHooks.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/TaskKit.h"

namespace {

using Platform::EWindowEvent;

// One message box as the hook saw it. The thread is the one the hook ran on, which shows where a
// worker's box was really shown; the texts are kept as UTF-8 so that they compare with plain
// literals.
struct SBox {
    DWORD thread;
    std::string text;
    std::string caption;
    UINT type;
};

// The main window as the start-up leaves it: registered, made, shown and focused, with the task
// controller of a task world, the message loop entered, and WM_DESTROY recorded instead of the
// shutdown.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSystemInfDefault(&g_SystemInf);
        ResetFullScreenOnly();
        g_AppStateFlags = APPSTATE_DISPLAY_USABLE;  // set by the desktop check before the window is made
        Destroyed().clear();
        // Installed before the window exists, so that no WM_DESTROY of this window can reach the
        // real shutdown.
        SetMainWindowDestroyFunc(&RecordDestroy);
        // Each box is recorded and answered with IDNO, whatever buttons it offers. The hook holds
        // this fixture's address, so TearDown has to take it out again.
        Platform::SetMessageBoxHook(
            [this](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
                m_boxes.push_back({GetCurrentThreadId(), Platform::Utf16ToUtf8(text),
                                   Platform::Utf16ToUtf8(caption), type});
                return IDNO;
            });
        ASSERT_NE(RegisterMainWindowClass(nullptr), 0);
        ASSERT_TRUE(CreateMainWindow(nullptr, SW_SHOWNORMAL));
        m_window = GetMainWindowHandle();
        m_accelerators = LoadMainAccelerators();
        ASSERT_NE(m_accelerators, nullptr);
        ShowWindow(m_window, SW_SHOW);
        SetFocus(m_window);
        // The restored bit is not set here. Tests that expect APPSTATE_ALL rely on the window's
        // own messages having set it while it was made and shown.
        g_AppStateFlags |= APPSTATE_LOOP_ENTERED | APPSTATE_NO_MODE_SWITCH;
        Pump();
    }

    void TearDown() override {
        // Some tests have already closed the window. One still open must go while RecordDestroy is
        // installed and before its class is unregistered, since Windows refuses to unregister a
        // class that still has a window.
        if (IsWindow(m_window)) DestroyWindow(m_window);
        Pump();
        UnregisterClassW(APP_CLASS_STRING, nullptr);
        SetMainWindowDestroyFunc(nullptr);
        SetMsgBoxThread(0);
        Platform::SetMessageBoxHook(nullptr);
        SetSystemInfDefault(&g_SystemInf);
        g_AppStateFlags = 0;
    }

    // Static because the destroy callback is a plain function pointer and can't reach the fixture.
    // The list outlives a test, so SetUp empties it.
    static std::vector<HWND>& Destroyed() {
        static std::vector<HWND> destroyed;
        return destroyed;
    }
    static void RecordDestroy(HWND window) { Destroyed().push_back(window); }

    // The message loop's part: accelerators first, then dispatch.
    void Pump() {
        MSG msg;
        // The null window takes messages for every window of this thread. PeekMessageW also
        // delivers messages sent from other threads, which is how a worker's box request gets
        // served here.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A translated accelerator has already been delivered to the window as a command;
            // dispatching its key message too would handle the key twice.
            if (TranslateAcceleratorW(m_window, m_accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Presses the keys in order and lets them go in reverse, so modifiers are held around the last
    // key: Ctrl, Alt, F4 down, then F4, Alt, Ctrl up. A failed ASSERT here leaves only this
    // helper, not the calling test.
    void Press(std::initializer_list<UINT> keys) {
        for (UINT key : keys)
            ASSERT_TRUE(Platform::InjectKey(m_window, key, true));
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            ASSERT_TRUE(Platform::InjectKey(m_window, *it, false));
        Pump();
    }

    // Kept across tests, like the list of destroyed windows, so each test that counts sets it to
    // zero first.
    static int& QuitQueries() {
        static int queries = 0;
        return queries;
    }
    static HRESULT CountQuitQuery(CTaskInfo**, DWORD*) {
        ++QuitQueries();
        return S_OK;
    }

    TestSupport::CTaskWorld m_world;  // the task controller, the log, this thread as the main thread
    HWND m_window = nullptr;
    HACCEL m_accelerators = nullptr;
    std::vector<SBox> m_boxes;
};

TEST_F(MainWindowTest, CloseAsksTheQuitQueryWhileConfirmationIsOn) {
    QuitQueries() = 0;
    m_world.controller->SetQuitQueryHandler(&CountQuitQuery);

    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Close));
    Pump();
    EXPECT_TRUE(IsWindow(m_window));
    EXPECT_TRUE(Destroyed().empty());
    m_world.controller->Frame();
    EXPECT_EQ(QuitQueries(), 1);

    // Off: the close box ends the program at once.
    g_SystemInf.SetConfirm(CONFIRM_QUIT, false);
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Close));
    Pump();
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(Destroyed(), std::vector<HWND>{m_window});
    // One more frame would run a query left pending by the second close; the count stays at the 1
    // of the first half.
    m_world.controller->Frame();
    EXPECT_EQ(QuitQueries(), 1);
}

TEST_F(MainWindowTest, CtrlAltF4DestroysWithoutAsking) {
    QuitQueries() = 0;
    m_world.controller->SetQuitQueryHandler(&CountQuitQuery);
    // With confirmation off, a plain close would destroy the window as well and the test would
    // prove nothing about this key.
    ASSERT_TRUE(g_SystemInf.IsConfirm(CONFIRM_QUIT));

    Press({VK_CONTROL, VK_MENU, VK_F4});
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(Destroyed(), std::vector<HWND>{m_window});
    EXPECT_EQ(GetMainWindowHandle(), nullptr);
    m_world.controller->Frame();
    EXPECT_EQ(QuitQueries(), 0);
}

// A notch is 120 units of wheel travel. A turn of 180 gives 1 and carries 60, so the next 60 makes
// another whole notch. Backwards works alike: -60 gives 0, a second -60 gives -1, and -300 gives
// -2 with -60 carried.
TEST_F(MainWindowTest, WheelGivesWholeNotchesAndCarriesTheRestForASecond) {
    struct SStep {
        int delta;            // a wheel turn, or 0 for a frame without one
        DWORD frameMs;        // the frame that ends after it
        int expectedNotches;  // before the frame ends
    };
    const struct {
        const char* name;
        std::vector<SStep> steps;
    } cases[] = {
        {"two notches", {{240, 16, 2}}},
        {"halves within a second", {{60, 16, 0}, {60, 16, 1}}},
        {"halves a second apart", {{60, 500, 0}, {0, 500, 0}, {60, 16, 0}}},
        {"backwards", {{-60, 16, 0}, {-60, 16, -1}, {-300, 16, -2}}},
        {"remainder kept across notches", {{180, 16, 1}, {60, 16, 1}}},
    };
    for (const auto& wheelCase : cases) {
        SCOPED_TRACE(wheelCase.name);
        // A full second drops the remainder, as in the third case, where 500 + 500 ms do. The -60
        // carried out of "backwards" would otherwise turn the next case's 180 into 120 and leave
        // its second step without a notch.
        EndFrameWheel(1000);  // forget what the previous case carried
        for (const SStep& step : wheelCase.steps) {
            if (step.delta != 0) {
                ASSERT_TRUE(Platform::InjectMouseWheel(m_window, step.delta));
                Pump();
            }
            EXPECT_EQ(GetWheelNotches(), step.expectedNotches);
            EndFrameWheel(step.frameMs);
            // Whole notches last for one frame; only the remainder may live on.
            EXPECT_EQ(GetWheelNotches(), 0);
        }
    }
    EXPECT_EQ(GetWheelScrollLines(), 3u);  // what the desktop answers
}

// Worker thread body. SendMessageW returns only after the main thread has handled the message, so
// the record and the answer can be passed by address.
DWORD SendRawBoxRequest(void* parameter) {
    auto* answer = static_cast<LRESULT*>(parameter);
    static const SErrorMsgBoxRecord record{"worker.cpp", 12, MB_YESNO | MB_ICONQUESTION, u"確認",
                                           u"続けますか？"};
    *answer = SendMessageW(GetMsgBoxWindow(), WM_ERROR_MSGBOX, 0, reinterpret_cast<LPARAM>(&record));
    return 0;
}

// Worker thread body for the full path with formatting: the %d and 7 must arrive in the box and in
// the log as "読めません。 7".
DWORD SendErrorBox(void* parameter) {
    auto* answer = static_cast<LRESULT*>(parameter);
    *answer =
        SendErrorMsgBox(SRC_LOC, nullptr, MB_RETRYCANCEL | MB_ICONERROR, u"エラー", u"読めません。 %d", 7);
    return 0;
}

TEST_F(MainWindowTest, BoxRequestFromAWorkerIsShownOnTheMainThread) {
    ASSERT_EQ(GetMsgBoxWindow(), m_window);
    const DWORD mainThread = GetCurrentThreadId();

    // The message itself, served by the message loop.
    LRESULT answer = 0;
    HANDLE thread = CreateThread(nullptr, 0, SendRawBoxRequest, &answer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // A plain wait on the thread would deadlock, because the worker is itself blocked until this
    // thread takes its message. Each round wakes on a sent message or the thread's end, or after
    // 100 ms, then pumps; 100 rounds bound the wait to about ten seconds.
    for (int i = 0; i < 100 && WaitForSingleObject(thread, 0) == static_cast<DWORD>(WAIT_TIMEOUT); ++i) {
        MsgWaitForMultipleObjects(1, &thread, FALSE, 100, QS_SENDMESSAGE);
        Pump();
    }
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].thread, mainThread);
    EXPECT_EQ(m_boxes[0].text, "続けますか？");
    EXPECT_EQ(m_boxes[0].caption, "確認");
    EXPECT_EQ(m_boxes[0].type, MB_YESNO | MB_ICONQUESTION);

    // The worker's error box while the main thread waits for that worker: the wait serves it.
    answer = 0;
    thread = CreateThread(nullptr, 0, SendErrorBox, &answer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitServingMsgBoxes(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // IDNO is not a button of a retry/cancel box; it shows that the hook's answer travels back to
    // the worker unchanged.
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].thread, mainThread);
    EXPECT_EQ(m_boxes[1].text, "読めません。 7");
    EXPECT_TRUE(m_world.Logged("読めません。 7"));
}

TEST_F(MainWindowTest, MinimisingClearsTheRestoredBitAndAPoorDisplayKeepsItMinimised) {
    ASSERT_EQ(g_AppStateFlags, APPSTATE_ALL);
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Minimise));
    Pump();
    EXPECT_TRUE(IsIconic(m_window));
    EXPECT_EQ(g_AppStateFlags, APPSTATE_ALL & ~APPSTATE_RESTORED);
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Restore));
    Pump();
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_EQ(g_AppStateFlags, APPSTATE_ALL);
    EXPECT_TRUE(m_boxes.empty());

    // A desktop of 256 colours minimises the window; restoring it says why and minimises again.
    ASSERT_TRUE(Platform::InjectDisplayChange(8, 1024, 768));
    Pump();
    EXPECT_TRUE(IsIconic(m_window));
    // Both bits are gone: the display is unusable and the window is not restored.
    EXPECT_EQ(g_AppStateFlags & (APPSTATE_DISPLAY_USABLE | APPSTATE_RESTORED), 0u);
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Restore));
    Pump();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "１６ビットカラー以上にしてから実行して下さい。");
    EXPECT_EQ(m_boxes[0].caption, "情報");
    EXPECT_EQ(m_boxes[0].type, MB_ICONINFORMATION);
    EXPECT_TRUE(IsIconic(m_window));

    ASSERT_TRUE(Platform::InjectDisplayChange(32, 1024, 768));
    Pump();
    EXPECT_NE(g_AppStateFlags & APPSTATE_DISPLAY_USABLE, 0u);
    // The bit for a usable display is back, so this restore goes through, and the box count below
    // stays at 1.
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::Restore));
    Pump();
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_EQ(g_AppStateFlags, APPSTATE_ALL);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(MainWindowTest, FocusChangesReachTheTasksWhenTheGameStopsWhileInactive) {
    m_world.Make("scene");
    // Drops whatever making the task recorded, so that only the focus changes are compared.
    TestSupport::TaskEvents().clear();
    ClearActivationChanged();

    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::FocusLost));
    Pump();
    EXPECT_FALSE(IsMainWindowActive());
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::FocusGained));
    Pump();
    EXPECT_TRUE(IsMainWindowActive());
    EXPECT_TRUE(IsActivationChanged());
    const std::vector<TestSupport::STaskEvent> expected{{"scene", TASKMSG_ACTIVATE, 0},
                                                        {"scene", TASKMSG_ACTIVATE, 1}};
    EXPECT_EQ(TestSupport::TaskEvents(), expected);

    // Running on in the background: the tasks hear nothing.
    g_SystemInf.SetStopWhenInactive(false);
    TestSupport::TaskEvents().clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::FocusLost));
    ASSERT_TRUE(Platform::InjectWindowEvent(m_window, EWindowEvent::FocusGained));
    Pump();
    EXPECT_TRUE(TestSupport::TaskEvents().empty());
}

TEST_F(MainWindowTest, CursorGlidesToItsTargetAndAMouseMoveCancelsIt) {
    g_SystemInf.SetCursorAutoMove(true);
    g_SystemInf.SetCursorMoveTime(300);
    POINT origin{0, 0};
    ClientToScreen(m_window, &origin);
    // The glide's targets are client coordinates while the system cursor uses screen ones, hence
    // the origin added throughout.
    SetCursorPos(origin.x + 100, origin.y + 100);

    StartCursorMove(400, 300);
    EXPECT_TRUE(IsCursorMoving());
    // Half of the 300 ms: x goes from 100 towards 400 and stands at 250, y from 100 towards 300
    // and stands at 200. False means the glide is still under way.
    EXPECT_FALSE(StepCursorMove(150));
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, origin.x + 250);
    EXPECT_EQ(at.y, origin.y + 200);
    EXPECT_TRUE(StepCursorMove(1000));  // overshooting ends on the target
    GetCursorPos(&at);
    EXPECT_EQ(at.x, origin.x + 400);
    EXPECT_EQ(at.y, origin.y + 300);
    EXPECT_FALSE(IsCursorMoving());
    // The end was reported by the step before; an idle glide reports nothing.
    EXPECT_FALSE(StepCursorMove(16));

    // The player moving the mouse takes over when the settings say so.
    g_SystemInf.SetCursorAutoMoveCancel(true);
    StartCursorMove(10, 10);
    ASSERT_TRUE(IsCursorMoving());
    ASSERT_TRUE(Platform::InjectMouseMove(m_window, 321, 123));
    Pump();
    EXPECT_FALSE(IsCursorMoving());
    EXPECT_TRUE(StepCursorMove(16));  // the cancel is reported once
    EXPECT_FALSE(StepCursorMove(16));

    g_SystemInf.SetCursorAutoMove(false);
    StartCursorMove(10, 10);
    EXPECT_FALSE(IsCursorMoving());
}

// A device in the global device object on the main window, as the device start makes it.
class CMainWindowDevice {
public:
    explicit CMainWindowDevice(HWND window) {
        m_pD3d = Direct3DCreate9(D3D_SDK_VERSION);
        // ASSERT macros return from the function, which a constructor doesn't allow, so failures
        // are added by hand and the test checks the device itself.
        if (!m_pD3d) {
            ADD_FAILURE() << "Direct3DCreate9 failed";
            return;
        }
        m_PresentParams = TestSupport::HeadlessPresentParams({});
        m_PresentParams.hDeviceWindow = window;
        const SGraphicsCreateParams params{m_pD3d,
                                           0,
                                           D3DDEVTYPE_HAL,
                                           window,
                                           D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                           &m_PresentParams,
                                           D3DFMT_X8R8G8B8,
                                           D3DFMT_A8R8G8B8,
                                           1,
                                           false,
                                           D3DMULTISAMPLE_NONE,
                                           false};
        const HRESULT hr = g_Graphics.Create(params);
        if (FAILED(hr)) ADD_FAILURE() << "CGraphics::Create failed: " << std::hex << hr;
    }
    ~CMainWindowDevice() {
        // The device goes before the Direct3D object that made it. The screen mode is put back
        // because the graphics object is global and a test may end in full screen.
        g_Graphics.Release();
        g_Graphics.m_ScreenMode = GRAPHICS_MODE_WINDOWED;
        if (m_pD3d) m_pD3d->Release();
    }
    CMainWindowDevice(const CMainWindowDevice&) = delete;
    CMainWindowDevice& operator=(const CMainWindowDevice&) = delete;

private:
    IDirect3D9* m_pD3d = nullptr;
    D3DPRESENT_PARAMETERS m_PresentParams{};
};

TEST_F(MainWindowTest, AltEnterSwitchesTheModeButNotWhileTheDeviceIsLost) {
    // A local of the test body, so the device is released before TearDown destroys the window it
    // draws to.
    CMainWindowDevice device(m_window);
    ASSERT_NE(g_Graphics.m_pDevice, nullptr);
    ASSERT_TRUE(g_SystemInf.IsWindowed());

    Press({VK_MENU, VK_RETURN});
    EXPECT_EQ(g_Graphics.m_ScreenMode, GRAPHICS_MODE_FULLSCREEN);
    EXPECT_FALSE(g_SystemInf.IsWindowed());
    // Every bit has to be set again once the switch is over, APPSTATE_NO_MODE_SWITCH included.
    EXPECT_EQ(g_AppStateFlags, APPSTATE_ALL);

    Press({VK_MENU, VK_RETURN});
    EXPECT_EQ(g_Graphics.m_ScreenMode, GRAPHICS_MODE_WINDOWED);
    EXPECT_TRUE(g_SystemInf.IsWindowed());

    // Lost: the switch waits for the player to ask again, and the saved mode stays the device's.
    ASSERT_EQ(Platform::GfxLoseDevice(g_Graphics.m_pDevice, 1000), S_OK);
    Press({VK_MENU, VK_RETURN});
    EXPECT_EQ(g_Graphics.m_ScreenMode, GRAPHICS_MODE_WINDOWED);
    EXPECT_TRUE(g_SystemInf.IsWindowed());
    EXPECT_EQ(g_AppStateFlags, APPSTATE_ALL);
    EXPECT_TRUE(IsWindow(m_window));
}

TEST_F(MainWindowTest, SecondStartBringsTheWindowBack) {
    const WCHAR* name = u"Vell|Talvonex|{test-main-window-raise}";
    // The test plays both programs: it listens as the running one and then asks as the second
    // start, under the same name.
    ASSERT_TRUE(Platform::ListenForRaise(name));
    ShowWindow(m_window, SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(m_window));
    EXPECT_TRUE(Platform::RequestRaise(name));
    Pump();
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_EQ(GetForegroundWindow(), m_window);
    // TearDown knows nothing of the listener, so it is ended here.
    Platform::StopRaiseListener();
}

}  // namespace
