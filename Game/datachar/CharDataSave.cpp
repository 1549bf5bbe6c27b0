// The character's save record: what the game changed, and everything else by name, so that
// reading rebuilds the character from the current data tables. Texts in the data tables' form; a
// CRC-16 after each block, the running CRC restarted at each:
//   head: definition name (text), u32 level | (id & 0x7FFF) << 16, i32 HP, i32 side, i32 area,
//         deck name (text); CRC
//   ten decks: three rows of four skill names (text); CRC each
//   owned skills: u32 count; CRC; per skill: name (text), u32 flags; CRC
//   twelve grid cells: skill name (text, empty for none); CRC each
//   item: the equipped item's name (text, empty for none); CRC
#include <string>
#include <vector>

#include "Game/datachar/CharData.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataText.h"
#include "Game/datachar/RecordFields.h"
#include "Lib/app/Log.h"

namespace {

constexpr DWORD kReadNameUnits = 1024;
constexpr DWORD kReadDeckNameUnits = 128;
constexpr DWORD kReadItemNameUnits = 128;
constexpr DWORD kSavedIdMask = 0x7FFF;

// The record as stored; the character is rebuilt from it after the whole record has read.
struct SCharSaveRecord {
    std::u16string name;
    DWORD levelAndId = 0;
    LONG hp = 0;
    LONG side = 0;
    LONG area = 0;
    std::u16string deckName;
    std::u16string decks[CHAR_DECKS][GRID_ROWS][GRID_COLUMNS];
    std::vector<SNamedFlags> skills;
    std::u16string grid[GRID_CELLS];
    std::u16string item;
};

HRESULT SyncCharSave(CSaveSync& s, SCharSaveRecord& r) {
    s.StartCrc().Text(r.name, kReadNameUnits, u"definition").Value(r.levelAndId, u"level and id");
    s.Value(r.hp, u"HP").Value(r.side, u"side").Value(r.area, u"area");
    s.Text(r.deckName, kReadDeckNameUnits, u"deck name").Crc(u"head CRC");
    for (auto& deck : r.decks) {
        s.StartCrc();
        for (auto& row : deck)
            for (auto& name : row)
                s.Text(name, DATA_TEXT_UNITS, u"deck skill");
        s.Crc(u"deck CRC");
    }
    SyncNamedFlags(s, r.skills, kReadNameUnits, u"owned skill");
    for (auto& name : r.grid)
        s.StartCrc().Text(name, kReadNameUnits, u"grid skill").Crc(u"grid cell CRC");
    s.StartCrc().Text(r.item, kReadItemNameUnits, u"equipped item").Crc(u"item CRC");
    return s.Result();
}

bool InrNamesDeckTable(const WCHAR* file) {
    return file[0] && !SameDataText(file, u".");
}

}  // namespace

HRESULT CCharData::WriteSave(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    SCharSaveRecord r;
    r.name = GetNameText();
    r.levelAndId = m_stats.level | (static_cast<DWORD>(m_id & kSavedIdMask) << 16);
    r.hp = m_stats.hp;
    r.side = m_side;
    r.area = m_area;
    r.deckName = m_deckName;
    for (DWORD d = 0; d < CHAR_DECKS; ++d)
        for (DWORD row = 0; row < GRID_ROWS; ++row)
            for (DWORD c = 0; c < GRID_COLUMNS; ++c)
                r.decks[d][row][c] = m_decks[d][row].skills[c];
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext()) {
        const auto* skill = static_cast<const SCharSkill*>(p);
        r.skills.push_back({skill->current.name, skill->flags});
    }
    for (DWORD i = 0; i < GRID_CELLS; ++i)
        if (m_grid.set[i]) r.grid[i] = m_grid.set[i]->current.name;
    if (const CItemData* item = GetEquippedItem(0)) r.item = item->GetRecord().name;

    CSaveSync s(file, SAVE_SYNC_WRITE, u"character");
    const HRESULT hr = SyncCharSave(s, r);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharData::ReadSave(HANDLE file, CCharDefineDataLoader* defines, CChraProfileLoader* profiles,
                            CUniqueSkillDataList* skills, CSkillDeckDataList* decks,
                            CExplanationList* explanations, CItemDefineLoader* items) {
    if (!IsValidFileHandle(file) || !defines || !profiles || !skills || !decks || !explanations)
        return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    Clear();
    SCharSaveRecord r;
    CSaveSync s(file, SAVE_SYNC_READ, u"character");
    HRESULT hr = SyncCharSave(s, r);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);

    const SCharDefineData* define = defines->Find(r.name.c_str());
    if (!define) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"saved character: definition \"%s\" is not in the data tables",
                     r.name.c_str());
    }
    hr = Setup(define, profiles->Find(r.name.c_str()), DATA_ARCHIVE_NAME);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_id = static_cast<WORD>((r.levelAndId >> 16) & kSavedIdMask);
    hr = SetLevel(r.levelAndId & 0xFFFF);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    SetHp(r.hp);
    m_side = r.side;
    m_area = r.area;

    if (InrNamesDeckTable(define->DeckFile())) {
        hr = decks->Load(DATA_ARCHIVE_NAME, define->DeckFile());
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        m_deckTable = decks->Find(define->DeckFile());
    }
    SetDeckName(r.deckName.c_str());
    // A stored empty name leaves the deck's own, as the data tables' texts read.
    for (DWORD d = 0; d < CHAR_DECKS; ++d)
        for (DWORD row = 0; row < GRID_ROWS; ++row)
            for (DWORD c = 0; c < GRID_COLUMNS; ++c)
                if (!r.decks[d][row][c].empty()) CopyDataText(m_decks[d][row].skills[c], r.decks[d][row][c].c_str());

    hr = skills->Load(DATA_ARCHIVE_NAME, define->SkillFile());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    ReleaseOwnedSkills();
    for (const SNamedFlags& owned : r.skills) {
        const SSkillData* record = skills->Find(define->SkillFile(), owned.name.c_str());
        if (!record) {
            // A table that lost the skill costs the character that skill only, as in the registry.
            Log(SRC_LOC, LOG_WARNING,
                u"saved skill \"%s\" of character \"%s\" is not in skill table %s: left out",
                owned.name.c_str(), define->name, define->SkillFile());
            continue;
        }
        hr = AddSkillFromRecord(record, false, nullptr);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        FindOwnedSkill(record->name)->flags = owned.flags;
    }
    AcquiredSkillRegistry* registry = GetAcquiredSkillRegistry();
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext()) {
        auto* skill = static_cast<SCharSkill*>(p);
        hr = registry->Register(define->name, skill->current.name, skill->flags);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        skill->explanation = InrFindExplanation(explanations, skill->current.name);
    }

    for (DWORD i = 0; i < GRID_CELLS; ++i)
        SetGridSkill(i / GRID_COLUMNS, i % GRID_COLUMNS, FindOwnedSkill(r.grid[i].c_str()));
    if (items) {
        hr = EquipItem(0, items->FindOwnedItem(r.item.c_str()));
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return UpdateStats(true);
}
