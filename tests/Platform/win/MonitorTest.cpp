#include "Platform/win/Monitor.h"

#include <gtest/gtest.h>

#include "Platform/win/WindowPos.h"
#include "tests/support/WindowKit.h"

namespace {

BOOL CountMonitors(HMONITOR, HDC, RECT*, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return FALSE;  // the first is enough
}

TEST(MonitorTest, MonitorsAndWorkAreaComeFromSdlDisplaysOrTheDesktopHook) {
    // Offscreen SDL has one display of 1024 x 768.
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 768);

    Platform::SetDesktopHook([](Platform::SDesktopMode* mode) {
        *mode = {32, 1920, 1080};
        return true;
    });
    TestSupport::CRecordingWindow window;
    const HMONITOR monitor = MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONULL);
    ASSERT_NE(monitor, nullptr);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    EXPECT_EQ(info.rcWork.right, 1920);
    EXPECT_EQ(info.rcMonitor.bottom, 1080);
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // The monitor after the last one does not exist.
    EXPECT_FALSE(
        GetMonitorInfoW(reinterpret_cast<HMONITOR>(reinterpret_cast<std::uintptr_t>(monitor) + 1), &info));
    info.cbSize = 4;
    EXPECT_FALSE(GetMonitorInfoW(monitor, &info));

    // Off every monitor: null, or the primary when asked.
    SetWindowPos(window.Handle(), nullptr, 5000, 5000, 0, 0, SWP_NOSIZE);
    EXPECT_EQ(MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONEAREST), monitor);
    int count = 0;
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CountMonitors, reinterpret_cast<LPARAM>(&count)));
    EXPECT_EQ(count, 1);
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    Platform::SetDesktopHook(nullptr);
}

}  // namespace
