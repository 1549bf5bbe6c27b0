/*
 * Starts and runs the waits of the theater script's commands. A begin function fills a work
 * object, leaves it in the script and installs a wait function beside it. That function answers
 * S_OK and leaves the continue flag alone while the effect lasts; once it is over, it steps the
 * script and raises the flag. A skip cuts the actor, motion, time and swap waits short, but the
 * scene load and the anchor have to be reached, and the anchor switches the skip off.
 */
#include "Game/AdvPart/AdvTheater/AdvTheaterWaits.h"

#include <new>

#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotions.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

namespace AdvPart {

namespace {

constexpr int kScriptAbort = 3;

// The script's work as the wait's own class: none E_POINTER, another class 0x80040204.
template <class W>
HRESULT InrWork(CAdvTheaterScript* script, W** out) {
    IAdvTheaterScriptCommandWork* work = script->GetWork();
    if (!work) return LogHr(E_POINTER, SRC_LOC, LOG_ERROR, u"theater : wait without a work");
    *out = dynamic_cast<W*>(work);
    // The actor waits share the same fields, so only the class tells them apart: an animation wait
    // that finds a message wait's work fails here instead of running on it.
    if (!*out) return LogHr(E_THEATER_WORK_CLASS, SRC_LOC, LOG_ERROR, u"theater : wait with another work");
    return S_OK;
}

HRESULT InrInstall(CAdvTheaterScript* script, IAdvTheaterScriptCommandWork* work, TheaterCommandHandler wait,
                   bool* more) {
    script->SetWork(work);
    script->SetWaitCallbacks(wait, nullptr);
    *more = true;
    return S_OK;
}

HRESULT InrEsoWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_EsoWait* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    if (work->actor) {
        // The end is forced before it is tested, so a skip can finish the wait within this call.
        if (player->IsSkipping()) work->actor->ForceEnd();
        if (!work->actor->HasEnded()) return S_OK;
    }
    return TheaterStepAndContinue(player, more);
}

HRESULT InrEsoMessageWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_EsoMessageWait* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    // A skipping scenario never shows the line this waits for.
    if (work->actor && !work->actor->IsLineReached() && !player->IsSkipping()) return S_OK;
    return TheaterStepAndContinue(player, more);
}

HRESULT InrMotionWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_EsoMotionWait* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    if (work->actor) {
        if (player->IsSkipping()) work->actor->FinishMotion();
        if (!work->actor->IsMotionDone()) return S_OK;
    }
    return TheaterStepAndContinue(player, more);
}

HRESULT InrSceneLoadWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript*, bool* more) {
    const HRESULT hr = player->FinishSceneLoad();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : scene load : hr=0x%08x", hr);
    // 1 means the scene is still loading. It is a success code, so FAILED lets it pass and it
    // needs its own test.
    if (hr == 1) return S_OK;
    return TheaterStepAndContinue(player, more);
}

HRESULT InrAnchorProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_Anchor* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    if (!player->IsAnchorReached(work->id)) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"theater : anchor %u reached", work->id);
    // Anchor and skip are cleared before the step, so the next command already starts without
    // them.
    player->ClearAnchor();
    // The scenario's skip was for the way to this anchor: what follows it plays for the next line.
    player->SetSkip(false);
    return TheaterStepAndContinue(player, more);
}

HRESULT InrWaitProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_Wait* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    const DWORD frame = player->GetFrameTime();
    // Tested before the subtraction because the count is unsigned and would wrap. With 40 ms left
    // and frames of 16 ms it goes to 24, then 8, and the third call ends the wait; the 8 ms by
    // which that frame overshoots are not carried over. A wait of 0 ends on the first call.
    if (work->remaining > frame && !player->IsSkipping()) {
        work->remaining -= frame;
        return S_OK;
    }
    return TheaterStepAndContinue(player, more);
}

// Runs once per swap, guarded by the swapped flag. The incoming actor is started before it is
// shown, and the outgoing one is hidden in the same call, so the two change places within one
// frame.
void InrShowIncoming(CAtsWork_EsoRollingSwap* work) {
    work->swapped = true;
    work->incoming->Start();
    work->incoming->SetVisible(true);
    work->outgoing->SetVisible(false);
}

// Turns both actors together, the incoming one half a turn off, and exchanges them when the
// outgoing one's facing flips. With base.y 30, turn 180 and half the duration gone, the outgoing
// actor stands at 120 and the incoming one at -60; at the full duration they reach 210 and 30, so
// the incoming actor ends at the starting rotation.
HRESULT InrRollingSwapProc(CAdvTheaterPlayer* player, CAdvTheaterScript* script, bool* more) {
    CAtsWork_EsoRollingSwap* work = nullptr;
    const HRESULT hr = InrWork(script, &work);
    if (FAILED(hr)) return hr;
    const D3DXVECTOR3& base = work->base;
    if (work->duration != 0 && !player->IsSkipping()) {
        const DWORD frame = player->GetFrameTime();
        bool complete = false;
        // elapsed never exceeds duration, so the difference cannot wrap; comparing against it also
        // avoids an overflow in elapsed + frame.
        if (frame >= work->duration - work->elapsed) {
            work->elapsed = work->duration;
            complete = true;
        } else {
            work->elapsed += frame;
        }
        const float y =
            base.y + work->turn * static_cast<float>(work->elapsed) / static_cast<float>(work->duration);
        work->outgoing->SetRotation(base.x, y, base.z);
        if (!work->swapped) {
            D3DXVECTOR3 position, eye;
            work->outgoing->GetPosition(&position.x, &position.y, &position.z);
            player->GetCameraEye(&eye);
            // Compared with the facing at the start, so it works whether the actor began with its
            // front or its back to the camera. The flip comes as the actor passes edge-on, where
            // the exchange shows least.
            if (IsEsoFacingAway(D3DXVECTOR3(base.x, y, base.z), position, eye) != work->facingAway)
                InrShowIncoming(work);
        }
        work->incoming->SetRotation(base.x, y - work->turn, base.z);
        if (!complete) return S_OK;
    }
    work->outgoing->SetRotation(base.x, base.y, base.z);
    work->incoming->SetRotation(base.x, base.y, base.z);
    // A skip or a duration of 0 can arrive here before the facing test has made the exchange.
    if (!work->swapped) InrShowIncoming(work);
    Log(SRC_LOC, LOG_REPORT, u"theater : eso %u swapped for eso %u", work->outgoingId, work->incomingId);
    return TheaterStepAndContinue(player, more);
}

// A stopped or looping actor is not waited for; null when the wait ends at once.
CAdvTheaterEso* InrAnimatedActor(CAdvTheaterPlayer* player, DWORD id, HRESULT* hr) {
    *hr = S_OK;
    CAdvTheaterEso* actor = player->FindEso(id);
    if (!actor) {
        *hr = TheaterReportMissingEso(id);
        return nullptr;
    }
    // Both warnings leave hr at S_OK: the caller then installs a wait without an actor, which
    // steps on at its first call.
    if (!actor->IsPlaying()) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONWARNING, u"",
                  u"指定された id=%u の eso は停止中なのでコマンドをスキップします。", id);
        return nullptr;
    }
    if (actor->IsLooping()) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONWARNING, u"",
                  u"指定された id=%u の eso はループ再生になっているのでコマンドをスキップします。", id);
        return nullptr;
    }
    return actor;
}

template <class W>
HRESULT InrBeginActorWait(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD id, TheaterCommandHandler wait,
                          bool* more) {
    HRESULT hr = S_OK;
    CAdvTheaterEso* actor = InrAnimatedActor(player, id, &hr);
    if (FAILED(hr)) return hr;
    auto* work = new (std::nothrow) W;
    if (!work) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a wait");
    work->id = id;
    work->actor = actor;
    return InrInstall(script, work, wait, more);
}

}  // namespace

// The sign of the dot product of the turned front and the direction from the eye to the actor
// decides. With no rotation, the actor at the origin and the eye at (0, 0, -1000), the front is
// (0, 0, -1) and the direction (0, 0, 1): the product is -1, so it faces the eye. Turned by 180
// degrees about y, the product is 1 and the answer true. Exactly edge-on gives 0 and counts as not
// facing away.
bool IsEsoFacingAway(const D3DXVECTOR3& rotation, const D3DXVECTOR3& position, const D3DXVECTOR3& eye) {
    D3DXMATRIX turn;
    TheaterRotationMatrix(&turn, rotation.x, rotation.y, rotation.z);
    const D3DXVECTOR3 ahead(0, 0, -1);
    D3DXVECTOR3 forward;
    D3DXVec3TransformCoord(&forward, &ahead, &turn);
    D3DXVECTOR3 toward(position.x - eye.x, position.y - eye.y, position.z - eye.z);
    D3DXVec3Normalize(&toward, &toward);
    return forward.x * toward.x + forward.y * toward.y + forward.z * toward.z > 0;
}

// The flag is raised only after a step that worked, so a failure leaves it as the caller set it.
HRESULT TheaterStepAndContinue(CAdvTheaterPlayer* player, bool* more) {
    const HRESULT hr = player->StepScript();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"theater : step : hr=0x%08x", hr);
    *more = true;
    return S_OK;
}

HRESULT TheaterReportMissingEso(DWORD id) {
    if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"指定された id=%u の eso は存在していません。", id) ==
        kScriptAbort)
        return E_ABORT;
    return S_OK;
}

HRESULT TheaterBeginEsoWait(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD id, bool* more) {
    return InrBeginActorWait<CAtsWork_EsoWait>(player, script, id, InrEsoWaitProc, more);
}

HRESULT TheaterBeginEsoMessageWait(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD id, bool* more) {
    return InrBeginActorWait<CAtsWork_EsoMessageWait>(player, script, id, InrEsoMessageWaitProc, more);
}

HRESULT TheaterBeginMotionWait(CAdvTheaterScript* script, DWORD id, CAdvTheaterEso* actor, bool* more) {
    auto* work = new (std::nothrow) CAtsWork_EsoMotionWait;
    if (!work) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a motion wait");
    work->id = id;
    work->actor = actor;
    return InrInstall(script, work, InrMotionWaitProc, more);
}

HRESULT TheaterBeginAnchor(CAdvTheaterScript* script, DWORD id, bool* more) {
    auto* work = new (std::nothrow) CAtsWork_Anchor;
    if (!work) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for an anchor");
    work->id = id;
    Log(SRC_LOC, LOG_REPORT, u"theater : anchor %u waits", id);
    return InrInstall(script, work, InrAnchorProc, more);
}

HRESULT TheaterBeginWait(CAdvTheaterScript* script, DWORD ms, bool* more) {
    auto* work = new (std::nothrow) CAtsWork_Wait;
    if (!work) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a wait");
    work->remaining = ms;
    return InrInstall(script, work, InrWaitProc, more);
}

HRESULT TheaterBeginSceneLoadWait(CAdvTheaterScript* script, bool* more) {
    script->SetWork(nullptr);
    script->SetWaitCallbacks(InrSceneLoadWaitProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT TheaterBeginRollingSwap(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD outgoingId,
                                DWORD incomingId, bool turnPositive, bool copy, DWORD duration, bool* more) {
    if (outgoingId == incomingId) {
        if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"第１引数-第２引数：同じＩＤは指定できません。") ==
            kScriptAbort)
            return E_ABORT;
        return TheaterStepAndContinue(player, more);
    }
    CAdvTheaterEso* outgoing = player->FindEso(outgoingId);
    CAdvTheaterEso* incoming = player->FindEso(incomingId);
    for (const auto& [id, actor] : {std::pair{outgoingId, outgoing}, std::pair{incomingId, incoming}}) {
        if (actor) continue;
        const HRESULT hr = TheaterReportMissingEso(id);
        if (FAILED(hr)) return hr;
    }
    if (!outgoing || !incoming) return TheaterStepAndContinue(player, more);
    // The work is made before either actor is changed: with no memory both stay as they were.
    auto* work = new (std::nothrow) CAtsWork_EsoRollingSwap;
    if (!work) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"theater : no memory for a swap");
    D3DXVECTOR3& base = work->base;
    outgoing->GetRotation(&base.x, &base.y, &base.z);
    // The incoming actor takes the rotation in any case, but position and scale only with copy. It
    // stays hidden until the swap shows it.
    incoming->SetRotation(base.x, base.y, base.z);
    incoming->SetVisible(false);
    D3DXVECTOR3 position, eye;
    outgoing->GetPosition(&position.x, &position.y, &position.z);
    if (copy) {
        D3DXVECTOR3 scale;
        outgoing->GetScale(&scale.x, &scale.y, &scale.z);
        incoming->SetPosition(position.x, position.y, position.z);
        incoming->SetScale(scale.x, scale.y, scale.z);
    }
    player->GetCameraEye(&eye);
    work->facingAway = IsEsoFacingAway(base, position, eye);
    work->outgoingId = outgoingId;
    work->incomingId = incomingId;
    work->outgoing = outgoing;
    work->incoming = incoming;
    work->duration = duration;
    work->elapsed = 0;
    // The sign only picks the direction. Either way the outgoing actor makes a half turn, while
    // the incoming one starts half a turn off and comes round to base.
    work->turn = turnPositive ? 180.0f : -180.0f;
    return InrInstall(script, work, InrRollingSwapProc, more);
}

}  // namespace AdvPart
