// The acquired-skill registry: per character name, the skills that character has acquired with
// their acquired and new marks. It is kept in the global save, so a skill once acquired comes
// back to every later character of that name, in every game. Main thread only.
//
// Saved form (data-table writer; a CRC-16 after each block, the running CRC restarted at each):
//   u32 entry count; CRC
//   per entry: name (text); CRC; u32 skill count; CRC; per skill: name (text), u32 flags; CRC
#pragma once

#include "Game/datachar/DataRecords.h"
#include "Game/datachar/NameMap.h"
#include "Lib/app/lsBinary2.h"

class AcquiredSkillRegistry;

struct SAcquiredSkill {
    DWORD flags;  // bits 0 and 1 only
    WCHAR name[DATA_TEXT_UNITS];
};

struct SAcquiredSkillEntry {
    WCHAR name[DATA_TEXT_UNITS];  // the first 15 characters of the character name
    CNameMap skills;              // whole skill name -> SAcquiredSkill, owned by the registry

    // The skill count block and one block per skill (SyncNamedFlags).
    HRESULT WriteSkills(HANDLE file);
    // Adds each skill read through the registry (so only bits 0 and 1 are kept).
    HRESULT ReadSkills(AcquiredSkillRegistry* registry, HANDLE file);
};

class AcquiredSkillRegistry {
public:
    AcquiredSkillRegistry() = default;
    ~AcquiredSkillRegistry() { ReleaseAll(); }
    AcquiredSkillRegistry(const AcquiredSkillRegistry&) = delete;
    AcquiredSkillRegistry& operator=(const AcquiredSkillRegistry&) = delete;

    // The entry of the whole character name (made when missing), then AddSkill. Null character
    // name: E_INVALIDARG.
    HRESULT Register(const WCHAR* charName, const WCHAR* skillName, DWORD flags);
    // A skill already registered keeps its flags (0); else a record with flags & 3. Null skill
    // name or entry: E_INVALIDARG.
    HRESULT AddSkill(SAcquiredSkillEntry* entry, const WCHAR* skillName, DWORD flags);
    // The registered skill's flags &= mask; nothing when not registered.
    HRESULT ClearFlags(SAcquiredSkillEntry* entry, const WCHAR* skillName, DWORD mask);
    // Deletes the first entry of the name; answers the entry that followed, or null.
    SAcquiredSkillEntry* RemoveCharacter(const WCHAR* charName);
    void ReleaseAll();

    SAcquiredSkillEntry* FindEntry(const WCHAR* charName) {
        return static_cast<SAcquiredSkillEntry*>(m_entries.FindOrNull(charName));
    }
    CNameMap& GetEntries() { return m_entries; }

    // Writes every entry in order. ReadAll releases the registry first; entries read before a
    // failure stay. Failures are logged.
    HRESULT WriteAll(HANDLE file);
    HRESULT ReadAll(HANDLE file);

private:
    static void InrDeleteEntry(SAcquiredSkillEntry* entry);
    HRESULT InrFindOrMakeEntry(const WCHAR* charName, SAcquiredSkillEntry** out);

    CNameMap m_entries;
};
