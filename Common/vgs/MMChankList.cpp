/*
 * Indexes a flat run of tagged chunks: Build reads each 8-byte header, seeks over the data and
 * records where the header stood, so that later lookups by tag need no file access. FindFirst and
 * FindNext share one cursor, so two walks can't be interleaved. SeekToData moves the same file
 * handle that Build was given, which must therefore stay open while the list is used.
 */
#include "Common/vgs/MMChankList.h"

#include "Lib/app/CRC.h"
#include "Lib/app/File.h"
#include "Lib/app/Log.h"
#include "Platform/win/WinFile.h"

HRESULT CMMChankList::Build(HANDLE file, LONGLONG size) {
    Release();
    if (!IsValidFileHandle(file)) return E_INVALIDARG;
    LARGE_INTEGER zero{};
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, zero, &start, FILE_CURRENT)) return LogHr(HResultFromLastError(), SRC_LOC, LOG_ERROR, u"error");
    m_File = file;
    m_Start = start.QuadPart;
    LONGLONG remaining = size;
    LONGLONG offset = 0;
    while (remaining > 0) {
        BYTE header[8];
        DWORD read = 0;
        if (!ReadFile(file, header, 8, &read, nullptr) || read < 8) break;
        const DWORD dataSize = static_cast<DWORD>(header[0]) | static_cast<DWORD>(header[1]) << 8 |
                               static_cast<DWORD>(header[2]) << 16 | static_cast<DWORD>(header[3]) << 24;
        const DWORD tag = static_cast<DWORD>(header[4]) | static_cast<DWORD>(header[5]) << 8 |
                          static_cast<DWORD>(header[6]) << 16 | static_cast<DWORD>(header[7]) << 24;
        m_Chunks.push_back({tag, dataSize, offset});
        // Data is padded to an even length: size 5 takes 6 bytes, so the next header lies 14 bytes
        // on. The sum is 64-bit, so a size of 0xFFFFFFFF doesn't wrap.
        const LONGLONG padded = static_cast<LONGLONG>(dataSize) + (dataSize & 1);
        LARGE_INTEGER skip{};
        skip.QuadPart = padded;
        if (!SetFilePointerEx(file, skip, nullptr, FILE_CURRENT)) break;
        offset += 8 + padded;
        remaining -= 8 + padded;
    }
    m_Cursor = 0;
    return S_OK;
}

const SMMChank* CMMChankList::FindFirst(DWORD tag) {
    m_Cursor = 0;
    return FindNext(tag);
}

// The pointer returned points into m_Chunks and is dead after the next Build or Release.
const SMMChank* CMMChankList::FindNext(DWORD tag) {
    while (m_Cursor < m_Chunks.size()) {
        const SMMChank* chunk = &m_Chunks[m_Cursor++];
        if (tag == 0 || chunk->tag == tag) return chunk;
    }
    return nullptr;
}

// Tag 0 is no wildcard here, unlike in FindNext.
DWORD CMMChankList::Count(DWORD tag) const {
    DWORD count = 0;
    for (const SMMChank& chunk : m_Chunks) count += chunk.tag == tag ? 1 : 0;
    return count;
}

HANDLE CMMChankList::SeekToData(const SMMChank* chunk, DWORD extra) {
    if (chunk == nullptr || !IsValidFileHandle(m_File)) return INVALID_HANDLE_VALUE;
    LARGE_INTEGER to{};
    // Offsets count from m_Start, not from the start of the file; the 8 steps over the header.
    to.QuadPart = m_Start + chunk->offset + 8 + extra;
    if (!SetFilePointerEx(m_File, to, nullptr, FILE_BEGIN)) return INVALID_HANDLE_VALUE;
    return m_File;
}

void CMMChankList::Release() {
    m_Chunks.clear();
    m_Cursor = 0;
    m_File = INVALID_HANDLE_VALUE;
    m_Start = 0;
}
