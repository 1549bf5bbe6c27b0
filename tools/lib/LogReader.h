// Reads the binary log file "Talvonex.log": its header and every complete record.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Tools {

struct SLogRecord {
    DWORD level = 0;  // 0 error, 1 report, 2 warning (the stored field shifted back)
    SYSTEMTIME time{};
    std::string sourceFile;  // cp932 as stored
    DWORD line = 0;
    DWORD threadId = 0;
    std::string text;  // cp932 as stored
    bool crcOk = false;
    size_t offset = 0;  // of the record in the file

    std::u16string Text() const;
};

struct SLogFile {
    bool headerOk = false;  // magic, version and header CRC all right
    DWORD version = 0;
    SYSTEMTIME created{};
    std::vector<SLogRecord> records;
    size_t fileSize = 0;
    size_t unreadBytes = 0;  // a trailing part that is no complete record
};

// False when the file cannot be read or is shorter than a header.
bool ReadLogFile(const std::string& path, SLogFile& out);
bool ParseLog(const std::vector<BYTE>& bytes, SLogFile& out);

}  // namespace Tools
