// Win32-shaped file access over POSIX. Paths are UTF-16 and may use '\' or '/';
// when a path does not exist by its exact name it is looked up case-insensitively,
// one component at a time, as Windows would find it.
#pragma once

#include <string>

#include "Platform/win/WinError.h"

// Access rights and creation kinds of CreateFileW.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped);
// ReadFile at an absolute offset that leaves the file position alone, so that two threads holding
// duplicates of one handle can each read where they mean to.
BOOL ReadFileAt(HANDLE file, void* buffer, DWORD toRead, DWORD* read, ULONGLONG offset);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE file);
// Returns once the file's data and size are on the disk. Needs write access.
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);
HANDLE GetCurrentProcess();
// A duplicated file handle shares the file position with its source, as on Windows.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
BOOL DeleteFileW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryW(LPCWSTR path);
// An existing target is never replaced: ERROR_ALREADY_EXISTS.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// Renames in one step: whoever opens the target sees the old file or the new one, never neither.
// MOVEFILE_REPLACE_EXISTING lets it replace an existing file (a folder still answers
// ERROR_ACCESS_DENIED); MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk (the
// folders holding source and target are synced). Other flags answer ERROR_INVALID_PARAMETER; a
// target on another file system ERROR_NOT_SAME_DEVICE.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

namespace Platform {
// A read-write file held in memory, starting with `bytes` and at position 0: a writer or reader
// of many small fields works on it without a system call each, and the disk sees one write or
// read. Every file call above takes its handle; flushing it does nothing.
HANDLE CreateMemoryFile(std::string bytes = {});
// A memory file's bytes (nullptr for any other handle), valid until its next write or close.
const std::string* MemoryFileBytes(HANDLE file);
// The UTF-8 native path for a program path: separators turned to '/', and each component
// that does not exist by its exact name matched case-insensitively. Components that match
// nothing stay as given, so the result also serves for files about to be created.
std::string NativePath(LPCWSTR path);
}  // namespace Platform
