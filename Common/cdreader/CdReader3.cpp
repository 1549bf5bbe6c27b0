/*
 * Loads a compiled command file into one heap block and walks its command stream. Read checks the
 * header, sizes the block from it, then takes the name tables, the stream and the data block in
 * file order, each closed by its own CRC. The tables are unmasked and indexed in place, so a name
 * is found by binary search. The cursor copies the reader's pointers in SetReader and keeps two
 * positions, one in the stream and one in the data block. Those pointers end with the reader's
 * block, so SetReader has to follow every Release or Read.
 */
#include "Common/cdreader/CdReader3.h"

#include <cstring>
#include <new>
#include <string>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

// Closes the reader's handle on every way out of Read.
class CHandleCloser {
public:
    explicit CHandleCloser(HANDLE h) : m_handle(h) {}
    ~CHandleCloser() {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    CHandleCloser(const CHandleCloser&) = delete;
    CHandleCloser& operator=(const CHandleCloser&) = delete;

private:
    HANDLE m_handle;
};

// Adding 7 and clearing the low three bits rounds up: 45 gives 48, while 48 stays 48.
constexpr ULONGLONG AlignUp8(ULONGLONG n) {
    return (n + 7) & ~7ull;
}

// Walks `count` records of a table read into place: fills the index, unmasks lengths and names
// and runs the CRC over their plain form. False when a record would pass the table's end, the
// records do not fill it exactly, or a value is not a record of the stream.
bool BuildNameTableIndex(BYTE* table, DWORD size, DWORD count, const BYTE** index, DWORD streamSize,
                         WORD* crc) {
    DWORD at = 0;
    for (DWORD i = 0; i < count; ++i) {
        // `at` never passes `size`, so this subtraction and the one for the name length cannot
        // wrap. Comparing `at + length` with `size` instead could overflow on a huge length.
        if (size - at < CD_NAME_RECORD_HEADER) return false;
        BYTE* record = table + at;
        const DWORD value = CdGetU32(record);
        const DWORD length = CdGetU32(record + 4) ^ CD_LENGTH_MASK;
        if (value >= streamSize || value % CD_RECORD_SIZE != 0) return false;
        if (size - at - CD_NAME_RECORD_HEADER < length) return false;
        // The plain length goes back in little-endian order, since FindNameIndex later reads it
        // with CdGetU32 and the CRC covers the plain record.
        for (int b = 0; b < 4; ++b)
            record[4 + b] = static_cast<BYTE>(length >> (8 * b));
        BYTE* name = record + CD_NAME_RECORD_HEADER;
        for (DWORD b = 0; b < length; ++b)
            name[b] ^= CD_BYTE_MASK;
        Crc16Update(record, CD_NAME_RECORD_HEADER + length, crc);
        index[i] = record;
        at += CD_NAME_RECORD_HEADER + length;
    }
    // Left-over bytes are refused too: names of 4 and 0 bytes take 12 + 8, so the table must be
    // exactly 20 bytes long.
    return at == size;
}

// The cp932 form of a wide name, cut to the lookup limit.
std::string LookupKey(const WCHAR* name) {
    std::string key = Platform::Utf16ToCp932(name);
    if (key.size() > CD_MAX_LOOKUP_BYTES) key.resize(CD_MAX_LOOKUP_BYTES);
    return key;
}

}  // namespace

// Binary search over the plain records. It relies on the file's sort order, which loading does not
// check. Running out of memory while converting the name is logged and answered like a missing
// name.
LONG FindNameIndex(const BYTE* const* index, DWORD count, const WCHAR* name) {
    if (!index || !name || count == 0) return -1;
    std::string key;
    try {
        key = LookupKey(name);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return -1;
    }
    const auto* k = reinterpret_cast<const BYTE*>(key.data());
    const DWORD keyLength = static_cast<DWORD>(key.size());
    // Signed 64-bit bounds let `hi` become -1 when the search moves below record 0, which ends the
    // loop; an unsigned bound would wrap.
    LONGLONG lo = 0, hi = static_cast<LONGLONG>(count) - 1;
    while (lo <= hi) {
        const LONGLONG mid = (lo + hi) / 2;
        const BYTE* record = index[mid];
        const DWORD length = CdGetU32(record + 4);
        const int c = std::memcmp(record + CD_NAME_RECORD_HEADER, k, length < keyLength ? length : keyLength);
        // memcmp sees only the shared length, so on a tie the shorter name sorts first: a record
        // "ab" sought with "abc" moves the search up, a record "abcd" moves it down.
        if (c < 0 || (c == 0 && length < keyLength)) {
            lo = mid + 1;
        } else if (c > 0 || length > keyLength) {
            hi = mid - 1;
        } else {
            return static_cast<LONG>(mid);
        }
    }
    return -1;
}

LONG FindNameOffset(const BYTE* const* index, DWORD count, const WCHAR* name) {
    const LONG i = FindNameIndex(index, count, name);
    return i < 0 ? -1 : static_cast<LONG>(CdGetU32(index[i]));
}

CCdReader3Factor::~CCdReader3Factor() {
    Release();
}

// Frees nothing: the constructor calls it while m_block is still unset, and Release calls it after
// the delete.
void CCdReader3Factor::Clear() {
    m_block = nullptr;
    m_blockSize = 0;
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        m_index[t] = nullptr;
        m_count[t] = 0;
    }
    m_stream = nullptr;
    m_data = nullptr;
    m_streamSize = 0;
    m_dataSize = 0;
}

// The indexes, tables, stream and data all lie in m_block, so this one delete ends every pointer
// handed out by the getters.
void CCdReader3Factor::Release() {
    ::operator delete(m_block);
    Clear();
}

HRESULT CCdReader3Factor::ReadMemory(const void*, DWORD) {
    Release();
    return E_NOTIMPL;
}

LONG CCdReader3Factor::FindOffset(ECdNameTable table, const WCHAR* name) const {
    return FindNameOffset(m_index[table], m_count[table], name);
}

HRESULT CCdReader3Factor::ReadNameTable(HANDLE file, ECdNameTable table, BYTE* place, DWORD size) {
    // No CRC is taken here because the bytes are still masked; BuildNameTableIndex runs it while
    // it unmasks them.
    if (size != 0 && !ReadFileCrc(file, place, size, nullptr)) return HResultFromLastError();
    WORD crc = Crc16Init();
    if (!BuildNameTableIndex(place, size, m_count[table], m_index[table], m_streamSize, &crc))
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"name table %u : malformed record",
                     static_cast<DWORD>(table));
    BYTE stored[CD_CRC_SIZE];
    // The stored CRC is run through the same value. With its high byte first, a matching one
    // brings the running value to exactly 0.
    if (!ReadFileCrc(file, stored, CD_CRC_SIZE, &crc)) return HResultFromLastError();
    if (crc != 0)
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"name table %u : crc error",
                     static_cast<DWORD>(table));
    return S_OK;
}

// Unlike the name tables, these bytes are checked and kept as stored. Strings in the data block
// therefore stay masked in memory until ReadString copies them out.
HRESULT CCdReader3Factor::ReadBlock(HANDLE file, BYTE* place, DWORD size) {
    WORD crc = Crc16Init();
    if (size != 0 && !ReadFileCrc(file, place, size, &crc)) return HResultFromLastError();
    BYTE stored[CD_CRC_SIZE];
    if (!ReadFileCrc(file, stored, CD_CRC_SIZE, &crc)) return HResultFromLastError();
    if (crc != 0) return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"block : crc error");
    return S_OK;
}

HRESULT CCdReader3Factor::Read(HANDLE file, DWORD size) {
    Release();
    CHandleCloser closer(file);

    BYTE header[CD_HEADER_SIZE + CD_CRC_SIZE];
    WORD crc = Crc16Init();
    if (!ReadFileCrc(file, header, sizeof header, &crc)) return HResultFromLastError();
    if (crc != 0 || std::memcmp(header, CD_MAGIC, 4) != 0 ||
        CdGetU32(header + CD_OFFSET_VERSION) != CD_VERSION)
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"header : bad crc, magic or version");

    DWORD tableSize[CD_NAME_TABLES];
    // The sums are 64-bit because the header's 32-bit sizes could wrap when added. fileSize starts
    // at 42, the header with its CRC.
    ULONGLONG fileSize = sizeof header, blockSize = 0;
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        m_count[t] = CdGetU32(header + CdTableCountOffset(t));
        tableSize[t] = CdGetU32(header + CdTableSizeOffset(t));
        fileSize += static_cast<ULONGLONG>(tableSize[t]) + CD_CRC_SIZE;
        blockSize += sizeof(BYTE*) * static_cast<ULONGLONG>(m_count[t]) + tableSize[t];
    }
    const DWORD streamSize = CdGetU32(header + CD_OFFSET_STREAM_SIZE);
    const DWORD dataSize = CdGetU32(header + CD_OFFSET_DATA_SIZE);
    fileSize += static_cast<ULONGLONG>(streamSize) + CD_CRC_SIZE + dataSize + CD_CRC_SIZE;
    bool countsFit = true;
    // A record takes at least 8 bytes, so a count of 3 needs a table of 24 or more. This ties the
    // size of the index arrays to the table sizes before anything is allocated.
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t)
        countsFit = countsFit && static_cast<ULONGLONG>(m_count[t]) * CD_NAME_RECORD_HEADER <= tableSize[t];
    // Sizes a 32-bit file can't hold are broken; within that, a file shorter than its sizes
    // simply ends early, as reading it would find.
    if (fileSize > 0xFFFFFFFF || streamSize % CD_RECORD_SIZE != 0 || !countsFit) {
        // m_count already holds the header's values, so it has to be reset although there is no
        // block yet.
        Clear();
        return LogHr(E_CD_CORRUPT, SRC_LOC, LOG_ERROR, u"header : sizes do not fit the file (%u bytes)",
                     size);
    }
    if (fileSize > size) {
        Clear();
        return LogHr(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), SRC_LOC, LOG_ERROR,
                     u"header : %llu bytes needed, the file ends at %u", fileSize, size);
    }

    // Index arrays, tables, then the stream and data block on 8-byte boundaries.
    const ULONGLONG streamAt = AlignUp8(blockSize);
    blockSize = streamAt + AlignUp8(streamSize) + dataSize;
    // Even when there are no names, stream or data the block gets one byte, so IsLoaded answers
    // true after a successful Read.
    m_block =
        static_cast<BYTE*>(::operator new(static_cast<size_t>(blockSize ? blockSize : 1), std::nothrow));
    if (!m_block) {
        Clear();
        return LogHr(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), SRC_LOC, LOG_ERROR, u"error");
    }
    m_blockSize = blockSize;
    // Set before the tables are read, because ReadNameTable checks each name's offset against it.
    m_streamSize = streamSize;
    m_dataSize = dataSize;
    BYTE* at = m_block;
    // The pointer arrays come first, where they are aligned; the tables behind them can have any
    // byte length.
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        m_index[t] = reinterpret_cast<const BYTE**>(at);
        at += sizeof(BYTE*) * static_cast<size_t>(m_count[t]);
    }
    for (DWORD t = 0; t < CD_NAME_TABLES; ++t) {
        const HRESULT hr = ReadNameTable(file, static_cast<ECdNameTable>(t), at, tableSize[t]);
        if (FAILED(hr)) {
            Release();
            return hr;
        }
        at += tableSize[t];
    }
    BYTE* stream = m_block + streamAt;
    BYTE* data = stream + AlignUp8(streamSize);
    HRESULT hr = ReadBlock(file, stream, streamSize);
    if (SUCCEEDED(hr)) hr = ReadBlock(file, data, dataSize);
    if (FAILED(hr)) {
        Release();
        return hr;
    }
    // Published only once both blocks have passed their CRC; the failure paths above release
    // everything.
    m_stream = stream;
    m_data = data;
    return S_OK;
}

void CCdReader31::SetReader(const CCdReader3Factor* reader) {
    m_reader = reader;
    m_stream = reader ? reader->GetStream() : nullptr;
    m_streamSize = reader ? reader->GetStreamSize() : 0;
    m_data = reader ? reader->GetData() : nullptr;
    m_dataSize = reader ? reader->GetDataSize() : 0;
    m_offset = 0;
    m_dataOffset = 0;
    m_lastId = 0;
}

// In a 24-byte stream, a call at offset 8 moves to 16 and answers 0; the next reaches 24, goes
// back to 0 and answers 1. It therefore never leaves the cursor at the end, which only SeekOffset
// can do.
DWORD CCdReader31::Next() {
    const BYTE* record = GetRecord();
    m_lastId = record ? CdGetU16(record) : 0;
    m_offset += CD_RECORD_SIZE;
    if (m_offset < m_streamSize) return 0;
    m_offset = 0;
    m_lastId = 0;
    return 1;
}

bool CCdReader31::ReadString(char* buffer, DWORD n) {
    // The position is compared first so that the subtraction cannot wrap.
    if (m_dataOffset > m_dataSize || m_dataSize - m_dataOffset < n) {
        buffer[0] = 0;
        return false;
    }
    const BYTE* source = m_data + m_dataOffset;
    for (DWORD i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(source[i] ^ CD_BYTE_MASK);
    buffer[n] = 0;
    m_dataOffset += n;
    return true;
}

bool CCdReader31::InrSeekName(ECdNameTable table, const WCHAR* name) {
    if (!m_reader) return false;
    const LONG offset = m_reader->FindOffset(table, name);
    if (offset < 0) return false;
    // The reader refused values outside the stream at load.
    m_offset = static_cast<DWORD>(offset);
    return true;
}

bool CCdReader31::SeekOffset(DWORD offset) {
    // The stream's size itself is accepted: GetRecord then answers null and the field getters
    // answer 0.
    if (offset > m_streamSize || offset % CD_RECORD_SIZE != 0) {
        Log(SRC_LOC, LOG_WARNING, u"script offset 0x%08x is not a record of the stream (%u bytes) : start",
            offset, m_streamSize);
        m_offset = 0;
        return false;
    }
    m_offset = offset;
    return true;
}

bool CCdReader31::SeekData(DWORD offset) {
    // The block's size is allowed, as a string of 0 bytes can still be read there.
    if (offset > m_dataSize) return false;
    m_dataOffset = offset;
    return true;
}

// The answer 0 does not prove the end of the stream, since a command may have id 0; GetRecord
// tells the two apart.
WORD CCdReader31::GetCommandId() const {
    const BYTE* record = GetRecord();
    return record ? CdGetU16(record) : 0;
}

WORD CCdReader31::GetParamCount() const {
    const BYTE* record = GetRecord();
    return record ? CdGetU16(record + 2) : 0;
}

DWORD CCdReader31::GetCommandWord() const {
    const BYTE* record = GetRecord();
    return record ? CdGetU32(record + 4) : 0;
}

DWORD CCdReader31::GetRecordsAfter() const {
    // With 40 bytes and the cursor at 16, 24 bytes remain: 3 records, less the current one, gives
    // 2.
    return m_offset + CD_RECORD_SIZE <= m_streamSize ? (m_streamSize - m_offset) / CD_RECORD_SIZE - 1 : 0;
}
