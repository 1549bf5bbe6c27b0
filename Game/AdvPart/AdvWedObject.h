// The adventure's 3D object: a task that shows one vgs scene of "ef.arc" between the screen
// objects, with a camera that scripts move, a sub-animation that scripts start and wait for, and
// the 72-byte state record that travels with the save. Its texture pack loads in the background:
// the scene is drawn from the frame after the pack has finished. The sub-animation's camera
// position and look-at point move the camera (and the state) while it plays; its other values and
// the state's field of view and further values are kept, not applied to the scene. Main thread
// only.
//
// The task operations below take the object's task and check its work (a null task E_INVALIDARG,
// another work 0x80040204, logged).
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/vgs/VGSQWScene.h"
#include "Game/AdvPart/AdvSaveData.h"
#include "Game/AdvPart/Object3DSubAnimation.h"

namespace AdvPart {

constexpr const WCHAR* WED_OBJECT_ARCHIVE = u"ef.arc";

// Indices of SAdvWedObjectState::values.
constexpr DWORD WED_STATE_EYE = 1;      // x, y, z (floats)
constexpr DWORD WED_STATE_LOOK_AT = 4;  // x, y, z (floats)
constexpr DWORD WED_STATE_FOV = 7;      // degrees (float)
constexpr DWORD WED_STATE_FILL_COLOUR = 16;  // 0xAABBGGRR of the fade rectangle

enum EWedObjectPhase : DWORD { WED_PHASE_IDLE, WED_PHASE_LOADING, WED_PHASE_LOADED, WED_PHASES = 5 };

// Eye (0, 0, 1000), look-at the origin, field of view 45, then 50 and 40000; the rest 0.
SAdvWedObjectState DefaultWedObjectState();
float GetWedStateFloat(const SAdvWedObjectState& state, DWORD index);
void SetWedStateFloat(SAdvWedObjectState* state, DWORD index, float value);

struct SAdvWedObjectCreate {
    const WCHAR* name;  // the scene's name without ".vgs"
    DWORD movePriority;
    DWORD drawPriority;
    DWORD values[2];                   // kept
    const SAdvWedObjectState* state;  // null: the defaults
};

class CTWork_AdvWedObject : public ITaskWork {
public:
    // Clears the scene and the sub-animation, installs the move and draw functions, takes the
    // state, starts loading the scene and its pack, and sets the camera from the state. A scene
    // that is not there fails; one that does not load is dropped (DropScene): the object stays,
    // without a scene.
    HRESULT Init(CTaskInfo* task, const SAdvWedObjectCreate* record);
    // Phase 1 each frame: once the pack has finished, its textures are made and the scene
    // prepared (drawn twice along x), phase 2; a pack that does not load drops the scene.
    HRESULT LoadStep();
    // Damaged scene data costs the scene, not the story: logged with the scene's file and what
    // failed, the scene unloaded, the object loaded-phase with nothing to draw.
    void DropScene(HRESULT hr, const WCHAR* what);
    HRESULT RunPhase();
    // A frame's move: the scene's scripts (once loaded), the playing sub-animation (stopped at its
    // end unless it loops), then the phase.
    HRESULT Move(DWORD ms);
    // The sub-animation at its present time: its camera channels, where it has keys, become the
    // state's eye and look-at point and the active camera's.
    HRESULT EvaluateSubAnimation();
    // Inside a Direct3D scene, once loaded: the camera, the scene with its background and bloom,
    // then the fade rectangle in the state's fill colour while the sub-animation has fade keys.
    HRESULT Draw();
    // The state into the record and the eye and look-at point onto the active camera.
    void SetState(const SAdvWedObjectState& record);
    // The name's ".dta" entry of "ef.arc" under "anim\", else its ".def" entry; loaded with the
    // loop flag. The archive's not-found error when neither exists.
    HRESULT LoadSubAnimation(const WCHAR* name, bool loop);

    CVGSQWScene scene;
    bool loaded = false;
    bool texturesReleased = false;
    DWORD values[2] = {};
    DWORD phase = WED_PHASE_IDLE;
    CObject3DSubAnimation subAnimation;
    bool subAnimPlaying = false;
    LONG lastAnimTime = 0;
    SAdvWedObjectState state = DefaultWedObjectState();
    bool subAnimCompiled = false;
};

// The task (shown only when SetShown says so) in the slot under the parent, its work set up; a
// failure ends the task ("error", E_FAIL when the task can't be made) and is answered.
HRESULT CreateAdvWedObjectTask(CTaskInfo** slot, CTaskInfo* parent, const SAdvWedObjectCreate* record);
// 0 once loaded; 1 while the pack still loads; 0 once it has finished; a loading error.
HRESULT IsLoading(CTaskInfo* task);
// Sleeps 10 ms once while the pack still loads; answers 0 (errors logged).
HRESULT WaitLoadStep(CTaskInfo* task);
HRESULT SetShown(CTaskInfo* task, bool show);
HRESULT ReleaseObjectTextures(CTaskInfo* task);
HRESULT RestoreObjectTextures(CTaskInfo* task);
HRESULT LoadSubAnimation(CTaskInfo* task, const WCHAR* name, bool loop);
// E_ABORT ("error") without a loaded sub-animation.
HRESULT PlaySubAnimation(CTaskInfo* task);
bool IsSubAnimationPlaying(CTaskInfo* task);
bool IsSubAnimationLooping(CTaskInfo* task);
// Stops playing and jumps to the sub-animation's end.
HRESULT FinishSubAnimation(CTaskInfo* task);
HRESULT ClearSubAnimation(CTaskInfo* task);
HRESULT GetState(CTaskInfo* task, SAdvWedObjectState* record);
HRESULT SetEye(CTaskInfo* task, float x, float y, float z);
HRESULT SetLookAt(CTaskInfo* task, float x, float y, float z);
// Kept in the state only.
HRESULT SetFieldOfView(CTaskInfo* task, float fov);
// The pixel of the 800 x 600 screen where a point of the scene lies under the camera as it stands
// now; false without a scene or for a point behind the eye.
bool ProjectToScreen(CTaskInfo* task, const D3DXVECTOR3& point, POINT* screen);
// An effect animation started over the object in the slot keeps to the point of the scene that
// the camera looks at as it starts: as the camera moves, the effect moves with that point's
// pixel. Without an object or its camera the effect keeps its place. The slot outlives the effect.
HRESULT AnchorEffectToScene(CTaskInfo* effect, CTaskInfo* const* object3D);

}  // namespace AdvPart
