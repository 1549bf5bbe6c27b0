// HRESULTs and Win32 error codes with their Windows numbers: they reach logs and files.
#pragma once

#include "Platform/win/WinTypes.h"

// Takes the code unsigned because values such as 0x80004005 do not fit a positive signed 32-bit
// number; the cast keeps the bits, so the top bit becomes the sign that FAILED tests.
constexpr HRESULT MakeHr(std::uint32_t v) {
    return static_cast<HRESULT>(v);
}

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr HRESULT S_OK = 0;
// Also passes SUCCEEDED, so a caller that must tell it from S_OK has to compare the value itself.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHr(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002);
constexpr HRESULT E_POINTER = MakeHr(0x80004003);
constexpr HRESULT E_ABORT = MakeHr(0x80004004);
constexpr HRESULT E_FAIL = MakeHr(0x80004005);
constexpr HRESULT E_PENDING = MakeHr(0x8000000A);
constexpr HRESULT E_UNEXPECTED = MakeHr(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHr(0x80070005);
constexpr HRESULT E_HANDLE = MakeHr(0x80070006);
// Carries code 14, ERROR_OUTOFMEMORY; ERROR_NOT_ENOUGH_MEMORY (8) converts to 0x80070008 and does
// not compare equal to this.
constexpr HRESULT E_OUTOFMEMORY = MakeHr(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHr(0x80070057);

// Win32 error codes (GetLastError values).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
// CreateFileW fails with this when CREATE_NEW meets an existing file; CreateDirectoryW and
// MoveFileExW report a taken name as ERROR_ALREADY_EXISTS.
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
// Not always a failure: CreateFileW also leaves it beside a valid handle when CREATE_ALWAYS or
// OPEN_ALWAYS found the file there.
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_CRC = 23;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_TIMEOUT = 1460;

// Codes used as whole HRESULTs throughout the program.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
    // Zero stays S_OK, and a value with the top bit set is taken as an HRESULT already and passes
    // unchanged. Otherwise the low 16 bits go under 0x80070000: 5 gives 0x80070005, equal to
    // E_ACCESSDENIED.
    return static_cast<HRESULT>(code) <= 0 ? static_cast<HRESULT>(code)
                                           : MakeHr((code & 0x0000FFFFu) | 0x80070000u);
}

// The calling thread's last Win32 error.
DWORD GetLastError();
// Many successful file calls leave the old value in place, so read it only after a failure or
// where the call sets it on success, as SetFilePointer does.
void SetLastError(DWORD code);
