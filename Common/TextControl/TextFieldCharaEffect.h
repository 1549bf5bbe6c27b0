// Character effects of a text field: one effect per field gives every character a unit of its own,
// and the units move or scale the characters as they are drawn. A vibration shakes each character
// toward random targets; a pump shows each character enlarged at its first draw and shrinks it to
// its normal size. Main thread only.
#pragma once

#include <memory>

#include "Platform/win/WinError.h"

// What a unit changes of a character's drawing; {0, 0, 1, 1, 0} before the unit applies.
struct STextCharTransform {
    INT dx;
    INT dy;
    float scaleX;
    float scaleY;
    float angle;
};

// The base unit changes nothing.
class CTextFieldCharaEffectUnit {
public:
    CTextFieldCharaEffectUnit() = default;
    virtual ~CTextFieldCharaEffectUnit() = default;
    CTextFieldCharaEffectUnit(const CTextFieldCharaEffectUnit&) = delete;
    CTextFieldCharaEffectUnit& operator=(const CTextFieldCharaEffectUnit&) = delete;

    // E_INVALIDARG (logged) for a null transform in the effects that use it.
    virtual HRESULT Apply(STextCharTransform* transform);
    virtual HRESULT Update(DWORD elapsed);
    virtual HRESULT Reset();
    virtual HRESULT Start();
};

// Moves linearly from the previous random target to the next one within each period; the targets
// lie within the amplitudes on each axis. Draws from the process-wide generator (Platform::rand).
class CTextFieldCharaEffectUnit_Vibration : public CTextFieldCharaEffectUnit {
public:
    CTextFieldCharaEffectUnit_Vibration(INT amplitudeX, INT amplitudeY, DWORD period);

    HRESULT Apply(STextCharTransform* transform) override;
    HRESULT Update(DWORD elapsed) override;

    INT GetTargetX() const { return m_TargetX; }
    INT GetTargetY() const { return m_TargetY; }
    INT GetOffsetX() const { return m_OffsetX; }
    INT GetOffsetY() const { return m_OffsetY; }

private:
    void NewTarget();

    INT m_AmplitudeX;
    INT m_AmplitudeY;
    DWORD m_Elapsed = 0;
    DWORD m_Period;
    INT m_PreviousX = 0;
    INT m_PreviousY = 0;
    INT m_TargetX = 0;
    INT m_TargetY = 0;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
};

// Scales by the start scale until its first Apply, then shrinks linearly to 1 over the duration,
// counted by the updates after that.
class CTextFieldCharaEffectUnit_Pump : public CTextFieldCharaEffectUnit {
public:
    CTextFieldCharaEffectUnit_Pump(float startScaleX, float startScaleY, DWORD duration);

    HRESULT Apply(STextCharTransform* transform) override;
    HRESULT Update(DWORD elapsed) override;
    // At the normal size at once.
    HRESULT Reset() override;
    HRESULT Start() override;

    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }

private:
    float m_StartScaleX;
    float m_StartScaleY;
    DWORD m_Elapsed = 0;
    DWORD m_Duration;
    float m_ScaleX;
    float m_ScaleY;
    bool m_Waiting = true;
};

// The base effect gives units that do nothing.
class CTextFieldCharaEffect {
public:
    CTextFieldCharaEffect() = default;
    virtual ~CTextFieldCharaEffect() = default;
    CTextFieldCharaEffect(const CTextFieldCharaEffect&) = delete;
    CTextFieldCharaEffect& operator=(const CTextFieldCharaEffect&) = delete;

    // Null when there is no memory.
    virtual std::unique_ptr<CTextFieldCharaEffectUnit> CreateUnit() const;
};

class CTextFieldCharaEffect_Vibration : public CTextFieldCharaEffect {
public:
    CTextFieldCharaEffect_Vibration(INT amplitudeX, INT amplitudeY, DWORD period)
        : m_AmplitudeX(amplitudeX), m_AmplitudeY(amplitudeY), m_Period(period) {}
    std::unique_ptr<CTextFieldCharaEffectUnit> CreateUnit() const override;

private:
    INT m_AmplitudeX;
    INT m_AmplitudeY;
    DWORD m_Period;
};

class CTextFieldCharaEffect_Pump : public CTextFieldCharaEffect {
public:
    CTextFieldCharaEffect_Pump(float startScaleX, float startScaleY, DWORD duration)
        : m_StartScaleX(startScaleX), m_StartScaleY(startScaleY), m_Duration(duration) {}
    std::unique_ptr<CTextFieldCharaEffectUnit> CreateUnit() const override;

private:
    float m_StartScaleX;
    float m_StartScaleY;
    DWORD m_Duration;
};

// Kinds 1 to 3: a vibration of that many pixels on both axes, a period of 30 ms; 4, 5, 6: a pump
// from 1.3, 1.6 and 2.0 times over 100 ms. Null for any other kind (logged) or without memory.
std::unique_ptr<CTextFieldCharaEffect> CreateTextCharaEffect(DWORD kind);
