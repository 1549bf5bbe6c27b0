/*
 * Frames save data in two self-checking forms. A state block is a ten-byte header of tag, size and
 * CRC, then the data and a second CRC; its size is known before writing. A chunk gets its size
 * afterwards: Begin reserves a zeroed header, the caller writes the payload, and End goes back to
 * fill the header in. Readers run the CRC on through the stored CRC bytes and take a result of 0
 * as a match, so writers and readers must feed the same bytes in the same order.
 */
#include "Common/SaveRecord/SaveDataChunk.h"

#include <bit>
#include <cstring>
#include <new>

#include "Lib/app/CRC.h"
#include "Lib/app/Log.h"

static_assert(std::endian::native == std::endian::little, "save records are stored as in memory");

namespace {

constexpr BYTE kMakerWord[4] = {'V', 'E', 'L', 'L'};
constexpr BYTE kProductWord[8] = {'T', 'a', 'l', 'v', 'o', 'n', 'e', 'x'};

HRESULT InrBadArg(const SSrcLoc* location) {
    return LogHr(E_INVALIDARG, location, LOG_ERROR, u"error");
}

}  // namespace

HRESULT WriteSaveBytes(HANDLE file, const void* data, DWORD size, WORD* crc) {
    if (WriteFileCrc(file, data, size, crc)) return S_OK;
    // The last error can read as success although the write failed; E_FAIL then keeps the failure
    // visible to callers that test only the HRESULT.
    const HRESULT hr = HResultFromLastError();
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT ReadSaveBytes(HANDLE file, void* data, DWORD size, WORD* crc) {
    if (ReadFileCrc(file, data, size, crc)) return S_OK;
    const HRESULT hr = HResultFromLastError();
    return FAILED(hr) ? hr : E_FAIL;
}

HRESULT WriteSaveCrc(HANDLE file, WORD crc) {
    // High byte first, unlike the little-endian size fields: 0x1234 is stored as 12 34. That order
    // is what brings a CRC run on over both bytes to 0.
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    return WriteSaveBytes(file, stored, sizeof stored, nullptr);
}

HRESULT ReadSaveCrc(HANDLE file, WORD* crc) {
    BYTE stored[2];
    return ReadSaveBytes(file, stored, sizeof stored, crc);
}

HRESULT WriteSaveSignature(HANDLE file, WORD* crc) {
    HRESULT hr = WriteSaveBytes(file, kMakerWord, sizeof kMakerWord, crc);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, kProductWord, sizeof kProductWord, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT ReadSaveSignature(HANDLE file, WORD* crc) {
    BYTE maker[sizeof kMakerWord];
    HRESULT hr = ReadSaveBytes(file, maker, sizeof maker, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(maker, kMakerWord, sizeof maker) != 0) {
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"bad signature");
    }
    BYTE product[sizeof kProductWord];
    hr = ReadSaveBytes(file, product, sizeof product, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (std::memcmp(product, kProductWord, sizeof product) != 0) {
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"bad signature");
    }
    return S_OK;
}

void MakeSaveBlockHeader(const char (&tag)[5], DWORD value, BYTE (&header)[SAVE_BLOCK_HEADER_SIZE]) {
    std::memcpy(header, tag, 4);
    std::memcpy(header + 4, &value, 4);
    const DWORD crc = Crc16Update(header, 8, nullptr);
    header[8] = static_cast<BYTE>(crc >> 8);
    header[9] = static_cast<BYTE>(crc);
}

HRESULT ReadSaveBlockHeader(HANDLE file, const char (&tag)[5], DWORD* value) {
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    WORD crc = Crc16Init();
    // The tag is read and compared on its own first, so a different block is reported as such and
    // not as a CRC error; the file is then left four bytes into it.
    HRESULT hr = ReadSaveBytes(file, header, 4, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" header not read", tag);
    if (std::memcmp(header, tag, 4) != 0)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" expected", tag);
    hr = ReadSaveBytes(file, header + 4, 6, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" header not read", tag);
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" header CRC", tag);
    std::memcpy(value, header + 4, 4);
    return S_OK;
}

namespace {

// The data CRC of a state block runs on from the CRC of its tag.
WORD InrStateDataCrcStart(const char (&tag)[5]) {
    // Data placed under a different tag therefore fails its CRC, and an empty block still has a
    // CRC to check.
    WORD crc = Crc16Init();
    Crc16Update(tag, 4, &crc);
    return crc;
}

}  // namespace

HRESULT WriteSaveStateBlock(HANDLE file, const char (&tag)[5], const std::vector<BYTE>& data) {
    if (data.size() > 0xFFFFFFFFull)
        return LogHr(E_SAVE_TOO_LARGE, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" of %zu bytes", tag,
                     data.size());
    const DWORD size = static_cast<DWORD>(data.size());
    BYTE header[SAVE_BLOCK_HEADER_SIZE];
    MakeSaveBlockHeader(tag, size, header);
    WORD crc = InrStateDataCrcStart(tag);
    // The header carries its own CRC, so it stays out of the data CRC. Five bytes of data make 10
    // + 5 + 2 = 17 bytes in the file.
    HRESULT hr = WriteSaveBytes(file, header, SAVE_BLOCK_HEADER_SIZE, nullptr);
    if (SUCCEEDED(hr) && size > 0) hr = WriteSaveBytes(file, data.data(), size, &crc);
    if (SUCCEEDED(hr)) hr = WriteSaveCrc(file, crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" not written", tag);
    return S_OK;
}

HRESULT ReadSaveStateBlock(HANDLE file, const char (&tag)[5], std::vector<BYTE>* data) {
    if (!data) return InrBadArg(SRC_LOC);
    DWORD size = 0;
    HRESULT hr = ReadSaveBlockHeader(file, tag, &size);
    if (FAILED(hr)) return hr;
    // The size comes from the file: it must fit in what is left of it before anything is sized.
    ULONGLONG fileSize = 0;
    ULONGLONG position = 0;
    hr = GetFileSize64(file, &fileSize);
    if (SUCCEEDED(hr)) hr = GetFilePosition(file, &position);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" file size", tag);
    // Testing the position first keeps the unsigned subtraction from wrapping; the size is widened
    // before the 2 CRC bytes are added, as 0xFFFFFFFF + 2 would be 1 in 32 bits. With 100 bytes
    // left, a size of 98 passes and 99 fails.
    if (position > fileSize || static_cast<ULONGLONG>(size) + 2 > fileSize - position)
        return LogHr(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), SRC_LOC, LOG_ERROR,
                     u"error : block \"%hs\" of %u bytes, %llu left", tag, size,
                     fileSize >= position ? fileSize - position : 0);
    // The data is gathered here and moved out only after the CRC matches, so the caller's vector
    // keeps its old contents on failure.
    std::vector<BYTE> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" of %u bytes", tag, size);
    }
    WORD crc = InrStateDataCrcStart(tag);
    if (size > 0) hr = ReadSaveBytes(file, bytes.data(), size, &crc);
    if (SUCCEEDED(hr)) hr = ReadSaveCrc(file, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" not read", tag);
    if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : block \"%hs\" data CRC", tag);
    *data = std::move(bytes);
    return S_OK;
}

HRESULT CSaveDataChunk::Begin(IRWFile* file, DWORD tag, DWORD version) {
    if (!file || tag == 0) return InrBadArg(SRC_LOC);
    ULONGLONG position = 0;
    HRESULT hr = file->TellU64(&position);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const BYTE placeholder[SAVE_CHUNK_HEADER_SIZE] = {};
    hr = file->Write(placeholder, sizeof placeholder);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The state is taken over only once the placeholder is written. From here the handle must stay
    // open, and the file position must be at the end of the payload when End is called.
    m_file = file->GetHandle();
    m_headerPosition = position;
    m_tag = tag;
    m_version = version;
    return S_OK;
}

HRESULT CSaveDataChunk::End() {
    if (m_file == INVALID_HANDLE_VALUE) return LogHr(E_SAVE_BAD_STATE, SRC_LOC, LOG_ERROR, u"error");
    const HANDLE handle = m_file;
    // Cleared before the work, so a second End, even after a failed one, answers E_SAVE_BAD_STATE
    // until the next successful Begin.
    m_file = INVALID_HANDLE_VALUE;

    CRWFile file(handle);
    LONGLONG end = 0;
    HRESULT hr = file.Tell(&end);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const LONGLONG header = static_cast<LONGLONG>(m_headerPosition);
    hr = file.Seek(&header, FILE_BEGIN);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    WORD crc = Crc16Init();
    hr = file.WriteCrc(&m_tag, sizeof m_tag, &crc);
    if (SUCCEEDED(hr)) hr = file.WriteCrc(&m_version, sizeof m_version, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    // The payload is whatever lies between the reserved header and the position on entry; a
    // position moved back into the header gives a negative length. On refusal the tag and version
    // are already written, while size and CRC are still the placeholder's zeros.
    const LONGLONG payload = end - header - static_cast<LONGLONG>(SAVE_CHUNK_HEADER_SIZE);
    if (payload < 0 || payload > static_cast<LONGLONG>(SAVE_CHUNK_MAX_PAYLOAD)) {
        return LogHr(E_SAVE_TOO_LARGE, SRC_LOC, LOG_ERROR, u"chunk size error : %lld", payload);
    }
    const DWORD size = static_cast<DWORD>(payload);
    hr = file.WriteCrc(&size, sizeof size, &crc);
    const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
    if (SUCCEEDED(hr)) hr = file.Write(stored, sizeof stored);
    // Back behind the payload, so that the next write follows the chunk instead of overwriting it.
    if (SUCCEEDED(hr)) hr = file.Seek(&end, FILE_BEGIN);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT ReadSaveDataChunkHeader(IRFile* file, DWORD* tag, DWORD* version, DWORD* size) {
    if (!file || !tag || !version || !size) return InrBadArg(SRC_LOC);
    DWORD fields[3];
    BYTE stored[2];
    WORD crc = Crc16Init();
    HRESULT hr = file->ReadCrc(fields, sizeof fields, &crc);
    if (SUCCEEDED(hr)) hr = file->ReadCrc(stored, sizeof stored, &crc);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The CRC covers tag, version and size but not the payload; the outputs are set only after it
    // matches.
    if (crc != 0) return LogHr(E_SAVE_BAD_CHUNK, SRC_LOC, LOG_ERROR, u"chunk header crc error");
    *tag = fields[0];
    *version = fields[1];
    *size = fields[2];
    return S_OK;
}
