// The scenario variable definitions: which names exist, with their ids and kinds, as read from
// the "VAR" file of the script archive. Integers little-endian:
//
//   0   "VAR\0"              4
//   4   u32 version 0x10000  4
//   8   reserved             8
//   16  u32 entry count      4   (at most 550)
//   20  reserved             12
//   32  entries: u32 id (at most 0xFFFF), u32 name length L (at most 64), L bytes of cp932 name
//   end CRC-16, big-endian, over the 32 header bytes as stored and the plain entry bytes
//
// Every entry byte is stored scrambled: plain = rotr1(stored) ^ VAR_FILE_MASK, stored =
// rotl1(plain ^ VAR_FILE_MASK). Writers of the file use the same mask.
#pragma once

#include <map>
#include <string>

#include "Lib/app/File.h"
#include "Platform/win/WinError.h"

constexpr BYTE VAR_FILE_MAGIC[4] = {'V', 'A', 'R', '\0'};
constexpr DWORD VAR_FILE_VERSION = 0x00010000;
constexpr DWORD VAR_FILE_HEADER_SIZE = 32;
constexpr DWORD VAR_FILE_MAX_ENTRIES = 550;
constexpr DWORD VAR_FILE_MAX_ID = 0xFFFF;
constexpr DWORD VAR_MAX_NAME_BYTES = 64;
constexpr BYTE VAR_FILE_MASK = 0x5C;
constexpr WORD VAR_ID_LOCAL = 0x8000;  // clear: a global; bits 0 to 14 index the variable's set
constexpr WORD VAR_ID_INDEX_MASK = 0x7FFF;

inline BYTE ScrambleVarByte(BYTE plain) {
    const BYTE x = static_cast<BYTE>(plain ^ VAR_FILE_MASK);
    return static_cast<BYTE>(x << 1 | x >> 7);
}
inline BYTE UnscrambleVarByte(BYTE stored) {
    return static_cast<BYTE>((stored >> 1 | stored << 7) ^ VAR_FILE_MASK);
}

struct SQavVariable {
    WORD id;
    WCHAR name[VAR_MAX_NAME_BYTES + 1];  // at most 64 characters, terminated
};

// Records ordered by name (code units compared as unsigned numbers), names unique, with an
// enumeration cursor.
class CQavVariableDataBase {
public:
    CQavVariableDataBase() = default;
    virtual ~CQavVariableDataBase() = default;
    CQavVariableDataBase(const CQavVariableDataBase&) = delete;
    CQavVariableDataBase& operator=(const CQavVariableDataBase&) = delete;

    // A copy of the record (its name read up to 64 characters). E_INVALIDARG for null,
    // 0x80071392 when the name exists, E_FAIL when it cannot be inserted. The cursor goes
    // back to the start.
    HRESULT Add(const SQavVariable* record);
    // The record of the name cut to 64 characters, or null.
    const SQavVariable* Find(const WCHAR* name) const;
    // A copy of the first / next record in name order; false at the end, for an empty set or
    // a null out.
    bool GetFirst(SQavVariable* out);
    bool GetNext(SQavVariable* out);
    // Empties the set; the cursor goes back to the start.
    void Clear();

private:
    std::map<std::u16string, SQavVariable> m_records;
    std::map<std::u16string, SQavVariable>::const_iterator m_cursor = m_records.end();
};

// Reads a definitions file from its current position into the emptied database. E_INVALIDARG
// for a null argument; 0x8007049C for a wrong magic or version, more than 550 entries, an id
// above 0xFFFF, a name above 64 bytes or holding a NUL byte, or a CRC; 0x80071392 for a name
// given twice; a read failure answers its own code. Every failure is logged; the database then
// holds the entries read before it.
HRESULT ParseVarFile(IRFile* file, CQavVariableDataBase* database);
