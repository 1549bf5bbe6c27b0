// The one battle control: the six fighters of the two sides, the battle's time base with its
// gauge ticks, the turn chain's head and the current action's targets, the per-target results of
// the damage calculation, the chain counters and damage totals, the battle's statistics, its
// sprite-animation player with the camera anchors, and the fighters' AI records. A static object
// that every part of the battle reaches directly. Main thread only.
#pragma once

#include <memory>

#include "Game/battlepart/BattleParam.h"
#include "Game/battlepart/ai/ActionAIDecisionFactor.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/DamageCtrl.h"
#include "Game/battlepart/battlescript/BattleScript.h"

class CTestESOPlay;

constexpr DWORD BATTLE_SIDE_SLOTS = 3;
constexpr DWORD BATTLE_FIGHTERS = BATTLE_SIDES * BATTLE_SIDE_SLOTS;
constexpr DWORD BATTLE_TARGETS = 3;
constexpr DWORD BATTLE_ANCHORS = 3;
constexpr DWORD BATTLE_HIT_LABEL_CHARS = 254;
constexpr DWORD BATTLE_COMMON_SCRIPT_CHARS = 255;

// One gauge tick is 35 ms of battle time; the tick counter stops at 99,999,999.
constexpr LONG BATTLE_TICK_MS = 35;
constexpr DWORD BATTLE_TICK_LIMIT = 99999999;
constexpr LONG BATTLE_CHAIN_LIMIT = 9999;
constexpr LONG BATTLE_TOTAL_LIMIT = 999999;
constexpr LONG BATTLE_NO_CHAIN_RATE = 100;

// Control flags.
constexpr DWORD BATTLE_CTRL_RESULT_FLAGS = 0x70000;   // cleared together by ClearResultFlags
constexpr DWORD BATTLE_CTRL_VOICE_STARTED = 0x10;        // a voice was started for the current text
constexpr DWORD BATTLE_CTRL_DAMAGE_APPLIED = 0x10000;    // the action's damage was applied
constexpr DWORD BATTLE_CTRL_KEEP_DEAD_TARGETS = 0x40000;  // main target fell during a chained skill
constexpr DWORD BATTLE_CTRL_SCRIPT_POSITIONS = 0x80000;   // script position arguments valid
constexpr DWORD BATTLE_CTRL_SKILL_INFO_OPEN = 0x1000000;  // the fighters' motions stand meanwhile
constexpr DWORD BATTLE_CTRL_OWN_SIDE_SKILL = 0x2000000;   // also suppresses the motion flip
constexpr DWORD BATTLE_CTRL_END_REQUESTED = 0x80000000;

struct SBattleAnchor {
    LONG x;
    LONG y;
};

class CBattleCtrl {
public:
    CBattleCtrl();
    ~CBattleCtrl();
    CBattleCtrl(const CBattleCtrl&) = delete;
    CBattleCtrl& operator=(const CBattleCtrl&) = delete;

    // ---- life cycle
    // Everything back to the empty state: the six fighters cleared, flags, anchors at their
    // defaults, flow values, statistics, time base, hit labels, head, targets, interrupted actor,
    // totals, the sprite-animation player released and the AI records reset.
    void ResetAll();
    // ResetAll, then the sprite-animation player (made when missing, E_INVALIDARG when it can't
    // be) initialised, the camera reset with the look offset (0, 40, 0), the totals, results and
    // chain cleared and the statistics zero.
    HRESULT BattleStart();
    CTestESOPlay* GetEsoPlayer() const { return m_pEsoPlay.get(); }
    // Camera reset, look offset (0, 40, 0), camera updated, turn chain unlinked, anchor defaults.
    HRESULT ResetCamera();

    // ---- the common script
    // Initialised anew with the scenario's variable sets and the battle command table ("Initialize
    // Error" when that fails), then loaded and started; an empty or missing name means "BtlCom".
    // The name is kept on success (at most 255 characters); a failure is reported with it.
    HRESULT LoadCommonScript(const WCHAR* name);
    // Runs the common script for the battle task, from the label when one is given; a label the
    // script lacks is reported, not as an error, and the section counts as done (0). 1: run again
    // next frame; 0: done. Task and context are required (E_INVALIDARG).
    HRESULT RunCommonScript(CTaskInfo* task, CWork_Battle* context, const WCHAR* label);
    void ReleaseCommonScript();
    // The call stacks of every present fighter's own script are emptied.
    void ResetCharacterScripts();
    const WCHAR* GetCommonScriptName() const { return m_CommonScriptName; }
    CBattleScript* GetCommonScript() { return &m_CommonScript; }

    // ---- fighters
    // The slot cleared, then, with character data, set up from it (reported as "Battle Char Setup
    // Error. [side][position]" when that fails) and given the control value (0 player, else the
    // computer). Side above 1 or position above 2: E_INVALIDARG.
    HRESULT SetupCharacter(CTaskInfo* task, DWORD side, DWORD position, CCharData* data, SHORT control);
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
    // Every present fighter back to full HP and full skill uses.
    void HealAll();
    // Every present fighter's playing animation steps by the elapsed time; the first failure is
    // reported and answered.
    HRESULT UpdateAllCharacters(INT elapsedMs);

    // ---- time
    // Adds the elapsed battle time and answers the whole ticks in it; the rest (below 35 ms)
    // stays, and its fraction of a tick smooths every present, living fighter's gauge display.
    LONG AdvanceTime(LONG elapsedMs);
    LONG GetTimeRemainder() const { return m_TimeRemainder; }
    DWORD GetTicks() const { return m_Ticks; }
    // For each tick the tick counter rises and every set-up, living fighter's gauge charges by 1;
    // *anyReady tells whether one of them is then ready.
    HRESULT ChargeGauges(LONG ticks, bool* anyReady);
    // The tick count at which the time flow ends (compared unsigned: -1 never ends it).
    void SetTickLimit(DWORD limit) { m_TickLimit = limit; }
    DWORD GetTickLimit() const { return m_TickLimit; }
    // The tick limit is reached, or a present fighter that counts as one (definition flag 2
    // clear) is dead.
    bool IsTimeFlowOver();

    // ---- turns
    // The turn chain's head: the fighter whose turn it is, or null.
    CBattleChar* GetHead() const { return m_head; }
    // Every fighter out of the turn chain and without the turn flag; no head.
    HRESULT UnlinkTurnChain();
    // The ready, living fighters chained in turn order: a ready side-1 fighter first, within a
    // side the one with the greatest gauge remaining, on a tie the lower position. The head gets
    // the turn flag and gauge remaining 0.
    HRESULT BuildTurnChain();
    // The head passes the turn to the fighter linked before it (none right after a build); true
    // while there is a head.
    bool EndTurn();
    // Makes the fighter (or none) the only one in the chain and the head, with the turn flag and
    // gauge remaining 0.
    CBattleChar* SetTurn(CBattleChar* character);
    HRESULT SetTurnOrNone(CBattleChar* character);
    // After a player-controlled head used its selected skill: the skill's gauge cost (×1.2 for a
    // column-0 skill, ×0.8 for a column-1 skill) passes as ticks; the head's reloads advance by
    // the gauge cost, every other living fighter charges by the cost (halved for the other side
    // during a chain follow-up) and one that becomes ready gets its ready handling and mark 0x200.
    HRESULT ApplySkillTime();
    // Player-controlled living fighters marked ready recalculate their gauge; the marks 0x200,
    // 0x400 and 0x1000 go from every living fighter.
    HRESULT ClearReadyMarks();
    // 1 without a head or with a side-1 head, else whether side 1's first fighter still waits (1)
    // or is ready (0); E_FAIL, reported, when side 1 has none.
    HRESULT CheckOpponentReady();
    // The actor an enemy interrupted; it gets its turn back when the interruption is over.
    CBattleChar* GetInterruptedActor() const { return m_pInterrupted; }
    void SetInterruptedActor(CBattleChar* actor) { m_pInterrupted = actor; }

    // ---- targets
    // Fills the target list for the user's selected skill and answers its first entry (null
    // without a skill): kind 2 the fighters of the chosen row's reach (or side 1's first),
    // kinds 3..9 side 0 by their rows, others the user's own side from its row. A fighter is
    // listed once. Targets whose own row step would take them out of the skill's reach get the
    // target mark and move to the front.
    CBattleChar* GetTargets(CBattleChar* user);
    // Per row 0 out of reach, 1 reachable, 2 hit (3 for a skill that is neither attack nor move);
    // values, when given, the level 0..2 of the user's per-row skill value.
    HRESULT GetRowMarks(CBattleChar* user, LONG marks[3], LONG values[3]);
    // The current action's targets; null for empty entries and indexes of 3 or more.
    CBattleChar* GetTarget(DWORD index) const { return index < BATTLE_TARGETS ? m_targets[index] : nullptr; }
    void SetTarget(DWORD index, CBattleChar* character) {
        if (index < BATTLE_TARGETS) m_targets[index] = character;
    }
    // Entries 1 and 2 move down, entry 2 empties; the new first entry.
    CBattleChar* ShiftTargets();
    DWORD CountTargets() const;
    DWORD CountMarkedTargets() const;
    // -1 after a reset; the action states set it (0 one target at a time, 1 all at once).
    LONG GetTargetMode() const { return m_TargetMode; }
    void SetTargetMode(LONG mode) { m_TargetMode = mode; }
    // The action's main target and the character switched in, kept for the action states.
    CBattleChar* GetMainTarget() const { return m_pMainTarget; }
    void SetMainTarget(CBattleChar* character) { m_pMainTarget = character; }
    CBattleChar* GetSwitchCharacter() const { return m_pSwitch; }
    void SetSwitchCharacter(CBattleChar* character) { m_pSwitch = character; }

    // ---- results, chain and totals
    // The head's selected skill against each present target entry: damage, recovery and gauge
    // shift at the entry's index; the rate is 100 for a side-1 head, else the chain rate.
    HRESULT PrepareDamage();
    CDamageCtrl* GetDamageCtrl() { return &m_DamageCtrl; }
    // The damage, recovery and gauge shift computed for target entry 0..2 (0 beyond).
    LONG GetTargetDamage(DWORD index) const { return index < BATTLE_TARGETS ? m_Damage[index] : 0; }
    LONG GetTargetRecovery(DWORD index) const { return index < BATTLE_TARGETS ? m_Recovery[index] : 0; }
    LONG GetTargetGaugeShift(DWORD index) const { return index < BATTLE_TARGETS ? m_GaugeShift[index] : 0; }
    // While an interrupted actor is pending only the interruption's total is cleared; otherwise
    // the action's total, and with the flag the chain too.
    void ResetTotals(bool alsoChain);
    // Adds to the total that GetTotal answers, kept to 0..999,999.
    void AddToTotal(LONG value);
    LONG GetTotal() const { return m_pInterrupted ? m_InterruptTotal : m_ActionTotal; }
    LONG GetChainCount() const { return m_chainCount; }
    LONG GetChainRate() const { return m_chainRate; }
    // With a head that has a selected skill: count + 1 and rate + the skill's chain bonus, each
    // kept to 0..9,999; otherwise no chain (0 and 100).
    HRESULT UpdateChain();
    // Raises the statistics to the current chain count, chain rate and total when these are higher.
    void RecordStatistics();
    LONG GetBestChainCount() const { return m_bestChainCount; }
    LONG GetBestChainRate() const { return m_bestChainRate; }
    LONG GetBestDamageTotal() const { return m_bestDamageTotal; }
    // The partner whose skill the command menu chose for a chain, or null.
    CBattleChar* GetChainCharacter() const { return m_chainCharacter; }
    void SetChainCharacter(CBattleChar* character) { m_chainCharacter = character; }

    // ---- flags, flow values, labels and anchors
    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    bool IsFlag(DWORD bits) const { return (m_flags & bits) != 0; }
    void SetFlag(DWORD bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    void ClearResultFlags() { m_flags &= ~BATTLE_CTRL_RESULT_FLAGS; }
    // The battle flow's step (0 at the opening): the wipes choose their direction by it.
    LONG GetStep() const { return m_Step; }
    void SetStep(LONG step) { m_Step = step; }
    // Copies each given label (at most 254 characters); null leaves that label.
    void SetHitLabels(const WCHAR* first, const WCHAR* second);
    const WCHAR* GetHitLabel(DWORD index) const { return index < 2 ? m_HitLabels[index] : nullptr; }
    // Only a point with x > 0 and y > 0 replaces the anchor; index 0..2.
    void SetAnchor(DWORD index, LONG x, LONG y);
    SBattleAnchor GetAnchor(DWORD index) const { return index < BATTLE_ANCHORS ? m_Anchors[index] : SBattleAnchor{}; }

    // ---- AI
    // The fighter's AI record, given the fighter's control value, the fighter itself, the present
    // opponents by position and the tick count; null for bad indexes.
    CActionAIDecisionFactor* PrepareAIRecord(DWORD side, DWORD position);

private:
    void InrResetAnchors();

    DWORD m_flags = 0;
    WCHAR m_CommonScriptName[BATTLE_COMMON_SCRIPT_CHARS + 1] = {};
    CBattleScript m_CommonScript;
    std::unique_ptr<CTestESOPlay> m_pEsoPlay;
    SBattleAnchor m_Anchors[BATTLE_ANCHORS] = {};
    WCHAR m_HitLabels[2][BATTLE_HIT_LABEL_CHARS + 1] = {};
    LONG m_Step = -1;
    LONG m_bestChainCount = 0;
    LONG m_bestChainRate = 0;
    LONG m_bestDamageTotal = 0;
    LONG m_TimeRemainder = 0;
    DWORD m_Ticks = 0;
    DWORD m_TickLimit = 0;
    CBattleChar m_chars[BATTLE_FIGHTERS];
    CBattleChar* m_head = nullptr;
    CBattleChar* m_targets[BATTLE_TARGETS] = {};
    LONG m_TargetMode = -1;
    CBattleChar* m_pMainTarget = nullptr;
    CBattleChar* m_pSwitch = nullptr;
    CBattleChar* m_pInterrupted = nullptr;
    CDamageCtrl m_DamageCtrl;
    LONG m_ActionTotal = 0;
    LONG m_InterruptTotal = 0;
    LONG m_Damage[BATTLE_TARGETS] = {};
    LONG m_Recovery[BATTLE_TARGETS] = {};
    LONG m_GaugeShift[BATTLE_TARGETS] = {};
    CBattleChar* m_chainCharacter = nullptr;
    LONG m_chainCount = 0;
    LONG m_chainRate = BATTLE_NO_CHAIN_RATE;
    CActionAIDecisionFactor m_AIRecords[BATTLE_FIGHTERS];
};

extern CBattleCtrl g_BattleCtrl;

// One section of a battle script as its owner runs it for a task: a quiet jump to the label when
// one is given, then the run. A label the script lacks is reported without an error and counts as
// done (0); a failing run is reported as fatal, both naming the label and the script. 1: run again
// next frame. Task and context are required (E_INVALIDARG).
HRESULT RunBattleScriptSection(CBattleScript* script, CTaskInfo* task, CWork_Battle* context,
                               const WCHAR* label, const WCHAR* scriptName);

// A skill's active-gauge cost as the battle books it: 120 % in the grid's first column, 80 % in
// its second, else 100 %; 0 without a skill.
LONG SkillEffectiveCost(const SCharSkill* skill);
