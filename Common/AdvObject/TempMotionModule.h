// Temporary motions of a screen object: they move it through its temporary motion values (reset
// every frame) and leave its stored placement alone. Kind 105 swings it along a line, kind 104
// jitters its position, scale and angle along smooth random paths read from the vibrate noise
// table at positions the run-time generator picks. Only their parameters are saved: a restored
// motion starts again from its beginning. Both dirty nothing and have flags 0. Main thread only.
#pragma once

#include "Common/AdvObject/AdvObjectModule.h"

namespace AdvObject {

constexpr DWORD MODULE_KIND_TEMP_VIBRATE = 104;
constexpr DWORD MODULE_KIND_TEMP_SHAKE = 105;

// Option bits of both kinds, applied when the motion has run out.
constexpr DWORD TEMP_MOTION_END_TASK = 0x10000000;  // the object's task ends
constexpr DWORD TEMP_MOTION_REMOVE = 0x20000000;    // the module is marked finished
constexpr DWORD TEMP_VIBRATE_UNIFORM = 0x1;         // scale x follows scale y
constexpr DWORD TEMP_SHAKE_INFINITE = 0xFFFFFFFF;   // cycles that never run out

struct SShakeParams {
    DWORD option;
    DWORD mode;      // 0 triangle, 1 sine
    DWORD interval;  // kept and saved only
    INT rangeX, rangeY;
    DWORD time;     // ms of a full swing
    DWORD cycles;   // half swings
    BYTE plusHalf;  // kept and saved only
};

struct SVibrateParams {
    DWORD option;
    DWORD time;      // ms over which the ranges move from begin to end
    DWORD interval;  // ms between path steps
    DWORD speed;     // path advance of a step, in thousandths of a segment times 8
    INT beginX, beginY, beginScaleX, beginScaleY, beginAngle;  // pixels, percent, tenths of a degree
    INT endX, endY, endScaleX, endScaleY, endAngle;
};

class CModule_TempMotion_Shake : public CModule {
public:
    DWORD GetParamSize() const override { return 29; }
    HRESULT SyncParams(CSaveSync& s) override;
    // A mode above 1 or a time below 2 ms is refused (logged): the module then does nothing.
    HRESULT Start() override;
    bool GetDebugText(std::u16string* text) override;
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_TEMP_SHAKE); }
    const WCHAR* GetName() const override { return u"TempMotion-Shake"; }
    DWORD GetFlags() override { return 0; }
    int GetDirtyRect(RECT*) override { return MODULE_DIRTY_NONE; }
    // The record is an SShakeParams.
    bool SetParams(const void* record, DWORD size) override;
    bool GetParams(void* record, DWORD size) override;
    bool Update(DWORD elapsed) override;
    bool IsRunning() override;

    // The swing's offset after the last update.
    POINT GetOffset() const { return {m_OffsetX, m_OffsetY}; }

private:
    void InrStep(DWORD elapsed);

    SShakeParams m_Params{};
    bool m_Valid = false;
    DWORD m_Half = 0;  // ms of a half swing
    DWORD m_Time = 0;  // ms within the current half swing
    DWORD m_Done = 0;  // half swings done
    DWORD m_Quarter = 0;
    INT m_OffsetX = 0, m_OffsetY = 0;
};

class CModule_TempMotion_Vibrate : public CModule {
public:
    DWORD GetParamSize() const override { return 56; }
    HRESULT SyncParams(CSaveSync& s) override;
    // A zero time, interval or speed is refused (logged): the module then does nothing.
    HRESULT Start() override;
    bool GetDebugText(std::u16string* text) override;
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_TEMP_VIBRATE); }
    const WCHAR* GetName() const override { return u"TempMotion-Vibrate"; }
    DWORD GetFlags() override { return 0; }
    int GetDirtyRect(RECT*) override { return MODULE_DIRTY_NONE; }
    // The record is an SVibrateParams.
    bool SetParams(const void* record, DWORD size) override;
    bool GetParams(void* record, DWORD size) override;
    bool Update(DWORD elapsed) override;
    bool IsRunning() override;

private:
    static constexpr int kPoints = 9;
    static constexpr int kSegments = 8;
    struct SOutput {
        INT x, y, scaleX, scaleY, angle;
    };
    void InrGeneratePoints(bool continuing);
    void InrStep(DWORD elapsed, SOutput* out);

    SVibrateParams m_Params{};
    bool m_Valid = false;
    DWORD m_Elapsed = 0;
    DWORD m_Accumulator = 0;
    LONGLONG m_SegmentPos = 0;  // 16.16 within the segment
    int m_Segment = 0;
    LONGLONG m_Range[5] = {};  // x, y, scale x, scale y, angle in 16.16
    LONGLONG m_Position[kPoints][2] = {};
    LONGLONG m_Scale[kPoints][2] = {};
    LONGLONG m_Angle[kPoints] = {};
};

CModule* ModuleFactory_TempMotion_Shake(CModule* module);
CModule* ModuleFactory_TempMotion_Vibrate(CModule* module);

}  // namespace AdvObject
