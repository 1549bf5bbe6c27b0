/*
 * Serves small reads from a buffer and sends large ones directly to the caller's memory. ReadCrc
 * does the work and refills the buffer when it runs dry, while m_crcFrom trails m_next to mark
 * which consumed bytes the running CRC still lacks.
 */
#include "Lib/app/BufferedFileReader.h"

#include <cstring>

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT kEndOfFile = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);  // 0x80070026

HRESULT InrReadFailed() {
    HRESULT hr = HResultFromLastError();
    // A last error of 0 converts to a success code, which would hide the failed read from the
    // caller.
    if (SUCCEEDED(hr)) hr = E_FAIL;
    return LogDxAndPass(SRC_LOC, hr);
}

}  // namespace

HRESULT CBufferedFileReader::ReadCrc(void* buffer, DWORD count, WORD* crc) {
    if (!buffer && count > 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    BYTE* out = static_cast<BYTE*>(buffer);
    for (DWORD left = count; left > 0;) {
        if (m_next == m_end) {
            // Must come before the refill or the direct read: the first overwrites bytes the
            // running CRC still needs, the second would add its bytes out of order.
            InrRunCrc();
            // A field as large as the buffer goes straight to its place.
            const bool direct = left >= kBufferSize;
            const DWORD wanted = direct ? left : kBufferSize;
            DWORD done = 0;
            SetLastError(0);
            if (!ReadFile(m_file, direct ? out : m_buffer, wanted, &done, nullptr)) return InrReadFailed();
            if (direct) {
                if (done != left) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
                if (m_crc) Crc16Update(out, left, m_crc);
                break;
            }
            if (done == 0) return LogHr(kEndOfFile, SRC_LOC, LOG_ERROR, u"error");
            m_next = m_crcFrom = 0;
            m_end = done;
        }
        const DWORD n = left < m_end - m_next ? left : m_end - m_next;
        std::memcpy(out, m_buffer + m_next, n);
        m_next += n;
        out += n;
        left -= n;
    }
    if (crc && count > 0) Crc16Update(buffer, count, crc);
    return S_OK;
}

void CBufferedFileReader::InrRunCrc() {
    if (m_crc && m_next > m_crcFrom) Crc16Update(m_buffer + m_crcFrom, m_next - m_crcFrom, m_crc);
    m_crcFrom = m_next;
}

// Settling first gives earlier bytes to the old state, if there is one, and starts the new one at
// the next byte handed out.
void CBufferedFileReader::BeginCrc(WORD* state) {
    InrRunCrc();
    m_crc = state;
}

void CBufferedFileReader::EndCrc() {
    InrRunCrc();
    m_crc = nullptr;
}

HRESULT CBufferedFileReader::Finish() {
    EndCrc();
    // With 4096 bytes buffered and 100 handed out, the file moves back by 3996.
    const LONGLONG back = -static_cast<LONGLONG>(m_end - m_next);
    m_next = m_end = m_crcFrom = 0;
    if (back == 0) return S_OK;
    return SetFilePosition(m_file, &back, FILE_CURRENT);
}
