// Many small fields of a file, read through a buffer: one ReadFile fills it for many fields. The
// file's own position runs ahead of the fields while reading; Finish (and the destructor) puts it
// back right after the last byte handed out, so the next reader of the handle starts there. Not
// locked: one reader at a time on a handle.
#pragma once

#include "Platform/win/WinFile.h"

class CBufferedFileReader {
public:
    explicit CBufferedFileReader(HANDLE file) : m_file(file) {}
    // Puts the position back as Finish does, but leaves the CRC state alone: a run abandoned on an
    // early return is incomplete anyway, and its state may already be gone.
    ~CBufferedFileReader() {
        m_crc = nullptr;
        Finish();
    }
    CBufferedFileReader(const CBufferedFileReader&) = delete;
    CBufferedFileReader& operator=(const CBufferedFileReader&) = delete;

    // Exactly `count` bytes, then the CRC-16 state runs over them (only when all were read). The
    // file's end answers 0x80070026 and a failed read its error, both logged, as ReadFileCrc
    // does; a null buffer for a count above 0 is E_INVALIDARG.
    HRESULT ReadCrc(void* buffer, DWORD count, WORD* crc);
    HRESULT Read(void* buffer, DWORD count) { return ReadCrc(buffer, count, nullptr); }
    // From BeginCrc on, every byte handed out runs into the state as well, in runs as long as the
    // buffer rather than field by field; the state is complete once EndCrc (or Finish) has run.
    // A failed read, or the destructor without either, leaves it incomplete.
    void BeginCrc(WORD* state);
    void EndCrc();
    // Ends the CRC; the file's position goes back over the bytes read ahead; the reader is empty
    // after it.
    HRESULT Finish();

private:
    static constexpr DWORD kBufferSize = 4096;

    // The bytes handed out since the last run go into the state.
    void InrRunCrc();

    HANDLE m_file;
    DWORD m_next = 0;
    DWORD m_end = 0;
    WORD* m_crc = nullptr;
    DWORD m_crcFrom = 0;  // the first byte of the buffer the state has not run over
    BYTE m_buffer[kBufferSize];
};
