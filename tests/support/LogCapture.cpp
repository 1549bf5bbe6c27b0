/*
 * Captures what the global log writes in two ways: a hook appends lines to a vector shared by all
 * captures, and a log file in a temporary folder is parsed again on demand. The constructor
 * empties the vector before it sets the hook, and the destructor removes the hook and shuts the
 * log down before it deletes the folder.
 */
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>

#include "Platform/win/CodePage.h"

namespace TestSupport {
namespace {

std::mutex g_linesLock;
std::vector<LogCapture::SLine> g_lines;

int CaptureHook(DWORD level, const WCHAR* line) {
    std::lock_guard lock(g_linesLock);
    g_lines.push_back({level, Platform::Utf16ToUtf8(line)});
    return 0;
}

std::filesystem::path UniqueDir() {
    // The counter keeps two folders of one process apart even if the random number repeats.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("tvx-log-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

LogCapture::LogCapture() : m_dir(UniqueDir()), m_file(m_dir / "Talvonex.log") {
    {
        std::lock_guard lock(g_linesLock);
        g_lines.clear();
    }
    LogInitLock();
    EXPECT_TRUE(LogOpenFile(Platform::Utf8ToUtf16(m_file.string()).c_str()));
    LogSetOutputHook(CaptureHook);
}

LogCapture::~LogCapture() {
    LogSetOutputHook(nullptr);
    LogShutdown();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

// A bad header or checksum fails the running test, but the records read are still returned.
std::vector<Tools::SLogRecord> LogCapture::Records() const {
    Tools::SLogFile log;
    EXPECT_TRUE(Tools::ReadLogFile(m_file.string(), log));
    EXPECT_TRUE(log.headerOk);
    EXPECT_EQ(log.unreadBytes, 0u);
    for (const auto& r : log.records)
        EXPECT_TRUE(r.crcOk) << "record at " << r.offset;
    return log.records;
}

std::vector<LogCapture::SLine> LogCapture::Lines() const {
    std::lock_guard lock(g_linesLock);
    return g_lines;
}

bool LogCapture::HasRecord(const std::string& fragment) const {
    for (const auto& r : Records()) {
        if (Platform::Utf16ToUtf8(r.Text()).find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace TestSupport
