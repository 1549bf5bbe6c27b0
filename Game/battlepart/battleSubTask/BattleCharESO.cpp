/*
 * Runs a fighter's animation as a task whose current move function is its phase. A new task
 * prepares the modes, polls until they are ready, and then idles until a caller switches it to
 * play or hold. Callers reach the task through the slot bound to the fighter, so binding comes
 * before creation, and ending the task clears that binding. In the play phase each step records
 * the hit count, advances the animation and sends the parent notes for what was reached in
 * between. The work carries the fighter, the pause timer and that hit count from step to step.
 */
#include "Game/battlepart/battleSubTask/BattleCharESO.h"

#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"

namespace {

// The cast is needed because the literal is unsigned and above the range of the signed HRESULT.
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);
constexpr float kAnchorLift = 40.0f;
constexpr DWORD kBattleNameChars = 256;

HRESULT InrInvalid(const SSrcLoc* location) {
    return BattleReportError(location, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
}

HRESULT InrError(const SSrcLoc* location, HRESULT hr) {
    return BattleReportError(location, LOG_ERROR, hr, u"", u"Error.");
}

// The fighter holds the address of a slot, not the task itself. Null therefore means either that
// no slot is bound or that the bound slot is empty.
CTaskInfo* InrTaskOf(const CBattleChar* character) {
    CTaskInfo** slot = character->GetAnimationTaskSlot();
    return slot ? *slot : nullptr;
}

STaskResult InrFailed(const SSrcLoc* location, HRESULT hr) {
    InrError(location, hr);
    return TASK_ERROR;
}

// Also answers null when the work has no fighter yet, so the phases may use m_pChar without
// testing it.
CWork_BattleCharESO* InrWork(CTaskInfo* task) {
    CWork_BattleCharESO* work = nullptr;
    return SUCCEEDED(GetTaskWorkAs(task, &work)) && work && work->m_pChar ? work : nullptr;
}

// The fighter's shake and turn blink run with the frame time, whatever the animation does.
DWORD InrTickTimers(CBattleChar* c) {
    const DWORD ms = GetBattleStepMs();
    c->TickShake(static_cast<INT>(ms));
    // The blink advances only while the fighter has the acting flag; the shake advances in any
    // case.
    if (c->GetBattleFlags() & BATTLE_CHAR_ACTING) c->TickBlink(static_cast<INT>(ms));
    return ms;
}

// The timers are ticked before the early returns, so shake and blink go on while the skill info is
// open or a pause runs.
STaskResult InrPlay(CTaskInfo* task) {
    CWork_BattleCharESO* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    CBattleChar* c = work->m_pChar;
    const DWORD ms = InrTickTimers(c);
    // Returning before the tween is stepped also stops the pause from running down while the skill
    // info is open.
    if (g_BattleCtrl.IsFlag(BATTLE_CTRL_SKILL_INFO_OPEN)) return TASK_DONE;
    // The tween counts in seconds, so a step of 16 ms is handed over as 0.016. While it still
    // runs, the animation is not stepped and no notes are sent.
    if (work->m_Tween.Step(static_cast<float>(ms) / 1000.0f)) return TASK_DONE;
    // Must be read before UpdatePlaying: ReportCharESOEvents sends one hit note for each count
    // added after this value.
    work->m_HitsBefore = c->GetPlayingHitCounts(nullptr);
    const HRESULT hr = c->UpdatePlaying(static_cast<INT>(ms));
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    return FAILED(ReportCharESOEvents(task, work)) ? TASK_ERROR : TASK_DONE;
}

STaskResult InrHold(CTaskInfo* task) {
    CWork_BattleCharESO* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    InrTickTimers(work->m_pChar);
    return TASK_DONE;
}

// Asks again every frame until the answer is exactly 1, then leaves the task idle. Playing does
// not start by itself; PlayCharESO has to switch the phase.
STaskResult InrReadiness(CTaskInfo* task) {
    CWork_BattleCharESO* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    HRESULT error = S_OK;
    const HRESULT ready = work->m_pChar->AreModesReady(&error, BATTLE_CHAR_ALL_MODES);
    // A failure can come from the query itself or through the error value; the query's own is
    // reported first.
    if (FAILED(ready) || FAILED(error)) return InrFailed(SRC_LOC, FAILED(ready) ? ready : error);
    if (ready == 1) task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

STaskResult InrPrepare(CTaskInfo* task) {
    CWork_BattleCharESO* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    const HRESULT hr = work->m_pChar->PrepareModes(false);
    if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
    // The phase is set before the direct call, because InrReadiness may replace it with the idle
    // function in this same frame. The other order would overwrite that.
    task->SetMoveFunc(InrReadiness, nullptr);
    return InrReadiness(task);
}

// The fighter's task with its phase set; E_INVALIDARG for no fighter. Nothing without a task.
HRESULT InrSetPhase(const SSrcLoc* location, CBattleChar* character, TaskFunc phase) {
    // The location comes from the caller, so the report names the public function that was
    // misused.
    if (!character) return InrInvalid(location);
    if (CTaskInfo* task = InrTaskOf(character)) task->SetMoveFunc(phase, nullptr);
    return S_OK;
}

void InrNote(CTaskInfo* task, EBattleCharNote type, LONG_PTR a = 0, LONG_PTR b = 0) {
    NotifyBattleTask(task, type, a, b);
}

}  // namespace

HRESULT BindCharacterAnimationTask(CBattleChar* character) {
    if (!character) return InrInvalid(SRC_LOC);
    const LONG index = GetBattleCharacterIndex(character);
    // An index outside 0..7 is not an error here and leaves the fighter unbound. Index 2, for
    // example, gets sub-task 7 with priorities 5007 and 5017.
    if (index < 0 || index > BATTLE_CHAR_ESO_LAST_INDEX) return S_OK;
    CTaskInfo** slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_CHARA_FIRST + static_cast<DWORD>(index));
    if (!slot) return InrError(SRC_LOC, E_FAIL);
    character->SetAnimationTaskSlot(slot, BATTLE_CHAR_ESO_MOVE_PRIORITY + static_cast<DWORD>(index),
                                    BATTLE_CHAR_ESO_DRAW_PRIORITY + static_cast<DWORD>(index));
    return S_OK;
}

HRESULT CreateCharESOTask(CTaskInfo* parent, CBattleChar* character) {
    if (!character) return InrInvalid(SRC_LOC);
    // A fighter that already has a task keeps it and its phase; only the fighter pointer in the
    // work is set again below.
    if (!InrTaskOf(character)) {
        HRESULT hr = BindCharacterAnimationTask(character);
        if (FAILED(hr)) return hr;
        // Binding answers S_OK for an index it does not serve, so the missing slot has to be
        // caught here.
        if (!character->GetAnimationTaskSlot()) return InrError(SRC_LOC, kInvalidData);
        // One character more than the limit leaves room for the terminator. The formatter takes
        // the size in bytes, hence sizeof.
        WCHAR name[kBattleNameChars + 1] = {};
        FormatWideByBytes(name, sizeof name, u"BattleCharESO%02d", GetBattleCharacterIndex(character));
        const SBattleSubTaskDesc desc{.what = u"character animation",
                                      .parent = parent,
                                      .slot = character->GetAnimationTaskSlot(),
                                      .movePriority = character->GetAnimationMovePriority(),
                                      .drawPriority = character->GetAnimationDrawPriority(),
                                      .move = InrPrepare,
                                      .draw = TaskDoneFunc,
                                      .name = name};
        hr = CreateBattleSubTask<CWork_BattleCharESO>(SRC_LOC, desc);
        if (FAILED(hr)) return hr;
    }
    CWork_BattleCharESO* work = nullptr;
    CTaskInfo* task = InrTaskOf(character);
    if (!task || FAILED(GetTaskWorkAs(task, &work)) || !work) return InrError(SRC_LOC, E_FAIL);
    // Must be set before the task's first move, since InrPrepare fails for a work without a
    // fighter.
    work->m_pChar = character;
    return S_OK;
}

HRESULT PlayCharESO(CBattleChar* character) {
    if (!character) return InrInvalid(SRC_LOC);
    // A failure ends up here after IsCharESOReady has reported it. The answer is S_OK even when
    // the mode is not ready and the phase is unchanged, so the caller has to ask again.
    HRESULT error = S_OK;
    // No playing mode (-1) counts as one above 15: nothing to wait for.
    const LONG mode = character->GetPlayMode();
    if (static_cast<DWORD>(mode) >= static_cast<DWORD>(BATTLE_CHAR_MODES) ||
        IsCharESOReady(character, &error, nullptr, mode))
        return InrSetPhase(SRC_LOC, character, InrPlay);
    return S_OK;
}

bool IsCharESOReady(CBattleChar* character, HRESULT* error, void*, LONG mode) {
    if (!character || !error) {
        InrInvalid(SRC_LOC);
        if (error) *error = E_INVALIDARG;
        return false;
    }
    // *error is not written on this path, so callers set it to S_OK beforehand.
    if (!InrTaskOf(character)) return true;
    const HRESULT ready = character->AreModesReady(error, mode);
    if (FAILED(*error)) InrError(SRC_LOC, *error);
    return ready == 1;
}

HRESULT HoldCharESO(CBattleChar* character) {
    return InrSetPhase(SRC_LOC, character, InrHold);
}

// Leaves the play or hold phase. Once the modes are ready the task idles, so PlayCharESO is needed
// again.
HRESULT ReprepareCharESO(CBattleChar* character) {
    return InrSetPhase(SRC_LOC, character, InrPrepare);
}

HRESULT PauseCharESO(CBattleChar* character, DWORD ms) {
    if (!character) return InrInvalid(SRC_LOC);
    CWork_BattleCharESO* work = nullptr;
    CTaskInfo* task = InrTaskOf(character);
    if (!task || FAILED(GetTaskWorkAs(task, &work)) || !work) return InrError(SRC_LOC, E_FAIL);
    // The tween's values from 0 to 1 are not used; InrPlay only asks whether it still runs.
    // Holding does not step it, so a pause keeps its remaining time during a hold.
    work->m_Tween.StartMs(ms, 0.0f, 1.0f, 0);
    return S_OK;
}

HRESULT ContinueCharESO(CBattleChar* character) {
    if (!character) return InrInvalid(SRC_LOC);
    if (!InrTaskOf(character)) return S_OK;
    const HRESULT hr = character->ReattachAll();
    return FAILED(hr) ? InrError(SRC_LOC, hr) : S_OK;
}

HRESULT SetCharPlayMode(CBattleChar* character, LONG mode, bool start) {
    if (!character) return InrInvalid(SRC_LOC);
    const HRESULT hr = character->SetPlayMode(mode, start);
    // Answers hr itself, so a success code other than S_OK reaches the caller.
    return FAILED(hr) ? InrError(SRC_LOC, hr) : hr;
}

HRESULT SetCharPlayModeFor(CBattleChar* actor, CBattleChar* character, LONG mode, bool start) {
    if (!character) return InrInvalid(SRC_LOC);
    const HRESULT hr =
        actor == character ? character->SetSecondPlayMode(mode, start) : character->SetPlayMode(mode, start);
    return FAILED(hr) ? InrError(SRC_LOC, hr) : hr;
}

HRESULT SetCharEditMode(CBattleChar* character, LONG mode) {
    if (!character) return InrInvalid(SRC_LOC);
    // Only the upper end is limited: 16 becomes BATTLE_CHAR_NO_MODE, while a negative mode is
    // handed on unchanged.
    character->SetEditMode(mode < BATTLE_CHAR_MODES ? mode : BATTLE_CHAR_NO_MODE);
    return S_OK;
}

HRESULT EndCharESOTask(CBattleChar* character) {
    if (!character) return InrInvalid(SRC_LOC);
    CTaskInfo* task = InrTaskOf(character);
    if (!task) return S_OK;
    RequestEndBattleSubTask(task);
    // The task lives until its next move, but with the slot unbound InrTaskOf finds nothing from
    // now on, and a later CreateCharESOTask binds the fighter afresh.
    character->SetAnimationTaskSlot(nullptr, 0, 0);
    return S_OK;
}

HRESULT ReportCharESOEvents(CTaskInfo* task, CWork_BattleCharESO* work) {
    if (!task || !work || !work->m_pChar) return InrInvalid(SRC_LOC);
    CBattleChar* c = work->m_pChar;
    const CBattleESOCash* playing = c->GetMode(c->GetPlayMode());
    const CBattleESO* main = playing ? playing->GetCurrentMain() : nullptr;
    if (!playing) return S_OK;
    if (main && main->HasCameraPresets()) {
        D3DXVECTOR3 eye{}, target{};
        float roll = 0;
        if (SUCCEEDED(c->GetPlayingCameraState(&eye, &target, &roll))) {
            // The pointers lead to locals of this block, so the receiver must use the values
            // before the call returns.
            InrNote(task, BATTLE_NOTE_CAMERA, reinterpret_cast<LONG_PTR>(&eye),
                    reinterpret_cast<LONG_PTR>(&target));
            InrNote(task, BATTLE_NOTE_CAMERA_ROLL, reinterpret_cast<LONG_PTR>(&roll));
        }
    }
    if (main && main->HasMarkedPart())
        InrNote(task, BATTLE_NOTE_DRIFT, c->GetMarkedPartX() - c->GetPreviousMarkedPartX());
    const DWORD flags = playing->GetFlags();
    if (flags & BESO_EVENT_MARKER1) InrNote(task, BATTLE_NOTE_MARKER1, playing->GetMarker1Count());
    INT total = 0;
    const INT hits = c->GetPlayingHitCounts(&total);
    // With 1 hit before the step and 3 after it, hits 1 and 2 are sent. A count that is equal or
    // lower sends none.
    for (INT i = work->m_HitsBefore; i < hits; ++i)
        InrNote(task, BATTLE_NOTE_HIT, i, total);
    if (flags & BESO_EVENT_MARKER2) {
        if (main) work->m_MarkerPosition = main->GetEventMarkerPosition();
        // Only the points the animation has: asking for another would be a fatal report.
        const DWORD markers = c->GetPlayingMarkerCount();
        for (DWORD i = 0; i < BATTLE_ANCHORS && i < markers; ++i) {
            D3DXVECTOR3 point{};
            // A point without a position is skipped, and its anchor keeps the value it had.
            if (c->GetPlayingMarkerPosition(static_cast<INT>(i), &point) != S_OK) continue;
            // A mirrored animation has its x negated, so the anchor lies on the side where the
            // point is drawn: 30 becomes -30.
            const float x = (flags & BESO_DRAW_MIRRORED) ? -point.x : point.x;
            // The casts drop the fraction. A point at y 100.5 is lifted to 140.5 and stored as
            // 140.
            g_BattleCtrl.SetAnchor(i, static_cast<LONG>(x), static_cast<LONG>(point.y + kAnchorLift));
        }
        // Sent after the loop, so the anchors are already stored when the parent receives the
        // note.
        InrNote(task, BATTLE_NOTE_ANCHORS);
    }
    if (flags & BESO_EVENT_OPTION11) InrNote(task, BATTLE_NOTE_OPTION11, 0);
    if ((flags & BESO_EVENT_OPTION19) && !(c->GetBattleFlags() & BATTLE_CHAR_NO_TARGET))
        InrNote(task, BATTLE_NOTE_OPTION19);
    // If both options are set in one step, the note with 0 follows the one with 1.
    if (flags & BESO_EVENT_OPTION22) InrNote(task, BATTLE_NOTE_OPTION22_23, 1);
    if (flags & BESO_EVENT_OPTION23) InrNote(task, BATTLE_NOTE_OPTION22_23, 0);
    return S_OK;
}
