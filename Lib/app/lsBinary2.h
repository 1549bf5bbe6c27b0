// Data tables: a 32-byte header (tag, two version words, record count), then fixed records read
// field by field, each followed by the CRC-16 of its bytes (big-endian). The same primitives guard
// runs of fields inside save blocks. Text fields are a u32 byte count n (twice the characters at
// writing, at most 30000) and, when n is not 0, n + 1 bytes: the cp932 text and zero bytes,
// each byte rotated as stored; the CRC covers n and the bytes before rotation.
#pragma once

#include <bit>
#include <memory>
#include <new>

#include "Lib/app/File.h"
#include "Lib/app/Log.h"

constexpr DWORD LS_HEADER_SIZE = 32;
constexpr DWORD LS_MAX_RECORDS = 65535;     // a larger count reads this many
constexpr DWORD LS_MAX_TEXT_BYTES = 30000;  // the largest stored text count
constexpr DWORD LS_MIN_RECORD_BYTES = 2;    // a record's CRC, its smallest possible size
constexpr int LS_TEXT_ROTATION = 3;         // bits each stored text byte is rotated left by

inline BYTE LsScrambleTextByte(BYTE b) {
    return std::rotl(b, LS_TEXT_ROTATION);
}
inline BYTE LsUnscrambleTextByte(BYTE b) {
    return std::rotr(b, LS_TEXT_ROTATION);
}

struct SLsBinaryHeader {
    BYTE tag[4];
    WORD version[2];
    DWORD count;
    BYTE reserved[20];  // not read
};
static_assert(sizeof(SLsBinaryHeader) == LS_HEADER_SIZE);

// Twice the characters of the text, counted up to half of `maxBytes`. Null text or out:
// E_INVALIDARG.
HRESULT WideByteLength(const WCHAR* text, DWORD maxBytes, DWORD* length);

// Every operation takes a file handle: an invalid one gives E_INVALIDARG, as does a null data,
// text or buffer pointer. Read and write failures are logged and answer the HRESULT of the last
// error (0x80070026 for a read past the end).
class CLsBinary2 {
public:
    // Header zeroed with a tag of four spaces.
    CLsBinary2();
    virtual ~CLsBinary2() = default;
    CLsBinary2(const CLsBinary2&) = delete;
    CLsBinary2& operator=(const CLsBinary2&) = delete;

    // Exactly 32 bytes, else E_FAIL.
    HRESULT ReadHeader(HANDLE file);
    void StartCrc() { m_crc = 0; }
    // A length of 0 or less does nothing and succeeds.
    HRESULT WriteBlock(HANDLE file, const void* data, INT length);
    HRESULT ReadBlock(HANDLE file, void* data, INT length);
    // The running CRC, high byte first, outside the CRC.
    HRESULT WriteCrc(HANDLE file);
    // Two bytes (outside the CRC) compared, high byte first, with the running CRC: 0x8007049C
    // when they differ.
    HRESULT CheckCrc(HANDLE file);
    // A text of more than 15000 characters can't be read back: E_INVALIDARG, nothing written.
    HRESULT WriteString(HANDLE file, const WCHAR* text);
    // Fills at most capacityBytes / 2 characters: the text, its terminator and the padding as
    // zero characters. A field filled to its end gets a terminator in its last character (a
    // longer text is cut there). A
    // stored count of 0 leaves the buffer as it is; above 30000 gives 0x8007049C before any text
    // byte is read.
    HRESULT ReadString(HANDLE file, WCHAR* buffer, INT capacityBytes);

    const SLsBinaryHeader& GetHeader() const { return m_header; }

protected:
    void InrResetHeader();
    // Whether `count` records can follow at the file's position: 0x8007049C when fewer than
    // LS_MIN_RECORD_BYTES each remain.
    HRESULT InrCheckRoom(HANDLE file, DWORD count);

    SLsBinaryHeader m_header{};
    WORD m_crc = 0;
};

// The functions a record reader is handed: CLsBinary2::ReadBlock and CLsBinary2::ReadString.
using LsReadField = HRESULT (CLsBinary2::*)(HANDLE file, void* data, INT length);
using LsReadText = HRESULT (CLsBinary2::*)(HANDLE file, WCHAR* buffer, INT capacityBytes);

// A table of records of type T, read by the record reader of a derived loader. Records are
// value-initialised before they are read, so an absent text is empty.
template <class T>
class TLsBinary2 : public CLsBinary2 {
public:
    ~TLsBinary2() override { Release(); }

    virtual bool CheckTag(DWORD /*tag*/) { return true; }
    virtual bool CheckVersion(WORD /*major*/, WORD /*minor*/) { return true; }
    virtual DWORD RecordSize() const { return sizeof(T); }
    virtual HRESULT ReadRecord(HANDLE /*file*/, LsReadField /*readField*/, LsReadText /*readText*/,
                               T* /*record*/) {
        return S_OK;
    }

    // Reads a whole table in place of the previous one. A short header, a refused tag or
    // version: E_FAIL. More records than the file can hold: 0x8007049C. A record's field failure
    // or CRC mismatch (0x8007049C) leaves the table empty. Failures are logged.
    HRESULT Load(HANDLE file) {
        if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
        Release();
        HRESULT hr = ReadHeader(file);
        if (FAILED(hr)) return hr;
        const DWORD count = m_header.count > LS_MAX_RECORDS ? LS_MAX_RECORDS : m_header.count;
        if (count == 0) return S_OK;
        const DWORD tag = m_header.tag[0] | (m_header.tag[1] << 8) | (m_header.tag[2] << 16) |
                          (static_cast<DWORD>(m_header.tag[3]) << 24);
        if (!CheckTag(tag) || !CheckVersion(m_header.version[0], m_header.version[1]))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : tag or version refused");
        hr = InrCheckRoom(file, count);
        if (FAILED(hr)) return hr;
        m_records.reset(new (std::nothrow) T[count]());
        if (!m_records) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        for (DWORD i = 0; i < count; ++i) {
            StartCrc();
            hr = ReadRecord(file, &CLsBinary2::ReadBlock, &CLsBinary2::ReadString, &m_records[i]);
            if (SUCCEEDED(hr)) hr = CheckCrc(file);
            if (FAILED(hr)) {
                Release();
                return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : record %u", i);
            }
        }
        m_count = count;
        return S_OK;
    }

    // Takes a copy of the other table's header and records. E_OUTOFMEMORY (logged) leaves this
    // table empty.
    HRESULT CopyFrom(const TLsBinary2& other) {
        if (&other == this) return S_OK;
        Release();
        m_header = other.m_header;
        if (other.m_count == 0) return S_OK;
        std::unique_ptr<T[]> records(new (std::nothrow) T[other.m_count]());
        if (!records) {
            Release();
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        }
        for (DWORD i = 0; i < other.m_count; ++i)
            records[i] = other.m_records[i];
        m_records = std::move(records);
        m_count = other.m_count;
        return S_OK;
    }

    // Frees the records, restarts the CRC and resets the header.
    void Release() {
        m_records.reset();
        m_count = 0;
        StartCrc();
        InrResetHeader();
    }

    // The records read (at most LS_MAX_RECORDS).
    DWORD GetCount() const { return m_count; }
    // Null outside the records.
    const T* GetRecord(DWORD index) const { return index < m_count ? &m_records[index] : nullptr; }
    T* GetRecord(DWORD index) { return index < m_count ? &m_records[index] : nullptr; }

private:
    std::unique_ptr<T[]> m_records;
    DWORD m_count = 0;
};
