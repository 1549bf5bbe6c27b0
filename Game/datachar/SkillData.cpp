/*
 * Scales, reloads and targets a character's skill, compares two skill records and manages the
 * loaded tables. A skill starts from a table record kept twice: ApplyStats rebuilds the current
 * copy from the base copy, and the targeting, reload and effect methods read the current one.
 * Comparisons turn signed differences into bit sets, from which the colours are chosen. The table
 * lists own their loaders and find them through a name map whose cursor each lookup moves.
 */
#include "Game/datachar/SkillData.h"

#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"

namespace {

constexpr LONG kFullPercent = 100;
constexpr LONG kRateFull = 100;
constexpr LONG kRateHalf = 50;
constexpr DWORD kLowerColor = 0x80FF80;
constexpr DWORD kHigherColor = 0x8080FF;
constexpr DWORD kSameColor = 0xFFFFFF;

}  // namespace

// ---- the owned skill

void SCharSkill::Init() {
    *this = SCharSkill{};
    // Zero percentages would make ApplyStats scale attack, effects and defence down to nothing, so
    // they start at 100.
    attackPercent = kFullPercent;
    defencePercent = kFullPercent;
}

HRESULT SCharSkill::SetFromRecord(const SSkillData* record) {
    if (!record) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Init zeroes both records before the copies below, so the record passed in must not lie
    // inside this same skill. Flags and explanation are lost too and have to be set afterwards.
    Init();
    current = *record;
    base = *record;
    uses = static_cast<SHORT>(record->maxUses);
    return S_OK;
}

void SCharSkill::SetAcquired(bool on) {
    flags = on ? flags | SKILL_FLAG_ACQUIRED : flags & ~SKILL_FLAG_ACQUIRED;
}

void SCharSkill::SetNew(bool on) {
    flags = on ? flags | SKILL_FLAG_NEW : flags & ~SKILL_FLAG_NEW;
}

void SCharSkill::UseOnce() {
    if (uses > 0) --uses;
}

void SCharSkill::SetUsesPercent(LONG percent) {
    const LONGLONG max = current.maxUses;
    // The 64-bit product cannot overflow, and the division rounds toward zero: 5 maximum uses at
    // 50 percent give 250 / 100 = 2.
    LONGLONG n = max * percent / 100;
    if (n < 0) n = 0;
    if (n > max) n = max;
    uses = static_cast<SHORT>(n);
}

int SCharSkill::StartReload() {
    if (HasUses()) return 1;
    reload = static_cast<SHORT>(current.reloadTime);
    return 0;
}

int SCharSkill::TickReload(LONG time) {
    if (reload <= 0) return 1;
    // With 10 left, a tick of 4 stores 6 and answers 0; a next tick of 6 or more ends the reload,
    // and time beyond the end is dropped.
    const LONG left = reload - time;
    if (left > 0) {
        reload = static_cast<SHORT>(left);
        return 0;
    }
    SetUsesPercent(kFullPercent);
    reload = 0;
    return 1;
}

// Answers 0 for an area the skill hits directly, otherwise a signed offset from it. CanTarget
// accepts 0 outright and 1 or -1 only with the matching target flag, so an offset of 2 fails
// there.
LONG SCharSkill::GetTargetRelation(LONG userArea, LONG targetArea) const {
    switch (current.targetKind) {
        case SKILL_TARGET_SELF:
        case SKILL_TARGET_ALLY:
        case SKILL_TARGET_ANY_AREA:
            // A user without an area has nothing to measure from, so each target counts as direct.
            // Otherwise a user in area 0 and a target in area 2 give 2.
            return userArea == -1 ? 0 : targetArea - userArea;
        case SKILL_TARGET_AREA_A:
            return targetArea;
        case SKILL_TARGET_AREAS_AB:
            // Areas 0 and 1 are both direct hits; area 2 lies one beyond them.
            return targetArea == 2 ? 1 : 0;
        case SKILL_TARGET_AREAS_AC:
            return targetArea == 1 ? 1 : 0;
        case SKILL_TARGET_AREA_B:
            return targetArea - 1;
        case SKILL_TARGET_AREAS_BC:
            return targetArea == 0 ? -1 : 0;
        case SKILL_TARGET_AREA_C:
            return targetArea - 2;
        default:
            return 0;
    }
}

bool SCharSkill::CanTarget(LONG userArea, LONG targetArea) const {
    const LONG relation = GetTargetRelation(userArea, targetArea);
    const DWORD f = current.targetFlags;
    if (relation == 0) return true;
    // Area 1 lies between the two direct areas, so it is both one past area 0 and one before area
    // 2. Its relation is reported as 1, which the back flag alone would not match below; here
    // either flag is enough.
    if ((f & (SKILL_TARGET_ON | SKILL_TARGET_BACK)) && current.targetKind == SKILL_TARGET_AREAS_AC &&
        targetArea == 1)
        return true;
    if ((f & SKILL_TARGET_ON) && relation == 1) return true;
    return (f & SKILL_TARGET_BACK) && relation == -1;
}

LONG SCharSkill::GetTargetRate(LONG userArea, LONG targetArea) const {
    if (!CanTarget(userArea, targetArea)) return 0;
    return GetTargetRelation(userArea, targetArea) == 0 ? kRateFull : kRateHalf;
}

HRESULT SCharSkill::ApplyStats(const SCharStats* stats, bool refill) {
    const SHORT kept = uses;
    // Starting from the base each time keeps repeated calls from scaling values that were already
    // scaled.
    current = base;
    uses = refill ? static_cast<SHORT>(current.maxUses) : kept;
    // Without stats the attack and defence percentages are not applied either.
    if (!stats) return S_OK;
    // Integer division at each step; a 16-bit field keeps 16 bits of its result.
    if (current.attack > 0) {
        // An attack of zero or below keeps its base value. For a power of 55, a bonus of 10 and
        // 120 percent: 55 + 5 = 60, then 7200 / 100 = 72.
        const LONGLONG power = current.attack;
        current.attack = static_cast<LONG>(attackPercent * (power + power * stats->attackBonus / 100) / 100);
    }
    for (SDataEffect& e : current.effects) {
        // Effects follow the attack percentage but not the attack bonus: a value of 25 at 120
        // percent becomes 30.
        if (e.value == 0) continue;
        const SHORT v = static_cast<SHORT>(static_cast<LONGLONG>(attackPercent) * e.value / 100);
        e.value = v < 0 ? 0 : static_cast<WORD>(v);
    }
    for (WORD& d : current.defence) {
        if (d == 0) continue;
        const SHORT raised = static_cast<SHORT>(d + static_cast<LONGLONG>(d) * stats->defenceBonus / 100);
        const SHORT v = static_cast<SHORT>(static_cast<LONGLONG>(defencePercent) * raised / 100);
        // A bonus below -100 turns the result negative, and the defence then becomes 1, not 0: 50
        // with a bonus of -120 gives 50 - 60 = -10, stored as 1. A defence of 0 was skipped above
        // and stays 0.
        d = v < 0 ? 1 : static_cast<WORD>(v);
    }
    current.gaugeCost = static_cast<WORD>(current.gaugeCost + stats->gaugeModifier);
    return S_OK;
}

HRESULT SCharSkill::GetEffect(SCharStats* out) const {
    if (!out) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    *out = {};
    // The attack is reported in the hp field, with a negative one counting as 0. Values come from
    // the current record, so they include the scaling of the last ApplyStats.
    out->hp = current.attack < 0 ? 0 : current.attack;
    out->value4 = current.value4;
    out->activeGauge = static_cast<SHORT>(current.gaugeCost);
    for (const SDataEffect& e : current.effects) {
        // Up and down kinds add to and subtract from the same field, so a skill's effects combine:
        // attack up 30 with attack down 10 leaves a bonus of 20. Unlisted kinds add nothing.
        switch (e.kind) {
            case EFFECT_HP_RECOVERY:
                out->hpRecovery += e.value;
                break;
            case EFFECT_ATTACK_UP:
                out->attackBonus += e.value;
                break;
            case EFFECT_ATTACK_DOWN:
                out->attackBonus -= e.value;
                break;
            case EFFECT_DEFENCE_UP:
                out->defenceBonus += e.value;
                break;
            case EFFECT_DEFENCE_DOWN:
                out->defenceBonus -= e.value;
                break;
            case EFFECT_GAUGE_UP:
                out->gaugeModifier = static_cast<SHORT>(out->gaugeModifier + e.value);
                break;
            case EFFECT_GAUGE_DOWN:
                out->gaugeModifier = static_cast<SHORT>(out->gaugeModifier - e.value);
                break;
            default:
                break;
        }
    }
    return S_OK;
}

bool SCharSkill::IsKind9() const {
    return current.effects[0].kind == EFFECT_GATHER || current.effects[1].kind == EFFECT_GATHER;
}

// ---- comparison

void SSkillGrowthDiff::Clear() {
    diff = {};
    lower = 0;
    higher = 0;
}

HRESULT SSkillGrowthDiff::Compute(const SSkillData* first, const SSkillData* second, bool bonus) {
    if (!first || !second) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const LONG attack = first->attack - second->attack;
    LONG defence[3];
    for (int i = 0; i < 3; ++i) {
        // Multiplying before dividing keeps the fraction until the end: 33 gives 198 / 5 = 39.
        const LONG own = bonus ? first->defence[i] * 6 / 5 : first->defence[i];
        defence[i] = own - second->defence[i];
    }
    const LONG value4 = first->value4 - second->value4;
    const LONG maxUses = first->maxUses - second->maxUses;
    const LONG gaugeCost = first->gaugeCost - second->gaugeCost;
    const LONG reloadTime = first->reloadTime - second->reloadTime;

    // Only the compared fields of diff are written; the others keep their contents until Clear. A
    // fall wraps when narrowed to 16 bits, -5 becoming 65531, so the sign has to be read from the
    // bit sets, which are fed the full differences below.
    diff.attack = attack;
    for (int i = 0; i < 3; ++i)
        diff.defence[i] = static_cast<WORD>(defence[i]);
    diff.value4 = static_cast<WORD>(value4);
    diff.maxUses = static_cast<WORD>(maxUses);
    diff.gaugeCost = static_cast<WORD>(gaugeCost);
    diff.reloadTime = static_cast<WORD>(reloadTime);

    SetBit(1, attack);
    SetBit(2, defence[0]);
    SetBit(4, defence[1]);
    SetBit(8, defence[2]);
    SetBit(16, value4);
    SetBit(32, maxUses);
    SetBit(64, gaugeCost);
    SetBit(128, reloadTime);
    return S_OK;
}

void SetGrowthDiffBit(DWORD* lower, DWORD* higher, DWORD bit, LONGLONG difference) {
    *lower &= ~bit;
    *higher &= ~bit;
    // Both bits were cleared first, so a repeated comparison leaves no mark from the previous one.
    if (difference < 0) *lower |= bit;
    if (difference > 0) *higher |= bit;
}

DWORD GetGrowthDiffColor(DWORD lower, DWORD higher, DWORD bit) {
    if (lower & bit) return kLowerColor;
    return (higher & bit) ? kHigherColor : kSameColor;
}

// ---- table lists

template <class Loader>
void TDataTableList<Loader>::ReleaseAll() {
    // Deleting a table leaves its map entry in place, so the walk can go on; RemoveAll then drops
    // the dangling pointers. Pointers obtained from Find are invalid from here on.
    for (void* table = m_tables.GetAt(0); table; table = m_tables.GetNext())
        delete static_cast<Loader*>(table);
    m_tables.RemoveAll();
}

template <class Loader>
HRESULT TDataTableList<Loader>::InrLoadTable(HANDLE file, const WCHAR* name) {
    std::unique_ptr<Loader> table(new (std::nothrow) Loader);
    if (!table) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    HRESULT hr = table->Load(file);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    hr = m_tables.Add(name, table.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // The map holds only a plain pointer, so ownership is given up once the add has succeeded; on
    // each earlier return the unique_ptr deletes the table.
    table.release();
    return S_OK;
}

template <class Loader>
HRESULT TDataTableList<Loader>::InrLoadEntry(const WCHAR* archiveName, const WCHAR* file) {
    if (!archiveName || !file) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // A repeated request succeeds without opening the archive, which also keeps a second table of
    // the same name from being added.
    if (Contains(file)) return S_OK;
    CArchiveReader entry;
    HRESULT hr = OpenDataEntry(&entry, archiveName, file);
    if (SUCCEEDED(hr)) hr = InrLoadTable(entry.GetHandle(), file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, file);
    return S_OK;
}

// The member templates are defined in this source file, so a list of another loader type needs its
// own line here to link.
template class TDataTableList<CUniqueSkillLoader>;
template class TDataTableList<CSkillDeckElementLoader>;
template class TDataTableList<CExplanationLoader>;
template class TDataTableList<CCharGrowthLoader>;

HRESULT CCharGrowthDataList::Load(const WCHAR* archiveName, const WCHAR* file, const CCharGrowthLoader** table) {
    if (!archiveName || !file || !table) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    *table = Find(file);
    // On a later failure the caller's pointer stays null from this lookup; it is set again only
    // once the list holds the new table.
    if (*table) return S_OK;
    std::unique_ptr<CCharGrowthLoader> loaded(new (std::nothrow) CCharGrowthLoader);
    if (!loaded) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    HRESULT hr = loaded->LoadFromArchive(archiveName, file);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s - %s", archiveName, file);
    hr = m_tables.Add(file, loaded.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    *table = loaded.release();
    return S_OK;
}

const SSkillData* CUniqueSkillDataList::Find(const WCHAR* table, const WCHAR* skill) {
    CUniqueSkillLoader* loader = Find(table);
    return loader && skill ? loader->Find(skill) : nullptr;
}

const SSkillData* CUniqueSkillDataList::FindSkillById(const WCHAR* table, DWORD id) {
    CUniqueSkillLoader* loader = Find(table);
    return loader ? loader->FindById(id) : nullptr;
}

HRESULT CExplanationList::Load(HANDLE file, const WCHAR* tableName, bool keep) {
    if (!IsValidFileHandle(file) || !tableName) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Releasing comes after the argument check but before the load: bad arguments leave the tables
    // alone, while a failed load without the keep flag leaves the list empty.
    if (!keep) ReleaseAll();
    const HRESULT hr = InrLoadTable(file, tableName);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

const SExplanation* CExplanationList::Find(const WCHAR* table, const WCHAR* entry) {
    // The two-name Find hides the inherited one, so the base class must be named to look up the
    // table itself.
    CExplanationLoader* loader = TDataTableList::Find(table);
    return loader && entry ? loader->Find(entry) : nullptr;
}
