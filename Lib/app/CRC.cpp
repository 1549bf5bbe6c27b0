#include "Lib/app/CRC.h"

#include <array>

#include "Lib/app/Log.h"
#include "Platform/win/WinFile.h"

namespace {

// Table form of the bitwise algorithm: identical results, one step a byte.
constexpr std::array<WORD, 256> MakeTable() {
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        table[i] = static_cast<WORD>(crc);
    }
    return table;
}
constexpr std::array<WORD, 256> kTable = MakeTable();

bool InrFailed(bool reading) {
    const DWORD error = GetLastError();
    if (error != 0) {
        LogDxError(SRC_LOC, HRESULT_FROM_WIN32(error));
    } else {
        Log(SRC_LOC, LOG_ERROR, u"error");
        SetLastError(reading ? ERROR_HANDLE_EOF : ERROR_WRITE_FAULT);
    }
    return false;
}

}  // namespace

DWORD Crc16Update(const void* data, DWORD length, WORD* state) {
    WORD crc = state ? *state : 0;
    const auto* p = static_cast<const BYTE*>(data);
    for (DWORD i = 0; i < length; ++i)
        crc = static_cast<WORD>((crc << 8) ^ kTable[((crc >> 8) ^ p[i]) & 0xFF]);
    if (state) *state = crc;
    return crc;
}

bool ReadFileCrc(HANDLE file, void* buffer, DWORD length, WORD* state) {
    DWORD done = 0;
    SetLastError(0);
    if (ReadFile(file, buffer, length, &done, nullptr) && done == length) {
        if (state) Crc16Update(buffer, length, state);
        return true;
    }
    return InrFailed(true);
}

bool WriteFileCrc(HANDLE file, const void* buffer, DWORD length, WORD* state) {
    DWORD done = 0;
    SetLastError(0);
    if (WriteFile(file, buffer, length, &done, nullptr) && done == length) {
        if (state) Crc16Update(buffer, length, state);
        return true;
    }
    return InrFailed(false);
}

HRESULT HResultFromLastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}
