// The theater actors' motions: linear moves of position, scale, rotation and opacity, a walk
// that bobs once per step, an endless swing of three angles, a random swing of z, and a move of
// the shared camera between two of the actor's camera presets. Times are milliseconds; elapsed
// times only grow and stop at the duration. `Setup` does not start a motion: the actor's next
// update does. Main thread only.
#pragma once

#include "Game/AdvPart/AdvTheater/AdvTheaterEsoMotion.h"
#include "Platform/gfx/D3DX.h"

struct SSrcLoc;

namespace AdvPart {

// The part every motion shares: the actor it moves (not owned).
class CAdvTheaterEsoMotionBase : public IAdvTheaterEsoMotion {
public:
    void SetActor(CAdvTheaterEso* actor) override { m_pActor = actor; }
    CAdvTheaterEso* GetActor() const { return m_pActor; }

protected:
    // E_INVALIDARG (logged) without an actor.
    HRESULT InrNeedActor(const SSrcLoc* location) const;
    CAdvTheaterEso* m_pActor = nullptr;
};

// From the start to the target in the duration; a duration of 0 applies the target in `Setup`.
class CAdvTheaterEsoLinearMotion : public CAdvTheaterEsoMotionBase {
public:
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Finish() override;
    bool IsRunning() const override { return m_Elapsed < m_Duration; }
    bool IsFinished() const override { return m_Elapsed >= m_Duration; }
    const D3DXVECTOR3& GetTarget() const { return m_Target; }

protected:
    // The start from the actor (`Read`), then the target, at once when the duration is 0.
    HRESULT InrSetup(CAdvTheaterEso* actor, const D3DXVECTOR3& target, DWORD duration);
    virtual HRESULT Read(D3DXVECTOR3* value) const = 0;
    virtual void Apply(const D3DXVECTOR3& value) = 0;

    D3DXVECTOR3 m_Start{0, 0, 0};
    D3DXVECTOR3 m_Target{0, 0, 0};
    DWORD m_Elapsed = 0;
    DWORD m_Duration = 0;
};

// Opacity in x: the target clamped to 0..255.
class CAdvTheaterEsoMotion_Opacity : public CAdvTheaterEsoLinearMotion {
public:
    HRESULT Setup(CAdvTheaterEso* actor, INT target, DWORD duration);

protected:
    HRESULT Read(D3DXVECTOR3* value) const override;
    void Apply(const D3DXVECTOR3& value) override;
};

class CAdvTheaterEsoMotion_Transration : public CAdvTheaterEsoLinearMotion {
public:
    HRESULT Setup(CAdvTheaterEso* actor, float x, float y, float z, DWORD duration);

protected:
    HRESULT Read(D3DXVECTOR3* value) const override;
    void Apply(const D3DXVECTOR3& value) override;
};

// Ends with a z scale of 1.
class CAdvTheaterEsoMotion_Scaling : public CAdvTheaterEsoLinearMotion {
public:
    HRESULT Setup(CAdvTheaterEso* actor, float sx, float sy, DWORD duration);

protected:
    HRESULT Read(D3DXVECTOR3* value) const override;
    void Apply(const D3DXVECTOR3& value) override;
};

// Degrees.
class CAdvTheaterEsoMotion_Rotation : public CAdvTheaterEsoLinearMotion {
public:
    HRESULT Setup(CAdvTheaterEso* actor, float rx, float ry, float rz, DWORD duration);

protected:
    HRESULT Read(D3DXVECTOR3* value) const override;
    void Apply(const D3DXVECTOR3& value) override;
};

// A linear move with a bob along the actor's up (as it is turned at the set-up), once per step
// period; it runs on after arriving until that step ends, exactly on the target. A step period
// of 0 moves without a bob and ends on arrival.
class CAdvTheaterEsoMotion_Walking : public CAdvTheaterEsoMotionBase {
public:
    HRESULT Setup(CAdvTheaterEso* actor, float bobHeight, DWORD stepPeriod, float x, float y, float z,
                  DWORD duration);
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Finish() override;
    bool IsRunning() const override { return m_Running; }
    bool IsFinished() const override { return !m_Running; }

private:
    D3DXVECTOR3 m_Start{0, 0, 0};
    D3DXVECTOR3 m_Target{0, 0, 0};
    D3DXVECTOR3 m_Bob{0, 0, 0};
    DWORD m_Elapsed = 0;
    DWORD m_Duration = 0;
    DWORD m_StepElapsed = 0;
    DWORD m_StepPeriod = 0;
    bool m_Running = false;
};

// Three angles swinging about their start for ever: channel 0 z, 1 x, 2 y. A channel with a
// period of 0 or an amplitude of 0.001 or less stays at its base.
class CAdvTheaterEsoMotion_Swing : public CAdvTheaterEsoMotionBase {
public:
    struct SChannel {
        float base = 0;
        float amplitude = 0;
        DWORD elapsed = 0;
        DWORD period = 0;
    };
    // Amplitudes in degrees, periods in ms, in channel order.
    HRESULT Setup(CAdvTheaterEso* actor, const float amplitudes[3], const DWORD periods[3]);
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Finish() override { return S_OK; }
    bool IsRunning() const override { return true; }
    bool IsFinished() const override { return false; }

private:
    SChannel m_Channels[3];
};

// z swinging to alternate sides of its base, each half swing with an amplitude between a and b
// degrees and a length between c and d ms drawn by `rand`; the first goes to base + b in d / 2.
class CAdvTheaterEsoMotion_RandomSwing : public CAdvTheaterEsoMotionBase {
public:
    // E_INVALIDARG (logged) unless 0.001 <= a <= b <= 360 and 0 < c <= d <= 30000.
    HRESULT Setup(CAdvTheaterEso* actor, float a, float b, DWORD c, DWORD d);
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Finish() override { return S_OK; }
    bool IsRunning() const override { return true; }
    bool IsFinished() const override { return false; }

private:
    float m_Base = 0;
    float m_Smallest = 0, m_Largest = 0;
    DWORD m_Shortest = 0, m_Longest = 0;
    float m_Offset = 0;
    float m_Delta = 0;
    DWORD m_Elapsed = 0;
    DWORD m_Period = 1;
};

// The shared camera from where it is to preset n's eye, target and zoom (eased on request);
// the previous preset stays selected while it moves, and n is selected at the end when asked.
class CAdvTheaterEsoMotion_CamPresetMove : public CAdvTheaterEsoMotionBase {
public:
    // No presets: 0x80070103; n out of range: 0x80070490 (both logged).
    HRESULT Setup(CAdvTheaterEso* actor, INT n, bool switchAtEnd, bool ease, DWORD duration);
    HRESULT Update(DWORD elapsedMs) override;
    HRESULT Finish() override;
    bool IsRunning() const override { return m_Elapsed < m_Duration; }
    bool IsFinished() const override { return !IsRunning(); }

private:
    D3DXVECTOR3 m_StartEye{0, 0, 0}, m_StartTarget{0, 0, 0};
    float m_StartZoom = 1;
    D3DXVECTOR3 m_EndEye{0, 0, 0}, m_EndTarget{0, 0, 0};
    float m_EndZoom = 1;
    DWORD m_Elapsed = 0;
    DWORD m_Duration = 0;
    INT m_Preset = 0;
    bool m_SwitchAtEnd = false;
    bool m_Ease = false;
};

// The yaw-pitch-roll matrix of a rotation in degrees (yaw y, pitch x, roll z).
D3DXMATRIX* TheaterRotationMatrix(D3DXMATRIX* out, float x, float y, float z);

}  // namespace AdvPart
