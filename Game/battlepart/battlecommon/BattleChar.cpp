/*
 * Carries one fighter through a battle: its data, skills, target, AI decisions and animations.
 * Setup copies the source character, then runs one script section per animation label with that
 * label's mode as the edit mode, the mode QueueMotion adds to. In battle DecideAction picks a
 * skill and a target, and UseSelectedSkill pays for it. Separately, SetPlayMode and
 * SetSecondPlayMode choose which filled modes run, and UpdatePlaying advances them and moves
 * attached fighters along with the main one. Many methods return 1, which is not a failure code,
 * when there is nothing to act on.
 */
#include "Game/battlepart/battlecommon/BattleChar.h"

#include <cstring>

#include "Common/SaveControl/LocalSave.h"
#include "Common/vgs/VGSElements.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommandTable.h"

namespace {

// Length of one pulse within a shake; IsShakePulse reports the moment it runs out.
constexpr INT kPulseMs = 50;
// One direction of the blink, so a full rise and fall takes 600 ms.
constexpr INT kBlinkMs = 300;
constexpr INT kBlinkTop = 255;

// Definition names of the preference groups; groups 3 to 5 have none.
struct SPreferenceName {
    const WCHAR* name;
    DWORD group;
};
// Several definitions can share a group: CH002a and CH002b both read m_Preferences[0]. A name not
// listed here counts as preference 0.
constexpr SPreferenceName kPreferenceNames[] = {
    {u"CH002a", 0}, {u"CH002b", 0}, {u"CH008", 1}, {u"CH018a", 2}, {u"CH018b", 2},
};

constexpr DWORD kScriptSplit = 0x8000;

// The animation labels of a fighter's script, the mode each fills and whether its nodes leave
// the camera alone.
struct SAnimationLabel {
    const WCHAR* label;
    LONG mode;
    bool noCamera;
};
// DeadESO is the one label whose nodes may move the camera. Setup runs the labels in this order.
constexpr SAnimationLabel kAnimationLabels[] = {
    {u"InESO", BATTLE_MODE_IN, true},
    {u"InESO02", BATTLE_MODE_IN2, true},
    {u"OutESO", BATTLE_MODE_OUT, true},
    {u"OutESO02", BATTLE_MODE_OUT2, true},
    {u"WaitESO", BATTLE_MODE_WAIT, true},
    {u"DefenceSkillESO", BATTLE_MODE_DEFENCE_SKILL, true},
    {u"DamageESO", BATTLE_MODE_DAMAGE, true},
    {u"DeadESO", BATTLE_MODE_DEAD, false},
    {u"ESCFrontESO", BATTLE_MODE_ESCAPE_FRONT, true},
    {u"ESCBackESO", BATTLE_MODE_ESCAPE_BACK, true},
    {u"CutinESO", BATTLE_MODE_CUTIN, true},
    {u"OffensiveESO", BATTLE_MODE_OFFENSIVE, true},
    {u"DefensiveESO", BATTLE_MODE_DEFENSIVE, true},
    {u"WinESO", BATTLE_MODE_WIN, true},
};

// Decision kinds that aim at a row, and the row.
LONG AimedRow(LONG kind) {
    switch (kind) {
        case AI_TARGET_AREA_A:
            return 0;
        case AI_TARGET_AREA_B:
            return 1;
        case AI_TARGET_AREA_C:
            return 2;
        // -1 tells InrDecideTarget to leave the row that came with the target.
        default:
            return -1;
    }
}

// Counting b's terminator makes this a whole-name match: "CH0081" is not taken for "CH008".
bool SameName(const WCHAR* a, const WCHAR* b) {
    return std::char_traits<WCHAR>::compare(a, b, std::char_traits<WCHAR>::length(b) + 1) == 0;
}

// The caller passes its own SRC_LOC, so the report names the place that failed and not this
// helper.
HRESULT Report(const SSrcLoc* location, HRESULT hr) { return BattleReportError(location, 0, hr, u"", u"Error."); }

}  // namespace

CBattleChar::CBattleChar() { Clear(); }

CBattleChar::~CBattleChar() { Clear(); }

void CBattleChar::Clear() {
    m_Flags = 0;
    // Also puts the target side and row back to -1, which means no target.
    SetTarget(nullptr);
    m_pSelectedSkill = m_pShownSkill = m_pQueuedSkill = nullptr;
    m_Script.Release();
    m_Control = 0;
    m_AI.Clear();
    std::fill(std::begin(m_Preferences), std::end(m_Preferences), SHORT{0});
    m_DisplayWord = 0;
    m_ppTaskSlot = nullptr;
    m_TaskMovePriority = m_TaskDrawPriority = 0;
    m_InFront = false;
    m_ScreenX = m_ScreenY = 0;
    m_LinkIndex = -1;
    m_AreaIndex = 0;
    std::fill(std::begin(m_pAttached), std::end(m_pAttached), nullptr);
    m_PlayMode = m_SecondPlayMode = m_EditMode = BATTLE_CHAR_NO_MODE;
    for (CBattleESOCash& mode : m_Modes)
        mode.Reset();
    m_MarkedPartX = m_PreviousMarkedPartX = 0;
    for (CVGSQWTexture& texture : m_Textures)
        texture.Release();
    m_Shake = {};
    m_Pulse = {};
    m_Blink = {};
    // The base class has a Clear of its own; without the qualifier this call would recurse.
    CCharData::Clear();
}

// Row 3 is accepted although the skill grid may have fewer rows; the default shown skill below is
// then skipped. A failure on the way leaves the fighter partly filled and without
// BATTLE_CHAR_SET_UP.
HRESULT CBattleChar::Setup(CTaskInfo* task, LONG side, LONG row, CCharData* source) {
    if (!task || !source || side < 0 || side >= 2 || row < 0 || row > 3)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    // Must come before the copy, since InitScript clears the whole fighter, base data included.
    HRESULT hr = InitScript();
    if (FAILED(hr)) return hr;
    hr = CopyFrom(source);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    // The copy brings the source's own side and row; the battle's win.
    SetSide(side);
    SetArea(row);
    hr = UpdateStats(true);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    ApplySkillBonuses();
    // The modes need their side before the script sections below fill them.
    for (CBattleESOCash& mode : m_Modes)
        mode.SetSide(side);

    const WCHAR* scriptName = GetDefine() ? GetDefine()->tableFiles[2] : u"";
    hr = m_Script.LoadAndStart(scriptName);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Failed BtlScript Load. [%s]", scriptName);
    CWork_Battle work;
    for (const SAnimationLabel& entry : kAnimationLabels) {
        // Routes the motions queued by this section into the label's mode. Without it QueueMotion
        // would find no mode and return 1.
        SetEditMode(entry.mode);
        hr = RunScript(task, &work, entry.label);
        if (FAILED(hr)) return Report(SRC_LOC, hr);
        m_Modes[entry.mode].SetNoCamera(entry.noCamera);
    }
    // Closes the edit mode, so a later QueueMotion can't add to the last label's mode by accident.
    SetEditMode(BATTLE_CHAR_NO_MODE);

    m_Flags |= BATTLE_CHAR_SET_UP;
    // With 0 the AI never chooses for this fighter: DecideAction returns before it changes the
    // selection.
    m_Control = static_cast<SHORT>(source->GetPresetValueA());
    // A definition without AI text gives 1 here, which passes the FAILED test, so such a fighter
    // is still set up.
    hr = LoadAI(source);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    if (m_Control == 0 && row < static_cast<LONG>(GRID_ROWS)) {
        // Column 1 of the fighter's row is shown first, column 0 when that cell is empty.
        SCharSkill* shown = GetGridSkill(static_cast<DWORD>(row), 1);
        m_pShownSkill = shown ? shown : GetGridSkill(static_cast<DWORD>(row), 0);
    }
    return S_OK;
}

HRESULT CBattleChar::InitScript() {
    Clear();
    const HRESULT hr = m_Script.Init(&g_GlobalVariables, g_CurrentLocalVariables, kScriptSplit,
                                     GetBattleScriptCommandTable(), BATTLE_SCRIPT_COMMAND_COUNT, nullptr);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Initialize Error");
    return S_OK;
}

HRESULT CBattleChar::RunScript(CTaskInfo* task, CWork_Battle* context, const WCHAR* label) {
    if (!task || !context) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    // The context names this character while the section runs, and a successful run takes it out
    // again.
    context->m_pCurrentChar = this;
    const HRESULT hr = RunBattleScriptSection(&m_Script, task, context, label,
                                              GetDefine() ? GetDefine()->tableFiles[2] : u"");
    // A failed run leaves the context with this character, as it stopped.
    if (SUCCEEDED(hr)) context->m_pCurrentChar = nullptr;
    return hr;
}

HRESULT CBattleChar::LoadAI(CCharData* source) {
    m_AI.Clear();
    // Dropped before loading, so a failed or absent AI can't leave the flag of an earlier one
    // standing.
    m_Flags &= ~BATTLE_CHAR_AI_LOADED;
    if (!source) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const SCharDefineData* define = source->GetDefine();
    if (!define) return Report(SRC_LOC, E_FAIL);
    // 1 means there is no AI to load; the flag stays off and DecideAction will return 1 as well.
    if (!define->aiText[0]) return 1;
    const HRESULT hr = m_AI.Load(AI_ARCHIVE_NAME, define->aiText);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    m_Flags |= BATTLE_CHAR_AI_LOADED;
    return S_OK;
}

// Slots whose file name is empty end up released. The first failure stops the loop, so textures
// loaded before it stay and later slots keep what they held.
HRESULT CBattleChar::LoadTextures(const WCHAR* archiveName, const WCHAR* containerName) {
    for (DWORD i = 0; i < BATTLE_CHAR_TEXTURES; ++i) {
        CVGSQWTexture& texture = m_Textures[i];
        texture.Release();
        const SCharDefineData* define = GetDefine();
        // The files are taken in reverse: texture 0 gets the last of the BATTLE_CHAR_TEXTURES
        // names and the last texture gets battleFiles[0].
        const WCHAR* name = define ? define->battleFiles[BATTLE_CHAR_TEXTURES - 1 - i] : u"";
        if (!name[0]) continue;
        HRESULT hr = texture.Load(archiveName, containerName, name);
        if (SUCCEEDED(hr)) hr = texture.CreateVideoTexture();
        if (FAILED(hr)) return Report(SRC_LOC, hr);
    }
    return S_OK;
}

const WCHAR* CBattleChar::GetDefinitionText() const { return GetDefine() ? GetDefine()->aiText : u""; }

void CBattleChar::SetPreference(DWORD group, SHORT value) {
    if (group < BATTLE_CHAR_PREFERENCE_GROUPS) m_Preferences[group] = value;
}

// Null drops the selection but keeps the shown skill, so GetSkillRowValue goes on using the last
// one.
void CBattleChar::SetSelectedSkill(SCharSkill* skill) {
    m_pSelectedSkill = skill;
    if (skill) m_pShownSkill = skill;
}

// True means nothing was queued, and then the current selection is cleared too.
bool CBattleChar::TakeQueuedSkill() {
    const bool none = !m_pQueuedSkill;
    SetSelectedSkill(m_pQueuedSkill);
    m_pQueuedSkill = nullptr;
    return none;
}

// The shown skill and the target survive; only the selection and the gauge still to be worked off
// are reset.
void CBattleChar::ClearAction() {
    m_pSelectedSkill = nullptr;
    SetGaugeRemaining(0);
}

// Side and row are copied at this moment. If the target changes row later, m_TargetRow keeps the
// old one until SetTarget is called again.
void CBattleChar::SetTarget(CBattleChar* target) {
    m_pTarget = target;
    m_TargetSide = target ? target->GetSide() : -1;
    m_TargetRow = target ? target->GetArea() : -1;
}

// Aims at a place instead of a fighter, so m_pTarget is null while the side and row are set.
void CBattleChar::SetTargetSideRow(LONG side, LONG row) {
    m_pTarget = nullptr;
    m_TargetSide = side;
    m_TargetRow = row;
}

// Returns 1 without a loaded AI, and S_OK with nothing changed when m_Control is 0. The situation
// is both the input of the decision and the carrier of its result.
HRESULT CBattleChar::DecideAction(CActionAIDecisionFactor* situation) {
    if (!(m_Flags & BATTLE_CHAR_AI_LOADED)) return 1;
    if (m_Control == 0) return S_OK;
    HRESULT hr = m_AI.Validate(situation);
    if (SUCCEEDED(hr)) hr = m_AI.Decide(situation);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    const LONG slot = situation->GetSkillSlot();
    // A negative slot means no skill was chosen. The selection is then cleared and the earlier
    // target is left as it was.
    SCharSkill* skill = slot >= 0 ? GetEquippedSkill(static_cast<DWORD>(slot)) : nullptr;
    SetSelectedSkill(skill);
    if (!skill) return S_OK;
    return InrDecideTarget(situation, situation->GetTargetCode(), skill);
}

HRESULT CBattleChar::InrDecideTarget(const CActionAIDecisionFactor* situation, LONG kind, SCharSkill* skill) {
    CBattleChar* target = nullptr;
    // Opponent kinds are consecutive, so the distance from AI_TARGET_OPPONENT1 is the opponent's
    // index: AI_TARGET_OPPONENT1 + 2 is opponent 2.
    if (kind >= AI_TARGET_OPPONENT1 && kind < AI_TARGET_OPPONENT1 + static_cast<LONG>(AI_OPPONENTS))
        target = situation->GetOpponent(static_cast<DWORD>(kind - AI_TARGET_OPPONENT1));
    // A single-target skill needs somebody to hit, so when the decision names no opponent the
    // preferences choose one.
    if (!target && skill->current.targetKind == SKILL_TARGET_SINGLE) target = ChooseByPreference(situation);
    SetTarget(target);
    const LONG row = AimedRow(kind);
    // Comes after SetTarget, which would overwrite it with the target's own row. For
    // AI_TARGET_AREA_B the target stays the same and the row becomes 1.
    if (target && row >= 0) m_TargetRow = row;
    return S_OK;
}

// Picks the opponent whose definition has the highest value in m_Preferences. Null opponents and
// unlisted definitions are worth 0, so a negative preference ranks below them.
CBattleChar* CBattleChar::ChooseByPreference(const CActionAIDecisionFactor* situation) const {
    if (!situation) return nullptr;
    auto valueOf = [this](const CBattleChar* c) -> SHORT {
        const SCharDefineData* define = c ? c->GetDefine() : nullptr;
        if (!define) return 0;
        for (const SPreferenceName& entry : kPreferenceNames)
            if (SameName(define->name, entry.name)) return m_Preferences[entry.group];
        return 0;
    };
    CBattleChar* best = situation->GetOpponent(0);
    SHORT bestValue = valueOf(best);
    for (DWORD i = 1; i < AI_OPPONENTS; ++i) {
        CBattleChar* candidate = situation->GetOpponent(i);
        const SHORT value = valueOf(candidate);
        // Strictly greater, so a tie keeps the earlier opponent: values 3, 5, 5 give index 1, and
        // equal values throughout give index 0.
        if (value > bestValue) {
            best = candidate;
            bestValue = value;
        }
    }
    return best;
}

// Spends one use and the gauge cost, and starts the reload when that was the last use. Neither the
// uses nor the gauge are checked here, so the caller must know the skill can be used. The skill
// stays selected afterwards.
bool CBattleChar::UseSelectedSkill() {
    SCharSkill* skill = m_pSelectedSkill;
    if (!skill) return false;
    skill->UseOnce();
    if (!skill->HasUses()) skill->StartReload();
    ConsumeActiveGauge(skill->current.gaugeCost);
    // The cost taken from the active gauge is added to the remaining one, which ClearAction sets
    // back to 0.
    AddGaugeRemaining(skill->current.gaugeCost);
    return true;
}

// The skill's grid column decides the direction, with wrap-around. Column 2 goes one row down in
// number (0 to 2, 1 to 0, 2 to 1) and column 3 one row up (0 to 1, 1 to 2, 2 to 0). Returns 1 when
// the fighter doesn't move.
HRESULT CBattleChar::MoveRow() {
    static constexpr LONG kColumn2[BATTLE_CHAR_ROWS] = {2, 0, 1};
    static constexpr LONG kColumn3[BATTLE_CHAR_ROWS] = {1, 2, 0};
    const SCharSkill* skill = m_pSelectedSkill;
    const LONG row = GetArea();
    if (!skill || !(skill->current.targetFlags & SKILL_ROW_MOVE) || row < 0 || row >= static_cast<LONG>(BATTLE_CHAR_ROWS))
        return 1;
    const DWORD r = static_cast<DWORD>(row);
    // Compared by address: the selected skill must be the very cell of the fighter's current row,
    // not an equal skill elsewhere.
    if (GetGridSkill(r, 2) == skill) {
        SetArea(kColumn2[r]);
        return S_OK;
    }
    if (GetGridSkill(r, 3) == skill) {
        SetArea(kColumn3[r]);
        return S_OK;
    }
    return 1;
}

HRESULT CBattleChar::SetGaugeForSelectedSkill() {
    // A true answer drops the selection, while the shown skill stays. The caller gets S_OK either
    // way.
    if (SetGaugeTargetForSkill(m_pSelectedSkill)) m_pSelectedSkill = nullptr;
    return S_OK;
}

void CBattleChar::OnGaugeReady() {
    if (m_Control == 0)
        FillActiveGauge();
    else
        SetActiveGauge(m_stats.gaugeMax);
}

// Gives the shown skill's value for a row. For a single-target skill with a known target row the
// three values mean before, at and after that row; otherwise they belong to rows 0 to 2 directly.
SHORT CBattleChar::GetSkillRowValue(LONG index) const {
    const SCharSkill* skill = GetShownSkill();
    if (!skill || index > 2) return 0;
    const WORD* values = skill->current.defence;
    if (skill->current.targetKind == SKILL_TARGET_SINGLE && m_TargetRow >= 0 && m_TargetRow <= 2) {
        if (index < 0) index = 0;
        // With target row 0, row 0 reads values[1] and rows 1 and 2 read values[2]. With target
        // row 2, rows 0 and 1 read values[0] and row 2 reads values[1].
        const DWORD which = index < m_TargetRow ? 0 : index == m_TargetRow ? 1 : 2;
        return static_cast<SHORT>(values[which]);
    }
    return index < 0 ? 0 : static_cast<SHORT>(values[index]);
}

// Fills out from the front in column order and leaves entries past the returned count untouched. A
// null out just counts.
DWORD CBattleChar::CollectRowSkills(DWORD flag, SCharSkill* out[GRID_COLUMNS]) const {
    const LONG row = GetArea();
    if (row < 0 || row >= static_cast<LONG>(GRID_ROWS)) return 0;
    DWORD count = 0;
    for (DWORD column = 0; column < GRID_COLUMNS; ++column) {
        SCharSkill* skill = GetGridSkill(static_cast<DWORD>(row), column);
        if (!skill || !(skill->current.targetFlags & flag)) continue;
        if (out) out[count] = skill;
        ++count;
    }
    return count;
}

// Shared by both selectors; the pointer says which one changes. An index out of range is not an
// error but switches that selector off.
HRESULT CBattleChar::InrSetMode(LONG* selector, LONG mode, bool start) {
    // The old mode is stopped even when the same mode is chosen again, so choosing it anew starts
    // from a rewound state.
    if (CBattleESOCash* before = InrSelected(*selector)) before->StopAndRewind();
    if (mode < 0 || mode >= BATTLE_CHAR_MODES) {
        *selector = BATTLE_CHAR_NO_MODE;
        return S_OK;
    }
    *selector = mode;
    // The marked positions are read from the main mode alone, so a change of the second one must
    // not disturb them. Zeroing keeps the old animation's position from pairing with the new
    // one's.
    if (selector == &m_PlayMode) m_MarkedPartX = m_PreviousMarkedPartX = 0;
    if (start) {
        CBattleESOCash& m = m_Modes[mode];
        // A mode standing on a hold node keeps its segment; any other restarts it before the
        // rewind.
        if (!m.IsHoldNode()) m.RestartSegment();
        m.Rewind(true);
    }
    return S_OK;
}

HRESULT CBattleChar::SetPlayMode(LONG mode, bool start) { return InrSetMode(&m_PlayMode, mode, start); }

HRESULT CBattleChar::SetSecondPlayMode(LONG mode, bool start) { return InrSetMode(&m_SecondPlayMode, mode, start); }

void CBattleChar::SetEditMode(LONG mode) {
    m_EditMode = mode >= 0 && mode < BATTLE_CHAR_MODES ? mode : BATTLE_CHAR_NO_MODE;
}

// Without an edit mode this returns 1 before looking at the request, so a null request is reported
// only while a mode is being filled.
HRESULT CBattleChar::QueueMotion(SBattleEsoRequest* request, SBattleEsoRequest* second) {
    CBattleESOCash* mode = InrSelected(m_EditMode);
    if (!mode) return 1;
    if (!request) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    request->ownerTag = GetMotionOwnerTag();
    const HRESULT hr = mode->AddNode(request, second);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    // The flag outlives ResetMode, so the marking is given again with every node queued after
    // SetAnchorMarkingAll.
    if (m_Flags & BATTLE_CHAR_ANCHOR_MARKING) mode->SetAnchorMarking();
    return S_OK;
}

void CBattleChar::SetAnchorMarkingAll() {
    m_Flags |= BATTLE_CHAR_ANCHOR_MARKING;
    for (CBattleESOCash& mode : m_Modes)
        mode.SetAnchorMarking();
}

// Prepares the edit mode alone, or every mode. The first failure ends the loop and leaves the
// modes after it unprepared.
HRESULT CBattleChar::PrepareModes(bool all) {
    if (!all) {
        CBattleESOCash* mode = InrSelected(m_EditMode);
        if (!mode) return 1;
        const HRESULT hr = mode->PrepareAhead();
        return FAILED(hr) ? Report(SRC_LOC, hr) : S_OK;
    }
    for (CBattleESOCash& mode : m_Modes) {
        const HRESULT hr = mode.PrepareAhead();
        if (FAILED(hr)) return Report(SRC_LOC, hr);
    }
    return S_OK;
}

// 1 when ready and 0 when not. Both pass SUCCEEDED, so compare the value itself, and look in
// *error to tell a failed load from one still under way.
HRESULT CBattleChar::AreModesReady(HRESULT* error, LONG mode) {
    if (!error || (mode != BATTLE_CHAR_ALL_MODES && (mode < 0 || mode >= BATTLE_CHAR_MODES)))
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    *error = S_OK;
    const LONG first = mode == BATTLE_CHAR_ALL_MODES ? 0 : mode;
    const LONG last = mode == BATTLE_CHAR_ALL_MODES ? BATTLE_CHAR_MODES - 1 : mode;
    bool ready = true;
    for (LONG m = first; m <= last; ++m) {
        HRESULT failure = S_OK;
        const bool modeReady = m_Modes[m].IsReady(&failure);
        if (FAILED(failure)) {
            *error = failure;
            Report(SRC_LOC, failure);
            return 0;
        }
        // The loop goes on past a mode that isn't ready, so that a failure in a later mode is
        // still found.
        ready = ready && modeReady;
    }
    return ready ? 1 : 0;
}

HRESULT CBattleChar::UpdatePlaying(INT elapsedMs) {
    if (CBattleESOCash* playing = InrSelected(m_PlayMode)) {
        INT advanced = 0;
        HRESULT hr = playing->Update(elapsedMs, &advanced, nullptr);
        if (FAILED(hr)) return Report(SRC_LOC, hr);
        // Attached fighters are placed anew only when the main animation has moved on, not on each
        // frame.
        if (advanced) {
            hr = InrFollowHost();
            if (FAILED(hr)) return hr;
        }
        if (CBattleESO* current = InrPlayingMain(); current && current->HasMarkedPart()) {
            // Keeps the last two positions so that a movement can be taken from them. Readings of
            // 40 and then 55 after a mode change give the pairs 0/40 and 40/55.
            m_PreviousMarkedPartX = m_MarkedPartX;
            m_MarkedPartX = current->GetMarkedPartX();
        }
    }
    // Runs on the same elapsed time, but its advance is ignored: attached fighters follow the main
    // mode only.
    if (CBattleESOCash* second = InrSelected(m_SecondPlayMode)) {
        INT advanced = 0;
        const HRESULT hr = second->Update(elapsedMs, &advanced, nullptr);
        if (FAILED(hr)) return Report(SRC_LOC, hr);
    }
    return S_OK;
}

// The playing animation moved on: each attached character hangs under the new animation's part
// of its link index again and stands there, raised by its own mode's offset.
HRESULT CBattleChar::InrFollowHost() {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    for (CBattleChar* attached : m_pAttached) {
        if (!attached) continue;
        CBattleESOCash* linked = attached->InrLinkedMode(this);
        // The linked mode is rewound first, and the host is then brought to the front for each
        // attached fighter in turn.
        if (linked) linked->Rewind(false);
        playing->BringToFront();
        // -1 makes the fighter use the link index it remembered at its last successful Attach.
        HRESULT hr = attached->Attach(this, -1);
        if (FAILED(hr)) return hr;
        const LONG link = attached->m_LinkIndex;
        // Attach succeeds without doing anything for a fighter that has no link, so there is no
        // part to place it at.
        if (link < 0) continue;
        const D3DXVECTOR3& at = playing->GetPartPosition(link);
        CBattleESOCash* own = attached->InrSelected(attached->m_PlayMode);
        const INT lift = own ? own->GetYOffset() : 0;
        // Without a camera just the world position changes; the screen position stays old until
        // ProjectPlayingPosition runs.
        hr = attached->SetPlayingPosition(static_cast<INT>(at.x), static_cast<INT>(at.y) + lift, static_cast<INT>(at.z),
                                          nullptr);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Hangs this fighter under a part of the other's playing animation. A part of -1 means the
// remembered link, and with none remembered there is nothing to do.
HRESULT CBattleChar::Attach(CBattleChar* other, LONG part) {
    if (!other) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    if (part == -1) part = m_LinkIndex;
    if (part == -1) return S_OK;
    if (part < 0 || part >= static_cast<LONG>(BATTLE_CHAR_LINKS))
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    // Entered before the modes are checked, so the host knows this fighter even when 1 is
    // returned. The link index is stored only after the attachment has worked.
    other->m_pAttached[part] = this;
    CBattleESOCash* host = other->InrSelected(other->m_PlayMode);
    CBattleESOCash* mine = InrLinkedMode(other);
    if (!host || !mine) return 1;
    INT advanced = 0;
    // An update by 0 ms brings the host up to date without passing time, before its current node
    // is read below.
    HRESULT hr = host->Update(0, &advanced, nullptr);
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    hr = mine->AttachToPart(part, host->GetCurrentNode(), GetSide() == other->GetSide());
    if (FAILED(hr)) return Report(SRC_LOC, hr);
    m_LinkIndex = part;
    return S_OK;
}

// Hangs the attached fighters on again from the host's start past its hold. Unlike InrFollowHost
// it doesn't set their positions.
HRESULT CBattleChar::ReattachAll() {
    m_MarkedPartX = m_PreviousMarkedPartX = 0;
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (playing) playing->SkipHold();
    for (CBattleChar* attached : m_pAttached) {
        if (!attached) continue;
        if (CBattleESOCash* linked = attached->InrLinkedMode(this)) linked->Rewind(false);
        if (playing) playing->BringToFront();
        const HRESULT hr = attached->Attach(this, -1);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CBattleChar::SetPlayingPosition(INT x, INT y, INT z, const CVGSCamera* camera) {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (!playing) return 1;
    playing->SetPosition(x, y, z);
    return camera ? ProjectPlayingPosition(camera) : S_OK;
}

// Caches where the playing animation stands on an 800 by 600 screen. Call it again after the
// camera or the position changes, since nothing here refreshes it by itself; the distance and
// depth are dropped.
HRESULT CBattleChar::ProjectPlayingPosition(const CVGSCamera* camera) {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (!playing) return 1;
    if (!camera) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    INT x = 0, y = 0, z = 0;
    playing->GetPosition(&x, &y, &z);
    POINT screen{};
    bool inFront = false;
    float distance = 0, depth = 0;
    camera->WorldToScreen(&screen, &inFront, &distance, &depth, static_cast<float>(x), static_cast<float>(y),
                          static_cast<float>(z), SIZE{800, 600}, nullptr);
    m_ScreenX = screen.x;
    m_ScreenY = screen.y;
    m_InFront = inFront;
    return S_OK;
}

HRESULT CBattleChar::StopPlaying() {
    return InrOnMode(m_PlayMode, [](CBattleESOCash& m) { m.StopAndRewind(); });
}

HRESULT CBattleChar::RewindPlayingSkipHold() {
    return InrOnMode(m_PlayMode, [](CBattleESOCash& m) {
        m.Rewind(true);
        m.SkipHold();
    });
}

HRESULT CBattleChar::RewindPlaying(bool applyFirstFrame) {
    return InrOnMode(m_PlayMode, [=](CBattleESOCash& m) { m.Rewind(applyFirstFrame); });
}

HRESULT CBattleChar::RewindSecondPlaying(bool applyFirstFrame) {
    return InrOnMode(m_SecondPlayMode, [=](CBattleESOCash& m) { m.Rewind(applyFirstFrame); });
}

// The main animation goes last so that it ends up in front of the second. Without a main one the
// second isn't moved either.
HRESULT CBattleChar::BringPlayingToFront(bool withSecond) {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (!playing) return 1;
    if (withSecond)
        if (CBattleESOCash* second = InrSelected(m_SecondPlayMode)) second->BringToFront();
    playing->BringToFront();
    return S_OK;
}

// Empties a mode but keeps its preload count and side, which are read before the Reset and set
// again after it. The attached list is cleared whichever mode is reset, while those fighters keep
// their own link index.
HRESULT CBattleChar::ResetMode(LONG mode) {
    CBattleESOCash* m = GetMode(mode);
    if (!m) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    const INT preload = m->GetPreloadCount();
    const INT side = m->GetSide();
    m->Reset();
    m->SetPreloadCount(preload);
    m->SetSide(side);
    std::fill(std::begin(m_pAttached), std::end(m_pAttached), nullptr);
    return S_OK;
}

HRESULT CBattleChar::SetEditPreloadCount(INT count) {
    return InrOnMode(m_EditMode, [=](CBattleESOCash& m) { m.SetPreloadCount(count); });
}

HRESULT CBattleChar::SetEditVariant(INT variant) {
    return InrOnMode(m_EditMode, [=](CBattleESOCash& m) { m.SetVariant(variant); });
}

HRESULT CBattleChar::CenterPlayingOnCanvas() {
    return InrOnMode(m_PlayMode, [](CBattleESOCash& m) { m.CenterOnCanvas(); });
}

HRESULT CBattleChar::ShowAsBand(bool second) {
    return InrOnMode(second ? m_SecondPlayMode : m_PlayMode, [](CBattleESOCash& m) { m.ShowAsBand(); });
}

// Null when no mode plays or the mode has no current main animation; the getters below turn that
// into 0, 1, false or the origin.
CBattleESO* CBattleChar::InrPlayingMain() {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    return playing ? playing->GetCurrentMain() : nullptr;
}

DWORD CBattleChar::GetPlayingMarkerCount() {
    CBattleESO* current = InrPlayingMain();
    return current ? current->GetMarkerCount() : 0;
}

// The 1 for no animation passes SUCCEEDED with *position untouched, so test for S_OK before using
// it.
HRESULT CBattleChar::GetPlayingMarkerPosition(INT n, D3DXVECTOR3* position) {
    CBattleESO* current = InrPlayingMain();
    return current ? current->GetMarkerPosition(n, position) : 1;
}

POINT CBattleChar::GetPlayingScreenPosition() {
    CBattleESO* current = InrPlayingMain();
    return current ? current->GetScreenPosition() : POINT{0, 0};
}

DWORD CBattleChar::GetPlayingHitCount() {
    CBattleESO* current = InrPlayingMain();
    return current ? current->GetHitCount() : 0;
}

// Asks the whole playing mode, where GetPlayingHitCount asks just its current animation. total may
// be null.
INT CBattleChar::GetPlayingHitCounts(INT* total) {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (!playing) {
        if (total) *total = 0;
        return 0;
    }
    return playing->GetHitCounts(total);
}

// Returns 1 and leaves the outputs as they were when no mode plays.
HRESULT CBattleChar::GetPlayingCameraState(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* roll) {
    CBattleESOCash* playing = InrSelected(m_PlayMode);
    if (!playing) return 1;
    return playing->GetCameraState(eye, target, roll);
}

bool CBattleChar::HasPlayingMarkedPart() {
    CBattleESO* current = InrPlayingMain();
    return current && current->HasMarkedPart();
}

// Stores the slot's address and not its content, so the slot must outlive this use; Clear forgets
// it.
void CBattleChar::SetAnimationTaskSlot(CTaskInfo** slot, DWORD movePriority, DWORD drawPriority) {
    m_ppTaskSlot = slot;
    m_TaskMovePriority = movePriority;
    m_TaskDrawPriority = drawPriority;
}

// The ramp runs from the duration down to 0, and a new call during a shake starts it over.
void CBattleChar::StartShake(INT durationMs) { m_Shake.Set(durationMs, durationMs, 0); }

bool CBattleChar::TickShake(INT elapsedMs) {
    // Restarting before the step leaves the run-out pulse visible for one frame. At 16 ms a frame
    // it runs out on the fourth tick, IsShakePulse is true until the fifth, and that tick starts
    // the next 50 ms.
    if (m_Pulse.remaining <= 0) m_Pulse.Set(kPulseMs, 0, 1);
    m_Pulse.Step(elapsedMs);
    m_Shake.Step(elapsedMs);
    return m_Shake.remaining > 0;
}

bool CBattleChar::IsShakePulse() const { return m_Shake.remaining > 0 && m_Pulse.remaining <= 0; }

// Alternates between 0 and 255 while the fighter is acting. Otherwise the ramp stands still and
// later goes on from the same value.
void CBattleChar::TickBlink(INT elapsedMs) {
    if (!(m_Flags & BATTLE_CHAR_ACTING)) return;
    if (m_Blink.remaining <= 0) {
        // The value has 16 fraction bits, so the shift gives the whole number. A ramp that ended
        // at 255 is followed by one down to 0, any other by one up to 255; a cleared blink
        // therefore starts by rising.
        const bool atTop = (m_Blink.value >> 16) >= kBlinkTop;
        m_Blink.Set(kBlinkMs, atTop ? kBlinkTop : 0, atTop ? 0 : kBlinkTop);
    }
    m_Blink.Step(elapsedMs);
}
