// The camera every eso player looks through, and the 20 presets that the camera objects of a part
// animate. The shared camera copies a preset when a player switches to it, follows the preset's
// object, or is driven by the callers directly (manual mode). Angles are degrees. Main thread only.
#pragma once

#include "Common/eso/EsoFile.h"
#include "Platform/gfx/D3DX.h"

class CTest3DObject;

constexpr INT ESO_CAMERA_PRESET_COUNT = 20;
constexpr float ESO_CAMERA_DISTANCE = 750.0f;  // zoom 1

class CEsoCamera {
public:
    CEsoCamera() { Reset(); }

    // Every default: eye (0, 0, -750), target the origin, up (0, 1, 0), no angles, distance 750,
    // scale 1, no shake, no move, no followed object.
    void Reset();
    // Value x coordinate scale.
    void SetEye(float x, float y, float z);
    void SetTarget(float x, float y, float z);
    void SetDistance(float d) { m_Distance = d; m_ZoomChanged = true; }
    void SetZoom(float zoom) { SetDistance(zoom * ESO_CAMERA_DISTANCE); }
    float GetZoom() const { return m_Distance / ESO_CAMERA_DISTANCE; }
    // On clears the rotation base and offsets: the preset's angles stop acting.
    void SetManual(bool on);
    void SetLookOffset(float x, float y, float z) { m_LookOffset = {x, y, z}; }
    // An interval below 1 counts as 1; a modulus below 1 draws no offset on its axis.
    void SetShake(INT interval, INT amplitudeX, INT modulusX, INT amplitudeY, INT modulusY, INT amplitudeZ,
                  INT modulusZ, INT counter, INT total);
    void UpdateShake();
    void UpdateMove();
    // The computed eye, target and up. An eye at its target or a distance of 0 keeps the last
    // result (there is no direction to look along).
    void Update();
    // Keeps the present result as the camera itself: eye and target the computed ones, no
    // angles, distance 750, scale 1, no followed object.
    void Rebase();
    // Takes a preset's eye, target, up, angles, shake offset, scale, distance and object.
    void TakePreset(const CEsoCamera& preset);
    // The view (left-handed look-at of the computed eye, target and up) and projection of a draw.
    void ComputeMatrices();
    const D3DXMATRIX& GetViewMatrix() const { return m_View; }
    const D3DXMATRIX& GetProjectionMatrix() const { return m_Projection; }

    D3DXVECTOR3 m_Eye, m_Target, m_Up;
    D3DXVECTOR3 m_RotationBase;  // pitch, yaw, roll
    float m_PitchOffset = 0, m_YawOffset = 0, m_RollOffset = 0;
    D3DXVECTOR3 m_ComputedEye, m_ShakeOffset, m_ComputedTarget, m_ComputedUp;
    D3DXMATRIX m_View, m_Projection, m_Identity, m_Billboard;
    D3DXVECTOR3 m_MoveGoalEye, m_MoveGoalTarget, m_MoveStartEye, m_MoveStartTarget;
    INT m_MoveCount = 0, m_MoveCounter = 0;
    bool m_MoveActive = false;
    CTest3DObject* m_pObject = nullptr;
    D3DXVECTOR3 m_FollowAngles;  // elevation, azimuth, roll
    D3DXVECTOR3 m_LookOffset;
    float m_Distance = ESO_CAMERA_DISTANCE;
    float m_Scale = 1;
    INT m_ShakeInterval = 1;
    INT m_ShakeAmplitude[3] = {}, m_ShakeModulus[3] = {};
    INT m_ShakeCounter = 0, m_ShakeTotal = 0;
    bool m_Mirrored = false, m_TargetChanged = false, m_EyeChanged = false, m_ZoomChanged = false, m_Manual = false;
};

// The shared camera and its presets (n outside 0..19: null).
CEsoCamera* EsoCamera();
CEsoCamera* EsoCameraPreset(INT n);
void EsoResetCameras();

// Fills presets (ESO_CAMERA_PRESET_COUNT, reset first) from the part's camera objects and the start
// values of their camera commands; layers[n] gets the layer of preset n's camera (-1: none). A
// camera command on a layer without a camera, or a preset index of 20 or more, is logged and
// skipped. The number of cameras.
INT EsoBuildCameraPresets(const SEsoPart& part, CEsoCamera* presets, INT* layers);

// The camera choice: after a random choice the first camera's preset again; otherwise a preset
// drawn by rand() mod 100 against the running sums of the presets' camera modes (modes[i] of preset
// i), the first camera's when none is reached. *lastRandom tells and records which it was.
INT EsoChooseCamera(bool* lastRandom, INT cameraCount, INT firstPreset, const INT* modes);
