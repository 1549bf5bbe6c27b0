/*
 * Decodes the binary log into an SLogFile. ReadLogFile loads the bytes and ParseLog walks them: a
 * fixed header, then records one after another until the data ends or a record is incomplete. A
 * Cursor does the bounds checks and decoding for a record, while ParseLog keeps the offset of the
 * last complete one. Bad CRCs are noted in flags and do not stop the reading.
 */
#include "tools/lib/LogReader.h"

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"

namespace Tools {
namespace {

// Reads little-endian fields from `bytes`, which must outlive it. U16 and U32 do not check bounds,
// so call Has first; Time, String and Magic check for themselves.
class Cursor {
public:
    Cursor(const std::vector<BYTE>& bytes, size_t pos) : m_bytes(bytes), m_pos(pos) {}
    // Compares by subtraction, because m_pos + n could wrap for a huge n.
    bool Has(size_t n) const { return m_pos <= m_bytes.size() && m_bytes.size() - m_pos >= n; }
    WORD U16() {
        WORD v = static_cast<WORD>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    DWORD U32() {
        DWORD v = static_cast<DWORD>(m_bytes[m_pos]) | (static_cast<DWORD>(m_bytes[m_pos + 1]) << 8) |
                  (static_cast<DWORD>(m_bytes[m_pos + 2]) << 16) |
                  (static_cast<DWORD>(m_bytes[m_pos + 3]) << 24);
        m_pos += 4;
        return v;
    }
    bool Time(SYSTEMTIME& t) {
        if (!Has(16)) return false;
        // Stored in SYSTEMTIME order, with the weekday between month and day: 8 fields of 2 bytes
        // make the 16 checked above.
        WORD* fields[] = {&t.wYear, &t.wMonth,  &t.wDayOfWeek, &t.wDay,
                          &t.wHour, &t.wMinute, &t.wSecond,    &t.wMilliseconds};
        for (WORD* f : fields)
            *f = U16();
        return true;
    }
    bool String(std::string& s) {
        if (!Has(4)) return false;
        const DWORD n = U32();
        if (n > LOG_MAX_STORED_TEXT || !Has(n)) return false;
        s.resize(n);
        for (DWORD i = 0; i < n; ++i)
            s[i] = static_cast<char>(m_bytes[m_pos + i] ^ LOG_STRING_XOR);
        m_pos += n;
        return true;
    }
    bool Magic(const char* tag) {
        if (!Has(4)) return false;
        for (int i = 0; i < 4; ++i) {
            if (m_bytes[m_pos + i] != static_cast<BYTE>(tag[i])) return false;
        }
        m_pos += 4;
        return true;
    }
    size_t Pos() const { return m_pos; }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_pos;
};

// `end` is where the stored CRC begins, and its two bytes must exist. Running the CRC on over its
// own big-endian value leaves 0 when it matches.
bool StoredCrcMatches(const std::vector<BYTE>& bytes, size_t begin, size_t end) {
    WORD crc = 0;
    Crc16Update(bytes.data() + begin, static_cast<DWORD>(end + 2 - begin), &crc);
    return crc == 0;
}

}  // namespace

std::u16string SLogRecord::Text() const {
    return Platform::Cp932ToUtf16(text);
}

bool ParseLog(const std::vector<BYTE>& bytes, SLogFile& out) {
    out = SLogFile{};
    out.fileSize = bytes.size();
    if (bytes.size() < LOG_HEADER_SIZE) return false;
    Cursor header(bytes, 0);
    const bool magic = header.Magic("LOG ");
    out.version = header.U32();
    header.Time(out.created);
    // The CRC follows magic, version and time, 4 + 4 + 16 = 24 bytes. A failed check only clears
    // headerOk; the records are still read.
    out.headerOk = magic && out.version == LOG_FILE_VERSION && StoredCrcMatches(bytes, 0, 24);

    size_t pos = LOG_HEADER_SIZE;
    while (pos < bytes.size()) {
        Cursor c(bytes, pos);
        SLogRecord r;
        r.offset = pos;
        if (!c.Magic("DATA") || !c.Has(4)) break;
        // The level sits in the upper half of the stored word: 0x00020000 gives 2.
        r.level = c.U32() >> 16;
        if (!c.Time(r.time) || !c.String(r.sourceFile) || !c.Has(8)) break;
        r.line = c.U32();
        r.threadId = c.U32();
        if (!c.String(r.text) || !c.Has(2)) break;
        r.crcOk = StoredCrcMatches(bytes, pos, c.Pos());
        out.records.push_back(std::move(r));
        // Moves only past a complete record and its 2 CRC bytes. After a break `pos` is still at
        // the start of the incomplete record, so unreadBytes counts that record in full.
        pos = c.Pos() + 2;
    }
    out.unreadBytes = bytes.size() - pos;
    return true;
}

bool ReadLogFile(const std::string& path, SLogFile& out) {
    std::vector<BYTE> bytes;
    if (!ReadFileBytes(path, &bytes)) return false;
    return ParseLog(bytes, out);
}

}  // namespace Tools
