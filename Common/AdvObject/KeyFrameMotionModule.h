// Module kind 103: animates its owner's stored placement (anchor offset, position, scale,
// rotation, opacity, pattern) along a list of key frames, played by a key-frame sequencer that
// hands over the four neighbouring key frames; each channel moves by the interpolation kind of
// the key frame it moves towards. Deleting a motion that is still attached leaves its owner at the
// end values. Main thread only.
#pragma once

#include <vector>

#include "Common/AdvObject/AdvObjectModule.h"
#include "Common/AnimationControl/KeyFrameSequence.h"

namespace AdvObject {

// Option flags.
constexpr DWORD MOTION_LOOP_MASK = 0x3;  // 1 restart, 2 wrap; 0 and 3 play once
constexpr DWORD MOTION_PATTERN = 0x10;
constexpr DWORD MOTION_ANCHOR = 0x20;
constexpr DWORD MOTION_POSITION = 0x40;
constexpr DWORD MOTION_SCALE = 0x80;
constexpr DWORD MOTION_ROTATION = 0x100;
constexpr DWORD MOTION_OPACITY = 0x200;
constexpr DWORD MOTION_STARTED = 0x1000;   // key frame 0 and the base values come from the object
constexpr DWORD MOTION_RELATIVE = 0x2000;  // channel values are added to the base values
// Interpolation kinds, towards the key frame that holds them.
constexpr BYTE MOTION_HOLD = 0;
constexpr BYTE MOTION_NEAREST = 1;
constexpr BYTE MOTION_LINEAR = 2;
constexpr BYTE MOTION_SPLINE = 3;
constexpr DWORD MOTION_MAX_KEYS = 30000;
constexpr DWORD MOTION_SAVED_BASE_SIZE = 30;

struct SMotionKeyFrame {
    DWORD time;  // ms from the start; key frame 0's is the wrap back to it in wrap mode
    BYTE pattern;
    INT anchorX, anchorY;
    BYTE anchorInterp;
    INT x, y;
    BYTE positionInterp;
    INT scaleX, scaleY;  // percent
    BYTE scaleInterp;
    INT rotation;  // tenths of a degree
    BYTE rotationInterp;
    WORD opacity;
    BYTE opacityInterp;
};

// What SetParams and GetParams take.
struct SKeyFrameMotionParams {
    WORD count;  // 1 to MOTION_MAX_KEYS
    DWORD options;
    INT baseAnchorX, baseAnchorY;
    INT baseX, baseY;
    INT baseScaleX, baseScaleY;
    INT baseRotation;
    WORD baseOpacity;
    SMotionKeyFrame* keys;  // count key frames; GetParams fills it when given
};

class CModule_Animation_KeyFrameMotion : public CModule {
public:
    CModule_Animation_KeyFrameMotion() = default;
    // Finishes the motion first (the owner, while attached, takes the end values).
    ~CModule_Animation_KeyFrameMotion() override;

    DWORD GetParamSize() const override;
    HRESULT SyncParams(CSaveSync& s) override;
    HRESULT Start() override;
    bool GetDebugText(std::u16string* text) override;
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_KEYFRAME_MOTION); }
    const WCHAR* GetName() const override { return u"Animation-KeyFrameMotion"; }
    DWORD GetFlags() override { return 0x1; }
    int GetDirtyRect(RECT*) override { return MODULE_DIRTY_NONE; }
    // New key frames stop a running motion; Start plays them.
    bool SetParams(const void* record, DWORD size) override;
    bool GetParams(void* record, DWORD size) override;
    bool Update(DWORD elapsed) override;
    bool IsRunning() override;
    bool Finish() override;

    // The channel interpolation the sequencer calls; the target is an SMotionKeyFrame.
    static bool Interpolate(void* target, const SKeyFrame window[4], LONGLONG fraction, DWORD dataLength);

private:
    bool InrApply();
    void InrStop();

    SKeyFrameMotionParams m_Params{};  // keys unused: the key frames live in m_Keys
    std::vector<SMotionKeyFrame> m_Keys;
    CKeyFrameSequence m_Sequence;
    CKeyFrameSequencer m_Sequencer;
};

CModule* ModuleFactory_Animation_KeyFrameMotion(CModule* module);

}  // namespace AdvObject
