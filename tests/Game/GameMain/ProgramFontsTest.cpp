// End-to-end: the start-up reads the external characters and registers their fonts, and ends with
// its report when the definition is missing or a font file is not the one it defines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/AppRun.h"
#include "tests/support/EudcKit.h"
#include "tests/support/SkinKit.h"
#include "tests/support/VarDefsKit.h"

namespace {

using TestSupport::CAppRun;

class ProgramFontsTest : public ::testing::Test {
protected:
    ProgramFontsTest() {
        EXPECT_TRUE(TestSupport::WriteVarArchive(m_app.DataDir(), TestSupport::VarRun("g", 1, false)));
        TestSupport::WriteGaijiData(m_app.DataDir());
        EXPECT_TRUE(TestSupport::WriteMinimalSkinData(m_app.DataDir()));
        // A good run ends by itself after a few frames; the fonts are dealt with before the main
        // loop, so the tests need no more.
        m_app.SetEnv("TALVONEX_FRAME_LIMIT", "5");
    }

    // The exit code is 0 for a good run and for a failed start-up alike, so the report on standard
    // error and the absence of the main loop tell them apart.
    bool EndedWithReport() const {
        return m_app.Stderr().find("アプリケーションを終了します。") != std::string::npos &&
               !m_app.LogHas("main massage loop - enter");
    }

    CAppRun m_app;
};

TEST_F(ProgramFontsTest, TheExternalFontsAreRegisteredAtStartUp) {
    ASSERT_EQ(m_app.Run(), 0) << m_app.Stderr();
    EXPECT_TRUE(m_app.LogHas("main massage loop - enter"));
    // A font problem might only be logged, so entering the loop is not proof enough.
    EXPECT_FALSE(m_app.LogHas("フォントの登録に失敗"));
    EXPECT_FALSE(m_app.LogHas("external font not defined"));
    EXPECT_FALSE(m_app.LogHas("フォントテーブルの構築に失敗しました。"));
}

TEST_F(ProgramFontsTest, AMissingDefinitionOrAnAlteredFontEndsTheStartUp) {
    std::filesystem::rename(m_app.DataDir() / "eudd.dtax", m_app.DataDir() / "kept.dtax");
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_TRUE(EndedWithReport()) << m_app.Stderr();

    // With the definition back in place, the next failure can only come from the font.
    std::filesystem::rename(m_app.DataDir() / "kept.dtax", m_app.DataDir() / "eudd.dtax");
    {
        // One byte appended leaves the font present but different from its definition; the scope
        // closes the stream, so the byte is on disk before the run.
        std::ofstream font(m_app.DataDir() / "gaiji_s0.ttf", std::ios::binary | std::ios::app);
        font.put('\0');
    }
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_TRUE(EndedWithReport()) << m_app.Stderr();
    EXPECT_TRUE(m_app.LogHas("フォントの登録に失敗 : id=0x01000000"));
}

}  // namespace
