// A writer killed at any moment leaves the global save as one whole version: this test program
// starts itself again to serve writers, and kills them at random moments.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Common/SaveControl/GlobalSave.h"
#include "Common/SaveRecord/PlayerDataFile.h"
#include "Platform/win/CodePage.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Set in the environment of the program started again: the path its writers write.
constexpr const char* kWriterEnv = "TALVONEX_TEST_SAVE_WRITER";
// Its descriptors: a byte on the first asks for one more writer, the second carries reports.
constexpr int kCommandFd = 3;
constexpr int kReportFd = 4;
constexpr int kKills = 40;

// One version of the global save; the two versions differ in every block byte and in size.
struct SVersion {
    SGlobalSaveBlock block{};
    CBitSwitchDynamic flags, flags2;
    CScenarioVariableNameList names;
    CScenarioVariable variables;

    explicit SVersion(int n) {
        names.Add(u"nBootMovie", 3);
        variables.Init(GLOBAL_VARIABLE_COUNT, &names);
        std::memset(&block, n, sizeof block);
        for (DWORD bit = 0; bit < 3000u * n; bit += 7)
            flags.SetBit(u"main", bit);
        *variables.FindValuePtr(u"nBootMovie") = n;
    }
    HRESULT Write(const std::u16string& path) const {
        return WriteGlobalSaveFile(path.c_str(), &block, &flags, &flags2, &variables, nullptr);
    }
};

// A writer's "ready" after its first whole write (with its process id), or the end of one.
struct SReport {
    char kind;  // 'r' ready, 'e' ended
    int value;  // the process id, or the wait status
};

[[noreturn]] void WriteUntilKilled(const std::u16string& path) {
    const SVersion versions[2] = {SVersion(1), SVersion(2)};
    for (unsigned n = 0;; ++n) {
        if (FAILED(versions[n % 2].Write(path))) _exit(2);
        if (n == 0) {
            const SReport ready{'r', static_cast<int>(::getpid())};
            if (::write(kReportFd, &ready, sizeof ready) != sizeof ready) _exit(3);
        }
    }
}

// The program started again serves writers: this process has no other threads, so each writer
// is a plain fork of it, and starting one costs far less than starting the program.
[[noreturn]] void ServeWriters(const char* path) {
    const std::u16string target = Platform::Utf8ToUtf16(path);
    char command = 0;
    while (::read(kCommandFd, &command, 1) == 1) {
        const pid_t pid = ::fork();
        if (pid == 0) WriteUntilKilled(target);
        SReport ended{'e', -1};
        if (pid > 0) ::waitpid(pid, &ended.value, 0);
        if (::write(kReportFd, &ended, sizeof ended) != sizeof ended) break;
    }
    _exit(0);
}

class CWriterServer {
public:
    CWriterServer(const std::filesystem::path& file, const std::filesystem::path& errors) {
        char exe[PATH_MAX] = {};
        const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::vector<std::string> args = {
            length > 0 ? std::string(exe, length) : std::string("/proc/self/exe"),
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
        // The server runs this one case whichever shard of the program this process runs.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry = *e;
            if (entry.starts_with("GTEST_TOTAL_SHARDS=") || entry.starts_with("GTEST_SHARD_INDEX=")) continue;
            env.emplace_back(entry);
        }
        env.push_back(std::string(kWriterEnv) + "=" + file.string());
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        int command[2], report[2];
        if (::pipe2(command, O_CLOEXEC) != 0) return;
        if (::pipe2(report, O_CLOEXEC) != 0) {
            ::close(command[0]);
            ::close(command[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, command[0], kCommandFd);
        posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(command[0]);
        ::close(report[1]);
        m_command = command[1];
        m_report = report[0];
    }
    ~CWriterServer() {
        if (m_command >= 0) ::close(m_command);  // the server ends at the end of its commands
        if (m_report >= 0) ::close(m_report);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    CWriterServer(const CWriterServer&) = delete;
    CWriterServer& operator=(const CWriterServer&) = delete;

    // Starts a writer, lets it write for `delay` after its first whole write and kills it. The
    // wait status of the writer, or a failure when it ended otherwise.
    ::testing::AssertionResult KillWhileWriting(std::chrono::microseconds delay, int* status) {
        const char go = 'g';
        SReport report{};
        if (::write(m_command, &go, 1) != 1 || !Receive(&report)) {
            return ::testing::AssertionFailure() << "no writer server";
        }
        if (report.kind != 'r') return ::testing::AssertionFailure() << "writer ended with " << report.value;
        std::this_thread::sleep_for(delay);
        ::kill(report.value, SIGKILL);
        if (!Receive(&report) || report.kind != 'e') return ::testing::AssertionFailure() << "no end";
        *status = report.value;
        return ::testing::AssertionSuccess();
    }

private:
    bool Receive(SReport* report) {
        pollfd poll{m_report, POLLIN, 0};
        return ::poll(&poll, 1, 60000) == 1 && ::read(m_report, report, sizeof *report) == sizeof *report;
    }

    pid_t m_pid = -1;
    int m_command = -1;
    int m_report = -1;
};

TEST(GlobalSaveKillTest, KilledWriterLeavesOneWholeVersion) {
    if (const char* path = std::getenv(kWriterEnv)) ServeWriters(path);

    const TestSupport::CTempDir dir;
    const std::string name = "Talvonex000.bin";
    const std::u16string path = dir.U16() + u"/Talvonex000.bin";
    const SVersion a(1), b(2);
    ASSERT_EQ(a.Write(path), S_OK);
    const std::string bytesA = dir.Read(name);
    // Kills are spread over a few writes of the version that takes longest.
    const auto start = Clock::now();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(b.Write(path), S_OK);
    const auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) / 4;
    const std::string bytesB = dir.Read(name);
    ASSERT_NE(bytesA.size(), bytesB.size());

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(0, 6 * oneWrite.count());
    int cutShort = 0, foundA = 0, foundB = 0;
    CWriterServer server(dir.File(name), dir.File("writer-errors.txt"));
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int status = 0;
        ASSERT_TRUE(server.KillWhileWriting(std::chrono::microseconds(delay(random)), &status))
            << dir.Read("writer-errors.txt");
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::string bytes = dir.Read(name);
        foundA += bytes == bytesA;
        foundB += bytes == bytesB;
        ASSERT_TRUE(bytes == bytesA || bytes == bytesB) << "size " << bytes.size();
        SVersion loaded(0);
        EXPECT_EQ(ReadGlobalSaveFile(path.c_str(), &loaded.block, &loaded.flags, &loaded.flags2,
                                     &loaded.variables, nullptr),
                  S_OK);
        cutShort += std::filesystem::exists(dir.File(name + Platform::Utf16ToUtf8(PLAYER_DATA_TEMP_SUFFIX)));
    }
    // The kills hit writes under way, and the writer went on to the other version.
    EXPECT_GT(cutShort, 0);
    EXPECT_GT(foundA, 0);
    EXPECT_GT(foundB, 0);
}

}  // namespace
