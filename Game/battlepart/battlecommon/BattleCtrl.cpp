#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include <algorithm>

#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"

CBattleCtrl g_BattleCtrl;

namespace {

constexpr SBattleAnchor kDefaultAnchors[BATTLE_ANCHORS] = {{400, 410}, {175, 380}, {625, 380}};
constexpr float kLookOffsetY = 40.0f;
// Definition flag of a member that does not count as a fighter.
constexpr DWORD kDefineNonFighter = 0x2;

HRESULT InrInvalidArgument(const SSrcLoc* location) {
    return BattleReportError(location, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
}

void InrResetEsoCamera() {
    EsoCamera()->Reset();
    EsoCamera()->SetLookOffset(0.0f, kLookOffsetY, 0.0f);
}

}  // namespace

CBattleCtrl::CBattleCtrl() { ResetAll(); }

CBattleCtrl::~CBattleCtrl() { ResetAll(); }

void CBattleCtrl::ResetAll() {
    for (CBattleChar& c : m_chars) {
        c.Clear();
        c.SetBattleFlags(0);
    }
    m_flags = 0;
    InrResetAnchors();
    m_Step = 0;
    m_bestChainCount = m_bestChainRate = m_bestDamageTotal = 0;
    m_TimeRemainder = 0;
    m_Ticks = 0;
    m_TickLimit = 0;
    for (WCHAR* label : m_HitLabels) label[0] = 0;
    if (m_pEsoPlay && m_pEsoPlay->IsLoaded()) m_pEsoPlay->Clear();
    m_pEsoPlay.reset();
    m_head = nullptr;
    std::fill(std::begin(m_targets), std::end(m_targets), nullptr);
    m_TargetMode = -1;
    m_pMainTarget = m_pSwitch = nullptr;
    m_pInterrupted = nullptr;
    m_ActionTotal = m_InterruptTotal = 0;
    m_chainCharacter = nullptr;
    m_chainCount = 0;
    m_chainRate = BATTLE_NO_CHAIN_RATE;
    for (CActionAIDecisionFactor& record : m_AIRecords) record.Reset();
}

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

HRESULT CBattleCtrl::ResetCamera() {
    InrResetEsoCamera();
    EsoCamera()->Update();
    SetTurnOrNone(nullptr);
    InrResetAnchors();
    return S_OK;
}

void CBattleCtrl::InrResetAnchors() { std::copy(std::begin(kDefaultAnchors), std::end(kDefaultAnchors), m_Anchors); }

CBattleChar* CBattleCtrl::GetCharacterSlot(DWORD side, DWORD position) {
    if (side >= BATTLE_SIDES || position >= BATTLE_SIDE_SLOTS) {
        InrInvalidArgument(SRC_LOC);
        return nullptr;
    }
    return &m_chars[side * BATTLE_SIDE_SLOTS + position];
}

CBattleChar* CBattleCtrl::GetCharacter(DWORD side, DWORD position) {
    CBattleChar* c = GetCharacterSlot(side, position);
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

LONG CBattleCtrl::FindCharacterIndex(const CBattleChar* character) const {
    for (LONG i = 0; i < LONG(BATTLE_FIGHTERS); ++i)
        if (character == &m_chars[i]) return i;
    return -1;
}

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

LONG CBattleCtrl::AdvanceTime(LONG elapsedMs) {
    const LONGLONG total = m_TimeRemainder + std::max<LONGLONG>(elapsedMs, 0);
    m_TimeRemainder = LONG(total % BATTLE_TICK_MS);
    const float fraction = float(m_TimeRemainder) / float(BATTLE_TICK_MS);
    for (CBattleChar& c : m_chars)
        if (c.GetDefine() && !c.IsDead()) c.SetGaugeCorrection(fraction);
    return LONG(total / BATTLE_TICK_MS);
}

bool CBattleCtrl::IsTimeFlowOver() {
    if (m_Ticks >= m_TickLimit) return true;
    for (const CBattleChar& c : m_chars)
        if (c.GetDefine() && !(c.GetDefine()->flags & kDefineNonFighter) && c.IsDead()) return true;
    return false;
}

HRESULT CBattleCtrl::SetTurnOrNone(CBattleChar* character) {
    for (CBattleChar& c : m_chars) c.SetBattleFlags(c.GetBattleFlags() & ~BATTLE_CHAR_ACTING);
    m_head = character;
    if (character) {
        character->SetBattleFlags(character->GetBattleFlags() | BATTLE_CHAR_ACTING);
        character->SetGaugeRemaining(0);
    }
    return S_OK;
}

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

void CBattleCtrl::AddToTotal(LONG value) {
    LONG& total = m_pInterrupted ? m_InterruptTotal : m_ActionTotal;
    total = LONG(std::clamp<LONGLONG>(LONGLONG(total) + value, 0, BATTLE_TOTAL_LIMIT));
}

void CBattleCtrl::RecordStatistics() {
    m_bestChainCount = std::max(m_bestChainCount, m_chainCount);
    m_bestChainRate = std::max(m_bestChainRate, m_chainRate);
    m_bestDamageTotal = std::max(m_bestDamageTotal, GetTotal());
}

void CBattleCtrl::SetHitLabels(const WCHAR* first, const WCHAR* second) {
    const WCHAR* given[2] = {first, second};
    for (DWORD i = 0; i < 2; ++i)
        if (given[i]) CopyWideByBytes(m_HitLabels[i], sizeof m_HitLabels[i], given[i]);
}

void CBattleCtrl::SetAnchor(DWORD index, LONG x, LONG y) {
    if (index < BATTLE_ANCHORS && x > 0 && y > 0) m_Anchors[index] = {x, y};
}

CActionAIDecisionFactor* CBattleCtrl::PrepareAIRecord(DWORD side, DWORD position) {
    CBattleChar* self = GetCharacterSlot(side, position);
    if (!self) return nullptr;
    CActionAIDecisionFactor& record = m_AIRecords[side * BATTLE_SIDE_SLOTS + position];
    record.SetRoutineId(WORD(self->GetPresetValueA()));
    record.SetSelf(self);
    const DWORD other = 1 - side;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p)
        if (CBattleChar* opponent = GetCharacter(other, p)) record.SetOpponent(p, opponent);
    record.SetBattleTime(m_Ticks);
    return &record;
}
