/*
 * Runs the program's start-up checks against a temporary folder tree and a registry file written
 * by each test that needs one. The fixture points the environment variables at that tree, records
 * message boxes instead of showing them and answers them with a preset button. Most tests write
 * the registry, read it with ReadRegistrySettings, and only then build or create the save folder,
 * because the folder depends on the values read. Results are judged by return values, recorded
 * boxes and log lines. The settings and hooks are process-wide, so the fixture puts back those
 * that it or the desktop test changes.
 */
#include "Common/Initial/AppEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Desktop.h"
#include "Platform/win/InstanceRaise.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/lib/LogReader.h"

namespace {

using TestSupport::CountLines;
using TestSupport::CScopedEnv;
using TestSupport::CTempDir;
using TestSupport::LogCapture;

std::string U8(std::u16string_view text) {
    return Platform::Utf16ToUtf8(text);
}

// A value of n characters as REG_BINARY data without a terminator.
std::string HexText(size_t n) {
    // Each character is the letter a as two UTF-16 bytes, low byte first, so n = 2 gives
    // hex:61,00,61,00. The binary form is needed because a quoted string couldn't express a
    // missing terminator.
    std::string hex = "hex:";
    for (size_t i = 0; i < n; ++i)
        hex += i ? ",61,00" : "61,00";
    return hex;
}

// Gives each test its own folder tree, registry file and message box record. The members are built
// before the constructor body runs and destroyed after the destructor body, so the hook can use
// them for as long as it is installed.
class AppEnvironmentTest : public ::testing::Test {
protected:
    AppEnvironmentTest() {
        std::filesystem::create_directories(m_root.Path() / "game");
        // The hook holds this, so it must not outlive the fixture. It returns m_answer at the time
        // of the call, which lets a test change the button between checks.
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT type) {
            m_boxes.push_back(U8(text));
            m_boxTypes.push_back(type);
            return m_answer;
        });
    }
    ~AppEnvironmentTest() override {
        Platform::SetMessageBoxHook(nullptr);
        Platform::SetDesktopHook(nullptr);
        // Windowed mode and the full-screen-only flag are global and CheckDesktopMode changes
        // them; left as they are, they would leak into the next test.
        g_SystemInf.SetWindowed(true);
        ResetFullScreenOnly();
    }

    // Ends with a slash, unlike Documents(), because file and folder names are appended to it
    // directly.
    std::string Install() const { return (m_root.Path() / "game").string() + "/"; }
    std::string Documents() const { return (m_root.Path() / "docs").string(); }

    // The program's key with its folders and "Patch", then the extra lines.
    // A value named in `leave` is left out.
    void WriteRegistry(const std::string& extra, bool withKey = true, const std::string& leave = "") {
        std::string text = "Windows Registry Editor Version 5.00\r\n";
        if (withKey) {
            text += "[Software\\Vell\\Talvonex]\r\n";
            if (leave != "Install") text += "\"Install\"=\"" + Install() + "\"\r\n";
            if (leave != "Data") text += "\"Data\"=\"" + Install() + "data/\"\r\n";
            if (leave != "Voice") text += "\"Voice\"=\"" + Install() + "voice/\"\r\n";
            if (leave != "Patch") text += "\"Patch\"=dword:00000000\r\n";
        }
        // The extra text comes last, so a value repeated there replaces the regular one above it.
        // That is how a test spoils Data or Patch without leaving it out.
        text += extra;
        m_root.Write("registry.reg", text);
    }

    bool SawBox(const std::string& fragment) const {
        for (const auto& box : m_boxes) {
            if (box.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

    // Must stay the first member: the environment values below are built from its path, and
    // members are initialised in the order of declaration.
    CTempDir m_root;
    CScopedEnv m_registry{"TALVONEX_REGISTRY", (m_root.Path() / "registry.reg").string()};
    CScopedEnv m_module{"TALVONEX_MODULE_DIR", (m_root.Path() / "game").string()};
    CScopedEnv m_documents{"XDG_DOCUMENTS_DIR", (m_root.Path() / "docs").string()};
    CScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_root.Path().string()};
    std::vector<std::string> m_boxes;
    std::vector<UINT> m_boxTypes;
    int m_answer = IDOK;
};

TEST_F(AppEnvironmentTest, RegistryFailuresEndStartUpWithTheInstallReport) {
    // The codes are Win32 errors wrapped as HRESULTs: 0x80070002 is file not found, for a missing
    // key or value, and 0x800700ea is more data, for a value that does not fit where it is read
    // to.
    const struct {
        const char* name;
        std::string extra;
        bool withKey;
        const char* leave;
        const char* line;  // the log line that names the failure
        const char* code;  // of the exit report
    } cases[] = {
        {"no key", "", false, "", "Reg key read failed.", "code=0x80070002"},
        {"Patch of the wrong type", "\"Patch\"=\"zero\"\r\n", true, "", "Reg \"Patch\" read failed.",
         "code=0x800700ea"},
        {"missing Patch", "", true, "Patch", "Reg \"Patch\" read failed.", "code=0x80070002"},
        {"missing Voice", "", true, "Voice", "Reg \"Voice\" read failed.", "code=0x80070002"},
        // 260 characters without a terminator leave no room for one: refused, never read unterminated.
        {"Data of 260 characters", "\"Data\"=" + HexText(260) + "\r\n", true, "", "Reg \"Data\" read failed.",
         "code=0x800700ea"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        WriteRegistry(c.extra, c.withKey, c.leave);
        EXPECT_FALSE(ReadRegistrySettings());
        EXPECT_EQ(CountLines(log, c.line), 1u);
        // One report for each failure: reading has to stop at the first bad value, or a second
        // line would be counted here.
        EXPECT_EQ(CountLines(log, std::string("ExitErrorReprot entry : error=2, type=3, ") + c.code), 1u);
        EXPECT_TRUE(m_boxes.empty());  // the player sees the exit report at the end instead
    }
}

// What the registry stand-in found wrong in its file reaches the log, with the file's path: a
// file that is not text is not read at all (here no key is left), a line that makes no sense is
// skipped.
TEST_F(AppEnvironmentTest, RegistryFileReportsAreLoggedWithThePath) {
    const std::string path = (m_root.Path() / "registry.reg").string();
    const struct {
        const char* name;
        // Held as a std::string because the first case contains a zero byte and needs an explicit
        // length. Its key line is 24 characters long, which puts the zero byte at offset 24; two
        // more bytes make 27.
        std::string content;
        bool read;
        std::string line;
    } cases[] = {
        {"not text", std::string("[Software\\Vell\\Talvonex]\0\x01\x02", 27), false,
         "registry: " + path + " is not UTF-8 text (byte 0x00 at offset 24), not read"},
        {"a line skipped", "", true, "registry: skipped line 7 of " + path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (c.read) {
            WriteRegistry("garbage\r\n");
        } else {
            m_root.Write("registry.reg", c.content);
        }
        EXPECT_EQ(ReadRegistrySettings(), c.read);
        EXPECT_EQ(CountLines(log, c.line), 1u);
        EXPECT_TRUE(log.HasRecord(c.line));
        EXPECT_EQ(CountLines(log, "Reg key read failed."), c.read ? 0u : 1u);
    }
}

TEST_F(AppEnvironmentTest, FolderValuesAreTerminatedAndLengthChecked) {
    LogCapture log;
    // 259 characters stored without a terminator: read whole and terminated, then too long to use.
    WriteRegistry("\"Data\"=" + HexText(259) + "\r\n");
    EXPECT_FALSE(ReadRegistrySettings());
    // No read failure is logged, so the refusal comes from the later length check, which tells the
    // player in a box instead of through the exit report.
    EXPECT_EQ(CountLines(log, "Reg \"Data\" read failed."), 0u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "インストール先のパスが長すぎます。(Data)");
    // The refused value stays in the buffer. Its length of 259 shows that a terminator was added
    // after the last character.
    EXPECT_EQ(std::char_traits<char16_t>::length(GetDataFolder()), 259u);
}

TEST_F(AppEnvironmentTest, MultiUserSwitchChoosesTheSaveFolder) {
    // A missing MultiUser counts as on and logs one warning. Zero turns it off, and 2 shows that a
    // nonzero value other than 1 also means on.
    const struct {
        const char* extra;
        bool multiUser;
        std::string folder;
        size_t warnings;
    } cases[] = {
        {"", true, Documents() + "\\Vell\\Orvia\\", 1},
        {"\"MultiUser\"=dword:00000000\r\n", false, Install() + "SaveData\\", 0},
        {"\"MultiUser\"=dword:00000002\r\n", true, Documents() + "\\Vell\\Orvia\\", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        LogCapture log;
        WriteRegistry(c.extra);
        ASSERT_TRUE(ReadRegistrySettings());
        EXPECT_EQ(IsMultiUser(), c.multiUser);
        EXPECT_EQ(CountLines(log, "キー MultiUser 取得失敗 : hr=0x80070002"), c.warnings);
        // Needs the registry values read just before: the switch picks between the documents
        // folder and the install folder as the base.
        ASSERT_TRUE(MakeSaveFolderPath());
        EXPECT_EQ(U8(GetSaveFolder()), c.folder);
    }
}

TEST_F(AppEnvironmentTest, StartUpRecreatesTheLogAndCreatesADeepSaveFolder) {
    LogCapture capture;
    // Content that is no valid log, so the header check further down passes only if start-up
    // replaced the file instead of appending to it.
    m_root.Write("game/Talvonex.log", "an old log that is not a log");
    WriteRegistry("");
    ASSERT_TRUE(InitAppEnvironment());

    // docs, docs/Vell and docs/Vell/Orvia were all missing.
    EXPECT_TRUE(std::filesystem::is_directory(m_root.Path() / "docs" / "Vell" / "Orvia"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(GetAppFileVersion(), 0x01000000u);

    Tools::SLogFile file;
    ASSERT_TRUE(Tools::ReadLogFile((m_root.Path() / "game" / "Talvonex.log").string(), file));
    EXPECT_TRUE(file.headerOk);
    // Fragment and level have to match in the same record; the right text logged at another level
    // doesn't count.
    auto has = [&](const std::string& fragment, DWORD level) {
        for (const auto& r : file.records) {
            if (r.level == level && U8(r.Text()).find(fragment) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("exe : \"" + (m_root.Path() / "game").string() + "/talvonex\"", LOG_REPORT));
    EXPECT_TRUE(has("exe ver. 1.0.0.0", LOG_REPORT));
    EXPECT_TRUE(has("video spec.\n", LOG_REPORT));
    EXPECT_TRUE(has("pc spec.\n  active processor mask = 0x", LOG_REPORT));
    EXPECT_TRUE(has("キー MultiUser 取得失敗", LOG_WARNING));
    EXPECT_TRUE(has("セーブフォルダ作成完了。", LOG_REPORT));
    EXPECT_TRUE(has("マルチユーザー環境 : 有効\r\n", LOG_REPORT));
}

TEST_F(AppEnvironmentTest, ExecutableFolderOf210CharactersPasses) {
    LogCapture log;
    // The folder with its trailing separator: 209 characters and "/".
    std::string folder = m_root.Path().string() + "/";
    // Pads the path to exactly 209 characters whatever the temporary folder is called. That
    // folder's path must be shorter than this, or the unsigned subtraction wraps.
    folder += std::string(209 - folder.size(), 'x');
    {
        CScopedEnv module("TALVONEX_MODULE_DIR", folder);
        EXPECT_TRUE(CheckExePathLength());
    }
    {
        // One more character makes 211 with the separator, the first length to be refused.
        CScopedEnv module("TALVONEX_MODULE_DIR", folder + "y");
        EXPECT_FALSE(CheckExePathLength());
    }
    // A single box for both calls shows that the accepted length raised none.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "実行ファイルのパスが長すぎます。");
    EXPECT_EQ(m_boxTypes[0] & MB_ICONERROR, MB_ICONERROR);
}

TEST_F(AppEnvironmentTest, FileInPlaceOfTheSaveFolderIsReported) {
    LogCapture log;
    WriteRegistry("");
    m_root.Write("docs/Vell/Orvia", "not a folder");
    ASSERT_TRUE(ReadRegistrySettings());
    // Only puts the path together, so it succeeds although a file is in the way; the conflict
    // shows up in PrepareSaveFolder.
    ASSERT_TRUE(MakeSaveFolderPath());
    EXPECT_FALSE(PrepareSaveFolder());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0],
              "セーブフォルダの作成に失敗しました。\nセーブフォルダと同名のファイルが既に存在しています。\nフ"
              "ァイルの名前を変"
              "更するか、他のフォルダへ移動、または削除してください。\n\npath=\"" +
                  Documents() + "\\Vell\\Orvia\"");

    // A file standing for a parent folder stops the walk there.
    m_boxes.clear();
    EXPECT_FALSE(CreateFolderPath(Platform::Utf8ToUtf16(Documents() + "/Vell/Orvia/deeper").c_str()));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("フォルダと同名のファイルが既に存在しています。"), std::string::npos);
    // The box names the parent that is a file, not the full path asked for, so the player learns
    // which item to move.
    EXPECT_NE(m_boxes[0].find("path=\"" + Documents() + "/Vell/Orvia\""), std::string::npos);
}

TEST_F(AppEnvironmentTest, SecondInstanceRaisesTheFirstAndGivesWay) {
    LogCapture log;
    // Atomic because the hook may run on the listener's thread. The counts are compared right
    // after each call, so CheckSingleInstance must not return before the running instance has been
    // raised.
    std::atomic<int> raised{0};
    Platform::SetRaiseHook([&] { ++raised; });
    const WCHAR* name = u"Vell|Talvonex|{test-second-instance}";
    ASSERT_TRUE(CheckSingleInstance(name, name, nullptr));
    EXPECT_EQ(raised.load(), 0);
    EXPECT_FALSE(CheckSingleInstance(name, name, nullptr));
    EXPECT_EQ(raised.load(), 1);
    EXPECT_FALSE(CheckSingleInstance(name, name, nullptr));
    EXPECT_EQ(raised.load(), 2);
    EXPECT_TRUE(m_boxes.empty());  // the second start ends quietly
    // The listener is stopped before the hook is removed, and both happen before raised goes out
    // of scope, since the hook refers to it.
    Platform::StopRaiseListener();
    Platform::SetRaiseHook(nullptr);
}

TEST_F(AppEnvironmentTest, DesktopCheck) {
    // The limits are tried from both sides: 806 by 625 at 16 bits passes without a question, while
    // 805 wide, 624 high or 15 bits brings one up. A small screen is no problem when full screen
    // is already set. Too few colours switch windowed mode off even if the player then says no,
    // whereas a small screen does so only after a yes.
    const struct {
        const char* name;
        bool hasDesktop;
        Platform::SDesktopMode mode;
        bool windowed;  // the settings before the check
        int answer;
        bool result;
        const char* box;  // the start of the only box, or null for none
        bool windowedAfter;
    } cases[] = {
        {"large 32-bit", true, {32, 1920, 1080}, true, IDYES, true, nullptr, true},
        {"just large enough", true, {16, 806, 625}, true, IDYES, true, nullptr, true},
        {"15-bit, yes", true, {15, 1920, 1080}, true, IDYES, true, "現在のカラーモード", false},
        {"8-bit, no", true, {8, 1920, 1080}, true, IDNO, false, "現在のカラーモード", false},
        {"too small, windowed, no", true, {32, 805, 625}, true, IDNO, false, "現在の画面解像度", true},
        {"too small, windowed, yes", true, {32, 806, 624}, true, IDYES, true, "現在の画面解像度", false},
        {"too small, full screen", true, {32, 800, 600}, false, IDNO, true, nullptr, false},
        {"no desktop", false, {0, 0, 0}, true, IDOK, false, "モニタの情報を取得できませんでした。", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        m_boxes.clear();
        m_answer = c.answer;
        g_SystemInf.SetWindowed(c.windowed);
        // Replaced on each pass because it refers to the current row.
        Platform::SetDesktopHook([&](Platform::SDesktopMode* mode) {
            *mode = c.mode;
            return c.hasDesktop;
        });
        EXPECT_EQ(CheckDesktopMode(), c.result);
        if (c.box) {
            ASSERT_EQ(m_boxes.size(), 1u);
            // A search limited to position 0 tests for the start of the text, so the rest of the
            // message may change freely.
            EXPECT_EQ(m_boxes[0].rfind(c.box, 0), 0u) << m_boxes[0];
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        EXPECT_EQ(g_SystemInf.IsWindowed(), c.windowedAfter);
        if (c.result && c.box) {
            EXPECT_TRUE(IsFullScreenOnly());
        }
        // The cancel line belongs to a player who said no. A missing desktop also fails the check,
        // but nobody was asked, so no line is expected.
        EXPECT_EQ(CountLines(log, "ユーザーはフルスクリーン起動をキャンセルしました。"),
                  c.result || !c.hasDesktop ? 0u : 1u);
    }
}

}  // namespace
