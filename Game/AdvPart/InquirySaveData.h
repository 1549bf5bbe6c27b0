// Which answers of the numbered questions were ever chosen, across all games: entry q holds bit a
// once answer a of question q was chosen. Kept in the global save as the chunk "INQu" version 0
// of 200 records {"INQd", u16 entry, CRC-16 of those 6 bytes}: 1614 bytes.
#pragma once

#include "Lib/app/File.h"

namespace AdvPart {

constexpr DWORD INQUIRY_QUESTION_COUNT = 200;
constexpr DWORD INQUIRY_CHUNK_SIZE = 1614;

class CInquirySaveData {
public:
    CInquirySaveData() { Clear(); }
    virtual ~CInquirySaveData() = default;

    void Clear();
    // A question of 200 or more is logged and ignored (Test answers false); a bit above 2 is
    // ignored.
    void Set(DWORD question, DWORD bit);
    bool Test(DWORD question, DWORD bit) const;
    WORD GetEntry(DWORD question) const { return question < INQUIRY_QUESTION_COUNT ? m_Entries[question] : 0; }

    HRESULT Write(IRWFile* file) const;
    // Another chunk tag 0x8007049C, another version 0x8004020A, a record with another tag or a
    // wrong CRC 0x80040205. Records read before a failure stay.
    HRESULT Read(IRFile* file);

private:
    WORD m_Entries[INQUIRY_QUESTION_COUNT];
};

}  // namespace AdvPart
