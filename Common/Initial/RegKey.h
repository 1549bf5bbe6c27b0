// An open registry key that closes itself.
#pragma once

#include "Platform/win/WinRegistry.h"

struct SRegKey {
    HKEY m_key = nullptr;

    SRegKey() = default;
    ~SRegKey() { Close(); }
    SRegKey(const SRegKey&) = delete;
    SRegKey& operator=(const SRegKey&) = delete;

    // Reads a value of 4 bytes, whatever its type; answers the Win32 error (a longer value
    // gives ERROR_MORE_DATA and leaves *value as it was).
    LONG QueryDword(LPCWSTR name, DWORD* value) const;
    // Closes the key once and forgets it.
    void Close();
};
