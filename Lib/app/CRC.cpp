#include "Lib/app/CRC.h"

#include <array>

#include "Lib/app/Log.h"
#include "Platform/win/WinFile.h"

namespace {

// Table form of the bitwise algorithm: identical results. kTables[k][i] is the CRC of byte i
// followed by k zero bytes, so that eight bytes take eight independent lookups instead of a chain
// of eight: the records' CRCs run over every byte a save reads or writes.
using CrcTables = std::array<std::array<WORD, 256>, 8>;
constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        tables[0][i] = static_cast<WORD>(crc);
    }
    for (unsigned k = 1; k < tables.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const WORD previous = tables[k - 1][i];
            tables[k][i] = static_cast<WORD>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}
constexpr CrcTables kTables = MakeTables();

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

// A coverage-guided fuzz build traces every compare: here the only ones count bytes, which tells
// the fuzzer nothing and, traced at every byte of every record, costs more than the CRC.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#endif
DWORD Crc16Update(const void* data, DWORD length, WORD* state) {
    WORD crc = state ? *state : 0;
    const auto* p = static_cast<const BYTE*>(data);
    DWORD i = 0;
    for (; length - i >= 8; i += 8) {
        // The 16-bit state meets the first two bytes; the other six enter on their own.
        const unsigned x = crc ^ (static_cast<unsigned>(p[i]) << 8 | p[i + 1]);
        crc = static_cast<WORD>(kTables[7][x >> 8] ^ kTables[6][x & 0xFF] ^ kTables[5][p[i + 2]] ^
                                kTables[4][p[i + 3]] ^ kTables[3][p[i + 4]] ^ kTables[2][p[i + 5]] ^
                                kTables[1][p[i + 6]] ^ kTables[0][p[i + 7]]);
    }
    for (; i < length; ++i)
        crc = static_cast<WORD>((crc << 8) ^ kTables[0][((crc >> 8) ^ p[i]) & 0xFF]);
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
