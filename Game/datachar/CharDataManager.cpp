/*
 * Creates, finds, copies, saves and removes a game's characters, and loads the global tables they
 * are built from. New characters, saved records and copies from another manager meet in
 * CreateCharacter, which chooses or checks the id, copies the source, enters the copy in the name
 * map and applies the skills the registry holds for its name. The id table and the map change
 * together on registration and removal. Tables must be loaded before saved characters are read,
 * and characters released before those tables are cleared. The free functions at the end work on
 * the current save block's manager.
 */
#include "Game/datachar/CharDataManager.h"

#include <cstring>
#include <memory>

#include "Common/Utilitys/DataEntry.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/datachar/DataText.h"
#include "Game/datachar/RecordFields.h"
#include "Lib/app/Log.h"

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
constexpr LONG kFullPercent = 100;
// CreateCharacter takes these two marks from the registry and leaves a skill's other flag bits as
// the character has them.
constexpr DWORD kRegisteredFlags = SKILL_FLAG_ACQUIRED | SKILL_FLAG_NEW;

// Only null selects the fallback; an empty string is passed on as it is.
const WCHAR* InrOr(const WCHAR* name, const WCHAR* fallback) {
    return name ? name : fallback;
}

}  // namespace

// The result follows whatever block GetCurrent returns at the time of the call, so ask again
// rather than keep the pointer across a save or load.
CCharDataManager* GetCharDataManager() {
    return &g_LocalSaveData.GetCurrent().GetCharData();
}

CItemDefineLoader* GetItemManager() {
    return GetCharDataManager()->GetItemTable();
}

AcquiredSkillRegistry* GetAcquiredSkillRegistry() {
    return &g_GlobalSaveData.GetSkillRegistry();
}

// ---- life cycle

void CCharDataManager::Init() {
    // The constructor runs this on raw memory: m_ids has no initializer, so the memset in
    // ReleaseCharacters is what first makes the ids free. The item table is a reference, so it is
    // dropped and not deleted.
    ReleaseCharacters();
    m_itemTable = nullptr;
}

void CCharDataManager::Destroy() {
    ReleaseCharacters();
}

// The map holds plain pointers that this manager owns. Each character is therefore deleted by hand
// during the walk, and RemoveAll then drops the stale pointers. With no characters, GetAt(0) gives
// null and the loop is skipped.
void CCharDataManager::ReleaseCharacters() {
    std::memset(m_ids, 0, sizeof m_ids);
    for (void* p = m_characters.GetAt(0); p; p = m_characters.GetNext()) {
        auto* character = static_cast<CCharData*>(p);
        character->Clear();
        delete character;
    }
    m_characters.RemoveAll();
}

HRESULT CCharDataManager::ResetCharacters() {
    ReleaseCharacters();
    return S_OK;
}

void CCharDataManager::Reset(bool allTables) {
    // Characters point into the shared tables, so they go before any table is emptied. The profile
    // table is not cleared here; LoadProfiles empties it before filling it again.
    ReleaseCharacters();
    if (!allTables) return;
    g_CharDefineTable.Clear();
    g_UniqueSkillDataList.ReleaseAll();
    g_SkillDeckDataList.ReleaseAll();
    g_CharGrowthDataList.ReleaseAll();
    g_SkillExplanationList.ReleaseAll();
}

// ---- loading

HRESULT CCharDataManager::Load(const WCHAR* archiveName, const WCHAR* profileFile, const WCHAR* defineFile,
                               const WCHAR*) {
    archiveName = InrOr(archiveName, DATA_ARCHIVE_NAME);
    // Both loads below clear tables that the characters refer to, so the characters cannot outlive
    // this point, even if a load then fails.
    ReleaseCharacters();
    HRESULT hr = LoadProfiles(archiveName, InrOr(profileFile, CHAR_PROFILE_FILE));
    if (SUCCEEDED(hr)) hr = LoadDefines(archiveName, InrOr(defineFile, CHAR_DEFINE_FILE));
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::LoadProfiles(const WCHAR* archiveName, const WCHAR* file) {
    g_CharProfileTable.Clear();
    const HRESULT hr = g_CharProfileTable.LoadFromArchive(archiveName, file);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::LoadDefines(const WCHAR* archiveName, const WCHAR* file) {
    g_CharDefineTable.Clear();
    HRESULT hr = g_CharDefineTable.LoadFromArchive(archiveName, file);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The explanation tables belong to the definitions just loaded, so the old set is dropped only
    // once the new definitions are in.
    g_SkillExplanationList.ReleaseAll();
    for (DWORD i = 0; i < g_CharDefineTable.GetCount(); ++i) {
        const WCHAR* table = g_CharDefineTable.GetRecord(i)->SkillExplanationFile();
        // An empty file name means that the definition has no explanation table.
        if (!table[0]) continue;
        CArchiveReader entry;
        hr = OpenDataEntry(&entry, archiveName, table);
        if (SUCCEEDED(hr)) hr = g_SkillExplanationList.Load(entry.GetHandle(), table, true);
        // One table that fails to open or load ends the whole call. The definitions stay loaded,
        // but the explanation tables of later records are not read.
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, table);
    }
    return S_OK;
}

const SChraProfile* CCharDataManager::FindProfile(const WCHAR* name) {
    if (!name) return nullptr;
    // Loading on first use covers a lookup made before Load. LoadProfiles logs its own failure,
    // and its result is not passed on; the caller sees only what Find returns.
    if (g_CharProfileTable.GetNameMap().GetCount() == 0) LoadProfiles(DATA_ARCHIVE_NAME, CHAR_PROFILE_FILE);
    return g_CharProfileTable.Find(name);
}

const SCharDefineData* CCharDataManager::FindDefine(const WCHAR* name) {
    if (!name) return nullptr;
    if (g_CharDefineTable.GetNameMap().GetCount() == 0) LoadDefines(DATA_ARCHIVE_NAME, CHAR_DEFINE_FILE);
    return g_CharDefineTable.Find(name);
}

HRESULT CCharDataManager::LoadSkillTable(const WCHAR* file) {
    return g_UniqueSkillDataList.Load(DATA_ARCHIVE_NAME, file);
}

HRESULT CCharDataManager::LoadDeckTable(const WCHAR* file) {
    return g_SkillDeckDataList.Load(DATA_ARCHIVE_NAME, file);
}

CSkillDeckElementLoader* CCharDataManager::FindDeckTable(const WCHAR* file) {
    return g_SkillDeckDataList.Find(file);
}

// ---- characters

WORD CCharDataManager::AllocateId() const {
    // Id n lives in slot n - 1. With ids 1 and 2 taken, slots 0 and 1 are set, slot 2 is free and
    // the result is 3. The slot is not reserved here; CreateCharacter marks it after the character
    // is in the map.
    for (WORD id = 1; id <= CHAR_ID_MAX; ++id)
        if (!m_ids[id - 1]) return id;
    return 0;
}

HRESULT CCharDataManager::CreateCharacter(CCharData* source, CCharData** out, bool keepId) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    WORD id = 0;
    if (keepId) {
        // A saved id outside the table or taken twice is corrupt data, not a slot to write.
        id = static_cast<WORD>(source->GetId() & ~CHAR_ID_NAMED);
        if (id < 1 || id > CHAR_ID_MAX || m_ids[id - 1])
            return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : character id %u refused", id);
    } else {
        id = AllocateId();
        if (!id) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no free character id");
    }
    // The unique_ptr owns the copy until the map has accepted it, so an early return frees it. The
    // id slot is also still unset on those paths, leaving the manager unchanged.
    std::unique_ptr<CCharData> made(new (std::nothrow) CCharData);
    if (!made) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    HRESULT hr = made->CopyFrom(source);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    made->SetId(id);
    // The key is taken from the copy, not from the source, which is often a local object that ends
    // with its caller.
    hr = m_characters.Add(made->GetNameText(), made.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // From here the map owns the character and the id is in use, so a later failure has to go
    // through RemoveCharacter to undo both.
    m_ids[id - 1] = 1;
    CCharData* character = made.release();

    if (SAcquiredSkillEntry* entry = GetAcquiredSkillRegistry()->FindEntry(character->GetNameText())) {
        // Acquiring registers again, which moves the entry's cursor: walk a copy of its records.
        std::unique_ptr<void*[]> registered;
        hr = entry->skills.GetValueArray(&registered);
        const DWORD count = entry->skills.GetCount();
        for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
            const auto* skill = static_cast<const SAcquiredSkill*>(registered[i]);
            // A table that lost the skill costs the character that skill only; the registry keeps
            // it for a table that has it again.
            const SCharDefineData* define = character->GetDefine();
            // Without a definition there is no skill table to ask, so the check is skipped and
            // AcquireSkill decides.
            if (define && !g_UniqueSkillDataList.Find(define->SkillFile(), skill->name)) {
                Log(SRC_LOC, LOG_WARNING,
                    u"acquired skill \"%s\" of \"%s\" is not in skill table %s: left out", skill->name,
                    define->name, define->SkillFile());
                continue;
            }
            hr = character->AcquireSkill(skill->name);
            if (SCharSkill* owned = character->FindOwnedSkill(skill->name))
                owned->flags = (owned->flags & ~kRegisteredFlags) | (skill->flags & kRegisteredFlags);
        }
        if (FAILED(hr)) {
            // This takes the character out of the map, frees its id and deletes it. The out
            // pointer has not been written yet, so the caller never receives the deleted
            // character.
            RemoveCharacter(character);
            return LogDxAndPass(SRC_LOC, hr);
        }
    }
    if (out) *out = character;
    return S_OK;
}

HRESULT CCharDataManager::CreateCharacterByName(const WCHAR* name, CCharData** out, bool keepId) {
    if (!name) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const SCharDefineData* define = FindDefine(name);
    if (!define) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no definition \"%s\"", name);
    // The character is assembled in a local object and registered only when complete. A failure in
    // any step before CreateCharacter uses up no id and leaves no map entry.
    CCharData temp;
    HRESULT hr = temp.Setup(define, FindProfile(name), DATA_ARCHIVE_NAME);
    // The skill table must be in the global list before CreateCharacter runs, because that looks
    // up registered skills there and leaves out those it cannot find.
    if (SUCCEEDED(hr)) hr = LoadSkillTable(define->SkillFile());
    const WCHAR* deckFile = define->DeckFile();
    // An empty name or a single dot means that the definition has no deck table.
    if (SUCCEEDED(hr) && deckFile[0] && !SameDataText(deckFile, u".")) {
        hr = LoadDeckTable(deckFile);
        temp.SetDeckTable(FindDeckTable(deckFile));
        temp.SetDeckName(nullptr);
    }
    if (SUCCEEDED(hr)) hr = temp.SetLevel(1);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    temp.RecoverHpPercent(kFullPercent);
    hr = CreateCharacter(&temp, out, keepId);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

CCharData* CCharDataManager::FindCharacter(const WCHAR* name, DWORD id) {
    if (!name) return nullptr;
    // The id is cut to 16 bits, so -1 arrives as 0xFFFF. The stored id gets the name bit before
    // the comparison: character 5 matches 0x8005, while a plain 5 matches nothing.
    const WORD wanted = static_cast<WORD>(id);
    const bool any = wanted == 0 || wanted == 0xFFFF;
    for (void* p = m_characters.FindFirst(name); p; p = m_characters.FindNext()) {
        auto* character = static_cast<CCharData*>(p);
        if (any || static_cast<WORD>(character->GetId() | CHAR_ID_NAMED) == wanted) return character;
    }
    return nullptr;
}

void CCharDataManager::RemoveCharacter(CCharData* character) {
    if (!character) return;
    // Several characters can share a name, so the entries of that name are walked until the
    // pointer itself matches. A pointer this manager does not hold is left alone and not deleted.
    for (void* p = m_characters.FindFirst(character->GetNameText()); p; p = m_characters.FindNext()) {
        if (p != character) continue;
        m_characters.RemoveCurrent();
        const WORD id = character->GetId();
        if (id >= 1 && id <= CHAR_ID_MAX) m_ids[id - 1] = 0;
        character->Clear();
        delete character;
        // The walk ends here because its current entry and the character are both gone.
        return;
    }
}

// ---- skills and items

HRESULT CCharDataManager::AcquireSkillFor(const WCHAR* charName, const WCHAR* skillName) {
    // Id 0 accepts any character of the name, so where several share it only the first one found
    // gets the skill.
    CCharData* character = FindCharacter(charName, 0);
    if (!character)
        return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : no character \"%s\"", charName);
    return character->AcquireSkill(skillName);
}

HRESULT CCharDataManager::AcquireSkillByName(const WCHAR* charName, const WCHAR* skillName) {
    if (!charName || !skillName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = AcquireSkillFor(charName, skillName);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::AcquireSkill(CCharData* character, const WCHAR* skillName) {
    if (!character || !skillName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = character->AcquireSkill(skillName);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::AcquireSkillById(CCharData* character, DWORD skillId) {
    if (!character) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = character->AcquireSkillById(skillId);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::AddItem(const WCHAR* itemName) {
    if (!itemName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_itemTable) return S_OK;
    const HRESULT hr = m_itemTable->AddOwnedItemByName(itemName, true);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

// ---- saving and copying

HRESULT CCharDataManager::WriteSave(IRWFile* file) {
    if (!file) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = WriteCharacters(file->GetHandle());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::ReadSave(IRFile* file) {
    if (!file) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // The records are resolved against m_itemTable, so SetItemTable has to come before reading if
    // saved items are to be found.
    const HRESULT hr = ReadCharacters(file->GetHandle(), m_itemTable);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::WriteCharacters(HANDLE file) {
    CLsBinary2 writer;
    CRecordWriter out(&writer, file);
    // This checksum is closed after the count. The character records follow it, each written by
    // its own WriteSave.
    if (FAILED(out.StartCrc().Num(m_characters.GetCount()).Crc().Result()))
        return LogDxAndPass(SRC_LOC, out.Result());
    AcquiredSkillRegistry* registry = GetAcquiredSkillRegistry();
    for (void* p = m_characters.GetAt(0); p; p = m_characters.GetNext()) {
        auto* character = static_cast<CCharData*>(p);
        const HRESULT hr = character->WriteSave(file);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        // What the player has seen since is no longer new for later characters of the name.
        SAcquiredSkillEntry* entry = registry->FindEntry(character->GetNameText());
        CNameMap& skills = character->GetOwnedSkills();
        // A name without a registry entry has no marks to clear, so the inner walk is skipped.
        for (void* s = skills.GetAt(0); s && entry; s = skills.GetNext()) {
            const auto* skill = static_cast<const SCharSkill*>(s);
            registry->ClearFlags(entry, skill->current.name, skill->flags);
        }
    }
    return S_OK;
}

HRESULT CCharDataManager::ReadCharacters(HANDLE file, CItemDefineLoader* items) {
    // The old characters go before anything is read: even a bad header leaves the manager empty.
    // It also frees all ids, so the saved ones can be claimed again.
    ReleaseCharacters();
    CLsBinary2 reader;
    CRecordReader in(&reader, file);
    DWORD count = 0;
    if (FAILED(in.StartCrc().Num(count).Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
    // Each record is read before the next: a count larger than the file ends at its end.
    for (DWORD i = 0; i < count; ++i) {
        CCharData temp;
        HRESULT hr = temp.ReadSave(file, &g_CharDefineTable, &g_CharProfileTable, &g_UniqueSkillDataList,
                                   &g_SkillDeckDataList, &g_SkillExplanationList, items);
        if (SUCCEEDED(hr)) hr = CreateCharacter(&temp, nullptr, true);
        // The index counts from 0. If the second of three records is damaged, the log names record
        // 1, the first character stays and the third is not read.
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character record %u", i);
    }
    return S_OK;
}

HRESULT CCharDataManager::CopyCharacters(CCharDataManager* other) {
    if (!other) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Copying onto itself must stop here, since the release below would delete the very characters
    // to be copied.
    if (other == this) return S_OK;
    ReleaseCharacters();
    CNameMap& characters = other->GetCharacters();
    for (void* p = characters.GetAt(0); p; p = characters.GetNext()) {
        // The ids were all freed above, so the other manager's distinct ids fit without a clash.
        // As CreateCharacter does the copying, registered skills and their marks are applied to
        // the copies too.
        const HRESULT hr = CreateCharacter(static_cast<CCharData*>(p), nullptr, true);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CCharDataManager::CopyCharactersFrom(CCharDataManager* other) {
    const HRESULT hr = CopyCharacters(other);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharDataManager::CopyFrom(CCharDataManager* other) {
    if (!other) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = CopyCharactersFrom(other);
    // The item table is taken over even when the copy stopped early; the result still reports that
    // failure.
    m_itemTable = other->m_itemTable;
    return hr;
}

// ---- the game's tables and the running game

HRESULT LoadGameData() {
    g_CharSettingTable.Clear();
    HRESULT hr = g_CharSettingTable.LoadFromArchive(DATA_ARCHIVE_NAME, CHAR_SETTING_FILE);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    CCharDataManager* manager = GetCharDataManager();
    // The manager only refers to the table, which stays part of the global save data.
    manager->SetItemTable(&g_GlobalSaveData.GetItemTable());
    hr = manager->Load(DATA_ARCHIVE_NAME, CHAR_PROFILE_FILE, CHAR_DEFINE_FILE);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    Log(SRC_LOC, LOG_REPORT, u"game data : %u characters, %u profiles, %u presets, %u items",
        g_CharDefineTable.GetCount(), g_CharProfileTable.GetCount(), g_CharSettingTable.GetCount(),
        g_GlobalSaveData.GetItemTable().GetCount());
    return S_OK;
}

void ResetGameData() {
    g_CharSettingTable.Clear();
    GetCharDataManager()->Reset(true);
}

// Each call makes a further character, even if one of the name exists: two calls on an empty
// manager give ids 1 and 2. Use FindCharacterData to look up an existing one.
HRESULT GetCharacterData(const WCHAR* name, CCharData** out) {
    return GetCharDataManager()->GetCharacter(name, out);
}

CCharData* FindCharacterData(const WCHAR* name, DWORD id) {
    return name ? GetCharDataManager()->FindCharacter(name, id) : nullptr;
}

HRESULT RemoveCharacterEntry(CCharData* character) {
    if (!character) return S_OK;
    // The registry entry goes first because its key is read from the character, which the next
    // call deletes. Entries are kept by name, so later characters of this name start without the
    // registered skills.
    GetAcquiredSkillRegistry()->RemoveCharacter(character->GetNameText());
    GetCharDataManager()->RemoveCharacter(character);
    return S_OK;
}

HRESULT DeleteCharacter(const WCHAR* name) {
    if (!name) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // An unknown name yields null, which RemoveCharacterEntry accepts, so deleting a character
    // that does not exist succeeds.
    return RemoveCharacterEntry(FindCharacterData(name, 0));
}

HRESULT GiveSkillByName(const WCHAR* charName, const WCHAR* skillName) {
    return GetCharDataManager()->AcquireSkillByName(charName, skillName);
}

HRESULT GiveSkill(CCharData* character, const WCHAR* skillName) {
    return GetCharDataManager()->AcquireSkill(character, skillName);
}

HRESULT GiveSkillById(CCharData* character, DWORD skillId) {
    return GetCharDataManager()->AcquireSkillById(character, skillId);
}

HRESULT AddOwnedItem(const WCHAR* itemName) {
    return GetCharDataManager()->AddItem(itemName);
}

// ---- presets and transfer

HRESULT ApplyCharacterPreset(const WCHAR* presetName, CCharData** out) {
    if (!presetName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const SCharSetting* preset = g_CharSettingTable.FindPreset(presetName);
    if (!preset) {
        Log(SRC_LOC, LOG_ERROR, u"PresetName Not Found. [ %s ]", presetName);
        return E_FAIL;
    }
    CCharData* character = nullptr;
    HRESULT hr = GetCharacterData(preset->charName, &character);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"Character Not Found. [ %s ]", preset->charName);
        return hr;
    }
    hr = character->SetLevel(preset->level);
    if (FAILED(hr)) {
        Log(SRC_LOC, LOG_ERROR, u"Character Level Not Found. [ %s, %d ]", preset->charName,
            static_cast<int>(preset->level));
        // The character was made for the preset: a failed preset leaves none behind.
        GetCharDataManager()->RemoveCharacter(character);
        return hr;
    }
    // HP is filled after the level is set, so the full percentage refers to the preset's level.
    character->RecoverHpPercent(kFullPercent);
    for (DWORD i = 0; i < GRID_CELLS; ++i) {
        const WCHAR* skill = preset->skills[i];
        if (!skill[0]) continue;
        // The cell number fills the format's second field.
        if (FAILED(GetCharDataManager()->AcquireSkill(character, skill)))
            Log(SRC_LOC, LOG_ERROR, u"Character Skill Not Found. [ %s, %d ]", skill, static_cast<int>(i));
        // The flat cell number splits into row and column: if GRID_COLUMNS were 4, cell 6 would be
        // row 1, column 2. A skill that was not acquired is logged and the preset goes on.
        character->SetGridSkill(i / GRID_COLUMNS, i % GRID_COLUMNS, character->FindOwnedSkill(skill));
    }
    character->SetPresetValues(preset->valueA, preset->valueB);
    if (out) *out = character;
    return S_OK;
}

HRESULT GetPresetCharacter(const WCHAR* presetName, CCharData** out) {
    if (!presetName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const SCharSetting* preset = g_CharSettingTable.FindPreset(presetName);
    if (!preset) {
        Log(SRC_LOC, LOG_ERROR, u"PresetName Not Found. [ %s ]", presetName);
        return E_FAIL;
    }
    // An existing character is returned as it stands; the preset's level, grid and values are not
    // applied to it again.
    if (CCharData* existing = FindCharacterData(preset->charName, 0)) {
        if (out) *out = existing;
        return S_OK;
    }
    return ApplyCharacterPreset(presetName, out);
}

HRESULT TransferCharacter(CCharData* source, CCharData* target) {
    if (!source || !target) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Besides saving work, this keeps the skill walk below from adding to the map it is walking.
    if (source == target) return S_OK;
    SCharStats stats{};
    source->GetStats(&stats, nullptr);
    HRESULT hr = target->SetLevel(stats.level);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // Set after the level, so that the level change cannot overwrite the HP taken over.
    target->SetHp(stats.hp);
    CNameMap& skills = source->GetOwnedSkills();
    for (void* p = skills.GetAt(0); p; p = skills.GetNext()) {
        const auto* skill = static_cast<const SCharSkill*>(p);
        hr = GiveSkillById(target, skill->current.id);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        // The source's flags replace the target's as a whole, including any mark that acquiring
        // has just set. Skills the target already had and the source lacks are not removed here.
        if (SCharSkill* owned = target->FindOwnedSkillById(skill->current.id)) owned->flags = skill->flags;
    }
    // Decks follow the skills, so the target has been given the source's skills before it receives
    // decks built from them.
    hr = target->CopyDecks(source);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The item moves instead of being duplicated: it is read from the source before that slot is
    // emptied. A failure further up returns earlier, so the source then still has its item.
    target->EquipItem(0, source->GetEquippedItem(0));
    source->EquipItem(0, nullptr);
    return S_OK;
}

HRESULT TransferCharacterByName(CCharData* source, const WCHAR* targetName) {
    CCharData* target = FindCharacterData(targetName, 0);
    if (!target) {
        const HRESULT hr = GetCharacterData(targetName, &target);
        if (FAILED(hr)) {
            // A target that cannot be created is only logged. The caller gets S_OK though nothing
            // was transferred, so success does not prove that the target exists.
            LogDxAndPass(SRC_LOC, hr);
            return S_OK;
        }
    }
    return TransferCharacter(source, target);
}
