// The game data: the global data tables of "dc.arc", loaded by the start-up job, and the
// game-data manager, which holds the characters of a game by definition name and id (1..254)
// together with a reference to the item table. Characters named together with their id carry
// bit 15 (id | 0x8000); an id of 0 or -1 means any character of that name.
//
// The start-up job (a worker thread) loads the tables before the main thread uses them;
// everything else runs on the main thread.
#pragma once

#include "Game/datachar/AcquiredSkillRegistry.h"
#include "Game/datachar/CharData.h"

constexpr DWORD CHAR_ID_SLOTS = 255;  // ids 1..254; the last slot is never used
constexpr WORD CHAR_ID_MAX = 254;
constexpr WORD CHAR_ID_NAMED = 0x8000;
constexpr const WCHAR* CHAR_SETTING_FILE = u"CharSetting.bin";
constexpr const WCHAR* CHAR_PROFILE_FILE = u"CharProfile.bin";
constexpr const WCHAR* CHAR_DEFINE_FILE = u"CharDefines.bin";

// The global tables, constructed before the entry point in this order (see GameObjects.cpp).
extern CCharSettingLoader g_CharSettingTable;
extern CChraProfileLoader g_CharProfileTable;
extern CCharDefineDataLoader g_CharDefineTable;
extern CUniqueSkillDataList g_UniqueSkillDataList;
extern CSkillDeckDataList g_SkillDeckDataList;
extern CCharGrowthDataList g_CharGrowthDataList;
extern CExplanationList g_SkillExplanationList;
extern CExplanationList g_ItemExplanationList;

class CCharDataManager {
public:
    CCharDataManager() { Init(); }
    ~CCharDataManager() { Destroy(); }
    CCharDataManager(const CCharDataManager&) = delete;
    CCharDataManager& operator=(const CCharDataManager&) = delete;

    // Id table cleared, no characters.
    void Init();
    // Releases this manager's characters only: the shared tables stay until the game data is
    // reset at shutdown (ResetGameData), since other managers' characters point into them.
    void Destroy();
    void ReleaseCharacters();
    HRESULT ResetCharacters();
    // Releases the characters; with the flag also the definition table and every skill, deck,
    // growth and skill-explanation table.
    void Reset(bool allTables);
    void ResetWith(bool allTables) { Reset(allTables); }

    // ---- loading ("dc.arc" and the default file names for null arguments)
    HRESULT Load(const WCHAR* archiveName, const WCHAR* profileFile, const WCHAR* defineFile,
                 const WCHAR* itemFile = nullptr);
    HRESULT LoadProfiles(const WCHAR* archiveName, const WCHAR* file);
    // Also reloads the skill-explanation tables that the definitions name.
    HRESULT LoadDefines(const WCHAR* archiveName, const WCHAR* file);
    // Load the tables first when they are empty; null for a null or unknown name.
    const SChraProfile* FindProfile(const WCHAR* name);
    const SCharDefineData* FindDefine(const WCHAR* name);
    HRESULT LoadSkillTable(const WCHAR* file);
    HRESULT LoadDeckTable(const WCHAR* file);
    CSkillDeckElementLoader* FindDeckTable(const WCHAR* file);

    // ---- characters
    // The smallest free id, or 0 when all 254 are in use.
    WORD AllocateId() const;
    // Registers a copy of the source under a new id, or with keepId under the source's id, which
    // must lie in 1..254 and be free (else 0x8007049C, nothing registered). Skills registered for
    // its name are acquired; one its skill table no longer has is logged and left out.
    HRESULT CreateCharacter(CCharData* source, CCharData** out, bool keepId);
    // A new character of the definition at level 1 with full HP.
    HRESULT CreateCharacterByName(const WCHAR* name, CCharData** out, bool keepId);
    HRESULT GetCharacter(const WCHAR* name, CCharData** out) {
        return CreateCharacterByName(name, out, false);
    }
    // The first character of the name with the id (| 0x8000, as 16 bits), or any id for 0 or -1.
    CCharData* FindCharacter(const WCHAR* name, DWORD id);
    void RemoveCharacter(CCharData* character);
    CNameMap& GetCharacters() { return m_characters; }
    bool IsIdUsed(WORD id) const { return id >= 1 && id <= CHAR_ID_MAX && m_ids[id - 1]; }

    // ---- skills and items
    HRESULT AcquireSkillFor(const WCHAR* charName, const WCHAR* skillName);
    HRESULT AcquireSkillByName(const WCHAR* charName, const WCHAR* skillName);
    HRESULT AcquireSkill(CCharData* character, const WCHAR* skillName);
    HRESULT AcquireSkillById(CCharData* character, DWORD skillId);
    // An owned item, marked new; 0 without an item table or when it is owned already.
    HRESULT AddItem(const WCHAR* itemName);
    CItemDefineLoader* GetItemTable() const { return m_itemTable; }
    void SetItemTable(CItemDefineLoader* table) { m_itemTable = table; }

    // ---- the characters' block of a saved game: u32 count; CRC; the character records
    HRESULT WriteSave(IRWFile* file);
    HRESULT ReadSave(IRFile* file);
    HRESULT WriteCharacters(HANDLE file);
    // Releases the characters, then reads and registers each with its saved id; those read
    // before a failure stay.
    HRESULT ReadCharacters(HANDLE file, CItemDefineLoader* items);
    // Re-creates the other manager's characters here with their ids and takes its item table.
    HRESULT CopyFrom(CCharDataManager* other);
    HRESULT CopyCharacters(CCharDataManager* other);
    HRESULT CopyCharactersFrom(CCharDataManager* other);

private:
    BYTE m_ids[CHAR_ID_SLOTS];
    CNameMap m_characters;  // definition name -> CCharData, owned
    CItemDefineLoader* m_itemTable = nullptr;
};

// The running game's manager: the one of the current block of the game's local save data, so a
// save, a load and a recovery point take the characters with the rest of the game. The item
// table is the one it refers to (null before the boot load).
CCharDataManager* GetCharDataManager();
CItemDefineLoader* GetItemManager();
// The acquired-skill registry of the global save.
AcquiredSkillRegistry* GetAcquiredSkillRegistry();

// The boot load (start-up job): presets, the item-table reference, profiles and definitions.
HRESULT LoadGameData();
// Empties the preset table and resets the running game's manager with all tables (shutdown).
void ResetGameData();

// The running game's manager.
HRESULT GetCharacterData(const WCHAR* name, CCharData** out);
CCharData* FindCharacterData(const WCHAR* name, DWORD id);
HRESULT DeleteCharacter(const WCHAR* name);
HRESULT RemoveCharacterEntry(CCharData* character);
HRESULT GiveSkillByName(const WCHAR* charName, const WCHAR* skillName);
HRESULT GiveSkill(CCharData* character, const WCHAR* skillName);
HRESULT GiveSkillById(CCharData* character, DWORD skillId);
HRESULT AddOwnedItem(const WCHAR* itemName);

// A new character from a preset: its level, full HP, its grid and its two values. A skill the
// character's table lacks leaves its cell empty; a level its growth table lacks fails, and leaves
// no character behind.
HRESULT ApplyCharacterPreset(const WCHAR* presetName, CCharData** out);
// The existing character of the preset's character name, else ApplyCharacterPreset.
HRESULT GetPresetCharacter(const WCHAR* presetName, CCharData** out);
// The target takes the source's level, HP, skills with their marks, decks, grid and item.
HRESULT TransferCharacter(CCharData* source, CCharData* target);
HRESULT TransferCharacterByName(CCharData* source, const WCHAR* targetName);
