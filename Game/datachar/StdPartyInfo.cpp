/*
 * Holds the party as plain character pointers and converts it to and from named records that can
 * be stored in a file. Saving runs from FromParty, which copies each member's name and id, to
 * Write, which masks the names and adds a checksum per entry. Loading runs the other way: Read
 * fills the entries, then FromSaveData looks the characters up again, a step RestorePartyInfo does
 * for the global party. Slot numbers survive the round trip, so gaps between members stay where
 * they were.
 */
#include "Game/datachar/StdPartyInfo.h"

#include <cstring>

#include "Common/SaveRecord/SaveDataChunk.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataText.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kPartyTag = MakeSaveTag("ParD");
constexpr DWORD kPartyVersion = 0;
constexpr DWORD kNameBytes = PARTY_NAME_UNITS * sizeof(WCHAR);
constexpr HRESULT kNoMoreItems = MakeHr(0x80070103);
constexpr DWORD kNamedIdBits = 0xFFFF8000;

// XOR with a constant undoes itself, so one routine both masks in Write and unmasks in Read. A
// zero byte is stored as 0x6B.
void InrMask(BYTE* bytes, DWORD size) {
    for (DWORD i = 0; i < size; ++i)
        bytes[i] ^= PARTY_NAME_MASK;
}

}  // namespace

// ---- the party

HRESULT CStdPartyInfo::SetMember(DWORD slot, CCharData* character) {
    if (slot >= PARTY_SLOTS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_members[slot] = character;
    return S_OK;
}

HRESULT CStdPartyInfo::AddMember(CCharData* character) {
    if (!character) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The whole array is searched before a free slot is taken: in {null, A, null}, adding A again
    // would otherwise fill slot 0 with a second A.
    for (CCharData* member : m_members)
        if (member == character) return S_OK;
    for (CCharData*& member : m_members) {
        if (!member) {
            member = character;
            return S_OK;
        }
    }
    return LogHr(kNoMoreItems, SRC_LOC, LOG_ERROR, u"error : the party is full");
}

CCharData* CStdPartyInfo::GetMember(DWORD slot) const {
    if (slot >= PARTY_SLOTS) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return m_members[slot];
}

// Works in place, since `to` never runs ahead of the slot being read. {null, A, B} first becomes
// {A, B, B}; the second loop then clears the leftover B in slot 2.
void CStdPartyInfo::Compact() {
    DWORD to = 0;
    for (CCharData* member : m_members)
        if (member) m_members[to++] = member;
    while (to < PARTY_SLOTS)
        m_members[to++] = nullptr;
}

void CStdPartyInfo::Clear() {
    for (CCharData*& member : m_members)
        member = nullptr;
}

bool CStdPartyInfo::IsEmpty() const {
    for (const CCharData* member : m_members)
        if (member) return false;
    return true;
}

HRESULT CStdPartyInfo::FromSaveData(const CStdPartySaveData* data) {
    if (!data) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Clear();
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        const CStdPartySaveData::SEntry* entry = data->GetEntry(slot);
        // An empty name alone marks an empty slot; the id is not looked at.
        if (!entry->name[0]) continue;
        // A failed lookup stores null and is logged, but the remaining slots are still restored
        // and the result is S_OK.
        m_members[slot] = FindCharacterData(entry->name, entry->id);
        if (!m_members[slot])
            Log(SRC_LOC, LOG_ERROR, u"指定されたキャラクター \"%s\" 0x%08x は存在していません。", entry->name,
                entry->id);
    }
    return S_OK;
}

// ---- the saved party

void CStdPartySaveData::Clear() {
    for (SEntry& entry : m_entries)
        entry = {};
}

HRESULT CStdPartySaveData::CopyFrom(const CStdPartySaveData* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    for (DWORD i = 0; i < PARTY_SLOTS; ++i)
        m_entries[i] = other->m_entries[i];
    return S_OK;
}

HRESULT CStdPartySaveData::FromParty(const CStdPartyInfo* party) {
    if (!party) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // Slots without a member are skipped below, so they must already hold the empty name that
    // FromSaveData takes as "no member".
    Clear();
    for (DWORD slot = 0; slot < PARTY_SLOTS; ++slot) {
        const CCharData* member = party->GetMember(slot);
        if (!member) continue;
        CopyDataText(m_entries[slot].name, member->GetNameText());
        // Sets the upper 17 bits: an id of 5 is saved as 0xFFFF8005.
        m_entries[slot].id = kNamedIdBits | member->GetId();
    }
    return S_OK;
}

HRESULT CStdPartySaveData::Write(IRWFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CSaveDataChunk chunk;
    HRESULT hr = chunk.Begin(file, kPartyTag, kPartyVersion);
    for (const SEntry& entry : m_entries) {
        // A failed Begin or entry ends the loop and also skips End, so the first error is the one
        // returned.
        if (FAILED(hr)) break;
        BYTE name[kNameBytes];
        // The mask goes onto a copy, which keeps the name in m_entries readable after the save.
        std::memcpy(name, entry.name, kNameBytes);
        InrMask(name, kNameBytes);
        WORD crc = 0;
        hr = file->WriteCrc(name, kNameBytes, &crc);
        if (SUCCEEDED(hr)) hr = file->WriteCrc(&entry.id, sizeof entry.id, &crc);
        const BYTE stored[2] = {static_cast<BYTE>(crc >> 8), static_cast<BYTE>(crc)};
        if (SUCCEEDED(hr)) hr = file->Write(stored, sizeof stored);
    }
    if (SUCCEEDED(hr)) hr = chunk.End();
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CStdPartySaveData::Read(IRFile* file) {
    if (!file) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    DWORD tag = 0, version = 0, size = 0;
    HRESULT hr = ReadSaveDataChunkHeader(file, &tag, &version, &size);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    if (tag != kPartyTag) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : tag 0x%08x", tag);
    if (version > kPartyVersion)
        return LogHr(E_SAVE_VERSION, SRC_LOC, LOG_ERROR, u"error : version %u", version);
    // Runs only once the header is accepted, so a wrong tag or a later version leaves the previous
    // entries untouched.
    Clear();
    for (SEntry& entry : m_entries) {
        BYTE name[kNameBytes];
        DWORD id = 0;
        BYTE stored[2];
        WORD crc = 0;
        hr = file->ReadCrc(name, kNameBytes, &crc);
        if (SUCCEEDED(hr)) hr = file->ReadCrc(&id, sizeof id, &crc);
        if (SUCCEEDED(hr)) hr = file->ReadCrc(stored, sizeof stored, &crc);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        if (crc != 0) return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"error : party entry CRC");
        // Unmasking has to wait until here because the CRC covers the masked bytes.
        InrMask(name, kNameBytes);
        std::memcpy(entry.name, name, kNameBytes);
        entry.name[PARTY_NAME_UNITS - 1] = 0;  // a stored name always ends inside its field
        entry.id = id;
    }
    return S_OK;
}

CStdPartySaveData* GetStdPartySaveData() {
    return &g_LocalSaveData.GetCurrent().GetParty();
}

HRESULT RestorePartyInfo() {
    const HRESULT hr = g_StdPartyInfo.FromSaveData(GetStdPartySaveData());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}
