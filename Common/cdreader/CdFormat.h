// The compiled command data ("TEVA") as stored: one header and five blocks, each followed by
// its CRC-16 (big-endian, a fresh running value for each block). The reader and the script
// compiler share this header, so the masks and layouts cannot drift apart.
//
//   0    header: "TEVA", u32 version, then for labels, functions and return points the u32
//        record count and u32 byte size of their name table, u32 command stream size, u32
//        data block size; CRC
//   42   label table, function table, return-point table: records {u32 command-stream offset,
//        u32 name length XOR CD_LENGTH_MASK, name bytes XOR CD_BYTE_MASK}, sorted by the plain
//        names as unsigned bytes (a prefix first); each table's CRC runs over the plain records
//   ...  command stream: 8-byte records {u16, u16, u32}; a command record {id, count, word} is
//        followed by its parameter records {kind, short operand, long operand}; CRC
//   ...  data block: bytes that parameters point into, strings XOR CD_BYTE_MASK; CRC
#pragma once

#include "Platform/win/WinError.h"

constexpr BYTE CD_MAGIC[4] = {'T', 'E', 'V', 'A'};
constexpr DWORD CD_VERSION = 0x00010000;
constexpr DWORD CD_HEADER_SIZE = 40;
constexpr DWORD CD_CRC_SIZE = 2;
constexpr DWORD CD_RECORD_SIZE = 8;
constexpr DWORD CD_NAME_RECORD_HEADER = 8;  // value and length before the name bytes
constexpr DWORD CD_NAME_TABLES = 3;

// The masks of names, lengths, strings and saved parameter stacks.
constexpr BYTE CD_BYTE_MASK = 0x9E;
constexpr DWORD CD_LENGTH_MASK = 0x5C3E91D6;

// The longest name a lookup compares, in cp932 bytes.
constexpr DWORD CD_MAX_LOOKUP_BYTES = 1024;

// Corrupt data or a CRC mismatch.
constexpr HRESULT E_CD_CORRUPT = MakeHr(0x8007049C);

// The name tables, in file order.
enum ECdNameTable : DWORD { CD_TABLE_LABEL = 0, CD_TABLE_FUNCTION = 1, CD_TABLE_RETURN_POINT = 2 };

// Header fields by their offset.
constexpr DWORD CD_OFFSET_VERSION = 4;
constexpr DWORD CdTableCountOffset(DWORD table) {
    return 8 + 8 * table;
}
constexpr DWORD CdTableSizeOffset(DWORD table) {
    return 12 + 8 * table;
}
constexpr DWORD CD_OFFSET_STREAM_SIZE = 32;
constexpr DWORD CD_OFFSET_DATA_SIZE = 36;

// Parameter record kinds.
enum ECdParamKind : WORD {
    CD_PARAM_RECORD = 2,    // the record's own operands
    CD_PARAM_DATA = 3,      // a place in the data block
    CD_PARAM_INT = 4,       // an integer
    CD_PARAM_STRING = 5,    // a masked string in the data block
    CD_PARAM_VARIABLE = 6,  // a scenario variable by index
    CD_PARAM_ARGUMENT = 7,  // an argument of the current call
    CD_PARAM_COPY = 8,      // an argument of the current call, copied
    CD_PARAM_CELL = 9,      // an integer that can be written to
};

// A string parameter whose long operand is this continues at the data cursor.
constexpr DWORD CD_STRING_CONTINUES = 0xFFFFFFFF;

inline WORD CdGetU16(const BYTE* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}
inline DWORD CdGetU32(const BYTE* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}
