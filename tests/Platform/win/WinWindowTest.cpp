/*
 * Drives the window calls as a program would and checks what the window procedure receives: which
 * messages, in what order and with what parameters. CRecordingWindow logs them; a test typically
 * clears the log after its set-up, acts, pumps the queue where messages come through it, and
 * compares. Answer sets the reply to one message, and nullopt leaves that message to the default
 * handling. Several tests also look at the SDL window behind the handle, so that both views of it
 * must agree.
 */
#include "Platform/win/WinWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/gfx/D3D9.h"
#include "Platform/win/SdlWindow.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowPos.h"
#include "Platform/win/WindowTestHooks.h"
#include "Platform/win/Windows.h"  // the whole stand-in compiles as one
#include "tests/support/HeadlessDevice.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::CRecordingWindow;
using TestSupport::SRecordedMessage;
using TestSupport::WINDOWED_STYLE;

// Packs two values as size and mouse messages carry them, low word first: Words(800, 600) is
// 0x02580320.
constexpr LPARAM Words(int low, int high) {
    return MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high));
}

TEST(WinWindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND handle = nullptr;
    std::vector<SRecordedMessage> messages;
    {
        CRecordingWindow window;
        handle = window.Handle();
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(Platform::GetSdlWindow(handle), nullptr);
        ASSERT_EQ(window.Received({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
                  (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
        // Messages is the whole log while Received filters it, so the indexes 2 and 3 hold only if
        // nothing else was recorded before these messages.
        const SRecordedMessage& size = window.Messages()[2];
        EXPECT_EQ(size.wParam, SIZE_RESTORED);
        EXPECT_EQ(size.lParam, Words(800, 600));
        // The client origin: the window's corner (40, 30) plus the frame (3) and caption (19).
        EXPECT_EQ(window.Messages()[3].lParam, MAKELPARAM(43, 52));
        window.Clear();
        // Destroyed by hand inside the scope, and the log copied out, because the log goes away
        // with the recording window.
        ASSERT_TRUE(DestroyWindow(handle));
        messages = window.Messages();
    }
    std::vector<UINT> numbers;
    for (const auto& msg : messages)
        numbers.push_back(msg.message);
    // Compares the whole log and not a filtered one, so an extra message during destruction fails
    // here too.
    EXPECT_EQ(numbers, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(Platform::GetSdlWindow(handle), nullptr);
    EXPECT_FALSE(PostMessageW(handle, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Answering WM_CREATE with -1 tells CreateWindowExW to give up: it destroys the window and returns
// null.
LRESULT RefusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return -1;
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WinWindowTest, ClassesAreNamedOnceAndACreateAnswerOfMinusOneFails) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RefusingProc;
    windowClass.lpszClassName = u"RefusingClass";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);
    // Class names are compared without regard to case, so this counts as the same class. The
    // UnregisterClassW call at the end relies on that as well.
    windowClass.lpszClassName = u"refusingclass";
    EXPECT_EQ(RegisterClassExW(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_EQ(CreateWindowExW(0, u"RefusingClass", u"x", WINDOWED_STYLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    // The refused window must leave nothing behind that a search by class could find.
    EXPECT_EQ(FindWindowW(u"RefusingClass", nullptr), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_TRUE(UnregisterClassW(u"REFUSINGCLASS", nullptr));
}

TEST(WinWindowTest, WindowedStyleGivesAnExactClientAreaAndFindWindowFindsTitleAndClass) {
    RECT outer{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRectEx(&outer, WINDOWED_STYLE, FALSE, 0));
    // The frame takes 3 on each side and the caption 19 more at the top: 3 + 19 = 22. The outer
    // rectangle is therefore 806 x 625 for a client area of 800 x 600.
    EXPECT_EQ(outer.left, -3);
    EXPECT_EQ(outer.top, -22);
    EXPECT_EQ(outer.right, 803);
    EXPECT_EQ(outer.bottom, 603);

    // Starts at another size, so that the SetWindowPos call below has a change to report with
    // WM_SIZE.
    CRecordingWindow window(WS_POPUP, 320, 200);
    const HWND handle = window.Handle();
    // The program's start: windowed style, then an 800 x 600 client area placed at (100, 80).
    SetWindowLongW(handle, GWL_STYLE, static_cast<LONG>(WINDOWED_STYLE | WS_VISIBLE));
    window.Clear();
    // SetWindowPos takes the outer size, here 806 x 625, and the frame must come off again to
    // leave exactly 800 x 600.
    ASSERT_TRUE(SetWindowPos(handle, nullptr, 100, 80, outer.right - outer.left, outer.bottom - outer.top,
                             SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_EQ(window.Received({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    RECT client{};
    ASSERT_TRUE(GetClientRect(handle, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    POINT origin{0, 0};
    ClientToScreen(handle, &origin);
    // The corner (100, 80) plus the frame and caption: 100 + 3 = 103 and 80 + 22 = 102.
    EXPECT_EQ(origin.x, 103);
    EXPECT_EQ(origin.y, 102);
    int width = 0;
    int height = 0;
    // The SDL window measures the client area alone, without the frame.
    SDL_GetWindowSize(Platform::GetSdlWindow(handle), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(IsWindowVisible(handle));

    ASSERT_TRUE(SetWindowTextW(handle, u"Orvia ver. 1.0.0.0"));
    EXPECT_STREQ(SDL_GetWindowTitle(Platform::GetSdlWindow(handle)), "Orvia ver. 1.0.0.0");
    EXPECT_EQ(FindWindowW(nullptr, u"Orvia ver. 1.0.0.0"), handle);
    // The title has to match as a whole; a leading part of it is not enough.
    EXPECT_EQ(FindWindowW(nullptr, u"Orvia"), nullptr);
}

TEST(WinWindowTest, PostedMessagesTimersAndQuitArriveThroughTheLoop) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    // Drains what creation left in the queue, so that the first peek below finds the posted
    // message.
    window.Pump();
    window.Clear();
    ASSERT_TRUE(PostMessageW(handle, WM_APP + 2, 7, 9));
    // Read before the timer is set, so the time measured from here cannot come out shorter than
    // the timer's own.
    const DWORD start = timeGetTime();
    ASSERT_EQ(SetTimer(handle, 1, 20, nullptr), 1u);
    PostQuitMessage(3);

    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, handle);
    EXPECT_EQ(msg.message, WM_APP + 2);
    DispatchMessageW(&msg);
    // WM_QUIT waits until the posted messages are gone. It still comes ahead of the timer, which
    // has 20 ms to run.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);

    // The timer comes when due, then once per period.
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 1u);
    DispatchMessageW(&msg);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(timeGetTime() - start, 38u);  // two periods, give or take the clocks' rounding
    DispatchMessageW(&msg);
    ASSERT_TRUE(KillTimer(handle, 1));
    // The first call removed the timer, so a second one has nothing to stop and reports failure.
    EXPECT_FALSE(KillTimer(handle, 1));
    EXPECT_EQ(window.Received({WM_APP + 2, WM_TIMER}), (std::vector<UINT>{WM_APP + 2, WM_TIMER, WM_TIMER}));
    EXPECT_EQ(window.Messages().front().wParam, 7u);
    EXPECT_EQ(window.Messages().front().lParam, 9);
}

// Shared by the test and its sending thread without a lock: the test reads answer only after
// waiting for the thread to end. It lives on the test's stack, so it must outlast that thread.
struct SSender {
    HWND window;
    HANDLE started;
    LRESULT answer = 0;
};

// Runs on the sending thread. The event is set before the send because SendMessageW blocks until
// the window's thread answers, so it means "about to send" and not "sent".
DWORD SendBoxRequest(void* parameter) {
    auto* sender = static_cast<SSender*>(parameter);
    SetEvent(sender->started);
    sender->answer = SendMessageW(sender->window, 0x8003, 0, 0x1234);
    return 0;
}

TEST(WinWindowTest, SendFromAnotherThreadWaitsForTheWindowsThread) {
    CRecordingWindow window;
    window.Pump();
    DWORD handledOn = 0;
    // Runs on the thread that owns the window. The answer is 6 only if lParam arrived unchanged,
    // and handledOn stays 0 until the message has been handled.
    window.Answer(0x8003, [&](WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        handledOn = GetCurrentThreadId();
        return lParam == 0x1234 ? 6 : 7;
    });
    // The first TRUE makes it a manual-reset event: once set it stays set, also after a wait.
    SSender sender{window.Handle(), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const HANDLE thread = CreateThread(nullptr, 0, SendBoxRequest, &sender, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The waits have a limit of 5 seconds, so a lost message fails the test and does not hang it.
    ASSERT_EQ(WaitForSingleObject(sender.started, 5000), WAIT_OBJECT_0);
    // Not answered while this thread looks away.
    EXPECT_EQ(WaitForSingleObject(thread, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(handledOn, 0u);
    // WaitMessage wakes for it; the next peek delivers it.
    WaitMessage();
    MSG msg;
    // Sent messages go straight to the procedure inside the peek and are not placed in msg, so the
    // result is of no interest here.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(sender.answer, 6);  // IDYES
    EXPECT_EQ(handledOn, GetCurrentThreadId());
    CloseHandle(thread);

    // A wait for something else can serve sent messages meanwhile.
    SSender second{window.Handle(), sender.started};
    // The event is still set from the first round and only gives SendBoxRequest something to
    // signal; the message wait below notices the send itself.
    const HANDLE secondThread = CreateThread(nullptr, 0, SendBoxRequest, &second, 0, nullptr);
    ASSERT_NE(secondThread, nullptr);
    const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // With one handle, index 0 would mean the event was set and index 1 means a message came. The
    // event is never set, so only the send can end this wait.
    ASSERT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 5000, QS_SENDMESSAGE), WAIT_OBJECT_0 + 1);
    // FALSE although a message was served: the procedure has answered it and there is nothing to
    // hand back.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_QS_SENDMESSAGE));
    ASSERT_EQ(WaitForSingleObject(secondThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(second.answer, 6);
    // Once served, the message must no longer count as waiting, or a loop built on this call would
    // spin.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 0, QS_SENDMESSAGE),
              static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(never);
    CloseHandle(secondThread);
    CloseHandle(sender.started);
}

TEST(WinWindowTest, MinimiseAndRestoreReportTheirSizesAndState) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    ShowWindow(handle, SW_SHOW);
    window.Pump();
    window.Clear();

    ShowWindow(handle, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(handle));
    ASSERT_EQ(window.Received({WM_SIZE}).size(), 1u);
    // Nothing else may be recorded ahead of the size message, since the checks read the front of
    // the log.
    EXPECT_EQ(window.Messages().front().message, WM_SIZE);
    EXPECT_EQ(window.Messages().front().wParam, SIZE_MINIMIZED);
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 0);
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(handle, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // While minimised, the placement still gives the place to restore to, here the left edge the
    // window was created with.
    EXPECT_EQ(placement.rcNormalPosition.left, 40);

    // The desktop restores it: the procedure gets SC_RESTORE first.
    window.Clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::Restore));
    window.Pump();
    EXPECT_FALSE(IsIconic(handle));
    const std::vector<UINT> restore = window.Received({WM_SYSCOMMAND, WM_SIZE});
    ASSERT_EQ(restore, (std::vector<UINT>{WM_SYSCOMMAND, WM_SIZE}));
    // Searches by message number, because restoring may record other messages around these two.
    for (const auto& msg : window.Messages()) {
        if (msg.message == WM_SYSCOMMAND) {
            EXPECT_EQ(msg.wParam, SC_RESTORE);
        }
        if (msg.message == WM_SIZE) {
            EXPECT_EQ(msg.wParam, SIZE_RESTORED);
            EXPECT_EQ(msg.lParam, Words(800, 600));
        }
    }

    // A procedure that keeps SC_MINIMIZE keeps the window restored.
    window.Answer(WM_SYSCOMMAND, [](WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // The low four bits of a WM_SYSCOMMAND wParam belong to the system and have to be masked
        // off before comparing: 0xF022 & 0xFFF0 is 0xF020, SC_MINIMIZE.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) return 0;
        return std::nullopt;
    });
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::Minimise));
    window.Pump();
    EXPECT_FALSE(IsIconic(handle));
}

TEST(WinWindowTest, TheCloseBoxGoesThroughCloseAndAProcedureMayKeepTheWindow) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    bool keep = true;
    // Captures keep by reference, so the one handler serves both rounds. Returning 0 counts as
    // handled and the window stays; nullopt lets the default handling destroy it.
    window.Answer(WM_CLOSE, [&](WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (keep) return 0;
        return std::nullopt;
    });
    window.Pump();
    window.Clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::Close));
    window.Pump();
    // WM_DESTROY is in the filter to prove that it did not come.
    EXPECT_EQ(window.Received({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_TRUE(IsWindow(handle));

    keep = false;
    window.Clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::Close));
    window.Pump();
    EXPECT_EQ(window.Received({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(handle));
}

TEST(WinWindowTest, ActivationSendsTheWindowsSequenceBothWays) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    // SW_SHOWNA shows the window without activating it, so there is no foreground window yet and
    // the next step has a real change to make.
    ShowWindow(handle, SW_SHOWNA);
    window.Pump();
    window.Clear();
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    ASSERT_TRUE(SetForegroundWindow(handle));
    // WM_KILLFOCUS is listed so that a stray one during activation would show up.
    const std::vector<UINT> focus = {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
    EXPECT_EQ(window.Received(focus), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(GetForegroundWindow(), handle);
    EXPECT_EQ(GetFocus(), handle);

    window.Clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::FocusLost));
    window.Pump();
    // Not the reverse of gaining focus: WM_ACTIVATE comes before WM_ACTIVATEAPP here, and after it
    // on activation.
    EXPECT_EQ(window.Received(focus), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    // Only the low word holds the activation state; the high word tells whether the window is
    // minimised.
    EXPECT_EQ(LOWORD(window.Messages().front().wParam), WA_INACTIVE);
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    window.Clear();
    ASSERT_TRUE(Platform::InjectWindowEvent(handle, Platform::EWindowEvent::FocusGained));
    window.Pump();
    EXPECT_EQ(window.Received(focus), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    // Minimising deactivates; the window is gone from the front.
    window.Clear();
    ShowWindow(handle, SW_MINIMIZE);
    // Checked without a pump, since ShowWindow sends these messages before it returns.
    // SetForegroundWindow above does the same.
    EXPECT_EQ(window.Received(focus), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(WinWindowTest, TheDirect3DStandInDrawsIntoTheWindowAndFullScreenShowsThePicture) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    ShowWindow(handle, SW_SHOW);
    window.Pump();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params = TestSupport::HeadlessPresentParams({});
    params.hDeviceWindow = handle;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, handle, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
        D3D_OK);
    // Creating the device makes the window's GL context current on this thread, which ties the
    // drawing to this window.
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), Platform::GetSdlWindow(handle));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Full screen as the program goes there: a pop-up over the screen, then the device.
    SetWindowLongW(handle, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE));
    SetWindowPos(handle, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW);
    // The window covers the whole screen while the picture stays at 800 x 600. The client area is
    // then reported in picture units, as the checks after the reset show.
    Platform::SetWindowPictureSize(handle, 800, 600);
    params.Windowed = FALSE;
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    window.Pump();
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // The middle of the 1024 x 768 offscreen desktop is the middle of the picture.
    SDL_Event motion{};
    // SDL gives positions in window pixels and the procedure must get picture ones: 512 * 800 /
    // 1024 = 400 and 384 * 600 / 768 = 300. Both shapes are 4:3, so no bars shift the result.
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(Platform::GetSdlWindow(handle));
    motion.motion.x = 512;
    motion.motion.y = 384;
    window.Clear();
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    window.Pump();
    // Also guards the next line, since back() on an empty log is undefined.
    ASSERT_FALSE(window.Received({WM_MOUSEMOVE}).empty());
    EXPECT_EQ(window.Messages().back().lParam, Words(400, 300));

    // Goes back to windowed mode before the device is released, and releases the device before the
    // object that created it.
    params.Windowed = TRUE;
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    device->Release();
    d3d->Release();
}

}  // namespace
