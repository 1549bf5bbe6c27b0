// Compiled command data: the reader that loads a whole "TEVA" file (CdFormat.h) into one block
// with sorted name indexes, and the cursor that walks its command stream record by record.
// Main thread only, like the scripts that use them.
#pragma once

#include "Common/cdreader/CdFormat.h"

// Looks a name up in a name table's index (records sorted as CdFormat.h says). The name is
// converted to cp932 and cut to 1024 bytes. -1 when missing, for null or for an empty index.
LONG FindNameIndex(const BYTE* const* index, DWORD count, const WCHAR* name);
// The found record's command-stream offset, or -1.
LONG FindNameOffset(const BYTE* const* index, DWORD count, const WCHAR* name);

class CCdReader3Factor {
public:
    CCdReader3Factor() { Clear(); }
    virtual ~CCdReader3Factor();
    CCdReader3Factor(const CCdReader3Factor&) = delete;
    CCdReader3Factor& operator=(const CCdReader3Factor&) = delete;

    // Loads a file from the handle's position; `size` is the number of bytes that belong to it
    // there (an archive entry's size), which the declared sizes must not pass. The handle is
    // closed on every exit. On failure the reader holds nothing: a read's Win32 error as an
    // HRESULT; E_CD_CORRUPT for a CRC, magic, version or size that is wrong, a stream that is
    // not whole records, name records that do not fill their table exactly, or a name whose
    // offset is not a record inside the stream; the allocation's Win32 error.
    virtual HRESULT Read(HANDLE file, DWORD size);
    // Not supported: releases the content and answers E_NOTIMPL.
    virtual HRESULT ReadMemory(const void* data, DWORD size);
    // Frees the block and clears every field.
    virtual void Release();

    bool IsLoaded() const { return m_block != nullptr; }
    const BYTE* GetStream() const { return m_stream; }
    DWORD GetStreamSize() const { return m_streamSize; }
    const BYTE* GetData() const { return m_data; }
    DWORD GetDataSize() const { return m_dataSize; }
    // One pointer per record of the table, in file order; each record is {u32 offset, u32
    // length, name bytes}, unmasked.
    const BYTE* const* GetNameIndex(ECdNameTable table) const { return m_index[table]; }
    DWORD GetNameCount(ECdNameTable table) const { return m_count[table]; }
    // The command-stream offset of a name of the table, or -1.
    LONG FindOffset(ECdNameTable table, const WCHAR* name) const;

private:
    void Clear();
    HRESULT ReadNameTable(HANDLE file, ECdNameTable table, BYTE* place, DWORD size);
    HRESULT ReadBlock(HANDLE file, BYTE* place, DWORD size);

    BYTE* m_block;
    ULONGLONG m_blockSize;
    const BYTE** m_index[CD_NAME_TABLES];
    DWORD m_count[CD_NAME_TABLES];
    const BYTE* m_stream;
    const BYTE* m_data;
    DWORD m_streamSize;
    DWORD m_dataSize;
};

// A cursor over a loaded reader: the command cursor always stands on a record boundary (or at
// the very end of the stream, where there is no record); the data cursor is moved by string
// reads. It owns nothing: re-point it (SetReader) when its reader is released or reloaded.
class CCdReader31 {
public:
    CCdReader31() = default;
    virtual ~CCdReader31() = default;

    // Both cursors at the start, the id last passed 0. Null leaves an empty cursor.
    void SetReader(const CCdReader3Factor* reader);
    const CCdReader3Factor* GetReader() const { return m_reader; }

    // Passes the record under the cursor: 0, or 1 when the cursor ran off the end of the
    // stream and was put back to its start (the id last passed is then 0).
    DWORD Next();
    // Copies n bytes at the data cursor, unmasked, into buffer (room for n + 1) with a NUL
    // and moves the data cursor past them. False, with an empty buffer and the cursor kept,
    // when fewer than n bytes remain.
    bool ReadString(char* buffer, DWORD n);

    // Moves the command cursor to a name of a table; false (cursor kept) when missing.
    bool SeekLabel(const WCHAR* name) { return InrSeekName(CD_TABLE_LABEL, name); }
    bool SeekFunction(const WCHAR* name) { return InrSeekName(CD_TABLE_FUNCTION, name); }
    bool SeekReturnPoint(const WCHAR* name) { return InrSeekName(CD_TABLE_RETURN_POINT, name); }
    // Moves the command cursor to a byte offset of the stream (the stream's size puts it at
    // the end). An offset past the end or off a record boundary puts it at the start, logged,
    // and answers false.
    bool SeekOffset(DWORD offset);
    // Moves the data cursor; false (kept) past the end of the data block.
    bool SeekData(DWORD offset);

    DWORD GetOffset() const { return m_offset; }
    DWORD GetDataOffset() const { return m_dataOffset; }
    WORD GetLastId() const { return m_lastId; }
    // The record under the cursor, null at the end of the stream.
    const BYTE* GetRecord() const {
        return m_offset + CD_RECORD_SIZE <= m_streamSize ? m_stream + m_offset : nullptr;
    }
    // The fields of the record under the cursor; 0 at the end of the stream.
    WORD GetCommandId() const;
    WORD GetParamCount() const;
    DWORD GetCommandWord() const;
    // Whole records after the one under the cursor.
    DWORD GetRecordsAfter() const;

private:
    bool InrSeekName(ECdNameTable table, const WCHAR* name);

    const CCdReader3Factor* m_reader = nullptr;
    const BYTE* m_stream = nullptr;
    const BYTE* m_data = nullptr;
    DWORD m_streamSize = 0;
    DWORD m_dataSize = 0;
    DWORD m_offset = 0;
    DWORD m_dataOffset = 0;
    WORD m_lastId = 0;
};
