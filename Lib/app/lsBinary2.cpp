/*
 * Moves headers, raw blocks, length-prefixed texts and checksums between memory and a file handle,
 * keeping one running checksum in m_crc. A caller resets it with StartCrc, passes a record's
 * fields through the block and string methods in the same order for writing and reading, then ends
 * with WriteCrc or CheckCrc. Nothing here resets the checksum between records, so a skipped
 * StartCrc carries the previous record's bytes into the next.
 */
#include "Lib/app/lsBinary2.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Lib/app/CRC.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"

namespace {

// Shared by the failures where the bytes were read but can't be right: a record count too big for
// the file, a CRC mismatch, an oversized text.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr DWORD kWritePieceChars = 128;
constexpr DWORD kZeroPiece = 32;
constexpr DWORD kReadPiece = 2048;

// The cp932 lead byte ranges. The gap from 0xA0 to 0xDF matters, since half-width katakana there
// take a single byte.
bool IsLeadByte(BYTE b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Keeps a failure a failure: a last error of 0 would otherwise come back as success.
HRESULT InrLastError() {
    const HRESULT hr = HResultFromLastError();
    return hr ? hr : E_FAIL;
}

}  // namespace

HRESULT WideByteLength(const WCHAR* text, DWORD maxBytes, DWORD* length) {
    if (!text || !length) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const DWORD limit = maxBytes / 2;
    DWORD n = 0;
    // The limit is tested before the character, so text needs no terminator within maxBytes. "abc"
    // gives 6, but with maxBytes 5 the limit is 2 characters and the result 4.
    while (n < limit && text[n])
        ++n;
    *length = n * 2;
    return S_OK;
}

CLsBinary2::CLsBinary2() {
    InrResetHeader();
}

void CLsBinary2::InrResetHeader() {
    m_header = {};
    std::memset(m_header.tag, ' ', sizeof m_header.tag);
}

HRESULT CLsBinary2::ReadHeader(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Read into a local, so a short read leaves m_header as it was.
    SLsBinaryHeader header;
    DWORD read = 0;
    if (!ReadFile(file, &header, LS_HEADER_SIZE, &read, nullptr) || read != LS_HEADER_SIZE)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : header of %u bytes", read);
    m_header = header;
    return S_OK;
}

HRESULT CLsBinary2::InrCheckRoom(HANDLE file, DWORD count) {
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    // Handles that can't tell their size are bounded by their reads alone.
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return S_OK;
    const LONGLONG left = size.QuadPart - position.QuadPart;
    // Widened to 64 bits before multiplying, so a large count can't wrap. A count of 1000 needs at
    // least 2000 bytes after the current position.
    if (left < static_cast<LONGLONG>(count) * LS_MIN_RECORD_BYTES)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : %u records in %lld bytes", count, left);
    return S_OK;
}

HRESULT CLsBinary2::WriteBlock(HANDLE file, const void* data, INT length) {
    if (!IsValidFileHandle(file) || !data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (length <= 0) return S_OK;
    if (!WriteFileCrc(file, data, static_cast<DWORD>(length), &m_crc)) return InrLastError();
    return S_OK;
}

HRESULT CLsBinary2::ReadBlock(HANDLE file, void* data, INT length) {
    if (!IsValidFileHandle(file) || !data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (length <= 0) return S_OK;
    if (!ReadFileCrc(file, data, static_cast<DWORD>(length), &m_crc)) return InrLastError();
    return S_OK;
}

HRESULT CLsBinary2::WriteCrc(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    const BYTE bytes[2] = {static_cast<BYTE>(m_crc >> 8), static_cast<BYTE>(m_crc)};
    // The null CRC pointer keeps the stored checksum out of the running one; CheckCrc reads it the
    // same way.
    if (!WriteFileCrc(file, bytes, 2, nullptr)) return InrLastError();
    return S_OK;
}

HRESULT CLsBinary2::CheckCrc(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    BYTE bytes[2];
    if (!ReadFileCrc(file, bytes, 2, nullptr)) return InrLastError();
    const WORD stored = static_cast<WORD>((bytes[0] << 8) | bytes[1]);
    if (stored != m_crc)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : CRC 0x%04x, stored 0x%04x", m_crc, stored);
    return S_OK;
}

HRESULT CLsBinary2::WriteString(HANDLE file, const WCHAR* text) {
    if (!IsValidFileHandle(file) || !text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD n = 0;
    WideByteLength(text, 0x7FFFFFFF, &n);
    // The reader refuses longer texts: writing one would lose the whole record.
    if (n > LS_MAX_TEXT_BYTES) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : text of %u bytes", n);
    // The count goes out low byte first, unlike the CRC. "abc" gives n = 6: bytes 06 00 00 00,
    // then 3 text bytes and 4 zeros, 7 in all.
    const BYTE count[4] = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16),
                           static_cast<BYTE>(n >> 24)};
    if (!WriteFileCrc(file, count, 4, &m_crc)) return InrLastError();
    if (n == 0) return S_OK;

    // Each character becomes at most two bytes, so the text never passes n.
    DWORD written = 0;
    const DWORD chars = n / 2;
    for (DWORD done = 0; done < chars;) {
        DWORD take = std::min(kWritePieceChars, chars - done);
        // A surrogate pair stays in one piece, so it converts as one character.
        if (take > 1 && done + take < chars && text[done + take - 1] >= 0xD800 &&
            text[done + take - 1] < 0xDC00)
            --take;
        std::string bytes = Platform::Utf16ToCp932(std::u16string_view(text + done, take));
        // The CRC takes the bytes before they are rotated in place, so the write below must pass
        // no CRC pointer or they would count twice.
        Crc16Update(bytes.data(), static_cast<DWORD>(bytes.size()), &m_crc);
        for (char& b : bytes)
            b = static_cast<char>(LsScrambleTextByte(static_cast<BYTE>(b)));
        if (!bytes.empty() && !WriteFileCrc(file, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr))
            return InrLastError();
        written += static_cast<DWORD>(bytes.size());
        done += take;
    }
    const BYTE zeros[kZeroPiece] = {};
    // Zero rotates to zero, so the padding can skip the scramble and go through the CRC directly,
    // and the reader still gets the same sum.
    for (DWORD left = n + 1 - written; left > 0;) {
        const DWORD take = std::min(kZeroPiece, left);
        if (!WriteFileCrc(file, zeros, take, &m_crc)) return InrLastError();
        left -= take;
    }
    return S_OK;
}

HRESULT CLsBinary2::ReadString(HANDLE file, WCHAR* buffer, INT capacityBytes) {
    if (!IsValidFileHandle(file) || !buffer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    BYTE count[4];
    if (!ReadFileCrc(file, count, 4, &m_crc)) return InrLastError();
    const DWORD n = count[0] | (count[1] << 8) | (count[2] << 16) | (static_cast<DWORD>(count[3]) << 24);
    // No padding byte follows a zero count, so reading on would eat into the next field.
    if (n == 0) return S_OK;
    if (n > LS_MAX_TEXT_BYTES) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : text of %u bytes", n);

    const DWORD capacity = capacityBytes > 0 ? static_cast<DWORD>(capacityBytes) / 2 : 0;
    DWORD place = 0;
    // A lead byte that ends one piece waits for its trail byte at the head of the next.
    BYTE piece[kReadPiece + 1];
    DWORD carried = 0;
    // Runs through all n + 1 bytes even once the buffer is full, because the next field's position
    // and the CRC depend on them. A failure midway can leave part of the text in the buffer.
    for (DWORD left = n + 1; left > 0;) {
        const DWORD take = std::min(kReadPiece, left);
        BYTE* fresh = piece + carried;
        if (!ReadFileCrc(file, fresh, take, nullptr)) return InrLastError();
        for (DWORD i = 0; i < take; ++i)
            fresh[i] = LsUnscrambleTextByte(fresh[i]);
        // Only the fresh bytes are added; a carried byte was counted with its own piece.
        Crc16Update(fresh, take, &m_crc);
        left -= take;

        const DWORD length = carried + take;
        DWORD whole = 0;
        // Walks whole characters from the start, since a trail byte can look like a lead byte.
        // With n = 3000 the pieces are 2048 and 953 bytes; a lead byte ending the first is
        // carried, making the second 954 long.
        while (whole < length) {
            const DWORD step = IsLeadByte(piece[whole]) ? 2 : 1;
            if (whole + step > length) break;
            whole += step;
        }
        // After the last piece nothing can complete a dangling lead byte, so it is converted as it
        // stands.
        if (left == 0) whole = length;
        const std::u16string wide =
            Platform::Cp932ToUtf16(std::string_view(reinterpret_cast<const char*>(piece), whole));
        // place never passes capacity, so the subtraction can't wrap; a full buffer gives fit = 0.
        const DWORD fit = std::min<DWORD>(static_cast<DWORD>(wide.size()), capacity - place);
        std::memcpy(buffer + place, wide.data(), fit * sizeof(WCHAR));
        place += fit;
        carried = length - whole;
        if (carried) piece[0] = piece[whole];
    }
    // A field filled to its end keeps a terminator, whatever the stored bytes held.
    if (place == capacity && capacity > 0) buffer[capacity - 1] = 0;
    return S_OK;
}
