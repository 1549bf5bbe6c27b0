#include "Common/Utilitys/WindowUtility.h"

#include <gtest/gtest.h>

#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"

namespace {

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

}  // namespace
