// A log for one test: a fresh log file in its own temporary folder, and every hook line kept.
// The log is global, so one capture lives at a time; it shuts the log down when it ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Lib/app/Log.h"
#include "tools/lib/LogReader.h"

namespace TestSupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every record of the file so far (the header checked).
    std::vector<Tools::SLogRecord> Records() const;
    // Hook lines so far, UTF-8, each with its level.
    struct SLine {
        DWORD level;
        std::string text;
    };
    std::vector<SLine> Lines() const;
    // Whether some record's text (UTF-8) contains the fragment.
    bool HasRecord(const std::string& fragment) const;
    const std::filesystem::path& FilePath() const { return m_file; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_file;
};

}  // namespace TestSupport
