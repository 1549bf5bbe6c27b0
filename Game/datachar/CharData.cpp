/*
 * Holds the working state of one game character and recomputes it when a level, item or skill
 * changes. Setup takes a definition, copies its growth table and sets the first level; UpdateStats
 * then rebuilds the current stats from the base block plus modifiers, item and grid skills. The
 * grid and the two modifiers are bare pointers into the owned-skill map, so skills must exist
 * before the grid is filled and the pointers must go before the skills are freed. Decks store
 * skill names instead, and are turned back into pointers through the owned skills.
 */
#include "Game/datachar/CharData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/Utilitys/DataEntry.h"
#include "Game/datachar/CharDataManager.h"
#include "Game/datachar/DataText.h"
#include "Lib/app/Log.h"

namespace {

constexpr LONG kFullPercent = 100;
constexpr LONG kNoSkillWait = 100;
constexpr LONG kExplanationKeyExtra = 5;  // an explanation key is the skill name cut to name + 5

// Takes a 64-bit value so that callers can add or subtract two LONGs without overflow before the
// clamp. The result also fits the SHORT gauge fields it is cast to.
LONG InrClampGauge(LONGLONG value) {
    return static_cast<LONG>(std::max<LONGLONG>(0, std::min<LONGLONG>(value, GAUGE_LIMIT)));
}

// Area -1 means none, so this test must come before an area is used as a row index into the grid.
bool InrIsArea(LONG area) {
    return area >= 0 && area < static_cast<LONG>(GRID_ROWS);
}

}  // namespace

// A scenario variable that cannot be found counts as off, which leaves the normal names in use.
bool IsAltHeroName() {
    const DWORD* value = GetScenarioVariable(u"nTalvonexNameIsVeska");
    return value && *value != 0;
}

// ---- stat comparison

void SCharGrowthDiff::Clear() {
    diff = {};
    lower = 0;
    higher = 0;
}

// Subtracts in 64 bits so that the sign handed to SetGrowthDiffBit is right even where the
// difference does not fit a LONG. A first maximum HP of 120 against 100 stores 20. Members of diff
// outside these six are left as they were.
HRESULT SCharGrowthDiff::Compute(const SCharStats* first, const SCharStats* second) {
    if (!first || !second) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const struct {
        DWORD bit;
        LONGLONG difference;
    } fields[] = {
        {1, static_cast<LONGLONG>(first->maxHp) - second->maxHp},
        {2, static_cast<LONGLONG>(first->hp) - second->hp},
        {4, static_cast<LONGLONG>(first->attackBonus) - second->attackBonus},
        {8, static_cast<LONGLONG>(first->hpRecovery) - second->hpRecovery},
        {16, static_cast<LONGLONG>(first->defenceBonus) - second->defenceBonus},
        {32, static_cast<LONGLONG>(first->gaugeMax) - second->gaugeMax},
    };
    diff.maxHp = static_cast<LONG>(fields[0].difference);
    diff.hp = static_cast<LONG>(fields[1].difference);
    diff.attackBonus = static_cast<LONG>(fields[2].difference);
    diff.hpRecovery = static_cast<LONG>(fields[3].difference);
    diff.defenceBonus = static_cast<LONG>(fields[4].difference);
    diff.gaugeMax = static_cast<SHORT>(fields[5].difference);
    for (const auto& f : fields)
        SetGrowthDiffBit(&lower, &higher, f.bit, f.difference);
    return S_OK;
}

DWORD SCharGrowthDiff::GetColor(DWORD bit) const {
    return GetGrowthDiffColor(lower, higher, bit);
}

// ---- life cycle

CCharData::CCharData() = default;

// The map holds untyped pointers, so the skills have to be deleted through ReleaseOwnedSkills;
// ClearState alone just drops the references to them.
CCharData::~CCharData() {
    ClearState();
    m_item.Clear();
    ReleaseOwnedSkills();
    m_growth.Release();
}

// Resets the battle and equipment state but keeps the definition, stats, growth table, owned
// skills, deck name and deck table. Setup and CopyFrom call it first, so id, side and area have to
// be set after them or copied by them.
void CCharData::ClearState() {
    m_id = CHAR_NO_ID;
    m_side = -1;
    m_area = -1;
    m_grid.Clear();
    // One pass over the rows' texts: a loaded save clears every character several times.
    static_assert(std::is_trivially_copyable_v<SSkillDeckElement>);
    // Zero bytes turn each stored skill name into an empty text, which BuildGrid reads as an empty
    // cell.
    std::memset(m_decks, 0, sizeof m_decks);
    m_presetA = 0;
    m_presetB = 0;
    m_item.Clear();
    m_attackModifier = nullptr;
    m_defenceModifier = nullptr;
    m_gaugeOverflow = 0;
    m_gaugeCorrection = 0.0f;
}

void CCharData::Clear() {
    m_define = nullptr;
    m_profile = nullptr;
    m_stats = {};
    m_baseStats = {};
    m_growth.Release();
    ReleaseOwnedSkills();
    m_deckTable = nullptr;
    ClearState();
}

// The definition and profile are kept as pointers, not copied, so they must outlive their use
// here. When the growth table cannot be loaded, the new definition stays set and the character's
// growth table is left empty.
HRESULT CCharData::Setup(const SCharDefineData* define, const SChraProfile* profile,
                         const WCHAR* archiveName) {
    if (!define) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    ClearState();
    m_define = define;
    m_profile = profile;
    if (define->GrowthFile()[0]) {
        // Read once per data set: a loaded save sets up every character of every block.
        const CCharGrowthLoader* table = nullptr;
        HRESULT hr = g_CharGrowthDataList.Load(archiveName, define->GrowthFile(), &table);
        // The list keeps the loaded table for other characters, so this one takes its own copy,
        // which Release can then empty without touching the shared one.
        if (SUCCEEDED(hr)) hr = m_growth.CopyFrom(*table);
        if (FAILED(hr)) {
            m_growth.Release();
            return LogDxAndPass(SRC_LOC, hr);
        }
    }
    ReleaseOwnedSkills();
    // The starting level is whatever the first growth record holds, not a fixed 1. Without a
    // record no level is set and the call still succeeds.
    if (const SCharGrowth* first = m_growth.GetRecord(0)) {
        const HRESULT hr = SetLevel(first->level);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

HRESULT CCharData::CopyFrom(CCharData* source) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Copying onto itself must stop here, because ClearState would wipe the very data about to be
    // copied.
    if (source == this) return S_OK;
    ClearState();
    m_id = source->m_id;
    m_define = source->m_define;
    m_profile = source->m_profile;
    m_stats = source->m_stats;
    m_baseStats = source->m_baseStats;
    m_presetA = source->m_presetA;
    m_presetB = source->m_presetB;
    HRESULT hr = m_growth.CopyFrom(source->m_growth);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // Has to run before the grid is rebuilt: it releases the old skills and clears the grid with
    // them, and the lookups below need the new ones.
    hr = CopyOwnedSkills(&source->m_skills);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    CopyDataText(m_deckName, source->m_deckName);
    m_deckTable = source->m_deckTable;
    std::copy(&source->m_decks[0][0], &source->m_decks[0][0] + CHAR_DECKS * GRID_ROWS, &m_decks[0][0]);
    m_side = source->m_side;
    m_area = source->m_area;
    for (DWORD i = 0; i < GRID_CELLS; ++i) {
        const SCharSkill* cell = source->m_grid.set[i];
        // The source's cells point at the source's skills, which it frees itself. Looking the name
        // up here gives this character's own skill, or an empty cell when there is none.
        SetEquippedSkill(static_cast<LONG>(i), cell ? FindOwnedSkill(cell->current.name) : nullptr);
    }
    return m_item.CopyFrom(&source->m_item);
}

// ---- names

const WCHAR* CCharData::GetDisplayName() const {
    if (!m_define) return u"";
    return IsAltHeroName() ? m_define->altDisplayName : m_define->displayName;
}

const WCHAR* CCharData::GetDisplayName2() const {
    if (!m_define) return u"";
    return IsAltHeroName() ? m_define->AltSecondName() : m_define->SecondName();
}

const WCHAR* CCharData::GetProfileText(DWORD n) const {
    if (!m_profile || n != 0 || m_profile->textCount <= 0) return nullptr;
    return m_profile->text;
}

void CCharData::SetDeckName(const WCHAR* name) {
    CopyDataText(m_deckName, name);
}

// ---- level and stats

HRESULT CCharData::SetLevel(DWORD level) {
    const SCharGrowth* growth = m_growth.FindLevel(level);
    if (!growth) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : level %u", level);
    m_stats.SetGrowth(*growth);
    m_baseStats.SetGrowth(*growth);
    // Puts HP into both blocks and then fills it to the maximum. This has to precede UpdateStats,
    // which with keepState true carries the HP held at that moment into the rebuilt stats.
    InrSetHp(m_stats.hp);
    RecoverHpPercent(kFullPercent);
    return UpdateStats(true);
}

// Starts again from the base block, so modifiers and item effects are never added twice however
// often it runs. With keepState true, HP and the gauge fields, the gauge maximum included, are
// carried over from before; a changed gauge maximum takes hold through a call with false, as
// EquipItem makes.
HRESULT CCharData::UpdateStats(bool keepState) {
    const SCharStats before = m_stats;
    m_stats = m_baseStats;
    // The two maxima are summed in 64 bits and clamped once after all item effects, so the order
    // of the effects does not change the result.
    LONGLONG maxHp = m_stats.maxHp;
    LONGLONG gaugeMax = m_stats.gaugeMax;
    if (m_attackModifier) {
        for (const SDataEffect& e : m_attackModifier->current.effects) {
            if (e.kind == EFFECT_ATTACK_UP) m_stats.attackBonus += e.value;
            if (e.kind == EFFECT_ATTACK_DOWN) m_stats.attackBonus -= e.value;
        }
    }
    if (m_defenceModifier) {
        for (const SDataEffect& e : m_defenceModifier->current.effects) {
            if (e.kind == EFFECT_DEFENCE_UP) m_stats.defenceBonus += e.value;
            if (e.kind == EFFECT_DEFENCE_DOWN) m_stats.defenceBonus -= e.value;
        }
    }
    if (!m_item.IsEmpty()) {
        for (DWORD i = 0; i < ITEM_EFFECTS; ++i) {
            const LONG value = m_item.GetEffectValue(i);
            // Kinds come in pairs, odd adding and even subtracting the value: 1 and 2 maximum HP,
            // 3 and 4 attack, 5 and 6 defence, 7 and 8 gauge maximum. Other kinds have no effect
            // on the stats.
            switch (m_item.GetEffectKind(i)) {
                case 1:
                    maxHp += value;
                    break;
                case 2:
                    maxHp -= value;
                    break;
                case 3:
                    m_stats.attackBonus += value;
                    break;
                case 4:
                    m_stats.attackBonus -= value;
                    break;
                case 5:
                    m_stats.defenceBonus += value;
                    break;
                case 6:
                    m_stats.defenceBonus -= value;
                    break;
                case 7:
                    gaugeMax += value;
                    break;
                case 8:
                    gaugeMax -= value;
                    break;
                default:
                    break;
            }
        }
    }
    // A negative sum becomes 1: a maximum of 100 with an item taking 130 gives -30, stored as 1.
    // The upper bound keeps the cast to LONG in range.
    m_stats.maxHp = maxHp < 0 ? 1 : static_cast<LONG>(std::min<LONGLONG>(maxHp, 0x7FFFFFFF));
    m_stats.gaugeMax = static_cast<SHORT>(gaugeMax < 0 ? 1 : std::min<LONGLONG>(gaugeMax, GAUGE_LIMIT));
    for (SCharSkill* skill : m_grid.set) {
        if (!skill) continue;
        const HRESULT hr = skill->ApplyStats(&m_stats, false);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    if (keepState) {
        // The rebuilt maximum may be lower than before, so kept HP is cut to it: 180 HP under a
        // new maximum of 150 becomes 150.
        m_stats.hp = std::max<LONG>(0, std::min(before.hp, m_stats.maxHp));
        m_stats.gaugeRemaining = before.gaugeRemaining;
        m_stats.gaugeTarget = before.gaugeTarget;
        m_stats.gaugeMax = before.gaugeMax;
        m_stats.activeGauge = before.activeGauge;
    }
    return S_OK;
}

void CCharData::GetStats(SCharStats* current, SCharStats* base) const {
    if (current) *current = m_stats;
    if (base) *base = m_baseStats;
}

// ---- HP

// HP is kept in both blocks, so that an update from the base stats keeps it.
void CCharData::InrSetHp(LONG value) {
    // The limit is the current maximum, item effects included, not the one of the base block.
    // Taking the 0 bound last means a negative maximum still yields 0.
    const LONG hp = std::max<LONG>(0, std::min(value, m_stats.maxHp));
    m_stats.hp = hp;
    m_baseStats.hp = hp;
}

void CCharData::SetHp(LONG value) {
    InrSetHp(value);
}

void CCharData::AddHp(LONG delta) {
    // Widened before adding, since a large delta on top of the current HP could overflow a LONG. A
    // negative delta is damage and stops at 0.
    const LONGLONG hp = static_cast<LONGLONG>(m_stats.hp) + delta;
    InrSetHp(static_cast<LONG>(std::max<LONGLONG>(std::min<LONGLONG>(hp, m_stats.maxHp), 0)));
}

// Adds a share of the maximum to the current HP rather than setting HP to that share. The division
// drops the fraction: 33 percent of 250 adds 82. At 100 percent any HP from 0 up ends at the
// maximum.
void CCharData::RecoverHpPercent(LONG percent) {
    const LONGLONG hp = m_stats.hp + static_cast<LONGLONG>(m_stats.maxHp) * percent / 100;
    InrSetHp(static_cast<LONG>(std::max<LONGLONG>(std::min<LONGLONG>(hp, m_stats.maxHp), 0)));
}

DWORD CCharData::GetHpColor(LONG hp, LONG maxHp) {
    // A maximum of 0 would divide by zero below, so it takes the colour of the lowest band.
    if (maxHp == 0) return 0xFFFF8400;
    // The percentage is cut to a whole number before the bands are tested: 159 of 200 is 79, which
    // falls in the band from 60.
    const LONGLONG p = static_cast<LONGLONG>(hp) * 100 / maxHp;
    if (p >= 80) return 0xFF1BFF31;
    if (p >= 60) return 0xFFCDFF6E;
    if (p >= 40) return 0xFFFFFC60;
    if (p >= 20) return 0xFFFFA460;
    return 0xFFFF8400;
}

// ---- gauges

void CCharData::SetActiveGauge(LONG value) {
    // The bound is the general gauge limit, not this character's gaugeMax, so the active gauge may
    // stand above its own maximum.
    m_stats.activeGauge = static_cast<SHORT>(InrClampGauge(value));
}

void CCharData::FillActiveGauge() {
    SetActiveGauge(m_stats.gaugeMax);
}

// Asking for more than there is empties the gauge instead of failing; the answer is what is left,
// not what was taken.
LONG CCharData::ConsumeActiveGauge(LONG value) {
    SetActiveGauge(static_cast<LONG>(InrClampGauge(static_cast<LONGLONG>(m_stats.activeGauge) - value)));
    return m_stats.activeGauge;
}

void CCharData::HalveActiveGauge() {
    SetActiveGauge(m_stats.activeGauge / 2);
}

// Leaves the target alone, so the remaining value may exceed it until ChargeActiveGauge next cuts
// it back to the target.
void CCharData::AddGaugeRemaining(LONG value) {
    if (!m_define) return;
    m_stats.gaugeRemaining =
        static_cast<SHORT>(InrClampGauge(static_cast<LONGLONG>(m_stats.gaugeRemaining) + value));
}

LONG CCharData::SetGaugeRemaining(LONG value) {
    const LONG v = value <= 0 ? 0 : InrClampGauge(value);
    m_stats.gaugeRemaining = static_cast<SHORT>(v);
    m_stats.gaugeTarget = static_cast<SHORT>(v);
    return v;
}

// Passing time lowers the remaining wait and raises the active gauge by the same amount. With 30
// remaining and a time of 50, remaining ends at 0, 20 goes to the overflow and the active gauge
// still gains the full 50, up to its limit.
void CCharData::ChargeActiveGauge(LONG time, bool noReload) {
    if (!m_define) return;
    LONGLONG remaining = static_cast<LONGLONG>(m_stats.gaugeRemaining) - time;
    // Must be read before the clamp below, which would lose the part beyond zero. The overflow
    // adds up over calls until SetGaugeTargetForSkill or ClearState resets it.
    if (remaining < 0) m_gaugeOverflow = static_cast<LONG>(m_gaugeOverflow - remaining);
    remaining = std::max<LONGLONG>(std::min<LONGLONG>(remaining, m_stats.gaugeTarget), 0);
    m_stats.gaugeRemaining = static_cast<SHORT>(remaining);
    SetActiveGauge(InrClampGauge(static_cast<LONGLONG>(m_stats.activeGauge) + time));
    if (!noReload) TickSkillReloads(time);
}

void CCharData::TickSkillReloads(LONG time) {
    if (!m_define) return;
    for (SCharSkill* skill : m_grid.set)
        if (skill) skill->TickReload(time);
}

// Normally the wait is what the active gauge lacks to its maximum: 100 with 40 filled leaves 60.
// When the area's row is full and no skill in it has uses left, the wait becomes the shortest
// reload instead, so reloads of 120, 80, 200 and 95 give 80.
void CCharData::RecalcGaugeRemaining() {
    LONG target = m_stats.gaugeMax;
    LONG remaining = m_stats.gaugeMax - m_stats.activeGauge;
    if (InrIsArea(m_area)) {
        bool exhausted = true;
        LONG shortest = GAUGE_LIMIT;
        for (const SCharSkill* skill : m_grid.cells[m_area]) {
            // One empty cell or one skill with uses is enough to make the row count as not
            // exhausted.
            if (!skill || skill->HasUses()) {
                exhausted = false;
                break;
            }
            shortest = std::min<LONG>(shortest, skill->reload);
        }
        if (exhausted) {
            target = shortest;
            remaining = shortest;
        }
    }
    m_stats.gaugeTarget = static_cast<SHORT>(target);
    m_stats.gaugeRemaining = static_cast<SHORT>(InrClampGauge(remaining));
}

// For a skill with uses the wait is its cost less the active gauge: cost 60 with 45 filled leaves
// 15, and a gauge above the cost leaves 0. With no skill, the same sum is made against 100.
// Without a definition nothing changes and the answer is false.
bool CCharData::SetGaugeTargetForSkill(const SCharSkill* skill) {
    if (!m_define) return false;
    LONG target = kNoSkillWait;
    LONG remaining = kNoSkillWait - m_stats.activeGauge;
    bool wait = true;
    if (skill) {
        target = skill->current.gaugeCost;
        remaining = target - m_stats.activeGauge;
        wait = !skill->HasUses();
        if (wait) remaining = kNoSkillWait;
    }
    m_stats.gaugeRemaining = static_cast<SHORT>(InrClampGauge(remaining));
    m_stats.gaugeTarget = static_cast<SHORT>(target);
    m_gaugeOverflow = 0;
    return wait;
}

// The outputs get the stored values without the correction; just the ratio includes it. Remaining
// 60 of 100 with a correction of 10 gives 0.5. A target of 0 answers 0 and avoids the division.
float CCharData::GetGaugeRemainingRatio(LONG* remaining, LONG* target) const {
    if (remaining) *remaining = m_stats.gaugeRemaining;
    if (target) *target = m_stats.gaugeTarget;
    if (m_stats.gaugeTarget <= 0) return 0.0f;
    const float t = m_stats.gaugeTarget;
    return std::clamp(m_stats.gaugeRemaining / t - m_gaugeCorrection / t, 0.0f, 1.0f);
}

// Measured against the current gauge target, not gaugeMax, so it reaches 1 as soon as the target
// is covered.
float CCharData::GetActiveGaugeRatio(LONG* active, LONG* target) const {
    if (active) *active = m_stats.activeGauge;
    if (target) *target = m_stats.gaugeTarget;
    if (m_stats.gaugeTarget <= 0) return 0.0f;
    return std::clamp(static_cast<float>(m_stats.activeGauge) / m_stats.gaugeTarget, 0.0f, 1.0f);
}

// ---- owned skills

HRESULT CCharData::HasSkill(const WCHAR* name) {
    // S_FALSE also passes SUCCEEDED, so a caller must compare with S_OK to learn whether the skill
    // is owned.
    if (!name) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    return FindOwnedSkill(name) ? S_OK : S_FALSE;
}

SCharSkill* CCharData::FindOwnedSkill(const WCHAR* name) {
    return static_cast<SCharSkill*>(m_skills.FindOrNull(name));
}

// Compares the low 16 bits of the id, so 0x10005 finds skill 5. The walk uses the map's own
// position, so it must not be called from inside another walk over the owned skills.
SCharSkill* CCharData::FindOwnedSkillById(DWORD id) {
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext()) {
        auto* skill = static_cast<SCharSkill*>(p);
        if (skill->current.id == static_cast<WORD>(id)) return skill;
    }
    return nullptr;
}

// Differs from AddSkillFromRecord in reporting an owned skill as S_FALSE rather than S_OK; in both
// cases the skill's marks and explanation stay as they are.
HRESULT CCharData::AddOwnedSkill(const SSkillData* record, const SExplanation* explanation) {
    if (!record) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    if (FindOwnedSkill(record->name)) return S_FALSE;
    return AddSkillFromRecord(record, true, explanation);
}

HRESULT CCharData::AddSkillFromRecord(const SSkillData* record, bool acquired,
                                      const SExplanation* explanation) {
    if (!record) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    if (FindOwnedSkill(record->name)) return S_OK;
    std::unique_ptr<SCharSkill> skill(new (std::nothrow) SCharSkill);
    if (!skill) return LogDxAndPass(SRC_LOC, E_OUTOFMEMORY);
    skill->SetFromRecord(record);
    skill->SetAcquired(acquired);
    skill->SetNew(acquired);
    skill->explanation = explanation;
    // The map takes ownership only once Add has succeeded. Until release is called, a failure lets
    // the unique_ptr delete the skill.
    const HRESULT hr = m_skills.Add(skill->base.name, skill.get());
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    skill.release();
    return S_OK;
}

// Takes over the source's base record and marks, not its other running state such as the reload.
// With acquired true a new skill gets both marks and the source's flags are ignored; with false
// the source's two marks are written, even onto a skill already owned.
HRESULT CCharData::AddSkillFromSave(const SCharSkill* source, bool acquired,
                                    const SExplanation* explanation) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    HRESULT hr = AddSkillFromRecord(&source->base, acquired, explanation);
    if (FAILED(hr)) return hr;
    if (!acquired) {
        SCharSkill* skill = FindOwnedSkill(source->base.name);
        skill->SetAcquired(source->flags & SKILL_FLAG_ACQUIRED);
        skill->SetNew(source->flags & SKILL_FLAG_NEW);
    }
    return S_OK;
}

HRESULT CCharData::CopyOwnedSkills(CNameMap* source) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // The source must be another character's map: passing this character's own would empty it
    // before the walk begins.
    ReleaseOwnedSkills();
    for (void* p = source->GetAt(0); p; p = source->GetNext()) {
        const auto* skill = static_cast<const SCharSkill*>(p);
        const HRESULT hr = AddSkillFromSave(skill, false, skill->explanation);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    return S_OK;
}

// Decks survive this because they hold names rather than pointers. Removing the map entries after
// the deletes keeps later lookups from finding freed skills.
void CCharData::ReleaseOwnedSkills() {
    // Nothing may keep pointing at the skills once they are gone.
    m_grid.Clear();
    m_attackModifier = nullptr;
    m_defenceModifier = nullptr;
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext())
        delete static_cast<SCharSkill*>(p);
    m_skills.RemoveAll();
}

const SExplanation* CCharData::InrFindExplanation(CExplanationList* list, const WCHAR* skillName) const {
    if (!list || !m_define) return nullptr;
    WCHAR key[DATA_TEXT_UNITS] = {};
    // A character name of 6 letters gives a key of the first 11 characters of the skill name, plus
    // one unit for the terminator. The minimum below keeps long names inside the key buffer.
    const DWORD n = DataTextLength(m_define->name, CHAR_NAME_UNITS) + kExplanationKeyExtra;
    CopyDataText(key, std::min<DWORD>(n + 1, DATA_TEXT_UNITS), skillName);
    return list->Find(m_define->SkillExplanationFile(), key);
}

// Both callers have checked the definition and the record, which are used here without a test. A
// skill already owned is not an error: it is registered again, and the registry keeps the flags it
// has.
HRESULT CCharData::InrAcquire(const SSkillData* record) {
    HRESULT hr = AddOwnedSkill(record, InrFindExplanation(&g_SkillExplanationList, record->name));
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    const SCharSkill* owned = FindOwnedSkill(record->name);
    hr = GetAcquiredSkillRegistry()->Register(m_define->name, record->name, owned->flags);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    return S_OK;
}

HRESULT CCharData::AcquireSkill(const WCHAR* name) {
    if (!name) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    if (!m_define) return LogDxAndPass(SRC_LOC, E_FAIL);
    const SSkillData* record = g_UniqueSkillDataList.Find(m_define->SkillFile(), name);
    if (!record) return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : skill \"%s\"", name);
    return InrAcquire(record);
}

HRESULT CCharData::AcquireSkillById(DWORD id) {
    if (!m_define) return LogDxAndPass(SRC_LOC, E_FAIL);
    const SSkillData* record = g_UniqueSkillDataList.FindSkillById(m_define->SkillFile(), id);
    if (!record) return LogHr(HR_ENTRY_NOT_FOUND, SRC_LOC, LOG_ERROR, u"error : skill id %u", id);
    return InrAcquire(record);
}

// ---- grid and area

SCharSkill* CCharData::GetGridSkill(DWORD row, DWORD column) const {
    return row < GRID_ROWS && column < GRID_COLUMNS ? m_grid.cells[row][column] : nullptr;
}

HRESULT CCharData::SetGridSkill(DWORD row, DWORD column, SCharSkill* skill) {
    if (row >= GRID_ROWS || column >= GRID_COLUMNS) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // Cells are numbered row by row, so with four columns row 2, column 1 is entry 9. The grid
    // stores the bare pointer, so the skill must be one this character owns.
    m_grid.Set(row * GRID_COLUMNS + column, skill);
    ApplySkillBonuses();
    return S_OK;
}

HRESULT CCharData::SetEquippedSkill(LONG index, SCharSkill* skill) {
    if (index < -1 || index >= static_cast<LONG>(GRID_CELLS)) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // With -1 and a full grid nothing is placed, yet the call answers S_OK.
    if (index == -1) {
        for (DWORD i = 0; i < GRID_CELLS; ++i) {
            if (!m_grid.set[i]) {
                m_grid.Set(i, skill);
                break;
            }
        }
    } else {
        m_grid.Set(static_cast<DWORD>(index), skill);
    }
    ApplySkillBonuses();
    return S_OK;
}

// Works in two passes: first all owned skills lose their column marks and go back to 100 percent,
// then the first two columns give theirs. Resetting the whole map, not just the grid, is what
// takes the bonus from a skill that has left the grid.
void CCharData::ApplySkillBonuses() {
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext()) {
        auto* skill = static_cast<SCharSkill*>(p);
        skill->flags &= ~(SKILL_FLAG_COLUMN0 | SKILL_FLAG_COLUMN1);
        skill->attackPercent = kFullPercent;
        skill->defencePercent = kFullPercent;
        skill->ApplyStats(&m_stats, false);
    }
    // Comes after the reset, so that a character without column bonuses also ends with clean marks
    // and percentages.
    if (m_define && (m_define->flags & DEFINE_FLAG_NO_COLUMN_BONUS)) return;
    for (auto& row : m_grid.cells) {
        if (SCharSkill* skill = row[0]) {
            skill->flags |= SKILL_FLAG_COLUMN0;
            skill->attackPercent = SKILL_COLUMN_BONUS;
            skill->defencePercent = kFullPercent;
            skill->ApplyStats(&m_stats, false);
        }
        if (SCharSkill* skill = row[1]) {
            skill->flags |= SKILL_FLAG_COLUMN1;
            skill->attackPercent = kFullPercent;
            skill->defencePercent = SKILL_COLUMN_BONUS;
            skill->ApplyStats(&m_stats, false);
        }
    }
}

// Attack and defence are tracked apart, so one skill may fill both places, and a skill without
// such effects replaces neither. The stats change at the next UpdateStats, not here.
void CCharData::SetEquipModifiers(SCharSkill* skill) {
    if (!skill) return;
    for (const SDataEffect& e : skill->current.effects) {
        if (e.kind == EFFECT_ATTACK_UP || e.kind == EFFECT_ATTACK_DOWN) m_attackModifier = skill;
        if (e.kind == EFFECT_DEFENCE_UP || e.kind == EFFECT_DEFENCE_DOWN) m_defenceModifier = skill;
    }
}

void CCharData::ScaleSkillUses(LONG percent) {
    for (void* p = m_skills.GetAt(0); p; p = m_skills.GetNext())
        static_cast<SCharSkill*>(p)->SetUsesPercent(percent);
}

bool CCharData::CanUseRow() const {
    if (!InrIsArea(m_area)) return false;
    for (const SCharSkill* skill : m_grid.cells[m_area])
        if (skill && skill->IsUsable(m_stats.activeGauge)) return true;
    return false;
}

bool CCharData::HasActiveRowSkill() const {
    if (!InrIsArea(m_area)) return false;
    for (const SCharSkill* skill : m_grid.cells[m_area])
        if (skill && (skill->flags & SKILL_FLAG_ACTIVE_ROW)) return true;
    return false;
}

void CCharData::CycleArea() {
    // The order is 0, 2, 1 and back to 0, that is A, C, B. An area of -1 stays -1.
    if (m_area == 0) {
        m_area = 2;
    } else if (m_area == 2) {
        m_area = 1;
    } else if (m_area == 1) {
        m_area = 0;
    }
}

// ---- decks

HRESULT CCharData::SaveDeck(DWORD n) {
    if (n >= CHAR_DECKS) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    for (DWORD r = 0; r < GRID_ROWS; ++r) {
        // Emptied first, so that a cell with no skill is saved as an empty name and not as the one
        // from an earlier save.
        m_decks[n][r] = {};
        for (DWORD c = 0; c < GRID_COLUMNS; ++c)
            if (const SCharSkill* skill = m_grid.cells[r][c])
                CopyDataText(m_decks[n][r].skills[c], skill->current.name);
    }
    return S_OK;
}

HRESULT CCharData::LoadDeck(DWORD n, SSkillGrid* out) {
    if (n >= CHAR_DECKS || !out) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const SSkillDeckElement* const rows[GRID_ROWS] = {&m_decks[n][0], &m_decks[n][1], &m_decks[n][2]};
    return BuildGrid(out, rows);
}

HRESULT CCharData::BuildGrid(SSkillGrid* out, const SSkillDeckElement* const rows[GRID_ROWS]) {
    if (!out || !rows) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    out->Clear();
    for (DWORD r = 0; r < GRID_ROWS; ++r) {
        if (!rows[r]) continue;
        for (DWORD c = 0; c < GRID_COLUMNS; ++c) {
            const WCHAR* name = rows[r]->skills[c];
            SCharSkill* skill = FindOwnedSkill(name);
            // The skill is given by character name, not to this object directly, so the lookup is
            // repeated. If it still finds nothing, the cell is left empty and the build goes on.
            if (!skill && name[0]) {
                GiveSkillByName(GetNameText(), name);
                skill = FindOwnedSkill(name);
            }
            out->Set(r * GRID_COLUMNS + c, skill);
        }
    }
    return S_OK;
}

HRESULT CCharData::CopyGrid(SSkillGrid* out, const SSkillGrid* source) {
    if (!out || !source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // The source may be the output itself.
    const SSkillGrid from = *source;
    // Matching by id gives pointers to this character's skills. One it does not own becomes an
    // empty cell; unlike BuildGrid, nothing is acquired.
    for (DWORD i = 0; i < GRID_CELLS; ++i)
        out->Set(i, from.set[i] ? FindOwnedSkillById(from.set[i]->current.id) : nullptr);
    return S_OK;
}

HRESULT CCharData::BuildGridFromDeck(SSkillGrid* out, const WCHAR* deckName) {
    if (!out) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    out->Set(0, nullptr);
    if (!m_deckTable) return S_OK;
    // A null deck name stands for the character's own deck name, which therefore has to be set
    // beforehand; BuildDefaultGrid relies on this.
    const SSkillDeck* deck = m_deckTable->FindDeck(deckName ? deckName : m_deckName);
    if (!deck) return S_FALSE;
    return BuildGrid(out, deck->rows);
}

HRESULT CCharData::BuildDefaultGrid() {
    if (!m_deckTable) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const HRESULT hr = BuildGridFromDeck(&m_grid, nullptr);
    ApplySkillBonuses();
    return hr;
}

// SaveDeck reads the character's grid, so the grid serves as a work area for each deck in turn.
// That is why the source's real grid is copied last, and why a failure midway leaves a deck's
// skills in it.
HRESULT CCharData::CopyDecks(CCharData* source) {
    if (!source) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    for (DWORD n = 0; n < CHAR_DECKS; ++n) {
        SSkillGrid deck{};
        HRESULT hr = source->LoadDeck(n, &deck);
        if (SUCCEEDED(hr)) hr = CopyGrid(&m_grid, &deck);
        if (SUCCEEDED(hr)) hr = SaveDeck(n);
        if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    }
    const HRESULT hr = CopyGrid(&m_grid, &source->m_grid);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    SetDeckName(source->m_deckName);
    return S_OK;
}

// ---- equipment

HRESULT CCharData::EquipItem(DWORD slot, const CItemData* item) {
    if (slot != 0) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    if (item) {
        m_item.CopyFrom(item);
    } else {
        m_item.Clear();
    }
    // False lets the item's gauge maximum take hold and returns the gauges to their base values.
    // HP is not lost, since InrSetHp keeps it in the base block as well.
    return UpdateStats(false);
}

const CItemData* CCharData::GetEquippedItem(DWORD slot) const {
    return slot == 0 && !m_item.IsEmpty() ? &m_item : nullptr;
}
