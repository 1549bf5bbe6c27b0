/*
 * Keeps text as length-prefixed records in one growing buffer and saves it to a file with CRCs.
 * The buffer starts with a DWORD record count, followed by each record's DWORD length and bytes;
 * m_Used is the end of the last one. Mark remembers the end of the present text and Rollback cuts
 * back to it, so AppendText and AppendRecords, which roll back first, replace whatever came after
 * the mark. Appending joins the record at m_CurrentOffset, which has to be the last one. Read
 * checks a whole body before it replaces the stream, then rolls back to the stored mark.
 */
#include "Lib/user/QbtsStream.h"

#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinDbcs.h"
#include "Platform/win/WinFile.h"

namespace {

constexpr BYTE kMagic[4] = {'Q', 'B', 'T', 'S'};
constexpr DWORD kGrowStep = 256;

// Argument bytes and display characters of the control codes below 0x20; code 0x03 counts
// through kCode3Chars by its argument byte.
constexpr BYTE kCodeArgs[32] = {0, 2, 3, 1};
constexpr BYTE kCodeChars[32] = {0, 1, 1, 0};
constexpr BYTE kCode3Chars[3] = {0, 0, 0};

// Rounds up to a multiple of 256: 256 stays 256 and 257 becomes 512.
ULONGLONG InrRoundUp(ULONGLONG n) {
    return (n + kGrowStep - 1) / kGrowStep * kGrowStep;
}

HRESULT InrLastError() {
    const HRESULT hr = HResultFromLastError();
    // The caller already knows that a call failed, so a last error of 0 must not be passed on as
    // success.
    return hr == S_OK ? E_FAIL : hr;
}

HRESULT InrWriteCrc(HANDLE file, WORD crc) {
    // High byte first, because Read runs its CRC on over these two bytes and expects to end at 0.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (!WriteFileCrc(file, stored, sizeof stored, nullptr)) return InrLastError();
    return S_OK;
}

// Bytes between the file's position and its end; false when the handle can't tell.
bool InrBytesLeft(HANDLE file, ULONGLONG* left) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (!SetFilePointerEx(file, zero, &position, FILE_CURRENT) || !GetFileSizeEx(file, &size)) return false;
    *left = size.QuadPart > position.QuadPart ? static_cast<ULONGLONG>(size.QuadPart - position.QuadPart) : 0;
    return true;
}

}  // namespace

// Walks the text one unit at a time, a unit being a plain byte, a double-byte character or a
// control code with its arguments. The bytes 41 01 05 06 give 2: the letter is one step, and code
// 0x01 with its two arguments is a step of 3 that counts 1. A unit cut off by the end gives -1.
int CountQbtsChars(const BYTE* bytes, DWORD length) {
    if (!bytes || length == 0) return 0;
    int count = 0;
    for (DWORD at = 0; at < length;) {
        const BYTE b = bytes[at];
        DWORD step = 1;
        int chars = 1;
        if (b < 0x20) {
            step = 1u + kCodeArgs[b];
            chars = kCodeChars[b];
        } else if (IsDBCSLeadByte(b)) {
            step = 2;
        }
        // Comes before the argument of code 0x03 is read, so at + 1 lies inside the text. The
        // subtraction cannot wrap, as at is below length.
        if (length - at < step) return -1;
        if (b == 0x03) {
            const BYTE arg = bytes[at + 1];
            chars = 0;
            if (arg < sizeof kCode3Chars) {
                chars = kCode3Chars[arg];
            } else {
                Log(SRC_LOC, LOG_ERROR, u"error : code 0x03 argument %u", static_cast<DWORD>(arg));
            }
        }
        count += chars;
        at += step;
    }
    return count;
}

// The record must begin with its DWORD length and hold that many bytes after it; nothing here can
// check this.
int CountQbtsRecordChars(const BYTE* record) {
    if (!record) return 0;
    DWORD length = 0;
    std::memcpy(&length, record, sizeof length);
    return CountQbtsChars(record + 4, length);
}

CQbtsStream::CQbtsStream(DWORD recordLimit) : m_RecordLimit(recordLimit) {}

DWORD CQbtsStream::InrU32(DWORD offset) const {
    DWORD value = 0;
    // Copied bytewise because a record's length field follows text of any size and may be
    // unaligned.
    std::memcpy(&value, m_Buffer.get() + offset, sizeof value);
    return value;
}

void CQbtsStream::InrSetU32(DWORD offset, DWORD value) {
    std::memcpy(m_Buffer.get() + offset, &value, sizeof value);
}

DWORD CQbtsStream::GetRecordCount() const {
    return m_Buffer ? InrU32(0) : 0;
}

// Walks over the length fields from offset 4, so the cost grows with the index. Records of 3 and 5
// bytes start at 4 and 11; index 2, the record count, gives 20, the end of the records, which
// Rollback and Write rely on.
DWORD CQbtsStream::InrRecordOffset(DWORD index) const {
    DWORD at = 4;
    for (DWORD i = 0; i < index; ++i)
        at += 4 + InrU32(at);
    return at;
}

// Keeps the buffer for reuse. Its count field still takes 4 bytes, so m_Used is 0 only without a
// buffer.
void CQbtsStream::Clear() {
    if (m_Buffer) {
        InrSetU32(0, 0);
        m_Used = 4;
    } else {
        m_Used = 0;
    }
    m_MarkCount = 0;
    m_MarkLength = 0;
    m_MarkOffset = m_Used;
    m_CurrentOffset = m_Used;
}

// Makes the capacity exactly n, which may also be smaller than before but not below m_Used. The
// old buffer is replaced only after the new one is filled, so a failure leaves the stream as it
// was.
HRESULT CQbtsStream::InrReserve(ULONGLONG n) {
    if (n < 4 || n < m_Used) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (n > QBTS_BUFFER_LIMIT) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : %llu bytes", n);
    if (n == m_Capacity) return S_OK;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[n]);
    if (!buffer) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : %llu bytes", n);
    if (m_Buffer) {
        std::memcpy(buffer.get(), m_Buffer.get(), m_Used);
    } else {
        // A first buffer starts as an empty stream: count 0, with the mark and the next record
        // right behind it.
        std::memset(buffer.get(), 0, 4);
        m_Used = 4;
        m_MarkOffset = 4;
        m_CurrentOffset = 4;
    }
    m_Buffer = std::move(buffer);
    m_Capacity = static_cast<DWORD>(n);
    return S_OK;
}

HRESULT CQbtsStream::InrGrow(ULONGLONG n) {
    // A first record of 10 bytes asks for 14 with its length field; 4 more for the count make 18,
    // rounded up to 256.
    if (!m_Buffer) return InrReserve(InrRoundUp(n + 4));
    const ULONGLONG need = m_Used + n + (m_Used < 4 ? 4 : 0);
    if (need <= m_Capacity) return S_OK;
    return InrReserve(InrRoundUp(need));
}

// Adds the bytes to the last record, or starts a new one if asked to or if there is none. The
// limit and the memory are settled before anything is written, so a failure leaves the records
// unchanged. The bytes must not lie in this stream's own buffer, which growing may free.
HRESULT CQbtsStream::AppendRecord(const BYTE* bytes, DWORD length, bool startNew) {
    if (!bytes && length != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const bool join = !startNew && m_Buffer && InrU32(0) != 0;
    // When joining, the limit applies to the whole record: with a limit of 100, adding 20 bytes to
    // a record of 90 is refused. The sum is made in 64 bits so that it cannot wrap.
    const ULONGLONG last = join ? static_cast<ULONGLONG>(InrU32(m_CurrentOffset)) + length : length;
    if (last > m_RecordLimit) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : record of %llu bytes, limit %u", last,
                     m_RecordLimit);
    }
    HRESULT hr = InrGrow(join ? length : static_cast<ULONGLONG>(length) + 4);
    if (FAILED(hr)) return hr;
    if (join) {
        InrSetU32(m_CurrentOffset, static_cast<DWORD>(last));
    } else {
        m_CurrentOffset = m_Used;
        InrSetU32(m_Used, length);
        m_Used += 4;
        InrSetU32(0, InrU32(0) + 1);
    }
    if (length != 0) std::memcpy(m_Buffer.get() + m_Used, bytes, length);
    m_Used += length;
    return S_OK;
}

// The empty record becomes the current one, and later joined text goes into it.
HRESULT CQbtsStream::NewRecord() {
    return AppendRecord(nullptr, 0, true);
}

HRESULT CQbtsStream::Mark() {
    if (!m_Buffer) {
        Log(SRC_LOC, LOG_WARNING, u"warning : mark of an empty stream");
        return S_OK;
    }
    m_MarkCount = InrU32(0);
    // The last record may still grow after the mark, so its present length is kept along with the
    // count.
    m_MarkLength = m_MarkCount != 0 ? InrU32(m_CurrentOffset) : 0;
    m_MarkOffset = m_CurrentOffset;
    return S_OK;
}

// The mark itself stays, so rolling back can be repeated. If a marked record of 5 bytes at offset
// 4 grew to 8 and another record followed, this restores length 5 and count 1, and m_Used becomes
// 13.
HRESULT CQbtsStream::Rollback() {
    if (!m_Buffer) {
        if (m_Used != 0 && m_MarkLength != 0 && m_MarkCount != 0) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        }
        return S_OK;
    }
    m_CurrentOffset = m_MarkOffset;
    InrSetU32(0, m_MarkCount);
    if (m_MarkCount != 0) InrSetU32(m_MarkOffset, m_MarkLength);
    // Must follow the restored length, since the walk adds it up to find the end.
    m_Used = InrRecordOffset(m_MarkCount);
    return S_OK;
}

// Takes records in the buffer's own layout, without the count. The first one joins the current
// record, if there is one, and the others start new ones. Records added before a bad one stay
// until the next rollback.
HRESULT CQbtsStream::AppendRecords(DWORD count, const BYTE* records, size_t bytes) {
    if (!records && count != 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = Rollback();
    if (FAILED(hr)) return hr;
    size_t at = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = 0;
        // Since at does not pass bytes, the subtraction cannot wrap, whatever length the data
        // claims.
        if (bytes - at < sizeof length)
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : record %u", i);
        std::memcpy(&length, records + at, sizeof length);
        at += sizeof length;
        if (bytes - at < length) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : record %u", i);
        hr = AppendRecord(records + at, length, i > 0);
        if (FAILED(hr)) return hr;
        at += length;
    }
    return S_OK;
}

// Each line feed closes a record. After a mark on a record holding X, the text A, line feed, B
// gives the records XA and B; a line feed at the end leaves an empty record.
HRESULT CQbtsStream::AppendText(const char* text) {
    if (!text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Looks at one byte more than allowed, enough to tell a text that is too long without scanning
    // all of it.
    const size_t length = strnlen(text, QBTS_TEXT_MAX + 1);
    if (length > QBTS_TEXT_MAX) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : text too long");
    HRESULT hr = Rollback();
    if (FAILED(hr)) return hr;
    BYTE pending[QBTS_TEXT_MAX];
    DWORD used = 0;
    for (size_t at = 0; at < length; ++at) {
        const auto b = static_cast<BYTE>(text[at]);
        if (b == '\n') {
            hr = AppendRecord(pending, used, false);
            if (SUCCEEDED(hr)) hr = NewRecord();
            if (FAILED(hr)) return hr;
            used = 0;
            continue;
        }
        if (IsDBCSLeadByte(b)) {
            if (at + 1 >= length) break;  // a lone lead byte ends the text
            // Both bytes are taken together, so the second is not tested for a line feed or as a
            // lead byte. The array is large enough because each text byte is stored at most once.
            pending[used++] = b;
            pending[used++] = static_cast<BYTE>(text[++at]);
            continue;
        }
        pending[used++] = b;
    }
    if (used != 0) return AppendRecord(pending, used, false);
    return S_OK;
}

// The marked record counts as one even if it gained nothing. With a marked record of 5 bytes that
// grew to 8 and a new one of 2, the answer is 2, appended is 3 and tail is 13: both new pieces
// with a length field each (4 + 3 + 4 + 2). Without a buffer the outputs are not written.
DWORD CQbtsStream::GetSinceMark(DWORD* appended, DWORD* tail) const {
    if (!m_Buffer) return 0;
    const DWORD count = InrU32(0);
    const DWORD gained = m_MarkCount != 0 ? InrU32(m_MarkOffset) - m_MarkLength : 0;
    if (appended) *appended = gained;
    if (tail) *tail = m_Used - m_MarkLength - m_MarkOffset;
    return count - m_MarkCount + (m_MarkCount != 0 ? 1 : 0);
}

// Mode 0 numbers all records, mode 1 only the text since the mark. A null destination just asks
// for the length. The copied bytes get no terminator.
int CQbtsStream::GetRecord(DWORD mode, DWORD index, BYTE* destination, DWORD size) const {
    if (mode >= 2) {
        Log(SRC_LOC, LOG_ERROR, u"error : mode %u", mode);
        return -1;
    }
    if (m_Capacity < 4 || !m_Buffer) {
        if (destination && size != 0) destination[0] = 0;
        return 0;
    }
    if (InrU32(0) == 0) return 0;
    const BYTE* bytes = nullptr;
    DWORD length = 0;
    if (mode == 0 || m_MarkCount == 0) {
        const DWORD count = mode == 0 ? InrU32(0) : GetSinceMark(nullptr, nullptr);
        const DWORD first = mode == 0 ? 0 : m_MarkCount;
        if (index >= count) return Log(SRC_LOC, LOG_ERROR, u"error : record %u of %u", index, count), -1;
        const DWORD at = InrRecordOffset(first + index);
        length = InrU32(at);
        bytes = m_Buffer.get() + at + 4;
    } else {
        const DWORD count = GetSinceMark(nullptr, nullptr);
        if (index >= count) return Log(SRC_LOC, LOG_ERROR, u"error : record %u of %u", index, count), -1;
        if (index == 0) {
            // Piece 0 is only what the marked record gained, so its old m_MarkLength bytes are
            // skipped.
            length = InrU32(m_MarkOffset) - m_MarkLength;
            bytes = m_Buffer.get() + m_MarkOffset + 4 + m_MarkLength;
        } else {
            // Piece 1 is the record after the marked one: with 3 records marked, that is index 3.
            const DWORD at = InrRecordOffset(m_MarkCount - 1 + index);
            length = InrU32(at);
            bytes = m_Buffer.get() + at + 4;
        }
    }
    if (destination) {
        if (length > size) return Log(SRC_LOC, LOG_ERROR, u"error : record of %u bytes", length), -1;
        std::memcpy(destination, bytes, length);
    }
    return static_cast<int>(length);
}

HRESULT CQbtsStream::CopyFrom(const CQbtsStream* other) {
    if (!other || other == this) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (other->m_Used == 0) {
        // Nothing to copy: an empty stream, keeping the buffer it has.
        Clear();
        m_RecordLimit = other->m_RecordLimit;
        return S_OK;
    }
    // Reserve refuses to shrink below what is used; the copy replaces it all.
    const DWORD used = m_Used;
    m_Used = 0;
    if (!m_Buffer || m_Capacity < other->m_Used) {
        const HRESULT hr = InrReserve(other->m_Used);
        if (FAILED(hr)) {
            // The old buffer is still in place after a failure, so its size is put back.
            m_Used = used;
            return hr;
        }
    }
    std::memcpy(m_Buffer.get(), other->m_Buffer.get(), other->m_Used);
    m_Used = other->m_Used;
    m_MarkCount = other->m_MarkCount;
    m_MarkLength = other->m_MarkLength;
    m_MarkOffset = other->m_MarkOffset;
    m_CurrentOffset = other->m_CurrentOffset;
    m_RecordLimit = other->m_RecordLimit;
    return S_OK;
}

// Writes the mark, the size and their CRC, then the buffer with a CRC of its own. One record of 5
// bytes has a body of 13 and makes a file of 18 + 13 + 2 = 33 bytes. The mark's offset is not
// stored, as Read finds it from the count. Text after the mark is written too, but Read drops it.
HRESULT CQbtsStream::Write(HANDLE file) const {
    WORD crc = Crc16Init();
    const DWORD header[3] = {m_Used, m_MarkCount, m_MarkLength};
    if (!WriteFileCrc(file, kMagic, sizeof kMagic, &crc) ||
        !WriteFileCrc(file, header, sizeof header, &crc)) {
        return LogHr(InrLastError(), SRC_LOC, LOG_ERROR, u"error");
    }
    HRESULT hr = InrWriteCrc(file, crc);
    // Without a buffer the file ends after the header, and Read expects no body for size 0.
    if (FAILED(hr) || m_Used == 0) return hr;
    const DWORD body = InrRecordOffset(InrU32(0));
    crc = Crc16Init();
    if (!WriteFileCrc(file, m_Buffer.get(), body, &crc))
        return LogHr(InrLastError(), SRC_LOC, LOG_ERROR, u"error");
    return InrWriteCrc(file, crc);
}

HRESULT CQbtsStream::Read(HANDLE file) {
    WORD crc = Crc16Init();
    BYTE magic[4] = {};
    DWORD header[3] = {};
    BYTE stored[2] = {};
    if (!ReadFileCrc(file, magic, sizeof magic, &crc))
        return LogHr(InrLastError(), SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : not a text stream");
    }
    if (!ReadFileCrc(file, header, sizeof header, &crc) || !ReadFileCrc(file, stored, sizeof stored, &crc)) {
        return LogHr(InrLastError(), SRC_LOC, LOG_ERROR, u"error");
    }
    if (crc != 0) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : header CRC");
    const DWORD used = header[0];
    const DWORD markCount = header[1];
    const DWORD markLength = header[2];
    // Mark stores length 0 when there are no records, so this pair cannot come from a valid
    // stream.
    if (markCount == 0 && markLength != 0) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : mark");

    if (used == 0) {
        if (markCount != 0) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : mark");
        m_Used = 0;
        Clear();
        return Rollback();
    }
    ULONGLONG left = 0;
    // Tested before allocating, so that a damaged size does not ask for a huge buffer. The 2 is
    // the body's CRC. If the file cannot tell its size, a short body fails in the reading below.
    if (used < 4 || used > QBTS_BUFFER_LIMIT || (InrBytesLeft(file, &left) && left < used + 2ull)) {
        return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : body of %u bytes", used);
    }
    // A cleared stream passes, as it uses at most 4 bytes and the body has at least 4.
    if (used < m_Used) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : stream not cleared");
    std::unique_ptr<BYTE[]> body(new (std::nothrow) BYTE[used]);
    if (!body) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : %u bytes", used);
    crc = Crc16Init();
    if (!ReadFileCrc(file, body.get(), used, &crc) || !ReadFileCrc(file, stored, sizeof stored, &crc)) {
        return LogHr(InrLastError(), SRC_LOC, LOG_ERROR, u"error");
    }
    if (crc != 0) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : body CRC");

    // The records must fill the body exactly, and the mark must lie on them.
    DWORD count = 0;
    std::memcpy(&count, body.get(), sizeof count);
    if (markCount > count) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : mark past the records");
    DWORD at = 4;
    DWORD markOffset = 4;
    for (DWORD i = 0; i < count; ++i) {
        DWORD length = 0;
        // Each round leaves at no greater than used, so neither subtraction wraps. Records of 3
        // and 5 bytes in a body of 20 take it from 4 to 11 to 20.
        if (used - at < 4) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : record %u", i);
        std::memcpy(&length, body.get() + at, sizeof length);
        if (used - at - 4 < length) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : record %u", i);
        // The marked record is the last one counted by the mark. It may be longer than markLength,
        // having grown after the mark, but not shorter. With a mark count of 0 this does not
        // match, and the offset stays 4.
        if (i + 1 == markCount) {
            if (length < markLength) return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : mark record");
            markOffset = at;
        }
        at += 4 + length;
    }
    if (at != used)
        return LogHr(E_QBTS_CORRUPT, SRC_LOC, LOG_ERROR, u"error : %u bytes after the records", used - at);

    // Members change only from here on, so a body that was refused leaves the old stream intact.
    m_Buffer = std::move(body);
    m_Capacity = used;
    m_Used = used;
    m_MarkCount = markCount;
    m_MarkLength = markLength;
    m_MarkOffset = markOffset;
    m_CurrentOffset = markOffset;
    return Rollback();
}
