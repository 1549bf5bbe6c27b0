#include "Platform/win/WinWindow.h"

#include <gtest/gtest.h>

#include "Platform/win/WinError.h"

namespace {

TEST(WinWindow, KeepsStylesPlaceVisibilityAndTheClassBrush) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HWND window = Platform::CreateWindowRecord(brush);
    EXPECT_FALSE(IsWindowVisible(window));

    EXPECT_EQ(SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_VISIBLE)), 0);
    EXPECT_EQ(SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(WS_EX_TOPMOST)), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_CAPTION | WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), WS_EX_TOPMOST);

    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 300, 200, SWP_HIDEWINDOW));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 220);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_CAPTION);

    LOGBRUSH logBrush{};
    const UINT_PTR classBrush = GetClassLongW(window, GCL_HBRBACKGROUND);
    ASSERT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(classBrush), sizeof(logBrush), &logBrush),
              static_cast<int>(sizeof(logBrush)));
    EXPECT_EQ(logBrush.lbStyle, BS_SOLID);
    EXPECT_EQ(logBrush.lbColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(classBrush), 2, &logBrush), 0) << "buffer too small";

    EXPECT_TRUE(Platform::DestroyWindowRecord(window));
    EXPECT_TRUE(DeleteObject(brush));
    // A stale handle finds nothing, as on Windows.
    EXPECT_EQ(SetWindowLongW(window, GWL_STYLE, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(SetWindowPos(window, HWND_TOP, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetObjectW(brush, sizeof(logBrush), &logBrush), 0);
}

}  // namespace
