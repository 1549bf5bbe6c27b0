/*
 * Keeps a battle's shared state around one array of fighters, indexed by side and position.
 * AdvanceTime turns elapsed time into ticks, ChargeGauges feeds them to the gauges, and
 * BuildTurnChain orders the ready fighters, with m_head the one whose turn it is. GetTargets fills
 * the target list from the acting fighter's skill, and PrepareDamage then works on that list, so
 * targets have to be gathered first. Chain values and totals build up over several actions until
 * they are reset. BattleStart comes before all of this, since it creates the animation player and
 * clears the previous state.
 */
#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include <algorithm>

#include "Common/eso/EsoPlayer.h"
#include "Common/SaveControl/LocalSave.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"

CBattleCtrl g_BattleCtrl;

namespace {

constexpr SBattleAnchor kDefaultAnchors[BATTLE_ANCHORS] = {{400, 410}, {175, 380}, {625, 380}};
constexpr float kLookOffsetY = 40.0f;
constexpr const WCHAR* kDefaultCommonScript = u"BtlCom";
// Battle script variables: globals below the split, locals from it.
constexpr DWORD kScriptVariableSplit = 0x8000;
// Owned-skill column flags and their share of the skill's time.
constexpr LONG kColumn0TimePercent = 120;
constexpr LONG kColumn1TimePercent = 80;
// Target kinds 3..9 aim at rows of side 0.
constexpr DWORD kFirstRowKind = 3;
constexpr DWORD kLastRowKind = 9;
// Indexed by the kind minus 3, then by row: kind 5 takes entry 2 and so aims at rows 0 and 2.
constexpr bool kKindRows[kLastRowKind - kFirstRowKind + 1][3] = {
    {true, false, false}, {true, true, false}, {true, false, true}, {false, true, false},
    {false, true, true},  {false, false, true}, {true, true, true},
};

LONG InrGaugeRemaining(const CBattleChar& c) {
    LONG remaining = 0;
    c.GetGaugeRemainingRatio(&remaining, nullptr);
    return remaining;
}

// The sum is made in 64 bits, so it cannot wrap before it is held between 0 and the limit.
void InrAddTicks(DWORD* ticks, LONGLONG add) {
    *ticks = DWORD(std::clamp<LONGLONG>(LONGLONG(*ticks) + add, 0, BATTLE_TICK_LIMIT));
}

// The display level of a per-row skill value.
LONG InrRowValueLevel(LONG value) {
    // 33 and less, negative values included, give level 0, 34 to 66 give 1 and 67 to 100 give 2.
    // Anything above 100 falls back to 0.
    if (value <= 33) return 0;
    if (value <= 66) return 1;
    return value <= 100 ? 2 : 0;
}

HRESULT InrInvalidArgument(const SSrcLoc* location) {
    return BattleReportError(location, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
}

// The offset is set after the reset so that the reset cannot undo it.
void InrResetEsoCamera() {
    EsoCamera()->Reset();
    EsoCamera()->SetLookOffset(0.0f, kLookOffsetY, 0.0f);
}

}  // namespace

CBattleCtrl::CBattleCtrl() { ResetAll(); }

CBattleCtrl::~CBattleCtrl() { ResetAll(); }

// Shared by the constructor, the destructor and BattleStart, so it has to work both on a fresh
// object and after a battle. The links to fighters (turn, targets, interrupted, chain) go back to
// null together with the fighters they point to.
void CBattleCtrl::ResetAll() {
    ReleaseCommonScript();
    for (CBattleChar& c : m_chars) c.Clear();
    m_flags = 0;
    InrResetAnchors();
    m_Step = -1;  // before the first phase
    m_bestChainCount = m_bestChainRate = m_bestDamageTotal = 0;
    m_TimeRemainder = 0;
    m_Ticks = 0;
    m_TickLimit = 0;
    for (WCHAR* label : m_HitLabels) label[0] = 0;
    // The player is emptied only if it had loaded something, and destroyed in either case.
    if (m_pEsoPlay && m_pEsoPlay->IsLoaded()) m_pEsoPlay->Clear();
    m_pEsoPlay.reset();
    m_head = nullptr;
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    m_TargetMode = -1;
    m_pMainTarget = m_pSwitch = nullptr;
    m_pInterrupted = nullptr;
    m_ActionTotal = m_InterruptTotal = 0;
    m_DamageCtrl.Reset();
    m_chainCharacter = nullptr;
    m_chainCount = 0;
    m_chainRate = BATTLE_NO_CHAIN_RATE;
    for (CActionAIDecisionFactor& record : m_AIRecords) record.Reset();
}

// ResetAll has just released the animation player, so a new one is created for each battle. The
// result arrays are zeroed here because ResetAll does not touch them.
HRESULT CBattleCtrl::BattleStart() {
    ResetAll();
    if (!m_pEsoPlay) {
        m_pEsoPlay.reset(new (std::nothrow) CTestESOPlay());
        if (!m_pEsoPlay) return InrInvalidArgument(SRC_LOC);
    }
    const HRESULT hr = m_pEsoPlay->Init(false);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.");
    InrResetEsoCamera();
    InrResetAnchors();
    m_ActionTotal = m_InterruptTotal = 0;
    std::fill(std::begin(m_Damage), std::end(m_Damage), 0);
    std::fill(std::begin(m_Recovery), std::end(m_Recovery), 0);
    std::fill(std::begin(m_GaugeShift), std::end(m_GaugeShift), 0);
    m_chainCount = 0;
    m_chainRate = BATTLE_NO_CHAIN_RATE;
    m_bestChainCount = m_bestChainRate = m_bestDamageTotal = 0;
    return S_OK;
}

// Besides the camera this gives up the turn: the whole chain is unlinked and nobody acts until a
// turn is set or a chain is built again.
HRESULT CBattleCtrl::ResetCamera() {
    InrResetEsoCamera();
    EsoCamera()->Update();
    SetTurnOrNone(nullptr);
    InrResetAnchors();
    return S_OK;
}

// The old script is released before the new one is set up. A null or empty name selects the
// default script.
HRESULT CBattleCtrl::LoadCommonScript(const WCHAR* name) {
    ReleaseCommonScript();
    HRESULT hr = m_CommonScript.Init(&g_GlobalVariables, g_CurrentLocalVariables, kScriptVariableSplit,
                                     GetBattleScriptCommandTable(), BATTLE_SCRIPT_COMMAND_COUNT, nullptr);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Initialize Error");
    const WCHAR* file = name && name[0] ? name : kDefaultCommonScript;
    hr = m_CommonScript.LoadAndStart(file);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Failed Load Common Script. [%s]", file);
    // The name is stored only after a successful load. The release above emptied it, so it stays
    // empty when loading fails.
    CopyWideByBytes(m_CommonScriptName, sizeof m_CommonScriptName, file);
    return S_OK;
}

// The stored name serves only to identify the script in error reports.
HRESULT CBattleCtrl::RunCommonScript(CTaskInfo* task, CWork_Battle* context, const WCHAR* label) {
    return RunBattleScriptSection(&m_CommonScript, task, context, label, m_CommonScriptName);
}

void CBattleCtrl::ReleaseCommonScript() {
    m_CommonScriptName[0] = 0;
    m_CommonScript.Release();
}

void CBattleCtrl::ResetCharacterScripts() {
    for (CBattleChar& c : m_chars)
        if (c.GetDefine()) c.GetScript()->ResetStacks();
}

// The slot is cleared before anything else, so null data is the way to empty a position and counts
// as success.
HRESULT CBattleCtrl::SetupCharacter(CTaskInfo* task, DWORD side, DWORD position, CCharData* data, SHORT control) {
    CBattleChar* c = GetCharacterSlot(side, position);
    if (!c) return E_INVALIDARG;
    c->Clear();
    if (!data) return S_OK;
    const HRESULT hr = c->Setup(task, LONG(side), LONG(position), data);
    if (FAILED(hr))
        return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Battle Char Setup Error. [%d][%d]", side, position);
    // This comes after Setup because Setup takes a control value from the source data, which the
    // caller's value has to replace.
    c->SetControl(control);
    return S_OK;
}

void CBattleCtrl::InrResetAnchors() { std::copy(std::begin(kDefaultAnchors), std::end(kDefaultAnchors), m_Anchors); }

// The one range check for side and position that the slot lookups rely on. It answers the slot
// even when nobody stands in it; GetCharacter is the variant that answers null for an empty slot.
CBattleChar* CBattleCtrl::GetCharacterSlot(DWORD side, DWORD position) {
    if (side >= BATTLE_SIDES || position >= BATTLE_SIDE_SLOTS) {
        InrInvalidArgument(SRC_LOC);
        return nullptr;
    }
    return &m_chars[side * BATTLE_SIDE_SLOTS + position];
}

CBattleChar* CBattleCtrl::GetCharacter(DWORD side, DWORD position) {
    CBattleChar* c = GetCharacterSlot(side, position);
    // A slot counts as occupied when its character has a definition; dead fighters are therefore
    // still answered.
    return c && c->GetDefine() ? c : nullptr;
}

LONG CBattleCtrl::CountCharacters(DWORD side) {
    if (side >= BATTLE_SIDES) {
        InrInvalidArgument(SRC_LOC);
        return 0;
    }
    LONG n = 0;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p)
        if (m_chars[side * BATTLE_SIDE_SLOTS + p].GetDefine()) ++n;
    return n;
}

// Compares addresses, so a copy of a fighter is not found. The second position of side 1 gives 1 *
// 3 + 1 = 4.
LONG CBattleCtrl::FindCharacterIndex(const CBattleChar* character) const {
    for (LONG i = 0; i < LONG(BATTLE_FIGHTERS); ++i)
        if (character == &m_chars[i]) return i;
    return -1;
}

// Each list has one place more than a side has positions, so even with the entire side in one row
// a null ends it. Within a row the position order is kept, and dead fighters are included.
HRESULT CBattleCtrl::SortByRow(DWORD side, CBattleChar* row0[BATTLE_SIDE_SLOTS + 1],
                               CBattleChar* row1[BATTLE_SIDE_SLOTS + 1], CBattleChar* row2[BATTLE_SIDE_SLOTS + 1]) {
    if (side >= BATTLE_SIDES || !row0 || !row1 || !row2) return InrInvalidArgument(SRC_LOC);
    CBattleChar** rows[3] = {row0, row1, row2};
    DWORD counts[3] = {};
    for (CBattleChar** r : rows)
        for (DWORD i = 0; i <= BATTLE_SIDE_SLOTS; ++i) r[i] = nullptr;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p) {
        CBattleChar& c = m_chars[side * BATTLE_SIDE_SLOTS + p];
        const LONG row = c.GetArea();
        if (!c.GetDefine() || c.GetSide() < 0 || c.GetSide() > 1 || row < 0 || row > 2) continue;
        rows[row][counts[row]++] = &c;
    }
    return S_OK;
}

void CBattleCtrl::HealAll() {
    for (CBattleChar& c : m_chars) {
        if (!c.GetDefine()) continue;
        c.RecoverHpPercent(100);
        c.ScaleSkillUses(100);
    }
}

HRESULT CBattleCtrl::UpdateAllCharacters(INT elapsedMs) {
    for (CBattleChar& c : m_chars) {
        if (!c.GetDefine()) continue;
        const HRESULT hr = c.UpdatePlaying(elapsedMs);
        if (FAILED(hr)) return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Error.");
    }
    return S_OK;
}

// Time short of a full tick is carried over to the next call, so no milliseconds are lost between
// frames. If a tick lasted 100 ms, a remainder of 70 and 50 new ms would give one tick and leave
// 20. Negative time counts as 0.
LONG CBattleCtrl::AdvanceTime(LONG elapsedMs) {
    const LONGLONG total = m_TimeRemainder + std::max<LONGLONG>(elapsedMs, 0);
    m_TimeRemainder = LONG(total % BATTLE_TICK_MS);
    const float fraction = float(m_TimeRemainder) / float(BATTLE_TICK_MS);
    // The living fighters get the started part of the next tick, from 0 to just below 1.
    for (CBattleChar& c : m_chars)
        if (c.GetDefine() && !c.IsDead()) c.SetGaugeCorrection(fraction);
    return LONG(total / BATTLE_TICK_MS);
}

// Charges one tick at a time and does not stop when a gauge fills, so several fighters can become
// ready in one call. With no ticks nothing is charged, but anyReady is still answered.
HRESULT CBattleCtrl::ChargeGauges(LONG ticks, bool* anyReady) {
    for (LONG t = 0; t < ticks; ++t) {
        InrAddTicks(&m_Ticks, 1);
        for (CBattleChar& c : m_chars)
            if ((c.GetBattleFlags() & BATTLE_CHAR_SET_UP) && !c.IsDead()) c.ChargeActiveGauge(1, false);
    }
    if (anyReady) {
        *anyReady = false;
        for (const CBattleChar& c : m_chars)
            if ((c.GetBattleFlags() & BATTLE_CHAR_SET_UP) && !c.IsDead() && c.IsGaugeReady()) *anyReady = true;
    }
    return S_OK;
}

// Time stops at the tick limit or as soon as a fighter without define flag 2 is dead. The limit of
// 0 that ResetAll leaves counts as reached at once, so a limit must be set before time can flow.
bool CBattleCtrl::IsTimeFlowOver() {
    if (m_Ticks >= m_TickLimit) return true;
    for (const CBattleChar& c : m_chars)
        if (c.GetDefine() && !c.HasDefineFlag2() && c.IsDead()) return true;
    return false;
}

// Only the links and the acting flag go; the gauges keep their values, so a chain can be built
// again from them.
HRESULT CBattleCtrl::UnlinkTurnChain() {
    for (CBattleChar& c : m_chars) {
        c.Unlink();
        c.RemoveBattleFlags(BATTLE_CHAR_ACTING);
    }
    m_head = nullptr;
    return S_OK;
}

// Within a side the largest remaining gauge acts first. With 10, 30 and 20 at positions 0, 1 and 2
// the sort gives positions 0, 2, 1; each is linked in front of the last, so the turns go 1, 2, 0.
// Side 1 is linked after side 0, so its ready fighters act before those of side 0.
HRESULT CBattleCtrl::BuildTurnChain() {
    UnlinkTurnChain();
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        CBattleChar* ready[BATTLE_SIDE_SLOTS] = {};
        DWORD n = 0;
        for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p) {
            CBattleChar& c = m_chars[side * BATTLE_SIDE_SLOTS + p];
            if (c.GetDefine() && c.IsGaugeReady() && !c.IsDead()) ready[n++] = &c;
        }
        // Equal values are exchanged too: the lower position ends up linked last, so it acts first.
        for (DWORD i = 0; i + 1 < n; ++i)
            for (DWORD j = i + 1; j < n; ++j)
                if (InrGaugeRemaining(*ready[i]) >= InrGaugeRemaining(*ready[j])) std::swap(ready[i], ready[j]);
        for (DWORD i = 0; i < n; ++i) {
            ready[i]->LinkBefore(m_head);
            m_head = ready[i];
        }
    }
    // Only the fighter that gets the turn loses its remaining gauge. The others keep theirs until
    // EndTurn reaches them.
    if (m_head) {
        m_head->AddBattleFlags(BATTLE_CHAR_ACTING);
        m_head->SetGaugeRemaining(0);
    }
    return S_OK;
}

// Moves on through GetPrev, because BuildTurnChain linked the later actors first. The answer is
// false when the chain is used up or there was none.
bool CBattleCtrl::EndTurn() {
    if (!m_head) return false;
    m_head->RemoveBattleFlags(BATTLE_CHAR_ACTING);
    m_head = m_head->GetPrev();
    if (m_head) {
        m_head->AddBattleFlags(BATTLE_CHAR_ACTING);
        m_head->SetGaugeRemaining(0);
    }
    return m_head != nullptr;
}

// Replaces the whole chain by this one fighter: those still waiting for a turn are unlinked and
// need a new BuildTurnChain. Null leaves nobody with the turn.
CBattleChar* CBattleCtrl::SetTurn(CBattleChar* character) {
    UnlinkTurnChain();
    m_head = character;
    if (character) {
        character->AddBattleFlags(BATTLE_CHAR_ACTING);
        character->SetGaugeRemaining(0);
    }
    return character;
}

HRESULT CBattleCtrl::SetTurnOrNone(CBattleChar* character) {
    SetTurn(character);
    return S_OK;
}

// Using a skill costs time that the others gain, but only when the acting fighter is
// player-controlled. With a gauge cost of 50 and the column 0 flag the effective cost is 60: the
// clock and the other living fighters' gauges advance by 60, while the user's own reloads advance
// by the plain 50.
HRESULT CBattleCtrl::ApplySkillTime() {
    const SCharSkill* skill = m_head ? m_head->GetSelectedSkill() : nullptr;
    if (!skill || m_head->GetControl() != 0) return S_OK;
    const LONG time = skill->current.gaugeCost;
    const LONG cost = SkillEffectiveCost(skill);
    InrAddTicks(&m_Ticks, cost);
    const bool halveOtherSide = m_head->GetBattleFlags() & BATTLE_CHAR_CHAIN_FOLLOW;
    for (CBattleChar& c : m_chars) {
        if (!c.GetDefine()) continue;
        if (&c == m_head) {
            c.TickSkillReloads(time);
            continue;
        }
        if (c.IsDead()) continue;
        const bool wasReady = c.IsGaugeReady();
        // When the actor follows up in a chain, the opposing side gains only half, 30 out of 60,
        // while the actor's own side still gains in full.
        c.ChargeActiveGauge(halveOtherSide && c.GetSide() != m_head->GetSide() ? cost * 50 / 100 : cost, false);
        // Only a gauge that this skill filled is handled and marked; one that was ready before is
        // left as it was. ClearReadyMarks later looks for this mark.
        if (!wasReady && c.IsGaugeReady()) {
            c.OnGaugeReady();
            c.AddBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL);
        }
    }
    return S_OK;
}

HRESULT CBattleCtrl::ClearReadyMarks() {
    for (CBattleChar& c : m_chars) {
        if (!c.GetDefine() || c.IsDead()) continue;
        // The mark is tested before the next line removes it. Computer-controlled fighters keep
        // their remaining gauge as it is.
        if ((c.GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL) && c.GetControl() == 0) c.RecalcGaugeRemaining();
        c.RemoveBattleFlags(BATTLE_CHAR_GAUGE_BY_SKILL | BATTLE_CHAR_CHAIN_FOLLOW | BATTLE_CHAR_NO_TARGET);
    }
    return S_OK;
}

// Answers 0 when ready and 1 when not, also when nobody has the turn or side 1 has it. The first
// occupied position of side 1 alone decides, and a side 1 without fighters is an error.
HRESULT CBattleCtrl::CheckOpponentReady() {
    if (!m_head || m_head->GetSide() == 1) return 1;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p)
        if (const CBattleChar* c = GetCharacter(1, p)) return c->IsGaugeReady() ? 0 : 1;
    return BattleReportError(SRC_LOC, LOG_ERROR, E_FAIL, u"", u"Error.");
}

// Rebuilds the target list from the user's selected skill and answers its first entry; without a
// user or a skill the list stays empty. A single-target skill works around the chosen target's
// side and row, kinds 3 to 9 on fixed rows of side 0, and other kinds around the user's own row.
CBattleChar* CBattleCtrl::GetTargets(CBattleChar* user) {
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    const SCharSkill* skill = user ? user->GetSelectedSkill() : nullptr;
    if (!skill) return nullptr;
    const bool keepDead = m_flags & BATTLE_CTRL_KEEP_DEAD_TARGETS;
    DWORD n = 0;
    // A fighter enters once, while the list has room.
    auto add = [&](CBattleChar* c) {
        if (n < BATTLE_TARGETS && std::find(m_targets, m_targets + n, c) == m_targets + n) m_targets[n++] = c;
    };
    auto valid = [&](const CBattleChar& c) { return c.GetDefine() && (keepDead || !c.IsDead()); };
    const DWORD kind = skill->current.targetKind;
    if (kind == SKILL_TARGET_SINGLE) {
        if (user->GetTarget()) {
            const LONG side = user->GetTargetSide();
            const LONG row = user->GetTargetRow();
            // The side test in the loop condition keeps an unset side of -1 from indexing the
            // array.
            for (DWORD p = 0; side >= 0 && side < LONG(BATTLE_SIDES) && p < BATTLE_SIDE_SLOTS; ++p) {
                CBattleChar& c = m_chars[side * BATTLE_SIDE_SLOTS + p];
                if (valid(c) && (c.GetArea() == row || skill->CanTarget(row, c.GetArea()))) add(&c);
            }
        } else {
            // Without a chosen target the first valid fighter of side 1 is taken, and the loop
            // ends as soon as one is in.
            for (DWORD p = 0; p < BATTLE_SIDE_SLOTS && !n; ++p)
                if (valid(m_chars[BATTLE_SIDE_SLOTS + p])) add(&m_chars[BATTLE_SIDE_SLOTS + p]);
        }
    } else if (kind >= kFirstRowKind && kind <= kLastRowKind) {
        for (LONG row = 0; row < 3; ++row) {
            if (!kKindRows[kind - kFirstRowKind][row]) continue;
            for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p) {
                CBattleChar& c = m_chars[p];
                // There is no chosen row here, so CanTarget gets -1 in its place.
                if (valid(c) && (c.GetArea() == row || skill->CanTarget(-1, c.GetArea()))) add(&c);
            }
        }
    } else {
        const LONG side = user->GetSide();
        const LONG row = user->GetArea();
        for (DWORD p = 0; side >= 0 && side < LONG(BATTLE_SIDES) && p < BATTLE_SIDE_SLOTS; ++p) {
            CBattleChar& c = m_chars[side * BATTLE_SIDE_SLOTS + p];
            // The flag that keeps dead targets has no effect in this branch: dead fighters on the
            // user's own side are left out.
            if (c.GetDefine() && !c.IsDead() && (c.GetArea() == row || skill->CanTarget(row, c.GetArea()))) add(&c);
        }
    }
    // A target about to step out of the skill's reach is marked: it takes the hit first.
    for (DWORD i = 0; i < n; ++i) {
        CBattleChar* t = m_targets[i];
        const SCharSkill* own = t->GetSelectedSkill();
        if (!own || !(own->current.targetFlags & SKILL_ROW_MOVE)) continue;
        const LONG row = t->GetArea();
        // The move is only tried out: the row it leads to is read and the old row put back, so the
        // target stays where it is.
        t->MoveRow();
        const LONG moved = t->GetArea();
        t->SetArea(row);
        if (skill->CanTarget(user->GetTargetRow(), moved))
            t->RemoveBattleFlags(BATTLE_CHAR_NO_TARGET);
        else
            t->AddBattleFlags(BATTLE_CHAR_NO_TARGET);
    }
    // Each marked target is moved to the front in turn while the rest keep their order. From a, B,
    // C with B and C marked, the first step gives B, a, C and the second C, B, a.
    for (DWORD i = 1; i < BATTLE_TARGETS; ++i)
        if (m_targets[i] && (m_targets[i]->GetBattleFlags() & BATTLE_CHAR_NO_TARGET))
            std::rotate(m_targets, m_targets + i, m_targets + i + 1);
    return m_targets[0];
}

// Marks are 0 for a row out of reach, 1 for a row the skill also reaches, 2 for a row aimed at and
// 3 for an aimed row of a skill with a category above 1. The optional values are filled before the
// skill is checked, so they are set even when no skill is selected.
HRESULT CBattleCtrl::GetRowMarks(CBattleChar* user, LONG marks[3], LONG values[3]) {
    if (!user || !marks) return InrInvalidArgument(SRC_LOC);
    std::fill(marks, marks + 3, 0);
    if (values)
        for (LONG row = 0; row < 3; ++row) values[row] = InrRowValueLevel(user->GetSkillRowValue(row));
    const SCharSkill* skill = user->GetSelectedSkill();
    if (!skill) return S_OK;
    const DWORD kind = skill->current.targetKind;
    if (kind == SKILL_TARGET_SINGLE) {
        const LONG chosen = user->GetTargetRow();
        // With no valid row chosen yet, all marks stay 0.
        if (chosen < 0 || chosen > 2) return S_OK;
        for (LONG row = 0; row < 3; ++row) marks[row] = row == chosen ? 2 : skill->CanTarget(chosen, row) ? 1 : 0;
    } else if (kind >= kFirstRowKind && kind <= kLastRowKind) {
        for (LONG row = 0; row < 3; ++row)
            marks[row] = kKindRows[kind - kFirstRowKind][row] ? 2 : skill->CanTarget(-1, row) ? 1 : 0;
    } else {
        return S_OK;
    }
    // A skill that is neither an attack nor a move marks the rows it hits apart.
    if (skill->current.category > 1)
        for (LONG row = 0; row < 3; ++row)
            if (marks[row] == 2) marks[row] = 3;
    return S_OK;
}

// Fills the three result arrays in step with the target list, so index i belongs to target i. They
// are zeroed first, which leaves 0 for empty places and for everything when nobody has the turn. A
// failure is passed on and ends the loop.
HRESULT CBattleCtrl::PrepareDamage() {
    std::fill(std::begin(m_Damage), std::end(m_Damage), 0);
    std::fill(std::begin(m_Recovery), std::end(m_Recovery), 0);
    std::fill(std::begin(m_GaugeShift), std::end(m_GaugeShift), 0);
    if (!m_head) return S_OK;
    for (DWORD i = 0; i < BATTLE_TARGETS; ++i) {
        m_DamageCtrl.Init(m_targets[i]);
        // The chain rate counts only for an actor not on side 1; side 1 uses the full rate.
        m_DamageCtrl.SetRate(m_head->GetSide() == 1 ? BATTLE_FULL_RATE : m_chainRate);
        if (!m_targets[i]) continue;
        const HRESULT hr = m_DamageCtrl.Calculate(m_head, m_head->GetSelectedSkill());
        if (FAILED(hr)) return hr;
        m_Damage[i] = m_DamageCtrl.GetDamage();
        m_Recovery[i] = m_DamageCtrl.GetRecovery();
        m_GaugeShift[i] = m_DamageCtrl.GetGaugeShift();
    }
    return S_OK;
}

// An action without a skill breaks the chain; otherwise the count rises by one and the skill's
// bonus is added to the rate. PrepareDamage reads the rate, so the order of the two calls decides
// whether this skill's own bonus counts for its damage.
HRESULT CBattleCtrl::UpdateChain() {
    const SCharSkill* skill = m_head ? m_head->GetSelectedSkill() : nullptr;
    if (!skill) {
        m_chainCount = 0;
        m_chainRate = BATTLE_NO_CHAIN_RATE;
        return S_OK;
    }
    m_chainCount = std::clamp<LONG>(m_chainCount + 1, 0, BATTLE_CHAIN_LIMIT);
    // The skill's chain bonus is the value after its chain flags.
    m_chainRate = std::clamp<LONG>(m_chainRate + skill->current.value14b, 0, BATTLE_CHAIN_LIMIT);
    return S_OK;
}

// Drops the first target and moves the others up; the answer is null once the list has run out.
CBattleChar* CBattleCtrl::ShiftTargets() {
    m_targets[0] = m_targets[1];
    m_targets[1] = m_targets[2];
    m_targets[2] = nullptr;
    return m_targets[0];
}

DWORD CBattleCtrl::CountTargets() const {
    return DWORD(std::count_if(std::begin(m_targets), std::end(m_targets), [](CBattleChar* t) { return t; }));
}

DWORD CBattleCtrl::CountMarkedTargets() const {
    return DWORD(std::count_if(std::begin(m_targets), std::end(m_targets), [](CBattleChar* t) {
        return t && (t->GetBattleFlags() & BATTLE_CHAR_NO_TARGET);
    }));
}

// While an actor is interrupted only the interrupting action's total is cleared. The interrupted
// action's total and the chain survive, even when alsoChain is set.
void CBattleCtrl::ResetTotals(bool alsoChain) {
    if (m_pInterrupted) {
        m_InterruptTotal = 0;
        return;
    }
    m_ActionTotal = 0;
    if (alsoChain) {
        m_chainCount = 0;
        m_chainRate = BATTLE_NO_CHAIN_RATE;
    }
}

// Books the value to the interrupting action while an actor is interrupted, else to the normal
// one. Negative values lower the total, but not below 0.
void CBattleCtrl::AddToTotal(LONG value) {
    LONG& total = m_pInterrupted ? m_InterruptTotal : m_ActionTotal;
    total = LONG(std::clamp<LONGLONG>(LONGLONG(total) + value, 0, BATTLE_TOTAL_LIMIT));
}

// Has to run before ResetTotals or a broken chain clears the values it compares. The best values
// only rise here.
void CBattleCtrl::RecordStatistics() {
    m_bestChainCount = std::max(m_bestChainCount, m_chainCount);
    m_bestChainRate = std::max(m_bestChainRate, m_chainRate);
    m_bestDamageTotal = std::max(m_bestDamageTotal, GetTotal());
}

// A null label leaves the stored one in place, while an empty text clears it.
void CBattleCtrl::SetHitLabels(const WCHAR* first, const WCHAR* second) {
    const WCHAR* given[2] = {first, second};
    for (DWORD i = 0; i < 2; ++i)
        if (given[i]) CopyWideByBytes(m_HitLabels[i], sizeof m_HitLabels[i], given[i]);
}

// A call with either coordinate at 0 or below is ignored as a whole, so the anchor keeps its
// former place.
void CBattleCtrl::SetAnchor(DWORD index, LONG x, LONG y) {
    if (index < BATTLE_ANCHORS && x > 0 && y > 0) m_Anchors[index] = {x, y};
}

CActionAIDecisionFactor* CBattleCtrl::PrepareAIRecord(DWORD side, DWORD position) {
    CBattleChar* self = GetCharacterSlot(side, position);
    if (!self) return nullptr;
    CActionAIDecisionFactor& record = m_AIRecords[side * BATTLE_SIDE_SLOTS + position];
    record.SetRoutineId(WORD(self->GetControl()));
    record.SetSelf(self);
    // GetCharacterSlot has already refused any side but 0 and 1, so this gives the opposing one.
    const DWORD other = 1 - side;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p)
        if (CBattleChar* opponent = GetCharacter(other, p)) record.SetOpponent(p, opponent);
    record.SetBattleTime(m_Ticks);
    return &record;
}

// Without a label the script runs on from where it stands. A label that cannot be found is only
// reported, and the answer S_OK tells the caller that the section is over without having run.
HRESULT RunBattleScriptSection(CBattleScript* script, CTaskInfo* task, CWork_Battle* context,
                               const WCHAR* label, const WCHAR* scriptName) {
    if (!script || !task || !context) return InrInvalidArgument(SRC_LOC);
    if (label && FAILED(script->Goto(label, nullptr, true))) {
        BattleReportError(SRC_LOC, LOG_REPORT, S_OK, u"", u"Jump Scene Is Skip. [%s@%s]", label, scriptName);
        return S_OK;
    }
    const HRESULT hr = script->Run(task, context);
    if (FAILED(hr))
        return BattleReportError(SRC_LOC, LOG_ERROR, hr, u"", u"Script Process Error. [%s@%s]",
                                 label ? label : u"", scriptName);
    // The success code is passed on unchanged, because it tells a script that waits for the next
    // frame from one that ended.
    return hr;
}

// Column 0 skills cost 120 percent and column 1 skills 80, so a cost of 50 becomes 60 or 40. The
// column 0 flag wins if both are set, and fractions are dropped: 33 at 80 percent gives 26.
LONG SkillEffectiveCost(const SCharSkill* skill) {
    if (!skill) return 0;
    const LONG percent = (skill->flags & SKILL_FLAG_COLUMN0)   ? kColumn0TimePercent
                         : (skill->flags & SKILL_FLAG_COLUMN1) ? kColumn1TimePercent
                                                               : 100;
    return skill->current.gaugeCost * percent / 100;
}
