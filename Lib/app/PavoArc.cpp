/*
 * Finds an entry in an archive file and hands back a file handle standing at the entry's first
 * data byte. Each open runs in a fixed order: open the file, read the indexes, look the entry up
 * by name or number, reach its data (in a separate volume file if the archive is split), then
 * release the handle. The index reading works out the file positions that the lookups rely on.
 * Reads go through a logical position and a buffered window, so the system file pointer is brought
 * into line just before the handle is given away.
 */
#include "Lib/app/PavoArc.h"

#include <cstring>
#include <limits>
#include <string>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/Format.h"
#include "Platform/win/PathRules.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinString.h"

namespace {

WORD U16(const BYTE* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD U32(const BYTE* p) {
    // The cast comes before the shift because a WORD would be promoted to a signed int, which a
    // high half of 0x8000 or more would overflow.
    return U16(p) | (static_cast<DWORD>(U16(p + 2)) << 16);
}
ULONGLONG U64(const BYTE* p) {
    return U32(p) | (static_cast<ULONGLONG>(U32(p + 4)) << 32);
}

// Logs a failure where it arises and passes its number on.
DWORD Fail(const SSrcLoc* location, DWORD error) {
    Log(location, LOG_ERROR, u"xr=%u", error);
    return error;
}

// Bytes followed by their stored CRC check to 0.
DWORD CheckCrc(const BYTE* bytes, DWORD n) {
    WORD crc = 0;
    // The length n includes the two CRC bytes, so callers pass the payload size plus 2.
    Crc16Update(bytes, n, &crc);
    return crc == 0 ? PAVO_OK : Fail(SRC_LOC, PAVO_ERR_CRC);
}

// PavoErrorToHr turns the specific numbers back into the matching Win32 code: a sharing violation
// (32) becomes PAVO_ERR_SHARING and ends as 0x80070020.
DWORD OpenErrorNumber(DWORD win32) {
    switch (win32) {
        case ERROR_FILE_NOT_FOUND:
            return PAVO_ERR_FILE_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
            return PAVO_ERR_PATH_NOT_FOUND;
        case ERROR_ACCESS_DENIED:
            return PAVO_ERR_ACCESS;
        case ERROR_SHARING_VIOLATION:
            return PAVO_ERR_SHARING;
        default:
            return PAVO_ERR_OPEN;
    }
}

// The XOR is undone on the raw bytes before decoding, since a code page 932 character may span two
// bytes. The result can therefore have fewer characters than n.
std::u16string Unscramble(const BYTE* bytes, size_t n) {
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(bytes[i] ^ PAVO_NAME_XOR);
    return Platform::Cp932ToUtf16(text);
}

void CopyName(WCHAR* field, std::u16string_view text) {
    // Longer text is cut, and the terminator may land at index PAVO_MAX_NAME, so the field must
    // hold PAVO_MAX_NAME + 1 characters.
    const size_t n = std::min<size_t>(text.size(), PAVO_MAX_NAME);
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = 0;
}

struct SEntry {
    // Identifies the entry: NumberOf looks for the number-index slot that points to the same
    // record.
    DWORD recordPosition = 0;
    WORD volume = 0;
    // The element of the "CADR" table that holds the data position; not the entry number that
    // callers use, which is a slot in the number index.
    WORD number = 0;
    std::u16string name;
    // Counted from the start of the file in a single archive, but from the end of the volume's own
    // table when the data lies in volumes.
    ULONGLONG dataPosition = 0;
};

// One open archive or volume file; closes it unless the handle was handed on. An entry's lookup
// reads many small records close together, so reads are served from one window of the file: a
// small archive costs one system read an open instead of dozens of seeks and reads.
class CInrArchive {
public:
    ~CInrArchive() { Close(); }

    DWORD Open(const WCHAR* path) {
        m_path = path;
        m_file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        m_position = 0;
        // The object is reused when ReachData moves to a volume file; a length of 0 makes the next
        // read miss the window instead of serving bytes of the previous file.
        m_windowLength = 0;
        if (m_file == INVALID_HANDLE_VALUE) {
            // Fetched before logging, which could change the thread's last error.
            const DWORD win32 = GetLastError();
            Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x, file=\"%s\"", HRESULT_FROM_WIN32(win32), path);
            return OpenErrorNumber(win32);
        }
        return PAVO_OK;
    }
    void Close() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    // Hands the handle on, at the position the reads have reached.
    DWORD Release(HANDLE* handle) {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(m_position);
        // The window reads ahead, so the system pointer is usually past the logical position and
        // has to be set back. On failure the handle still belongs to this object, which closes it.
        if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) return Fail(SRC_LOC, PAVO_ERR_SEEK);
        *handle = m_file;
        // Ownership passes to the caller here; the destructor then finds nothing to close.
        m_file = INVALID_HANDLE_VALUE;
        return PAVO_OK;
    }
    const std::u16string& Path() const { return m_path; }

    DWORD Seek(ULONGLONG position) {
        // SetFilePointerEx takes a signed offset, so larger values are refused. Nothing moves in
        // the file yet, and a position past the end shows up as PAVO_ERR_READ at the next read.
        if (position > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()))
            return Fail(SRC_LOC, PAVO_ERR_SEEK);
        m_position = position;
        return PAVO_OK;
    }
    // n bytes at the position, all of them or PAVO_ERR_READ.
    DWORD Read(void* buffer, DWORD n) {
        if (n == 0) return PAVO_OK;
        // Written with subtractions so that no sum can wrap. With a full window of 4096 bytes from
        // 0, a read of 6 at 4090 is served from memory, while a read of 7 loads a new window
        // starting at 4090.
        const bool inWindow = m_position >= m_windowStart && m_position - m_windowStart <= m_windowLength &&
                              n <= m_windowLength - (m_position - m_windowStart);
        if (!inWindow) {
            // A read larger than the window goes straight to the caller.
            const bool direct = n > sizeof m_window;
            // A whole window is requested but just n bytes are required, which lets small reads
            // near the end of the file succeed.
            if (DWORD e = ReadAt(m_position, direct ? buffer : m_window, direct ? n : sizeof m_window, n))
                return e;
            if (direct) {
                m_position += n;
                return PAVO_OK;
            }
        }
        std::memcpy(buffer, m_window + (m_position - m_windowStart), n);
        m_position += n;
        return PAVO_OK;
    }
    // Reads n bytes followed by their CRC, which must check.
    DWORD ReadGuarded(BYTE* buffer, DWORD n) {
        // The buffer needs room for n + 2 bytes, since the CRC is read along with the data. With n
        // of 0 just the CRC is read and checked.
        if (DWORD e = Read(buffer, n + 2)) return e;
        return CheckCrc(buffer, n + 2);
    }
    // A record that opens with the 0x1001 tag and ends with its CRC.
    DWORD ReadRecord(BYTE* buffer, DWORD n) {
        // Here n counts the tag but not the CRC: an index record has n = 10, made of 2 tag bytes
        // and two 4-byte numbers, and fills a 12-byte buffer.
        if (DWORD e = Read(buffer, n + 2)) return e;
        if (U16(buffer) != PAVO_RECORD_TAG) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        return CheckCrc(buffer, n + 2);
    }
    DWORD ReadTag(const char* tag) {
        char got[4];
        if (DWORD e = Read(got, 4)) return e;
        return std::memcmp(got, tag, 4) == 0 ? PAVO_OK : Fail(SRC_LOC, PAVO_ERR_FORMAT);
    }
    ULONGLONG Position() const { return m_position; }

    // File header and index record: the storage kind and entry count.
    DWORD ReadHeader(DWORD& kind, DWORD& count) {
        BYTE header[10];
        if (DWORD e = Read(header, sizeof header)) return e;
        // Tested before the CRC, so that a foreign file is reported as not an archive and not as a
        // damaged one.
        if (std::memcmp(header, "PAVO", 4) != 0) return Fail(SRC_LOC, PAVO_ERR_NOT_ARCHIVE);
        if (DWORD e = CheckCrc(header, sizeof header)) return e;
        if (U32(header + 4) != PAVO_VERSION) return Fail(SRC_LOC, PAVO_ERR_VERSION);
        BYTE index[12];
        if (DWORD e = ReadRecord(index, 10)) return e;
        // The kind sits in the low four bits; the others are ignored.
        kind = U32(index + 2) & 0xF;
        count = U32(index + 6);
        if (count == 0) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        return PAVO_OK;
    }

    // Everything up to the name index: header, index record and storage record.
    DWORD ReadIndexes() {
        if (DWORD e = ReadHeader(m_kind, m_count)) return e;
        // A volume holds data but no names, so it cannot be opened as an archive by itself.
        if (m_kind == PAVO_KIND_VOLUME) return Fail(SRC_LOC, PAVO_ERR_NOT_ARCHIVE);
        if (m_kind != PAVO_KIND_SINGLE && m_kind != PAVO_KIND_VOLUMES) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        if (DWORD e = ReadTag("DFNM")) return e;
        if (m_kind == PAVO_KIND_SINGLE) {
            BYTE storage[14];
            // The tag has already been read, but the record's CRC covers it too, so it is put back
            // in front before the check. The same is done for the split kind below.
            std::memcpy(storage, "DFNM", 4);
            if (DWORD e = Read(storage + 4, 10)) return e;
            if (DWORD e = CheckCrc(storage, sizeof storage)) return e;
            const auto table = static_cast<LONGLONG>(U64(storage + 4));
            // Keeps the position within what Seek accepts, and keeps the sums made from it later
            // from wrapping.
            if (table < 0) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
            m_tablePosition = static_cast<ULONGLONG>(table);
        } else {
            BYTE storage[12];
            std::memcpy(storage, "DFNM", 4);
            if (DWORD e = Read(storage + 4, 8)) return e;
            if (DWORD e = CheckCrc(storage, sizeof storage)) return e;
            const WORD baseLength = U16(storage + 4), extLength = U16(storage + 6);
            m_digits = U16(storage + 8);
            // These limits must hold before the next read: both names and their shared CRC go into
            // a buffer of 2 * PAVO_MAX_NAME + 2 bytes.
            if (baseLength > PAVO_MAX_NAME || extLength > PAVO_MAX_NAME || m_digits > PAVO_MAX_DIGITS) {
                return Fail(SRC_LOC, PAVO_ERR_FORMAT);
            }
            BYTE names[2 * PAVO_MAX_NAME + 2];
            if (DWORD e = ReadGuarded(names, baseLength + extLength)) return e;
            m_volumeBase = Unscramble(names, baseLength);
            m_volumeExt = Unscramble(names + baseLength, extLength);
            // Volume names come from the data: they must name files beside the archive. A NUL
            // would end the name that is opened before the end of the name that was checked.
            for (const std::u16string* name : {&m_volumeBase, &m_volumeExt}) {
                if (!Platform::IsContainedName(*name) || name->find(u'\0') != std::u16string::npos)
                    return Fail(SRC_LOC, PAVO_ERR_FORMAT);
            }
        }
        if (DWORD e = ReadTag("NDIX")) return e;
        m_nameIndex = Position();
        // Slots are 8 bytes, and the number index follows the name index directly. With the first
        // slot at 100 and 3 entries, the "EDIX" tag is at 124, and in a split archive the table
        // follows at 124 + 4 + 24 = 152. The 64-bit factor keeps a large count from overflowing.
        m_numberIndexTag = m_nameIndex + 8ull * m_count;
        if (m_kind == PAVO_KIND_VOLUMES) m_tablePosition = m_numberIndexTag + 4 + 8ull * m_count;
        return PAVO_OK;
    }

    // A slot is a 2-byte tag, a 4-byte record position and a CRC, so entry records are addressed
    // within the first 4 GiB of the file.
    DWORD ReadSlot(ULONGLONG slotPosition, DWORD& recordPosition) {
        if (DWORD e = Seek(slotPosition)) return e;
        BYTE slot[8];
        if (DWORD e = ReadRecord(slot, 6)) return e;
        recordPosition = U32(slot + 2);
        return PAVO_OK;
    }

    // Follows the chain from an index slot to the entry record with its name, and from there to
    // the table element with the data position. After a failure the entry may be partly filled.
    DWORD ReadEntry(ULONGLONG slotPosition, SEntry& entry) {
        if (DWORD e = ReadSlot(slotPosition, entry.recordPosition)) return e;
        if (DWORD e = Seek(entry.recordPosition)) return e;
        BYTE record[10];
        if (DWORD e = ReadRecord(record, 8)) return e;
        entry.volume = U16(record + 2);
        entry.number = U16(record + 4);
        const WORD nameLength = U16(record + 6);
        // Must come before the read, because the name and its CRC go into a fixed buffer.
        if (nameLength > PAVO_MAX_NAME) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        BYTE name[PAVO_MAX_NAME + 2];
        if (DWORD e = ReadGuarded(name, nameLength)) return e;
        entry.name = Unscramble(name, nameLength);
        if (DWORD e = Seek(m_tablePosition)) return e;
        if (DWORD e = ReadTag("CADR")) return e;
        // Table elements are 12 bytes and start after the 4-byte tag: number 3 is at the table
        // position + 40.
        if (DWORD e = Seek(m_tablePosition + 4 + 12ull * entry.number)) return e;
        BYTE element[12];
        if (DWORD e = ReadRecord(element, 10)) return e;
        entry.dataPosition = U64(element + 2);
        return PAVO_OK;
    }

    DWORD FindByName(const WCHAR* wanted, SEntry& entry) {
        // Stored names cannot exceed PAVO_MAX_NAME, so the wanted name is cut to the same length
        // before comparing.
        const std::u16string name(wanted,
                                  std::min<size_t>(std::char_traits<WCHAR>::length(wanted), PAVO_MAX_NAME));
        // Binary search, which needs the name index sorted in the order of PavoCompareNames. The
        // bounds are signed because hi becomes -1 when the wanted name sorts before the first one.
        // With 5 entries the first probe is slot 2, and a later name then goes to slot 3.
        LONGLONG lo = 0, hi = static_cast<LONGLONG>(m_count) - 1;
        while (lo <= hi) {
            const LONGLONG mid = (lo + hi) >> 1;
            if (DWORD e = ReadEntry(m_nameIndex + 8ull * static_cast<ULONGLONG>(mid), entry)) return e;
            const int order = PavoCompareNames(name.c_str(), entry.name.c_str());
            if (order == PAVO_COMPARE_FAILED) return Fail(SRC_LOC, PAVO_ERR_COMPARE);
            if (order == 0) return PAVO_OK;
            if (order < 0) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        // Not logged here, since for PavoEntryExists this is an ordinary answer; PavoOpenEntry
        // logs it itself.
        return PAVO_ERR_NOT_FOUND;
    }

    DWORD FindByNumber(DWORD number, SEntry& entry) {
        if (number >= m_count) return Fail(SRC_LOC, PAVO_ERR_NUMBER);
        if (DWORD e = Seek(m_numberIndexTag)) return e;
        if (DWORD e = ReadTag("EDIX")) return e;
        return ReadEntry(m_numberIndexTag + 4 + 8ull * number, entry);
    }

    DWORD NumberOf(const SEntry& entry, DWORD& number) {
        // Stays so if no slot points to the entry's record; that is not an error. The search is
        // linear, because the slots are in number order and not sorted by record position.
        number = PAVO_NO_NUMBER;
        if (DWORD e = Seek(m_numberIndexTag)) return e;
        if (DWORD e = ReadTag("EDIX")) return e;
        for (DWORD i = 0; i < m_count; ++i) {
            DWORD recordPosition = 0;
            if (DWORD e = ReadSlot(m_numberIndexTag + 4 + 8ull * i, recordPosition)) return e;
            if (recordPosition == entry.recordPosition) {
                number = i;
                break;
            }
        }
        return PAVO_OK;
    }

    // Leaves the handle at the entry's first data byte (in the volume for kind 1).
    DWORD ReachData(const SEntry& entry, SPavoEntryInfo* info, DWORD number) {
        ULONGLONG recordPosition = entry.dataPosition;
        if (m_kind == PAVO_KIND_VOLUMES) {
            // The volume is looked for in the archive's own folder. For an archive "data/main",
            // base "a", extension "dat", 3 digits and volume 7, the name becomes "data/a007.dat".
            std::u16string folder = m_path.substr(0, m_path.find_last_of(u"\\/") + 1);
            if (m_path.find_last_of(u"\\/") == std::u16string::npos) folder.clear();
            const std::u16string volume =
                m_volumeExt.empty()
                    ? Platform::Format(u"%s%s%0*u", folder, m_volumeBase, m_digits, entry.volume)
                    : Platform::Format(u"%s%s%0*u.%s", folder, m_volumeBase, m_digits, entry.volume,
                                       m_volumeExt);
            // Open overwrites the handle, so the archive's must be closed first or it would leak.
            Close();
            if (DWORD e = Open(volume.c_str())) return e;
            // Kept in locals so that the volume's values do not replace those of the archive,
            // whose count is reported to the caller.
            DWORD kind = 0, count = 0;
            if (DWORD e = ReadHeader(kind, count)) return e;
            if (kind == PAVO_KIND_SINGLE || kind == PAVO_KIND_VOLUMES)
                return Fail(SRC_LOC, PAVO_ERR_NOT_ARCHIVE);
            if (kind != PAVO_KIND_VOLUME) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
            // Positions in a volume count from the end of its table: the header, a 4-byte tag and
            // 12 bytes for each of its entries. With 3 entries, 40 bytes follow the header.
            const ULONGLONG area = PAVO_HEADER_SIZE + 4 + 12ull * count;
            // Without this test a huge position would wrap round to a small, valid-looking one.
            if (recordPosition > std::numeric_limits<ULONGLONG>::max() - area)
                return Fail(SRC_LOC, PAVO_ERR_SEEK);
            recordPosition += area;
        }
        if (DWORD e = Seek(recordPosition)) return e;
        // Laid out as the tag (4), user value (4), eight time words (16), data size (4) and CRC
        // (2). Reading all 30 bytes leaves the position at the data, where Release puts the
        // handle.
        BYTE record[30];
        if (DWORD e = Read(record, sizeof record)) return e;
        if (std::memcmp(record, "DATA", 4) != 0) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        if (DWORD e = CheckCrc(record, sizeof record)) return e;
        const DWORD size = U32(record + 24);
        if (size > PAVO_MAX_DATA_SIZE) return Fail(SRC_LOC, PAVO_ERR_FORMAT);
        // Filled after the record has passed its checks, so a failure before this point leaves the
        // caller's structure untouched.
        if (info) {
            // For a split archive this is the path of the volume, because Open has replaced
            // m_path.
            CopyName(info->archivePath, m_path);
            info->entryNumber = number;
            CopyName(info->name, entry.name);
            info->dataPosition = recordPosition + PAVO_DATA_RECORD_SIZE;
            info->dataSize = size;
            info->userValue = U32(record + 4);
            // The stored words follow this order, with the day of the week before the day; the
            // hour, at index 4, is read from offset 16.
            WORD* fields[] = {&info->time.wYear,   &info->time.wMonth,       &info->time.wDayOfWeek,
                              &info->time.wDay,    &info->time.wHour,        &info->time.wMinute,
                              &info->time.wSecond, &info->time.wMilliseconds};
            for (int i = 0; i < 8; ++i)
                *fields[i] = U16(record + 8 + 2 * i);
        }
        return PAVO_OK;
    }

    DWORD Count() const { return m_count; }

private:
    // Reads up to `capacity` bytes at `position` into `to`, which must then hold at least `needed`;
    // the window holds what was read unless `to` is the caller's.
    DWORD ReadAt(ULONGLONG position, void* to, DWORD capacity, DWORD needed) {
        // Dropped before reading, since the read may overwrite the buffer; after a failure no
        // stale bytes can be served.
        m_windowLength = 0;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(position);
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return Fail(SRC_LOC, PAVO_ERR_SEEK);
        DWORD done = 0;
        // A short read is accepted if it covers what the caller needs: 200 bytes left in the file
        // satisfy a request for 12, although a full window was asked for.
        if (!ReadFile(m_file, to, capacity, &done, nullptr) || done < needed)
            return Fail(SRC_LOC, PAVO_ERR_READ);
        if (to == m_window) {
            m_windowStart = position;
            m_windowLength = done;
        }
        return PAVO_OK;
    }

    HANDLE m_file = INVALID_HANDLE_VALUE;
    ULONGLONG m_position = 0;  // where the next read starts
    BYTE m_window[4096];
    ULONGLONG m_windowStart = 0;
    DWORD m_windowLength = 0;
    std::u16string m_path;
    DWORD m_kind = 0;
    DWORD m_count = 0;
    // Where the "CADR" tag stands: read from the storage record of a single archive, calculated
    // for a split one.
    ULONGLONG m_tablePosition = 0;
    ULONGLONG m_nameIndex = 0;       // first name-index slot
    ULONGLONG m_numberIndexTag = 0;  // the "EDIX" tag
    std::u16string m_volumeBase, m_volumeExt;
    // Least number of digits in a volume's file name, padded with zeros.
    DWORD m_digits = 0;
};

// The steps both opens share once the entry is found.
DWORD InrHandOver(CInrArchive& archive, const SEntry& entry, DWORD number, HANDLE* handle, DWORD* entryCount,
                  SPavoEntryInfo* info) {
    const DWORD count = archive.Count();
    if (DWORD e = archive.ReachData(entry, info, number)) return e;
    if (DWORD e = archive.Release(handle)) return e;
    // Written last, so that the count is set just when the open has succeeded.
    if (entryCount) *entryCount = count;
    return PAVO_OK;
}

}  // namespace

int PavoCompareNames(const WCHAR* a, const WCHAR* b) {
    // A length of -1 means the strings end at their NUL. CompareStringW returns 0 on failure,
    // which falls to the default case.
    switch (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1)) {
        case CSTR_LESS_THAN:
            return -1;
        case CSTR_EQUAL:
            return 0;
        case CSTR_GREATER_THAN:
            return 1;
        default:
            return PAVO_COMPARE_FAILED;
    }
}

DWORD PavoOpenEntry(HANDLE* handle, const WCHAR* archivePath, const WCHAR* entryName, DWORD* entryCount,
                    SPavoEntryInfo* info, bool findNumber) {
    if (!handle || !archivePath || !entryName) return Fail(SRC_LOC, PAVO_ERR_ARGUMENT);
    CInrArchive archive;
    if (DWORD e = archive.Open(archivePath)) return e;
    if (DWORD e = archive.ReadIndexes()) return e;
    SEntry entry;
    if (DWORD e = archive.FindByName(entryName, entry)) {
        // Other failures were logged where they arose.
        if (e == PAVO_ERR_NOT_FOUND) Log(SRC_LOC, LOG_ERROR, u"xr=%u", e);
        return e;
    }
    DWORD number = PAVO_NO_NUMBER;
    // Finding the number means walking the number index, so it is done on request and just when
    // there is an info structure to carry it.
    if (findNumber && info) {
        if (DWORD e = archive.NumberOf(entry, number)) return e;
    }
    return InrHandOver(archive, entry, number, handle, entryCount, info);
}

DWORD PavoOpenEntryByNumber(HANDLE* handle, const WCHAR* archivePath, DWORD entryNumber, DWORD* entryCount,
                            SPavoEntryInfo* info) {
    if (!handle || !archivePath) return Fail(SRC_LOC, PAVO_ERR_ARGUMENT);
    CInrArchive archive;
    if (DWORD e = archive.Open(archivePath)) return e;
    if (DWORD e = archive.ReadIndexes()) return e;
    SEntry entry;
    if (DWORD e = archive.FindByNumber(entryNumber, entry)) return e;
    return InrHandOver(archive, entry, entryNumber, handle, entryCount, info);
}

DWORD PavoEntryExists(const WCHAR* archivePath, const WCHAR* entryName) {
    if (!archivePath || !entryName) return Fail(SRC_LOC, PAVO_ERR_ARGUMENT);
    CInrArchive archive;
    if (DWORD e = archive.Open(archivePath)) return e;
    if (DWORD e = archive.ReadIndexes()) return e;
    SEntry entry;
    // Answers PAVO_OK or PAVO_ERR_NOT_FOUND, or another number if the archive could not be read.
    // The data record is not visited, so a missing volume goes unnoticed here.
    return archive.FindByName(entryName, entry);
}

HRESULT PavoErrorToHr(DWORD error) {
    switch (error) {
        case PAVO_OK:
            return S_OK;
        case 2:
            return MakeHr(0x800704C7);
        case PAVO_ERR_READ:
            return MakeHr(0x8007001E);
        case 5:
            return MakeHr(0x8007001D);
        case PAVO_ERR_OPEN:
            return MakeHr(0x8007006E);
        case 7:
            return E_OUTOFMEMORY;
        case PAVO_ERR_ARGUMENT:
            return E_INVALIDARG;
        // These four share one HRESULT, so a caller who needs to tell them apart must look at the
        // number before converting it.
        case PAVO_ERR_NOT_ARCHIVE:
        case PAVO_ERR_CRC:
        case PAVO_ERR_NOT_FOUND:
        case PAVO_ERR_VERSION:
            return MakeHr(0x8007049C);
        case PAVO_ERR_SEEK:
            return MakeHr(0x80070019);
        case PAVO_ERR_FORMAT:
            return MakeHr(0x8007000D);
        case PAVO_ERR_ACCESS:
            return E_ACCESSDENIED;
        case PAVO_ERR_SHARING:
            return MakeHr(0x80070020);
        case PAVO_ERR_FILE_NOT_FOUND:
            return MakeHr(0x80070002);
        case PAVO_ERR_PATH_NOT_FOUND:
            return MakeHr(0x80070003);
        default:
            return E_FAIL;
    }
}
