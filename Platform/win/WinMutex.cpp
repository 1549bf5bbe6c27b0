/*
 * Builds named mutexes from lock files: InstanceObjectPath hashes the name and the user's folders
 * into a file path, and CreateMutexW opens that file and tries to flock it without waiting. The
 * resulting handle owns the descriptor, so the lock lasts exactly as long as the object that the
 * handle table keeps. Processes meet on a mutex only when their environment leads them to the same
 * path.
 */
#include "Platform/win/WinMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "Platform/win/CodePage.h"
#include "Platform/win/HandleTable.h"

namespace {

class CMutexObject final : public Platform::Inr::CKernelObject {
public:
    explicit CMutexObject(int fd) : m_fd(fd) {}
    ~CMutexObject() override {
        // The file itself stays in place; only the lock tells whether the mutex is held.
        if (m_fd >= 0) ::close(m_fd);  // drops the flock with the open file description
    }
    // A copy would close the same descriptor twice.
    CMutexObject(const CMutexObject&) = delete;
    CMutexObject& operator=(const CMutexObject&) = delete;

private:
    int m_fd;
};

std::string InrEnvDir(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all count as absent, so the result does not depend on the
    // working folder.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string InrRuntimeDir() {
    std::string dir = InrEnvDir("XDG_RUNTIME_DIR");
    if (dir.empty()) dir = InrEnvDir("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    // Stops at one character so that "/" survives.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Only feeds the hash in InstanceObjectPath; the folder need not exist.
std::string InrConfigDir() {
    std::string dir = InrEnvDir("XDG_CONFIG_HOME");
    if (dir.empty()) {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : "") + "/.config";
    }
    return dir;
}

// FNV-1a, 64 bits: short, stable names for whatever the inputs' lengths.
void InrHash(std::uint64_t& hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // 0xFF never occurs in UTF-8, so the fields "ab", "c" and "a", "bc" feed different bytes to
    // the hash.
    hash ^= 0xFF;  // field separator
    hash *= 0x100000001B3ull;
}

DWORD InrErrnoToWin32(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        // What open answers for a symlink under O_NOFOLLOW.
        case ELOOP:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace

namespace Platform {

std::string InstanceObjectPath(std::u16string_view name, std::string_view suffix) {
    // The starting value, the field order and the separator decide the file name, so changing any
    // of them keeps a new build from meeting a running older one.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    InrHash(hash, Utf16ToUtf8(name));
    InrHash(hash, InrConfigDir());
    if (const char* module = std::getenv("TALVONEX_MODULE_DIR"); module && *module) InrHash(hash, module);
    static const char digits[] = "0123456789abcdef";
    std::string text = InrRuntimeDir() + "/talvonex-";
    // Highest four bits first and always 16 digits, leading zeros included: a hash of 0x1F ends in
    // "001f".
    for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(hash >> shift) & 0xF];
    text += suffix;
    return text;
}

}  // namespace Platform

// initialOwner is ignored: the lock is tried in every case, and the last error tells whether it
// was won.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* /*security*/, BOOL /*initialOwner*/, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = Platform::InstanceObjectPath(name, ".lock");
    // No symlink followed: the temp folder is shared with other users.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(InrErrnoToWin32(errno));
        return nullptr;
    }
    bool held = true;
    // flock belongs to the open file description, so a second open in this same process is refused
    // just like one from another process. A signal only repeats the attempt.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            SetLastError(InrErrnoToWin32(error));
            return nullptr;
        }
        // The handle is still made, but it holds no lock and does not gain one when the holder
        // goes away.
        held = false;
        break;
    }
    HANDLE handle = nullptr;
    try {
        handle = Platform::Inr::AddHandle(std::make_shared<CMutexObject>(fd));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Set last, so that no earlier call can overwrite the answer callers read to detect another
    // instance.
    SetLastError(held ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}
