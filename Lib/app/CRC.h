// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR), the checksum of
// every binary record of the program's formats. A record's CRC is stored big-endian after the
// bytes it guards, so running the CRC over the bytes and the two stored bytes gives 0.
#pragma once

#include "Platform/win/WinError.h"

// With a state, continues from it and stores the result back; without one, starts from 0.
DWORD Crc16Update(const void* data, DWORD length, WORD* state);
inline WORD Crc16Init() {
    return 0;
}

// Read or write exactly `length` bytes and run the state over them. On failure the state is
// unchanged, the failure is logged and the last error says why: ERROR_HANDLE_EOF (38) for a
// short read, ERROR_WRITE_FAULT (29) for a short write, else the system's error.
bool ReadFileCrc(HANDLE file, void* buffer, DWORD length, WORD* state);
bool WriteFileCrc(HANDLE file, const void* buffer, DWORD length, WORD* state);

// HRESULT_FROM_WIN32(GetLastError()): 0 stays 0.
HRESULT HResultFromLastError();
