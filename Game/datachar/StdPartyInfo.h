// The standard party: the up to three characters the player leads, and its saved form, which
// names each member by definition name and id so that a loaded game finds them again. The party
// refers to characters of the game-data manager and owns none. Main thread only.
//
// Saved block: a save chunk "ParD" version 0 holding three entries in slot order, each
//   48 bytes  name, 24 UTF-16 units, every byte XORed with PARTY_NAME_MASK
//   4 bytes   id | 0xFFFF8000 (0 for an empty slot)
//   2 bytes   CRC-16 of the 52 bytes as stored, high byte first
#pragma once

#include "Lib/app/File.h"

class CCharData;
class CStdPartySaveData;

constexpr DWORD PARTY_SLOTS = 3;
constexpr DWORD PARTY_NAME_UNITS = 24;
constexpr BYTE PARTY_NAME_MASK = 0x6B;

class CStdPartyInfo {
public:
    CStdPartyInfo() = default;
    virtual ~CStdPartyInfo() = default;
    CStdPartyInfo(const CStdPartyInfo&) = delete;
    CStdPartyInfo& operator=(const CStdPartyInfo&) = delete;

    // Slot 0..2, else E_INVALIDARG (logged).
    HRESULT SetMember(DWORD slot, CCharData* character);
    // Into the first empty slot; 0 when already a member; a full party 0x80070103.
    HRESULT AddMember(CCharData* character);
    // Null for an empty slot or another slot (logged).
    CCharData* GetMember(DWORD slot) const;
    // Members to the front in their order, empty slots last.
    void Compact();
    void Clear();
    bool IsEmpty() const;
    // Empties the slots, then finds each saved member by name and id; one that no longer exists
    // leaves its slot empty (logged). Slots are not compacted.
    HRESULT FromSaveData(const CStdPartySaveData* data);

private:
    CCharData* m_members[PARTY_SLOTS] = {};
};

class CStdPartySaveData {
public:
    struct SEntry {
        WCHAR name[PARTY_NAME_UNITS];
        DWORD id;
    };

    CStdPartySaveData() = default;
    virtual ~CStdPartySaveData() = default;
    CStdPartySaveData(const CStdPartySaveData&) = delete;
    CStdPartySaveData& operator=(const CStdPartySaveData&) = delete;

    void Clear();
    HRESULT CopyFrom(const CStdPartySaveData* other);
    HRESULT FromParty(const CStdPartyInfo* party);
    HRESULT Write(IRWFile* file);
    // A wrong tag or a bad entry CRC 0x8007049C, a later version 0x8004020A. Reading stops at a
    // bad entry; the entries before it are kept.
    HRESULT Read(IRFile* file);

    const SEntry* GetEntry(DWORD slot) const { return slot < PARTY_SLOTS ? &m_entries[slot] : nullptr; }

private:
    SEntry m_entries[PARTY_SLOTS] = {};
};

// The running game's saved party: the one of the current block of the game's local save data.
CStdPartySaveData* GetStdPartySaveData();

// The global party from the running game's saved party (a loaded game resuming).
HRESULT RestorePartyInfo();
