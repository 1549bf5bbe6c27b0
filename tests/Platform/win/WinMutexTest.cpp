/*
 * Checks that a named mutex has one holder at a time, and how the path of its lock object is
 * built. The path lies in the runtime folder and depends on the name, its case and the config
 * folder.
 */
#include "Platform/win/WinMutex.h"

#include <gtest/gtest.h>

#include "Platform/win/WinFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

TEST(WinMutexTest, OneHolderAtATimeUntilItCloses) {
    // A fresh folder keeps these locks apart from others. The variable is declared later, so it is
    // restored before the folder goes.
    TestSupport::CTempDir runtime;
    TestSupport::CScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().string());
    const HANDLE first = CreateMutexW(nullptr, TRUE, u"name|one");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Another open of the same name, even in this process, finds it held.
    const HANDLE second = CreateMutexW(nullptr, TRUE, u"name|one");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    const HANDLE other = CreateMutexW(nullptr, TRUE, u"name|two");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // The second handle holds nothing; the name becomes free when the first one closes.
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    const HANDLE again = CreateMutexW(nullptr, TRUE, u"name|one");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_TRUE(CloseHandle(other));
    // A null name is refused.
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, nullptr), nullptr);
}

TEST(WinMutexTest, NamesDependOnTheConfigFolder) {
    TestSupport::CScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1");
    TestSupport::CScopedEnv module("TALVONEX_MODULE_DIR", nullptr);
    std::string a, b;
    {
        TestSupport::CScopedEnv config("XDG_CONFIG_HOME", "/home/a/.config");
        a = Platform::InstanceObjectPath(u"class", ".lock");
        EXPECT_EQ(a, Platform::InstanceObjectPath(u"class", ".lock"));
        EXPECT_NE(a, Platform::InstanceObjectPath(u"Class", ".lock"));
    }
    {
        TestSupport::CScopedEnv config("XDG_CONFIG_HOME", "/home/b/.config");
        b = Platform::InstanceObjectPath(u"class", ".lock");
    }
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("/run/user/1/talvonex-", 0), 0u);
    // After the prefix come 16 characters that vary with name and config folder, then the 5 of
    // ".lock".
    EXPECT_EQ(a.size(), std::string("/run/user/1/talvonex-").size() + 16 + 5);
}

}  // namespace
