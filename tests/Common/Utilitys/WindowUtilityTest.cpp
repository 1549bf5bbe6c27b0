/*
 * Tests the window helpers against a faked desktop and recording windows: file version, display
 * list, movie creation, centring and subclassed controls. The placement tests share a fixture that
 * fixes the monitor at one size, so the expected positions are plain arithmetic. The subclass test
 * follows messages from the attached item to the control's own procedure and checks that the
 * control gets its procedure and user data back.
 */
#include "Common/Utilitys/WindowUtility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Tasks/MoviePlayback.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Desktop.h"
#include "Platform/win/WindowPos.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WindowKit.h"

namespace {

// The version packs its four parts from the top byte down, so 1, 0, 0, 0 is 0x01000000. Another
// file in the same folder gets the error value, as does null.
TEST(WindowUtilityTest, FileVersionOfTheExecutableOnly) {
    TestSupport::LogCapture log;
    TestSupport::CScopedEnv module("TALVONEX_MODULE_DIR", "/opt/game");
    EXPECT_EQ(GetExeFileVersion(u"/opt/game/talvonex"), 0x01000000u);  // the build's 1, 0, 0, 0
    EXPECT_EQ(GetExeFileVersion(u"/opt/game/other"), EXE_FILE_VERSION_ERROR);
    EXPECT_EQ(GetExeFileVersion(nullptr), EXE_FILE_VERSION_ERROR);
}

TEST(WindowUtilityTest, VideoSpecTextListsDisplaysOrSaysItCannot) {
    std::u16string text;
    GetVideoSpecText(text);
    // This fixed text is the helper's answer when it cannot list displays, and is accepted as a
    // result.
    if (text == u"取得できませんでした") return;
    // Headless runs still have SDL's offscreen display: one "description\tmode\n" line each.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), u'\n');
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(u'\n', start);
        const std::u16string line = text.substr(start, end - start);
        EXPECT_NE(line.find(u'\t'), std::u16string::npos) << Platform::Utf16ToUtf8(line);
        start = end + 1;
    }
}

// The player is built in: loading only makes its entry reachable, whatever the folder.
TEST(WindowUtilityTest, MoviesCanBeMadeOnlyOnceTheLibraryIsLoaded) {
    TestSupport::LogCapture log;
    // The entry is a global pointer that other code in the process shares, so its value is kept
    // and put back at the end.
    auto* const loaded = g_pCreateDsMovie;
    g_pCreateDsMovie = nullptr;
    DsMovie* movie = nullptr;
    // Before loading, creation answers E_PENDING and leaves the caller's pointer null.
    EXPECT_EQ(DsmvCreateMovie(&movie), E_PENDING);
    EXPECT_EQ(movie, nullptr);
    EXPECT_EQ(DsmvDrawFrame(nullptr), E_INVALIDARG);
    EXPECT_EQ(DsmvLoad(u"/opt/game/"), S_OK);
    ASSERT_EQ(DsmvCreateMovie(&movie), S_OK);
    ASSERT_NE(movie, nullptr);
    // Nothing opened: nothing to draw, and the failure is logged.
    EXPECT_EQ(DsmvDrawFrame(movie), E_PENDING);
    EXPECT_TRUE(log.HasRecord("movie : no picture to draw"));
    movie->Release();
    g_pCreateDsMovie = loaded;
}

using TestSupport::CRecordingWindow;

// One monitor of 1920 x 1080 whose work area is all of it.
class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook answers in place of the real desktop, so the numbers hold on any machine.
        Platform::SetDesktopHook([](Platform::SDesktopMode* mode) {
            *mode = {32, 1920, 1080};
            return true;
        });
    }
    void TearDown() override { Platform::SetDesktopHook(nullptr); }

    static POINT TopLeft(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return POINT{rect.left, rect.top};
    }
};

TEST_F(WindowPlacementTest, MonitorListAnswersOnlyForListedMonitors) {
    TestSupport::LogCapture log;
    CMonitorList monitors;
    MONITORINFO info{};
    // The caller has to set the structure's size before the call; the last check shows a wrong one
    // refused.
    info.cbSize = sizeof(info);
    EXPECT_EQ(monitors.GetInfo(0, &info), E_INVALIDARG);  // nothing listed yet
    ASSERT_EQ(monitors.Enumerate(), S_OK);
    ASSERT_EQ(monitors.GetInfo(0, &info), S_OK);
    EXPECT_EQ(info.rcWork.right, 1920);
    EXPECT_EQ(info.rcWork.bottom, 1080);
    EXPECT_EQ(monitors.GetInfo(1, &info), E_INVALIDARG);  // the index equal to the count
    info.cbSize = 4;
    EXPECT_EQ(monitors.GetInfo(0, &info), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
}

// The window's centre goes to the rectangle's centre, then the window is pushed back onto the
// desktop. For the second row (101 - 200) / 2 is -49, not -50, which gives 951 and 451. In the
// third row x would be 1650 but is limited to 1920 - 400 = 1520. A window larger than the desktop
// keeps its top left corner at 0, 0.
TEST_F(WindowPlacementTest, CenteringOnARectStaysOnTheDesktop) {
    const struct {
        const char* name;
        RECT rect;
        LONG width, height;
        POINT expected;
    } cases[] = {
        {"inside", {100, 100, 500, 400}, 200, 100, {200, 200}},
        {"halves truncate toward zero", {1000, 500, 1101, 601}, 200, 200, {951, 451}},
        {"beyond the right and bottom", {1800, 1000, 1900, 1080}, 400, 300, {1520, 780}},
        {"left of and above", {-500, -500, -100, -100}, 200, 200, {0, 0}},
        {"larger than the desktop", {0, 0, 1920, 1080}, 2400, 1200, {0, 0}},
    };
    for (const auto& placement : cases) {
        // Both modes share one expected place because the work area is the whole monitor.
        for (const bool clamp : {false, true}) {
            SCOPED_TRACE(std::string(placement.name) + (clamp ? " (work area)" : " (virtual screen)"));
            // Starts at 7, 7, which no row expects, so a window that was never moved fails.
            CRecordingWindow window(WS_POPUP, placement.width, placement.height, 7, 7);
            CenterWindowOnRect(window.Handle(), &placement.rect, clamp);
            const POINT at = TopLeft(window.Handle());
            EXPECT_EQ(at.x, placement.expected.x);
            EXPECT_EQ(at.y, placement.expected.y);
        }
    }
}

TEST_F(WindowPlacementTest, CenteringInTheWorkAreaAndOverAnotherWindow) {
    CRecordingWindow window(WS_POPUP, 400, 300, 7, 7);
    CenterWindowInWorkArea(window.Handle(), false);
    // (1920 - 400) / 2 and, below, (1080 - 300) / 2.
    EXPECT_EQ(TopLeft(window.Handle()).x, 760);
    EXPECT_EQ(TopLeft(window.Handle()).y, 390);

    CRecordingWindow reference(WS_POPUP, 800, 600, 100, 100);
    CRecordingWindow dialog(WS_POPUP, 200, 101, 7, 7);
    CenterWindowOnWindow(reference.Handle(), dialog.Handle());
    EXPECT_EQ(TopLeft(dialog.Handle()).x, 400);
    // 100 + (600 - 101) / 2, with the half dropped.
    EXPECT_EQ(TopLeft(dialog.Handle()).y, 349);

    // The client area of a captioned window, on the screen.
    CRecordingWindow framed(TestSupport::WINDOWED_STYLE, 800, 600, 40, 30);
    RECT client{};
    GetClientRectOnScreen(framed.Handle(), &client);
    RECT outer{};
    GetWindowRect(framed.Handle(), &outer);
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    // The caption pushes the client area below the outer top, while at the bottom the two edges
    // may coincide.
    EXPECT_GT(client.top, outer.top);
    EXPECT_LT(client.bottom, outer.bottom + 1);
}

// Records what it sees and answers WM_USER + 1 itself.
class CSeeingItem : public CSubClassDialogItem {
public:
    explicit CSeeingItem(std::vector<std::string>* order) : m_order(order) {}
    // Returning false hands the message on to the control's own procedure; true ends it here with
    // the result set.
    bool OnMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) override {
        m_order->push_back("item " + std::to_string(message));
        if (message != WM_USER + 1) return false;
        *result = 42;
        return true;
    }

private:
    std::vector<std::string>* m_order;
};

TEST(WindowUtilityTest, SubclassedControlSeesItsOwnUserDataAndIsGivenBackOnDestroy) {
    std::vector<std::string> order;
    CRecordingWindow control;
    const HWND handle = control.Handle();
    // Notes when the control's own procedure gets the message and gives no answer of its own.
    control.Answer(WM_DESTROY, [&](WPARAM, LPARAM) -> std::optional<LRESULT> {
        order.push_back("control destroy");
        return std::nullopt;
    });
    // Taken before anything is attached, to compare with once the item has gone.
    const LONG_PTR ownData = GetWindowLongPtrW(handle, GWLP_USERDATA);
    const LONG_PTR ownProc = GetWindowLongPtrW(handle, GWLP_WNDPROC);
    {
        CSeeingItem item(&order);
        item.Attach(handle);
        control.Clear();
        EXPECT_EQ(SendMessageW(handle, WM_USER + 1, 0, 0), 42);
        // Passed on: the control's procedure finds itself through its own user data.
        SendMessageW(handle, WM_USER + 2, 0, 0);
        // The item answered the first message itself, so the control received only the second.
        EXPECT_EQ(control.Received({WM_USER + 1, WM_USER + 2}), std::vector<UINT>{WM_USER + 2});
        EXPECT_EQ(order, (std::vector<std::string>{"item 1025", "item 1026"}));
    }
    // Leaving the scope destroyed the item, which must have restored both values.
    EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_USERDATA), ownData);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_WNDPROC), ownProc);

    // Destroyed while attached: the item sees it first, the control's own procedure after.
    auto item = std::make_unique<CSeeingItem>(&order);
    item->Attach(handle);
    order.clear();
    DestroyWindow(handle);
    // Guards the two indexed reads below.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "item " + std::to_string(WM_DESTROY));
    EXPECT_EQ(order[1], "control destroy");
    // The item forgets the window when it is destroyed, so its own destructor has nothing left to
    // restore.
    EXPECT_EQ(item->GetWindow(), nullptr);
    item.reset();  // touches no window
}

}  // namespace
