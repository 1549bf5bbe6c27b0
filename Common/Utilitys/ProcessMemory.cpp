#include "Common/Utilitys/ProcessMemory.h"

#include <fstream>
#include <string>

#include "Common/Utilitys/StringUtility.h"

namespace {

// The resident set (what Windows calls the working set), from the process status.
ULONGLONG InrResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace

void LogProcessMemory(const SSrcLoc* location) {
    WCHAR text[BYTE_UNITS_TEXT_CHARS];
    FormatByteUnits(text, InrResidentBytes());
    Log(location, LOG_REPORT, u"sysmem : %sB", text);
}
