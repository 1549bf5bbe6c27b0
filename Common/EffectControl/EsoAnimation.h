// The effect animation: an eso sprite animation of the effect archive ("ef.arc", folder "ef")
// played full-screen as a screen effect over what is drawn before it. The task's work owns one
// player; a looping effect starts again each time the animation ends, one with end-when-done ends
// its task in the frame the animation ends, and one with neither keeps running (showing what the
// player shows after its end) until it is ended from outside. It draws whether or not the
// screen-effect option is on (its commands decide whether to start it). Main thread only.
#pragma once

#include <functional>

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/eso/EsoPlayer.h"

constexpr DWORD ESO_EFFECT_NAME_CHARS = 261;

// How far, in screen pixels, the effect stands this frame from where it started, for an effect that
// keeps to a point of a moving view; false leaves it where it stood.
using EsoEffectAnchor = std::function<bool(POINT* shift)>;

class CTWork_EsoAnimation : public ITaskWork {
public:
    // The player's textures, objects and file image go back to the shared pools.
    ~CTWork_EsoAnimation() override;

    CTestESOPlay player;
    bool loop = false;
    bool endWhenDone = false;
    CTaskInfo* task = nullptr;
    EsoEffectAnchor anchor;
};

// The effect's task under the parent (null: the current scene's top level) in the slot. A null
// record or file name: E_INVALIDARG (logged). A task or work that can't be made: logged, E_FAIL.
// The player's own failures (a missing file) are logged by it; the task still starts. A view
// rectangle of width or height 0 is ignored.
HRESULT StartEsoEffect(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                       const SEsoEffectParam* param);

// Asked each frame before the animation steps. A task without the effect's work is reported as
// the move reports it (E_INVALIDARG).
HRESULT SetEsoEffectAnchor(CTaskInfo* task, EsoEffectAnchor anchor);

STaskResult EsoEffectMoveProc(CTaskInfo* task);
STaskResult EsoEffectDrawProc(CTaskInfo* task);
