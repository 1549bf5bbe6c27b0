// Skills ("アプリ"): the owned-skill record with its uses, reload, targeting and stat scaling,
// the comparison of two skill states for the status screens, and the lists that hold the loaded
// skill, deck, explanation and growth tables by file name. Main thread, except the start-up job's
// loads.
#pragma once

#include "Game/datachar/CharStats.h"
#include "Game/datachar/DataLoaders.h"

// Owned-skill flags.
constexpr DWORD SKILL_FLAG_ACQUIRED = 1;
constexpr DWORD SKILL_FLAG_NEW = 2;  // not yet seen by the player
constexpr DWORD SKILL_FLAG_ACTIVE_ROW = 4;
constexpr DWORD SKILL_FLAG_COLUMN0 = 0x100;  // attack bonus of grid column 0
constexpr DWORD SKILL_FLAG_COLUMN1 = 0x200;  // defence bonus of grid column 1
constexpr LONG SKILL_COLUMN_BONUS = 120;

// One skill a character owns: the table's record as acquired (base) and the record scaled by the
// character's stats and grid bonuses (current).
struct SCharSkill {
    DWORD flags;
    SSkillData current;
    SSkillData base;
    SHORT reload;  // time until the uses refill; 0 when not reloading
    SHORT uses;
    LONG attackPercent;
    LONG defencePercent;
    const SExplanation* explanation;  // not owned

    // Flags 0, records zero, no reload or uses, both percentages 100, no explanation.
    void Init();
    // Init, both records = the record, uses = its maximum. No record: E_INVALIDARG.
    HRESULT SetFromRecord(const SSkillData* record);
    void SetAcquired(bool on);
    void SetNew(bool on);
    bool HasUses() const { return uses > 0; }
    bool IsUsable(LONG activeGauge) const { return activeGauge >= current.gaugeCost && uses > 0; }
    void UseOnce();
    // Uses = maximum uses x percent / 100, clamped to 0..maximum uses.
    void SetUsesPercent(LONG percent);
    // 1 while uses are left; otherwise the reload starts and 0.
    int StartReload();
    // 1 when not reloading or when the reload ends (the uses refill), else 0.
    int TickReload(LONG time);
    // Text n of the explanation, or null.
    const WCHAR* GetExplanation(DWORD n) const { return explanation ? explanation->GetText(n) : nullptr; }

    // Areas A, B and C are 0, 1 and 2; a user area of -1 means none.
    LONG GetTargetRelation(LONG userArea, LONG targetArea) const;
    bool CanTarget(LONG userArea, LONG targetArea) const;
    // 0 when it cannot target, 100 for relation 0, else 50.
    LONG GetTargetRate(LONG userArea, LONG targetArea) const;

    // Current = base scaled by the stats (none: the base as it is); the uses refill only with the
    // flag.
    HRESULT ApplyStats(const SCharStats* stats, bool refill);
    // The skill's effect summary: power, fourth value, gauge cost and the effect values.
    HRESULT GetEffect(SCharStats* out) const;
    // One of the two effects is forced gathering.
    bool IsKind9() const;
};

// Comparisons for the status screens mark each compared value in one of two bit sets: a fall
// in the lower set, a rise in the higher set, neither when equal. Its colour follows the sets.
void SetGrowthDiffBit(DWORD* lower, DWORD* higher, DWORD bit, LONGLONG difference);
// 0x80FF80 lower, else 0x8080FF higher, else 0xFFFFFF.
DWORD GetGrowthDiffColor(DWORD lower, DWORD higher, DWORD bit);

// Differences of two skill states and which of them fell (lower) or rose (higher).
struct SSkillGrowthDiff {
    SSkillData diff;
    DWORD lower;
    DWORD higher;

    void Clear();
    // Bits: 1 power, 2/4/8 the defence values, 16 fourth value, 32 maximum uses, 64 gauge cost,
    // 128 reload time. With the bonus flag the first's defence values count at 6/5.
    HRESULT Compute(const SSkillData* first, const SSkillData* second, bool bonus);
    void SetBit(DWORD bit, LONG difference) { SetGrowthDiffBit(&lower, &higher, bit, difference); }
    DWORD GetColor(DWORD bit) const { return GetGrowthDiffColor(lower, higher, bit); }
};

// Loaded tables by file name; the list owns them. Equal names may repeat: lookups find the first.
template <class Loader>
class TDataTableList {
public:
    TDataTableList() = default;
    virtual ~TDataTableList() { ReleaseAll(); }
    TDataTableList(const TDataTableList&) = delete;
    TDataTableList& operator=(const TDataTableList&) = delete;

    // The first table of the file name, or null (also for a null name).
    Loader* Find(const WCHAR* file) { return static_cast<Loader*>(m_tables.FindOrNull(file)); }
    bool Contains(const WCHAR* file) { return Find(file) != nullptr; }
    // Deletes every table.
    void ReleaseAll();
    DWORD GetCount() const { return m_tables.GetCount(); }

protected:
    // Loads the open file as a further table under the name. A failure discards the new table
    // alone: tables already loaded stay, since characters point into them.
    HRESULT InrLoadTable(HANDLE file, const WCHAR* name);
    // Opens the archive entry and loads it, unless a table of that name is loaded.
    HRESULT InrLoadEntry(const WCHAR* archiveName, const WCHAR* file);

    CNameMap m_tables;
};

class CUniqueSkillDataList : public TDataTableList<CUniqueSkillLoader> {
public:
    using TDataTableList::Find;
    // Both names required (E_INVALIDARG); 0 when the table is already loaded.
    HRESULT Load(const WCHAR* archiveName, const WCHAR* file) { return InrLoadEntry(archiveName, file); }
    // The skill of that name in that table, or null.
    const SSkillData* Find(const WCHAR* table, const WCHAR* skill);
    const SSkillData* FindSkillById(const WCHAR* table, DWORD id);
};

class CSkillDeckDataList : public TDataTableList<CSkillDeckElementLoader> {
public:
    HRESULT Load(const WCHAR* archiveName, const WCHAR* file) { return InrLoadEntry(archiveName, file); }
};

class CExplanationList : public TDataTableList<CExplanationLoader> {
public:
    // Without the keep flag every table is released first. Null file handle or name: E_INVALIDARG.
    HRESULT Load(HANDLE file, const WCHAR* tableName, bool keep);
    // The entry of that name in that table, or null.
    const SExplanation* Find(const WCHAR* table, const WCHAR* entry);
};

// Growth tables read once per data set: every character of a definition, and every one that a
// loaded save brings back, copies its table from here. Released with the skill tables.
class CCharGrowthDataList : public TDataTableList<CCharGrowthLoader> {
public:
    // The table of the file, read through CCharGrowthLoader::LoadFromArchive unless it is loaded
    // already; its failure is answered and nothing is kept. Both names required (E_INVALIDARG).
    HRESULT Load(const WCHAR* archiveName, const WCHAR* file, const CCharGrowthLoader** table);
};
