// A fighter of a battle: a copy of a character's game data with its battle state: set-up and turn
// flags, the selected, shown and queued skills, the chosen target, who controls it, its battle AI,
// its battle script, sixteen animation modes with the fighters attached to its parts, its two
// faces and its shake, pulse and blink timers. The battle control chains its fighters in turn
// order through the link. Main thread only.
#pragma once

#include "Common/vgs/VGSMotion.h"
#include "Common/vgs/VGSTextureSet.h"
#include "Game/battlepart/ai/ActionAI.h"
#include "Game/battlepart/battlecommon/ESOCtrl.h"
#include "Game/battlepart/battlescript/BattleScript.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/MMLinker.h"

class CTaskInfo;
class CVGSCamera;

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
constexpr DWORD BATTLE_CHAR_THREATENED = 0x40000;  // set by the command menu: its row step leads into a threat
constexpr DWORD BATTLE_CHAR_ANCHOR_MARKING = 0x1000000;

constexpr DWORD BATTLE_CHAR_PREFERENCE_GROUPS = 6;
constexpr DWORD BATTLE_CHAR_TEXTURES = 2;
constexpr DWORD BATTLE_CHAR_ROWS = 3;
constexpr LONG BATTLE_CHAR_MODES = 16;
constexpr LONG BATTLE_CHAR_NO_MODE = -1;
constexpr LONG BATTLE_CHAR_ALL_MODES = -2;  // AreModesReady: every mode
constexpr DWORD BATTLE_CHAR_LINKS = 3;      // parts 0..2 that carry attached characters

// Animation modes filled at set-up (the others: 6 none, 15 the skill's motion).
enum EBattleCharMode : LONG {
    BATTLE_MODE_IN = 0,
    BATTLE_MODE_IN2 = 1,
    BATTLE_MODE_OUT = 2,
    BATTLE_MODE_OUT2 = 3,
    BATTLE_MODE_WAIT = 4,
    BATTLE_MODE_DEFENCE_SKILL = 5,
    BATTLE_MODE_DAMAGE = 7,
    BATTLE_MODE_DEAD = 8,
    BATTLE_MODE_ESCAPE_FRONT = 9,
    BATTLE_MODE_ESCAPE_BACK = 10,
    BATTLE_MODE_CUTIN = 11,
    BATTLE_MODE_OFFENSIVE = 12,
    BATTLE_MODE_DEFENSIVE = 13,
    BATTLE_MODE_WIN = 14,
    BATTLE_MODE_SKILL = 15,
};

// The target kind of a skill aimed at one character (the skill table's "any area").
constexpr DWORD SKILL_TARGET_SINGLE = SKILL_TARGET_ANY_AREA;

class CBattleChar : public CCharData, public TMMLinker<CBattleChar> {
public:
    CBattleChar();
    ~CBattleChar() override;

    // ---- set-up
    // Everything of the battle back to its empty state, then the character data.
    void Clear();
    // Clear, then the script over the scenario's global and current local variables with the
    // battle command table ("Initialize Error" reported on failure).
    HRESULT InitScript();
    // Side 0 or 1 and row 0..3 (else E_INVALIDARG, "Invalid Argument."); task and source are
    // required. Copies the source with its stats and skill bonuses, takes its control value
    // (preset value A: 0 player) and AI; loads the battle script its definition names and runs
    // each animation label of it into its mode (a missing label is skipped); a player-controlled
    // character shows the skill of its row in column 1, else column 0. Stops at the first
    // failure, reported.
    HRESULT Setup(CTaskInfo* task, LONG side, LONG row, CCharData* source);
    // Runs the script (from the label, when given) with this character as the context's current
    // one: 1 when it waits for the next frame, 0 when it ended or the label is missing ("Jump
    // Scene Is Skip", reported without an error). Task and context are required.
    HRESULT RunScript(CTaskInfo* task, CWork_Battle* context, const WCHAR* label);
    CBattleScript* GetScript() { return &m_Script; }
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

    // ---- animation modes
    // Every operation below acts on the mode one selector names (playing, second playing or edit)
    // and does nothing, answering 0 or 1, while that selector is unset.
    CBattleESOCash* GetMode(LONG mode) { return mode >= 0 && mode < BATTLE_CHAR_MODES ? &m_Modes[mode] : nullptr; }
    // The mode played so far stops and rewinds; a mode of 16 or more unsets the selector. With
    // start the new mode restarts its segment (unless it stands on a hold node) and rewinds with
    // its first frame applied.
    HRESULT SetPlayMode(LONG mode, bool start);
    HRESULT SetSecondPlayMode(LONG mode, bool start);
    // The mode that QueueMotion fills; 16 or more unsets it.
    void SetEditMode(LONG mode);
    LONG GetPlayMode() const { return m_PlayMode; }
    LONG GetSecondPlayMode() const { return m_SecondPlayMode; }
    LONG GetEditMode() const { return m_EditMode; }
    // Appends a node to the edit mode, the request tagged with GetMotionOwnerTag.
    HRESULT QueueMotion(SBattleEsoRequest* request, SBattleEsoRequest* second);
    // Edit mode + character id x 65536: whose motion, queued into which mode.
    DWORD GetMotionOwnerTag() const { return static_cast<DWORD>(m_EditMode) + static_cast<DWORD>(GetId()) * 65536u; }
    void SetAnchorMarkingAll();
    // The texture jobs of all sixteen modes, or of the edit mode.
    HRESULT PrepareModes(bool all);
    // 1 when the mode (0..15, or BATTLE_CHAR_ALL_MODES) is ready, else 0 with a job's failure in
    // *error (reported). No error pointer or another mode: E_INVALIDARG.
    HRESULT AreModesReady(HRESULT* error, LONG mode);
    // Steps the playing mode; when it moves to its next node the attached characters follow onto
    // its parts. Then the marked part's x and the second playing mode.
    HRESULT UpdatePlaying(INT elapsedMs);
    // This character's playing mode (its second one when attached to itself) hangs under part
    // `part` (-1: its own link index; none: nothing) of the other's playing animation.
    HRESULT Attach(CBattleChar* other, LONG part);
    HRESULT ReattachAll();
    CBattleChar* GetAttached(DWORD part) const { return part < BATTLE_CHAR_LINKS ? m_pAttached[part] : nullptr; }
    LONG GetLinkIndex() const { return m_LinkIndex; }
    // The place within its area (0..2, slot order) that the party placement gave it.
    WORD GetAreaIndex() const { return m_AreaIndex; }
    void SetAreaIndex(WORD index) { m_AreaIndex = index; }
    // Places the playing animation; with a camera its screen point is kept too.
    HRESULT SetPlayingPosition(INT x, INT y, INT z, const CVGSCamera* camera);
    HRESULT ProjectPlayingPosition(const CVGSCamera* camera);
    POINT GetScreenPoint() const { return {m_ScreenX, m_ScreenY}; }
    bool IsScreenPointInFront() const { return m_InFront; }
    LONG GetMarkedPartX() const { return m_MarkedPartX; }
    LONG GetPreviousMarkedPartX() const { return m_PreviousMarkedPartX; }

    HRESULT StopPlaying();
    HRESULT RewindPlayingSkipHold();
    HRESULT RewindPlaying(bool applyFirstFrame);
    HRESULT RewindSecondPlaying(bool applyFirstFrame);
    // The second playing animation too when asked; the playing one ends up in front.
    HRESULT BringPlayingToFront(bool withSecond);
    // The mode empties, keeping its preload count and side; the attached characters are let go.
    HRESULT ResetMode(LONG mode);
    HRESULT SetEditPreloadCount(INT count);
    HRESULT SetEditVariant(INT variant);
    HRESULT CenterPlayingOnCanvas();
    HRESULT ShowAsBand(bool second);
    DWORD GetPlayingMarkerCount();
    HRESULT GetPlayingMarkerPosition(INT n, D3DXVECTOR3* position);
    POINT GetPlayingScreenPosition();
    DWORD GetPlayingHitCount();
    INT GetPlayingHitCounts(INT* total);
    HRESULT GetPlayingCameraState(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* roll);
    bool HasPlayingMarkedPart();

    // The character's animation task: its sub-task slot and priorities.
    void SetAnimationTaskSlot(CTaskInfo** slot, DWORD movePriority, DWORD drawPriority);
    CTaskInfo** GetAnimationTaskSlot() const { return m_ppTaskSlot; }
    DWORD GetAnimationMovePriority() const { return m_TaskMovePriority; }
    DWORD GetAnimationDrawPriority() const { return m_TaskDrawPriority; }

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

protected:
    // The playing animation's projected screen point.
    bool m_InFront = false;
    LONG m_ScreenX = 0;
    LONG m_ScreenY = 0;

private:
    HRESULT InrSetMode(LONG* selector, LONG mode, bool start);
    CBattleESOCash* InrSelected(LONG selector) { return GetMode(selector); }
    // The mode of this character that hangs under another's part: its second playing mode when
    // that other is itself.
    CBattleESOCash* InrLinkedMode(const CBattleChar* host) {
        return InrSelected(host == this ? m_SecondPlayMode : m_PlayMode);
    }
    HRESULT InrFollowHost();
    CBattleESO* InrPlayingMain();
    // f on the mode the selector names; 1 while it is unset.
    template <class F>
    HRESULT InrOnMode(LONG selector, F f) {
        CBattleESOCash* mode = InrSelected(selector);
        if (!mode) return 1;
        f(*mode);
        return S_OK;
    }
    HRESULT InrDecideTarget(const CActionAIDecisionFactor* situation, LONG kind, SCharSkill* skill);

    DWORD m_Flags = 0;
    CBattleChar* m_pTarget = nullptr;
    LONG m_TargetSide = -1;
    LONG m_TargetRow = -1;
    SCharSkill* m_pSelectedSkill = nullptr;
    SCharSkill* m_pShownSkill = nullptr;
    SCharSkill* m_pQueuedSkill = nullptr;
    CBattleScript m_Script;
    SHORT m_Control = 0;
    CActionAI m_AI;
    SHORT m_Preferences[BATTLE_CHAR_PREFERENCE_GROUPS] = {};
    SHORT m_DisplayWord = 0;
    CTaskInfo** m_ppTaskSlot = nullptr;
    DWORD m_TaskMovePriority = 0;
    DWORD m_TaskDrawPriority = 0;
    LONG m_LinkIndex = -1;
    WORD m_AreaIndex = 0;
    CBattleChar* m_pAttached[BATTLE_CHAR_LINKS] = {};
    LONG m_PlayMode = BATTLE_CHAR_NO_MODE;
    LONG m_SecondPlayMode = BATTLE_CHAR_NO_MODE;
    LONG m_EditMode = BATTLE_CHAR_NO_MODE;
    CBattleESOCash m_Modes[BATTLE_CHAR_MODES];
    LONG m_MarkedPartX = 0;
    LONG m_PreviousMarkedPartX = 0;
    CVGSQWTexture m_Textures[BATTLE_CHAR_TEXTURES];
    SFixedRamp m_Shake;
    SFixedRamp m_Pulse;
    SFixedRamp m_Blink;
};
