// The chunk list of a scene file: the headers of a flat run of tagged chunks ({u32 size, four
// tag characters, size bytes, a pad byte when size is odd}) read once, then walked by tag. The
// list does not own the file handle.
#pragma once

#include <vector>

#include "Platform/win/WinError.h"
#include "Platform/win/WinTypes.h"

// A tag as its four characters in file order read as a little-endian u32.
constexpr DWORD VgsTag(const char (&text)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(text[0])) | static_cast<DWORD>(static_cast<BYTE>(text[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(text[2])) << 16 | static_cast<DWORD>(static_cast<BYTE>(text[3])) << 24;
}

struct SMMChank {
    DWORD tag;
    DWORD dataSize;     // the size field: data bytes after the header
    LONGLONG offset;    // of the header, from the list start
};

class CMMChankList {
public:
    CMMChankList() = default;
    CMMChankList(const CMMChankList&) = delete;
    CMMChankList& operator=(const CMMChankList&) = delete;

    // Reads the headers from where the handle stands, over `size` bytes; a header that can't be
    // read whole ends the list. A last chunk whose data is cut short stays listed.
    HRESULT Build(HANDLE file, LONGLONG size);
    // The chunks of one tag in file order; FindNext with tag 0 takes the next chunk of any tag.
    const SMMChank* FindFirst(DWORD tag);
    const SMMChank* FindNext(DWORD tag);
    DWORD Count(DWORD tag) const;
    // The handle moved to the chunk's data plus extra, or INVALID_HANDLE_VALUE.
    HANDLE SeekToData(const SMMChank* chunk, DWORD extra);
    void Release();

    const std::vector<SMMChank>& Chunks() const { return m_Chunks; }

private:
    HANDLE m_File = INVALID_HANDLE_VALUE;
    LONGLONG m_Start = 0;
    std::vector<SMMChank> m_Chunks;
    size_t m_Cursor = 0;
};
