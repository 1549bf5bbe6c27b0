// The one battle control: the six fighters of the two sides, the turn chain's head and the
// current action's targets, the chain counters and the battle's statistics. A static object that
// every part of the battle reaches directly. Main thread only.
#pragma once

#include "Game/battlepart/BattleParam.h"
#include "Game/battlepart/battlecommon/BattleChar.h"

constexpr DWORD BATTLE_SIDE_SLOTS = 3;
constexpr DWORD BATTLE_TARGETS = 3;

// Control flags.
constexpr DWORD BATTLE_CTRL_VOICE_STARTED = 0x10;        // a voice was started for the current text
constexpr DWORD BATTLE_CTRL_KEEP_DEAD_TARGETS = 0x40000;  // main target fell during a chained skill
constexpr DWORD BATTLE_CTRL_SCRIPT_POSITIONS = 0x80000;   // script position arguments valid
constexpr DWORD BATTLE_CTRL_OWN_SIDE_SKILL = 0x2000000;   // also suppresses the motion flip
constexpr DWORD BATTLE_CTRL_END_REQUESTED = 0x80000000;

class CBattleCtrl {
public:
    CBattleCtrl();
    ~CBattleCtrl();
    CBattleCtrl(const CBattleCtrl&) = delete;
    CBattleCtrl& operator=(const CBattleCtrl&) = delete;

    // Clears the six fighters, the head, the targets, the counters and the flags.
    void ResetAll();

    // A present fighter (one whose data has a definition) or null; a side above 1 or a position
    // above 2 is reported as E_INVALIDARG.
    CBattleChar* GetCharacter(DWORD side, DWORD position);
    // The slot, present or not; null only for bad indexes.
    CBattleChar* GetCharacterSlot(DWORD side, DWORD position);
    LONG CountCharacters(DWORD side);
    // side × 3 + position, or -1.
    LONG FindCharacterIndex(const CBattleChar* character) const;
    // Each present fighter of the side with a valid side value goes to the list of its row, in
    // position order; the lists end with null.
    HRESULT SortByRow(DWORD side, CBattleChar* row0[BATTLE_SIDE_SLOTS + 1], CBattleChar* row1[BATTLE_SIDE_SLOTS + 1],
                      CBattleChar* row2[BATTLE_SIDE_SLOTS + 1]);

    // The turn chain's head: the fighter whose turn it is, or null.
    CBattleChar* GetHead() const { return m_head; }
    // Makes the fighter (or none) the head, with the turn flag and gauge remaining 0.
    HRESULT SetTurnOrNone(CBattleChar* character);

    // The current action's targets; null for empty entries and indexes of 3 or more.
    CBattleChar* GetTarget(DWORD index) const { return index < BATTLE_TARGETS ? m_targets[index] : nullptr; }
    void SetTarget(DWORD index, CBattleChar* character) {
        if (index < BATTLE_TARGETS) m_targets[index] = character;
    }
    DWORD CountTargets() const;
    DWORD CountMarkedTargets() const;

    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    bool IsFlag(DWORD bits) const { return (m_flags & bits) != 0; }
    void SetFlag(DWORD bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }

    // The partner whose skill the command menu chose for a chain, or null.
    CBattleChar* GetChainCharacter() const { return m_chainCharacter; }
    void SetChainCharacter(CBattleChar* character) { m_chainCharacter = character; }
    LONG GetChainCount() const { return m_chainCount; }
    LONG GetChainRate() const { return m_chainRate; }

    LONG GetBestChainCount() const { return m_bestChainCount; }
    LONG GetBestChainRate() const { return m_bestChainRate; }
    LONG GetBestDamageTotal() const { return m_bestDamageTotal; }

private:
    DWORD m_flags = 0;
    CBattleChar m_chars[BATTLE_SIDES * BATTLE_SIDE_SLOTS];
    CBattleChar* m_head = nullptr;
    CBattleChar* m_targets[BATTLE_TARGETS] = {};
    CBattleChar* m_chainCharacter = nullptr;
    LONG m_chainCount = 0;
    LONG m_chainRate = 100;
    LONG m_bestChainCount = 0;
    LONG m_bestChainRate = 0;
    LONG m_bestDamageTotal = 0;
};

extern CBattleCtrl g_BattleCtrl;
