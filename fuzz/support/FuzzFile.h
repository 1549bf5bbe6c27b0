// The fuzz input as an open file: the readers under test take file handles. One file per process,
// removed again when the input is done.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

class CFuzzFile {
public:
    CFuzzFile(const uint8_t* data, size_t size)
        : m_path(std::filesystem::temp_directory_path() / ("tvx-fuzz-" + std::to_string(::getpid()))) {
        {
            std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        m_handle = CreateFileW(Platform::Utf8ToUtf16(m_path.string()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~CFuzzFile() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    HANDLE Handle() const { return m_handle; }
    // Back to the first byte, for a second reading of the same input.
    void Rewind() const { SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN); }

private:
    std::filesystem::path m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};
