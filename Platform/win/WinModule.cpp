/*
 * Finds the path of the running executable, from TALVONEX_MODULE_DIR or else from /proc/self/exe,
 * and copies it out under the Win32 rules for short buffers.
 */
#include "Platform/win/WinModule.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

// The executable's path, or empty with the last error set.
std::u16string InrModulePath() {
    if (const char* dir = std::getenv("TALVONEX_MODULE_DIR"); dir && *dir) {
        std::string path = dir;
        // A folder of "/opt/x//" becomes "/opt/x/talvonex"; a lone "/" becomes "/talvonex".
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return Platform::Utf8ToUtf16(path + "/talvonex");
    }
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return {};
        }
        // readlink cuts silently and adds no terminator, so only a count below the buffer size
        // proves the path whole. Exactly 256 bytes means another try with 512.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return Platform::Utf8ToUtf16(path);
        }
        path.resize(path.size() * 2);  // the link may have been cut: read again with room
    }
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE /*module*/, LPWSTR buffer, DWORD size) {
    const std::u16string path = InrModulePath();
    if (path.empty()) return 0;
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Strictly less, to leave room for the terminator: a path of 10 units needs size 11. With size
    // 10 it is cut to 9 units and the answer is 10, which a full copy never gives.
    if (path.size() < size) {
        path.copy(buffer, path.size());
        buffer[path.size()] = u'\0';
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    path.copy(buffer, size - 1);
    buffer[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
