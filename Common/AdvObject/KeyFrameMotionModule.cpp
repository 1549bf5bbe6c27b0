/*
 * Plays a list of key frames on the owning object and saves and loads that list with its base
 * values. Key frames come in through SetParams or SyncParams; Start fills key frame 0 from the
 * owner, builds the sequence over m_Keys and starts the sequencer. Update then advances the
 * sequencer, which blends four neighbouring key frames through Interpolate, and InrApply writes
 * the flagged channels to the owner. The sequence holds pointers into m_Keys, so InrStop has to
 * run before the key frames are replaced, and Start has to run again afterwards.
 */
#include "Common/AdvObject/KeyFrameMotionModule.h"

#include <algorithm>
#include <cmath>

#include "Common/AdvObject/AdvObject.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Curve.h"
#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

// Room for one key frame with every channel on: time 1, pattern 1, anchor, position and scale 3
// each, rotation and opacity 2 each. A new saved field needs a larger value here, as InrKeyItems
// does not check the array's end.
constexpr DWORD kMaxKeyItems = 15;
constexpr DWORD kBaseItems = 8;
constexpr DWORD kEffectAnimationBit = 2;  // the key-frame motions' switch among the effect animations

// The saved fields of one key frame under the option flags, in their stored order.
DWORD InrKeyItems(SMotionKeyFrame& key, DWORD options, SBufferItem* items) {
    // The order and byte widths below are the saved layout, for writing and reading alike;
    // changing either makes existing saves read wrongly. The time is stored whatever the flags
    // are.
    DWORD n = 0;
    items[n++] = {&key.time, 4};
    if (options & MOTION_PATTERN) items[n++] = {&key.pattern, 1};
    if (options & MOTION_ANCHOR) {
        items[n++] = {&key.anchorX, 4};
        items[n++] = {&key.anchorY, 4};
        items[n++] = {&key.anchorInterp, 1};
    }
    if (options & MOTION_POSITION) {
        items[n++] = {&key.x, 4};
        items[n++] = {&key.y, 4};
        items[n++] = {&key.positionInterp, 1};
    }
    if (options & MOTION_SCALE) {
        items[n++] = {&key.scaleX, 4};
        items[n++] = {&key.scaleY, 4};
        items[n++] = {&key.scaleInterp, 1};
    }
    if (options & MOTION_ROTATION) {
        items[n++] = {&key.rotation, 4};
        items[n++] = {&key.rotationInterp, 1};
    }
    if (options & MOTION_OPACITY) {
        items[n++] = {&key.opacity, 2};
        items[n++] = {&key.opacityInterp, 1};
    }
    return n;
}

// The stored size of one key frame under the option flags.
DWORD InrKeySize(DWORD options) {
    // Runs the real item list on a dummy key frame, so the size can't drift from what SyncParams
    // stores. With only MOTION_POSITION set it is 4 for the time plus 4 + 4 + 1, so 13 bytes.
    SMotionKeyFrame key{};
    SBufferItem items[kMaxKeyItems];
    DWORD size = 0;
    for (DWORD i = 0, n = InrKeyItems(key, options, items); i < n; ++i) size += items[i].size;
    return size;
}

// Lists the seven 4-byte base values and the 2-byte opacity, 30 bytes in all, which must stay
// equal to MOTION_SAVED_BASE_SIZE.
void InrBaseItems(SKeyFrameMotionParams& params, SBufferItem* items) {
    INT* fields[] = {&params.baseAnchorX, &params.baseAnchorY, &params.baseX,    &params.baseY,
                     &params.baseScaleX,  &params.baseScaleY,  &params.baseRotation};
    for (DWORD i = 0; i < 7; ++i)
        items[i] = {fields[i], 4};
    items[7] = {&params.baseOpacity, 2};
}

// Saved values can be anything: sums wrap instead of overflowing.
INT InrSum(LONGLONG a, LONGLONG b) {
    return static_cast<INT>(a + b);
}

// Blends one channel from a to b; previous and after only shape the spline. t is the way through
// the segment in 1/65536ths, so 0x8000 is half way.
INT InrChannel(BYTE kind, INT previous, INT a, INT b, INT after, const SKeyFrame window[4], LONGLONG t) {
    switch (kind) {
        case MOTION_HOLD:
            return a;
        case MOTION_NEAREST:
            return t < 0x8000 ? a : b;
        case MOTION_LINEAR:
            // The 64-bit product holds even the widest INT difference times t. From 100 to 200 at
            // t = 0x4000 it is 100 x 16384 >> 16 = 25, giving 125. The shift rounds down, so a
            // falling channel rounds away from its start.
            return InrSum(a, ((static_cast<LONGLONG>(b) - a) * t) >> 16);
        case MOTION_SPLINE: {
            float out = 0.0f;
            HermiteCurve(&out, static_cast<float>(window[1].length), static_cast<float>(window[2].length),
                         static_cast<float>(window[3].length), static_cast<float>(previous), static_cast<float>(a),
                         static_cast<float>(b), static_cast<float>(after), static_cast<float>(t) / 65536.0f);
            // NaN has to be caught before the clamp, which would let it through to an undefined
            // conversion. The upper limit is the largest float below 2^31, since 2147483647 itself
            // would round up to a value INT can't hold.
            if (std::isnan(out)) return 0;
            return static_cast<INT>(std::clamp(out, -2147483648.0f, 2147483520.0f));
        }
        // Interpolation kinds are loaded from saves unchecked, so an unknown one ends here and
        // makes the channel 0.
        default:
            return 0;
    }
}

}  // namespace

// Finish runs while the key frames, sequence and sequencer still exist, as members are destroyed
// only after this body.
CModule_Animation_KeyFrameMotion::~CModule_Animation_KeyFrameMotion() {
    Finish();
}

// The sequencer goes first because it was given a pointer to m_Sequence. The key frames and
// parameters stay, so Start can play them again.
void CModule_Animation_KeyFrameMotion::InrStop() {
    m_Sequencer.Clear();
    m_Sequence.Clear();
}

DWORD CModule_Animation_KeyFrameMotion::GetParamSize() const {
    // The 6 bytes are the options (4) and the key frame count (2). Two key frames with only the
    // position channel take 2 x 13 + 6 + 30 = 62 bytes. This must match what SyncParams writes.
    return static_cast<DWORD>(m_Keys.size()) * InrKeySize(m_Params.options) + 6 + MOTION_SAVED_BASE_SIZE;
}

HRESULT CModule_Animation_KeyFrameMotion::SyncParams(CSaveSync& s) {
    // Reading goes into this copy and a separate key frame list, so a failed load leaves the
    // current motion as it was. Writing takes the count from m_Keys, not from the stored count
    // field.
    SKeyFrameMotionParams params = m_Params;
    params.count = static_cast<WORD>(m_Keys.size());
    s.Value(params.options, u"options").Value(params.count, u"key frame count");
    if (FAILED(s.Result())) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key-frame motion parameters");
    std::vector<SMotionKeyFrame> read;
    if (s.IsReading()) {
        // The count is checked before memory is taken for it, so a damaged save can't ask for more
        // than MOTION_MAX_KEYS entries.
        if (FAILED(s.Check(params.count != 0 && params.count <= MOTION_MAX_KEYS, u"key frame count", params.count)
                       .Result())) {
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key-frame motion of %u key frames (1 to %u)",
                         params.count, MOTION_MAX_KEYS);
        }
        try {
            read.assign(params.count, SMotionKeyFrame{});
        } catch (const std::bad_alloc&) {
            return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory for %u key frames",
                         params.count);
        }
    }
    SBufferItem items[kMaxKeyItems];
    for (SMotionKeyFrame& key : s.IsReading() ? read : m_Keys) {
        // The flags just read decide which fields follow, so the options have to come before the
        // key frames in the stream.
        const DWORD n = InrKeyItems(key, params.options, items);
        for (DWORD i = 0; i < n; ++i)
            s.Bytes(items[i].data, items[i].size, u"key frame");
    }
    // The base block is stored whether or not the motion has started; Start replaces the values
    // of one that has not.
    SBufferItem base[kBaseItems];
    InrBaseItems(params, base);
    for (const SBufferItem& item : base)
        s.Bytes(item.data, item.size, u"base values");
    if (FAILED(s.Result())) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key-frame motion parameters");
    if (s.IsReading()) {
        // The running sequence points into the key frames about to be swapped out, so it is
        // cleared first. The loaded motion stands still until Start is called.
        InrStop();
        m_Keys.swap(read);
        m_Params = params;
    }
    return S_OK;
}

HRESULT CModule_Animation_KeyFrameMotion::Start() {
    if (m_Keys.empty())
        return LogHr(MakeHr(0x80040203), SRC_LOC, LOG_ERROR, u"error : key-frame motion started without key frames");
    // The owner's placement is captured only once. A later Start, or one after loading a motion
    // saved while started, keeps the stored key frame 0 and base values instead of capturing a
    // half-way placement.
    if (!(m_Params.options & MOTION_STARTED)) {
        SMotionKeyFrame& first = m_Keys[0];
        first.time = 1000;
        first.positionInterp = first.scaleInterp = first.rotationInterp = first.opacityInterp = MOTION_HOLD;
        const CObject* owner = GetOwner();
        const POINT anchor = owner ? owner->GetAnchorOffset() : POINT{};
        const POINT position = owner ? owner->GetPosition() : POINT{};
        const POINT scale = owner ? owner->GetScale() : POINT{};
        const INT rotation = owner ? owner->GetRotation() : 0;
        const WORD opacity = owner ? static_cast<WORD>(owner->GetOpacity()) : 0;
        // In relative mode key frame 0 is all offsets of 0 and the placement goes into the base
        // values. With the owner at x = 300 and key frame 1 at x = 50, a relative motion goes from
        // 300 to 350, an absolute one from 300 to 50.
        if (m_Params.options & MOTION_RELATIVE) {
            first.anchorX = first.anchorY = first.x = first.y = first.scaleX = first.scaleY = first.rotation = 0;
            first.opacity = 0;
            m_Params.baseAnchorX = anchor.x, m_Params.baseAnchorY = anchor.y;
            m_Params.baseX = position.x, m_Params.baseY = position.y;
            m_Params.baseScaleX = scale.x, m_Params.baseScaleY = scale.y;
            m_Params.baseRotation = rotation;
            m_Params.baseOpacity = opacity;
        } else {
            first.anchorX = anchor.x, first.anchorY = anchor.y;
            first.x = position.x, first.y = position.y;
            first.scaleX = scale.x, first.scaleY = scale.y;
            first.rotation = rotation;
            first.opacity = opacity;
        }
        m_Params.options |= MOTION_STARTED;
    }
    InrStop();
    std::vector<SKeyFrameSource> frames;
    try {
        frames.resize(m_Keys.size());
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : out of memory for %u key frames",
                     static_cast<DWORD>(m_Keys.size()));
    }
    // Each entry carries the address of its key frame inside m_Keys, so the vector must not grow
    // or be replaced while the sequence is in use.
    for (size_t i = 0; i < m_Keys.size(); ++i)
        frames[i] = {m_Keys[i].time, 0, &m_Keys[i]};
    const DWORD loop = m_Params.options & MOTION_LOOP_MASK;
    // Loop bits 0 and 3 both become play once; the other two values are passed on unchanged.
    const DWORD mode = loop == KEYFRAME_RESTART || loop == KEYFRAME_WRAP ? loop : KEYFRAME_PLAY_ONCE;
    if (!m_Sequence.Create(static_cast<DWORD>(frames.size()), frames.data(), KEYFRAME_ABSOLUTE | mode))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key-frame motion times refused (option 0x%08x)",
                     m_Params.options);
    if (!m_Sequencer.Create(1, sizeof(SMotionKeyFrame)) || !m_Sequencer.SetSequence(0, &m_Sequence) ||
        !m_Sequencer.SetInterpolator(Interpolate) || !m_Sequencer.Start(0)) {
        InrStop();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : key-frame motion sequencer not started");
    }
    return S_OK;
}

bool CModule_Animation_KeyFrameMotion::GetDebugText(std::u16string* text) {
    if (!text) return false;
    *text = Platform::Format(u"Option=0x%08x, KeyFrames=%u", m_Params.options, static_cast<DWORD>(m_Keys.size()));
    return true;
}

bool CModule_Animation_KeyFrameMotion::SetParams(const void* record, DWORD size) {
    if (!CheckModuleRecord(this, record, size, sizeof(SKeyFrameMotionParams))) return false;
    const auto& params = *static_cast<const SKeyFrameMotionParams*>(record);
    if (!params.keys || params.count == 0 || params.count > MOTION_MAX_KEYS) {
        Log(SRC_LOC, LOG_ERROR, u"error : key-frame motion of %u key frames%s (1 to %u)", params.count,
            params.keys ? u"" : u" without an array", MOTION_MAX_KEYS);
        return false;
    }
    // The copy is made before anything is stopped, so a refused record or a lack of memory leaves
    // the old motion playing.
    std::vector<SMotionKeyFrame> keys;
    try {
        keys.assign(params.keys, params.keys + params.count);
    } catch (const std::bad_alloc&) {
        Log(SRC_LOC, LOG_ERROR, u"error : out of memory for %u key frames", params.count);
        return false;
    }
    // The sequence points into the old key frames.
    InrStop();
    m_Keys.swap(keys);
    m_Params = params;
    // The caller's array has been copied and may go away after the call, so its address is not
    // kept.
    m_Params.keys = nullptr;
    return true;
}

bool CModule_Animation_KeyFrameMotion::GetParams(void* record, DWORD size) {
    if (!CheckModuleRecord(this, record, size, sizeof(SKeyFrameMotionParams))) return false;
    auto& params = *static_cast<SKeyFrameMotionParams*>(record);
    // The caller's array pointer is saved before the whole record is overwritten, then put back.
    // The caller must set it to null or to an array with room for every key frame; a call with
    // null gives the count to size the array by.
    SMotionKeyFrame* keys = params.keys;
    params = m_Params;
    params.count = static_cast<WORD>(m_Keys.size());
    params.keys = keys;
    if (keys) std::copy(m_Keys.begin(), m_Keys.end(), keys);
    return true;
}

bool CModule_Animation_KeyFrameMotion::Interpolate(void* target, const SKeyFrame window[4], LONGLONG t,
                                                   DWORD dataLength) {
    if (!target || dataLength < sizeof(SMotionKeyFrame)) return false;
    for (DWORD i = 0; i < 4; ++i)
        if (!window[i].data) return false;
    // The window is the key frame before the segment, its start, its end and the one after. Each
    // channel takes its interpolation kind from the end, b.
    const auto& p = *static_cast<const SMotionKeyFrame*>(window[0].data);
    const auto& a = *static_cast<const SMotionKeyFrame*>(window[1].data);
    const auto& b = *static_cast<const SMotionKeyFrame*>(window[2].data);
    const auto& n = *static_cast<const SMotionKeyFrame*>(window[3].data);
    auto& out = *static_cast<SMotionKeyFrame*>(target);
    out.anchorX = InrChannel(b.anchorInterp, p.anchorX, a.anchorX, b.anchorX, n.anchorX, window, t);
    out.anchorY = InrChannel(b.anchorInterp, p.anchorY, a.anchorY, b.anchorY, n.anchorY, window, t);
    out.x = InrChannel(b.positionInterp, p.x, a.x, b.x, n.x, window, t);
    out.y = InrChannel(b.positionInterp, p.y, a.y, b.y, n.y, window, t);
    out.scaleX = InrChannel(b.scaleInterp, p.scaleX, a.scaleX, b.scaleX, n.scaleX, window, t);
    out.scaleY = InrChannel(b.scaleInterp, p.scaleY, a.scaleY, b.scaleY, n.scaleY, window, t);
    out.rotation = InrChannel(b.rotationInterp, p.rotation, a.rotation, b.rotation, n.rotation, window, t);
    out.opacity = static_cast<WORD>(InrChannel(b.opacityInterp, p.opacity, a.opacity, b.opacity, n.opacity, window, t));
    // Patterns don't blend: the start's pattern holds until the next key frame is reached. The
    // time and interpolation kinds of the target are left unwritten, and InrApply doesn't read
    // them.
    out.pattern = a.pattern;
    return true;
}

bool CModule_Animation_KeyFrameMotion::InrApply() {
    SMotionKeyFrame frame{};
    if (!m_Sequencer.Evaluate(&frame, nullptr, nullptr)) return false;
    CObject* owner = GetOwner();
    // A motion without an owner still counts as applied, so it can run on to its end.
    if (!owner) return true;
    const DWORD options = m_Params.options;
    const bool relative = (options & MOTION_RELATIVE) != 0;
    // For an absolute motion the base is all zeros, so the same sums below serve both modes.
    // Channels without their flag are never written and stay free for other code to set.
    const SKeyFrameMotionParams base = relative ? m_Params : SKeyFrameMotionParams{};
    if (options & MOTION_ANCHOR)
        owner->SetAnchorOffset(InrSum(frame.anchorX, base.baseAnchorX), InrSum(frame.anchorY, base.baseAnchorY));
    if (options & MOTION_POSITION) owner->SetPosition(InrSum(frame.x, base.baseX), InrSum(frame.y, base.baseY));
    if (options & MOTION_SCALE)
        owner->SetScale(InrSum(frame.scaleX, base.baseScaleX), InrSum(frame.scaleY, base.baseScaleY));
    // The remainder keeps its sign and fits a SHORT: 3700 becomes 100 and -3700 becomes -100.
    if (options & MOTION_ROTATION)
        owner->SetRotation(static_cast<SHORT>((static_cast<LONGLONG>(frame.rotation) + base.baseRotation) % 3600));
    // The sum is limited to 0 to 256, so a base of 200 plus an offset of 100 gives 256.
    if (options & MOTION_OPACITY)
        owner->SetOpacity(static_cast<INT>(std::clamp<LONGLONG>(frame.opacity + base.baseOpacity, 0, 256)));
    if (options & MOTION_PATTERN) owner->SetPattern(frame.pattern);
    return true;
}

bool CModule_Animation_KeyFrameMotion::Update(DWORD elapsed) {
    if (GetState() & MODULE_STATE_FINISHED) return true;
    if (g_SystemInf.IsEffectAnimation(kEffectAnimationBit, false)) {
        m_Sequencer.Advance(elapsed);
        if (!InrApply()) {
            Log(SRC_LOC, LOG_ERROR, u"error : key-frame motion under key %u not applied", GetKey());
            return false;
        }
        // The end is tested after the frame has been applied, so the owner has the end values
        // before the motion counts as finished.
        if (m_Sequencer.IsAtEnd()) SetState(GetState() | MODULE_STATE_FINISHED);
        return true;
    }
    // Animations off: a looping motion stays where it is, any other jumps to its end.
    if (!m_Sequencer.HasLoopingSequence()) {
        // Finish does nothing for a motion that isn't running, so the finished state is set here
        // in either case.
        Finish();
        SetState(GetState() | MODULE_STATE_FINISHED);
    }
    return true;
}

bool CModule_Animation_KeyFrameMotion::IsRunning() {
    return m_Sequencer.IsRunning() && !m_Sequencer.IsAtEnd();
}

bool CModule_Animation_KeyFrameMotion::Finish() {
    if (!IsRunning()) return true;
    if (!GetOwner() && (GetState() & MODULE_STATE_FINISHED)) return true;
    // Advancing by the whole length takes a play-once motion to its end from wherever it stands. A
    // further call then returns at the IsRunning test.
    m_Sequencer.Advance(m_Sequence.GetTotal());
    InrApply();
    if (m_Sequencer.IsAtEnd()) SetState(GetState() | MODULE_STATE_FINISHED);
    return true;
}

CModule* ModuleFactory_Animation_KeyFrameMotion(CModule* module) {
    return ModuleFactoryFor<CModule_Animation_KeyFrameMotion>(module);
}

}  // namespace AdvObject
