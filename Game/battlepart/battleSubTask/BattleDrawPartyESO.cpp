/*
 * Places the fighters' animations in the battle view and moves them between formations. The task's
 * move function is its state: PhaseStart sets everybody waiting once, PhaseAreaChange and
 * PhaseFocus run a slide frame by frame, and TaskDoneFunc means idle. The BattleParty functions at
 * the end are the way in from outside; they prepare the work and then switch the move function,
 * and the two Done queries simply look at which one is set. A slide is prepared in m_Move, timed
 * by one tween per fighter in m_Slides, and ends each step with SortAndAttach, because changing
 * depths change who covers whom.
 */
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"

#include <cmath>
#include <utility>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Lib/dx/InputActions.h"

namespace {

constexpr INT kFastForwardFactor = 8;
// A smaller change of x than this counts as standing still, and the fighter is given no run
// motion.
constexpr float kRunThreshold = 0.1f;
constexpr float kLineUpSpacing = 200;
// Only the first offset comes into play, as a focus slide has a single mover.
constexpr float kFocusOffsets[BATTLE_PARTY_MOVERS] = {0, 200, 400};
constexpr int kDecelerating = -1;
constexpr DWORD kNotifyDrift = 1;

// The formation, filled once: side 0's areas start at (400, 0, 1000), (250, 0, 500) and
// (100, 0, 0), each further index 130 to the right; side 1 stands at one point.
struct SFormation {
    D3DXVECTOR3 at[BATTLE_SIDES][BATTLE_CHAR_ROWS][BATTLE_SIDE_SLOTS];
    SFormation() {
        const D3DXVECTOR3 first[BATTLE_CHAR_ROWS] = {{400, 0, 1000}, {250, 0, 500}, {100, 0, 0}};
        for (DWORD area = 0; area < BATTLE_CHAR_ROWS; ++area)
            for (DWORD i = 0; i < BATTLE_SIDE_SLOTS; ++i) {
                at[0][area][i] = {first[area].x + 130.0f * static_cast<float>(i), first[area].y, first[area].z};
                at[1][area][i] = {-650, 0, 1000};
            }
    }
};
const SFormation kFormation;

// A slot may exist without a define, so the pointer alone doesn't tell that a fighter is there.
bool InrPresent(const CBattleChar* c) {
    return c && c->GetDefine();
}
bool InrLiving(const CBattleChar* c) {
    return InrPresent(c) && !c->IsDead();
}

// The position is read from the motion now playing. Switching the motion therefore changes what
// this returns, which is why the callers are careful about the order of reading, switching and
// placing. Without a motion it is (0, 0, 0).
D3DXVECTOR3 InrPosition(CBattleChar* c) {
    INT x = 0, y = 0, z = 0;
    if (const CBattleESOCash* mode = c->GetMode(c->GetPlayMode())) mode->GetPosition(&x, &y, &z);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The height the playing motion stands at (0 without one).
float InrBaseY(CBattleChar* c) {
    const CBattleESOCash* mode = c->GetMode(c->GetPlayMode());
    return mode ? static_cast<float>(mode->GetYOffset()) : 0.0f;
}

HRESULT InrFailed(const SSrcLoc* location, HRESULT hr) {
    return BattleReportError(location, LOG_ERROR, hr, u"BattleDrawPartyESO", u"Error.");
}

// The frame's time in ms, eight times as much while fast-forward is held.
INT InrFrameMs() {
    const STaskFrameInput& input = GetFrameInput();
    return static_cast<INT>(input.gameDelta) * (input.IsDown(INPUT_FAST_FORWARD) ? kFastForwardFactor : 1);
}

// Null when the task's work is of another type; nothing is reported here.
CWork_BattleDrawPartyESO* InrWork(CTaskInfo* task) {
    CWork_BattleDrawPartyESO* work = nullptr;
    return SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

// Success ends the phase by swapping in TaskDoneFunc, which is also what makes the Done queries
// answer true. A failure returns before the swap and leaves the move function as it was.
STaskResult InrIdle(CTaskInfo* task, HRESULT hr) {
    if (FAILED(hr)) return TASK_ERROR;
    task->SetMoveFunc(TaskDoneFunc, nullptr);
    return TASK_DONE;
}

// One step of a slide by the frame's time; the task idles once the slide has ended or failed.
template <class Step>
STaskResult InrSlide(CTaskInfo* task, Step step) {
    // step sets running; the last step, which finds no tween running any more, still places the
    // fighters before the task goes idle.
    CWork_BattleDrawPartyESO* work = InrWork(task);
    if (!work) return TASK_ERROR;
    bool running = false;
    const HRESULT hr = step(*work, InrFrameMs(), &running);
    if (FAILED(hr) || !running) return InrIdle(task, hr);
    return TASK_DONE;
}

// Runs op on the task's work; S_OK without a task, E_FAIL (reported) for another work.
template <class F>
HRESULT InrOnWork(CTaskInfo* task, F op) {
    if (!task) return S_OK;
    CWork_BattleDrawPartyESO* work = InrWork(task);
    if (!work) return InrFailed(SRC_LOC, E_FAIL);
    return op(*work);
}

}  // namespace

D3DXVECTOR3 GetBattlePartyPosition(DWORD side, DWORD area, DWORD index) {
    // An index out of range gives the origin instead of reading past the table.
    if (side >= BATTLE_SIDES || area >= BATTLE_CHAR_ROWS || index >= BATTLE_SIDE_SLOTS) return {0, 0, 0};
    return kFormation.at[side][area][index];
}

void CWork_BattleDrawPartyESO::Init() {
    // Fighters are numbered through both sides, side 0 first: with 3 slots a side, number 4 is
    // side 1, slot 1. m_pChars and m_Slides share this numbering.
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i)
        m_pChars[i] = g_BattleCtrl.GetCharacterSlot(i / BATTLE_SIDE_SLOTS, i % BATTLE_SIDE_SLOTS);
}

// A null pointer could match an empty entry, so an index of 0 or more doesn't yet prove that a
// fighter is present.
LONG CWork_BattleDrawPartyESO::InrIndexOf(const CBattleChar* c) const {
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i)
        if (m_pChars[i] == c) return static_cast<LONG>(i);
    return -1;
}

// Coordinates are cut to whole units towards zero, so 250.9 is placed at 250 and -250.9 at -250.
HRESULT CWork_BattleDrawPartyESO::InrPlace(CBattleChar* c, const D3DXVECTOR3& at) {
    const HRESULT hr = c->SetPlayingPosition(static_cast<INT>(at.x), static_cast<INT>(at.y), static_cast<INT>(at.z),
                                             m_pCamera);
    return FAILED(hr) ? InrFailed(SRC_LOC, hr) : S_OK;
}

HRESULT CWork_BattleDrawPartyESO::InrSetMotion(CBattleChar* c, LONG mode) {
    const HRESULT hr = c->SetPlayMode(mode, true);
    return FAILED(hr) ? InrFailed(SRC_LOC, hr) : S_OK;
}

HRESULT CWork_BattleDrawPartyESO::InrStop(CBattleChar* c) {
    const HRESULT hr = c->StopPlaying();
    return FAILED(hr) ? InrFailed(SRC_LOC, hr) : S_OK;
}

// Puts both sides straight into formation by their present rows. A fighter's number within its row
// becomes its area index and picks its place, so the second one in area 1 of side 0 stands at
// (380, 0, 500).
HRESULT CWork_BattleDrawPartyESO::PlaceAll() {
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        // One entry more than a side has fighters, all null at first, so that each list ends in a
        // null.
        CBattleChar* areas[BATTLE_CHAR_ROWS][BATTLE_SIDE_SLOTS + 1] = {};
        HRESULT hr = g_BattleCtrl.SortByRow(side, areas[0], areas[1], areas[2]);
        if (FAILED(hr)) return InrFailed(SRC_LOC, hr);
        for (DWORD area = 0; area < BATTLE_CHAR_ROWS; ++area)
            for (DWORD j = 0; j < BATTLE_SIDE_SLOTS && areas[area][j]; ++j) {
                CBattleChar* c = areas[area][j];
                if (FAILED(hr = InrPlace(c, kFormation.at[side][area][j]))) return hr;
                if (FAILED(hr = c->BringPlayingToFront(true))) return InrFailed(SRC_LOC, hr);
                c->SetAreaIndex(static_cast<WORD>(j));
            }
    }
    return S_OK;
}

// The motions come first, because PlaceAll sets the position of whichever motion is playing. The
// dead keep the motion they have.
HRESULT CWork_BattleDrawPartyESO::WaitAll() {
    for (CBattleChar* c : m_pChars)
        if (InrLiving(c))
            if (const HRESULT hr = InrSetMotion(c, BATTLE_MODE_WAIT); FAILED(hr)) return hr;
    return PlaceAll();
}

HRESULT CWork_BattleDrawPartyESO::SortAndAttach() {
    // Each call brings its fighter before those handled earlier, so side 1 goes first and side 0
    // ends up in front of it. Within a side the depths 1000, 0, 500 in slots 0 to 2 give the order
    // 0, 2, 1, with slot 1 nearest the viewer. The counter is signed because the loop ends below
    // zero.
    for (LONG side = BATTLE_SIDES - 1; side >= 0; --side) {
        CBattleChar* order[BATTLE_SIDE_SLOTS] = {};
        float z[BATTLE_SIDE_SLOTS] = {};
        DWORD n = 0;
        for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) {
            CBattleChar* c = m_pChars[side * BATTLE_SIDE_SLOTS + slot];
            if (!InrPresent(c)) continue;
            order[n] = c;
            z[n++] = InrPosition(c).z;
        }
        // Farthest first; equal depths keep slot order.
        for (DWORD i = 0; i + 1 < n; ++i)
            for (DWORD k = 0; k + 1 < n - i; ++k)
                if (z[k + 1] > z[k]) {
                    std::swap(z[k], z[k + 1]);
                    std::swap(order[k], order[k + 1]);
                }
        for (DWORD i = 0; i < n; ++i)
            if (const HRESULT hr = order[i]->BringPlayingToFront(true); FAILED(hr)) return InrFailed(SRC_LOC, hr);
    }
    return S_OK;
}

// Prepares a slide from where the fighters stand to where the formation wants them: note the old
// positions, let PlaceAll move everybody, and read the new positions back as targets. Living
// fighters of the acting one's side then slide; the others are already in their new places.
HRESULT CWork_BattleDrawPartyESO::StartAreaChange(CBattleChar* acting, DWORD durationMs) {
    if (!InrPresent(acting)) return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    m_Move = {};
    m_SlideMode = SLIDE_AREA_CHANGE;
    m_pActing = acting;
    D3DXVECTOR3 before[BATTLE_FIGHTERS];
    // Must happen before PlaceAll, which overwrites the positions. Absent fighters get no entry,
    // and none is read for them, since a mover has to be living and so present.
    for (DWORD i = 0; i < BATTLE_FIGHTERS; ++i)
        if (InrPresent(m_pChars[i])) before[i] = InrPosition(m_pChars[i]);
    HRESULT hr = PlaceAll();
    if (FAILED(hr)) return hr;
    // The cast turns a negative side into a huge number, so any side out of range becomes 0.
    const DWORD side = static_cast<DWORD>(acting->GetSide()) < BATTLE_SIDES ? acting->GetSide() : 0;
    for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS && m_Move.count < BATTLE_PARTY_MOVERS; ++slot) {
        const DWORD i = side * BATTLE_SIDE_SLOTS + slot;
        CBattleChar* c = m_pChars[i];
        if (!InrLiving(c)) continue;
        const DWORD n = m_Move.count++;
        m_Move.chars[n] = c;
        // The tween belongs to the fighter's number, not to the mover's, so n and i may differ
        // here.
        m_Move.tweens[n] = &m_Slides[i];
        m_Move.start[n] = before[i];
        // Read before the motion changes below, as the position comes from the motion that is
        // playing.
        m_Move.target[n] = InrPosition(c);
        m_Slides[i].StartMs(durationMs, 0, 1, kDecelerating);
        const float dx = m_Move.target[n].x - m_Move.start[n].x;
        if (std::fabs(dx) <= kRunThreshold) continue;
        // The sign of x picks the run: from x 100 to 400 dx is 300 and OUT2 plays, the way back
        // plays IN2.
        if (FAILED(hr = InrSetMotion(c, dx < 0 ? BATTLE_MODE_IN2 : BATTLE_MODE_OUT2))) return hr;
        // The run starts where the fighter stood, not at the place the formation gave it.
        if (FAILED(hr = InrPlace(c, m_Move.start[n]))) return hr;
    }
    return S_OK;
}

HRESULT CWork_BattleDrawPartyESO::StepAreaChange(INT dtMs, bool* running) {
    *running = false;
    // The |= has no short circuit, so every tween is stepped even when running is already true.
    for (CTween& t : m_Slides) *running |= t.Step(static_cast<float>(dtMs) / 1000.0f) != 0;
    for (DWORD n = 0; n < m_Move.count; ++n) {
        // v goes from 0 to 1: between x 100 and 400, a v of 0.5 places the fighter at 250.
        const float v = m_Move.tweens[n]->GetCurrent();
        const D3DXVECTOR3& a = m_Move.start[n];
        const D3DXVECTOR3& b = m_Move.target[n];
        if (const HRESULT hr = InrPlace(m_Move.chars[n], {a.x + (b.x - a.x) * v, a.y + (b.y - a.y) * v,
                                                          a.z + (b.z - a.z) * v});
            FAILED(hr))
            return hr;
    }
    return SortAndAttach();
}

// Prepares the slide that brings the acting fighter from its formation place to the origin, while
// the other living fighters of both sides play their OUT motion. PlaceAll has to follow the motion
// changes and precede the reading of the start.
HRESULT CWork_BattleDrawPartyESO::StartFocus(CBattleChar* acting, DWORD durationMs) {
    const LONG index = InrIndexOf(acting);
    // Both tests are needed: the index picks the tween, and the define makes the fighter usable.
    if (index < 0 || !InrPresent(acting))
        return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    m_Move = {};
    m_SlideMode = SLIDE_FOCUS;
    m_pActing = acting;
    HRESULT hr = S_OK;
    for (CBattleChar* c : m_pChars)
        if (c != acting && InrLiving(c) && FAILED(hr = InrSetMotion(c, BATTLE_MODE_OUT))) return hr;
    m_Move.count = 1;
    m_Move.chars[0] = acting;
    m_Move.tweens[0] = &m_Slides[index];
    if (FAILED(hr = PlaceAll())) return hr;
    for (DWORD n = 0; n < BATTLE_PARTY_MOVERS; ++n) m_Move.offsets[n] = kFocusOffsets[n];
    D3DXVECTOR3 start = InrPosition(acting);
    start.x -= m_Move.offsets[0];
    m_Move.start[0] = start;
    // The drift reported by StepFocus is measured from here.
    m_Reference = start;
    // Runs from 1 down to 0, because the value scales the start position itself: 1 is the
    // formation place, 0 the origin.
    m_Slides[index].StartMs(durationMs, 1, 0, kDecelerating);
    return S_OK;
}

HRESULT CWork_BattleDrawPartyESO::StepFocus(CTaskInfo* task, INT dtMs, bool* running) {
    *running = false;
    for (CTween& t : m_Slides) *running |= t.Step(static_cast<float>(dtMs) / 1000.0f) != 0;
    if (m_Move.count > 0) {
        CBattleChar* c = m_Move.chars[0];
        const float v = m_Move.tweens[0]->GetCurrent();
        const D3DXVECTOR3& s = m_Move.start[0];
        // From (400, 0, 1000) a v of 0.5 gives x 200 and z 500. The motion's own height is added
        // unscaled, so the fighter ends at that height and not at 0.
        const D3DXVECTOR3 at{v * s.x + m_Move.offsets[0], v * s.y + InrBaseY(c), v * s.z};
        if (const HRESULT hr = InrPlace(c, at); FAILED(hr)) return hr;
        // Only whole units are reported, and the reference moves by just that much, so fractions
        // carry over. From 400 to 398.3 the drift is -1 and the reference becomes 399; at 397.6 it
        // is -1 again, where a reference set to the position itself would lose the remainder each
        // time.
        const LONG drift = static_cast<LONG>(at.x - m_Reference.x);
        if (drift != 0) {
            NotifyBattleTask(task, kNotifyDrift, drift, 0);
            m_Reference.x += static_cast<float>(drift);
        }
    }
    return SortAndAttach();
}

// Remembers the acting fighter for a later StopMotions with all, then lines up its row.
HRESULT CWork_BattleDrawPartyESO::WaitArea(CBattleChar* acting) {
    m_pActing = acting;
    return LineUpArea(acting);
}

// Lines up the acting fighter's row along x, 200 apart at y and z 0, in slot order. In a row of
// three living fighters with the acting one second, before is 1 and the places are -200, 0 and
// 200, so the acting one stands in the middle of the view's axis.
HRESULT CWork_BattleDrawPartyESO::LineUpArea(CBattleChar* acting) {
    if (!InrPresent(acting)) return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    const auto sameRow = [&](const CBattleChar* c) {
        return InrPresent(c) && c->GetSide() == acting->GetSide() && c->GetArea() == acting->GetArea();
    };
    HRESULT hr = S_OK;
    LONG before = 0;
    bool seen = false;
    for (CBattleChar* c : m_pChars) {
        // Set before the count below, so that the acting fighter doesn't count itself.
        if (c == acting) seen = true;
        if (!sameRow(c) || !InrLiving(c)) continue;
        if (FAILED(hr = InrSetMotion(c, BATTLE_MODE_WAIT))) return hr;
        if (!seen) ++before;
    }
    float x = -kLineUpSpacing * static_cast<float>(before);
    WORD index = 0;
    for (CBattleChar* c : m_pChars) {
        // This pass takes the dead of the row as well, and numbers the area indices anew from 0.
        if (!sameRow(c)) continue;
        if (FAILED(hr = InrPlace(c, {x, 0, 0}))) return hr;
        c->SetAreaIndex(index++);
        x += kLineUpSpacing;
    }
    return S_OK;
}

HRESULT CWork_BattleDrawPartyESO::StopMotions(CBattleChar* given, bool all) {
    if (!all && !given) return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
    for (CBattleChar* c : m_pChars) {
        if (!InrPresent(c)) continue;
        // With all, given is not looked at and may be null; the fighter last named to
        // StartAreaChange, StartFocus or WaitArea plays on.
        const bool stops = all ? c != m_pActing
                               : c->GetSide() != given->GetSide() && c->GetArea() != given->GetArea();
        if (stops)
            if (const HRESULT hr = InrStop(c); FAILED(hr)) return hr;
    }
    return S_OK;
}

// Poses side 0 for the end of the battle and stops side 1. Fighters with define flag 2 are stopped
// and get no pose.
HRESULT CWork_BattleDrawPartyESO::SetEndPoses(bool hurt) {
    static const D3DXVECTOR3 kPair[2] = {{-100, 0, 0}, {100, 0, 0}};
    static const D3DXVECTOR3 kThree[BATTLE_SIDE_SLOTS] = {{0, 0, 0}, {-250, 0, 0}, {250, 0, 0}};
    const auto fighter = [](const CBattleChar* c) { return InrPresent(c) && !c->HasDefineFlag2(); };
    DWORD fighters = 0;
    for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) fighters += fighter(m_pChars[slot]) ? 1 : 0;
    // Two fighters stand evenly about the middle at -100 and 100; any other number takes the
    // second table from its start, so a single one stands at 0.
    const D3DXVECTOR3* poses = fighters == 2 ? kPair : kThree;
    HRESULT hr = S_OK;
    DWORD next = 0;
    for (DWORD slot = 0; slot < BATTLE_SIDE_SLOTS; ++slot) {
        CBattleChar* c = m_pChars[slot];
        if (!InrPresent(c)) continue;
        if (!fighter(c)) {
            if (FAILED(hr = InrStop(c))) return hr;
            continue;
        }
        if (FAILED(hr = InrSetMotion(c, c->IsDead() || hurt ? BATTLE_MODE_DAMAGE : BATTLE_MODE_WIN))) return hr;
        // next advances only for posed fighters, so no gap is left: with slot 1 flagged, slots 0
        // and 2 take -100 and 100. The motion is set first because the place goes to the playing
        // one.
        if (FAILED(hr = InrPlace(c, poses[next++]))) return hr;
    }
    for (DWORD slot = BATTLE_SIDE_SLOTS; slot < BATTLE_FIGHTERS; ++slot)
        if (InrPresent(m_pChars[slot]) && FAILED(hr = InrStop(m_pChars[slot]))) return hr;
    return S_OK;
}

STaskResult CWork_BattleDrawPartyESO::PhaseStart(CTaskInfo* task) {
    CWork_BattleDrawPartyESO* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Runs once: after success the task idles until one of the functions below gives it a slide.
    return InrIdle(task, work->WaitAll());
}

STaskResult CWork_BattleDrawPartyESO::PhaseAreaChange(CTaskInfo* task) {
    return InrSlide(task, [](CWork_BattleDrawPartyESO& work, INT dt, bool* running) {
        return work.StepAreaChange(dt, running);
    });
}

STaskResult CWork_BattleDrawPartyESO::PhaseFocus(CTaskInfo* task) {
    // The task is captured because StepFocus sends the drift notification through it.
    return InrSlide(task, [task](CWork_BattleDrawPartyESO& work, INT dt, bool* running) {
        return work.StepFocus(task, dt, running);
    });
}

HRESULT StartBattleDrawPartyESO(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_PARTY_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_PARTY_DRAW_PRIORITY,
                                  .move = CWork_BattleDrawPartyESO::PhaseStart,
                                  .draw = TaskDoneFunc};
    return CreateBattleSubTask<CWork_BattleDrawPartyESO>(SRC_LOC, desc, nullptr,
                                                         [](CTaskInfo*, CWork_BattleDrawPartyESO* work) {
                                                             // PhaseStart relies on both of these: WaitAll walks
                                                             // m_pChars, and each placement passes m_pCamera. The
                                                             // camera is borrowed from the background and not
                                                             // owned here.
                                                             work->Init();
                                                             work->m_pCamera = &g_BattleBG.GetCamera();
                                                             return S_OK;
                                                         });
}

HRESULT BattlePartyWaitAll(CTaskInfo* task) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) {
        HRESULT hr = work.WaitAll();
        if (SUCCEEDED(hr)) hr = work.SortAndAttach();
        // Drops a slide in progress even when placing failed, so its next step can't move the
        // fighters out of formation again.
        task->SetMoveFunc(TaskDoneFunc, nullptr);
        return hr;
    });
}

HRESULT BattlePartyFocusActor(CTaskInfo* task, CBattleChar* acting) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) {
        const HRESULT hr = work.StartFocus(acting, BATTLE_PARTY_FOCUS_MS);
        // Switched only after the slide is prepared; on failure the former move function stays.
        if (SUCCEEDED(hr)) task->SetMoveFunc(CWork_BattleDrawPartyESO::PhaseFocus, nullptr);
        return hr;
    });
}

HRESULT BattlePartyChangeArea(CTaskInfo* task, CBattleChar* acting, LONG row) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) {
        // The row is only checked for its range. The targets come from the rows the battle control
        // sorts by, so the acting fighter's new row has to be set there before this call.
        if (row < 0 || row >= static_cast<LONG>(BATTLE_CHAR_ROWS))
            return BattleReportError(SRC_LOC, LOG_ERROR, E_INVALIDARG, u"", u"Invalid Argument.");
        const HRESULT hr = work.StartAreaChange(acting, BATTLE_PARTY_AREA_CHANGE_MS);
        if (SUCCEEDED(hr)) task->SetMoveFunc(CWork_BattleDrawPartyESO::PhaseAreaChange, nullptr);
        return hr;
    });
}

HRESULT BattlePartyStopMotions(CTaskInfo* task, CBattleChar* given, bool all) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) {
        // Goes idle first, so a slide ends even when the arguments are refused or a motion fails
        // to stop.
        task->SetMoveFunc(TaskDoneFunc, nullptr);
        return work.StopMotions(given, all);
    });
}

HRESULT BattlePartyLineUpArea(CTaskInfo* task, CBattleChar* acting) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) {
        const HRESULT hr = work.WaitArea(acting);
        // Sorted afterwards because the row has just been moved to depth 0.
        return FAILED(hr) ? hr : work.SortAndAttach();
    });
}

HRESULT BattlePartySetEndPoses(CTaskInfo* task, bool hurt) {
    return InrOnWork(task, [&](CWork_BattleDrawPartyESO& work) { return work.SetEndPoses(hurt); });
}

bool BattlePartyIsFocusDone(CTaskInfo* task) {
    // Tells only that no focus slide is running: it is also true for a null task, before any focus
    // was started, and after another call replaced the slide.
    return !task || task->GetMoveFunc() != CWork_BattleDrawPartyESO::PhaseFocus;
}

bool BattlePartyIsAreaChangeDone(CTaskInfo* task) {
    return !task || task->GetMoveFunc() != CWork_BattleDrawPartyESO::PhaseAreaChange;
}
