/*
 * Keeps one WORD of answer flags per question and saves them as a chunk holding one tagged,
 * CRC-checked record per question. Write and Read must go through the same fields in the same
 * order, and the number of records comes from INQUIRY_QUESTION_COUNT.
 */
#include "Game/AdvPart/InquirySaveData.h"

#include <cstring>

#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/Log.h"

namespace AdvPart {

namespace {

constexpr DWORD kChunkTag = MakeSaveTag("INQu");
constexpr DWORD kRecordTag = MakeSaveTag("INQd");
// Inclusive: bits 0, 1 and 2 are accepted.
constexpr DWORD kBitLimit = 2;

}  // namespace

void CInquirySaveData::Clear() {
    std::memset(m_Entries, 0, sizeof m_Entries);
}

void CInquirySaveData::Set(DWORD question, DWORD bit) {
    if (question >= INQUIRY_QUESTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : question %u", question);
        return;
    }
    // Earlier bits are kept: entry 1 with bit 2 becomes 1 | 4 = 5. A higher bit is ignored without
    // a log.
    if (bit <= kBitLimit) m_Entries[question] = static_cast<WORD>(m_Entries[question] | 1u << bit);
}

bool CInquirySaveData::Test(DWORD question, DWORD bit) const {
    if (question >= INQUIRY_QUESTION_COUNT) {
        LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : question %u", question);
        return false;
    }
    // Entry 5 gives true for bits 0 and 2, false for bit 1.
    return bit <= kBitLimit && (m_Entries[question] >> bit & 1) != 0;
}

HRESULT CInquirySaveData::Write(IRWFile* file) const {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_WRITE, u"answers INQu");
    chunk.BeginChunk(kChunkTag, 0);
    CSaveSync s(file->GetHandle(), SAVE_SYNC_WRITE, u"answer record INQd");
    for (DWORD q = 0; q < INQUIRY_QUESTION_COUNT && SUCCEEDED(chunk.Result()); ++q) {
        // Value also fills its argument in Read, so it gets a copy here, where the entries are
        // const.
        WORD entry = m_Entries[q];
        s.SetEntry(q);
        s.StartCrc().Tag(kRecordTag, u"tag").Value(entry, u"entry").Crc(u"CRC");
    }
    if (FAILED(s.Result())) return s.Result();
    return chunk.EndChunk().Result();
}

HRESULT CInquirySaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveSync chunk(file->GetHandle(), SAVE_SYNC_READ, u"answers INQu");
    chunk.BeginChunk(kChunkTag, 0);
    if (FAILED(chunk.Result())) return chunk.Result();
    CSaveSync s(file->GetHandle(), SAVE_SYNC_READ, u"answer record INQd");
    for (DWORD q = 0; q < INQUIRY_QUESTION_COUNT; ++q) {
        WORD entry = 0;
        s.SetEntry(q);
        s.StartCrc().Tag(kRecordTag, u"tag").Value(entry, u"entry").Crc(u"CRC");
        // A record with another tag or a CRC that does not end at 0 is a bad record.
        if (s.Result() == E_SAVE_CORRUPT) return E_SAVE_BAD_CHUNK;
        if (FAILED(s.Result())) return s.Result();
        // Stored only after its record passes: a failure at record 3 leaves entries 0 to 2 loaded
        // and the rest as they were.
        m_Entries[q] = entry;
    }
    return chunk.EndChunk().Result();
}

}  // namespace AdvPart
