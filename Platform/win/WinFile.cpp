#include "Platform/win/WinFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/FileCallHold.h"
#include "Platform/win/FileTestHooks.h"
#include "Platform/win/HandleTable.h"

namespace {

using Platform::Inr::CKernelObject;
using Platform::Inr::FindHandle;

class CFileObject final : public CKernelObject {
public:
    CFileObject(int fd, DWORD access, std::string path)
        : m_fd(fd), m_access(access), m_path(std::move(path)) {}
    // A memory file: no descriptor, its bytes and position kept here.
    explicit CFileObject(std::string bytes)
        : m_fd(-1), m_access(GENERIC_READ | GENERIC_WRITE), m_bytes(std::move(bytes)) {}
    ~CFileObject() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFileObject(const CFileObject&) = delete;
    CFileObject& operator=(const CFileObject&) = delete;

    int Fd() const { return m_fd; }
    bool CanRead() const { return (m_access & GENERIC_READ) != 0; }
    bool CanWrite() const { return (m_access & GENERIC_WRITE) != 0; }
    // The native path it was opened by.
    const std::string& Path() const { return m_path; }

    bool InMemory() const { return m_fd < 0; }
    std::string& Bytes() { return m_bytes; }
    ULONGLONG& Position() { return m_position; }

private:
    int m_fd;
    DWORD m_access;
    std::string m_path;
    std::string m_bytes;
    ULONGLONG m_position = 0;
};

// A memory file's read at `offset`: what lies there, a short read at its end.
DWORD InrMemoryRead(CFileObject& file, void* buffer, DWORD toRead, ULONGLONG offset) {
    const std::string& bytes = file.Bytes();
    if (offset >= bytes.size()) return 0;
    const auto n = static_cast<DWORD>(std::min<ULONGLONG>(toRead, bytes.size() - offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
}

// The full disk of FileFailWritesAfter. The switch stands apart, so that writes from the
// destructors of other static objects still find it.
std::atomic<bool> g_diskFullOn{false};
struct SDiskFull {
    std::mutex lock;
    std::string folder;  // native, ending in '/'
    ULONGLONG left = 0;
};
SDiskFull g_diskFull;
std::atomic<ULONGLONG> g_fileSyncs{0};
std::atomic<ULONGLONG> g_folderSyncs{0};

// How many of `wanted` bytes fit on the disk that holds the file; they are taken from its room.
DWORD InrDiskRoom(const CFileObject& file, DWORD wanted) {
    if (!g_diskFullOn.load(std::memory_order_relaxed)) return wanted;
    std::lock_guard<std::mutex> guard(g_diskFull.lock);
    if (!g_diskFullOn || file.Path().compare(0, g_diskFull.folder.size(), g_diskFull.folder) != 0) {
        return wanted;
    }
    const auto room = static_cast<DWORD>(std::min<ULONGLONG>(wanted, g_diskFull.left));
    g_diskFull.left -= room;
    return room;
}

bool InrExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool InrIsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string InrParent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool InrSameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The entry of folder that equals name ignoring ASCII case: the exact name when present,
// else the lowest in byte order, so that the choice does not depend on the directory order.
std::optional<std::string> InrFindIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (candidate == name) {
            best = name;
            break;
        }
        if (InrSameIgnoringCase(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    ::closedir(dir);
    return best;
}

// A Win32 error for errno after an operation on path. ENOENT tells a missing file (its folder
// exists) from a missing folder on the way, as Windows does.
DWORD InrErrorFromErrno(int err, const std::string& path, DWORD fallback) {
    switch (err) {
        case ENOENT:
            return InrIsFolder(InrParent(path)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR:
        case ELOOP:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
            return ERROR_BUSY;
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        default:
            return fallback;
    }
}

BOOL InrFail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

BOOL InrFailErrno(const std::string& path, DWORD fallback = ERROR_ACCESS_DENIED) {
    return InrFail(InrErrorFromErrno(errno, path, fallback));
}

// Checks a path argument; an empty path names nothing, as on Windows.
bool InrCheckPath(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// This thread's held file (Platform::CFileCallHold): its handle, its object and the table's
// removal count when the handle was last seen in the table.
struct SHeldFile {
    HANDLE handle = nullptr;
    std::shared_ptr<CFileObject> object;
    std::uint64_t removals = 0;
};
thread_local SHeldFile t_held;

// A file object found by its handle for one call: borrowed from this thread's hold, or held by
// the call itself, so that a close on another thread can't free it under the call.
class CFoundFile {
public:
    CFoundFile() = default;
    explicit CFoundFile(std::shared_ptr<CFileObject> held) : m_held(std::move(held)), m_file(m_held.get()) {}
    explicit CFoundFile(CFileObject* borrowed) : m_file(borrowed) {}
    explicit operator bool() const { return m_file != nullptr; }
    CFileObject* operator->() const { return m_file; }
    CFileObject& operator*() const { return *m_file; }

private:
    std::shared_ptr<CFileObject> m_held;
    CFileObject* m_file = nullptr;
};

CFoundFile InrFile(HANDLE file) {
    if (t_held.object && file == t_held.handle) {
        const Platform::Inr::CHandleTable& table = Platform::Inr::KernelHandles();
        const std::uint64_t removals = table.Removals();
        if (removals == t_held.removals) return CFoundFile(t_held.object.get());
        // Some handle was closed since: the held one is still good if the table still has it.
        if (table.Find(reinterpret_cast<std::uintptr_t>(file)) == t_held.object) {
            t_held.removals = removals;
            return CFoundFile(t_held.object.get());
        }
    }
    auto object = FindHandle<CFileObject>(file);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return CFoundFile(std::move(object));
}

// The position that method and distance name, checked as Windows checks it; the file is not moved.
bool InrTargetPosition(CFileObject& file, LONGLONG distance, DWORD method, LONGLONG* target) {
    LONGLONG base = 0;
    if (method == FILE_CURRENT) {
        base = file.InMemory() ? static_cast<LONGLONG>(file.Position())
                               : ::lseek(file.Fd(), 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        if (file.InMemory())
            base = static_cast<LONGLONG>(file.Bytes().size());
        else
            base = ::fstat(file.Fd(), &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (base < 0) {
        SetLastError(InrErrorFromErrno(errno, {}, ERROR_INVALID_FUNCTION));
        return false;
    }
    if (__builtin_add_overflow(base, distance, target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (*target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    return true;
}

// Puts the folder's entries (a rename into it) on the disk. A file system that cannot sync a
// folder (EINVAL) keeps its entries by its own rules; that is not a failure.
bool InrSyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        InrFailErrno(folder);
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int err = errno;
    ::close(fd);
    if (!synced) {
        SetLastError(InrErrorFromErrno(err, folder, ERROR_WRITE_FAULT));
        return false;
    }
    ++g_folderSyncs;
    return true;
}

bool InrMoveTo(CFileObject& file, LONGLONG target) {
    if (file.InMemory()) {
        file.Position() = static_cast<ULONGLONG>(target);
        return true;
    }
    if (::lseek(file.Fd(), target, SEEK_SET) < 0) {
        SetLastError(InrErrorFromErrno(errno, {}, ERROR_INVALID_PARAMETER));
        return false;
    }
    return true;
}

}  // namespace

namespace Platform {

std::string NativePath(LPCWSTR path) {
    if (!path) return {};
    std::u16string text(path);
    for (auto& c : text) {
        if (c == u'\\') c = u'/';
    }
    const std::string exact = Utf16ToUtf8(text);
    if (exact.empty() || InrExists(exact)) return exact;

    // The leading folders that exist by their exact names need no search. They are found from
    // the end, since a path mostly lacks only its last component (a file not there yet).
    size_t known = 0;  // characters of exact that exist as written
    for (size_t slash = exact.rfind('/'); slash != std::string::npos && slash > 0;
         slash = exact.rfind('/', slash - 1)) {
        if (InrExists(exact.substr(0, slash))) {
            known = slash;
            break;
        }
    }
    std::string out = exact.front() == '/' ? "/" : "";
    bool matching = true;  // false once a component is missing: nothing below it exists
    size_t pos = 0;
    while (pos < exact.size()) {
        size_t end = exact.find('/', pos);
        if (end == std::string::npos) end = exact.size();
        std::string part = exact.substr(pos, end - pos);
        const bool existing = end <= known;
        pos = end + 1;
        if (part.empty()) continue;
        if (!out.empty() && out.back() != '/') out += '/';
        if (matching && !existing && part != "." && part != ".." && !InrExists(out + part)) {
            if (auto found = InrFindIgnoringCase(out.empty() ? "." : out, part)) {
                part = std::move(*found);
            } else {
                matching = false;
            }
        }
        out += part;
    }
    if (exact.back() == '/' && out.back() != '/') out += '/';
    return out;
}

}  // namespace Platform

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/) {
    if (!InrCheckPath(path)) return INVALID_HANDLE_VALUE;
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    int mode = O_CLOEXEC | (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (creation) {
        case CREATE_NEW:
            mode |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
        case OPEN_EXISTING:
            break;
        case TRUNCATE_EXISTING:
            if (!write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            mode |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }

    const std::string native = Platform::NativePath(path);
    bool existed = false;
    int fd = -1;
    if (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) {
        // Creating exclusively first tells whether the file was there, which Windows reports.
        fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            fd = ::open(native.c_str(), mode | O_CREAT | (creation == CREATE_ALWAYS ? O_TRUNC : 0), 0666);
        }
    } else {
        fd = ::open(native.c_str(), mode, 0666);
    }
    if (fd < 0) {
        InrFailErrno(native);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = Platform::Inr::AddHandle(std::make_shared<CFileObject>(fd, access, native));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped) {
    if (read) *read = 0;
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if (overlapped || (!buffer && toRead > 0)) return InrFail(ERROR_INVALID_PARAMETER);
    if (!object->CanRead()) return InrFail(ERROR_ACCESS_DENIED);
    if (object->InMemory()) {
        const DWORD n = InrMemoryRead(*object, buffer, toRead, object->Position());
        object->Position() += n;
        if (read) *read = n;
        return TRUE;
    }
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t n = ::read(object->Fd(), static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read) *read = done;
            return InrFail(InrErrorFromErrno(errno, {}, ERROR_READ_FAULT));
        }
        if (n == 0) break;  // end of file: a short read still succeeds
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL ReadFileAt(HANDLE file, void* buffer, DWORD toRead, DWORD* read, ULONGLONG offset) {
    if (read) *read = 0;
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if ((!buffer && toRead > 0) || offset > 0x7FFFFFFFFFFFFFFFull - toRead) {
        return InrFail(ERROR_INVALID_PARAMETER);
    }
    if (!object->CanRead()) return InrFail(ERROR_ACCESS_DENIED);
    if (object->InMemory()) {
        const DWORD n = InrMemoryRead(*object, buffer, toRead, offset);
        if (read) *read = n;
        return TRUE;
    }
    DWORD done = 0;
    while (done < toRead) {
        const ssize_t n = ::pread(object->Fd(), static_cast<char*>(buffer) + done, toRead - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read) *read = done;
            return InrFail(InrErrorFromErrno(errno, {}, ERROR_READ_FAULT));
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped) {
    if (written) *written = 0;
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if (overlapped || (!buffer && toWrite > 0)) return InrFail(ERROR_INVALID_PARAMETER);
    if (!object->CanWrite()) return InrFail(ERROR_ACCESS_DENIED);
    if (object->InMemory()) {
        std::string& bytes = object->Bytes();
        const ULONGLONG at = object->Position();
        if (at > bytes.max_size() - toWrite) return InrFail(ERROR_NOT_ENOUGH_MEMORY);
        // Past the end the gap reads as zeros, as a sparse file's does.
        if (at + toWrite > bytes.size()) bytes.resize(at + toWrite);
        if (toWrite) std::memcpy(bytes.data() + at, buffer, toWrite);
        object->Position() = at + toWrite;
        if (written) *written = toWrite;
        return TRUE;
    }
    const DWORD room = InrDiskRoom(*object, toWrite);
    DWORD done = 0;
    while (done < room) {
        const ssize_t n = ::write(object->Fd(), static_cast<const char*>(buffer) + done, room - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return InrFail(InrErrorFromErrno(errno, {}, ERROR_WRITE_FAULT));
        }
        if (n == 0) {
            if (written) *written = done;
            return InrFail(ERROR_DISK_FULL);
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    if (done < toWrite) return InrFail(ERROR_DISK_FULL);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    const auto object = InrFile(file);
    if (!object) return INVALID_SET_FILE_POINTER;
    const LONGLONG move =
        distanceHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                    static_cast<DWORD>(distance))
            : distance;
    LONGLONG target = 0;
    if (!InrTargetPosition(*object, move, method, &target)) return INVALID_SET_FILE_POINTER;
    if (!distanceHigh && target > static_cast<LONGLONG>(0xFFFFFFFFu)) {
        // Without a high part the answer must fit in 32 bits.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (!InrMoveTo(*object, target)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
    // A low part of 0xFFFFFFFF is valid; callers tell it from failure by a last error of 0.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    const auto object = InrFile(file);
    if (!object) return FALSE;
    LONGLONG target = 0;
    if (!InrTargetPosition(*object, distance.QuadPart, method, &target) || !InrMoveTo(*object, target)) {
        return FALSE;
    }
    if (newPosition) newPosition->QuadPart = target;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    const auto object = InrFile(file);
    if (!object) return INVALID_FILE_SIZE;
    struct stat st;
    if (object->InMemory()) {
        st.st_size = static_cast<off_t>(object->Bytes().size());
    } else if (::fstat(object->Fd(), &st) != 0) {
        InrFail(InrErrorFromErrno(errno, {}, ERROR_INVALID_FUNCTION));
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<ULONGLONG>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if (!size) return InrFail(ERROR_INVALID_PARAMETER);
    if (object->InMemory()) {
        size->QuadPart = static_cast<LONGLONG>(object->Bytes().size());
        return TRUE;
    }
    struct stat st;
    if (::fstat(object->Fd(), &st) != 0) return InrFail(InrErrorFromErrno(errno, {}, ERROR_INVALID_FUNCTION));
    size->QuadPart = st.st_size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if (!object->CanWrite()) return InrFail(ERROR_ACCESS_DENIED);
    if (object->InMemory()) {
        object->Bytes().resize(object->Position());
        return TRUE;
    }
    const off_t position = ::lseek(object->Fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->Fd(), position) != 0) {
        return InrFail(InrErrorFromErrno(errno, {}, ERROR_WRITE_FAULT));
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto object = InrFile(file);
    if (!object) return FALSE;
    if (!object->CanWrite()) return InrFail(ERROR_ACCESS_DENIED);
    if (object->InMemory()) return TRUE;
    if (::fsync(object->Fd()) != 0) return InrFail(InrErrorFromErrno(errno, {}, ERROR_WRITE_FAULT));
    ++g_fileSyncs;
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    // Closing a pseudo-handle does nothing, as on Windows (the process one equals INVALID_HANDLE_VALUE).
    if (object == Platform::Inr::CurrentThreadHandle() || object == Platform::Inr::CurrentProcessHandle()) {
        return TRUE;
    }
    if (!Platform::Inr::KernelHandles().Remove(reinterpret_cast<std::uintptr_t>(object))) {
        return InrFail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

HANDLE GetCurrentProcess() {
    return Platform::Inr::CurrentProcessHandle();
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD /*access*/, BOOL /*inherit*/, DWORD options) {
    constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
    if (target) *target = nullptr;
    const HANDLE self = Platform::Inr::CurrentProcessHandle();
    if (sourceProcess != self || targetProcess != self) return InrFail(ERROR_INVALID_HANDLE);
    if (!target) return InrFail(ERROR_INVALID_PARAMETER);
    // The new handle names the same object, so a file's position is shared by both.
    auto object = source == Platform::Inr::CurrentThreadHandle()
                      ? Platform::Inr::CurrentThreadObject()
                      : Platform::Inr::KernelHandles().Find(reinterpret_cast<std::uintptr_t>(source));
    if (!object) return InrFail(ERROR_INVALID_HANDLE);
    *target = Platform::Inr::AddHandle(std::move(object));
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!InrCheckPath(path)) return FALSE;
    const std::string native = Platform::NativePath(path);
    if (::unlink(native.c_str()) != 0) return InrFailErrno(native);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!InrCheckPath(path)) return INVALID_FILE_ATTRIBUTES;
    const std::string native = Platform::NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        InrFailErrno(native);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Read-only when nobody may write it (the mode alone: root may write anything).
    const bool writable = (st.st_mode & 0222) != 0 && ::access(native.c_str(), W_OK) == 0;
    return writable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* /*security*/) {
    if (!InrCheckPath(path)) return FALSE;
    const std::string native = Platform::NativePath(path);
    if (::mkdir(native.c_str(), 0777) != 0) {
        if (errno == EEXIST) return InrFail(ERROR_ALREADY_EXISTS);
        if (errno == ENOENT) return InrFail(ERROR_PATH_NOT_FOUND);
        return InrFailErrno(native);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!InrCheckPath(path)) return FALSE;
    const std::string native = Platform::NativePath(path);
    if (::rmdir(native.c_str()) != 0) return InrFailErrno(native);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    return MoveFileExW(from, to, 0);
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
        return InrFail(ERROR_INVALID_PARAMETER);
    }
    if (!InrCheckPath(from) || !InrCheckPath(to)) return FALSE;
    const std::string source = Platform::NativePath(from);
    const std::string target = Platform::NativePath(to);
    int result = 0;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        // rename(2) would also put a folder in the place of an empty one; Windows replaces files only.
        if (InrIsFolder(target)) return InrFail(ERROR_ACCESS_DENIED);
        result = ::rename(source.c_str(), target.c_str());
    } else {
        result = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL && InrExists(source)) {
            // A file system without RENAME_NOREPLACE: check, then rename.
            if (InrExists(target)) return InrFail(ERROR_ALREADY_EXISTS);
            result = ::rename(source.c_str(), target.c_str());
        }
    }
    if (result != 0) {
        const int err = errno;
        if (err == EEXIST) return InrFail(ERROR_ALREADY_EXISTS);
        // ENOENT names the source when it is missing, else a folder on the way to the target.
        return InrFail(InrErrorFromErrno(err, InrExists(source) ? target : source, ERROR_ACCESS_DENIED));
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        const std::string targetFolder = InrParent(target);
        const std::string sourceFolder = InrParent(source);
        if (!InrSyncFolder(targetFolder)) return FALSE;
        if (sourceFolder != targetFolder && !InrSyncFolder(sourceFolder)) return FALSE;
    }
    return TRUE;
}

namespace Platform {
HANDLE CreateMemoryFile(std::string bytes) {
    return Platform::Inr::AddHandle(std::make_shared<CFileObject>(std::move(bytes)));
}

CFileCallHold::CFileCallHold(HANDLE file)
    : m_outerHandle(t_held.handle), m_outerObject(std::move(t_held.object)), m_outerRemovals(t_held.removals) {
    // The count is read before the lookup, so a close between the two shows as a change.
    const std::uint64_t removals = Platform::Inr::KernelHandles().Removals();
    t_held = {file, FindHandle<CFileObject>(file), removals};
}

CFileCallHold::~CFileCallHold() {
    t_held = {m_outerHandle, std::static_pointer_cast<CFileObject>(std::move(m_outerObject)), m_outerRemovals};
}

const std::string* MemoryFileBytes(HANDLE file) {
    const auto object = FindHandle<CFileObject>(file);
    return object && object->InMemory() ? &object->Bytes() : nullptr;
}


void FileFailWritesAfter(LPCWSTR folder, ULONGLONG bytes) {
    std::lock_guard<std::mutex> guard(g_diskFull.lock);
    g_diskFull.folder = NativePath(folder);
    if (g_diskFull.folder.empty() || g_diskFull.folder.back() != '/') g_diskFull.folder += '/';
    g_diskFull.left = bytes;
    g_diskFullOn = true;
}

SFileSyncCounts FileSyncCounts() {
    return {g_fileSyncs.load(), g_folderSyncs.load()};
}

void FileResetTestHooks() {
    std::lock_guard<std::mutex> guard(g_diskFull.lock);
    g_diskFullOn = false;
    g_diskFull.folder.clear();
    g_diskFull.left = 0;
}

}  // namespace Platform
