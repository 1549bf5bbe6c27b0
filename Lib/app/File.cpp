/*
 * Reads and writes files through Win32 handles and answers HRESULTs, with failures logged where
 * they arise. The base classes build checked sizes, checksums and digests on the few operations
 * that CRWFile implements for a whole file and CPartialFile for a window of one. Transfers are all
 * or nothing in their result: a short read or write is a failure. CDataChunk frames data written
 * between Begin and End with a header whose length is filled in at the end. The helpers clear the
 * last error before a system call, so that a stale code is not taken for the cause.
 */
#include "Lib/app/File.h"

#include <string>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

namespace {

// ExitErrorKindFromHr maps this code and kCorrupt to damaged data, so a file that is too short is
// explained to the player in the same way as a corrupt one.
constexpr HRESULT kEndOfFile = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);        // 0x80070026
constexpr HRESULT kNegativeSeek = HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK);  // 0x80070083
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// The 32-bit getters refuse sizes and positions above this, so their results also fit a signed
// 32-bit number.
constexpr DWORD kMax32 = 0x7FFFFFFF;
constexpr DWORD kDigestPiece = 1024;

HRESULT InrNoHandle(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return E_HANDLE;
}

HRESULT InrBadArg(const SSrcLoc* location) {
    Log(location, LOG_ERROR, u"error");
    return E_INVALIDARG;
}

// The last error as an HRESULT, logged; never success, even when the system left no code.
HRESULT InrLastError(const SSrcLoc* location) {
    HRESULT hr = HResultFromLastError();
    // Callers test the result with FAILED, so a failed call without a code must not come out as
    // S_OK.
    if (SUCCEEDED(hr)) hr = E_FAIL;
    return LogDxAndPass(location, hr);
}

}  // namespace

// On failure after the argument check, *out is INVALID_HANDLE_VALUE. Writing creates a missing
// file, and truncate has an effect only together with write.
HRESULT OpenFileHandle(HANDLE* out, const WCHAR* path, bool read, bool write, bool truncate) {
    if (!out || !path) return InrBadArg(SRC_LOC);
    *out = INVALID_HANDLE_VALUE;
    DWORD access = 0;
    if (read) access |= GENERIC_READ;
    if (write) access |= GENERIC_WRITE;
    // A plain reader lets others read at the same time; a handle that writes shares the file with
    // nobody.
    const DWORD share = read && !write ? FILE_SHARE_READ : 0;
    // Writing without truncate keeps the old content (OPEN_ALWAYS), and reading alone requires the
    // file to exist.
    const DWORD creation = write ? (truncate ? CREATE_ALWAYS : OPEN_ALWAYS) : read ? OPEN_EXISTING : 0;
    SetLastError(0);
    HANDLE file = CreateFileW(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        HRESULT hr = HResultFromLastError();
        if (SUCCEEDED(hr)) hr = E_FAIL;
        Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x, file=\"%s\" ", hr, path);
        return hr;
    }
    *out = file;
    return S_OK;
}

HRESULT GetFileSize64(HANDLE file, ULONGLONG* size) {
    if (!size) return InrBadArg(SRC_LOC);
    SetLastError(0);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // 0xFFFFFFFF is also a valid low half, so the last error decides: a file of 0x1FFFFFFFF bytes
    // gives high 1 and low 0xFFFFFFFF with no error. This is why the error is cleared beforehand.
    if (low == INVALID_FILE_SIZE && GetLastError() != 0) return InrLastError(SRC_LOC);
    *size = static_cast<ULONGLONG>(high) << 32 | low;
    return S_OK;
}

HRESULT GetFilePosition(HANDLE file, ULONGLONG* position) {
    if (!position) return InrBadArg(SRC_LOC);
    SetLastError(0);
    LONG high = 0;
    // Moving by 0 from the current position changes nothing and answers where the pointer is. The
    // low half is ambiguous here in the same way as in GetFileSize64.
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return InrLastError(SRC_LOC);
    *position = static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32 | low;
    return S_OK;
}

HRESULT SetFilePosition(HANDLE file, const LONGLONG* distance, DWORD method) {
    if (!distance) return InrBadArg(SRC_LOC);
    SetLastError(0);
    // The distance is split into a signed high half and the raw low 32 bits: -1 becomes high -1
    // and low 0xFFFFFFFF, which the system joins to -1 again.
    LONG high = static_cast<LONG>(*distance >> 32);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(static_cast<DWORD>(*distance)), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return InrLastError(SRC_LOC);
    return S_OK;
}

// IRFile

HRESULT IRFile::GetSizeU64(ULONGLONG* size) {
    if (!size) return InrBadArg(SRC_LOC);
    LONGLONG value = 0;
    const HRESULT hr = GetSize(&value);
    if (FAILED(hr)) return hr;
    *size = static_cast<ULONGLONG>(value);
    return S_OK;
}

HRESULT IRFile::GetSize32(DWORD* size) {
    // On any failure *size is left as it was. A size of 0x80000000 or more fails with
    // E_OUTOFMEMORY instead of being cut off.
    if (!size) return InrBadArg(SRC_LOC);
    ULONGLONG value = 0;
    const HRESULT hr = GetSizeU64(&value);
    if (FAILED(hr)) return hr;
    if (value > kMax32) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    *size = static_cast<DWORD>(value);
    return S_OK;
}

HRESULT IRFile::TellU64(ULONGLONG* position) {
    if (!position) return InrBadArg(SRC_LOC);
    LONGLONG value = 0;
    const HRESULT hr = Tell(&value);
    if (FAILED(hr)) return hr;
    *position = static_cast<ULONGLONG>(value);
    return S_OK;
}

HRESULT IRFile::Tell32(DWORD* position) {
    if (!position) return InrBadArg(SRC_LOC);
    ULONGLONG value = 0;
    const HRESULT hr = TellU64(&value);
    if (FAILED(hr)) return hr;
    if (value > kMax32) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    *position = static_cast<DWORD>(value);
    return S_OK;
}

HRESULT IRFile::SeekTo(LONGLONG distance, DWORD method) {
    const HRESULT hr = Seek(&distance, method);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return hr;
}

HRESULT IRFile::ReadCrc(void* buffer, DWORD count, WORD* crc) {
    if (!crc) return InrBadArg(SRC_LOC);
    // The checksum is updated after a full read only, so a failed read leaves *crc as it was. The
    // caller supplies the start value and can chain several reads into one checksum.
    const HRESULT hr = Read(buffer, count);
    if (FAILED(hr)) return hr;
    Crc16Update(buffer, count, crc);
    return S_OK;
}

// Chained like ReadCrc: the caller calls Init before the first read and Final after the last, as
// CalcMD5 does.
HRESULT IRFile::ReadMD5(void* buffer, DWORD count, CMD5* md5) {
    if (!md5) return InrBadArg(SRC_LOC);
    const HRESULT hr = Read(buffer, count);
    if (FAILED(hr)) return hr;
    if (!md5->Update(buffer, count)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HANDLE IRFile::GetFileHandle() const {
    return GetHandle();
}

// Digests the content from its first byte, wherever the pointer was, and leaves the pointer at the
// end on success. On a CPartialFile, position and size are those of the window, so the digest
// covers the window alone. Sizes above 0x7FFFFFFF fail in GetSize32.
HRESULT IRFile::CalcMD5(BYTE digest[MD5_DIGEST_SIZE]) {
    if (!digest) return InrBadArg(SRC_LOC);
    HRESULT hr = SeekTo(0, FILE_BEGIN);
    if (FAILED(hr)) return hr;
    DWORD size = 0;
    hr = GetSize32(&size);
    if (FAILED(hr)) return hr;
    CMD5 md5;
    md5.Init();
    BYTE piece[kDigestPiece];
    for (DWORD done = 0; done < size;) {
        // A size of 2500 is read as 1024, 1024 and 452 bytes. The last piece must be cut to what
        // is left, because Read fails when it cannot fill the whole count. An empty file skips the
        // loop and gives the digest of no bytes.
        const DWORD n = size - done < kDigestPiece ? size - done : kDigestPiece;
        hr = ReadMD5(piece, n, &md5);
        if (FAILED(hr)) return hr;
        done += n;
    }
    if (!md5.Final(digest)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// IRWFile

HRESULT IRWFile::WriteCrc(const void* buffer, DWORD count, WORD* crc) {
    if (!crc) return InrBadArg(SRC_LOC);
    // Written first, so the checksum covers just the data that reached the file.
    const HRESULT hr = Write(buffer, count);
    if (FAILED(hr)) return hr;
    Crc16Update(buffer, count, crc);
    return S_OK;
}

HRESULT IRWFile::WriteMD5(const void* buffer, DWORD count, CMD5* md5) {
    if (!md5) return InrBadArg(SRC_LOC);
    const HRESULT hr = Write(buffer, count);
    if (FAILED(hr)) return hr;
    if (!md5->Update(buffer, count)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// CRWFile

HRESULT ReadRestIntoMemory(IRFile* from, ULONGLONG limit, CRWFile* to) {
    // Copies what lies between the current position and the end of the source into a memory file
    // and makes the target a handle on it. S_FALSE means the rest was too large: nothing was read
    // and the target is unchanged. S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK
    // to know that a copy was made.
    if (!from || !to) return InrBadArg(SRC_LOC);
    ULONGLONG size = 0, position = 0;
    HRESULT hr = from->GetSizeU64(&size);
    if (SUCCEEDED(hr)) hr = from->TellU64(&position);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"memory copy : size or position : hr=0x%08x", hr);
    // A pointer may stand beyond the end of a file; the rest is then 0 instead of a huge wrapped
    // number.
    const ULONGLONG rest = position < size ? size - position : 0;
    // Read takes a 32-bit count, so a rest of 4 GiB or more is refused even when the limit would
    // allow it.
    if (rest > limit || rest > 0xFFFFFFFFull) return S_FALSE;
    std::string bytes(static_cast<size_t>(rest), '\0');
    hr = from->Read(bytes.data(), static_cast<DWORD>(rest));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"memory copy : %llu bytes not read : hr=0x%08x", rest, hr);
    const HANDLE memory = Platform::CreateMemoryFile(std::move(bytes));
    hr = to->DuplicateFrom(memory);
    // The target holds a duplicate of its own, so this handle is closed whether or not the
    // duplication worked.
    CloseHandle(memory);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"memory copy : no memory file : hr=0x%08x", hr);
    return S_OK;
}

// A constructor has no result, so a failure is just logged. The object then holds no handle, and
// its operations answer E_HANDLE.
CRWFile::CRWFile(HANDLE file) {
    const HRESULT hr = DuplicateFrom(file);
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
}

CRWFile::~CRWFile() {
    Close();
}

HRESULT CRWFile::Open(const WCHAR* path, bool read, bool write, bool truncate) {
    // The old file is closed before the new one is opened, so reopening the same path does not
    // collide with this object's own exclusive handle. If the opening fails, the object holds no
    // file.
    Close();
    return OpenFileHandle(&m_handle, path, read, write, truncate);
}

// The caller keeps its own handle and still has to close it. Both handles refer to one open file
// and share its pointer, so a seek or read through one moves the other. The old handle is closed
// first, so the argument must not be this object's own handle.
HRESULT CRWFile::DuplicateFrom(HANDLE file) {
    Close();
    if (!IsValidFileHandle(file)) return InrBadArg(SRC_LOC);
    SetLastError(0);
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return InrLastError(SRC_LOC);
    }
    m_handle = copy;
    return S_OK;
}

void CRWFile::Close() {
    if (m_handle == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

HRESULT CRWFile::GetSize(LONGLONG* size) {
    if (!size) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    ULONGLONG value = 0;
    const HRESULT hr = GetFileSize64(m_handle, &value);
    if (FAILED(hr)) return hr;
    *size = static_cast<LONGLONG>(value);
    return S_OK;
}

HRESULT CRWFile::Tell(LONGLONG* position) {
    if (!position) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    ULONGLONG value = 0;
    const HRESULT hr = GetFilePosition(m_handle, &value);
    if (FAILED(hr)) return hr;
    *position = static_cast<LONGLONG>(value);
    return S_OK;
}

HRESULT CRWFile::Seek(const LONGLONG* distance, DWORD method) {
    if (!distance) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    return SetFilePosition(m_handle, distance, method);
}

HRESULT CRWFile::Read(void* buffer, DWORD count) {
    if (!buffer) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    SetLastError(0);
    DWORD done = 0;
    if (!ReadFile(m_handle, buffer, count, &done, nullptr)) return InrLastError(SRC_LOC);
    // ReadFile succeeds with fewer bytes at the end of the file. That counts as a failure here,
    // although the pointer has moved and the buffer may be partly filled.
    if (done != count) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CRWFile::Write(const void* buffer, DWORD count) {
    if (!buffer) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    SetLastError(0);
    DWORD done = 0;
    if (!WriteFile(m_handle, buffer, count, &done, nullptr)) return InrLastError(SRC_LOC);
    if (done != count) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// CPartialFile

CPartialFile::~CPartialFile() {
    Close();
}

// The window starts at the current position of the source and spans size bytes, so the caller
// seeks the source first. The object works on a duplicate, and the caller keeps its own handle.
HRESULT CPartialFile::OpenWindow(HANDLE source, DWORD size) {
    if (!IsValidFileHandle(source)) return InrBadArg(SRC_LOC);
    Close();
    ULONGLONG fileSize = 0;
    HRESULT hr = GetFileSize64(source, &fileSize);
    if (FAILED(hr)) return hr;
    ULONGLONG position = 0;
    hr = GetFilePosition(source, &position);
    if (FAILED(hr)) return hr;
    // The first test keeps the subtraction from wrapping. In a file of 1000 bytes at position 600,
    // a window of 400 fits and one of 401 is refused.
    if (position > fileSize || fileSize - position < size) return InrBadArg(SRC_LOC);
    SetLastError(0);
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return InrLastError(SRC_LOC);
    }
    m_handle = copy;
    m_offset = position;
    m_size = size;
    return S_OK;
}

// The handle given out covers the whole file, not just the window, and shares the pointer with
// this object. The caller closes it.
HRESULT CPartialFile::DuplicateHandle(HANDLE* out) {
    if (!out) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    SetLastError(0);
    if (!::DuplicateHandle(GetCurrentProcess(), m_handle, GetCurrentProcess(), out, 0, TRUE,
                           DUPLICATE_SAME_ACCESS)) {
        return InrLastError(SRC_LOC);
    }
    return S_OK;
}

void CPartialFile::Close() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_offset = 0;
    m_size = 0;
}

HRESULT CPartialFile::GetSize(LONGLONG* size) {
    if (!size) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    *size = m_size;
    return S_OK;
}

// Translates the file pointer into an offset within the window. The pointer is shared with the
// source handle, whose owner may have moved it out of the window, so both ends are checked.
// Standing exactly at the end of the window is valid. The caller has checked the handle.
HRESULT CPartialFile::InrWindowPosition(ULONGLONG* position) {
    ULONGLONG absolute = 0;
    const HRESULT hr = GetFilePosition(m_handle, &absolute);
    if (FAILED(hr)) return hr;
    if (absolute < m_offset) return LogHr(kNegativeSeek, SRC_LOC, LOG_ERROR, u"error");
    if (absolute - m_offset > m_size) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
    *position = absolute - m_offset;
    return S_OK;
}

HRESULT CPartialFile::Tell(LONGLONG* position) {
    if (!position) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    ULONGLONG value = 0;
    const HRESULT hr = InrWindowPosition(&value);
    if (FAILED(hr)) return hr;
    *position = static_cast<LONGLONG>(value);
    return S_OK;
}

HRESULT CPartialFile::Seek(const LONGLONG* distance, DWORD method) {
    if (!distance) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    // The target relative to the window's start; wide enough that no base plus distance wraps.
    __int128 base = 0;
    switch (method) {
        case FILE_BEGIN:
            base = 0;
            break;
        case FILE_CURRENT: {
            ULONGLONG absolute = 0;
            // Read directly instead of through InrWindowPosition, so a pointer that stands outside
            // the window gives a base below 0 or above the size, and a fitting distance can still
            // bring it back in.
            const HRESULT hr = GetFilePosition(m_handle, &absolute);
            if (FAILED(hr)) return hr;
            base = static_cast<__int128>(absolute) - static_cast<__int128>(m_offset);
            break;
        }
        case FILE_END:
            base = m_size;
            break;
        default:
            return InrBadArg(SRC_LOC);
    }
    const __int128 target = base + *distance;
    if (target < 0) return LogHr(kNegativeSeek, SRC_LOC, LOG_ERROR, u"error");
    // The end itself is a valid target. With offset 600 and size 400, FILE_END and -50 give target
    // 350, which is position 950 of the file.
    if (target > m_size) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
    const LONGLONG absolute = static_cast<LONGLONG>(m_offset + static_cast<ULONGLONG>(target));
    return SetFilePosition(m_handle, &absolute, FILE_BEGIN);
}

HRESULT CPartialFile::Read(void* buffer, DWORD count) {
    if (!buffer) return InrBadArg(SRC_LOC);
    if (m_handle == INVALID_HANDLE_VALUE) return InrNoHandle(SRC_LOC);
    ULONGLONG position = 0;
    const HRESULT hr = InrWindowPosition(&position);
    if (FAILED(hr)) return hr;
    // Checked before reading, so a refused read moves nothing. In a window of 400 at position 390,
    // a count of 20 would reach 410 and fails, although the file may have more data there.
    if (position + count > m_size) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
    SetLastError(0);
    DWORD done = 0;
    if (!ReadFile(m_handle, buffer, count, &done, nullptr)) return InrLastError(SRC_LOC);
    // The window was within the file when it was opened, so a short read here is not the ordinary
    // end of the window and gets a different code from the check above.
    if (done != count) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Data chunks

HRESULT WriteChunkHeader(HANDLE file, DWORD length) {
    // The header is eight bytes: marker, length, checksum. Marker and length are written byte by
    // byte with the lowest first, so the layout does not depend on the machine: a length of 0x1234
    // is stored as 34 12 00 00.
    const BYTE marker[2] = {static_cast<BYTE>(DATA_CHUNK_MARKER), static_cast<BYTE>(DATA_CHUNK_MARKER >> 8)};
    const BYTE size[4] = {static_cast<BYTE>(length), static_cast<BYTE>(length >> 8),
                          static_cast<BYTE>(length >> 16), static_cast<BYTE>(length >> 24)};
    WORD crc = Crc16Init();
    if (!WriteFileCrc(file, marker, sizeof marker, &crc) || !WriteFileCrc(file, size, sizeof size, &crc)) {
        return HResultFromLastError();
    }
    // The checksum goes high byte first, unlike the other fields. This order makes the running
    // checksum 0 once the stored bytes are fed in too, which is what ReadChunkHeader tests.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (!WriteFileCrc(file, stored, sizeof stored, nullptr)) return HResultFromLastError();
    return S_OK;
}

// Reads the eight bytes that WriteChunkHeader wrote and leaves the pointer at the first byte of
// the data. *length is filled before the header is checked, so it counts only when the result is
// S_OK.
HRESULT ReadChunkHeader(HANDLE file, DWORD* length) {
    if (!length) return InrBadArg(SRC_LOC);
    BYTE marker[2], size[4], stored[2];
    WORD crc = Crc16Init();
    // The stored checksum is run through the checksum as well, so an intact header ends at 0.
    if (!ReadFileCrc(file, marker, sizeof marker, &crc) || !ReadFileCrc(file, size, sizeof size, &crc) ||
        !ReadFileCrc(file, stored, sizeof stored, &crc)) {
        return HResultFromLastError();
    }
    *length = static_cast<DWORD>(size[0]) | static_cast<DWORD>(size[1]) << 8 |
              static_cast<DWORD>(size[2]) << 16 | static_cast<DWORD>(size[3]) << 24;
    if ((marker[0] | marker[1] << 8) != DATA_CHUNK_MARKER || crc != 0) {
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// Starts a chunk at the current position; the data is then written straight to the file until End.
// The handle is borrowed: the caller keeps it open until End and closes it afterwards.
HRESULT CDataChunk::Begin(HANDLE file) {
    if (!IsValidFileHandle(file)) return InrBadArg(SRC_LOC);
    // A chunk that is still open is finished first. S_FALSE, for no open chunk, passes the test.
    // The position is read after this, because End moves the pointer of its file.
    HRESULT hr = End();
    if (FAILED(hr)) return hr;
    ULONGLONG position = 0;
    hr = GetFilePosition(file, &position);
    if (FAILED(hr)) return hr;
    // The length is not known yet, so a header with length 0 holds the place until End overwrites
    // it.
    hr = WriteChunkHeader(file, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_handle = file;
    m_headerPosition = position;
    return S_OK;
}

// Takes the handle out of the file object, which therefore has to stay open until End.
HRESULT CDataChunk::BeginOnFile(IRFile* file) {
    if (!file || !IsValidFileHandle(file->GetHandle())) return InrBadArg(SRC_LOC);
    return Begin(file->GetFileHandle());
}

// Completes the header and puts the pointer back behind the data, so that writing can go on there.
// The chunk ends at the current pointer and not at the end of the file, so the pointer must stand
// behind the last data byte when this is called.
HRESULT CDataChunk::End() {
    if (m_handle == INVALID_HANDLE_VALUE) return S_FALSE;
    HANDLE file = m_handle;
    const ULONGLONG header = m_headerPosition;
    // Forgotten before the file is touched, so the chunk counts as closed even if a step below
    // fails, and a second call answers S_FALSE.
    m_handle = INVALID_HANDLE_VALUE;
    m_headerPosition = ~0ull;

    ULONGLONG end = 0;
    HRESULT hr = GetFilePosition(file, &end);
    if (FAILED(hr)) return hr;
    const LONGLONG headerDistance = static_cast<LONGLONG>(header);
    hr = SetFilePosition(file, &headerDistance, FILE_BEGIN);
    if (FAILED(hr)) return hr;
    // The length leaves out the header itself: with the header at 100 and the pointer at 358, the
    // eight header bytes are followed by 250 bytes of data.
    hr = WriteChunkHeader(file, static_cast<DWORD>(end - header - DATA_CHUNK_HEADER_SIZE));
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const LONGLONG endDistance = static_cast<LONGLONG>(end);
    return SetFilePosition(file, &endDistance, FILE_BEGIN);
}
