// A character of the game: its definition and profile, level and stats, HP and active gauge, the
// skills it owns ("アプリ"), its 3 x 4 skill grid ("アプリセット"), ten saved decks ("デッキ"),
// its equipped item ("メモリ") and its side and area in a battle. The game-data manager owns the
// characters; the battle character derives from this class. Main thread only.
//
// Areas A, B and C are 0, 1 and 2 (-1 none); the area selects the grid row whose skills the
// character can use. Gauge values are clamped to 0..999.
#pragma once

#include "Game/datachar/CharStats.h"
#include "Game/datachar/ItemData.h"
#include "Game/datachar/SkillData.h"

constexpr DWORD CHAR_DECKS = 10;
constexpr DWORD EQUIPPED_SKILLS = 6;
constexpr WORD CHAR_NO_ID = 0xFFFF;

// A grid of owned skills: the cells row by row, and the same cells as the set-skill array.
struct SSkillGrid {
    SCharSkill* cells[GRID_ROWS][GRID_COLUMNS];
    SCharSkill* set[GRID_CELLS];

    void Clear() { *this = SSkillGrid{}; }
    void Set(DWORD index, SCharSkill* skill) {
        cells[index / GRID_COLUMNS][index % GRID_COLUMNS] = skill;
        set[index] = skill;
    }
};

// Two stat blocks compared for the status screens: differences first - second and which fell
// (lower) or rose (higher).
struct SCharGrowthDiff {
    SCharStats diff;
    DWORD lower;
    DWORD higher;

    void Clear();
    // Bits: 1 maximum HP, 2 HP, 4 attack bonus, 8 HP recovery, 16 defence bonus, 32 gauge maximum.
    HRESULT Compute(const SCharStats* first, const SCharStats* second);
    DWORD GetColor(DWORD bit) const;
};

// Whether the scenario switches the hero to the alternative names ("nTalvonexNameIsVeska").
bool IsAltHeroName();

class CCharDataManager;

class CCharData {
public:
    CCharData();
    virtual ~CCharData();
    CCharData(const CCharData&) = delete;
    CCharData& operator=(const CCharData&) = delete;

    // ---- life cycle
    // Id none, side and area -1, grid and decks emptied, preset values 0, item slot emptied, no
    // modifiers, gauge overflow and correction 0.
    void ClearState();
    // No definition or profile, current stats zero, growth table and owned skills emptied, no
    // deck table, then ClearState.
    void Clear();
    // Takes the definition (required) and profile, loads the growth table the definition names
    // from the archive and sets the first level of it.
    HRESULT Setup(const SCharDefineData* define, const SChraProfile* profile, const WCHAR* archiveName);
    // A copy of the source with its own copies of the growth table and the owned skills; the
    // grid is rebuilt from this character's skills. The equip modifiers are not copied.
    HRESULT CopyFrom(CCharData* source);

    // ---- names
    const WCHAR* GetDisplayName() const;
    const WCHAR* GetDisplayName2() const;
    const WCHAR* GetNameText() const { return m_define ? m_define->name : u""; }
    // Only the profile's first text is kept: n = 0 or null.
    const WCHAR* GetProfileText(DWORD n) const;
    // Status voice n (0..2): the definition's fifth to seventh text; empty without a definition or
    // for another n.
    const WCHAR* GetStatusVoiceName(DWORD n) const {
        return m_define && n < 3 ? m_define->texts[4 + n] : u"";
    }
    // The definition's voice category (the value after its seven texts); -1 without a definition.
    LONG GetVoiceCategory() const { return m_define ? static_cast<LONG>(m_define->statusValue) : -1; }
    // At most 15 characters; null clears.
    void SetDeckName(const WCHAR* name);
    const WCHAR* GetDeckName() const { return m_deckName; }

    // ---- level and stats
    // E_FAIL when the growth table lacks the level. A level change fills HP.
    HRESULT SetLevel(DWORD level);
    HRESULT UpdateStats(bool keepState);
    void GetStats(SCharStats* current, SCharStats* base) const;

    // ---- HP
    bool IsDead() const { return m_stats.hp <= 0; }
    void SetHp(LONG value);
    void AddHp(LONG delta);
    void RecoverHpPercent(LONG percent);
    LONG GetHp() const { return m_stats.hp; }
    LONG GetMaxHp() const { return m_stats.maxHp; }
    static DWORD GetHpColor(LONG hp, LONG maxHp);

    // ---- active gauge and gauge remaining
    void SetActiveGauge(LONG value);
    void FillActiveGauge();
    LONG ConsumeActiveGauge(LONG value);
    void HalveActiveGauge();
    void AddGaugeRemaining(LONG value);
    // A value <= 0 sets remaining and target to 0; else both become the value (at most 999).
    LONG SetGaugeRemaining(LONG value);
    void ChargeActiveGauge(LONG time, bool noReload);
    void TickSkillReloads(LONG time);
    void RecalcGaugeRemaining();
    // True when the character must wait a full 100 (no skill, or one without uses).
    bool SetGaugeTargetForSkill(const SCharSkill* skill);
    float GetGaugeRemainingRatio(LONG* remaining, LONG* target) const;
    float GetActiveGaugeRatio(LONG* active, LONG* target) const;
    bool IsGaugeReady() const { return m_define && m_stats.gaugeRemaining <= 0; }
    bool CoversGaugeRemaining(LONG value) const { return m_define && value >= m_stats.gaugeRemaining; }
    void SetGaugeCorrection(float correction) { m_gaugeCorrection = correction; }
    LONG GetGaugeOverflow() const { return m_gaugeOverflow; }

    // ---- skills, grid and area
    // S_OK when owned, S_FALSE when not; null name: E_INVALIDARG.
    HRESULT HasSkill(const WCHAR* name);
    SCharSkill* FindOwnedSkill(const WCHAR* name);
    SCharSkill* FindOwnedSkillById(DWORD id);
    // 1 when a skill of that name is owned; else a new owned skill marked acquired and new.
    HRESULT AddOwnedSkill(const SSkillData* record, const SExplanation* explanation);
    HRESULT AddSkillFromRecord(const SSkillData* record, bool acquired, const SExplanation* explanation);
    HRESULT AddSkillFromSave(const SCharSkill* source, bool acquired, const SExplanation* explanation);
    HRESULT CopyOwnedSkills(CNameMap* source);
    void ReleaseOwnedSkills();
    // The skill from the definition's skill table becomes owned and registered for the
    // definition name. None in the table: 0x80070490.
    HRESULT AcquireSkill(const WCHAR* name);
    HRESULT AcquireSkillById(DWORD id);
    CNameMap& GetOwnedSkills() { return m_skills; }

    SCharSkill* GetGridSkill(DWORD row, DWORD column) const;
    SCharSkill* GetSetSkill(DWORD index) const { return index < GRID_CELLS ? m_grid.set[index] : nullptr; }
    SCharSkill* GetEquippedSkill(DWORD index) const {
        return index < EQUIPPED_SKILLS ? m_grid.set[index] : nullptr;
    }
    HRESULT SetGridSkill(DWORD row, DWORD column, SCharSkill* skill);
    // Index -1 takes the first empty set-skill entry (none when all are taken).
    HRESULT SetEquippedSkill(LONG index, SCharSkill* skill);
    void ApplySkillBonuses();
    void SetEquipModifiers(SCharSkill* skill);
    // The modifier of the defence stats goes (a hit with power breaks it).
    void DropDefenceModifier() { m_defenceModifier = nullptr; }
    void ScaleSkillUses(LONG percent);
    bool CanUseRow() const;
    bool HasActiveRowSkill() const;
    void CycleArea();
    LONG GetArea() const { return m_area; }
    void SetArea(LONG area) { m_area = area; }
    LONG GetSide() const { return m_side; }
    void SetSide(LONG side) { m_side = side; }
    const SSkillGrid& GetGrid() const { return m_grid; }

    // ---- decks
    HRESULT SaveDeck(DWORD n);
    // Builds deck n into the output (acquiring skills the character lacks), not into the
    // character.
    HRESULT LoadDeck(DWORD n, SSkillGrid* out);
    HRESULT BuildGrid(SSkillGrid* out, const SSkillDeckElement* const rows[GRID_ROWS]);
    // Matches the source grid's skills to this character's skills by id.
    HRESULT CopyGrid(SSkillGrid* out, const SSkillGrid* source);
    // 0 without a deck table, 1 when the deck is not in it.
    HRESULT BuildGridFromDeck(SSkillGrid* out, const WCHAR* deckName);
    HRESULT BuildDefaultGrid();
    HRESULT CopyDecks(CCharData* source);
    const SSkillDeckElement* GetDeckRows(DWORD n) const { return n < CHAR_DECKS ? m_decks[n] : nullptr; }
    CSkillDeckElementLoader* GetDeckTable() const { return m_deckTable; }
    void SetDeckTable(CSkillDeckElementLoader* table) { m_deckTable = table; }

    // ---- equipment
    HRESULT EquipItem(DWORD slot, const CItemData* item);
    const CItemData* GetEquippedItem(DWORD slot) const;

    // ---- save record: definition, level, id, HP, side, area, deck name, decks, owned skills,
    // grid and item; the rest is rebuilt from the data tables by name.
    HRESULT WriteSave(HANDLE file);
    // Every argument but the item table is required. A failure leaves the character partly read.
    HRESULT ReadSave(HANDLE file, CCharDefineDataLoader* defines, CChraProfileLoader* profiles,
                     CUniqueSkillDataList* skills, CSkillDeckDataList* decks, CExplanationList* explanations,
                     CItemDefineLoader* items);

    // ---- identity
    WORD GetId() const { return m_id; }
    void SetId(WORD id) { m_id = id; }
    const SCharDefineData* GetDefine() const { return m_define; }
    // Bit 1 of the definition's flags: the character is no fighter (false without a definition).
    bool HasDefineFlag2() const { return m_define && (m_define->flags & 0x2); }
    const SChraProfile* GetProfile() const { return m_profile; }
    void SetPresetValues(WORD a, WORD b) {
        m_presetA = a;
        m_presetB = b;
    }
    WORD GetPresetValueA() const { return m_presetA; }
    WORD GetPresetValueB() const { return m_presetB; }

protected:
    void InrSetHp(LONG value);
    const SExplanation* InrFindExplanation(CExplanationList* list, const WCHAR* skillName) const;
    HRESULT InrAcquire(const SSkillData* record);

    WORD m_id = CHAR_NO_ID;
    const SCharDefineData* m_define = nullptr;
    const SChraProfile* m_profile = nullptr;
    SCharStats m_stats{};
    SCharStats m_baseStats{};
    CCharGrowthLoader m_growth;
    CNameMap m_skills;  // name -> SCharSkill, owned
    WORD m_presetA = 0;
    WORD m_presetB = 0;
    SCharSkill* m_attackModifier = nullptr;
    SCharSkill* m_defenceModifier = nullptr;
    WCHAR m_deckName[DATA_TEXT_UNITS] = {};
    CSkillDeckElementLoader* m_deckTable = nullptr;
    SSkillDeckElement m_decks[CHAR_DECKS][GRID_ROWS] = {};
    LONG m_side = -1;
    LONG m_area = -1;
    SSkillGrid m_grid{};
    CItemData m_item;
    LONG m_gaugeOverflow = 0;
    float m_gaugeCorrection = 0.0f;
};
