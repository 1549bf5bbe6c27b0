// End-to-end: the executable runs headless in a world of its own and is judged by its exit
// code, its log, its message boxes and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/EudcKit.h"
#include "tests/support/VarDefsKit.h"

namespace {

using TestSupport::CAppRun;

// A world with the script archive the start-up needs.
class Program : public ::testing::Test {
protected:
    Program() {
        EXPECT_TRUE(TestSupport::WriteVarArchive(
            m_app.DataDir(),
            TestSupport::Join(TestSupport::VarRun("g", 2, false), TestSupport::VarRun("rv", 1, true))));
        TestSupport::WriteGaijiData(m_app.DataDir());
        m_app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    }

    bool SaveWritten(const char* name) const { return std::filesystem::exists(m_app.SaveDir() / name); }
    size_t BoxCount() const {
        const std::string err = m_app.Stderr();
        size_t count = 0;
        for (size_t at = err.find("MessageBox"); at != std::string::npos; at = err.find("MessageBox", at + 1))
            ++count;
        return count;
    }

    CAppRun m_app;
};

TEST_F(Program, RunsToTheLogoAndShutsDownCleanly) {
    ASSERT_EQ(m_app.Run(), 0) << m_app.Stderr();
    // The start-up and shutdown steps, in their order.
    const char* steps[] = {"exe : ",
                           "マルチユーザー環境 : 有効",
                           "アプリケーション初期化開始...",
                           "desktop resolution",
                           "window was created.",
                           "BootSetting :",
                           "BootMode : ",
                           "AvailableTextureMem",
                           "main massage loop - enter",
                           "logo part : start",
                           "frame limit : 90",
                           "shutdown application",
                           "main massage loop - leave",
                           "GameMain leave"};
    const auto records = m_app.LogRecords();
    size_t at = 0;
    for (const char* step : steps) {
        while (at < records.size() &&
               Platform::Utf16ToUtf8(records[at].Text()).find(step) == std::string::npos)
            ++at;
        EXPECT_LT(at, records.size()) << "missing or out of order: " << step;
    }
    EXPECT_TRUE(SaveWritten("TalvonexSys.bin"));
    EXPECT_TRUE(SaveWritten("Talvonex000.bin"));
    EXPECT_EQ(BoxCount(), 0u) << m_app.Stderr();

    // A second run reads the files the first one wrote.
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_FALSE(m_app.LogHas("システム設定を新規作成"));
    EXPECT_FALSE(m_app.LogHas("グローバルセーブを新規作成"));
}

TEST_F(Program, AFatalStartUpErrorIsReportedOnceAndWritesNothing) {
    std::filesystem::remove(m_app.DataDir() / "qav.arc");
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_EQ(BoxCount(), 1u) << m_app.Stderr();
    EXPECT_NE(m_app.Stderr().find("アプリケーションを終了します。"), std::string::npos);
    EXPECT_FALSE(SaveWritten("TalvonexSys.bin"));
    EXPECT_FALSE(SaveWritten("Talvonex000.bin"));
    EXPECT_FALSE(m_app.LogHas("main massage loop - enter"));
}

TEST_F(Program, Direct3DFailuresGiveTheirReportKinds) {
    const struct {
        const char* failure;
        const char* text;
        const char* number;
    } cases[] = {
        {"create", "Direct3D を初期化できませんでした。", "エラー番号 : 00000000"},
        {"device-notavailable", "3D デバイスは指定されたモードをサポートしていませんでした。",
         "エラー番号 : hr8876086a"},
        {"device", "Direct3D のデバイスを初期化できませんでした。", "エラー番号 : hr8876086c"},
    };
    for (const auto& c : cases) {
        m_app.SetEnv("TALVONEX_D3D_FAIL", c.failure);
        ASSERT_EQ(m_app.Run(), 0) << c.failure;
        const std::string err = m_app.Stderr();
        EXPECT_NE(err.find(c.text), std::string::npos) << c.failure << "\n" << err;
        EXPECT_NE(err.find(c.number), std::string::npos) << c.failure << "\n" << err;
        EXPECT_EQ(BoxCount(), 1u) << c.failure;
    }
}

TEST_F(Program, CommandLineWordsAreComparedExactly) {
    const struct {
        const char* word;
        const char* logged;  // null: no option line at all
    } cases[] = {
        {"cheat", "command line option : cheat"},
        {"boot", "command line option : boot"},
        {"Boot", nullptr},
        {"settings", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_app.Run({c.word}), 0) << c.word;
        if (c.logged) {
            EXPECT_TRUE(m_app.LogHas(c.logged)) << c.word;
        } else {
            EXPECT_FALSE(m_app.LogHas("command line option")) << c.word;
        }
        EXPECT_TRUE(m_app.LogHas("main massage loop - leave")) << c.word;
    }
    // "setting" runs the settings alone: no loop, and the settings are written.
    ASSERT_EQ(m_app.Run({"setting"}), 0);
    EXPECT_TRUE(m_app.LogHas("command line option : setting"));
    EXPECT_FALSE(m_app.LogHas("main massage loop - enter"));
    EXPECT_TRUE(SaveWritten("TalvonexSys.bin"));
}

}  // namespace
