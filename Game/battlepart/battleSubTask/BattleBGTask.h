// The battle's field as a sub-task: it loads the field scenes named by the running battle's
// parameters, waits for their textures, then, once started, draws the current field behind
// everything else, moves the battle camera by tweens to its row views, its overview and the
// members' close-ups, steps the field's motion scripts, scrolls the field sideways within its
// bounds and keeps the fighters' shared eso camera in step with the battle camera. The battle keeps
// it in sub-task 1. Battle time runs eight times as fast while fast-forward is held. Main thread.
//
// load -> camera set-up -> texture wait 1 -> texture wait 2 -> waiting -> (StartBattleBG) show
// -> tween <-> running.
#pragma once

#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTween.h"
#include "Platform/gfx/D3DX.h"

constexpr DWORD BATTLE_BG_MOVE_PRIORITY = 5014;
constexpr DWORD BATTLE_BG_DRAW_PRIORITY = 5011;
constexpr LONG BATTLE_CAMERA_ROWS = 3;
constexpr DWORD BATTLE_CAMERA_CHANNELS = 9;   // eye x, y, z; offset x, y, z; target x, y, z
constexpr float BATTLE_ESO_CAMERA_DROP = 40;  // the eso camera stands this much below the battle camera
constexpr float BATTLE_ESO_CAMERA_DISTANCE = 750;

// A camera view: eye, offset and target.
struct SBattleCameraView {
    D3DXVECTOR3 eye, offset, target;
};
// The row views 0..2, the overview for any other preset.
SBattleCameraView GetBattleCameraPreset(LONG preset);
// The view a camera move falls back on.
SBattleCameraView GetBattleCameraDefault();
// The close-up of a member by its row (0..2) and its place in that row (0..2); the default view
// otherwise.
SBattleCameraView GetBattleMemberCamera(LONG row, LONG place);

class CWork_BattleBGTask : public CWork_Battle {
public:
    CWork_BattleBGTask() = default;
    // The field goes with its task: both scenes are unloaded when the battle releases it.
    ~CWork_BattleBGTask() override;
    CWork_BattleBGTask(const CWork_BattleBGTask&) = delete;
    CWork_BattleBGTask& operator=(const CWork_BattleBGTask&) = delete;

    // Adds dx and wraps the scroll into the current field's x bounds: past one end it comes in from
    // the other by the excess.
    void Scroll(LONG dx);
    // The nine channels start from the battle camera towards the view over the milliseconds,
    // decelerating; 0 ms puts them there at once.
    void StartCamera(const SBattleCameraView& goal, DWORD durationMs);
    // The battle camera takes the channels' values.
    void ApplyChannels();
    SBattleCameraView GetChannels() const;

    LONG m_Preset = 2;
    CTween m_Channels[BATTLE_CAMERA_CHANNELS];
    LONG m_Scroll = 0;
};

// Every operation below reports a null task (or vector) as "Invalid Argument." with E_INVALIDARG.
//
// The task in the slot under the parent, hidden, loading from its first move; a slot that holds a
// task: S_OK and nothing else.
HRESULT CreateBattleBGTask(CTaskInfo* parent, CTaskInfo** slot);
// Waiting after loading: shown from the next frame on; already shown: alive and shown again at
// once; still loading: "Invalid Function Call", E_FAIL.
HRESULT StartBattleBG(CTaskInfo* task);
// Waiting after loading, or started; false without a task.
bool IsBattleBGReady(CTaskInfo* task);
// Started and no camera tween running.
bool IsBattleBGCameraAtRest(CTaskInfo* task);
// Row view 0..2, else the overview, over the time; 0 ms places the camera at once with roll 0 and,
// unless the acting fighter's animation drives the camera, aims the eso camera and the fighters.
HRESULT SetBattleCameraPreset(CTaskInfo* task, LONG preset, DWORD durationMs);
// Row view 0..2, else the default view.
HRESULT MoveBattleCamera(CTaskInfo* task, DWORD durationMs, LONG preset);
// The member's close-up (the row becomes the preset index).
HRESULT MoveBattleCameraToMember(CTaskInfo* task, DWORD durationMs, LONG row, LONG place);
// The battle camera's eye and target at once, its offset that of the current row view.
HRESULT SetBattleCameraEyeTarget(CTaskInfo* task, const D3DXVECTOR3* eye, const D3DXVECTOR3* target);
HRESULT SetBattleCameraRoll(CTaskInfo* task, float degrees);
HRESULT ScrollBattleBG(CTaskInfo* task, LONG dx);
HRESULT ResetBattleBGScroll(CTaskInfo* task);
// The task ends at its next move.
HRESULT EndBattleBGTask(CTaskInfo* task);
// On: the field's "chainLight" and "chainBloom"; off: its own light and bloom again.
HRESULT SetChainLighting(CTaskInfo* task, bool on);
// The shared eso camera looks from the battle camera's channels (40 lower), and every fighter with
// an animation takes its screen point from the battle camera and turns its anchor to the camera's
// yaw.
HRESULT AimEsoCameraAndAnchors(CWork_BattleBGTask* work);
