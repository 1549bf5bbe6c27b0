// The registry stand-in: a small .reg-style text file of values under the user's config
// folder, with the program's defaults behind it (see README). TALVONEX_REGISTRY names a file
// that alone counts, with no defaults.
#pragma once

#include <string>
#include <vector>

#include "Platform/win/WinError.h"

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_QUERY_VALUE = 0x1;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

LONG RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, DWORD access, HKEY* result);
// Answers ERROR_MORE_DATA when the value does not fit in *size bytes (with *size set to the
// bytes needed), ERROR_FILE_NOT_FOUND for a missing value. REG_SZ data includes its terminator.
LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

namespace Platform {
// What the calling thread's last RegOpenKeyExW found wrong in the registry file, a line each
// naming the file: lines and sections skipped, or a file that is not UTF-8 text and so was not
// read at all. Each also went to the debug output; taking them empties the list.
std::vector<std::u16string> TakeRegistryReports();
}  // namespace Platform
