#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include "Game/battlepart/battlecommon/BattleCommon.h"

CBattleCtrl g_BattleCtrl;

CBattleCtrl::CBattleCtrl() { ResetAll(); }

CBattleCtrl::~CBattleCtrl() { ResetAll(); }

void CBattleCtrl::ResetAll() {
    for (CBattleChar& c : m_chars) {
        c.Clear();
        c.SetBattleFlags(0);
    }
    m_flags = 0;
    m_head = nullptr;
    for (CBattleChar*& t : m_targets) t = nullptr;
    m_chainCharacter = nullptr;
    m_chainCount = 0;
    m_chainRate = 100;
    m_bestChainCount = m_bestChainRate = m_bestDamageTotal = 0;
}

CBattleChar* CBattleCtrl::GetCharacterSlot(DWORD side, DWORD position) {
    if (side >= BATTLE_SIDES || position >= BATTLE_SIDE_SLOTS) {
        BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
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
        BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
        return 0;
    }
    LONG n = 0;
    for (DWORD p = 0; p < BATTLE_SIDE_SLOTS; ++p)
        if (m_chars[side * BATTLE_SIDE_SLOTS + p].GetDefine()) ++n;
    return n;
}

LONG CBattleCtrl::FindCharacterIndex(const CBattleChar* character) const {
    for (LONG i = 0; i < LONG(BATTLE_SIDES * BATTLE_SIDE_SLOTS); ++i)
        if (character == &m_chars[i]) return i;
    return -1;
}

HRESULT CBattleCtrl::SortByRow(DWORD side, CBattleChar* row0[BATTLE_SIDE_SLOTS + 1],
                               CBattleChar* row1[BATTLE_SIDE_SLOTS + 1], CBattleChar* row2[BATTLE_SIDE_SLOTS + 1]) {
    if (side >= BATTLE_SIDES || !row0 || !row1 || !row2)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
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

HRESULT CBattleCtrl::SetTurnOrNone(CBattleChar* character) {
    for (CBattleChar& c : m_chars) c.SetBattleFlags(c.GetBattleFlags() & ~BATTLE_CHAR_ACTING);
    m_head = character;
    if (character) {
        character->SetBattleFlags(character->GetBattleFlags() | BATTLE_CHAR_ACTING);
        character->SetGaugeRemaining(0);
    }
    return S_OK;
}

DWORD CBattleCtrl::CountTargets() const {
    DWORD n = 0;
    for (CBattleChar* t : m_targets)
        if (t) ++n;
    return n;
}

DWORD CBattleCtrl::CountMarkedTargets() const {
    DWORD n = 0;
    for (CBattleChar* t : m_targets)
        if (t && (t->GetBattleFlags() & BATTLE_CHAR_NO_TARGET)) ++n;
    return n;
}
