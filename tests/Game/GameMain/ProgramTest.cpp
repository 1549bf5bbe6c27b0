// End-to-end: the executable runs headless (one case in a window on a private X server) in a world
// of its own and is judged by its exit code, its log, its message boxes and the files it leaves.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Common/SystemOption/SystemInfFile.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/EudcKit.h"
#include "tests/support/SkinKit.h"
#include "tests/support/VarDefsKit.h"

extern char** environ;

namespace {

using TestSupport::CAppRun;
using namespace std::chrono_literals;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Xvfb on a display number of its own choosing, which it writes to a pipe once it takes clients.
class CPrivateXServer {
public:
    ~CPrivateXServer() { Stop(); }

    // The display name (":N"), or empty when the server did not start.
    std::string Start(const std::string& program) {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        std::string args[] = {program, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        char* argv[std::size(args) + 1] = {};
        for (size_t i = 0; i < std::size(args); ++i)
            argv[i] = args[i].data();
        const bool spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!spawned) m_pid = 0;
        return number.empty() ? std::string() : ":" + number;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

// Destroys every top-level window of the display from a connection of its own, as another program
// would; false when libX11, the display or a window is missing.
bool DestroyTopLevelWindows(const std::string& display) {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return false;
    using Window = unsigned long;
    const auto fn = [xlib](const char* name) { return dlsym(xlib, name); };
    const auto open = reinterpret_cast<void* (*)(const char*)>(fn("XOpenDisplay"));
    const auto rootOf = reinterpret_cast<Window (*)(void*)>(fn("XDefaultRootWindow"));
    const auto query =
        reinterpret_cast<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(fn("XQueryTree"));
    const auto destroy = reinterpret_cast<int (*)(void*, Window)>(fn("XDestroyWindow"));
    const auto sync = reinterpret_cast<int (*)(void*, int)>(fn("XSync"));
    const auto release = reinterpret_cast<int (*)(void*)>(fn("XFree"));
    const auto closeDisplay = reinterpret_cast<int (*)(void*)>(fn("XCloseDisplay"));
    bool destroyed = false;
    void* d = open && rootOf && query && destroy && sync && release && closeDisplay ? open(display.c_str())
                                                                                    : nullptr;
    if (d) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (query(d, rootOf(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                destroy(d, children[i]);
            destroyed = count > 0;
            if (children) release(children);
        }
        sync(d, 0);
        closeDisplay(d);
    }
    dlclose(xlib);
    return destroyed;
}

// A world with the script archive and external characters the start-up needs, and the sample
// game's data tables, logo and boot movie.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        Prepare(m_app);
        m_app.SetEnv("TALVONEX_FRAME_LIMIT", "90");
    }
    static void Prepare(CAppRun& app) {
        EXPECT_TRUE(TestSupport::WriteVarArchive(
            app.DataDir(),
            TestSupport::Join(TestSupport::VarRun("g", 2, false), TestSupport::VarRun("rv", 1, true))));
        // The data tables, and the logo and boot movie that the logo part shows after the start-up.
        for (const char* file : {"dc.arc", "gd.arc", "mv0002.bin"})
            std::filesystem::copy_file(std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data" / file,
                                       app.DataDir() / file);
        TestSupport::WriteGaijiData(app.DataDir());
        EXPECT_TRUE(TestSupport::WriteMinimalSkinData(app.DataDir()));
    }

    bool SaveWritten(const char* name) const { return std::filesystem::exists(m_app.SaveDir() / name); }
    size_t BoxCount() const {
        const std::string err = m_app.Stderr();
        size_t count = 0;
        for (size_t at = err.find("MessageBox"); at != std::string::npos; at = err.find("MessageBox", at + 1))
            ++count;
        return count;
    }
    // Each step is in some record of the log, in the order given.
    void ExpectLogInOrder(std::initializer_list<const char*> steps) const {
        const auto records = m_app.LogRecords();
        size_t at = 0;
        for (const char* step : steps) {
            while (at < records.size() &&
                   Platform::Utf16ToUtf8(records[at].Text()).find(step) == std::string::npos)
                ++at;
            EXPECT_LT(at, records.size()) << "missing or out of order: " << step;
        }
    }

    // The game in a window on a private X server; once its main loop runs (the window, the device
    // and the game's textures made, the job worker and the pad thread running), `act` does
    // something to the display under it. The run must then end as the platform ends a program
    // whose display failed: exit code 1 and its line, never a sanitizer's report (which would end
    // the program with 1 as well) of state touched after it was gone.
    void RunInWindowUntilActOnDisplay(const std::function<void(CPrivateXServer&, const std::string&)>& act,
                                      const char* ending) {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        CPrivateXServer server;
        const std::string display = server.Start(xvfb);
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        m_app.SetEnv("SDL_VIDEODRIVER", "x11");
        m_app.SetEnv("DISPLAY", display);
        m_app.SetEnv("TALVONEX_FRAME_LIMIT", "1000000");
        std::atomic<bool> looping{false}, ended{false};
        std::thread actor([&] {
            while (!ended && !m_app.LogHas("main massage loop - enter"))
                std::this_thread::sleep_for(50ms);
            looping = !ended;
            if (looping) act(server, display);
        });
        const int code = m_app.Run({}, 180s);
        ended = true;
        actor.join();
        const std::string err = m_app.Stderr();
        ASSERT_TRUE(looping) << err;
        EXPECT_EQ(code, 1) << err;
        EXPECT_NE(err.find(ending), std::string::npos) << err;
        for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer"})
            EXPECT_EQ(err.find(report), std::string::npos) << err;
    }

    CAppRun m_app;
};

TEST_F(ProgramTest, RunsToTheLogoAndShutsDownCleanly) {
    ASSERT_EQ(m_app.Run(), 0) << m_app.Stderr();
    // The start-up and shutdown steps, in their order.
    ExpectLogInOrder({"exe : ", "マルチユーザー環境 : 有効", "アプリケーション初期化開始...",
                      "desktop resolution", "window was created.",
                      "BootSetting :", "BootMode : ", "AvailableTextureMem", "main massage loop - enter",
                      "game data : 5 characters, 5 profiles, 7 presets, 12 items", "logo part : start",
                      "frame limit : 90", "shutdown application", "main massage loop - leave", "GameMain leave"});
    EXPECT_TRUE(SaveWritten("TalvonexSys.bin"));
    EXPECT_TRUE(SaveWritten("Talvonex000.bin"));
    EXPECT_EQ(BoxCount(), 0u) << m_app.Stderr();

    // A second run reads the files the first one wrote.
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_FALSE(m_app.LogHas("システム設定を新規作成"));
    EXPECT_FALSE(m_app.LogHas("グローバルセーブを新規作成"));
}

TEST_F(ProgramTest, AFatalStartUpErrorIsReportedOnceAndWritesNothing) {
    std::filesystem::remove(m_app.DataDir() / "qav.arc");
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_EQ(BoxCount(), 1u) << m_app.Stderr();
    EXPECT_NE(m_app.Stderr().find("アプリケーションを終了します。"), std::string::npos);
    EXPECT_FALSE(SaveWritten("TalvonexSys.bin"));
    EXPECT_FALSE(SaveWritten("Talvonex000.bin"));
    EXPECT_FALSE(m_app.LogHas("main massage loop - enter"));
}

TEST_F(ProgramTest, ABrokenDataTableIsAFatalStartUpError) {
    // A loose file of the data folder wins over the archive's entry.
    std::filesystem::create_directories(m_app.DataDir() / "dc");
    std::ofstream(m_app.DataDir() / "dc" / "CharDefines.bin", std::ios::binary) << "not a data table at all";
    ASSERT_EQ(m_app.Run(), 0);
    EXPECT_EQ(BoxCount(), 1u) << m_app.Stderr();
    EXPECT_NE(m_app.Stderr().find("アプリケーションを終了します。"), std::string::npos);
    EXPECT_TRUE(m_app.LogHas(" - DataLoad Error. (dc.arc - CharDefines.bin)"));
    EXPECT_FALSE(m_app.LogHas("logo part : start"));
}

TEST_F(ProgramTest, Direct3DFailuresGiveTheirReportKinds) {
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

// One run a word, each after a single frame: the words need no logo.
struct SWordCase {
    const char* name;
    const char* word;
    const char* logged;  // null: no option line at all
    bool runsTheLoop;    // false: the settings alone, which write the settings file
};

void PrintTo(const SWordCase& c, std::ostream* out) {
    *out << '"' << c.word << '"';
}

// The sample game's sound files on the null output device: the device starts, the system sounds
// load, a BGM of the sample's bank plays through the sound manager until the end of the run, and
// the program stops cleanly.
TEST_F(ProgramTest, PlaysTheSampleBgmThroughItsBankOnTheNullDevice) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    for (const char* file : {"bgm0000.bin", "se0000.bin", "silent.bin"}) {
        ASSERT_TRUE(std::filesystem::exists(sample / file))
            << "the sample data is built with the program: " << file;
        std::filesystem::copy_file(sample / file, m_app.DataDir() / file);
    }
    m_app.SetEnv("ALSOFT_DRIVERS", "null");
    m_app.SetEnv("TALVONEX_TEST_BGM", "2");
    ASSERT_EQ(m_app.Run(), 0) << m_app.Stderr();
    ExpectLogInOrder({"Wave out devices : num=1", "サウンドの再生が可能です。", "main massage loop - enter",
                      "test hook : BGM 2 : hr=0x00000000", "test hook : BGM 2 state 2", "frame limit : 90",
                      "shutdown application", "GameMain leave"});
    for (const char* failure : {"無音", "load failed", "ミュート", "再生を行いません"})
        EXPECT_FALSE(m_app.LogHas(failure)) << failure;
    for (const auto& record : m_app.LogRecords()) {
        const bool sound = record.sourceFile.find("Sound") != std::string::npos ||
                           record.sourceFile.find("Lumavi") != std::string::npos;
        EXPECT_FALSE(record.level == 0 && sound)
            << record.sourceFile << ": " << Platform::Utf16ToUtf8(record.Text());
    }
    EXPECT_EQ(BoxCount(), 0u) << m_app.Stderr();
}

// The boot settings dialog opens while the settings ask for it (a new settings file does): its
// answer decides whether the game starts, and "前回と同じ設定" / "新しい設定" are logged either way.
TEST_F(ProgramTest, TheBootDialogStartsOrEndsTheProgram) {
    struct SCase {
        const char* steps;
        bool starts;
    };
    for (const SCase& c : {SCase{"hover:1286,wait:20,click:1", true}, SCase{"click:2", false}}) {
        CAppRun app;
        Prepare(app);
        app.SetEnv("TALVONEX_DIALOG_STEPS", c.steps);
        app.SetEnv("TALVONEX_FRAME_LIMIT", "2");
        ASSERT_EQ(app.Run({"boot"}), 0) << app.Stderr();
        EXPECT_TRUE(app.LogHas("設定を選択しました。")) << c.steps;
        EXPECT_EQ(app.LogHas("main massage loop - enter"), c.starts) << c.steps;
    }
}

// The settings alone: without a settings file the player is told that one is made; scripted steps
// open the text page, set the text speed and press OK, and the written file holds the value.
TEST_F(ProgramTest, TheSettingRunWritesTheChangedSettings) {
    m_app.SetEnv("TALVONEX_DIALOG_STEPS", "wait:20,select:1142:2,slide:1034:5,click:1");
    m_app.SetEnv("TALVONEX_MSGBOX_ANSWERS", "ok,yes");  // the new file's notice, then "設定を確定します。"
    ASSERT_EQ(m_app.Run({"setting"}), 0) << m_app.Stderr();
    EXPECT_NE(m_app.Stderr().find("システム設定が見つかりませんでした。\n新規に作成します。"), std::string::npos)
        << m_app.Stderr();
    EXPECT_TRUE(m_app.LogHas("system setting is newly created."));
    EXPECT_FALSE(m_app.LogHas("main massage loop - enter"));
    ASSERT_TRUE(SaveWritten("TalvonexSys.bin"));
    CSystemInf record;
    CKeyAssignInfo keys;
    CAnalogKeySettingPack analog;
    const std::u16string path = Platform::Utf8ToUtf16((m_app.SaveDir() / "TalvonexSys.bin").string());
    ASSERT_EQ(ReadSystemInfFile(path.c_str(), &record, &keys, &analog, nullptr), S_OK);
    EXPECT_EQ(record.GetTextSpeed(), 50u);
    EXPECT_EQ(record.GetSettingPage(), 2) << "the page shown last";
}

class ProgramWordTest : public ProgramTest, public ::testing::WithParamInterface<SWordCase> {
protected:
    ProgramWordTest() { m_app.SetEnv("TALVONEX_FRAME_LIMIT", "1"); }
};

TEST_P(ProgramWordTest, CommandLineWordsAreComparedExactly) {
    const SWordCase& c = GetParam();
    ASSERT_EQ(m_app.Run({c.word}), 0) << m_app.Stderr();
    if (c.logged) {
        EXPECT_TRUE(m_app.LogHas(c.logged));
    } else {
        EXPECT_FALSE(m_app.LogHas("command line option"));
    }
    if (c.runsTheLoop) {
        EXPECT_TRUE(m_app.LogHas("main massage loop - leave"));
    } else {
        EXPECT_FALSE(m_app.LogHas("main massage loop - enter"));
        EXPECT_TRUE(SaveWritten("TalvonexSys.bin"));
    }
}

INSTANTIATE_TEST_SUITE_P(Words, ProgramWordTest,
                         ::testing::Values(SWordCase{"cheat", "cheat", "command line option : cheat", true},
                                           SWordCase{"boot", "boot", "command line option : boot", true},
                                           SWordCase{"Boot", "Boot", nullptr, true},
                                           SWordCase{"settings", "settings", nullptr, true},
                                           SWordCase{"setting", "setting", "command line option : setting",
                                                     false}),
                         [](const ::testing::TestParamInfo<SWordCase>& info) { return info.param.name; });

// The game runs in a window on a private X server that goes away under it. The program then ends
// past its shutdown; what runs on the way out (the exit hooks) must not touch state that is
// already gone, which the sanitizers of this build report on standard error.
TEST_F(ProgramTest, EndsWithoutTouchingFreedStateWhenTheXServerGoes) {
    // The platform's own ending, in place of Xlib's exit().
    RunInWindowUntilActOnDisplay([](CPrivateXServer& server, const std::string&) { server.Stop(); },
                                 "the connection to the X server was lost: the program ends");
}

// The game's window is destroyed by another program under the running game: its next request on
// the window fails (BadWindow), and the program ends as for a lost server, touching nothing that
// is gone (the sanitizers of this build would say so on standard error).
TEST_F(ProgramTest, EndsInOrderWhenItsWindowIsDestroyedFromOutside) {
    RunInWindowUntilActOnDisplay(
        [](CPrivateXServer&, const std::string& display) {
            EXPECT_TRUE(DestroyTopLevelWindows(display)) << "no window to destroy";
        },
        "an X request failed");
}

}  // namespace
