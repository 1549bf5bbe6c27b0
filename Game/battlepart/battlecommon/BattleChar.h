// A fighter of a battle: a copy of a character's game data with its battle state: set-up and turn
// flags, the selected, shown and queued skills, the chosen target, who controls it, its battle AI,
// its two textures and its shake, pulse and blink timers. The battle control chains its fighters
// in turn order through the link. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Common/vgs/VGSTextureSet.h"
#include "Game/battlepart/ai/ActionAI.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/MMLinker.h"

class CTaskInfo;

// Battle flags.
constexpr DWORD BATTLE_CHAR_SET_UP = 0x1;
constexpr DWORD BATTLE_CHAR_AI_LOADED = 0x2;
constexpr DWORD BATTLE_CHAR_ACTING = 0x100;  // has the turn
constexpr DWORD BATTLE_CHAR_GAUGE_BY_SKILL = 0x200;  // the gauge became ready by a skill's time cost
constexpr DWORD BATTLE_CHAR_CHAIN_FOLLOW = 0x400;
constexpr DWORD BATTLE_CHAR_CHAIN_PENDING = 0x800;   // becomes a follow-up when the interrupted actor resumes
constexpr DWORD BATTLE_CHAR_NO_TARGET = 0x1000;  // the target mark: out of the user's reach
constexpr DWORD BATTLE_CHAR_INTERRUPTING = 0x2000;
constexpr DWORD BATTLE_CHAR_INTERRUPTED = 0x4000;
constexpr DWORD BATTLE_CHAR_ROW_STEP_SHOWN = 0x8000;
constexpr DWORD BATTLE_CHAR_HIT_WAIT_CUT = 0x10000;
constexpr DWORD BATTLE_CHAR_ANCHOR_MARKING = 0x1000000;

constexpr DWORD BATTLE_CHAR_PREFERENCE_GROUPS = 6;
constexpr DWORD BATTLE_CHAR_TEXTURES = 2;
constexpr DWORD BATTLE_CHAR_ROWS = 3;
// A skill's flag word: bit 0 moves the user's row; 2 and 4 are the row-skill flags.
constexpr DWORD SKILL_ROW_MOVE = 0x1;
// The target kind of a skill aimed at one character.
constexpr DWORD SKILL_TARGET_SINGLE = 2;

class CBattleChar : public CCharData, public TMMLinker<CBattleChar> {
public:
    CBattleChar();
    ~CBattleChar() override;

    // ---- set-up
    // Everything of the battle back to its empty state, then the character data.
    void Clear();
    // Side 0 or 1 and row 0..3 (else E_INVALIDARG, "Invalid Argument."); task and source are
    // required. Copies the source with its stats and skill bonuses, takes its control value
    // (preset value A: 0 player) and AI; a player-controlled character shows the skill of its
    // row in column 1, else column 0. Stops at the first failure, reported.
    HRESULT Setup(CTaskInfo* task, LONG side, LONG row, CCharData* source);
    // The AI named by the source's definition: 1 when it names none, else loaded from "ai.arc"
    // and flag 0x2 set. No source E_INVALIDARG, no definition E_FAIL. Failures are reported.
    HRESULT LoadAI(CCharData* source);
    // Each texture is released, then loaded from the container in the archive and made a video
    // texture when the definition names it (texture 0: its second name, texture 1: its first).
    HRESULT LoadTextures(const WCHAR* archiveName, const WCHAR* containerName);
    CVGSQWTexture* GetTexture(DWORD index) { return index < BATTLE_CHAR_TEXTURES ? &m_Textures[index] : nullptr; }
    // The definition's text after its name; empty without a definition.
    const WCHAR* GetDefinitionText() const;

    DWORD GetBattleFlags() const { return m_Flags; }
    void SetBattleFlags(DWORD flags) { m_Flags = flags; }
    void AddBattleFlags(DWORD flags) { m_Flags |= flags; }
    void RemoveBattleFlags(DWORD flags) { m_Flags &= ~flags; }
    // 0 player-controlled, else computer-controlled.
    SHORT GetControl() const { return m_Control; }
    void SetControl(SHORT control) { m_Control = control; }
    CActionAI* GetAI() { return &m_AI; }
    SHORT GetDisplayWord() const { return m_DisplayWord; }
    void SetDisplayWord(SHORT value) { m_DisplayWord = value; }
    // Group 0..5 of ChooseByPreference; others are ignored (answer 0).
    void SetPreference(DWORD group, SHORT value);
    SHORT GetPreference(DWORD group) const { return group < BATTLE_CHAR_PREFERENCE_GROUPS ? m_Preferences[group] : 0; }

    // ---- skills and targets
    // A non-null skill also becomes the shown skill.
    void SetSelectedSkill(SCharSkill* skill);
    SCharSkill* GetSelectedSkill() const { return m_pSelectedSkill; }
    // The last non-null selected skill, else the selected one.
    SCharSkill* GetShownSkill() const { return m_pShownSkill ? m_pShownSkill : m_pSelectedSkill; }
    void SetQueuedSkill(SCharSkill* skill) { m_pQueuedSkill = skill; }
    SCharSkill* GetQueuedSkill() const { return m_pQueuedSkill; }
    // The queued skill becomes the selected one; true when there was none.
    bool TakeQueuedSkill();
    // No selected skill and no gauge remaining.
    void ClearAction();
    // The character and its side and row; null: none, -1, -1.
    void SetTarget(CBattleChar* target);
    void SetTargetSideRow(LONG side, LONG row);
    CBattleChar* GetTarget() const { return m_pTarget; }
    LONG GetTargetSide() const { return m_TargetSide; }
    LONG GetTargetRow() const { return m_TargetRow; }
    // A computer turn: 1 without AI, 0 for a player-controlled character; else the AI decides
    // the equipped skill (none: 0) and the target: kinds 2..4 take candidates 1..3, kinds 5, 8
    // and 10 aim at rows 0, 1 and 2; an open target of a single-target skill goes by preference.
    HRESULT DecideAction(CActionAIDecisionFactor* situation);
    // The candidate of the highest preference, the earlier on a tie; may be null.
    CBattleChar* ChooseByPreference(const CActionAIDecisionFactor* situation) const;
    // Spends one use of the selected skill (its reload starting when none remain) and its gauge
    // cost. False without a selected skill.
    bool UseSelectedSkill();
    // A selected row-move skill in column 2 steps the row 0 -> 2 -> 1 -> 0, in column 3
    // 0 -> 1 -> 2 -> 0: 0; otherwise 1 and the row stays.
    HRESULT MoveRow();
    // A selected skill that can't be used is dropped.
    HRESULT SetGaugeForSelectedSkill();
    // Player: the active gauge fills; computer: it becomes the gauge maximum.
    void OnGaugeReady();
    // The shown skill's value for row index 0..2 (0 without a skill or above 2); a single-target
    // skill aimed at a row gives its first, second or third value below, at or above that row.
    SHORT GetSkillRowValue(LONG index) const;
    // The skills of the character's row whose flag word carries the bit, into out (room for four,
    // may be null); their count.
    DWORD CollectRowSkills(DWORD flag, SCharSkill* out[GRID_COLUMNS]) const;

    // ---- timers
    // A shake of that many milliseconds, fading from that value to 0.
    void StartShake(INT durationMs);
    // The 50 ms pulse cycle restarts once it ran out; both it and the shake advance. True while
    // the shake runs.
    bool TickShake(INT elapsedMs);
    bool IsShakePulse() const;
    INT GetShakeValue() const { return m_Shake.value >> 16; }
    // Only with the turn: the blink value swings 0 -> 255 -> 0, 300 ms each way.
    void TickBlink(INT elapsedMs);
    INT GetBlinkValue() const { return m_Blink.value >> 16; }

private:
    HRESULT InrDecideTarget(const CActionAIDecisionFactor* situation, LONG kind, SCharSkill* skill);

    DWORD m_Flags = 0;
    CBattleChar* m_pTarget = nullptr;
    LONG m_TargetSide = -1;
    LONG m_TargetRow = -1;
    SCharSkill* m_pSelectedSkill = nullptr;
    SCharSkill* m_pShownSkill = nullptr;
    SCharSkill* m_pQueuedSkill = nullptr;
    SHORT m_Control = 0;
    CActionAI m_AI;
    SHORT m_Preferences[BATTLE_CHAR_PREFERENCE_GROUPS] = {};
    SHORT m_DisplayWord = 0;
    CVGSQWTexture m_Textures[BATTLE_CHAR_TEXTURES];
    SFixedRamp m_Shake;
    SFixedRamp m_Pulse;
    SFixedRamp m_Blink;
};
