// The character's save record: what the game changed, and everything else by name, so that
// reading rebuilds the character from the current data tables. Data-table writer and reader; a
// CRC-16 after each block, the running CRC restarted at each:
//   head: definition name (text), u32 level | (id & 0x7FFF) << 16, i32 HP, i32 side, i32 area,
//         deck name (text); CRC
//   ten decks: three rows of four skill names (text); CRC each
//   owned skills: u32 count; CRC; per skill: name (text), u32 flags; CRC
//   twelve grid cells: skill name (text, empty for none); CRC each
//   item: the equipped item's name (text, empty for none); CRC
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

bool InrNamesDeckTable(const WCHAR* file) {
    return file[0] && !SameDataText(file, u".");
}

}  // namespace

HRESULT CCharData::WriteOwnedSkills(CLsBinary2* writer, HANDLE file) {
    if (!writer || !IsValidFileHandle(file)) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = WriteNamedFlags(
        writer, file, m_skills, [](void* p) { return static_cast<const SCharSkill*>(p)->current.name; },
        [](void* p) { return static_cast<const SCharSkill*>(p)->flags; });
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharData::WriteSave(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    CLsBinary2 writer;
    CRecordWriter out(&writer, file);
    const DWORD levelAndId = m_stats.level | (static_cast<DWORD>(m_id & kSavedIdMask) << 16);
    out.StartCrc().Text(GetNameText()).Num(levelAndId).Num(m_stats.hp).Num(m_side).Num(m_area);
    out.Text(m_deckName).Crc();
    for (const auto& deck : m_decks) {
        out.StartCrc();
        for (const auto& row : deck)
            for (const auto& name : row.skills)
                out.Text(name);
        out.Crc();
    }
    if (FAILED(out.Result())) return LogDxAndPass(SRC_LOC, out.Result());
    HRESULT hr = WriteOwnedSkills(&writer, file);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    for (const SCharSkill* skill : m_grid.set)
        out.StartCrc().Text(skill ? skill->current.name : u"").Crc();
    const CItemData* item = GetEquippedItem(0);
    out.StartCrc().Text(item ? item->GetRecord().name : u"").Crc();
    if (FAILED(out.Result())) return LogDxAndPass(SRC_LOC, out.Result());
    return S_OK;
}

HRESULT CCharData::ReadOwnedSkills(CLsBinary2* reader, HANDLE file, const WCHAR* skillTable,
                                   CUniqueSkillDataList* skills) {
    if (!reader || !IsValidFileHandle(file) || !skills) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    ReleaseOwnedSkills();
    const HRESULT hr = ReadNamedFlags<kReadNameUnits>(reader, file, [&](const WCHAR* name, DWORD flags) {
        const SSkillData* record = skills->Find(skillTable, name);
        if (!record) return S_OK;  // no longer in the table
        const HRESULT added = AddSkillFromRecord(record, false, nullptr);
        if (SUCCEEDED(added)) FindOwnedSkill(record->name)->flags = flags;
        return added;
    });
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharData::ReadSave(HANDLE file, CCharDefineDataLoader* defines, CChraProfileLoader* profiles,
                            CUniqueSkillDataList* skills, CSkillDeckDataList* decks,
                            CExplanationList* explanations, CItemDefineLoader* items) {
    if (!IsValidFileHandle(file) || !defines || !profiles || !skills || !decks || !explanations)
        return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    Clear();
    CLsBinary2 reader;
    CRecordReader in(&reader, file);
    WCHAR defineName[kReadNameUnits] = {};
    WCHAR deckName[kReadDeckNameUnits] = {};
    DWORD levelAndId = 0;
    LONG hp = 0, side = 0, area = 0;
    in.StartCrc().Text(defineName).Num(levelAndId).Num(hp).Num(side).Num(area).Text(deckName).Crc();
    if (FAILED(in.Result())) return LogDxAndPass(SRC_LOC, in.Result());

    const SCharDefineData* define = defines->Find(defineName);
    if (!define) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no definition \"%s\"", defineName);
    HRESULT hr = Setup(define, profiles->Find(defineName), DATA_ARCHIVE_NAME);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    m_id = static_cast<WORD>((levelAndId >> 16) & kSavedIdMask);
    hr = SetLevel(levelAndId & 0xFFFF);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    SetHp(hp);
    m_side = side;
    m_area = area;

    if (InrNamesDeckTable(define->DeckFile())) {
        hr = decks->Load(DATA_ARCHIVE_NAME, define->DeckFile());
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        m_deckTable = decks->Find(define->DeckFile());
    }
    SetDeckName(deckName);
    for (auto& deck : m_decks) {
        in.StartCrc();
        for (auto& row : deck)
            for (auto& name : row.skills)
                in.Text(name);
        if (FAILED(in.Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
    }

    hr = skills->Load(DATA_ARCHIVE_NAME, define->SkillFile());
    if (SUCCEEDED(hr)) hr = ReadOwnedSkills(&reader, file, define->SkillFile(), skills);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    AcquiredSkillRegistry* registry = GetAcquiredSkillRegistry();
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext()) {
        auto* skill = static_cast<SCharSkill*>(p);
        hr = registry->Register(define->name, skill->current.name, skill->flags);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
        skill->explanation = InrFindExplanation(explanations, skill->current.name);
    }

    for (DWORD i = 0; i < GRID_CELLS; ++i) {
        WCHAR name[kReadNameUnits] = {};
        if (FAILED(in.StartCrc().Text(name).Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
        SetGridSkill(i / GRID_COLUMNS, i % GRID_COLUMNS, FindOwnedSkill(name));
    }
    WCHAR itemName[kReadItemNameUnits] = {};
    if (FAILED(in.StartCrc().Text(itemName).Crc().Result())) return LogDxAndPass(SRC_LOC, in.Result());
    if (items) {
        hr = EquipItem(0, items->FindOwnedItem(itemName));
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return UpdateStats(true);
}
