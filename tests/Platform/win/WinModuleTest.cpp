/*
 * Checks where the module path comes from and how it fits a caller's buffer. TALVONEX_MODULE_DIR,
 * when set, replaces the executable's folder, and the file name talvonex is added to it.
 */
#include "Platform/win/WinModule.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/ScopedEnv.h"

namespace {

using TestSupport::CScopedEnv;

// Builds the string from the returned length, so it does not rely on the terminator.
std::u16string ModulePath() {
    WCHAR buffer[4096];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
    return std::u16string(buffer, n);
}

TEST(WinModuleTest, ReadsTheExecutableOrTheFolderGiven) {
    {
        CScopedEnv none("TALVONEX_MODULE_DIR", nullptr);
        EXPECT_EQ(ModulePath(),
                  Platform::Utf8ToUtf16(std::filesystem::read_symlink("/proc/self/exe").string()));
    }
    // None, one or two slashes at the end must all give a single separator.
    for (const char* dir : {"/tmp/run 1", "/tmp/run 1/", "/tmp/run 1//"}) {
        CScopedEnv moved("TALVONEX_MODULE_DIR", dir);
        EXPECT_EQ(ModulePath(), u"/tmp/run 1/talvonex") << dir;
    }
}

TEST(WinModuleTest, SmallBufferGetsTheCutTerminatedPath) {
    CScopedEnv moved("TALVONEX_MODULE_DIR", "/ab");
    WCHAR buffer[16];
    // "/ab/talvonex" is 12 characters: 13 units fit it with its terminator, 12 do not.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 13), 12u);
    EXPECT_EQ(std::u16string(buffer), u"/ab/talvonex");
    // Twelve units hold 11 characters and the terminator; the return value is then the buffer
    // size, not the length copied.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 12), 12u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"/ab/talvone");
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
