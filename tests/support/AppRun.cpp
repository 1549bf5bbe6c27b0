/*
 * Runs the game as a child process and reads back the files it leaves. The constructor lays out
 * temporary folders, environment settings and a registry file; tests adjust these before Run,
 * which spawns the executable and waits for it. Log, stderr and screenshot readers go to disk on
 * each call, so use them after Run has returned. Saves and settings stay in the temporary folder,
 * so a second Run on the same object continues from the first, and KeepState and TakeState carry
 * them between objects.
 */
#include "tests/support/AppRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "Platform/win/CodePage.h"
#include "tests/support/RegistryText.h"

// The parent's own environment, which Run uses as the base for the child's.
extern char** environ;

namespace TestSupport {

CAppRun::CAppRun() {
    std::filesystem::create_directories(DataDir());
    std::filesystem::create_directories(ModuleDir() / "voice");
    std::filesystem::create_directories(DocumentsDir());
    std::filesystem::create_directories(m_root.Path() / "run");
    m_env["TALVONEX_MODULE_DIR"] = ModuleDir().string();
    m_env["TALVONEX_REGISTRY"] = (m_root.Path() / "registry.reg").string();
    m_env["XDG_DOCUMENTS_DIR"] = DocumentsDir().string();
    m_env["XDG_RUNTIME_DIR"] = (m_root.Path() / "run").string();
    m_env["XDG_CONFIG_HOME"] = (m_root.Path() / "config").string();
    // With offscreen video and the null audio driver, the run needs neither a display nor a sound
    // device.
    m_env["SDL_VIDEODRIVER"] = "offscreen";
    m_env["ALSOFT_DRIVERS"] = "null";
    // The boot settings dialog opens while the settings ask for it: start the game from it.
    m_env["TALVONEX_DIALOG_STEPS"] = "click:1";
    // A default registry, so that Run works without further setup. A later WriteRegistry call
    // replaces the whole file.
    WriteRegistry();
}

void CAppRun::WriteRegistry(const std::string& extraLines) {
    const std::string folder = ModuleDir().string() + "/";
    m_root.Write("registry.reg",
                 ProgramRegistryText(folder, folder + "data/", folder + "voice/", extraLines));
}

void CAppRun::KeepState(const std::filesystem::path& to) const {
    // Emptied first, so that files of an earlier keep can't mix with this run's state.
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const char* folder : {"docs", "config"})
        if (std::filesystem::exists(m_root.Path() / folder))
            std::filesystem::copy(m_root.Path() / folder, to / folder, std::filesystem::copy_options::recursive);
}

// The documents folder decides whether there is a state to take; a missing config folder is fine.
// On false the run's own folders are left untouched.
bool CAppRun::TakeState(const std::filesystem::path& from) {
    if (!std::filesystem::exists(from / "docs")) return false;
    for (const char* folder : {"docs", "config"}) {
        // Removed even when the kept state lacks this folder, so the run starts from exactly what
        // was kept.
        std::filesystem::remove_all(m_root.Path() / folder);
        if (std::filesystem::exists(from / folder))
            std::filesystem::copy(from / folder, m_root.Path() / folder, std::filesystem::copy_options::recursive);
    }
    return true;
}

// Besides the results the header gives, -2 means the process could not be spawned and -3 that its
// status was neither an exit nor a signal.
int CAppRun::Run(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::string exe = std::string(binDir ? binDir : ".") + "/talvonex";

    // Merging in a map lets the run's settings replace inherited ones; appending them to the list
    // would leave two entries of the same name.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c".
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : m_env)
        env[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : env)
        envText.push_back(k + "=" + v);
    // Pointers are taken only after envText is complete, because growing that vector could move
    // its strings and leave them dangling. The argument list below follows the same rule.
    std::vector<char*> envp;
    for (auto& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText = {exe};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argText)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errPath = (m_root.Path() / "stderr.txt").string();
    // Truncated at each start, so Stderr() shows the latest run only.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -2;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls about every 10
    // ms.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits again after the kill to reap the child, which would otherwise remain as a
            // zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A script that ends the run ran every step, unless the frame limit cut it short: a line that
    // one of them waited for never came.
    if (const auto input = m_env.find("TALVONEX_TEST_INPUT");
        input != m_env.end() && (input->second == "end" || input->second.ends_with(",end")) &&
        !LogHas("test hook : input ended")) {
        // Adds a failure without changing the return value. A timed-out run has already returned
        // -1 and doesn't get here.
        ADD_FAILURE() << "the run ended before its input steps did";
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL from outside, signal 9, gives 137, as a shell reports it.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -3;
}

std::vector<Tools::SLogRecord> CAppRun::LogRecords() const {
    Tools::SLogFile log;
    if (!Tools::ReadLogFile((ModuleDir() / "Talvonex.log").string(), log)) return {};
    return log.records;
}

// Reads the whole log anew each time; take LogRecords() once when checking many fragments.
bool CAppRun::LogHas(const std::string& fragment) const {
    for (const auto& r : LogRecords()) {
        if (Platform::Utf16ToUtf8(r.Text()).find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::string CAppRun::Stderr() const {
    return m_root.Read("stderr.txt");
}

std::vector<DWORD> ReadScreenshot(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0, depth = 0, header = 0;
    // The %n stores the header's length but isn't counted by sscanf, so 3 means that all numbers
    // were read. For "P6", "800 600" and "255" on three lines it is 14; one whitespace byte
    // follows, so pixels begin at 15 and the file must have 1,440,015 bytes.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &header) != 3 || width != 800 ||
        height != 600 || depth != 255 || ppm.size() != static_cast<size_t>(header) + 1 + 800 * 600 * 3)
        return {};
    std::vector<DWORD> screen(800 * 600);
    const auto* rgb = reinterpret_cast<const unsigned char*>(ppm.data()) + header + 1;
    // Three bytes 0x20, 0x40, 0xC0 become 0x2040C0, with the top byte 0.
    for (size_t i = 0; i < screen.size(); ++i, rgb += 3)
        screen[i] = static_cast<DWORD>(rgb[0]) << 16 | static_cast<DWORD>(rgb[1]) << 8 | rgb[2];
    return screen;
}

// Walks the log once, moving to the next expected text after a match. A record satisfies at most
// one entry, so two texts found in the same record need two records. Other records in between are
// skipped.
void ExpectLoggedInOrder(const CAppRun& app, const std::vector<std::string>& order) {
    size_t next = 0;
    for (const auto& record : app.LogRecords())
        if (next < order.size() && Platform::Utf16ToUtf8(record.Text()).find(order[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, order.size()) << "missing or out of order: " << order[std::min(next, order.size() - 1)];
}

}  // namespace TestSupport
