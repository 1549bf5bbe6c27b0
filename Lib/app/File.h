// File access over Win32 file handles: a read interface, a read-write file, a read-only window
// onto part of a file (also what an archive entry is opened as) and a writer of length-patched
// chunks. Every operation answers an HRESULT and logs its failure with its source location.
// Positions and sizes are 64-bit throughout, so a position plus a count never wraps.
// Operations on a closed file log "error" and answer E_HANDLE; a null out, distance, buffer,
// CRC-state or digest pointer answers E_INVALIDARG. The objects are not locked.
#pragma once

#include "Lib/app/MD5.h"
#include "Platform/win/WinFile.h"

inline bool IsValidFileHandle(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// CreateFileW with: read access when `read`, plus write access when `write`; shared for
// reading only when opened read-only; created anew (write and truncate), opened or created
// (write), opened existing (read only), or refused by CreateFileW (neither). A failure logs
// the code and the path.
HRESULT OpenFileHandle(HANDLE* out, const WCHAR* path, bool read, bool write, bool truncate);
HRESULT GetFileSize64(HANDLE file, ULONGLONG* size);
HRESULT GetFilePosition(HANDLE file, ULONGLONG* position);
// Methods are those of SetFilePointer: FILE_BEGIN, FILE_CURRENT, FILE_END.
HRESULT SetFilePosition(HANDLE file, const LONGLONG* distance, DWORD method);

class IRFile {
public:
    virtual ~IRFile() = default;

    // Closing a closed file does nothing.
    virtual void Close() = 0;
    virtual HRESULT GetSize(LONGLONG* size) = 0;
    virtual HRESULT GetSizeU64(ULONGLONG* size);
    // E_OUTOFMEMORY for a size above 0x7FFFFFFF.
    virtual HRESULT GetSize32(DWORD* size);
    virtual HRESULT Tell(LONGLONG* position) = 0;
    virtual HRESULT TellU64(ULONGLONG* position);
    // E_OUTOFMEMORY for a position above 0x7FFFFFFF.
    virtual HRESULT Tell32(DWORD* position);
    virtual HRESULT Seek(const LONGLONG* distance, DWORD method) = 0;
    virtual HRESULT SeekTo(LONGLONG distance, DWORD method);
    // Reads exactly `count` bytes or fails.
    virtual HRESULT Read(void* buffer, DWORD count) = 0;
    // Read, then the CRC-16 state or the digest runs over the bytes (only when all were read).
    // The digest variant answers E_FAIL when the digest refuses the data.
    virtual HRESULT ReadCrc(void* buffer, DWORD count, WORD* crc);
    virtual HRESULT ReadMD5(void* buffer, DWORD count, CMD5* md5);
    virtual HANDLE GetHandle() const = 0;
    virtual HANDLE GetFileHandle() const;

    // The digest of the whole file, read from its start; the position is left at the end.
    HRESULT CalcMD5(BYTE digest[MD5_DIGEST_SIZE]);
};

class IRWFile : public IRFile {
public:
    // Writes exactly `count` bytes or fails.
    virtual HRESULT Write(const void* buffer, DWORD count) = 0;
    virtual HRESULT WriteCrc(const void* buffer, DWORD count, WORD* crc);
    virtual HRESULT WriteMD5(const void* buffer, DWORD count, CMD5* md5);
};

class CRWFile : public IRWFile {
public:
    CRWFile() = default;
    // Duplicates the handle; a failure is logged and leaves the file closed.
    explicit CRWFile(HANDLE file);
    ~CRWFile() override;
    CRWFile(const CRWFile&) = delete;
    CRWFile& operator=(const CRWFile&) = delete;

    // Closes first, then opens as OpenFileHandle does.
    HRESULT Open(const WCHAR* path, bool read, bool write, bool truncate);
    // Closes first; takes a duplicate of the handle (same access, sharing its file pointer).
    HRESULT DuplicateFrom(HANDLE file);

    void Close() override;
    HRESULT GetSize(LONGLONG* size) override;
    HRESULT Tell(LONGLONG* position) override;
    HRESULT Seek(const LONGLONG* distance, DWORD method) override;
    // A short read answers 0x80070026, a short write E_FAIL.
    HRESULT Read(void* buffer, DWORD count) override;
    HRESULT Write(const void* buffer, DWORD count) override;
    HANDLE GetHandle() const override { return m_handle; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// The rest of `from`, from its position, as a fresh memory file in `to` (its position at 0), so
// that a reader of many small fields makes no system call for each. S_FALSE, `to` untouched and
// nothing read, when more than `limit` bytes remain.
HRESULT ReadRestIntoMemory(IRFile* from, ULONGLONG limit, CRWFile* to);

// A read-only window [offset, offset + size) of a file. Positions are relative to the window's
// first byte; "start" and "end" of a seek are the window's ends. Seeking before the window
// answers 0x80070083, beyond its end 0x80070026; a read that would pass the end is refused with
// 0x80070026 before anything is read. The window owns a duplicate of the source handle, which
// shares the file pointer with the source: callers close the source right after opening.
class CPartialFile : public IRFile {
public:
    CPartialFile() = default;
    ~CPartialFile() override;
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // The window is the `size` bytes from the source's current position; E_INVALIDARG when
    // fewer remain in the file, or for an invalid source.
    HRESULT OpenWindow(HANDLE source, DWORD size);
    // A duplicate of the window's own handle (same access).
    HRESULT DuplicateHandle(HANDLE* out);

    void Close() override;
    HRESULT GetSize(LONGLONG* size) override;
    HRESULT Tell(LONGLONG* position) override;
    HRESULT Seek(const LONGLONG* distance, DWORD method) override;
    HRESULT Read(void* buffer, DWORD count) override;
    HANDLE GetHandle() const override { return m_handle; }

private:
    HRESULT InrWindowPosition(ULONGLONG* position);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    ULONGLONG m_offset = 0;
    DWORD m_size = 0;
};

// An archive entry or loose data file opened for reading.
class CArchiveReader : public CPartialFile {};

// Chunk header, 8 bytes: u16 marker 0xDAFA, u32 length (little-endian) of the bytes that follow
// the header up to the chunk's end, CRC-16 of those 6 bytes stored big-endian.
constexpr WORD DATA_CHUNK_MARKER = 0xDAFA;
constexpr DWORD DATA_CHUNK_HEADER_SIZE = 8;

HRESULT WriteChunkHeader(HANDLE file, DWORD length);
// A wrong marker or CRC answers 0x8007049C; the caller then reads the content itself.
HRESULT ReadChunkHeader(HANDLE file, DWORD* length);

// Writes a header at Begin and patches its length at End.
class CDataChunk {
public:
    CDataChunk() = default;
    // Forgets an open chunk without ending it: its header keeps length 0.
    ~CDataChunk() = default;
    CDataChunk(const CDataChunk&) = delete;
    CDataChunk& operator=(const CDataChunk&) = delete;

    // Ends an open chunk first, then writes a header with length 0 at the current position.
    HRESULT Begin(HANDLE file);
    HRESULT BeginOnFile(IRFile* file);
    // S_FALSE with no open chunk. Patches the header with the bytes written since it and
    // returns to where writing stood. The chunk is forgotten also when a step fails.
    HRESULT End();

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    ULONGLONG m_headerPosition = ~0ull;
};
