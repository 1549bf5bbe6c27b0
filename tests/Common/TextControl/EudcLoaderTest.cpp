/*
 * Checks which definition file of a folder LoadEudcDatabase reads into the global g_EudcDatabase,
 * and that a new load replaces the old contents. The fixture releases that database before and
 * after each test, because it outlives them.
 */
#include "Common/TextControl/EudcLoader.h"

#include <gtest/gtest.h>

#include "Lib/user/compiler/EudcDatabase.h"
#include "tests/support/EudcKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

class EudcLoaderTest : public ::testing::Test {
protected:
    EudcLoaderTest() { ReleaseEudcDatabase(); }
    ~EudcLoaderTest() override { ReleaseEudcDatabase(); }

    std::u16string Folder() const { return m_dir.U16() + u"/"; }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
};

std::string Font(int number) {
    return "ExternalDoubleByteFont " + std::to_string(number) + " \"00000000000000000000000000000000\" { }\n";
}

TEST_F(EudcLoaderTest, TheTextFormWinsOverTheCompiledOne) {
    // The folder is still empty, so neither form is found.
    EXPECT_EQ(LoadEudcDatabase(Folder().c_str()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(TestSupport::WriteDefinition(m_dir.File("eudd.bin"), Font(1), true));
    ASSERT_EQ(LoadEudcDatabase(Folder().c_str()), S_OK);
    EXPECT_NE(g_EudcDatabase.FindFont(EUDC_DOUBLE_BYTE, 1), nullptr);
    ASSERT_TRUE(TestSupport::WriteDefinition(m_dir.File("eudd.dtax"), Font(2)));
    // Both files exist now. Font 2 present and font 1 gone means that the text form was read and
    // nothing was merged.
    ASSERT_EQ(LoadEudcDatabase(Folder().c_str()), S_OK);
    EXPECT_EQ(g_EudcDatabase.FindFont(EUDC_DOUBLE_BYTE, 1), nullptr);
    EXPECT_NE(g_EudcDatabase.FindFont(EUDC_DOUBLE_BYTE, 2), nullptr);
    ReleaseEudcDatabase();
    EXPECT_TRUE(g_EudcDatabase.GetFonts().empty());
}

TEST_F(EudcLoaderTest, AFolderTooLongForThePathIsRefusedUncut) {
    EXPECT_EQ(LoadEudcDatabase(nullptr), E_INVALIDARG);
    // 258 characters still fit in MAX_PATH (260), but not with a file name added.
    const std::u16string folder(MAX_PATH - 2, u'a');
    EXPECT_TRUE(FAILED(LoadEudcDatabase(folder.c_str())));
    EXPECT_TRUE(g_EudcDatabase.GetFonts().empty());
}

}  // namespace
