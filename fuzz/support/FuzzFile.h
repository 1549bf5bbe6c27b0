// The fuzz input as an open file: the readers under test take file handles. The file lies in the
// input folder (in memory where the machine has one) and is rewritten by the next input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/win/WinFile.h"
#include "fuzz/support/FuzzInput.h"

class CFuzzFile {
public:
    CFuzzFile(const uint8_t* data, size_t size)
        : CFuzzFile(std::string_view(reinterpret_cast<const char*>(data), size)) {}
    explicit CFuzzFile(std::string_view bytes) {
        const std::u16string path = FuzzSupport::WriteInput("input.bin", bytes);
        m_handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~CFuzzFile() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    HANDLE Handle() const { return m_handle; }
    // Back to the first byte, for a second reading of the same input.
    void Rewind() const { SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN); }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};
