// Runs the game executable headless in a world of its own: a module folder (so its own log
// file and single-instance lock), a registry file, a documents folder, a runtime folder and a
// frame limit, all under one temporary folder. End-to-end tests use it.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"
#include "tests/support/TempDir.h"
#include "tools/lib/LogReader.h"

namespace TestSupport {

class CAppRun {
public:
    CAppRun();

    // Folders of the run: the executable's stand-in folder (log, data/, voice/), the
    // documents folder and the runtime folder.
    std::filesystem::path ModuleDir() const { return m_root.Path() / "game"; }
    std::filesystem::path DataDir() const { return ModuleDir() / "data"; }
    std::filesystem::path DocumentsDir() const { return m_root.Path() / "docs"; }
    // The save folder of multi-user mode (no "MultiUser" value).
    std::filesystem::path SaveDir() const { return DocumentsDir() / "Vell" / "Orvia"; }

    // The registry file: the program's key with "Install", "Data", "Voice" and "Patch" pointing
    // at the module folder, followed by the extra lines.
    void WriteRegistry(const std::string& extraLines = "");
    // An environment variable for the child only (an empty value is still set).
    void SetEnv(const std::string& name, const std::string& value) { m_env[name] = value; }

    // Starts the executable with the arguments and waits for it; -1 when it had to be killed
    // after the timeout, 128 + n when signal n ended it. The timeout only catches a hang: a
    // sanitised run on a busy machine takes minutes. A run whose input steps end in "end" fails the
    // test when its frame limit came first.
    int Run(const std::vector<std::string>& args = {},
            std::chrono::seconds timeout = std::chrono::seconds(600));

    // A road of runs, each starting where the one before left off: KeepState copies what a run
    // leaves for the next (the documents folder: saves and the global save; the config folder) to
    // `to`, replacing what was there; TakeState puts it in place before a run, false when there is
    // none.
    void KeepState(const std::filesystem::path& to) const;
    bool TakeState(const std::filesystem::path& from);

    // Records of the log file the run left beside the "executable"; empty when there is none.
    std::vector<Tools::SLogRecord> LogRecords() const;
    bool LogHas(const std::string& fragment) const;
    // What the child wrote to stderr (the debug output).
    std::string Stderr() const;

private:
    CTempDir m_root;
    std::map<std::string, std::string> m_env;
};

// The binary PPM the screenshot hook wrote, as 0xRRGGBB rows of 800; empty unless it is one of
// 800 x 600.
std::vector<DWORD> ReadScreenshot(const std::filesystem::path& file);

// Each line is in some record of the run's log, in the order given (a failure names the first
// missing one).
void ExpectLoggedInOrder(const CAppRun& app, const std::vector<std::string>& order);

}  // namespace TestSupport
