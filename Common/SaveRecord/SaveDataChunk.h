// The frame every save file shares: a 12-byte signature, records guarded by a CRC-16 stored high
// byte first after the bytes it guards (each record restarts it, so running it over a record and
// its two stored bytes gives 0), and the tagged, versioned save chunk whose 14-byte header
// {tag, u32 version, u32 payload size, CRC-16 of those 12 bytes} is patched when the chunk ends.
// Every other number is little-endian and records are packed. Failures are logged where found.
#pragma once

#include <vector>

#include "Lib/app/File.h"

// Codes of the save files.
constexpr HRESULT E_SAVE_BAD_STATE = MakeHr(0x80040202);  // a chunk end without a begin
constexpr HRESULT E_SAVE_NOT_SET = MakeHr(0x80040203);    // an object not installed
constexpr HRESULT E_SAVE_BAD_CAST = MakeHr(0x80040204);   // an object of the wrong class
constexpr HRESULT E_SAVE_BAD_CHUNK = MakeHr(0x80040205);  // a wrong chunk header or record
constexpr HRESULT E_SAVE_VERSION = MakeHr(0x8004020A);    // an unsupported layout version
constexpr HRESULT E_SAVE_CORRUPT = MakeHr(0x8007049C);    // signature, tag or CRC wrong
constexpr HRESULT E_SAVE_TOO_LARGE = MakeHr(0x8007000D);  // a chunk payload out of range

constexpr DWORD SAVE_SIGNATURE_SIZE = 12;
constexpr DWORD SAVE_CHUNK_HEADER_SIZE = 14;
constexpr DWORD SAVE_CHUNK_MAX_PAYLOAD = 0x10000000;

// A four-character tag as the u32 it is stored as (first character in the low byte).
constexpr DWORD MakeSaveTag(const char (&text)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(text[0])) |
           static_cast<DWORD>(static_cast<BYTE>(text[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(text[2])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(text[3])) << 24;
}

// Raw record I/O on a handle: exactly `size` bytes, the state (when given) running over them. A
// short read answers HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), a short write ERROR_WRITE_FAULT's.
HRESULT WriteSaveBytes(HANDLE file, const void* data, DWORD size, WORD* crc);
HRESULT ReadSaveBytes(HANDLE file, void* data, DWORD size, WORD* crc);
// Writes the state's value high byte first.
HRESULT WriteSaveCrc(HANDLE file, WORD crc);
// Reads the two stored bytes through the state; the record is good when the state is then 0.
HRESULT ReadSaveCrc(HANDLE file, WORD* crc);

// "VELL" then "Talvonex", no terminator; the state runs over them when given.
HRESULT WriteSaveSignature(HANDLE file, WORD* crc);
// Reads and compares the four-byte word, then the eight-byte word: a difference is 0x8007049C.
HRESULT ReadSaveSignature(HANDLE file, WORD* crc);

// Blocks of saved object states (screen objects, sounds) begin with this header: a four-character
// tag, a u32 (a count or a size) and the CRC of those 8 bytes.
constexpr DWORD SAVE_BLOCK_HEADER_SIZE = 10;
void MakeSaveBlockHeader(const char (&tag)[5], DWORD value, BYTE (&header)[SAVE_BLOCK_HEADER_SIZE]);
// Reads one at the handle's position: a failed read answers its error, another tag or a wrong
// CRC 0x8007049C.
HRESULT ReadSaveBlockHeader(HANDLE file, const char (&tag)[5], DWORD* value);
// A state block: the header with the byte count, the bytes, then a CRC that runs on from the
// tag's CRC over the bytes. Failures are logged and returned.
HRESULT WriteSaveStateBlock(HANDLE file, const char (&tag)[5], const std::vector<BYTE>& data);
// Reads one into data. A byte count beyond what is left of the file is refused before anything is
// sized for it (HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)); a wrong data CRC is 0x8007049C.
HRESULT ReadSaveStateBlock(HANDLE file, const char (&tag)[5], std::vector<BYTE>* data);

// One chunk at a time; Begin again after End for the next one.
class CSaveDataChunk {
public:
    CSaveDataChunk() = default;
    // Forgets an open chunk: its header keeps the placeholder bytes.
    virtual ~CSaveDataChunk() = default;
    CSaveDataChunk(const CSaveDataChunk&) = delete;
    CSaveDataChunk& operator=(const CSaveDataChunk&) = delete;

    // Writes a 14-byte placeholder at the current position. E_INVALIDARG for a null file or a
    // zero tag. The file must stay open until End.
    HRESULT Begin(IRWFile* file, DWORD tag, DWORD version);
    // Writes the header over the placeholder with the payload size (the bytes written after it)
    // and returns to the chunk's end. 0x80040202 without an open chunk; 0x8007000D when the size
    // is negative or above 0x10000000 (the position then stays after the version field). The
    // chunk is closed whatever the result.
    HRESULT End();

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    ULONGLONG m_headerPosition = 0;
    DWORD m_tag = 0;
    DWORD m_version = 0;
};

// Reads a chunk header at the current position. E_INVALIDARG for a null argument; 0x80040205
// when its CRC is wrong; read errors as they come. The caller checks tag and version.
HRESULT ReadSaveDataChunkHeader(IRFile* file, DWORD* tag, DWORD* version, DWORD* size);
