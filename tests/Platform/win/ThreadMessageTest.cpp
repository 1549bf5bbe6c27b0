#include "Platform/win/ThreadMessage.h"

#include <gtest/gtest.h>

#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"

namespace {

struct SShared {
    HANDLE ready;
    DWORD quitParam = 0;
};

DWORD QueueUntilQuit(void* parameter) {
    auto* shared = static_cast<SShared*>(parameter);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(shared->ready);
    for (;;) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            shared->quitParam = static_cast<DWORD>(msg.wParam);
            return 0;
        }
    }
}

TEST(ThreadMessageTest, PostingNeedsAQueueAndWakesAWaitingThread) {
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

    SShared shared{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, QueueUntilQuit, &shared, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(shared.ready, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(PostThreadMessageW(id, WM_APP + 1, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 7, 0));
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(shared.quitParam, 7u);
    CloseHandle(thread);
    CloseHandle(shared.ready);
}

TEST(ThreadMessageTest, PeekFiltersByRangeAndKeepsWithoutRemove) {
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 2));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 3, 4));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.lParam, 2);
}

}  // namespace
