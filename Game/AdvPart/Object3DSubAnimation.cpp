/*
 * Reads key frames from a definition file into one key list per scene channel and plays them back
 * as interpolated floats. While reading, the keyword tables route each statement to a handler that
 * receives the animation as its user pointer: a KeyFrame opens a frame, channel statements fill
 * it, and its end appends the keys to their channels. InrFinishLoad then stretches the channels to
 * a common length and BuildSequences hands them to the sequencers. During play, Advance moves the
 * time and Evaluate writes the current values. Channels without keys are skipped throughout.
 */
#include "Game/AdvPart/Object3DSubAnimation.h"

#include <cstdlib>
#include <new>
#include <string>

#include "Lib/app/Curve.h"
#include "Platform/win/DebugOutput.h"

namespace AdvPart {

namespace {

constexpr HRESULT kCorrupt = MakeHr(0x8007049C);
// Both sets mark the frame times as absolute, since BuildSequences passes each key's own time and
// not a distance from the previous one. They differ only in the restart flag, chosen by m_Loop.
constexpr DWORD kFlagsOnce = KEYFRAME_ABSOLUTE;
constexpr DWORD kFlagsLoop = KEYFRAME_ABSOLUTE | KEYFRAME_RESTART;

// Indexed by ESubAnimChannel. The count decides how many floats a key copies and which
// interpolator the channel gets, so it must match the member sizes in SSubAnimValues.
constexpr DWORD kValueCounts[SUBANIM_CHANNELS] = {4, 3, 3, 1, 2, 4, 2, 1, 1, 1, 4};
// Where each channel's values start in SSubAnimValues, in floats.
constexpr DWORD kValueOffsets[SUBANIM_CHANNELS] = {0, 4, 7, 10, 11, 13, 17, 19, 20, 21, 22};
// The last channel starts at float 22 and has 4 values, which gives 26. The check notices a
// changed total size, but not members that swap places, so the offsets must follow the struct by
// hand.
static_assert(sizeof(SSubAnimValues) == 26 * sizeof(float));

// How a channel statement's values are read and checked.
enum EValueRule { kFloats, kBytes, kBytesOpaque, kOrdered, kHundredths };

struct SChannelRule {
    DWORD channel;
    EValueRule rule;
};

// The data pointer is the address of a channel key, set in BuildSequences.
const SSubAnimKey& InrKey(const SKeyFrame& frame) {
    return *static_cast<const SSubAnimKey*>(frame.data);
}

// The segment being played runs from window[1] to window[2]; the outer two keys only shape the
// spline. The fraction is fixed point with 65536 as one whole, so 32768 gives f = 0.5, and a
// linear step from 10 to 20 then writes 15.
template <DWORD N>
bool InrInterpolate(void* target, const SKeyFrame window[4], LONGLONG fraction, DWORD) {
    float* out = static_cast<float*>(target);
    const SSubAnimKey& previous = InrKey(window[0]);
    const SSubAnimKey& start = InrKey(window[1]);
    const SSubAnimKey& end = InrKey(window[2]);
    const SSubAnimKey& next = InrKey(window[3]);
    const float f = static_cast<float>(fraction) / 65536.0f;
    for (DWORD i = 0; i < N; ++i) {
        // The key that begins a segment decides its interpolation; the mode named at the end key
        // applies from there on.
        switch (start.interpolation) {
            case SUBANIM_LINEAR:
                out[i] = start.values[i] + f * (end.values[i] - start.values[i]);
                break;
            case SUBANIM_SPLINE:
                // Takes the segment lengths as well as the values, because keys may be unevenly
                // spaced in time.
                HermiteCurve(&out[i], static_cast<float>(window[1].length), static_cast<float>(window[2].length),
                             static_cast<float>(window[3].length), previous.values[i], start.values[i],
                             end.values[i], next.values[i], f);
                break;
            // Without interpolation the start value holds until the next key becomes current.
            default:
                out[i] = start.values[i];
                break;
        }
    }
    return true;
}

// Indexed by the number of values. Entry 0 stays null because no channel has zero values.
constexpr KeyFrameInterpolator kInterpolators[SUBANIM_MAX_VALUES + 1] = {
    nullptr, InrInterpolate<1>, InrInterpolate<2>, InrInterpolate<3>, InrInterpolate<4>};

CObject3DSubAnimation* InrAnimation(void* user) {
    return static_cast<CObject3DSubAnimation*>(user);
}

// strtof needs narrow text. A character beyond ASCII becomes '?', which ends the number at that
// point, and text that starts with no number gives 0.
float InrFloat(const WCHAR* text) {
    std::string narrow;
    for (const WCHAR* c = text; *c; ++c)
        narrow.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
    return std::strtof(narrow.c_str(), nullptr);
}

// The names match exactly, including case. An unknown name leaves *out unwritten.
HRESULT InrInterpolation(const WCHAR* name, DWORD* out) {
    const std::u16string_view text(name);
    if (text == u"none") {
        *out = SUBANIM_NONE;
    } else if (text == u"linear") {
        *out = SUBANIM_LINEAR;
    } else if (text == u"spline") {
        *out = SUBANIM_SPLINE;
    } else {
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : interpolation \"%s\" (none, linear or spline)", name);
    }
    return S_OK;
}

// A channel statement: its values by the channel's rule, then its interpolation name.
template <DWORD Channel, EValueRule Rule>
HRESULT OnChannel(const SDefArgs& args, DWORD, void* user) {
    // Fog colour takes three values from the file although its channel stores four; the fourth is
    // filled in below.
    constexpr DWORD count = Rule == kBytesOpaque ? 3 : kValueCounts[Channel];
    float values[SUBANIM_MAX_VALUES] = {};
    for (DWORD i = 0; i < count; ++i) {
        // Argument 0 is the statement's own name, as the messages show, so the values start at 1
        // and the interpolation name follows at count + 1: argument 4 for FogColor, 5 for BgColor.
        const WCHAR* text = args.At(i + 1);
        if (Rule == kBytes || Rule == kBytesOpaque) {
            const LONG value = static_cast<LONG>(ParseDefNumber(text));
            // Colour parts stay in the range 0 to 255 as floats; nothing here scales them to 0..1.
            if (value < 0 || value > 255)
                return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : %s value %d of 0..255", args.At(0), value);
            values[i] = static_cast<float>(value);
        } else {
            values[i] = InrFloat(text);
        }
    }
    if (Rule == kBytesOpaque) values[3] = 255.0f;
    // The file gives the field of view in hundredths: 4500 becomes 45.
    if (Rule == kHundredths) values[0] *= 0.01f;
    // Equal bounds pass; only a first value above the second is refused.
    if (Rule == kOrdered && values[0] > values[1])
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : %s %s above %s", args.At(0), args.At(1), args.At(2));
    DWORD interpolation = 0;
    const HRESULT hr = InrInterpolation(args.At(count + 1), &interpolation);
    if (FAILED(hr)) return hr;
    return InrAnimation(user)->InrSetChannel(Channel, values, interpolation);
}

HRESULT OnKeyFrame(const SDefArgs& args, DWORD, void* user) {
    return InrAnimation(user)->InrOpenKeyFrame(static_cast<LONG>(ParseDefNumber(args.At(1))));
}

HRESULT OnKeyFrameEnd(const SDefArgs&, DWORD, void* user) {
    return InrAnimation(user)->InrCloseKeyFrame();
}

// Each pattern has one n per value read and a closing i for the interpolation name, so it must
// agree with the count used in OnChannel. The row for the block's end is what commits a key frame,
// and the null row closes the table.
const SDefKeyword kChannelKeywords[] = {
    {u"BgColor", u"nnnni", OnChannel<SUBANIM_BG_COLOR, kBytes>, nullptr},
    {u"CamPosition", u"nnni", OnChannel<SUBANIM_CAM_POSITION, kFloats>, nullptr},
    {u"CamLookAt", u"nnni", OnChannel<SUBANIM_CAM_LOOK_AT, kFloats>, nullptr},
    {u"CamFov", u"ni", OnChannel<SUBANIM_CAM_FOV, kHundredths>, nullptr},
    {u"CamRange", u"nni", OnChannel<SUBANIM_CAM_RANGE, kOrdered>, nullptr},
    {u"FogColor", u"nnni", OnChannel<SUBANIM_FOG_COLOR, kBytesOpaque>, nullptr},
    {u"FogRange", u"nni", OnChannel<SUBANIM_FOG_RANGE, kOrdered>, nullptr},
    {u"BloomBlur", u"ni", OnChannel<SUBANIM_BLOOM_BLUR, kFloats>, nullptr},
    {u"BloomPower", u"ni", OnChannel<SUBANIM_BLOOM_POWER, kFloats>, nullptr},
    {u"BloomShade", u"ni", OnChannel<SUBANIM_BLOOM_SHADE, kFloats>, nullptr},
    {u"FadeColor", u"nnnni", OnChannel<SUBANIM_FADE_COLOR, kBytes>, nullptr},
    {DEF_END_BLOCK, u"*", OnKeyFrameEnd, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// The line break is sent separately because OutputDebugStringW adds none.
int InrReaderMessage(const SSrcLoc*, const WCHAR* message, void*) {
    OutputDebugStringW(message);
    OutputDebugStringW(u"\n");
    return 0;
}

}  // namespace

// Only the KeyFrame row leads to a nested table, so channel statements are recognised inside its
// block and not at the top level.
const SDefKeyword SubAnimationKeywords[] = {
    {u"KeyFrame", u"n", OnKeyFrame, kChannelKeywords},
    {DEF_END_BLOCK, u"*", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

HRESULT CObject3DSubAnimation::Load(HANDLE file, DWORD size, bool compiled) {
    // Empties the old animation but keeps the loop flag, so a SetLoop made before loading still
    // decides how the sequences are built.
    Clear();
    HRESULT hr = ReadDefinitionFile(file, size, compiled, SubAnimationKeywords, InrReaderMessage, this);
    if (SUCCEEDED(hr) && m_FrameOpen) hr = kCorrupt;  // the reader closes every block it opened
    // A definition without a key frame would load as nothing and count as finished though it
    // loops: it is a wrong or damaged file, not an animation.
    if (SUCCEEDED(hr) && !m_AnyFrame) hr = LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : no KeyFrame");
    // Each step runs only while hr is a success, so the first failure is the one reported.
    // Whatever keys were read by then are dropped by the Clear below.
    if (SUCCEEDED(hr)) hr = InrFinishLoad();
    if (FAILED(hr)) {
        Clear();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : sub-animation not read : hr=0x%08x", hr);
    }
    return S_OK;
}

// Goes against the order of construction: the sequencer was given a pointer to the sequence, and
// the sequence was built from pointers to the keys. m_Loop is deliberately not among the reset
// members, as Load relies on it.
void CObject3DSubAnimation::Clear() {
    for (SChannel& channel : m_Channels) {
        channel.sequencer.Clear();
        channel.sequence.Clear();
        channel.keys = {};
    }
    m_Length = 0;
    m_FrameOpen = false;
    m_AnyFrame = false;
    m_FrameTime = 0;
    m_FrameChannels = 0;
}

HRESULT CObject3DSubAnimation::InrOpenKeyFrame(LONG time) {
    // m_AnyFrame tells "no frame yet" from a frame at time 0, so the first one may stand at 0 or
    // later. After a frame at 100, another at 100 is refused and 101 is accepted.
    if (time < 0 || (m_AnyFrame && time <= m_FrameTime))
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : KeyFrame %d after %d", time, m_FrameTime);
    m_FrameOpen = true;
    m_AnyFrame = true;
    m_FrameTime = time;
    // Clearing the mask is enough to start afresh: entries left in m_FrameKeys from the previous
    // frame are ignored until their bit is set again.
    m_FrameChannels = 0;
    return S_OK;
}

HRESULT CObject3DSubAnimation::InrSetChannel(DWORD channel, const float* values, DWORD interpolation) {
    if (!m_FrameOpen || channel >= SUBANIM_CHANNELS) return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error");
    // A channel named twice in one key frame overwrites its earlier entry, so a channel never gets
    // two keys at the same time.
    SSubAnimKey& key = m_FrameKeys[channel];
    key = {};
    key.time = m_FrameTime;
    for (DWORD i = 0; i < kValueCounts[channel]; ++i)
        key.values[i] = values[i];
    key.interpolation = interpolation;
    // One bit per channel: channel 3 sets 0x8.
    m_FrameChannels |= 1u << channel;
    return S_OK;
}

HRESULT CObject3DSubAnimation::InrCloseKeyFrame() {
    if (m_FrameChannels == 0)
        return LogHr(kCorrupt, SRC_LOC, LOG_ERROR, u"error : KeyFrame %d without a channel", m_FrameTime);
    try {
        // Only channels named in this frame receive a key; the others are interpolated across it
        // between their own neighbouring keys. If memory runs out halfway, some channels already
        // have the new key, and Load's failure path clears them all.
        for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i)
            if (m_FrameChannels & (1u << i)) m_Channels[i].keys.push_back(m_FrameKeys[i]);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory for key frames");
    }
    m_FrameOpen = false;
    return S_OK;
}

HRESULT CObject3DSubAnimation::InrFinishLoad() {
    // Times rise strictly, so the last frame read is also the latest and gives the length for the
    // whole animation.
    m_Length = m_FrameTime;
    try {
        for (SChannel& channel : m_Channels) {
            if (channel.keys.empty()) continue;
            // With key frames at 0, 500 and 1000 and a CamFov only at 500, the channel gets copies
            // at 0 and 1000 and holds one value throughout. A lone key frame at 0 needs no copies
            // and gives length 0.
            if (channel.keys.front().time != 0) {
                SSubAnimKey first = channel.keys.front();
                first.time = 0;
                channel.keys.insert(channel.keys.begin(), first);
            }
            if (channel.keys.back().time != m_Length) {
                SSubAnimKey last = channel.keys.back();
                last.time = m_Length;
                channel.keys.push_back(last);
            }
        }
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory for key frames");
    }
    // Runs after the padding, once the key lists have their final size. Channels without keys keep
    // an uncreated sequencer, which is why the later loops have to skip them.
    for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i) {
        SChannel& channel = m_Channels[i];
        if (channel.keys.empty()) continue;
        if (!channel.sequencer.Create(1, sizeof(SSubAnimKey)) ||
            !channel.sequencer.SetInterpolator(kInterpolators[kValueCounts[i]]))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : sequencer of channel %u", i);
    }
    return BuildSequences();
}

// Used after loading and again when the loop flag changes. The keys and the created sequencers
// stay; only the sequences are replaced, and each channel starts again at 0.
HRESULT CObject3DSubAnimation::BuildSequences() {
    std::vector<SKeyFrameSource> frames;
    for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i) {
        SChannel& channel = m_Channels[i];
        if (channel.keys.empty()) continue;
        // The sequencer lets go of the old sequence before that sequence is emptied.
        channel.sequencer.SetSequence(0, nullptr);
        channel.sequence.Clear();
        try {
            // One scratch list serves the channels in turn. It is resized to each channel's key
            // count and every entry is overwritten, so nothing carries over.
            frames.resize(channel.keys.size());
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory for %zu key frames",
                         channel.keys.size());
        }
        for (size_t k = 0; k < channel.keys.size(); ++k)
            frames[k] = {channel.keys[k].time, 0, &channel.keys[k]};
        frames[0].value = 1;  // the wrap back to key 0 of a looping channel
        if (!channel.sequence.Create(static_cast<DWORD>(frames.size()), frames.data(), m_Loop ? kFlagsLoop : kFlagsOnce) ||
            !channel.sequencer.SetSequence(0, &channel.sequence) || !channel.sequencer.StartAt(0, 0))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : sequence of channel %u refused", i);
    }
    return S_OK;
}

// With nothing loaded, a changed flag is only remembered for the next Load. If rebuilding fails,
// the new flag stays but the animation is emptied, so no half of the channels plays on with the
// old setting.
HRESULT CObject3DSubAnimation::SetLoop(bool loop) {
    if (loop == m_Loop) return Restart(0);
    m_Loop = loop;
    if (!IsLoaded()) return S_OK;
    const HRESULT hr = BuildSequences();
    if (FAILED(hr)) Clear();
    return hr;
}

// The channels are given the same time, which keeps them in step.
HRESULT CObject3DSubAnimation::Restart(LONG timeMs) {
    for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i) {
        SChannel& channel = m_Channels[i];
        if (channel.keys.empty()) continue;
        if (!channel.sequencer.StartAt(0, timeMs))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : channel %u not restarted at %d", i, timeMs);
    }
    return S_OK;
}

// The step is limited once, before the loop, so each channel moves by the same amount.
HRESULT CObject3DSubAnimation::Advance(DWORD ms) {
    if (ms > SUBANIM_ADVANCE_MAX) ms = SUBANIM_ADVANCE_MAX;
    for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i) {
        SChannel& channel = m_Channels[i];
        if (channel.keys.empty()) continue;
        if (!channel.sequencer.Advance(ms))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : channel %u not advanced by %u ms", i, ms);
    }
    return S_OK;
}

// Channels without keys leave their part of the record as the caller filled it, so the caller must
// put its defaults or current scene values there first.
HRESULT CObject3DSubAnimation::Evaluate(SSubAnimValues* record, LONG* outTime) {
    if (!record) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The record is written as one flat run of floats, each channel at its offset: the look-at
    // point at floats 7 to 9.
    float* base = reinterpret_cast<float*>(record);
    for (DWORD i = 0; i < SUBANIM_CHANNELS; ++i) {
        SChannel& channel = m_Channels[i];
        if (channel.keys.empty()) continue;
        if (!channel.sequencer.Evaluate(base + kValueOffsets[i], nullptr, nullptr))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : channel %u not evaluated", i);
        // Stays unwritten when no channel has keys.
        if (outTime) *outTime = static_cast<LONG>(channel.sequencer.GetPosition());
    }
    return S_OK;
}

bool CObject3DSubAnimation::IsLoaded() const {
    for (const SChannel& channel : m_Channels)
        if (!channel.keys.empty()) return true;
    return false;
}

// Nothing loaded is tested before looping, so an empty animation with the loop flag set still
// counts as finished and cannot hold up a wait. One channel at its end is enough, because loading
// stretched them to the same last time.
bool CObject3DSubAnimation::IsFinished() const {
    if (!IsLoaded()) return true;
    if (m_Loop) return false;
    // The sequencer's finished bit comes on as its last segment begins; a channel has reached its
    // end only once its last key is the current one.
    for (const SChannel& channel : m_Channels)
        if (!channel.keys.empty() && channel.sequencer.IsAtEnd()) return true;
    return false;
}

// The index is unsigned, so a negative one arrives as a huge value and fails the same test.
bool CObject3DSubAnimation::HasChannel(DWORD channel) const {
    if (channel >= SUBANIM_CHANNELS) {
        Log(SRC_LOC, LOG_ERROR, u"error : sub-animation channel %u of 0..10", channel);
        return false;
    }
    return !m_Channels[channel].keys.empty();
}

}  // namespace AdvPart
