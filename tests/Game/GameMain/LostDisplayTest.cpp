// End-to-end: the game runs in a window on a private X server that goes away under it. The
// program then ends past its shutdown; what runs on the way out (the exit hooks) must not touch
// state that is already gone, which the sanitizers of this build report on standard error.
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
#include <string>
#include <thread>

#include "tests/support/AppRun.h"
#include "tests/support/EudcKit.h"
#include "tests/support/SkinKit.h"
#include "tests/support/VarDefsKit.h"

extern char** environ;

namespace {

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

TEST(LostDisplayTest, TheGameEndsWithoutTouchingFreedStateWhenTheXServerGoes) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    CPrivateXServer server;
    const std::string display = server.Start(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    TestSupport::CAppRun app;
    ASSERT_TRUE(TestSupport::WriteVarArchive(
        app.DataDir(),
        TestSupport::Join(TestSupport::VarRun("g", 2, false), TestSupport::VarRun("rv", 1, true))));
    std::filesystem::copy_file(std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data" / "dc.arc",
                               app.DataDir() / "dc.arc");
    TestSupport::WriteGaijiData(app.DataDir());
    ASSERT_TRUE(TestSupport::WriteMinimalSkinData(app.DataDir()));
    app.SetEnv("SDL_VIDEODRIVER", "x11");
    app.SetEnv("DISPLAY", display);
    app.SetEnv("TALVONEX_FRAME_LIMIT", "1000000");

    // The server goes once the main loop runs: the window, the device and the game's textures
    // are made, the job worker and the pad thread run.
    std::atomic<bool> looping{false}, ended{false};
    std::thread killer([&] {
        while (!ended && !app.LogHas("main massage loop - enter"))
            std::this_thread::sleep_for(50ms);
        looping = !ended;
        server.Stop();
    });
    const int code = app.Run({}, 180s);
    ended = true;
    killer.join();
    ASSERT_TRUE(looping) << app.Stderr();
    // The platform's own ending, in place of Xlib's exit(); a sanitizer's report would end the
    // program with 1 as well.
    EXPECT_EQ(code, 1) << app.Stderr();
    const std::string err = app.Stderr();
    EXPECT_NE(err.find("the connection to the X server was lost: the program ends"), std::string::npos)
        << err;
    for (const char* report : {"runtime error", "AddressSanitizer", "LeakSanitizer", "ThreadSanitizer"})
        EXPECT_EQ(err.find(report), std::string::npos) << err;
}

}  // namespace
