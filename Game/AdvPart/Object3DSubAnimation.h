// The 3D object's sub-animation: key frames of eleven scene channels (background colour, camera
// position and look-at point, field of view, camera range, fog colour and range, three bloom
// values, fade colour), read from a definition file in either form and played one sequencer a
// channel, each key with its own interpolation ("none", "linear" or "spline"). Scripts wait on
// whether it has finished. Main thread only.
//
// The file: "KeyFrame <ms> { <channel> <values...> <interpolation>; ... }" with strictly rising
// times; every channel covers 0 to the last key frame's time (its first key copied to 0, its last
// to the end, where missing).
#pragma once

#include <vector>

#include "Common/AnimationControl/KeyFrameSequence.h"
#include "Lib/user/DefFileFormA.h"

namespace AdvPart {

enum ESubAnimChannel : DWORD {
    SUBANIM_BG_COLOR,
    SUBANIM_CAM_POSITION,
    SUBANIM_CAM_LOOK_AT,
    SUBANIM_CAM_FOV,
    SUBANIM_CAM_RANGE,
    SUBANIM_FOG_COLOR,
    SUBANIM_FOG_RANGE,
    SUBANIM_BLOOM_BLUR,
    SUBANIM_BLOOM_POWER,
    SUBANIM_BLOOM_SHADE,
    SUBANIM_FADE_COLOR,
    SUBANIM_CHANNELS
};

enum ESubAnimInterpolation : DWORD { SUBANIM_NONE, SUBANIM_LINEAR, SUBANIM_SPLINE };

constexpr DWORD SUBANIM_MAX_VALUES = 4;
constexpr DWORD SUBANIM_ADVANCE_MAX = 0x10000000;

// One key of a channel; the same 24 bytes whatever the channel.
struct SSubAnimKey {
    LONG time;  // ms
    float values[SUBANIM_MAX_VALUES];
    DWORD interpolation;
};
static_assert(sizeof(SSubAnimKey) == 24);

// The channels' current values, in channel order.
struct SSubAnimValues {
    float bgColor[4];
    float camPosition[3];
    float camLookAt[3];
    float camFov;
    float camRange[2];
    float fogColor[4];
    float fogRange[2];
    float bloomBlur;
    float bloomPower;
    float bloomShade;
    float fadeColor[4];
};

// The keyword table of the file (top level: "KeyFrame" blocks of channel statements).
extern const SDefKeyword SubAnimationKeywords[];

class CObject3DSubAnimation {
public:
    CObject3DSubAnimation() = default;
    virtual ~CObject3DSubAnimation() = default;
    CObject3DSubAnimation(const CObject3DSubAnimation&) = delete;
    CObject3DSubAnimation& operator=(const CObject3DSubAnimation&) = delete;

    // Clears, then reads `size` bytes from the handle's position and builds the sequences (started
    // at 0). Every reader message goes to the debugger. A failure leaves the animation empty and
    // is answered: 0x8007049C for a bad statement (a value out of range, near above far, an
    // unknown interpolation, key-frame times not rising, a key frame without a channel, no key
    // frame at all), the reader's error otherwise.
    HRESULT Load(HANDLE file, DWORD size, bool compiled);
    void Clear();
    // The same flag restarts every channel at 0; a new one is kept and, when something is
    // loaded, the sequences are built again (and started).
    HRESULT SetLoop(bool loop);
    // Every channel with keys starts again at the time.
    HRESULT Restart(LONG timeMs);
    // ms is clamped to SUBANIM_ADVANCE_MAX; a refused step is "error", E_FAIL.
    HRESULT Advance(DWORD ms);
    // The channels with keys into the record; outTime the last evaluated channel's play time.
    HRESULT Evaluate(SSubAnimValues* record, LONG* outTime);
    // True when nothing is loaded; never while looping; else once any channel reached its end.
    bool IsFinished() const;
    // Channel 0..10 has keys; another index logs "error" and answers false.
    bool HasChannel(DWORD channel) const;
    // Some channel has keys.
    bool IsLoaded() const;
    bool IsLooping() const { return m_Loop; }
    LONG GetLength() const { return m_Length; }
    const std::vector<SSubAnimKey>& GetKeys(DWORD channel) const { return m_Channels[channel].keys; }

    // For the statement handlers while reading.
    HRESULT InrOpenKeyFrame(LONG time);
    HRESULT InrSetChannel(DWORD channel, const float* values, DWORD interpolation);
    HRESULT InrCloseKeyFrame();

private:
    struct SChannel {
        std::vector<SSubAnimKey> keys;
        CKeyFrameSequence sequence;
        CKeyFrameSequencer sequencer;
    };

    HRESULT InrFinishLoad();
    HRESULT BuildSequences();

    SChannel m_Channels[SUBANIM_CHANNELS];
    LONG m_Length = 0;
    bool m_Loop = false;
    // The key frame being read.
    bool m_FrameOpen = false;
    bool m_AnyFrame = false;
    LONG m_FrameTime = 0;
    DWORD m_FrameChannels = 0;
    SSubAnimKey m_FrameKeys[SUBANIM_CHANNELS] = {};
};

}  // namespace AdvPart
