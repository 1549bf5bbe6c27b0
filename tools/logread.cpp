// Prints the records of a log file, one a line: level, local time, thread, source and text.
#include <cstdio>

#include "Platform/win/CodePage.h"
#include "tools/lib/LogReader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: logread Talvonex.log\n");
        return 2;
    }
    Tools::SLogFile log;
    if (!Tools::ReadLogFile(argv[1], log)) {
        std::fprintf(stderr, "logread: cannot read %s\n", argv[1]);
        return 1;
    }
    // A bad header does not stop the listing: the records that were read are still printed, and
    // the exit code turns 1 at the end.
    if (!log.headerOk) std::fprintf(stderr, "logread: bad header\n");
    static const char* const kLevels[] = {"error", "report", "warning"};
    for (const auto& r : log.records) {
        const auto& t = r.time;
        // A level of 3 or more prints as "?". The source name is converted from cp932 by way of
        // UTF-16, while the text is UTF-16 already.
        std::printf("%s %04u-%02u-%02u %02u:%02u:%02u.%03u [0x%x] %s(%u) : %s%s\n",
                    r.level < 3 ? kLevels[r.level] : "?", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                    t.wSecond, t.wMilliseconds, r.threadId,
                    Platform::Utf16ToUtf8(Platform::Cp932ToUtf16(r.sourceFile)).c_str(), r.line,
                    Platform::Utf16ToUtf8(r.Text()).c_str(), r.crcOk ? "" : " (bad CRC)");
    }
    if (log.unreadBytes) std::fprintf(stderr, "logread: %zu trailing bytes\n", log.unreadBytes);
    // Trailing bytes and bad record CRCs are reported but leave the exit code alone.
    return log.headerOk ? 0 : 1;
}
