// One actor of the theater: an eso animation placed in the stage, with a visible and a playing
// flag and at most one motion. Positions are in theater coordinates: the animation root's
// position with 128 added to y. Angles are degrees, opacity 0..255. Errors are logged and
// answered: a missing root object 0x80070103, a null output E_INVALIDARG.
#pragma once

#include "Common/eso/EsoPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotion.h"

namespace AdvPart {

// Theater y is the animation root's y plus this.
constexpr float THEATER_Y_OFFSET = 128.0f;

class CAdvTheaterEso {
public:
    CAdvTheaterEso() = default;
    virtual ~CAdvTheaterEso();
    CAdvTheaterEso(const CAdvTheaterEso&) = delete;
    CAdvTheaterEso& operator=(const CAdvTheaterEso&) = delete;

    HRESULT Init(DWORD id);
    // The motion goes; the animation's objects and file are released.
    void ReleaseObjects();
    // The file and component from the theater's archive, and an optional picture for part 1 whose
    // origin places it. The actor is then invisible, at theater (0, 128, 0), scale 1, not playing.
    HRESULT Load(const WCHAR* file, const WCHAR* component, const WCHAR* image);
    // When playing, steps the animation (the line flag tells a reached line marker); then the
    // motion, which is deleted once finished.
    HRESULT Update(DWORD elapsedMs);
    // Plays, with one update of 0 ms at once.
    HRESULT Start();
    void Stop() { m_Playing = false; }
    HRESULT SetVisible(bool visible);
    HRESULT SetPosition(float x, float y, float z);
    HRESULT GetPosition(float* x, float* y, float* z) const;
    HRESULT SetScale(float x, float y, float z);
    HRESULT GetScale(float* x, float* y, float* z) const;
    HRESULT SetRotation(float x, float y, float z);
    HRESULT GetRotation(float* x, float* y, float* z) const;
    HRESULT SetOpacity(float opacity);
    float GetOpacity() const;
    // From the live camera once the actor has played, else from the file's presets.
    INT GetCameraPresetCount() const;
    INT GetCurrentCameraPreset() const { return m_Player.GetCurrentCameraPreset(); }
    // No presets: 0x80070103; n too large: 0x80070490.
    HRESULT UseCameraPreset(INT n);
    // The shared camera's eye, target and zoom as set (once the actor has played), else the
    // current preset's from the file.
    HRESULT GetCamera(D3DXVECTOR3* eye, D3DXVECTOR3* target, float* zoom) const;
    void SetCamera(const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const float* zoom);
    // Replaces (deletes) the current motion; the actor owns the new one.
    void SetMotion(IAdvTheaterEsoMotion* motion);
    HRESULT FinishMotion();
    IAdvTheaterEsoMotion* GetMotion() const { return m_pMotion; }
    bool IsMotionDone() const { return !m_pMotion || !m_pMotion->IsRunning(); }
    void ForceEnd();
    bool HasEnded() const { return m_Player.IsEnded(); }
    bool IsPlaying() const { return m_Playing; }
    bool IsLooping() const { return m_Loop; }
    bool IsLineReached() const { return m_LineReached; }
    bool IsVisible() const { return m_Visible; }
    bool IsCameraLive() const { return m_CameraLive; }
    DWORD GetId() const { return m_Id; }
    void SetFlags(bool loop, bool flag5, bool flag6) {
        m_Loop = loop;
        m_Flag5 = flag5;
        m_Flag6 = flag6;
    }
    CTestESOPlay& GetPlayer() { return m_Player; }

private:
    CTest3DObject* InrRoot(const SSrcLoc* location) const;

    DWORD m_Id = 0;
    CTestESOPlay m_Player;
    bool m_Visible = false;
    bool m_Playing = false;
    bool m_CameraLive = false;
    IAdvTheaterEsoMotion* m_pMotion = nullptr;
    bool m_LineReached = false;
    bool m_Loop = false;
    bool m_Flag5 = false, m_Flag6 = false;  // given at creation; nothing reads them
};

}  // namespace AdvPart
