// The text of one message as records laid end to end, one record a line: a u32 record count,
// then per record a u32 byte length and that many bytes of byte-coded text (cp932 characters
// with control codes below 0x20 and their argument bytes). A mark commits the text shown so
// far: every append first rolls the stream back to it, so a message can be rebuilt from the
// committed part as often as needed. Main thread only, one owner.
//
// Stored form at the file's position, little-endian, CRC-16 high byte first:
//   "QBTS", u32 used length (0: no body), u32 mark record count, u32 mark record length,
//   CRC-16 of those 16 bytes; when the used length is not 0 the buffer itself and its CRC-16.
// A stream read back ends at its mark.
#pragma once

#include <cstddef>
#include <memory>

#include "Platform/win/WinError.h"

constexpr DWORD QBTS_DEFAULT_RECORD_LIMIT = 0x10000000;
// The largest buffer a stream grows to or reads; beyond it appends fail with E_OUTOFMEMORY and
// stored blocks are corrupt.
constexpr DWORD QBTS_BUFFER_LIMIT = 0x20000000;
// Bytes of text AppendText takes.
constexpr DWORD QBTS_TEXT_MAX = 1024;
constexpr HRESULT E_QBTS_CORRUPT = MakeHr(0x8007049C);

// Display characters of a run of byte-coded text: 0 for null or an empty run, -1 when a
// character or a control code's arguments run past its end.
int CountQbtsChars(const BYTE* bytes, DWORD length);
// CountQbtsChars over a record (u32 length, then the bytes) that lies in a stream's buffer; 0
// for null.
int CountQbtsRecordChars(const BYTE* record);

class CQbtsStream {
public:
    CQbtsStream() : CQbtsStream(QBTS_DEFAULT_RECORD_LIMIT) {}
    // The longest record allowed; the message text's stream uses 1024.
    explicit CQbtsStream(DWORD recordLimit);
    virtual ~CQbtsStream() = default;
    CQbtsStream(const CQbtsStream&) = delete;
    CQbtsStream& operator=(const CQbtsStream&) = delete;

    // No records and the mark at the start; the buffer is kept.
    void Clear();
    // Appends one record of `length` bytes, as a new record or (startNew false, and the stream
    // has a record) joined to the last one. A last record that would pass the record limit is
    // refused with E_INVALIDARG before anything changes; E_OUTOFMEMORY likewise.
    HRESULT AppendRecord(const BYTE* bytes, DWORD length, bool startNew);
    // An empty new record: the text that follows starts a new line.
    HRESULT NewRecord();
    // Commits the current end; without a buffer a warning, S_OK.
    HRESULT Mark();
    // Back to the mark.
    HRESULT Rollback();
    // Rolls back, then appends `count` packed records ({u32 length, bytes} end to end, `bytes`
    // long in all); the first joins the last record. Records that run past `bytes` give
    // E_INVALIDARG; the first failure stops and is returned.
    HRESULT AppendRecords(DWORD count, const BYTE* records, size_t bytes);
    // Rolls back, then appends NUL-terminated cp932 text of at most 1024 bytes: the first line
    // joins the last record, each newline starts a new record. E_INVALIDARG for null or longer.
    HRESULT AppendText(const char* text);

    // Records since the mark: the part the mark record gained counts as the first when the
    // mark held a record. `appended` gets the bytes the mark record gained, `tail` the bytes
    // after the mark record's committed part. 0 (outs untouched) without a buffer.
    DWORD GetSinceMark(DWORD* appended, DWORD* tail) const;
    // The length of record `index`, counted from the start (mode 0) or from the mark (mode 1,
    // as GetSinceMark counts), copied into the destination when one is given (no terminator).
    // -1 (logged) for another mode, an index past the records or a destination too small.
    // Without a buffer 0, and a 0 byte written to the destination.
    int GetRecord(DWORD mode, DWORD index, BYTE* destination, DWORD size) const;
    HRESULT CopyFrom(const CQbtsStream* other);

    // A failed write answers the Win32 error as an HRESULT.
    HRESULT Write(HANDLE file) const;
    // E_QBTS_CORRUPT for a wrong tag or CRC, a used length below 4, above QBTS_BUFFER_LIMIT or
    // past the file's end, records that do not fill the body exactly, or a mark the records do
    // not hold; E_INVALIDARG when this stream uses more than the stored one (clear it first);
    // a read's Win32 error (a short read: end of file). On failure the stream is unchanged.
    HRESULT Read(HANDLE file);

    DWORD GetCapacity() const { return m_Capacity; }
    DWORD GetUsedLength() const { return m_Used; }
    DWORD GetRecordCount() const;
    DWORD GetMarkRecordCount() const { return m_MarkCount; }
    DWORD GetMarkRecordLength() const { return m_MarkLength; }
    DWORD GetRecordLimit() const { return m_RecordLimit; }
    // The buffer (record count, records), or null.
    const BYTE* GetBuffer() const { return m_Buffer.get(); }

private:
    HRESULT InrReserve(ULONGLONG n);
    HRESULT InrGrow(ULONGLONG n);
    DWORD InrU32(DWORD offset) const;
    void InrSetU32(DWORD offset, DWORD value);
    // The offset of record `index`'s length field (the used length past the last).
    DWORD InrRecordOffset(DWORD index) const;

    DWORD m_Capacity = 0;
    DWORD m_Used = 0;
    std::unique_ptr<BYTE[]> m_Buffer;
    DWORD m_MarkCount = 0;
    DWORD m_MarkLength = 0;
    DWORD m_MarkOffset = 0;
    DWORD m_CurrentOffset = 0;
    DWORD m_RecordLimit;
};
