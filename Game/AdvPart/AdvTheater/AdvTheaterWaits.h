// The theater script's waiting commands: the works they leave in the script and the wait
// functions the script calls each frame until the effect is over (an actor's animation or line,
// a motion, the scene, an anchor, a time, the rolling swap). While the scenario skips at an
// anchor most of them end at once. Main thread only.
#pragma once

#include "Game/AdvPart/AdvTheater/AdvTheaterScript.h"
#include "Platform/gfx/D3DX.h"

namespace AdvPart {

class CAdvTheaterEso;

constexpr DWORD THEATER_NO_ESO_ID = 0xFFFFFFFF;
constexpr HRESULT E_THEATER_WORK_CLASS = MakeHr(0x80040204);

// A wait on one actor; without an actor the wait ends at once.
struct CAtsWork_EsoWaitBase : IAdvTheaterScriptCommandWork {
    DWORD id = THEATER_NO_ESO_ID;
    CAdvTheaterEso* actor = nullptr;
};
struct CAtsWork_EsoWait : CAtsWork_EsoWaitBase {};
struct CAtsWork_EsoMessageWait : CAtsWork_EsoWaitBase {};
struct CAtsWork_EsoMotionWait : CAtsWork_EsoWaitBase {};

struct CAtsWork_EsoRollingSwap : IAdvTheaterScriptCommandWork {
    DWORD outgoingId = THEATER_NO_ESO_ID;
    DWORD incomingId = THEATER_NO_ESO_ID;
    CAdvTheaterEso* outgoing = nullptr;
    CAdvTheaterEso* incoming = nullptr;
    D3DXVECTOR3 base{0, 0, 0};
    bool facingAway = false;  // at the start
    bool swapped = false;
    DWORD duration = 0;
    DWORD elapsed = 0;
    float turn = 180.0f;
};

struct CAtsWork_Anchor : IAdvTheaterScriptCommandWork {
    DWORD id = 0;
};

struct CAtsWork_Wait : IAdvTheaterScriptCommandWork {
    DWORD remaining = 0;
};

// Whether an actor turned so (degrees) at the position shows its back to an eye there: its front,
// (0, 0, -1) turned, points away from the eye.
bool IsEsoFacingAway(const D3DXVECTOR3& rotation, const D3DXVECTOR3& position, const D3DXVECTOR3& eye);

// The set-ups of the waiting commands: each installs its work and its wait function and sets the
// continue flag, so the wait runs in the same frame.
// 16 and 18: a stopped or looping actor is a warning and the wait ends at once.
HRESULT TheaterBeginEsoWait(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD id, bool* more);
HRESULT TheaterBeginEsoMessageWait(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD id, bool* more);
// 19 to 23 and 33: the work, with the actor when there is one (null: the wait ends at once).
HRESULT TheaterBeginMotionWait(CAdvTheaterScript* script, DWORD id, CAdvTheaterEso* actor, bool* more);
HRESULT TheaterBeginAnchor(CAdvTheaterScript* script, DWORD id, bool* more);
HRESULT TheaterBeginWait(CAdvTheaterScript* script, DWORD ms, bool* more);
HRESULT TheaterBeginSceneLoadWait(CAdvTheaterScript* script, bool* more);
// 28: a same id or a missing actor is reported and the command steps on without a swap.
HRESULT TheaterBeginRollingSwap(CAdvTheaterPlayer* player, CAdvTheaterScript* script, DWORD outgoingId,
                                DWORD incomingId, bool turnPositive, bool copy, DWORD duration, bool* more);

// Steps the script past its command and sets the continue flag.
HRESULT TheaterStepAndContinue(CAdvTheaterPlayer* player, bool* more);
// The missing-actor report; E_ABORT for the abort answer, else S_OK.
HRESULT TheaterReportMissingEso(DWORD id);

}  // namespace AdvPart
